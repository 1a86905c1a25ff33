// The work area of grid arrays and the array slot file that keeps arrays
// between routines.
#pragma once

#include <string_view>

#include "run/arrays.h"

constexpr int WORKSIZE = 43560;   // ten sections of the largest grid, 66 x 66
constexpr int NSECTIONS = 10;
constexpr int NSLOTS = 36;

extern double WORK[WORKSIZE];
extern Vec1<int, NSECTIONS> IPTR;   // 1-based start of each section in WORK
extern Vec1<int, NSLOTS> KSLOT;     // record number of each slot, -1 when absent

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

// Partitions WORK into ten sections of NXNY elements for the current grid:
// IPTR(1) = 1, IPTR(k + 1) = IPTR(k) + NXNY. Call again after every change of NX or NY.
void MEMRY();

// Section k (1..10) of the work area as a view of the section length of the
// last partition (NXNY of the grid that MEMRY saw).
Arr1<double> work_section(int k);
// View of `count` elements of the work area from its 1-based index `start` on.
Arr1<double> work_span(int start, int count);

// Slot-file operations. Any failure of the file (create, extend, write, read,
// delete), a count beyond the record length or the array, and a record never
// assigned throw std::runtime_error naming the file and the reason.

// Stores A(1..N) in the slot whose record number is K; a slot without a
// record (K = -1) gets the next one. N <= 0 stores nothing and leaves K alone.
void SLTPUT(Arr1<double> A, int& K, short N);
// Loads A(1..N) from record K of the slot file; N <= 0 loads nothing.
void SLTGET(Arr1<double> A, const int& K, short N);
// Number of records assigned since the slot file was opened.
short SLTNUM();
// Gives back the records after the first N, to which no slot may refer any
// more: the next slot without a record gets record N + 1 (the file keeps its
// length for the records to come). Nothing happens when N is not below the number of records.
void SLTCUT(short N);
// Opens the slot file empty with records of M double words (deleting one still
// open) and restarts the record count. The file has no name in any directory.
void SLTOPN(int M);
// Deletes the slot file's records (the unnamed file keeps its length and
// mapping and serves the next SLTOPN of the process).
void SLTDEL();

// Name the slot file is created under (it is unlinked as soon as it is open).
inline constexpr std::string_view SLOT_FILE_NAME = "kalotra-slots.99";
