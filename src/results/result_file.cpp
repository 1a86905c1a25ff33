// The result file: one group of records per bias point, the solution in
// physical units, appended whole after the groups of the earlier bias points.
#include "results/result_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/grid_record.h"
#include "core/params.h"
#include "core/run_record.h"
#include "core/scales.h"
#include "core/sim_state.h"
#include "io/channels.h"
#include "io/fortran_records.h"
#include "io/slot_file.h"
#include "results/physical_fields.h"

namespace {

constexpr double Q_OVER_EPS0 = 1.8095270716494136E-06;  // q / eps0 (V cm)

// Flatband voltage (V): the flatband parameter less the shift of the uniform
// interface charge across the gate insulator.
double flatband_voltage() {
    const double s = PAR.DE.C.v;
    return s * SCL.UT * PAR.OP.UF.v - Q_OVER_EPS0 * PAR.IN.NS.v * SCL.C0 * SCL.L0 *
                                          (SCL.L0 * PAR.DE.T.v) / PAR.DE.I.v;
}

// Records of carrier c: density (cm^-3), lateral and transversal mobility
// (cm^2/Vs), lateral and transversal current density (A/cm^2).
void carrier_records(RecordWriter& w, int c, Arr1<double> density, Arr1<double> BUF,
                     Arr1<double> SCR) {
    const int NPC = SIM.NPC;
    const Arr1<double> nodes(BUF.data(), NPC);
    w.record();
    for (int k = 1; k <= NPC; ++k) w.real(density(k) * SCL.C0);
    for (bool transversal : {false, true}) {
        carrier_mobility(c, transversal, BUF, SCR);
        w.record().reals(nodes);
    }
    for (bool transversal : {false, true}) {
        carrier_current(c, transversal, BUF, SCR);
        w.record().reals(nodes);
    }
}

// A slot array of NPC values times f as one record; an absent slot stands for
// the value `absent` everywhere.
void slot_record(RecordWriter& w, Slot slot, double f, double absent, Arr1<double> BUF) {
    scaled_slot(slot, f, absent, BUF);
    w.record().reals(Arr1<double>(BUF.data(), SIM.NPC));
}

[[noreturn]] void fail(const char* what, int err) {
    throw std::runtime_error(std::string("cannot ") + what + " result file " +
                             channel_path(CH_RESULT).string() + ": " + std::strerror(err));
}

// Writes all of `bytes` at the current position of `fd`; false with errno set on failure.
bool write_all(int fd, const unsigned char* bytes, std::size_t left) {
    while (left > 0) {
        const ssize_t done = ::write(fd, bytes, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            return false;
        }
        bytes += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

// Appends one group of records to the result file with a single write; the
// first group of the run replaces what the file held. A write that fails is
// cut off again, so that the file keeps only whole groups. The file is the
// descriptor the program keeps open, or else it is opened by its name.
void append_group(const std::vector<unsigned char>& bytes) {
    const bool fresh = RUN.result_groups == 0;
    const int kept_fd = channel_descriptor(CH_RESULT);
    const int fd = kept_fd >= 0 ? kept_fd
                                : ::open(channel_path(CH_RESULT).c_str(),
                                         O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fail("open", errno);
    // Positions and sizes mean nothing on a device or a FIFO; their calls fail harmlessly there.
    if (fresh) (void)::ftruncate(fd, 0);
    const off_t end = ::lseek(fd, 0, SEEK_END);
    const bool written = write_all(fd, bytes.data(), bytes.size());
    const int err = errno;
    if (!written && end >= 0) (void)::ftruncate(fd, end);
    const bool closed = kept_fd >= 0 || ::close(fd) == 0;
    if (!written) fail("write", err);
    if (!closed) fail("write", errno);
    ++RUN.result_groups;
}

}  // namespace

void BINAER(const PointSummary& P, Arr1<double> PSI, Arr1<double> CN, Arr1<double> CP,
            Arr1<double> CDON, Arr1<double> CACC, Arr1<double> BUF, Arr1<double> SCR) {
    const double s = PAR.DE.C.v;
    const double UT = SCL.UT, C0 = SCL.C0, L0 = SCL.L0;
    const double VS = PAR.BI.US.v;
    const ModelLevel model = requested_level();
    RecordWriter w;

    std::string title = RUN.title;
    title.resize(80, ' ');
    w.record().text(title);
    w.record().text(s == 1 ? "N" : "P").real(flatband_voltage()).real(PAR.DE.T.v * L0);
    w.real(PAR.DE.L.v * L0).real(PAR.DE.W.v * L0);

    w.record().real(P.US).real(P.UG).real(P.UD).real(P.UB);
    w.real(P.ID).real(P.IS).real(P.IB);

    const double ni = PAR.OP.IN.v;  // intrinsic density / C0
    w.record().real(L0 / std::sqrt(ni)).real(UT).real(ni * C0);

    w.record().int16(GRD.NX).int16(SIM.NYC).int16(GRD.NYSI).int16(static_cast<short>(GRD.JSURF - 1));
    w.int16(GRD.NY).int16(static_cast<short>(GRD.IXSC + 1)).int16(static_cast<short>(GRD.IXDC - 1));
    w.record();
    for (int i = 1; i <= GRD.NX; ++i) w.real(GRD.X(i) * L0);
    w.record();
    for (int j = 1; j <= GRD.NY; ++j) w.real(GRD.Y(j) * L0);
    w.record();
    for (int k = 1; k <= GRD.NPSI; ++k) w.real((CDON(k) - CACC(k)) * C0);
    w.record();
    for (int k = 1; k <= GRD.NXNY; ++k) w.real(s * UT * (PSI(k) + VS));

    carrier_records(w, 1, CN, BUF, SCR);
    if (has_avalanche(model)) {
        carrier_records(w, 2, CP, BUF, SCR);
        slot_record(w, SGEN, C0, 0.0, BUF);  // no generation computed: none
    }
    if (has_temperatures(model)) {  // carriers without a temperature of their own are at the lattice's
        slot_record(w, STN, PAR.OP.TE.v, 1.0, BUF);
        slot_record(w, STP, PAR.OP.TE.v, 1.0, BUF);
    }
    append_group(w.finish());
}
