// The array slot file that keeps grid arrays between routines.
#pragma once

#include <filesystem>

#include "core/arrays.h"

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

// Stores A(1..N) in the slot whose record number is K; a slot without a
// record (K = -1) gets the next one. N <= 0 stores nothing and leaves K alone.
void SLTPUT(Arr1<double> A, int& K, short N);
// Loads A(1..N) from record K of the slot file; N <= 0 loads nothing.
void SLTGET(Arr1<double> A, const int& K, short N);
// Creates the slot file with records of M double words (deleting one still
// open) and restarts the record count.
void SLTOPN(int M);
// Closes the slot file and deletes it.
void SLTDEL();

// Path of the slot file in the run's private scratch directory.
std::filesystem::path slot_file_path();
