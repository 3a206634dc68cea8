// The inventory of the numbers that the pattern module reads for other programs: every numeric
// field of every observed-pattern layout (support/pattern_number_layouts.h), of files of several
// patterns and of background-point files, written with every damaged and valid form of a number.
// A damaged form is refused in the module's error text, which names the word, the line and the
// file; a valid form is read as its plain value; a word meets what the format designs for text.
#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_numbers.h"
#include "support/number_fields.h"
#include "support/pattern_number_layouts.h"
#include "support/scratch_files.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;
namespace nf = number_fields;
namespace pl = pattern_layouts;

// Files in a folder whose path holds dots, as users' folders do.
fs::path Written_File(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path folder = test_support::Scratch_Path("pattern.fields") / "v1.2";
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    for (const std::string& l : lines) out << l << '\n';
    return folder / name;
}

// The refusal of number_fields, naming the file after the line as the module does, whole.
std::string Refusal_In(const std::string& file, const std::string& number, int line,
                       const std::string& text, nf::Refused why) {
    std::string m = nf::Refusal(number, line, text, why);
    const std::string at = "in line " + std::to_string(line);
    m = " " + m.insert(m.find(at) + at.size(), " of " + file);
    return std::string(Trimmed(m));
}

double Shown_Value(const Diffraction_Pattern& p, pl::Shown shown, int i) {
    switch (shown) {
        case pl::Shown::Nothing:
            return 0.0;
        case pl::Shown::Xmin:
            return p.xmin;
        case pl::Shown::Step:
            return p.step;
        case pl::Shown::Xmax:
            return p.xmax;
        case pl::Shown::Npts:
            return p.npts;
        case pl::Shown::Tsample:
            return p.tsample;
        case pl::Shown::X:
            return p.x(i);
        case pl::Shown::Y:
            return p.y(i);
        case pl::Shown::Var:
            return p.sigma(i);
        case pl::Shown::Monitor:
            return p.monitor;
        case pl::Shown::Wavelength:
            return p.wavelengths(i);
    }
    return 0.0;
}

// The module's field of a slot.
nf::Field<Diffraction_Pattern> Field_Of(const pl::Number_Slot& s) {
    const pl::Use& use = s.library;
    const pl::Shown shown = s.shown;
    const int i = s.point;
    std::function<double(double)> keeps = use.keeps ? use.keeps : [](double v) { return v; };
    if (shown == pl::Shown::Nothing) keeps = [](double) { return 0.0; };
    const std::string good(Trimmed_Both(s.good));
    return {s.line,
            s.text,
            good,
            keeps(std::stod(good)),
            [shown, i](const Diffraction_Pattern& p) { return Shown_Value(p, shown, i); },
            s.integer,
            false,
            {},
            keeps,
            use.skip};
}

// Reads the file of a layout by its mode (a file of several patterns by its own operation, the
// first bank kept); the module's error text, nullopt without error.
std::optional<std::string> Read_Layout(const pl::Pattern_Layout& layout,
                                       const std::vector<std::string>& texts,
                                       Diffraction_Pattern& p) {
    const std::string path = Written_File(layout.file, texts).string();
    if (layout.mode == "ISIS") {
        std::vector<Diffraction_Pattern> banks(7);
        int n = 7;
        Read_Multiple_Patterns(path, banks, n, "ISIS");
        p = banks[0];
    } else {
        Read_Pattern_File(path, p, layout.mode);
    }
    if (DiffPattern_Error) return DiffPattern_Error_Text;
    return std::nullopt;
}

TEST(Pattern_Number_Fields, EveryFieldOfEveryLayoutIsReadWholeOrRefusedWithItsLine) {
    int fields = 0;
    for (const pl::Pattern_Layout& layout : pl::Layouts()) {
        if (layout.mode.empty()) continue;
        SCOPED_TRACE(layout.format);
        Diffraction_Pattern base;
        ASSERT_EQ(Read_Layout(layout, layout.lines, base), std::nullopt);
        std::vector<nf::Field<Diffraction_Pattern>> slots;
        for (const pl::Number_Slot& s : layout.slots)
            if (s.library.reads) slots.push_back(Field_Of(s));
        fields += static_cast<int>(slots.size());
        nf::Check_Fields(
            layout.lines, slots,
            [&](const std::vector<std::string>& texts, Diffraction_Pattern& p) {
                return Read_Layout(layout, texts, p);
            },
            [&](const std::string& number, const nf::Field<Diffraction_Pattern>& f,
                const std::string& line,
                nf::Refused why) { return Refusal_In(layout.file, number, f.line, line, why); });
    }
    EXPECT_GT(fields, 100);
}

