// Writes numor files for the tests, block by block, from the layout of the block format: a mark
// line of ten capital letters, a count line of 8-column integers, the text lines, then the data
// lines (A: 80 characters, F: five 16-column reals, I: ten 8-column integers, J: eight
// 10-column integers). Kept apart from the readers so that the two meet only in the file.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace numor_test {

inline std::string int_field(long long v, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*lld", width, v);
    return buf;
}

// Where a number of the file stands, for the tests that damage one: its line (from 1), first
// column (from 0) and width; its block's letter and occurrence; which of the block's numbers it
// is (from 1), a field of the count line when `count` is set.
struct Field_Span {
    int line;
    int column;
    int width;
    char block;
    int occurrence;
    int index;
    bool count;
};

struct Numor_Writer {
    std::vector<std::string> lines;
    std::vector<Field_Span> spans;
    char block = ' ';
    int occurrences[128] = {};

    void mark(char letter) {
        lines.push_back(std::string(10, letter));
        block = letter;
        ++occurrences[static_cast<unsigned char>(letter)];
    }
    int occurrence() const { return occurrences[static_cast<unsigned char>(block)]; }
    void count_line(std::vector<long long> fields) {
        std::string s;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            spans.push_back({static_cast<int>(lines.size()) + 1, static_cast<int>(8 * k), 8,
                             block, occurrence(), static_cast<int>(k) + 1, true});
            s += int_field(fields[k], 8);
        }
        lines.push_back(s);
    }
    // The span of value k (from 0) of a block of `per_line` values of `width` columns.
    void value_span(std::size_t k, int per_line, int width) {
        spans.push_back({static_cast<int>(lines.size()) + 1,
                         static_cast<int>(k % static_cast<std::size_t>(per_line)) * width, width,
                         block, occurrence(), static_cast<int>(k) + 1, false});
    }
    void texts(const std::vector<std::string>& t) {
        for (const auto& s : t) lines.push_back(s);
    }

    void R(int numor, int third = 0, const std::vector<std::string>& t = {}) {
        mark('R');
        count_line({numor, static_cast<long long>(t.size()), third});
        texts(t);
    }
    // The characters in data lines of 80.
    void A(const std::string& chars, const std::vector<std::string>& t = {}) {
        mark('A');
        count_line({static_cast<long long>(chars.size()), static_cast<long long>(t.size())});
        texts(t);
        for (std::size_t k = 0; k < chars.size(); k += 80) lines.push_back(chars.substr(k, 80));
    }
    void S(const std::vector<std::string>& t = {}) {
        mark('S');
        count_line({1, 2, 3, 4, static_cast<long long>(t.size()), 6});
        texts(t);
    }
    void F(const std::vector<double>& v, const std::vector<std::string>& t = {}) {
        mark('F');
        count_line({static_cast<long long>(v.size()), static_cast<long long>(t.size())});
        texts(t);
        std::string line;
        for (std::size_t k = 0; k < v.size(); ++k) {
            value_span(k, 5, 16);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%16.6f", v[k]);
            line += buf;
            if ((k + 1) % 5 == 0 || k + 1 == v.size()) {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    void ints(char letter, int per_line, int width, const std::vector<long long>& v,
              const std::vector<std::string>& t) {
        mark(letter);
        count_line({static_cast<long long>(v.size()), static_cast<long long>(t.size())});
        texts(t);
        std::string line;
        for (std::size_t k = 0; k < v.size(); ++k) {
            value_span(k, per_line, width);
            line += int_field(v[k], width);
            if ((k + 1) % per_line == 0 || k + 1 == v.size()) {
                lines.push_back(line);
                line.clear();
            }
        }
    }
    void I(const std::vector<long long>& v, const std::vector<std::string>& t = {}) {
        ints('I', 10, 8, v, t);
    }
    void J(const std::vector<long long>& v, const std::vector<std::string>& t = {}) {
        ints('J', 8, 10, v, t);
    }
    void V(const std::vector<std::string>& t) {
        mark('V');
        texts(t);
    }

    void write(const std::filesystem::path& path) const {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path);
        for (const auto& l : lines) out << l << '\n';
    }
};

// The first A block of the powder layouts: instrument in columns 1-4, the header parts in
// columns 5-14 and 15-32.
inline std::string head_a(const std::string& instrument, const std::string& part1,
                          const std::string& part2) {
    auto pad = [](std::string s, std::size_t n) {
        s.resize(n, ' ');
        return s;
    };
    return pad(instrument, 4) + pad(part1, 10) + pad(part2, 18);
}

}  // namespace numor_test
