// The array slot file: round trips, record numbering, rebuilds, deletion and
// the messages of a failing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/grid_record.h"
#include "io/slot_file.h"
#include "support/slot_file.h"
#include "support/temp_dir.h"

namespace {

constexpr int M = 12;  // record length of the test file (double words)

// A fresh slot file with every slot absent; deleted after each test.
class SlotFile : public ::testing::Test {
protected:
    void SetUp() override {
        support::open_slot_file(M);
    }
    void TearDown() override {
        SLTDEL();
        mark_slots_absent();
    }
};

// An array whose elements identify it: tag + i / 1000.
std::vector<double> tagged(double tag, int n) {
    std::vector<double> v(n);
    for (int i = 0; i < n; ++i) v[i] = tag + (i + 1) / 1000.0;
    return v;
}

Arr1<double> view(std::vector<double>& v) { return Arr1<double>(v.data(), int(v.size())); }

// The message of the runtime error that `op` throws, or "" if none.
template <class Op>
std::string failure_of(Op op) {
    try {
        op();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

// Size of the open slot file, which has no name: found among the process's
// descriptors by the name it was created under; -1 when there is none.
long open_slot_file_size() {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        struct stat st {};
        if (target.find(SLOT_FILE_NAME) != std::string::npos && ::stat(e.path().c_str(), &st) == 0)
            return static_cast<long>(st.st_size);
    }
    return -1;
}

constexpr long RECORD_BYTES = M * static_cast<long>(sizeof(double));

}  // namespace

// Arrays of full and partial record length come back as stored; a rewrite
// replaces the record in place and keeps its number.
TEST_F(SlotFile, RoundTrips) {
    auto psi = tagged(1, M);
    auto cn = tagged(2, 7);
    auto cp = tagged(3, 1);
    SLTPUT(view(psi), KSLOT(SPSI), M);
    SLTPUT(view(cn), KSLOT(SCN), 7);
    SLTPUT(view(cp), KSLOT(SCP), 1);
    EXPECT_EQ(KSLOT(SPSI), 1);
    EXPECT_EQ(KSLOT(SCN), 2);
    EXPECT_EQ(KSLOT(SCP), 3);

    auto psi2 = tagged(4, M);
    SLTPUT(view(psi2), KSLOT(SPSI), M);
    EXPECT_EQ(KSLOT(SPSI), 1) << "a present slot keeps its record";

    std::vector<double> got(M, -9.0);
    SLTGET(view(got), KSLOT(SCN), 7);
    EXPECT_EQ(std::vector<double>(got.begin(), got.begin() + 7), cn);
    EXPECT_EQ(got[7], -9.0) << "only N elements are loaded";
    SLTGET(view(got), KSLOT(SPSI), M);
    EXPECT_EQ(got, psi2);
    SLTGET(view(got), KSLOT(SCP), 1);
    EXPECT_EQ(got[0], cp[0]);

    auto gen = tagged(5, M);
    SLTPUT(view(gen), KSLOT(SGEN), M);
    EXPECT_EQ(KSLOT(SGEN), 4) << "the rewrite did not use up a record";
}

// An empty array never gets a record, and loading nothing reads nothing.
TEST_F(SlotFile, EmptyArrayGetsNoRecord) {
    auto a = tagged(1, M);
    SLTPUT(view(a), KSLOT(SGEN), 0);
    EXPECT_EQ(KSLOT(SGEN), -1);
    SLTPUT(view(a), KSLOT(SGEN), -3);
    EXPECT_EQ(KSLOT(SGEN), -1);
    SLTGET(view(a), KSLOT(SGEN), 0);
    EXPECT_EQ(a, tagged(1, M));
    SLTPUT(view(a), KSLOT(STN), M);
    EXPECT_EQ(KSLOT(STN), 1) << "the empty stores did not count";
}

// Rebuild: keep five arrays, delete the file, reopen, store them again in a
// new order. They are renumbered 1..5, dropped slots are absent and the next
// new slot gets record 6.
TEST_F(SlotFile, RebuildRenumbersRecords) {
    const int kept[] = {SCN, SCP, SDON, SACC, SPSI};
    const int dropped[] = {SCX, SCY};
    for (int s : dropped) {
        auto a = tagged(100 + s, M);
        SLTPUT(view(a), KSLOT(s), M);
    }
    for (int s : kept) {
        auto a = tagged(s, M);
        SLTPUT(view(a), KSLOT(s), M);
    }
    std::vector<std::vector<double>> held;
    for (int s : kept) {
        std::vector<double> a(M);
        SLTGET(view(a), KSLOT(s), M);
        held.push_back(a);
    }
    SLTDEL();
    support::open_slot_file(M);
    for (int k = 4; k >= 0; --k) SLTPUT(view(held[k]), KSLOT(kept[k]), M);

    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(KSLOT(kept[k]), 5 - k);
        std::vector<double> a(M);
        SLTGET(view(a), KSLOT(kept[k]), M);
        EXPECT_EQ(a, tagged(kept[k], M)) << "slot " << kept[k];
    }
    for (int s : dropped) EXPECT_EQ(KSLOT(s), -1);
    auto next = tagged(7, M);
    SLTPUT(view(next), KSLOT(SGEN), M);
    EXPECT_EQ(KSLOT(SGEN), 6);
}

