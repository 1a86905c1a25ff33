// The layout formatter against hand-derived records, and against gfortran's
// formatted WRITE for the cases where the record contract leaves the choice
// to the usual Fortran editing.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/layout.h"
#include "support/temp_dir.h"

namespace {

// One layout with the items it consumes and the complete list of records it must give. `what` and
// `layout` only serve the failure message.
struct Case {
    const char* what;
    const char* layout;
    std::vector<Item> items;
    // One string per record, without line ends. Each slash starts a further record even when
    // nothing follows it, so "(/)" expects two empty strings and not one.
    std::vector<std::string> records;
};

// Text that starts in position p is preceded by blanks(p - 1), so T11 shows up below as
// blanks(10). The count turns into an unsigned size, so n must not be negative.
std::string blanks(int n) { return std::string(n, ' '); }

// Compares the whole vector, so a missing or extra record fails just like a wrong character.
// EXPECT rather than ASSERT lets the remaining cases run after a failure.
void expect_records(const Case& c) {
    EXPECT_EQ(format_records(c.layout, c.items), c.records) << c.what << ": " << c.layout;
}

}  // namespace

TEST(Layout, RecordContractCases) {
    // Worked example for the first case: I8 fills positions 2 to 9 with six blanks and "12",
    // position 10 stays blank and T11 starts the text, hence blanks(7), "12", one blank. For F the
    // zero before the point is optional and goes first when space is short: 0.5 in F3.2 gives
    // ".50". Asterisks appear only when sign and digits do not fit, as with -0.5 in F3.2. In
    // "(T5,'ABC',T2,'XY')" the second T moves back, and position 4 between the two texts is filled
    // with a blank.
    const Case cases[] = {
        {"count line: I8 from position 2, text from 11", "(T2,I8,T11,A)", {12, "SYNTAX ERROR(S)"},
         {blanks(7) + "12 SYNTAX ERROR(S)"}},
        {"too many digits give asterisks", "(I4)", {12345}, {"****"}},
        {"E after 1P", "(1PE10.2)", {12345.6}, {"  1.23E+04"}},
        {"E after 1P, negative", "(1PE10.2)", {-0.000123}, {" -1.23E-04"}},
        {"E after 1P, zero", "(1PE9.1)", {0.0}, {"  0.0E+00"}},
        {"three-digit exponent drops the letter", "(1PE10.2)", {DBL_MIN}, {"  2.23-308"}},
        {"three-digit positive exponent", "(1PE9.1)", {DBL_MAX}, {"  1.8+308"}},
        {"F rounds", "(F9.3)", {1.2346}, {"    1.235"}},
        {"F10.0 ends with the decimal point", "(F10.0)", {2.7}, {"        3."}},
        {"F leading zero", "(F10.3)", {0.5124}, {"     0.512"}},
        {"F leading zero, negative", "(F10.3)", {-0.5124}, {"    -0.512"}},
        {"negative value whose digits are all zero has no sign", "(F10.3)", {-0.0001}, {"     0.000"}},
        {"negative value rounding to zero in F10.0", "(F10.0)", {-0.4}, {"        0."}},
        {"negative zero in F has no sign", "(F6.2)", {-0.0}, {"  0.00"}},
        {"negative zero in E has no sign", "(1PE10.2)", {-0.0}, {"  0.00E+00"}},
        {"no room for the zero before the point", "(F3.2)", {0.5}, {".50"}},
        {"no room for the zero after the minus sign", "(F4.2)", {-0.5}, {"-.50"}},
        {"no room for the minus sign", "(F3.2)", {-0.5}, {"***"}},
        {"integer with no room for the minus sign", "(I2)", {-10}, {"**"}},
        {"integer minus sign fits", "(I2)", {-9}, {"-9"}},
        {"page number above 9999", "('PAGE',I4)", {10000}, {"PAGE****"}},
        {"Aw cuts a longer text", "(A3)", {"abcdef"}, {"abc"}},
        {"Aw right-justifies a shorter text", "(A6)", {"abc"}, {"   abc"}},
        {"T to the left overwrites", "(T5,'ABC',T2,'XY')", {}, {" XY ABC"}},
        {"trailing positioning writes nothing", "(I3,5X)", {12}, {" 12"}},
        {"blanks outside quotes are ignored", "( 1 1X , A , ' b c ' )  ", {"a"}, {blanks(11) + "a b c "}},
        {"doubled quote", "('it''s')", {}, {"it's"}},
        {"text after the last number is written", "(/11X,'THRESHOLD VOLTAGE =',F10.2,' (V)')",
         {0.7349}, {"", blanks(11) + "THRESHOLD VOLTAGE =      0.73 (V)"}},
        {"writing stops at a data descriptor without item", "(11X,A,I3,2F10.4,1PE10.2)",
         {"X", 3, 1.5}, {blanks(11) + "X  3    1.5000"}},
        {"text after an unserved descriptor is not written", "(I3,' = ',I3,' end')", {7},
         {"  7 = "}},
        {"progress line with trailing slash", "(/1X,F9.3,1X,A/)", {1.5, "INITIAL PROCESSING"},
         {"", "     1.500 INITIAL PROCESSING", ""}},
        {"lone slash gives two empty records", "(/)", {}, {"", ""}},
        {"closing line", "(11X,' END  OF GRID ADAPTION'/)", {},
         {blanks(11) + " END  OF GRID ADAPTION", ""}},
        {"blank line", "(1X)", {}, {""}},
        {"banner", "('1',T12,'*KALOTRA* REFERENCE FILE',T41,A//T12,A)", {"DATE", "TITLE"},
         {"1" + blanks(10) + "*KALOTRA* REFERENCE FILE" + blanks(5) + "DATE", "",
          blanks(11) + "TITLE"}},
        {"nested repeated groups", "(2(I1,2('-',A)),'|')", {1, "a", "b", 2, "c", "d"},
         {"1-a-b2-c-d|"}},
        {"marker layout for column 17", "(' *ERROR*',T27,A)", {"S"}, {" *ERROR*" + blanks(18) + "S"}},
    };
    for (const auto& c : cases) expect_records(c);
}

