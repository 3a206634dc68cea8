// The inventory of the numbers that the engine reads as observed data for a refinement: every
// numeric field of every observed-pattern layout by its instrument code
// (support/pattern_number_layouts.h), of reflection files and of the set files of single-crystal
// and Laue intensities, written with every damaged and valid form of a number. A damaged form
// stops the run with the word, the line and the file, and the screen names the file and the
// line; a valid form is read as its plain value.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "engine/data/integrated_file.h"
#include "engine/data/pattern_reader.h"
#include "engine/data/reflections_file.h"
#include "engine/data/set_reflections.h"
#include "engine/storage/data_model.h"
#include "engine/support/reader_job.h"
#include "numerics/fixed_text.h"
#include "support/number_fields.h"
#include "support/pattern_number_layouts.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
namespace nf = number_fields;
namespace pl = pattern_layouts;
using reader_test::fs::path;

// The refusal of number_fields as the run's stop gives it, naming the file after the line.
std::string Stop_Of(const std::string& file, const std::string& number, int line,
                    const std::string& text, nf::Refused why) {
    std::string m = nf::Refusal(number, line, text, why);
    const std::string at = "in line " + std::to_string(line);
    return " " + m.insert(m.find(at) + at.size(), " of " + file);
}

class Pattern_Number_Fields : public reader_test::Reader_Job {
  protected:
    // A file in a folder whose path holds dots, as users' folders do.
    path Written(const std::string& name, const std::vector<std::string>& lines) {
        const path folder = scratch_ / "jobs.v1.2";
        reader_test::fs::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary);
        for (const std::string& l : lines) out << l << '\n';
        return folder / name;
    }
    // The stop of `read`, with the screen's naming of the file and line ("| file, line: N"),
    // nullopt when it does not stop.
    template <class Read>
    std::optional<std::string> Stop_Named(const path& file, Read read) {
        Clear_Console();
        const std::string stop = Stop_Message(read);
        if (stop.empty()) return std::nullopt;
        const std::string screen = Console();
        const std::string data = "Data file: " + file.string() + ", line: ";
        const std::string other = "File: " + file.string() + ", line ";
        std::size_t at = screen.rfind(data);
        std::size_t from = at == std::string::npos ? std::string::npos : at + data.size();
        if (at == std::string::npos && (at = screen.rfind(other)) != std::string::npos)
            from = at + other.size();
        const std::string line =
            from == std::string::npos ? "?" : screen.substr(from, screen.find('\n', from) - from);
        return stop + " | line " + line;
    }
};

double Shown_Value(pl::Shown shown, int i) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    switch (shown) {
        case pl::Shown::Xmin:
            return pb.Thmin(1);
        case pl::Shown::Step:
            return pb.Step(1);
        case pl::Shown::Xmax:
            return pb.Thmax(1);
        case pl::Shown::Npts:
            return pb.NPTS(1);
        case pl::Shown::Tsample:
            return pb.Sample_Temperature(1);
        case pl::Shown::X:
            return pa.TXV(i, 1);
        case pl::Shown::Y:
            return pa.Y(i, 1);
        case pl::Shown::Var:
            return pa.VAR(i, 1);
        default:
            // The engine lists the wavelengths of a file's header and keeps none.
            return 0.0;
    }
}

struct Read_Pattern {};

nf::Field<Read_Pattern> Field_Of(const pl::Number_Slot& s) {
    const pl::Use& use = s.engine;
    pl::Shown shown = s.shown;
    if (shown == pl::Shown::Wavelength || shown == pl::Shown::Monitor) shown = pl::Shown::Nothing;
    const int i = s.point;
    std::function<double(double)> keeps = use.keeps ? use.keeps : [](double v) { return v; };
    if (shown == pl::Shown::Nothing) keeps = [](double) { return 0.0; };
    const std::string good(quarnel::Trimmed_Both(s.good));
    return {s.line,
            s.text,
            good,
            keeps(std::stod(good)),
            [shown, i](const Read_Pattern&) { return Shown_Value(shown, i); },
            s.integer,
            false,
            {},
            keeps,
            use.skip};
}