// A word where a format designs what text does keeps that design: a comment's TSAMP is 0, a
// value the header passes over keeps what the record held, text ends the data of a block.
TEST(Pattern_Number_Fields, AWordMeetsWhatTheFormatDesignsForText) {
    struct Case {
        std::string format, what;
        std::function<bool(const Diffraction_Pattern&)> holds;
    };
    const std::vector<Case> cases = {
        {"free format, range line", "TSAMP of a comment line",
         [](const Diffraction_Pattern& p) { return p.tsample == 0.0f; }},
        {"X,Y,sigma", "TEMP", [](const Diffraction_Pattern& p) { return p.tsample == 0.0f; }},
        {"X,Y,sigma, comments", "first position",
         [](const Diffraction_Pattern& p) { return p.npts == 2 && p.x(1) == 10.1f; }},
        {"free format, titled", "TSAMP of a title line",
         [](const Diffraction_Pattern& p) { return p.tsample == 0.0f; }},
        {"UXD", "count", [](const Diffraction_Pattern& p) { return p.npts == 3; }},
        {"Xcelerator CSV", "K-Alpha1",
         [](const Diffraction_Pattern& p) { return p.wavelengths(1) == 0.0f; }},
        {"Xcelerator CSV", "last intensity",
         [](const Diffraction_Pattern& p) { return p.npts == 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + ": " + c.what);
        EXPECT_TRUE(pl::With_Word_In(
            c.format, c.what,
            [&](const pl::Pattern_Layout& layout, const std::vector<std::string>& lines) {
                Diffraction_Pattern p;
                EXPECT_EQ(Read_Layout(layout, lines, p), std::nullopt);
                EXPECT_TRUE(c.holds(p));
            }));
    }
}

// Background points: two numbers a line, joined by straight lines over the pattern.
TEST(Pattern_Number_Fields, BackgroundPointsAreReadWholeOrRefusedWithTheirLine) {
    const std::vector<std::string> lines = {"! background points", "10.0 100.0", "20.0 200.0"};
    // The background at x = 15 rises from the first point to the second; after the second it
    // keeps its value.
    const std::function<double(double)> at_15 = [](double a) {
        return 100.0 + (15.0 - a) * (100.0 / (20.0 - a));
    };
    const std::vector<nf::Field<Diffraction_Pattern>> fields = {
        {2,
         "{} 100.0",
         "10.0",
         150.0,
         [](const Diffraction_Pattern& p) { return p.bgr(16); },
         false,
         false,
         {},
         at_15},
        {3, "20.0 {}", "200.0", 200.0, [](const Diffraction_Pattern& p) { return p.bgr(26); }},
    };
    nf::Check_Fields(
        lines, fields,
        [](const std::vector<std::string>& texts,
           Diffraction_Pattern& p) -> std::optional<std::string> {
            Allocate_Pattern_Arrays(p, 31);
            p.xmin = 0.0f;
            p.step = 1.0f;
            p.xmax = 30.0f;
            p.constant_step = true;
            for (int i = 1; i <= 31; ++i) p.x(i) = static_cast<float>(i - 1);
            Read_Background_Points(Written_File("points.bgr", texts).string(), "INT", p);
            if (DiffPattern_Error) return DiffPattern_Error_Text;
            return std::nullopt;
        },
        [](const std::string& number, const nf::Field<Diffraction_Pattern>& f,
           const std::string& line,
           nf::Refused why) { return Refusal_In("points.bgr", number, f.line, line, why); });
}

// The pattern readers' check of a list-directed read walks the list as the grammar's check of a
// list does, and so as the run time's reader reads it: a leading comma is a null value, so the
// second value of ",5 1e" is the first number of a read of two items and 1e is left to the
// format; both checks refuse the same word wherever the read takes it.
TEST(Pattern_List_Check, ReadsAListAsTheGrammarsCheckOfAListDoes) {
    const struct {
        const char* text;
        const char* kinds;
        const char* refused;
    } cases[] = {{",5 1e", "ff", ""},     {",1e 5", "ff", "1e"},  {"5, ,1e", "ff", ""},
                 {"5, ,1e", "fff", "1e"}, {"2*,1e", "fff", "1e"}, {"2* ,5 1e", "fff", ""},
                 {"1,,3 x", "fff", ""},   {"1 2 3", "fff", ""},   {"1 NaN", "ff", "NaN"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const pattern_numbers::Refused_Word w = pattern_numbers::List_Word_Refused(c.text, c.kinds);
        EXPECT_EQ(w.word, c.refused);
        const std::string grammar =
            List_Value_Not_A_Number(c.text, pattern_numbers::File_Grammar(false), nullptr,
                                    static_cast<int>(std::string_view(c.kinds).size()));
        EXPECT_EQ(grammar, c.refused);
    }
}

// A number read whole however many zeros lead it or how many digits it has: the value is the
// standard library's correctly rounded one of the same text, and a value below the range of
// reals reads as 0 (one above is refused).
TEST(Pattern_Items, LongNumbersReadAsTheirValue) {
    const std::string zeros(85, '0');
    const std::string words[] = {zeros + "1.2345678901",
                                 "-" + zeros + "1.2345678901e3",
                                 "0." + zeros + "12345678901e90",
                                 "0." + std::string(50, '0') + "1",
                                 "123456789012.5e-3",
                                 std::string(30, '9') + ".5e-10",
                                 "1." + std::string(5000, '1')};
    for (const std::string& word : words) {
        SCOPED_TRACE(word.substr(0, 120));
        float want = 0.0f;
        const auto r = std::from_chars(word.data(), word.data() + word.size(), want);
        if (r.ec == std::errc::result_out_of_range) want = 0.0f;
        float got = -7.0f;
        ASSERT_TRUE(pattern_numbers::Item_Real(word, got));
        EXPECT_EQ(got, want);
    }
    float v = 0.0f;
    EXPECT_FALSE(pattern_numbers::Item_Real("1" + std::string(50, '0') + ".5", v));
}

}  // namespace
}  // namespace quarnel