TEST(Layout, PageHeaderPositions) {
    // Exactly 20 characters, counting the blank at either end; the positions checked below depend
    // on that length.
    std::string date = " 91/02/03  09.05.07 ";
    // A title of the full 80 characters shows that the record is not cut: starting in position 11
    // it must reach position 90.
    std::string title(80, 'T');
    // The three slashes separate four records. The items are taken in order across them: date and
    // page number in the second record, title in the third.
    auto r = format_records(
        "('1'/T11,'KALOTRA 4.0 PC   ',4X,'ORVANTHUS', 11X,A,2X,'PAGE',I4/T11,A/'0')",
        {date, 1, title});
    // ASSERT, because the checks below index r[0] to r[3] and would read out of range if records
    // were missing.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], "1");
    EXPECT_EQ(r[1], blanks(10) + "KALOTRA 4.0 PC   " + blanks(4) + "ORVANTHUS" + blanks(11) + date +
                        blanks(2) + "PAGE" + "   1");
    // 10 + 17 + 4 + 9 + 11 = 51 characters come before the date, so the zero-based index 51 is
    // position 52. The 20 characters of the date, two blanks, "PAGE" and four columns for the
    // number then add up to 81.
    EXPECT_EQ(r[1].substr(51, 20), date);  // positions 52-71
    EXPECT_EQ(r[1].size(), 81u);           // page number ends in position 81
    EXPECT_EQ(r[2], blanks(10) + title);   // positions 11-90
    EXPECT_EQ(r[3], "0");
}