TEST_F(Pattern_Number_Fields, EveryFieldOfEveryLayoutIsReadWholeOrRefusedWithItsLine) {
    int fields = 0;
    for (const pl::Pattern_Layout& layout : pl::Layouts()) {
        if (!layout.engine) continue;
        SCOPED_TRACE(layout.format);
        auto read = [&](const std::vector<std::string>& texts, Read_Pattern&) {
            const path file = Written(layout.file, texts);
            // Room for the 400 cells of the largest layout.
            Prepare(1, 500);
            Name_Data_File(1, file, layout.code, layout.job);
            return Stop_Named(file, [] { Read_Pattern_Data(1); });
        };
        Read_Pattern base;
        ASSERT_EQ(read(layout.lines, base), std::nullopt) << Console();
        std::vector<nf::Field<Read_Pattern>> slots;
        for (const pl::Number_Slot& s : layout.slots)
            if (s.engine.reads) slots.push_back(Field_Of(s));
        fields += static_cast<int>(slots.size());
        nf::Check_Fields(layout.lines, slots, read,
                         [&](const std::string& number, const nf::Field<Read_Pattern>& f,
                             const std::string& line, nf::Refused why) {
                             return Stop_Of(layout.file, number, f.line, line, why) + " | line " +
                                    std::to_string(f.line);
                         });
    }
    EXPECT_GT(fields, 100);
}

// `prefix`, then `text` from column `column` (counted from 1), blanks between.
std::string At(const std::string& prefix, std::size_t column, const std::string& text) {
    return prefix + std::string(column - 1 - prefix.size(), ' ') + text;
}

