/*
 * Loads the table of special positions for the site tests, supplies the space group of each row
 * and computes matrix ranks. Read_Site_Rows splits each line at its bars and uses Read_Map for the
 * two matrices, whose column counts come from the field just before them. Group_Of keeps the
 * groups it has built, as many rows can share a setting.
 */
#include "refcodes/site_fixture.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel::refcodes_test {

namespace {

std::vector<std::vector<double>> Read_Map(const std::string& text, int rows, int cols) {
    std::istringstream in(text);
    // Starts at zero, so numbers missing from the text leave zeros; with no columns the rows stay
    // empty.
    std::vector<std::vector<double>> m(rows, std::vector<double>(cols, 0.0));
    for (auto& row : m)
        for (auto& v : row) in >> v;
    return m;
}

}  // namespace

std::vector<Site_Row> Read_Site_Rows() {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/site_constraints.txt");
    std::vector<Site_Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        // An empty field between two bars still counts, but getline yields nothing for an empty
        // end after the last bar.
        for (std::string part; std::getline(fields, part, '|');)
            f.push_back(std::string(Trimmed_Both(part)));
        if (f.size() != 8) continue;
        Site_Row r;
        r.key = f[0];
        r.hall = f[1];
        r.letter = f[2];
        std::istringstream p(f[3]);
        p >> r.point(1) >> r.point(2) >> r.point(3);
        r.k = std::stoi(f[4]);
        r.position_map = Read_Map(f[5], 3, r.k);
        r.m = std::stoi(f[6]);
        r.beta_map = Read_Map(f[7], 6, r.m);
        rows.push_back(r);
    }
    return rows;
}

const SpaceGroup_Record& Group_Of(const Site_Row& row) {
    static std::map<std::string, SpaceGroup_Record> groups;
    auto it = groups.find(row.key);
    if (it != groups.end()) return it->second;
    SpaceGroup_Record g;
    Set_SpaceGroup(row.key, g);
    // Multiplicity 0 marks a symbol that was not recognised, and the Hall symbol is tried instead.
    if (g.Multiplicity == 0) Set_SpaceGroup(row.hall, g);
    // References into a std::map stay valid when more groups are added.
    return groups.emplace(row.key, g).first->second;
}

int Rank(std::vector<std::vector<double>> a) {
    if (a.empty()) return 0;
    const std::size_t n = a.size(), m = a[0].size();
    int rank = 0;
    // Gauss-Jordan elimination on the by-value copy, with the largest entry as pivot. For rows
    // (1,2) and (2,4) the pivot is 2, the other row becomes (0,0), the second column has no pivot,
    // and the rank is 1.
    for (std::size_t c = 0; c < m && static_cast<std::size_t>(rank) < n; ++c) {
        std::size_t pivot = rank;
        for (std::size_t r = rank; r < n; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c])) pivot = r;
        if (std::fabs(a[pivot][c]) < 1e-6) continue;
        std::swap(a[pivot], a[rank]);
        for (std::size_t r = 0; r < n; ++r) {
            if (r == static_cast<std::size_t>(rank)) continue;
            const double f = a[r][c] / a[rank][c];
            for (std::size_t j = 0; j < m; ++j) a[r][j] -= f * a[rank][j];
        }
        ++rank;
    }
    return rank;
}

}  // namespace quarnel::refcodes_test
