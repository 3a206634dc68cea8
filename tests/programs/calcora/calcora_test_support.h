// Test helpers for calcora: a whole run on typed input, the reference file, and parsing of the
// operators and numbers that the screens write.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calcora.h"
#include "support/console_files.h"
#include "symmetry/symmetry_texts.h"

namespace calcora_test {

// Runs the calculator from its principal menu on the typed input; returns what it wrote.
inline std::string Run_Calcora(const std::string& input) {
    // The calculator keeps these five values outside the call, so they are reset before it starts;
    // otherwise a test that runs it twice would begin the second run with what the first left
    // behind.
    calcora::Input_Ended = false;
    calcora::Cell_Given = false;
    calcora::Current_Cell = quarnel::Cell_Type{};
    calcora::Cartesian_Frame_Choice = "C";
    calcora::Current_Structure = calcora::Current_Structure_Record{};
    // The capture feeds the typed input and collects the output, so it has to exist before the
    // menu starts and be read before it goes out of scope.
    console_test::Console_Capture console(input);
    calcora::Main_Cryst_Calculator();
    return console.text();
}

// The parts of the output after each appearance of the prompt (element 0 precedes the first).
inline std::vector<std::string> Split_At(const std::string& text, const std::string& prompt) {
    // A prompt shown n times gives n + 1 parts, so a test expecting two prompts checks for size 3;
    // text without the prompt comes back whole as one part. The prompt must not be empty, or start
    // would never advance.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = text.find(prompt, start);
        parts.push_back(
            text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + prompt.size();
    }
}

// An operator as integer rotation (row by row) and translation in 24ths reduced into [0, 24).
using Op_Key = std::pair<std::array<int, 9>, std::array<int, 3>>;

inline Op_Key Key_Of(const quarnel::IMat3& r, const quarnel::Vec3& t) {
    Op_Key key;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) key.first[(i - 1) * 3 + j - 1] = r(i, j);
        // Rounding comes before the reduction because a third times 24 may land just below 8 and
        // would truncate to 7. Adding 24 after the first remainder brings negatives into range:
        // -1/4 gives -6, then 18. Translations that differ by whole cells thus share one key.
        key.second[i - 1] = ((static_cast<int>(std::lround(t(i) * 24)) % 24) + 24) % 24;
    }
    return key;
}

// Texts from the program and from the reference both pass through this parser, so different
// spellings of one operator compare equal.
inline Op_Key Key_Of_Text(const std::string& text) {
    quarnel::IMat3 r{};
    quarnel::Vec3 t{};
    quarnel::Parse_Operator_Text(text, 1, r, &t);
    return Key_Of(r, t);
}

// The operator texts after every "SYMM(  i): " of the text.
inline std::vector<std::string> Operator_Texts(const std::string& text) {
    // Order and repeats are kept, so a caller can check the count as well as the set.
    std::vector<std::string> ops;
    std::size_t at = 0;
    while ((at = text.find("SYMM(", at)) != std::string::npos) {
        const std::size_t colon = text.find("): ", at);
        // An operator ends at the first blank or newline, so it must be written without blanks
        // inside. At the end of the text this is npos, which takes the remainder and also ends the
        // loop.
        std::size_t end = text.find_first_of(" \n", colon + 3);
        ops.push_back(text.substr(colon + 3, end - colon - 3));
        at = end;
    }
    return ops;
}

inline std::vector<double> Numbers_In(const std::string& line) {
    std::vector<double> v;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        try {
            std::size_t used = 0;
            const double x = std::stod(word, &used);
            // Only words that are numbers to their last character count: "62" is kept, while "1/2"
            // stops after one character and is dropped. Words that stod rejects by throwing are
            // skipped too.
            if (used == word.size()) v.push_back(x);
        } catch (...) {
        }
    }
    return v;
}

// The line of the text that starts with (or holds) the marker.
inline std::string Line_With(const std::string& text, const std::string& marker) {
    // Only the first occurrence counts, and a missing marker gives an empty line instead of a
    // failure.
    const std::size_t at = text.find(marker);
    if (at == std::string::npos) return "";
    const std::size_t begin = text.rfind('\n', at);
    const std::size_t end = text.find('\n', at);
    return text.substr(begin == std::string::npos ? 0 : begin + 1,
                       end == std::string::npos
                           ? std::string::npos
                           : end - (begin == std::string::npos ? 0 : begin + 1));
}

struct Reflection_Reference {
    std::array<int, 3> hkl{};
    bool absent = false;
    int mult = 0;
    std::map<std::array<int, 3>, double> equivalents;  // h R and its phase
};

struct Group_Reference {
    std::string answer, hall, laue, point;
    int number = 0;
    bool centric = false;
    // Kept as text here, whereas the operators of a transform are stored as ready keys.
    std::vector<std::string> ops;
    std::vector<Reflection_Reference> reflections;
    std::array<double, 6> cell{};
    std::vector<std::array<int, 3>> unique;
};