// The fixed-column records of a refinement's pattern files past their last column, as the
// library's table of record widths holds them (tests/patterns/record_widths_test.cpp): a GSAS
// BANK line, the free format's range line, an X,Y,sigma INTER line and a multi-bank heading line
// read to their end, the free format's BANK line and an X,Y,sigma TEMP line refused past their
// columns, and a GSAS record, a JCAMP or UDF data
// line holding a value past its fields refused with the file and the line; text the format
// allows there reads as without it.
TEST_F(Pattern_Number_Fields, RecordsPastTheirLastColumnAreReadWholeOrRefused) {
    struct Record {
        const char* what;
        std::string file;
        int code, job;
        std::vector<std::string> lines;  // the record marked "{}"
        std::string good, across, beyond, allowed;
        bool refused;  // the across and beyond forms refused, else read as `good`
        std::function<double()> shown;
    };
    const auto step = [] { return Pattern_Block.Step(1); };
    const auto last_y = [] { return Point_Arrays.Y(Pattern_Block.NPTS(1), 1); };
    std::string std10, esd5, alt4, jcp5 = "   10.000 ", udf8;
    char buf[64];
    for (int k = 0; k < 10; ++k) std10 += " 1" + std::to_string(1000000 + 100 * k).substr(1);
    for (int k = 0; k < 5; ++k) {
        std::snprintf(buf, sizeof buf, "%8.1f%8.1f", 100.0 + 10 * k, 10.0);
        esd5 += buf;
        std::snprintf(buf, sizeof buf, "%11.3f", 100.0 + 50 * k);
        jcp5 += buf;
    }
    for (int k = 0; k < 4; ++k) {
        std::snprintf(buf, sizeof buf, "%8.0f%7.1f%5.1f", 32000.0 + 160.0 * k, 100.0 + k, 9.5);
        alt4 += buf;
    }
    for (int k = 1; k <= 8; ++k) {
        std::snprintf(buf, sizeof buf, k < 8 ? "%8d," : "%8d", 100 * k);
        udf8 += buf;
    }
    std::string free20;
    for (int k = 0; k < 20; ++k) free20 += " " + std::to_string(100 + k);
    const std::string bank_good = At("BANK 2 20", 47, "5000.0 2.5");
    std::vector<std::string> xy = {"XYDATA", "TITLE widths", "{}", "! one", "! two", "! three"};
    for (int k = 0; k < 12; ++k) xy.push_back(std::to_string(10 + k) + ".5 100 10");
    std::vector<std::string> xy_inter = xy;
    xy_inter[2] = "TEMP 295.5";
    xy_inter[3] = "{}";
    const std::vector<Record> records = {
        {"GSAS BANK line",
         "bank.gsa",
         12,
         0,
         {"widths", "{}", std10},
         "BANK 1 10 1 CONST 1000.0 2.5 0 0 STD",
         At("BANK 1 10 1 CONST 1000.0", 79, "2.5"),
         At("BANK 1 10 1 CONST 1000.0", 90, "2.5 0 0 STD"),
         At("BANK 1 10 1 CONST 1000.0 2.5 0 0 STD", 90, ""),
         false,
         step},
        {"GSAS STD record",
         "std.gsa",
         12,
         0,
         {"widths", "BANK 1 10 1 CONST 1000.0 5.0 0 0 STD", "{}"},
         std10,
         std10 + "5",
         std10 + "   200",
         std10 + "  \r",
         true,
         last_y},
        {"GSAS ESD record",
         "esd.gsa",
         12,
         0,
         {"widths", "BANK 1 5 1 CONST 1000.0 5.0 0 0 ESD", "{}"},
         esd5,
         esd5 + "5",
         esd5 + "  3.5",
         esd5 + "  ",
         true,
         last_y},
        {"GSAS ALT record",
         "alt.gsa",
         12,
         0,
         {"widths", "BANK 1 4 1 CONST 32000 160 0 0 ALT", "{}"},
         alt4,
         alt4 + "1",
         alt4 + "  36000",
         alt4 + "    ",
         true,
         last_y},
        {"JCAMP data line",
         "scan.jcp",
         13,
         0,
         {"## TITLE= widths", "## FIRSTX= 10.0", "## LASTX= 10.4", "## DELTAX= 0.1",
          "## NPOINTS= 5", "## XYDATA= X++<Y..Y>", "{}", "## END="},
         jcp5,
         jcp5 + "5",
         jcp5 + "    600.000",
         jcp5 + "   $$ 6 more",
         true,
         last_y},
        {"UDF data line",
         "scan.udf",
         13,
         0,
         {"SampleIdent,widths ,/", "DataAngleRange,  10.0000,  10.7000,/",
          "ScanStepSize,    0.1000,/", "RawScan", "{}"},
         udf8 + "/",
         udf8 + "5/",
         udf8 + ",     900/",
         udf8 + ",/  ",
         true,
         last_y},
        {"free BANK line, points",
         "bank.dat",
         0,
         0,
         {"! widths", "{}", free20},
         bank_good,
         At(At("BANK 2", 41, "20"), 47, "5000.0 2.5"),
         At("BANK 2 20", 45, "5000.0 2.5"),
         At(bank_good, 100, "STD"),
         true,
         [] { return static_cast<double>(Pattern_Block.NPTS(1)); }},
        {"free BANK line, step",
         "bank.dat",
         0,
         0,
         {"! widths", "{}", free20},
         bank_good,
         At(At("BANK 2 20", 47, "5000.0"), 89, "2.5"),
         At(At("BANK 2 20", 47, "5000.0"), 92, "2.5"),
         At(bank_good, 100, "STD"),
         true,
         step},
        {"free range line",
         "range.dat",
         0,
         0,
         {"! widths", "{}", free20},
         "5000.0 2.5 5047.5",
         At("5000.0 2.5", 131, "5047.5"),
         At("5000.0 2.5", 140, "5047.5"),
         "5000.0 2.5 5047.5" + std::string(140, ' '),
         false,
         [] { return static_cast<double>(Pattern_Block.NPTS(1)); }},
        {"X,Y,sigma TEMP line", "temp.xys", 10, 0, xy, "TEMP 295.5", At("TEMP", 79, "295.5"),
         At("TEMP", 85, "295.5"), At("TEMP 295.5", 85, "K"), true,
         [] { return Pattern_Block.Sample_Temperature(1); }},
        {"X,Y,sigma INTER line", "inter.xys", 10, 0, xy_inter, "INTER 2.5 1.0 0 0.0",
         At("INTER", 131, "2.5 1.0 0 0.0"), At("INTER", 140, "2.5 1.0 0 0.0"),
         "INTER 2.5 1.0 0 0.0" + std::string(140, ' '), false,
         [] { return Point_Arrays.TXV(1, 1); }},
        {"multi-bank heading line",
         "banks.dat",
         14,
         -1,
         {"ISIS test file", "{}", "BANK 1 3", "1000.0 2.0 0.5", "1010.0 3.0 0.5", "1020.0 4.0 0.5"},
         "TEMP2 290.5",
         At("TEMP2", 130, "290.5"),
         At("TEMP2", 140, "290.5"),
         At("TEMP2 290.5", 140, ""),
         false,
         [] { return Pattern_Block.Sample_Temperature(1); }},
    };
    for (const Record& rec : records) {
        SCOPED_TRACE(rec.what);
        int number = 0;
        const auto read = [&](const std::string& line) {
            std::vector<std::string> lines = rec.lines;
            for (std::size_t k = 0; k < lines.size(); ++k)
                if (lines[k] == "{}") {
                    lines[k] = line;
                    number = static_cast<int>(k) + 1;
                }
            const path file = Written(rec.file, lines);
            Prepare(1, 500);
            Name_Data_File(1, file, rec.code, rec.job);
            return Stop_Named(file, [] { Read_Pattern_Data(1); });
        };
        ASSERT_EQ(read(rec.good), std::nullopt) << Console();
        const double good = rec.shown();
        ASSERT_EQ(read(rec.allowed), std::nullopt) << Console();
        EXPECT_EQ(rec.shown(), good);
        for (const std::string* line : {&rec.across, &rec.beyond}) {
            SCOPED_TRACE(line == &rec.across ? "across the last column" : "beyond it");
            const std::optional<std::string> stop = read(*line);
            if (!rec.refused) {
                ASSERT_EQ(stop, std::nullopt) << Console();
                EXPECT_EQ(rec.shown(), good);
                continue;
            }
            ASSERT_NE(stop, std::nullopt);
            EXPECT_NE(stop->find("stands past column"), std::string::npos) << *stop;
            EXPECT_NE(stop->find("| line " + std::to_string(number)), std::string::npos) << *stop;
        }
    }
}