TEST(Layout, InternalRecordsArePaddedOrCut) {
    // The widths add up to the requested length: 1 + 2 + 2*3 + 2 + 2 + 2*3 + 1 = 20, so nothing is
    // padded or cut here. I2.2 asks for at least two digits, which turns 2 into "02".
    EXPECT_EQ(format_internal(20, "(1X,I2.2,2('/',I2.2),2X,I2.2,2('.',I2.2),1X)", {91, 2, 3, 9, 5, 7}),
              " 91/02/03  09.05.07 ");
    // The result is a single string of the given length: the first record is cut to four
    // characters, and the second one, "G", leaves no trace.
    EXPECT_EQ(format_internal(4, "('ABCDEF'/'G')"), "ABCD");
    // The marker layouts are themselves built as 20-character records.
    std::string error = format_internal(20, "('('' *ERROR*'',T',I2.2,',A)  ')", {27});
    // Doubled quotes inside a text come out as single ones, so the result is itself a layout. It
    // has 18 characters and the two blanks written after its parenthesis bring it to 20.
    EXPECT_EQ(error, "(' *ERROR*',T27,A)  ");
    // The padded string is used as a layout unchanged, so blanks after the closing parenthesis
    // must be accepted. " *ERROR*" ends in position 8 and T27 leaves positions 9 to 26 blank,
    // which makes the 18 blanks.
    EXPECT_EQ(format_records(error, {"S"}), std::vector<std::string>{" *ERROR*" + blanks(18) + "S"});
    std::string caution = format_internal(20, "('('' *CAUTION*'',T',I2.2,',A)')", {11});
    // This layout fills all 20 characters; one more would cost it the closing parenthesis.
    EXPECT_EQ(caution, "(' *CAUTION*',T11,A)");
    // " *CAUTION*" is ten characters long, so T11 puts the text directly behind it without a
    // blank.
    EXPECT_EQ(format_records(caution, {"P"}), std::vector<std::string>{" *CAUTION*P"});
}

TEST(Layout, MalformedLayoutsAndWrongItemsAreRefused) {
    // A layout and items that must be refused together. There is no expected output, since the
    // call has to throw instead of returning records.
    struct Bad {
        const char* what;
        const char* layout;
        std::vector<Item> items;
    };
    // Most syntax cases carry items that would suit the layout, so that the refusal comes from the
    // layout and not from the items. "(I3,I3,Q)" has one item: writing would stop at the second
    // I3, yet the unknown Q behind it must still be found. For E with a positive scale factor k
    // and d decimals, Fortran requires k < d + 2, so 4P with two decimals is refused while 3P is
    // accepted in the reference table below. Item kinds are not converted: the integer 1 is
    // refused for F, where 1.0 would do.
    const Bad cases[] = {
        {"empty layout", "", {}},
        {"no parentheses", "I3", {1}},
        {"unclosed", "(I3", {1}},
        {"text after the closing parenthesis", "(I3))", {1}},
        {"missing comma", "(I3 I4)", {1, 2}},
        {"missing comma before text", "(I3'x')", {1}},
        {"leading comma", "(,I3)", {1}},
        {"trailing comma", "(I3,)", {1}},
        {"double comma", "(I3,,I4)", {1, 2}},
        {"unterminated text", "('abc)", {}},
        {"unknown descriptor", "(Q3)", {}},
        {"F without decimals", "(F10)", {1.0}},
        {"E without decimals", "(E10)", {1.0}},
        {"I without width", "(I)", {1}},
        {"A of width zero", "(A0)", {"x"}},
        {"X without count", "(X)", {}},
        {"T without position", "(T)", {}},
        {"T to position zero", "(T0)", {}},
        {"group repeated zero times", "(0(I3))", {1}},
        {"number without descriptor", "(3)", {}},
        {"I with more digits than width", "(I2.3)", {1}},
        {"scale factor beyond the digits", "(4PE10.2)", {1.0}},
        {"E with no digits at scale 0", "(E10.0)", {1.0}},
        {"groups nested too deep", "((((((((((((((((((I1))))))))))))))))))", {1}},
        {"fault after the point where writing stops", "(I3,I3,Q)", {1}},
        {"more items than descriptors", "(I3)", {1, 2}},
        {"real for I", "(I3)", {1.0}},
        {"integer for F", "(F5.1)", {1}},
        {"integer for E", "(1PE10.2)", {1}},
        {"integer for A", "(A)", {3}},
        {"text for I", "(I3)", {"3"}},
    };
    // A class derived from std::logic_error also satisfies the check; returning normally or
    // throwing an unrelated type fails it.
    for (const auto& c : cases)
        EXPECT_THROW(format_records(c.layout, c.items), std::logic_error) << c.what << ": " << c.layout;
}

