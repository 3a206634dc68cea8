// The site-constraint table of tests/refcodes/site_constraints.txt (made once with cctbx by
// make_site_constraints.py): one point of every special Wyckoff position of the keyed settings,
// with the linear maps from the free parameters to the coordinates and to the betas.
#pragma once

#include <string>
#include <vector>

#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace quarnel::refcodes_test {

struct Site_Row {
    std::string key, hall, letter;
    Vec3 point{};
    int k = 0;                                      // free coordinates
    std::vector<std::vector<double>> position_map;  // 3 rows, k columns
    int m = 0;                                      // free betas
    std::vector<std::vector<double>> beta_map;      // 6 rows, m columns
};

std::vector<Site_Row> Read_Site_Rows();

// The group of the row's setting, built once per setting.
const SpaceGroup_Record& Group_Of(const Site_Row& row);

// Rank of a matrix given by rows.
int Rank(std::vector<std::vector<double>> a);

}  // namespace quarnel::refcodes_test
