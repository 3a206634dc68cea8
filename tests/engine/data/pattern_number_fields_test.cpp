// The inventory of the numbers that the engine reads as observed data for a refinement: every
// numeric field of every observed-pattern layout by its instrument code
// (support/pattern_number_layouts.h), written with every damaged and valid form of a number. A damaged form
// stops the run with the word, the line and the file, and the screen names the file and the
// line; a valid form is read as its plain value.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/pattern_reader.h"
#include "engine/storage/data_model.h"
#include "engine/support/reader_job.h"
#include "numerics/fixed_text.h"
#include "support/number_fields.h"
#include "support/pattern_number_layouts.h"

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

}  // namespace