// ---- comparison with gfortran ------------------------------------------------

namespace {

// Has no expected records, unlike Case: these are read from the output of the generated Fortran
// program.
struct Reference {
    const char* layout;
    std::vector<Item> items;
};

double inf() { return std::numeric_limits<double>::infinity(); }

// Cases where the usual Fortran editing decides: rounding, field limits,
// special values, scale factors, and every layout string the program writes.
// Values whose written digits are all zero but negative are left out: there
// the record contract (no minus sign) differs from gfortran (-0.000).
std::vector<Reference> reference_cases() {
    // 0.125 and 0.375 are held exactly by a double and so are true ties at two decimals, while
    // 2.675 is stored slightly below the tie and must give 2.67. A scale factor stays in force for
    // the descriptors after it and multiplies a value written with F: 1.2345 under "(1P,F10.3)" is
    // written as 12.345. Each entry is also cut short by the truncation test, so a new one must be
    // a valid layout with a closing parenthesis.
    std::vector<Reference> cases = {
        {"(F5.2)", {0.125}},
        {"(F5.2)", {0.375}},
        {"(F5.2)", {2.675}},
        {"(F4.1)", {0.05}},
        {"(F4.1)", {0.15}},
        {"(F4.1)", {0.25}},
        {"(F10.3)", {123456.789}},
        {"(F10.3)", {-12345.6789}},
        {"(F10.3)", {1234567.8}},
        {"(F10.0)", {1e12}},
        {"(F10.0)", {0.5}},
        {"(F10.0)", {1.5}},
        {"(F2.0)", {0.3}},
        {"(F1.0)", {0.3}},
        {"(F1.0)", {0.0}},
        {"(F3.2)", {0.5}},
        {"(F4.2)", {0.5}},
        {"(F4.2)", {-0.5}},
        {"(F5.2)", {-0.5}},
        {"(F3.2)", {-0.5}},
        {"(F3.2)", {1.0}},
        {"(F8.4)", {1e-5}},
        {"(F8.4)", {-1.23456e2}},
        {"(F8.4)", {999.99996}},
        {"(F9.3)", {1e300}},
        {"(F8.4)", {4.9e-324}},
        {"(F10.2,F3.1,F8.2,F9.2,F2.1,F4.1)", {inf(), inf(), inf(), -inf(), inf(), -inf()}},
        {"(F10.2,F3.1,F2.1)", {std::nan(""), std::nan(""), std::nan("")}},
        {"(1PE10.2,1PE3.1,1PE4.1)", {inf(), -inf(), -inf()}},
        {"(1PE10.2)", {std::nan("")}},
        {"(1PE10.2)", {9.995}},
        {"(1PE10.2)", {9.9951}},
        {"(1PE10.2)", {1e100}},
        {"(1PE10.2)", {-1e-100}},
        {"(1PE10.2)", {-1e-300}},
        {"(1PE10.2)", {4.9e-324}},
        {"(1PE10.2)", {-DBL_MAX}},
        {"(1PE10.2)", {1.0}},
        {"(1PE10.2)", {-1.0}},
        {"(1PE8.2)", {-1.0}},
        {"(1PE7.2)", {-1.0}},
        {"(1PE9.1)", {9.96}},
        {"(1PE9.1)", {9.94e-100}},
        {"(1PE9.1)", {2.5}},
        {"(1PE9.1)", {0.25}},
        {"(1PE9.1)", {-0.35}},
        {"(1PE9.1)", {1e-99}},
        {"(1PE9.1)", {9.99e99}},
        {"(E10.3)", {0.5}},
        {"(E9.3)", {0.5}},
        {"(E8.3)", {0.5}},
        {"(E9.3)", {-0.5}},
        {"(E10.3)", {0.0}},
        {"(E10.3)", {-123.456}},
        {"(E10.3)", {1e-200}},
        {"(2PE10.2)", {12345.6}},
        {"(2PE10.2)", {0.0}},
        {"(3PE10.2)", {0.00123456}},
        {"(1P,F10.3)", {1.2345}},
        {"(2PF10.3,F10.3)", {0.0012345, -3.0}},
        {"(I3.0,A)", {0, "|"}},
        {"(I3.0)", {5}},
        {"(I2.2)", {5}},
        {"(I2.2)", {-5}},
        {"(I3.2)", {-5}},
        {"(I4)", {-999}},
        {"(I4)", {-1000}},
        {"(I8)", {-12345678}},
        {"(I8)", {-1234567}},
        {"(I5)", {0}},
        {"(I20)", {std::numeric_limits<long long>::min() + 1}},
        {"(A,'|',A3,'|',A5,'|')", {"", "", "ab"}},
        {"(T5,'ABC',T2,'XY')", {}},
        {"(T10,A,T2,A)", {"later", "first"}},
        {"(I3,5X)", {12}},
        {"(I3,T20)", {5}},
        {"(1X)", {}},
        {"()", {}},
        {"(2(I1,2('-',A)),'|')", {1, "a", "b", 2, "c", "d"}},
        {"(3(2(I2),'/'))", {1, 2, 3, 4, 5, 6}},
        {"(3(2(I2),'/'))", {1, 2, 3}},
        {"(I2,2/I2)", {1, 2}},
        {"('A'//,'B')", {}},
        {"('x',1PE10.2,F5.1)", {1.0}},
        // The layout strings of the program, with typical items.
        {"('1'/T11,'KALOTRA 4.0 PC   ',4X,'ORVANTHUS', 11X,A,2X,'PAGE',I4/T11,A/'0')",
         {" 91/02/03  09.05.07 ", 12, "A TITLE"}},
        {"(1X,I2.2,2('/',I2.2),2X,I2.2,2('.',I2.2),1X)", {91, 2, 3, 9, 5, 7}},
        {"('0')", {}},
        {"(T12,A)", {"INPUT FILE EMPTY"}},
        {"(A)", {"TITLE LINE OF THE DECK"}},
        {"(T2,I8,T11,A)", {3, "PHYSICAL ERROR(S)"}},
        {"(T11,A)", {"DEVICE L=1.0 W=10 T=0.02 C=1.5"}},
        {"('('' *ERROR*'',T',I2.2,',A)  ')", {27}},
        {"('('' *CAUTION*'',T',I2.2,',A)')", {11}},
        {"(' *ERROR*',T27,A)  ", {"S"}},
        {"('0*ERROR*    MISSING DATA ON *',A,'* STATEMENT')", {"DEVICE"}},
        {"('0*ERROR*    ',A)", {"INCONSISTENT DATA ON PROFILE CARD!"}},
        {"('0*WARNING*  ',A)", {"NON PHYSICAL PREDEPOSITION GIVEN"}},
        {"('0*CAUTION*  CONFLICTING OPTIONS ON *',A,'* AND *',A,' STATEMENT')",
         {"DEVICE", "BIAS* OR *STEP"}},
        {"('0*WARNING*  ',A,' WILL NEVER BE CALCULATED AND CANNOT',' BE PRINTED...IGNORED')",
         {"AVALANCHE GENERATION"}},
        {"('1',T12,'*KALOTRA* REFERENCE FILE',T41,A//T12,A)", {" 91/02/03  09.05.07 ", "TITLE"}},
        {"(8(11X,1PE10.2,' = ',A/))",
         {2.220446049250313e-16, "PRECISION OF 1.0", DBL_MIN, "SMALLEST FLOATING POINT QUANTITY",
          708.3964185322641, "UPPER LIMIT FOR EXP(X)", 26.55, "UPPER LIMIT FOR ERF(X)", 0.08,
          "LOWER LIMIT FOR BER(X)", 0.025852, "SCALING FACTOR FOR POTENTIALS", 2.5426e-6,
          "SCALING FACTOR FOR LENGTHS", 2.5857e16, "SCALING FACTOR FOR CONCENTRATIONS"}},
        {"(/1X,F9.3,1X,A)", {12.3456, "GRID GENERATION"}},
        {"(/1X,F9.3,1X,A/)", {0.0, "INITIAL PROCESSING"}},
        {"(11X,A6,4(I3,A2),I3,A6,2(I3,A2),I3,A5,I3,A3,I3)",
         {"GRID (", 3, " +", 4, " +", 12, " +", 4, " +", 3, " ) * (", 5, " +", 20, " +", 6, " ) =",
          26, " * ", 31}},
        {"(/11X,'START OF GRID ADAPTION'/11X,'D  I      Z         DZ      BWF')", {}},
        {"(11X,A,I3,2F10.4,1PE10.2)", {"X", 7, 0.3125, 0.0625, 1.75}},
        {"(11X,A,I3,2F10.4,1PE10.2)", {"Y", 12, -1.5}},
        {"(11X,' END  OF GRID ADAPTION'/)", {}},
        {"(11X,'CARRIER TEMPERATURE UPDATE')", {}},
        {"(/'       CPU   IT  L-(MAJ)',                   '  L-(MIN)   L-(F)   L-(PSI) NIT    DRAIN     BULK')",
         {}},
        {"(/'       CPU   IT  L-(MAJ)',                   '  L-(MIN)   L-(F)   L-(PSI) NIT    DRAIN')",
         {}},
        {"(1X,F9.3,I5,1P4E9.1,I4,1P2E10.2)", {3.25, -17, 1.5e-3, 2.25e-7, 1e-12, -3.5e2, 12, -1.2e-5, 3.4e-12}},
        {"(1X,F9.3,I5,1P4E9.1,I4,1PE10.2)", {103.2, 4, 0.0, 1.0, 9.95, 9.96e-120, 7, 1.5e-4}},
        {"(/11X,'THRESHOLD VOLTAGE =',F10.2,' (V)')", {-0.735}},
        {"(/)", {}},
        {"(//10X,'*** CALCULATION STOPPED')", {}},
        {"(//10X,A)", {"*** DOPING PROFILE INCONSISTENT"}},
        {"(10X,A)", {"*** DOPING PROFILE INCONSISTENT"}},
        {"(10X,'*** ITERATION FOR THE ',A,' SEEMS TO DIVERGE')", {"DRAIN CURRENT"}},
        {"(10X,'*** CYCLE LIMIT REACHED')", {}},
        {"(10X,'*** JOB COULD BE RESTARTED WITH *PHYSCK=NO* OPTION')", {}},
        {"(20X,'CAPACITY  ',A,T41,'= ',1PE10.2,' (F)')", {"S/G", -1.25e-15}},
        {"(20X,A,T41,'= ',1PE10.2,1X,A)", {"OXIDE CAPACITANCE", 1.726e-7, "(F/CM**2)"}},
        {"(20X,A,T41,'= ',F10.2,1X,A)", {"FERMI VOLTAGE", 345.678, "(MV)"}},
        {"(20X,A,T41,'= ',F10.4,1X,A)", {"JUNCTION DEPTH", 0.25, "(MICRON)"}},
        {"(/20X,'MAXIMUM MOBILITY')", {}},
        {"(/20X,'MAXIMUM DRIFT VELOCITY')", {}},
        {"(/20X,'MAXIMUM ENERGY RELAXATION TIME')", {}},
        {"(10X,A,T35,A,T51,'PART:',I2)", {"ELECTROSTATIC POTENTIAL", "(V)", 2}},
        {"(10X,A,T35,A,T51,'PART:',I2)", {"A TITLE LONGER THAN THE UNIT COLUMN", "(V)", 1}},
    };
    // The table rows: 24 values per layout, fewer when a part is short.
    std::vector<Item> coords, e_row, f3_row, f0_row;
    // Only 12 values for the 24 descriptors of the layout, running from -0.2375 to 0.45, so that
    // writing stops in the middle of the record.
    for (int j = 1; j <= 12; ++j) coords.push_back(0.0625 * j - 0.3);
    // The first item of each row serves the F8.4 at the start of the layout; the 24 values from
    // the loop follow it.
    e_row.push_back(0.125);
    f3_row.push_back(-0.0625);
    f0_row.push_back(1.5);
    for (int j = 1; j <= 24; ++j) {
        // The negative base makes the sign alternate while the size grows from 3.7E-09 to above
        // 1E+04, so the exponent changes sign within one row.
        e_row.push_back(std::pow(-3.7, j) * 1e-9);
        // Starts at -0.4981 and turns positive from j = 10 on, so one row holds both signs and
        // widths from three decimals alone to thousands.
        f3_row.push_back(std::pow(1.9, j) * 1e-3 - 0.5);
        // Odd j gives positive and even j negative values. The last one is about -2.8e12, whose
        // thirteen digits exceed the ten columns of F10.0, so the row also covers fields that
        // overflow into asterisks.
        f0_row.push_back(std::pow(3.3, j) * (j % 2 ? 1 : -1));
    }
    cases.push_back({"(/10X,24F10.4)", coords});
    // The 1P stands after the F8.4 on purpose of the result: placed before it, the scale factor
    // would multiply the leading coordinate by ten.
    cases.push_back({"(1X,F8.4,1X,1P24E10.2)", e_row});
    cases.push_back({"(1X,F8.4,1X,24F10.3)  ", f3_row});
    cases.push_back({"(1X,F8.4,1X,24F10.0)  ", f0_row});
    // Seven items are the leading coordinate and six values, so writing stops at the seventh E
    // descriptor.
    cases.push_back({"(1X,F8.4,1X,1P24E10.2)", std::vector<Item>(e_row.begin(), e_row.begin() + 7)});
    return cases;
}

}  // namespace

