// Net space charge of the silicon and the incomplete ionisation of dopants.
#include "poisson/space_charge.h"

#include "core/grid_record.h"
#include "core/params.h"
#include "core/reset_hooks.h"
#include "core/scales.h"
#include "core/sp.h"
#include "io/slot_file.h"

namespace {

// Concentrations between which ionisation is blended towards completeness
// (scaled); fixed at the first call for the rest of the run.
IonisationLimits ION;
const bool reset_registered = register_reset_hook([] { ION = IonisationLimits{}; });

}  // namespace

IonisationLimits& ionisation_limits() { return ION; }

// Replaces the dopant concentration by its ionised part and accumulates the
// derivative of that part with respect to the potential.
void IONIZE(Arr1<double> C, Arr1<double> D, Arr1<double> CARR, double CREF, double G,
            bool LDER, int N) {
    if (!ION.set) {
        ION.CLOW = sp(1.0e18f) / SCL.C0;
        ION.CHIGH = sp(1.0e19f) / SCL.C0;
        ION.set = true;
    }
    for (int i = 1; i <= N; ++i) {
        const double r = G * CARR(i) / CREF;  // occupied over empty dopant states
        const double c = C(i);
        if (c > ION.CHIGH) continue;           // degenerate doping: fully ionised
        if (c <= ION.CLOW) {
            C(i) = c / (1.0 + r);
            if (LDER) D(i) += c * r / ((1.0 + r) * (1.0 + r));
        } else {
            // Linear blend between the ionised part at CLOW and full ionisation at CHIGH.
            const double f = (c - ION.CLOW) / (ION.CHIGH - ION.CLOW);
            const double w = (1.0 - f) / (1.0 + r);
            if (LDER) D(i) += w * c * r / (1.0 + r);
            C(i) = c * (f + w);
        }
    }
}

// Space charge on the silicon nodes and, when asked, its derivative, with the
// dopants ionised against the physical carriers of each type.
void CHARGE(Arr1<double> RHO, Arr1<double> CN, Arr1<double> CP, Arr1<double> CDON,
            Arr1<double> CACC, Arr1<double> W1, Arr1<double> W2, bool LDER) {
    const int N = GRD.NPSI;
    const bool nchannel = PAR.DE.C.v == 1;
    if (LDER) {
        // -d(p - n)/dpsi; hot carriers respond to the potential with their own temperature.
        if (slot_present(STN) && slot_present(STP)) {
            slot_load(STN, W1.head(N));
            slot_load(STP, W2.head(N));
            for (int i = 1; i <= N; ++i) W2(i) = CP(i) / W2(i) + CN(i) / W1(i);
        } else {
            for (int i = 1; i <= N; ++i) W2(i) = CN(i) + CP(i);
        }
    }
    // Physical electrons and holes, and the physical band-edge densities: in
    // the mirrored frame the carrier arrays and the stored NC, NV are exchanged.
    const Arr1<double> electrons = nchannel ? CN : CP;
    const Arr1<double> holes = nchannel ? CP : CN;
    const double NCPHYS = nchannel ? SCL.NC : SCL.NV;
    const double NVPHYS = nchannel ? SCL.NV : SCL.NC;
    const double GD = PAR.OP.ED.v;  // donor factor, negative for complete ionisation
    const double GA = PAR.OP.EA.v;  // acceptor factor
    if (GD >= 0.0) IONIZE(CDON, W2, electrons, NCPHYS, GD, LDER, N);
    if (GA >= 0.0) IONIZE(CACC, W2, holes, NVPHYS, GA, LDER, N);
    if (nchannel) {
        for (int i = 1; i <= N; ++i) RHO(i) = CP(i) - CN(i) + CDON(i) - CACC(i);
    } else {
        for (int i = 1; i <= N; ++i) RHO(i) = CP(i) - CDON(i) - CN(i) + CACC(i);
    }
}