// A word where a format designs what text does keeps that design: a comment's TSAMP is 0, a
// line of text ends the data of a UXD scan or an Xcelerator file and is a comment before the
// points of an X,Y,sigma file.
TEST_F(Pattern_Number_Fields, AWordMeetsWhatTheFormatDesignsForText) {
    struct Case {
        std::string format, what;
        std::function<bool()> holds;
    };
    const auto& pb = Pattern_Block;
    const std::vector<Case> cases = {
        {"X,Y,sigma, comments", "TSAMP of a comment",
         [&] { return pb.Sample_Temperature(1) == 0.0f; }},
        {"X,Y,sigma, comments", "first position",
         [&] { return pb.NPTS(1) == 2 && Point_Arrays.TXV(1, 1) == 10.1f; }},
        {"UXD", "count", [&] { return pb.NPTS(1) == 3; }},
        {"Xcelerator CSV", "last intensity", [&] { return pb.NPTS(1) == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + ": " + c.what);
        EXPECT_TRUE(pl::With_Word_In(
            c.format, c.what,
            [&](const pl::Pattern_Layout& layout, const std::vector<std::string>& lines) {
                const path file = Written(layout.file, lines);
                Prepare(1, 500);
                Name_Data_File(1, file, layout.code, layout.job);
                EXPECT_EQ(Stop_Named(file, [] { Read_Pattern_Data(1); }), std::nullopt);
                EXPECT_TRUE(c.holds());
            }));
    }
}

// A cubic phase of a = 4 A (P m -3 m) on a constant-wavelength pattern from 10 to 100 degrees,
// its reflections read from a file (Irf 2: indices, multiplicity and an intensity).
class Reflection_Number_Fields : public Pattern_Number_Fields {
  protected:
    void Configure(int irf) {
        Prepare(1);
        data_test::Cubic_Phases_On_Pattern(1);
        Pattern_Block.Irf(1, 1) = irf;
    }
};

// The header (title, the line of ATZ, the propagation vectors of a phase that has them) and the
// records, for the three kinds of records.
TEST_F(Reflection_Number_Fields, EveryFieldOfTheHeaderAndTheRecordsIsReadWholeOrRefused) {
    struct Kind {
        int irf;
        int nvk;
        std::vector<std::string> lines;
        std::vector<nf::Field<Read_Pattern>> fields;
    };
    const auto& pf = Phase_Flags;
    auto atz = [&](const Read_Pattern&) { return pf.ATZ(1); };
    auto count = [&](const Read_Pattern&) { return double(Pattern_Block.Phase_Refl_Count(1, 1)); };
    auto asfa = [&](const Read_Pattern&) { return double(Reflection_Arrays.ASFA(1, 1)); };
    auto bsfa = [&](const Read_Pattern&) { return double(Reflection_Arrays.BSFA(1, 1)); };
    const std::function<double(double)> two = [](double) { return 2.0; };
    const std::function<double(double)> one = [](double) { return 1.0; };
    const std::vector<Kind> kinds = {
        {2,
         0,
         {"reflections of the cubic phase", "ATZ: 123.4", "1 0 0 6 100.0", "1 1 0 12 50.0"},
         {
             {2, "ATZ: {}", "123.4", 123.4, atz, false, false, {}, {}, {"abc"}},
             {3, "{} 0 0 6 100.0", "1", 2.0, count, true, false, {}, two},
             {3, "1 {} 0 6 100.0", "0", 2.0, count, true, false, {}, two},
             {3, "1 0 {} 6 100.0", "0", 2.0, count, true, false, {}, two},
             {3, "1 0 0 {} 100.0", "6", 2.0, count, true, false, {}, two},
             {4, "1 1 0 12 {}", "50.0", 2.0, count, false, false, {}, two},
         }},
        {3,
         0,
         {"reflections of the cubic phase", "! comment", "line 3", "1 0 0 6 1.5 -2.5"},
         {
             {4, "1 0 0 6 {} -2.5", "1.5", 1.5, asfa},
             {4, "1 0 0 6 1.5 {}", "-2.5", -2.5, bsfa},
         }},
        {2,
         1,
         {"reflections of a modulated phase", "line 2", " Number of propagation vectors:  1",
          "1 0.5 0.0 0.0", "1 0 0 1 2 100.0"},
         {
             {3, " Number of propagation vectors:@@@", "1", 1.0,
              [](const Read_Pattern&) { return 1.0; }, true},
             {4, "{} 0.5 0.0 0.0", "1", 1.0, count, true, false, {}, one},
             {4, "1 {} 0.0 0.0", "0.5", 1.0, count, false, false, {}, one},
             {5, "1 0 0 {} 2 100.0", "1", 1.0, count, true, false, {}, one},
         }},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE("Irf " + std::to_string(k.irf) + ", Nvk " + std::to_string(k.nvk));
        auto read = [&](const std::vector<std::string>& texts, Read_Pattern&) {
            Configure(k.irf);
            Phase_Flags.Nvk(1) = k.nvk;
            if (k.nvk) {
                Phase_Flags.Kvec_Values(1, 1, 1) = 0.5f;
                Phase_Flags.Kvec_Values(1, 2, 1) = Phase_Flags.Kvec_Values(1, 3, 1) = 0.0f;
            }
            const path file = Written("phase.hkl", texts);
            Pattern_Block.Phase_Hkl_File(1, 1) = file.string();
            return Stop_Named(file, [] { Read_Reflection_File(1, Dimensions.MaxREFLX, 1); });
        };
        Read_Pattern base;
        ASSERT_EQ(read(k.lines, base), std::nullopt) << Console();
        nf::Check_Fields(k.lines, k.fields, read,
                         [&](const std::string& number, const nf::Field<Read_Pattern>& f,
                             const std::string& line, nf::Refused why) {
                             return Stop_Of("phase.hkl", number, f.line, line, why) + " | line ?";
                         });
    }
}

// A set of single-crystal intensities of a pattern of sets (Uni 10): a reflection a line, its
// indices and nine values (intensity, deviation, widths, the wavelength and more).
TEST_F(Pattern_Number_Fields, EveryFieldOfASetFileIsReadWholeOrRefused) {
    const std::vector<std::string> lines = {"set 1 of a test crystal",
                                            "1 0 0 100.0 10.0 0.5 2.0 0.1 0.2 1.5 0.3 0.4",
                                            "0 1 0 200.0 20.0 0.5 2.0 0.1 0.2 1.5 0.3 0.4"};
    // The second observation stands in the second slot from the top of the arrays.
    const auto& ra = Reflection_Arrays;
    const int slot = Dimensions.MaxREFLX - 1;
    auto count = [](const Read_Pattern&) { return double(Int_Data(1, 1).Nref_Int); };
    const std::function<double(double)> two = [](double) { return 2.0; };
    // A line of text ends a set file: one that begins with a word.
    const std::vector<nf::Field<Read_Pattern>> fields = {
        {3,
         "{} 1 0 200.0 20.0 0.5 2.0 0.1 0.2 1.5 0.3 0.4",
         "0",
         2.0,
         count,
         true,
         false,
         {},
         two,
         {"abc"}},
        {3, "0 {} 0 200.0 20.0 0.5 2.0 0.1 0.2 1.5 0.3 0.4", "1", 2.0, count, true, false, {}, two},
        {3, "0 1 {} 200.0 20.0 0.5 2.0 0.1 0.2 1.5 0.3 0.4", "0", 2.0, count, true, false, {}, two},
        {3, "0 1 0 {} 20.0 0.5 2.0 0.1 0.2 1.5 0.3 0.4", "200.0", 200.0,
         [&](const Read_Pattern&) { return double(ra.FOBS(slot, 1)); }},
        // A deviation of zero or less is taken as 2.
        {3,
         "0 1 0 200.0 {} 0.5 2.0 0.1 0.2 1.5 0.3 0.4",
         "20.0",
         20.0,
         [&](const Read_Pattern&) { return double(ra.SIGM(slot, 1)); },
         false,
         false,
         {},
         [](double v) { return v < 1e-8 ? 2.0 : v; }},
        {3, "0 1 0 200.0 20.0 0.5 2.0 0.1 0.2 {} 0.3 0.4", "1.5", 1.5,
         [&](const Read_Pattern&) {
             return double(ra.REFS(slot, refs_column::set::Wavelength, 1));
         }},
        {3, "0 1 0 200.0 20.0 0.5 2.0 0.1 0.2 1.5 0.3 {}", "0.4", 0.4,
         [&](const Read_Pattern&) { return double(ra.DL_I(slot, 1)); }},
    };
    auto read = [&](const std::vector<std::string>& texts, Read_Pattern&) {
        Prepare(1, 500);
        const path file = Written("set1.int", texts);
        auto& pb = Pattern_Block;
        pb.Uni(1) = 10;
        pb.Num_Sets(1) = 1;
        pb.Intensity_File_Names(1, 1) = file.string();
        pb.Multiphase_Flag(1) = false;
        Phase_Flags.Nph = 1;
        Phase_Flags.Nvk(1) = 0;
        quarnel::Set_SpaceGroup("P 1", Phase_Flags.Phase_SpaceGroup(1));
        Reset_Laue_Sets();
        return Stop_Named(file, [] { Read_Laue_Raw_Intensities(1, 1); });
    };
    Read_Pattern base;
    ASSERT_EQ(read(lines, base), std::nullopt) << Console();
    nf::Check_Fields(lines, fields, read,
                     [](const std::string& number, const nf::Field<Read_Pattern>& f,
                        const std::string& line, nf::Refused why) {
                         return Stop_Of("set1.int", number, f.line, line, why) + " | line " +
                                std::to_string(f.line);
                     });
}

}  // namespace