// Every layout cut short before its closing parenthesis is refused, however
// far the writing got before the cut.
TEST(Layout, TruncatedLayoutsAreRefused) {
    for (const auto& c : reference_cases()) {
        std::string_view layout = c.layout;
        // Searches from the end, because a layout can hold earlier parentheses in groups and
        // quoted text, and blanks may follow the last one.
        std::size_t close = layout.rfind(')');
        // n = 0 gives the empty layout. A prefix such as "(3(2(I2)" does contain closing
        // parentheses, but the outer groups are still open, so it has to be refused too.
        for (std::size_t n = 0; n < close; ++n) {
            std::vector<Item> items(c.items.begin(), c.items.end());
            EXPECT_THROW(format_records(layout.substr(0, n), items), std::logic_error)
                << layout.substr(0, n);
            // Without items, writing would stop at the first data descriptor. The refusal then
            // depends on the rest of the layout being checked even though nothing more is written.
            EXPECT_THROW(format_records(layout.substr(0, n), {}), std::logic_error)
                << layout.substr(0, n);
        }
    }
}

namespace {

// A Fortran expression with exactly the item's value.
std::string fortran_item(const Item& item) {
    // Each branch writes the value so that the Fortran compiler reads back exactly the same one,
    // with no rounding on the way.
    switch (item.kind) {
        case Item::Kind::Integer:
            // The suffix _8 makes an 8-byte integer in gfortran; the default kind could not hold
            // the large values. A negative number is a minus sign applied to a positive literal,
            // which is why the table goes down to the smallest long long plus one and not to the
            // smallest itself.
            return "(" + std::to_string(item.integer) + "_8)";
        case Item::Kind::Real: {
            // Passing the bit pattern instead of decimal digits also carries infinities, NaN and
            // the smallest denormal, which have no plain literal or could suffer in conversion.
            // For example 1.0 becomes 4607182418800017408. The pattern with only the sign bit set,
            // that of -0.0, equals the smallest 64-bit integer; its magnitude does not fit a
            // literal, so it is written as a subtraction.
            auto bits = std::bit_cast<std::int64_t>(item.real);
            std::string pattern = bits == std::numeric_limits<std::int64_t>::min()
                                      ? "(-9223372036854775807_8-1_8)"
                                      : "(" + std::to_string(bits) + "_8)";
            // transfer reinterprets the bits as the type of its second argument, here double
            // precision.
            return "transfer(" + pattern + ", 0d0)";
        }
        case Item::Kind::Text: {
            std::string s = "'";
            // A quote inside the text is doubled, so it's becomes 'it''s'; an empty text gives ''.
            for (char c : item.text) s += c == '\'' ? std::string("''") : std::string(1, c);
            return s + "'";
        }
    }
    // Reached only if the kind is none of the three cases above.
    return "";
}

// A Fortran string literal holding `text` (double quotes doubled).
std::string fortran_string(std::string_view text) {
    // Double quotes as delimiters let the single quotes of a layout pass through unchanged,
    // including those it has already doubled.
    std::string s = "\"";
    for (char c : text) s += c == '"' ? std::string("\"\"") : std::string(1, c);
    return s + "\"";
}

// No case may write a record equal to this text, or the output would be split in the wrong place.
const char* SEPARATOR = "@@@@";

// A program that writes every case to out.txt, each followed by a separator record.
std::string fortran_program(const std::vector<Reference>& cases) {
    std::ostringstream f;
    f << "program layouts\n  open(10, file='out.txt', status='replace', form='formatted')\n";
    // One WRITE statement per case. Each statement starts on a new record, so cases cannot run
    // into each other.
    for (const auto& c : cases) {
        f << "  write(10, " << fortran_string(c.layout) << ")";
        // Each item goes on its own continuation line. The first is preceded by a blank and the
        // others by a comma; a case without items leaves a WRITE with no list.
        for (std::size_t i = 0; i < c.items.size(); ++i)
            f << (i ? ", " : " ") << "&\n    " << fortran_item(c.items[i]);
        // The separator is written even after a case that gives only empty records, which keeps
        // the number of groups equal to the number of cases.
        f << "\n  write(10, '(A)') '" << SEPARATOR << "'\n";
    }
    f << "  close(10)\nend program layouts\n";
    return f.str();
}

}  // namespace

