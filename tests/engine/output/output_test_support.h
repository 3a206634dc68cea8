// Helpers of the end-of-run tests: the data model compared member by member with a snapshot,
// the lines and words of a text, the reflection codes of the reflection table, a folder for each
// test and a job reset with its run-time arrays allocated.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/member_probe.h"

namespace output_test {

// Reals go through the control file with the digits they need: a real read, written and read
// again keeps its value to some seven significant digits, however small it is (the writer's
// default for a value without a standard deviation; a field's decimals never cut it).
inline bool Same_Real(float a, float b) {
    return std::abs(a - b) <= 2.0e-6f * std::max(std::abs(a), std::abs(b));
}

// The fixed members and run-time arrays whose elements or extents differ from the snapshot:
// each with the storage position of its first differing element.
inline std::vector<std::string> Members_Not_Same(const storage_test::Snapshot& before) {
    std::vector<std::string> differ;
    auto compare = [&](const storage_test::View& now, const storage_test::Saved& then,
                       const storage_test::Element_Ops* reals) {
        // Where the reader found an atom's record, not a value of the job: a job written
        // again puts its records on other lines.
        if (std::string_view(now.name) == "Atom_Line") return;
        if (now.count != then.count || now.ext != then.ext) {
            differ.emplace_back(std::string(now.name) + " (extents)");
            return;
        }
        if (now.ops->same_range(now.data, then.at(0), now.count)) return;
        for (long i = 0; i < now.count; ++i) {
            const bool same = now.ops == reals ? Same_Real(*static_cast<const float*>(now.at(i)),
                                                           *static_cast<const float*>(then.at(i)))
                                               : now.ops->same(now.at(i), then.at(i));
            if (!same) {
                differ.emplace_back(std::string(now.name) + " at " + std::to_string(i));
                return;
            }
        }
    };
    // The element operations of every real member are those of the atom table's values.
    const storage_test::Element_Ops* reals = storage_test::View_Of(engine::Atom_Arrays.xl).ops;
    std::size_t k = 0;
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members())
            compare(storage_test::View_Of(*m), before.members[k++], reals);
    k = 0;
    for (engine::Run_Array_Base* a : engine::Run_Arrays())
        compare(storage_test::View_Of(*a), before.arrays[k++], reals);
    return differ;
}

// Where Extreme_Reals would put an extreme value: the comment line above the data line, the data
// line, its number under that comment line and the real's number among its words (both from 1),
// and the value.
struct Extreme_Place {
    std::string_view header, line;
    int row = 0, word = 0;
    std::string_view value;
};

