// Shared pieces of valoria's tests: runs in a scratch directory with the console captured, the
// QKF files of the test structures, the listing's sections read back, and the grid files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/console_files.h"
#include "valoria.h"

namespace valoria_test {

using console_test::File_Lines;
using console_test::Read_File;
using console_test::Write_File;

struct Run_Result {
    int status = 0;
    std::vector<std::string> console;
};

// valoria on the arguments, with the keyboard answering `typed`.
inline Run_Result Run_Program(const std::vector<std::string>& args, const std::string& typed = "") {
    console_test::Console_Capture capture(typed);
    Run_Result r;
    r.status = valoria::Run_Valoria(args);
    r.console = capture.lines();
    return r;
}

inline bool Has_Line(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

inline bool Contains(const std::vector<std::string>& lines, const std::string& part) {
    for (const std::string& l : lines)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

// Rock salt, a = 5.6402, with its two ions on 4a and 4b (occupancies m/M).
inline std::string NaCl_Qkf(const std::string& instructions) {
    return "Title rock salt\n"
           "Cell 5.6402 5.6402 5.6402 90 90 90\n"
           "Spgr F m -3 m\n"
           "Atom Na1 Na+1 0 0 0 0.5 0.0208333\n"
           "Atom Cl1 Cl-1 0.5 0.5 0.5 0.5 0.0208333\n" +
           instructions;
}

// Rutile, P 42/m n m.
inline std::string Rutile_Qkf(const std::string& instructions) {
    return "Title rutile\n"
           "Cell 4.5937 4.5937 2.9587 90 90 90\n"
           "Spgr P 42/m n m\n"
           "Atom Ti1 Ti+4 0 0 0 0.4 0.125\n"
           "Atom O1 O-2 0.3048 0.3048 0 0.5 0.25\n" +
           instructions;
}

// Fluoroapatite (the structure of the GSAS-II tutorial's FAP.EXP, charges added).
inline std::string Fap_Qkf(const std::string& instructions) {
    return "Title fluoroapatite\n"
           "Cell 9.371724 9.371724 6.885867 90 90 120\n"
           "Spgr P 63/m\n"
           "Atom CA1 Ca+2 0.333333 0.666667 0.001913 0.48 0.3333333\n"
           "Atom CA2 Ca+2 0.241976 0.992603 0.250000 0.36 0.5\n"
           "Atom P3  P+5  0.397416 0.367704 0.250000 0.31 0.5\n"
           "Atom F4  F-1  0.0 0.0 0.25 1.09 0.1666667\n"
           "Atom O5  O-2  0.325053 0.484763 0.250000 0.39 0.5\n"
           "Atom O6  O-2  0.591494 0.469954 0.250000 0.52 0.5\n"
           "Atom O7  O-2  0.339510 0.258126 0.070641 0.53 1.0\n" +
           instructions;
}

// The yttrium iron/aluminium garnet of the GSAS-II tutorial, each shared site half and half.
inline std::string Garnet_Qkf(const std::string& instructions) {
    return "Title garnet\n"
           "Cell 12.19 12.19 12.19 90 90 90\n"
           "Spgr I a -3 d\n"
           "Atom Y1  Y+3  0.125 0.0 0.25 0.79 0.25\n"
           "Atom Fe2 Fe+3 0.0 0.0 0.0 0.79 0.0833333\n"
           "Atom Al3 Al+3 0.0 0.0 0.0 0.79 0.0833333\n"
           "Atom Al4 Al+3 0.375 0.0 0.25 0.79 0.125\n"
           "Atom Fe5 Fe+3 0.375 0.0 0.25 0.79 0.125\n"
           "Atom O6  O-2 -0.03 0.05 0.15 0.79 1.0\n" +
           instructions;
}

// Lithium oxide (antifluorite), a = 4.619.
inline std::string Li2O_Qkf(const std::string& instructions) {
    return "Title lithium oxide\n"
           "Cell 4.619 4.619 4.619 90 90 90\n"
           "Spgr F m -3 m\n"
           "Atom O1 O-2 0 0 0 0.5 0.0208333\n"
           "Atom Li1 Li+1 0.25 0.25 0.25 0.8 0.0416667\n" +
           instructions;
}

// The distance listing: for each atom, its neighbours' labels and distances in listing order.
struct Distance_Entry {
    std::string label;
    double d;
};

inline std::string Between(const std::string& line, std::size_t from, char open, char close) {
    const std::size_t a = line.find(open, from);
    const std::size_t b = line.find(close, a + 1);
    std::string s = line.substr(a + 1, b - a - 1);
    const std::size_t f = s.find_first_not_of(' ');
    s = f == std::string::npos ? "" : s.substr(f);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

struct Listing_Geometry {
    std::map<std::string, std::vector<Distance_Entry>> distances;
    std::map<std::string, std::vector<double>> angles;  // at the central atom
    std::map<std::string, double> sums;                 // "Sums:" of the bond-valence section
};

inline Listing_Geometry Read_Listing(const std::vector<std::string>& lines) {
    Listing_Geometry g;
    std::string distance_atom, angle_atom, bv_atom;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (l.find("Distances less than") != std::string::npos) {
            std::istringstream in(l.substr(l.find("to atom:") + 8));
            in >> distance_atom;
            angle_atom.clear();
        } else if (l.find("Angles around atom:") != std::string::npos) {
            std::istringstream in(l.substr(l.find("atom:") + 5));
            in >> angle_atom;
            distance_atom.clear();
        } else if (l.find("Atm-1") != std::string::npos && !angle_atom.empty() &&
                   i + 1 < lines.size()) {
            const std::string& a = lines[i + 1];
            g.angles[angle_atom].push_back(std::stod(a.substr(a.find("):") + 2)));
        } else if (!distance_atom.empty() && l.find(")-(") != std::string::npos &&
                   l.find("):") != std::string::npos) {
            const std::size_t second = l.find(")-(") + 2;
            g.distances[distance_atom].push_back(
                {Between(l, second, '(', ')'), std::stod(l.substr(l.find("):") + 2))});
        } else if (l.find("Bond-valence and coordination of atom:") != std::string::npos) {
            std::istringstream in(l.substr(l.find("atom:") + 5));
            in >> bv_atom;
            distance_atom.clear();
        } else if (!bv_atom.empty() && l.find("Sums:") != std::string::npos) {
            g.sums[bv_atom] = std::stod(l.substr(l.find("Sums:") + 5));
        }
    }
    return g;
}

// A grid file as the bond-valence maps write it: a 152-byte header (four int32, the title of
// 80 characters, eight int32 whose last four are the dimensions and the point count, six
// float32 cell parameters), then the values, a fastest.
struct Grid_File {
    int head[4]{};
    std::string title;
    int n[3]{};
    int count = 0;
    float cell[6]{};
    std::vector<float> v;
    float at(int i, int j, int k) const {
        return v[(static_cast<std::size_t>(k) * n[1] + j) * n[0] + i];
    }
};

inline Grid_File Read_Grid(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Grid_File g;
    if (raw.size() < 152) return g;
    std::memcpy(g.head, raw.data(), 16);
    g.title.assign(raw.data() + 16, 80);
    std::int32_t ints[8];
    std::memcpy(ints, raw.data() + 96, sizeof ints);
    for (int a = 0; a < 3; ++a) g.n[a] = ints[4 + a];
    g.count = ints[7];
    std::memcpy(g.cell, raw.data() + 128, sizeof g.cell);
    g.v.resize((raw.size() - 152) / 4);
    std::memcpy(g.v.data(), raw.data() + 152, g.v.size() * 4);
    return g;
}

// The values after the DENSITY_MAP line of a text map, and its GRID dimensions.
inline std::vector<double> Text_Map_Values(const std::vector<std::string>& lines, int n[3]) {
    std::vector<double> values;
    bool inside = false;
    for (const std::string& l : lines) {
        if (l.rfind("GRID", 0) == 0) {
            std::istringstream in(l.substr(4));
            in >> n[0] >> n[1] >> n[2];
        }
        if (inside) {
            std::istringstream in(l);
            for (double x; in >> x;) values.push_back(x);
        }
        if (l == "DENSITY_MAP") inside = true;
    }
    return values;
}

}  // namespace valoria_test
