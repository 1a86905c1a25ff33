// The array slot file that keeps grid arrays between routines: a direct-access
// scratch file of fixed-length records, one record per stored array.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/arrays.h"

constexpr int NSLOTS = 36;

extern Vec1<int, NSLOTS>& KSLOT;     // record number of each slot, -1 when absent

// Every slot starts without a record.
inline Vec1<int, NSLOTS> absent_slots() {
    Vec1<int, NSLOTS> k;
    for (int i = 1; i <= NSLOTS; ++i) k(i) = -1;
    return k;
}

// Slot-table entries. Carrier-indexed slots come in pairs: entry + c - 1.
enum Slot : int {
    SBMLN = 1, SBMLP, SBMTN, SBMTP, SBPLN, SBPLP, SBPTN, SBPTP,
    SACC = 9, SCN = 10, SCP = 11, SCNO = 12, SCPO = 13, SDON = 14,
    SMLN = 15, SMLP = 16, SMTN = 17, SMTP = 18,
    SUPD1 = 19, SUPD2 = 20, SUPD3 = 21, SGEN = 22,
    SJLN = 23, SJLP = 24, SJTN = 25, SJTP = 26,
    SCX = 27, SCY = 28, SDIAG = 29, SAREA = 30, SPSI = 31,
    STN = 32, STP = 33, SHIS1 = 34, SHIS2 = 35, SHIS3 = 36,
};

// The open slot file and its record counter. The file keeps the length it
// has grown to (`capacity`, all of it mapped) from one open to the next, so
// that records are assigned and given back without a system call; `records`
// is the logical end of the file.
struct SlotFileState {
    int fd = -1;                 // descriptor, -1 until the file is first created
    bool open = false;           // between SLTOPN and SLTDEL
    std::string path;            // the name it was created under, for messages
    std::size_t record_bytes = 0;
    int record_words = 0;        // M, the record length in double words
    short records = 0;           // records assigned since the last open
    char* map = nullptr;         // the mapping of the whole file
    std::size_t capacity = 0;    // length of the file and of its mapping, in bytes
};
extern SlotFileState& SLOTS;         // the slot file of the run

// Slot-file operations. Any failure of the file (create, extend, write, read,
// delete), a count beyond the record length or the array, and a record never
// assigned throw std::runtime_error naming the file and the reason.

// Stores A(1..N) in the slot whose record number is K; a slot without a
// record (K = -1) gets the next one. N <= 0 stores nothing and leaves K alone.
void SLTPUT(Arr1<const double> A, int& K, int N);
// Loads A(1..N) from record K of the slot file; N <= 0 loads nothing.
void SLTGET(Arr1<double> A, const int& K, int N);
// Number of records assigned since the slot file was opened.
short SLTNUM();
// Gives back the records after the first N, to which no slot may refer any
// more: the next slot without a record gets record N + 1 (the file keeps its
// length for the records to come). Nothing happens when N is not below the
// number of records.
void SLTCUT(short N);
// Opens the slot file empty with records of M double words (deleting one still
// open) and restarts the record count. The file has no name in any directory.
void SLTOPN(int M);
// Deletes the slot file's records (the unnamed file keeps its length and
// mapping and serves the next SLTOPN of the process).
void SLTDEL();

// The slot of carrier c (1 channel carriers, 2 other carriers) of a pair
// whose first entry is FIRST.
constexpr Slot carrier_slot(Slot FIRST, int c) { return static_cast<Slot>(FIRST + c - 1); }
// The slot holds an array (it has a record).
bool slot_present(Slot s);
// Stores every element of A in slot s.
void slot_store(Slot s, Arr1<const double> A);
// Loads slot s into every element of A.
void slot_load(Slot s, Arr1<double> A);
// An array with the slot it is kept in.
struct SlotArray {
    Slot slot;
    Arr1<double> values;
};

// Marks every slot absent (without a record).
void mark_slots_absent();

// Name the slot file is created under (it is unlinked as soon as it is open).
inline constexpr std::string_view SLOT_FILE_NAME = "kalotra-slots.99";
