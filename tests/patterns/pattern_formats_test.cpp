// The table of pattern formats: the reader each mode, instrument code and extension chooses,
// and the rules that keep a choice unambiguous when a row is added.
#include "patterns/pattern_formats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "numerics/strings_core.h"
#include "patterns/pattern_reading.h"

namespace quarnel {
namespace {

using Reader = bool (*)(Pattern_Reading&);

// The readers by their names (the library's readers on a unit share the names).
const Reader Free = Read_Free_Pattern, M3T = Read_M3T_Pattern, NLS = Read_NLS_Pattern,
             B73 = Read_B73_Pattern, K7R = Read_Pattern_K7R, K7R_Old = Read_Pattern_K7R_Old,
             DMC = Read_DMC_Pattern, UXD = Read_UXD_Pattern, XYSigma = Read_XYSigma_Pattern,
             GSAS = Read_GSAS_Pattern, CSV = Read_CSV_Pattern, UDF = Read_UDF_Pattern,
             JCAMP = Read_JCAMP_Pattern, XRDML = Read_XRDML_Pattern,
             Time_Variable = Read_Time_Variable_Pattern, Banks = Read_Multibank_Pattern,
             Cells = Read_Dated_Cells_Pattern, Triplets = Read_Triplet_Pattern,
             Scans = Read_Synchrotron_Scan_Pattern;

Reader Reader_Of(const Pattern_Format* f) {
    return f ? f->Reader : nullptr;
}

TEST(Pattern_Formats, ModesChooseTheirReaders) {
    const struct {
        const char* mode;
        const char* file;
        Reader reader;
    } cases[] = {
        {"DEFAULT", "", Free},
        {"FREEFORMAT", "", Free},
        {"M3T", "", M3T},
        {"X52", "", M3T},
        {"NLS", "", NLS},
        {"B73", "", B73},
        {"K7R", "", K7R},
        {"P6V", "", K7R},
        {"5K9", "", K7R},
        {"B76", "", K7R},
        {"K7ROLD", "", K7R_Old},
        {"OLDP6V", "", K7R_Old},
        {"DMC", "", DMC},
        {"HRPT", "", DMC},
        {"SOCABIM", "", UXD},
        {"XYSIGMA", "", XYSigma},
        {"GSAS", "", GSAS},
        {"GSASTOF", "", GSAS},
        {"GSASTOF2", "", GSAS},
        {"TIMEVARIABLE", "", Time_Variable},
        {"ISIS", "", Banks},
        {"PANALYTICAL", "scan.csv", CSV},
        {"PANALYTICAL", "a.b/scan.UDF", UDF},
        {"PANALYTICAL", "scan.Jcp", JCAMP},
        {"PANALYTICAL", "scan.xrdml", XRDML},
        {"PANALYTICAL", "scan.xy", nullptr},
        {"PANALYTICAL", "scan", nullptr},
        {"GSAS1", "", nullptr},
        {"FREE", "", nullptr},
        {"xysigma", "", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reader_Of(Format_By_Mode(c.mode, c.file)), c.reader) << c.mode << " " << c.file;
    // The bank after the mode of time-of-flight GSAS files; the labels of both GSAS rows.
    const Pattern_Format* tof = Format_By_Mode("GSASTOF3");
    ASSERT_TRUE(tof);
    EXPECT_TRUE(tof->Bank_After_Mode && tof->Time_Of_Flight);
    EXPECT_EQ(tof->Data_Kind, "neutrons_tof");
    EXPECT_EQ(Format_By_Mode("GSAS")->Data_Kind, "constant_wavelength");
    EXPECT_FALSE(Format_By_Mode("GSAS")->Bank_After_Mode);
    EXPECT_TRUE(Mode_Chosen_By_Extension("PANALYTICAL"));
    EXPECT_FALSE(Mode_Chosen_By_Extension("GSAS"));
    EXPECT_EQ(Extensions_Of_Mode("PANALYTICAL"), ".CSV, .UDF, .JCP or .XRDML");
}

TEST(Pattern_Formats, InstrumentCodesChooseTheirReaders) {
    const struct {
        int code;
        const char* extension;
        Reader reader;
    } cases[] = {
        {0, ".dat", Free},
        {1, ".dat", K7R_Old},
        {2, ".dat", Cells},
        {3, ".dat", M3T},
        {4, ".dat", NLS},
        {-4, ".dat", Scans},
        {5, ".dat", B73},
        {6, ".dat", K7R},
        {7, ".dat", Triplets},
        {8, ".dat", DMC},
        {9, ".dat", UXD},
        {10, ".xye", XYSigma},
        {11, ".dat", Time_Variable},
        {-11, ".dat", Time_Variable},
        {12, ".gsa", GSAS},
        {14, ".dat", Banks},
        {-14, ".dat", Banks},
        {13, ".csv", CSV},
        {13, ".CSv", CSV},
        {13, ".UDf", UDF},
        {13, ".JCP", JCAMP},
        {13, ".xrdML", XRDML},
        {13, ".XRdml", XRDML},
        {13, ".cSv", nullptr},
        {13, ".xRDML", nullptr},
        {13, ".dat", nullptr},
        {15, ".dat", nullptr},
        {-1, ".dat", nullptr},
        {-12, ".gsa", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reader_Of(Format_By_Code(c.code, c.extension)), c.reader)
            << c.code << " " << c.extension;
    for (int code : {0, 1, 2, 3, 4, -4, 5, 6, 7, 8, 9, 10, 11, -11, 12, 13, 14, -14})
        EXPECT_TRUE(Known_Instrument_Code(code)) << code;
    for (int code : {-1, -2, -3, -5, 15, -12, -13, 99}) EXPECT_FALSE(Known_Instrument_Code(code));
    EXPECT_TRUE(Code_Chosen_By_Extension(13));
    EXPECT_FALSE(Code_Chosen_By_Extension(10));
    EXPECT_EQ(Format_By_Code(13)->Maker, "PANalytical");
}

TEST(Pattern_Formats, ExtensionsAloneChooseInAnyCase) {
    const struct {
        const char* extension;
        Reader reader;
    } cases[] = {
        {".xy", XYSigma},  {".XYS", XYSigma}, {".Xye", XYSigma}, {".uxd", UXD},
        {".SIM", Free},    {".cSV", CSV},     {".udf", UDF},     {".jcp", JCAMP},
        {".XRDML", XRDML}, {".dat", nullptr}, {".gsa", nullptr}, {"", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Reader_Of(Format_By_Extension(c.extension)), c.reader) << c.extension;
    // The workbench passes the first mode of the format as the reader's name.
    const Pattern_Format* xrdml = Format_By_Extension(".XRDML");
    const Pattern_Format* sim = Format_By_Extension(".sim");
    ASSERT_NE(xrdml, nullptr);
    ASSERT_NE(sim, nullptr);
    ASSERT_FALSE(xrdml->Modes.empty());
    ASSERT_FALSE(sim->Modes.empty());
    EXPECT_EQ(xrdml->Modes.front(), "PANALYTICAL");
    EXPECT_EQ(sim->Modes.back(), "FREEFORMAT");
}

// Every extension of the table in lower case, in upper case and in both, through the choices
// that take any case: by the extension alone, and by a mode that several formats share.
TEST(Pattern_Formats, EveryExtensionChoosesItsRowInEveryCase) {
    auto spellings = [](std::string_view e) {
        std::string lower = Lower_Case(e), upper = Upper_Case(e), mixed(e), other(e);
        for (std::size_t k = 0; k < mixed.size(); ++k) {
            mixed[k] = k % 2 ? upper[k] : lower[k];
            other[k] = k % 2 ? lower[k] : upper[k];
        }
        return std::vector<std::string>{lower, upper, mixed, other};
    };
    for (const Pattern_Format& f : Pattern_Formats()) {
        for (std::string_view e : f.Extensions) {
            for (const std::string& spelling : spellings(e)) {
                EXPECT_EQ(Format_By_Extension(spelling), &f) << spelling;
                if (f.Modes.empty() || !Mode_Chosen_By_Extension(f.Modes.front())) continue;
                EXPECT_EQ(Format_By_Mode(f.Modes.front(), "data.v2/scan" + spelling), &f)
                    << spelling;
            }
        }
    }
}

// The engine's search for a data file named without an extension: ".dat" first, and every other
// extension but ".acq" (read as ".dat" is, by the instrument code) one of the table's, in the
// lower case that the engine tries.
TEST(Pattern_Formats, TheEngineLooksForTheTablesExtensions) {
    const auto searched = Data_File_Search_Extensions();
    ASSERT_FALSE(searched.empty());
    EXPECT_EQ(searched.front(), ".dat");
    for (std::string_view e : searched) {
        EXPECT_EQ(std::string(e), Lower_Case(e));
        if (e == ".dat" || e == ".acq")
            EXPECT_EQ(Format_By_Extension(e), nullptr) << e;
        else
            EXPECT_NE(Format_By_Extension(e), nullptr) << e;
    }
}

// The kind of data each format holds, as the formats are defined (the instruments' radiation
// and geometry; GSAS's constant-wavelength files say no more than that): the kind goes into
// the headers of exported patterns. Rows without a mode are read only by instrument code for a
// refinement, which keeps its own kind of data, and carry none.
TEST(Pattern_Formats, EveryRowHoldsTheDataKindOfItsFormat) {
    const std::map<std::string, std::string> kind_of_format = {
        {"DEFAULT", "unknown"},       {"K7ROLD", "neutrons_cw"},
        {"M3T", "neutrons_cw"},       {"NLS", "xrays_cw"},
        {"B73", "neutrons_cw"},       {"K7R", "neutrons_cw"},
        {"DMC", "neutrons_cw"},       {"SOCABIM", "xrays_cw"},
        {"XYSIGMA", "unknown"},       {"GSAS", "constant_wavelength"},
        {"GSASTOF", "neutrons_tof"},  {"PANALYTICAL", "xrays_cw"},
        {"TIMEVARIABLE", "xrays_cw"}, {"ISIS", "neutrons_tof"},
    };
    std::set<std::string> seen;
    for (const Pattern_Format& f : Pattern_Formats()) {
        if (f.Modes.empty()) {
            EXPECT_TRUE(f.Data_Kind.empty()) << f.Label;
            continue;
        }
        const std::string name(f.Modes.front());
        seen.insert(name);
        const auto kind = kind_of_format.find(name);
        ASSERT_NE(kind, kind_of_format.end()) << name << ": a format without a known kind";
        EXPECT_EQ(f.Data_Kind, kind->second) << name << " " << f.Label;
    }
    EXPECT_EQ(seen.size(), kind_of_format.size());
}

// What a new row must keep: a reader; its modes in upper case and its label seven characters
// wide; formats that share a mode or a code told apart by extensions that no other of them has.
TEST(Pattern_Formats, EveryRowIsChosenUnambiguously) {
    const auto formats = Pattern_Formats();
    for (const Pattern_Format& f : formats) {
        EXPECT_TRUE(f.Reader);
        for (std::string_view m : f.Modes) EXPECT_EQ(std::string(m), Upper_Case(m));
        if (!f.Modes.empty()) {
            EXPECT_EQ(f.Label.size(), 7u) << f.Modes.front();
        }
    }
    for (std::size_t a = 0; a < formats.size(); ++a) {
        for (std::size_t b = a + 1; b < formats.size(); ++b) {
            const Pattern_Format &f = formats[a], &g = formats[b];
            const bool share_mode = std::any_of(f.Modes.begin(), f.Modes.end(), [&](auto m) {
                return std::find(g.Modes.begin(), g.Modes.end(), m) != g.Modes.end();
            });
            const bool share_code =
                std::any_of(f.Instrument_Codes.begin(), f.Instrument_Codes.end(), [&](int c) {
                    return std::find(g.Instrument_Codes.begin(), g.Instrument_Codes.end(), c) !=
                           g.Instrument_Codes.end();
                });
            std::set<std::string> upper;
            for (auto e : f.Extensions) upper.insert(Upper_Case(e));
            const bool share_extension =
                std::any_of(g.Extensions.begin(), g.Extensions.end(),
                            [&](auto e) { return upper.count(Upper_Case(e)) > 0; });
            EXPECT_FALSE(share_extension) << a << " " << b;
            if (share_mode || share_code) {
                EXPECT_TRUE(!f.Extensions.empty() && !g.Extensions.empty()) << a << " " << b;
            }
        }
    }
}

}  // namespace
}  // namespace quarnel
