// The inventory of the numbers that the engine reads as observed data for a refinement: every
// numeric field of every observed-pattern layout by its instrument code
// (support/pattern_number_layouts.h), of reflection files and of the set files of single-crystal
// and Laue intensities, written with every damaged and valid form of a number. A damaged form
// stops the run with the word, the line and the file, and the screen names the file and the
// line; a valid form is read as its plain value.
#include <gtest/gtest.h>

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