TEST(Layout, MatchesGfortranWhereFortranEditingDecides) {
#ifndef KALOTRA_GFORTRAN
    // Without a compiler the test is reported as skipped, neither passed nor failed.
    GTEST_SKIP() << "gfortran was not found by CMake; the reference comparison needs it";
#else
    // The same vector generates the program and drives the comparison, so index k means the same
    // case on both sides.
    auto cases = reference_cases();
    auto dir = support::temp_path("layout_gfortran");
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // source before the compiler reads it.
    std::ofstream(dir / "layouts.f90") << fortran_program(cases);
    // KALOTRA_GFORTRAN has to be a string literal, since it is joined to its neighbours at compile
    // time. The cd makes the relative names, out.txt among them, land in the test directory.
    // -ffree-line-length-none is needed because a long layout stands on one source line.
    std::string command = "cd '" + dir.string() + "' && '" KALOTRA_GFORTRAN
                          "' -ffree-line-length-none -o layouts layouts.f90 && ./layouts";
    // Stops here if compiling or running failed, since there would be no complete output to
    // compare.
    ASSERT_EQ(std::system(command.c_str()), 0) << "compiling or running " << (dir / "layouts.f90");

    std::ifstream in(dir / "out.txt");
    // Begins with one empty group for the first case; each separator closes the current group and
    // opens the next.
    std::vector<std::vector<std::string>> expected(1);
    for (std::string line; std::getline(in, line);) {
        if (line == SEPARATOR)
            expected.emplace_back();
        else
            expected.back().push_back(line);
    }
    // The separator after the last case has opened a group that nothing fills: N cases give N + 1
    // groups, and this drops the spare one.
    expected.pop_back();
    // Guards the indexing of expected[k] below, and shows a splitting error as such rather than as
    // many mismatches.
    ASSERT_EQ(expected.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(format_records(cases[k].layout, cases[k].items), expected[k])
            << "layout " << cases[k].layout;
#endif
}