struct Transform_Reference {
    std::string group;
    // Row by row: the test types elements 0 to 2 as the first row of the matrix.
    std::array<int, 9> p{};
    std::array<double, 3> origin{};
    std::set<Op_Key> ops;
};

struct Reference {
    std::vector<Group_Reference> groups;
    std::vector<Transform_Reference> transforms;
    std::map<std::string, std::vector<double>> geometry;  // "C DIRECT", ... and "NEWCELL"
    std::array<double, 6> geometry_cell{};
};

inline std::string Rest_After(const std::string& line, const std::string& word) {
    // The word is assumed to open the line with one separator after it, and blanks further on
    // survive: "GROUP P 21/c" gives "P 21/c". A line with nothing after the word gives an empty
    // string.
    return line.size() > word.size() + 1 ? line.substr(word.size() + 1) : "";
}

inline const Reference& Load_Reference() {
    // Read once, on the first call, and then shared read-only by the tests. A file that cannot be
    // opened yields an empty record without an error, so a test looping over it should first check
    // that it holds something.
    static const Reference ref = [] {
        Reference r;
        std::ifstream in(std::string(TEST_DATA_DIR) + "/reference.txt");
        std::string line, frame;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string tag;
            words >> tag;
            if (tag == "GROUP") {
                // Opens a new record that the following lines fill through back(), so a GROUP line
                // must come before its details.
                r.groups.emplace_back();
                r.groups.back().answer = Rest_After(line, tag);
            } else if (tag == "NUMBER") {
                words >> r.groups.back().number;
            } else if (tag == "HALL") {
                r.groups.back().hall = Rest_After(line, tag);
            } else if (tag == "LAUE") {
                words >> r.groups.back().laue;
            } else if (tag == "POINT") {
                words >> r.groups.back().point;
            } else if (tag == "CENTRIC") {
                int c = 0;
                words >> c;
                r.groups.back().centric = c != 0;
            } else if (tag == "OPS" && r.transforms.empty()) {
                // The OPS tag has two layouts. Until the first TRANSFORM its lines are operator
                // texts of the current group, so the groups must precede the transforms in the
                // file.
                int n = 0;
                words >> n;
                // The count is tested before getline; the other way round, the line after the
                // block would be swallowed.
                for (int i = 0; i < n && std::getline(in, line); ++i)
                    r.groups.back().ops.push_back(line);
            } else if (tag == "HKL") {
                Reflection_Reference h;
                std::string word;
                int neq = 0;
                // The repeated word discards the labels between the values. The absent flag is
                // read as a bool, which accepts only 0 or 1; anything else fails the stream and
                // leaves the later counts at 0.
                words >> h.hkl[0] >> h.hkl[1] >> h.hkl[2] >> word >> h.absent >> word >> h.mult >>
                    word >> neq;
                for (int i = 0; i < neq; ++i) {
                    std::array<int, 3> k{};
                    double p = 0;
                    words >> k[0] >> k[1] >> k[2] >> p;
                    // Keyed by indices, so a triple listed twice keeps its last phase and the map
                    // may hold fewer than neq entries.
                    h.equivalents[k] = p;
                }
                r.groups.back().reflections.push_back(h);
            } else if (tag == "CELL") {
                for (double& x : r.groups.back().cell) words >> x;
            } else if (tag == "UNIQUE") {
                int n = 0;
                words >> n;
                for (int i = 0; i < n; ++i) {
                    std::array<int, 3> k{};
                    words >> k[0] >> k[1] >> k[2];
                    r.groups.back().unique.push_back(k);
                }
            } else if (tag == "TRANSFORM") {
                r.transforms.emplace_back();
                r.transforms.back().group = Rest_After(line, tag);
            } else if (tag == "P") {
                for (int& x : r.transforms.back().p) words >> x;
            } else if (tag == "ORIGIN") {
                for (double& x : r.transforms.back().origin) words >> x;
            } else if (tag == "OPS") {
                int n = 0;
                words >> n;
                for (int i = 0; i < n && std::getline(in, line); ++i) {
                    std::istringstream op(line);
                    Op_Key key;
                    // Nine rotation elements row by row, then three translations. These are stored
                    // unreduced, so the file must already give them in 24ths from 0 to 23 to match
                    // Key_Of.
                    for (int& x : key.first) op >> x;
                    for (int& x : key.second) op >> x;
                    r.transforms.back().ops.insert(key);
                }
            } else if (tag == "GEOMETRY") {
                for (double& x : r.geometry_cell) words >> x;
            } else if (tag == "FRAME") {
                // Stays in force as the key prefix for the lines below until the next FRAME.
                words >> frame;
            } else if (tag == "NEWCELL") {
                r.geometry[tag] = Numbers_In(Rest_After(line, tag));
            } else if (!tag.empty() && tag != "END") {
                // Any tag not handled above lands here, so under frame C a DIRECT line is stored
                // as "C DIRECT". Blank lines and END are passed over, and END does not stop the
                // reading.
                r.geometry[frame + " " + tag] = Numbers_In(Rest_After(line, tag));
            }
        }
        return r;
    }();
    return ref;
}

}  // namespace calcora_test