// The open file has no name in the temporary directory; its records still
// keep what was stored after SLTDEL and SLTOPN of a new file.
TEST(SlotFileScratch, LeavesNothingInTheTemporaryDirectory) {
    support::ScopedTmpdir tmp;
    support::open_slot_file(M);
    EXPECT_TRUE(tmp.empty());
    auto a = tagged(1, M);
    SLTPUT(view(a), KSLOT(SCN), M);
    std::vector<double> b(M);
    SLTGET(view(b), KSLOT(SCN), M);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(tmp.empty());
    SLTDEL();
    SLTDEL();  // closing a closed file is harmless
    EXPECT_TRUE(tmp.empty());
    mark_slots_absent();
}

// Records given back by SLTCUT are gone from the file and assigned afresh;
// the records before them keep their arrays.
TEST_F(SlotFile, CutRecordsAreReused) {
    auto a = tagged(1, M), b = tagged(2, M), c = tagged(3, M);
    SLTPUT(view(a), KSLOT(SCN), M);
    const short kept = SLTNUM();
    SLTPUT(view(b), KSLOT(SUPD1), M);
    SLTPUT(view(b), KSLOT(SUPD2), M);
    EXPECT_EQ(SLTNUM(), 3);
    SLTCUT(kept);
    EXPECT_EQ(SLTNUM(), 1);
    EXPECT_GE(open_slot_file_size(), 3 * RECORD_BYTES) << "the file keeps its length";
    EXPECT_NE(failure_of([&] { SLTGET(view(b), KSLOT(SUPD1), M); }), "");
    int fresh = -1;
    SLTPUT(view(c), fresh, 5);
    EXPECT_EQ(fresh, 2);
    std::vector<double> reused(M, -9.0);
    SLTGET(view(reused), fresh, M);
    EXPECT_EQ(std::vector<double>(reused.begin(), reused.begin() + 5), tagged(3, 5));
    EXPECT_EQ(std::vector<double>(reused.begin() + 5, reused.end()), std::vector<double>(M - 5, 0.0))
        << "nothing of the array the record held before the cut";
    std::vector<double> back(M);
    SLTGET(view(back), KSLOT(SCN), M);
    EXPECT_EQ(back, a);
    SLTCUT(5);  // beyond the records: nothing happens
    EXPECT_EQ(SLTNUM(), 2);
}