// The first real of an atom line (its label and type first, then the integers of the magnetic
// kinds), from 0, or none when the line is no atom line.
inline std::optional<std::size_t> First_Atom_Real(std::string_view line) {
    std::istringstream in{std::string(line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    const auto number = [](const std::string& w) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        return !w.empty() && *end == '\0';
    };
    if (words.size() < 5 || number(words[0]) || number(words[1])) return std::nullopt;
    std::size_t first_real = 2;
    while (first_real < words.size() && words[first_real].find('.') == std::string::npos)
        ++first_real;
    return first_real;
}

// A control-file text with every real of its data lines (a number written with a point) replaced
// in turn by a value that its field cannot hold as the writer wrote it: one that fills a field
// of five decimals to the last column (152), one that overflows it with its sign (-1250), a
// large one (9.876e7), a tiny one (1.5e-7, which fields of few decimals write as zero, within
// the tolerance of Same_Real) and a large negative one (-4.5e5). Each keeps at most four
// significant figures, which every field of the file, fixed or exponent, writes in full. The
// title and the comment lines are kept, and so is a real for which `keep(place)` is true (one
// the reader derives others from, say) and one the reader bounds (Bounded_Real); numbers in a
// data line's trailing remark are reals of the line too, and harmless there. Whether the place is a
// coordinate of an atom line (its label and type first, then the integers of the magnetic kinds,
// then x, y, z as the first three reals), which the reader refuses beyond 1000 in magnitude.
inline bool Atom_Coordinate(const Extreme_Place& at) {
    const std::optional<std::size_t> first = First_Atom_Real(at.line);
    const std::size_t w = static_cast<std::size_t>(at.word - 1);
    return first && w >= *first && w < *first + 3;
}

// Whether the place holds a real that the reader refuses beyond the bounds of what it feeds: an
// atom's coordinate, the centre of a rigid body (X0, Y0, Z0, within 1000 in magnitude, as a
// coordinate: the fourth to sixth of the eight reals and two integers of a body's origin line,
// under the header that names them), or a component of a propagation vector (its line names
// it), which the listing writes in f8.4.
// Whether the place holds a value that the set-up's listing writes as given and the reader holds
// to that field: the convergence limit and the relaxation factors (f6.1, f5.2), the preferred
// orientation direction (3f8.4) and the values lines of the profile records (the shape, widths,
// strain, preferred orientation, asymmetry and axial divergence).
inline bool Listing_Held(const Extreme_Place& at) {
    std::istringstream in{
        std::string(at.header.substr(std::min<std::size_t>(1, at.header.size())))};
    std::string first, second;
    in >> first >> second;
    if (first == "NCY") return at.word >= 2;
    if (first == "Pr1") return at.word <= 3;
    if (at.row != 1) return false;
    if (first == "Scale" && (second == "Shape1" || second == "Extinc")) return at.word >= 2;
    // The size parameters (the sixth and seventh values of the widths' line) are not held.
    if (first == "U" || first == "Ul" || first == "Sig-2") return at.word <= 5;
    return first == "Pref1";
}

// Whether the place is the Biso or the occupancy of an atom line (the two reals after x, y, z),
// which the reader holds from -10 to 1000 and within 1000 in magnitude.
inline bool Atom_Biso_Or_Occupancy(const Extreme_Place& at) {
    const std::optional<std::size_t> first = First_Atom_Real(at.line);
    const std::size_t w = static_cast<std::size_t>(at.word - 1);
    return first && (w == *first + 3 || w == *first + 4);
}

inline bool Bounded_Real(const Extreme_Place& at) {
    if (Atom_Coordinate(at) || Listing_Held(at) || Atom_Biso_Or_Occupancy(at)) return true;
    if (at.line.find("Propagation Vector") != std::string_view::npos) return at.word <= 3;
    if (at.header.find(" X0 ") == std::string_view::npos || at.word < 4 || at.word > 6)
        return false;
    std::istringstream in{std::string(at.line)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words.size() == 10 && words[8].find('.') == std::string::npos &&
           words[9].find('.') == std::string::npos;
}

template <class Keep>
std::string Extreme_Reals(const std::string& text, Keep keep) {
    static const char* const values[] = {"152.0", "-1250.0", "9.876e7", "1.5e-7", "-4.5e5"};
    std::istringstream in(text);
    std::string out, line, header;
    int number = 0, row = 0, k = 0;
    while (std::getline(in, line)) {
        ++number;
        if (number == 1 || line.empty() || line[0] == '!') {
            if (number > 1 && !line.empty()) header = line, row = 0;
            out += line + "\n";
            continue;
        }
        ++row;
        // The words in place, so that the columns of the line's other words stay.
        std::string changed;
        std::size_t at = 0;
        for (int w = 1;; ++w) {
            const std::size_t first = line.find_first_not_of(' ', at);
            if (first == std::string::npos) break;
            const std::size_t last = std::min(line.find(' ', first), line.size());
            const std::string word = line.substr(first, last - first);
            char* end = nullptr;
            std::strtod(word.c_str(), &end);
            const bool real = word.find('.') != std::string::npos && *end == '\0';
            changed += line.substr(at, first - at);
            if (real) {
                const char* value = values[k++ % 5];
                const Extreme_Place place{header, line, row, w, value};
                changed += keep(place) || Bounded_Real(place) ? word : value;
            } else {
                changed += word;
            }
            at = last;
        }
        out += changed + line.substr(std::min(at, line.size())) + "\n";
    }
    return out;
}

// Extreme_Reals of the text with the codewords kept: the reader holds a codeword to the job's
// parameter tables, refusing one beyond them with "Error in a code: " and its line, so each place
// it refuses as such (read by `read`, which gives the reader's messages) keeps the value the text
// has there, and the text is made again until the reader refuses no codeword. The line the
// reader names is the text's line `skipped` lines further on (lines the reader is not given).
template <class Keep, class Read>
std::string Extreme_Reals_Codes_Kept(const std::string& text, Keep keep, Read read,
                                     int skipped = 0) {
    const std::vector<std::string> lines = [&] {
        std::vector<std::string> v;
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }();
    std::vector<std::pair<std::string, int>> codes;
    const auto kept = [&](const Extreme_Place& at) {
        return keep(at) || std::find(codes.begin(), codes.end(),
                                     std::pair{std::string(at.line), at.word}) != codes.end();
    };
    std::string extreme = Extreme_Reals(text, kept);
    for (;;) {
        const std::string said = read(extreme);
        const std::string code = "Error in a code: ", place = "at line: ";
        const std::size_t at = said.find(code), line_at = said.find(place, at);
        if (at == std::string::npos || line_at == std::string::npos) return extreme;
        const double value = std::strtod(said.c_str() + at + code.size(), nullptr);
        const int line = std::atoi(said.c_str() + line_at + place.size()) + skipped;
        std::istringstream in(extreme);
        std::string row;
        for (int k = 0; k < line && std::getline(in, row);) ++k;
        int word = 0;
        std::istringstream words(row);
        int w = 0;
        for (std::string s; words >> s && word == 0;)
            if (++w, std::strtod(s.c_str(), nullptr) == static_cast<float>(value)) word = w;
        EXPECT_TRUE(word != 0 && line >= 1 && line <= static_cast<int>(lines.size()))
            << "no codeword " << value << " on line " << line << ": " << row;
        if (word == 0 || line < 1 || line > static_cast<int>(lines.size())) return extreme;
        const std::pair<std::string, int> place_kept{lines[static_cast<std::size_t>(line - 1)],
                                                     word};
        EXPECT_EQ(std::find(codes.begin(), codes.end(), place_kept), codes.end()) << row;
        if (std::find(codes.begin(), codes.end(), place_kept) != codes.end()) return extreme;
        codes.push_back(place_kept);
        extreme = Extreme_Reals(text, kept);
    }
}

inline std::string File_Text(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The words of a line, split at its blanks.
inline std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream s(line);
    for (std::string w; s >> w;) out.push_back(w);
    return out;
}

// The lines that hold `what` somewhere.
inline std::vector<std::string> Containing(const std::vector<std::string>& lines,
                                           const std::string& what) {
    std::vector<std::string> out;
    for (const auto& l : lines)
        if (l.find(what) != std::string::npos) out.push_back(l);
    return out;
}

// The code IREFS holds for reflection h k l of `phase` (1 to 8) and wavelength `kind`.
inline int Code(int phase, int kind, int h, int k, int l) {
    return phase * 134217728 + kind * 16777216 + (h + 128) * 65536 + (k + 128) * 256 + (l + 128);
}

// A folder of its own for the test that runs, made in the temporary directory:
// "<prefix><test name>_<process>", so that the whole suite and its single tests may run at once.
inline std::filesystem::path Test_Folder(std::string_view prefix) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        (std::string(prefix) + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The run-time array bounds of a test job.
struct Array_Sizes {
    int patterns = 1, points = 0, reflections = 0, params = 0, overlaps = 0;
};

// The job defaults, and the run-time arrays allocated again with the sizes given.
inline void Reset_Job(const Array_Sizes& n) {
    engine::Reset_Job_Defaults();
    engine::Dimensions.Number_of_Patterns = n.patterns;
    engine::Dimensions.MaxPOINT = n.points;
    engine::Dimensions.MaxREFLX = n.reflections;
    engine::Dimensions.MaxPARAM = n.params;
    engine::Dimensions.MaxOVERL = n.overlaps;
    engine::Deallocate_Refinement_Arrays();
    engine::Allocate_Refinement_Arrays();
}

}  // namespace output_test