// The largest grid array, 521 x 521 = 271441 elements (more than a 16-bit
// count holds), in one record.
TEST(SlotFileLarge, FullGridArray) {
    const int n = MAXLINES * MAXLINES;
    SLTOPN(n);
    int k = -1;
    auto a = tagged(3, n);
    SLTPUT(view(a), k, n);
    std::vector<double> b(n);
    SLTGET(view(b), k, n);
    EXPECT_EQ(k, 1);
    EXPECT_EQ(a, b);
    SLTDEL();
}

// Failures name the file and the reason.
TEST_F(SlotFile, FailuresNameFileAndReason) {
    const std::string path = "array slot file /";
    std::vector<double> a(M + 1, 1.0);
    struct Case {
        const char* what;
        std::string message;
        const char* reason;
    };
    const Case cases[] = {
        {"load of an absent slot",
         failure_of([&] { SLTGET(view(a), KSLOT(STN), M); }), "not present"},
        {"load of a record never stored", failure_of([&] {
             int k = 5;
             SLTGET(view(a), k, M);
         }),
         "not present"},
        {"store longer than a record",
         failure_of([&] { SLTPUT(view(a), KSLOT(SCN), M + 1); }), "exceed the record length"},
        {"store longer than the array", failure_of([&] {
             SLTPUT(Arr1<double>(a.data(), 2), KSLOT(SCN), 3);
         }),
         "exceed the array"},
    };
    for (const auto& c : cases) {
        EXPECT_NE(c.message.find(path), std::string::npos) << c.what << ": " << c.message;
        EXPECT_NE(c.message.find(c.reason), std::string::npos) << c.what << ": " << c.message;
    }
    EXPECT_EQ(KSLOT(SCN), -1) << "a refused store assigns no record";
    SLTDEL();
    EXPECT_NE(failure_of([&] { SLTPUT(view(a), KSLOT(SCN), 1); }).find("not open"),
              std::string::npos);
}

// The descriptor of the open slot file, found among the process's open files
// by the name it was created under (the name itself is gone).
int slot_file_descriptor() {
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (!ec && target.find(SLOT_FILE_NAME) != std::string::npos)
            return std::stoi(e.path().filename().string());
    }
    return -1;
}

// A record the file no longer backs (the file cut short behind the program's
// back, as a full disk or an I/O error would leave it) fails with a message,
// not with a crash.
TEST_F(SlotFile, RecordsTheFileCannotBackFailWithAMessage) {
    auto a = tagged(1, M);
    SLTPUT(view(a), KSLOT(SCN), M);
    const int fd = slot_file_descriptor();
    ASSERT_GE(fd, 0);
    const long length = open_slot_file_size();
    ASSERT_EQ(::ftruncate(fd, 0), 0);
    std::vector<double> b(M);
    const std::string message = failure_of([&] { SLTGET(view(b), KSLOT(SCN), M); });
    EXPECT_NE(message.find(SLOT_FILE_NAME), std::string::npos) << message;
    EXPECT_NE(message.find("cannot read record 1"), std::string::npos) << message;
    EXPECT_NE(failure_of([&] { SLTPUT(view(a), KSLOT(SCN), M); }).find("cannot write record 1"),
              std::string::npos);
    ASSERT_EQ(::ftruncate(fd, length), 0);  // the length the program relies on, for later tests
}

// A file that cannot grow (one that cannot be created is an end-to-end case):
// records of the largest length are stored until the file has to grow beyond
// the length earlier opens left it.
TEST(SlotFileCreate, FailuresNameFileAndReason) {
    constexpr short longest = std::numeric_limits<short>::max();
    std::string message;
    SLTOPN(longest);
    std::vector<double> a(longest, 1.0);
    {
        support::FileSizeLimit full(0);
        for (int stored = 0; message.empty() && stored < longest; ++stored) {
            int k = -1;
            message = failure_of([&] { SLTPUT(view(a), k, longest); });
        }
    }
    SLTDEL();
    EXPECT_NE(message.find("cannot extend"), std::string::npos) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
}
