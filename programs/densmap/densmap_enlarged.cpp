// The enlarged structure list: the atoms and bonds of the job's ".enl" file, placed by the map's
// space group and turned with the isosurface. The file holds one comment line ("!") and one line
// of integers per entry: atom number, operator number, neighbour count, neighbour entries.
#include <algorithm>
#include <cmath>
#include <fstream>

#include "densmap.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_numbers.h"
#include "symmetry/symmetry_algebra.h"

namespace densmap {

namespace {

// Keeps a list of atoms and their neighbours, given by atom and symmetry operator, as fractional
// and Cartesian coordinates for display. Loading reads and checks the whole file into local
// vectors, then replaces the shared Enlarged list and has the refresh derive centred coordinates,
// the centroid and the view box. The job's atoms and the map's space group must be in place before
// loading, since each entry is checked against them. Rotation then works in place on the centred
// coordinates, together with the plot's display list. The single-axis turns at the top serve the
// pair that moves vectors into and out of the view axes.
constexpr double Radians = M_PI / 180.0;

}  // namespace

// A positive angle turns the vector clockwise as seen from the positive end of the axis, and the Y
// and Z turns keep the same sense: 90 degrees takes (0, 1, 0) to (0, 0, -1).
std::array<float, 3> Turn_About_X(const std::array<float, 3>& v, double degrees) {
    const double c = std::cos(degrees * Radians), s = std::sin(degrees * Radians);
    return {v[0], static_cast<float>(c * v[1] + s * v[2]),
            static_cast<float>(-s * v[1] + c * v[2])};
}

std::array<float, 3> Turn_About_Y(const std::array<float, 3>& v, double degrees) {
    const double c = std::cos(degrees * Radians), s = std::sin(degrees * Radians);
    return {static_cast<float>(c * v[0] - s * v[2]), v[1], static_cast<float>(s * v[0] + c * v[2])};
}

std::array<float, 3> Turn_About_Z(const std::array<float, 3>& v, double degrees) {
    const double c = std::cos(degrees * Radians), s = std::sin(degrees * Radians);
    return {static_cast<float>(c * v[0] + s * v[1]), static_cast<float>(-s * v[0] + c * v[1]),
            v[2]};
}

// The order matters: the turn about Z by Phi brings a direction with that azimuth into the xz
// plane, then the turn about Y by Theta brings it onto +z. With both at 90, (0, 1, 0) becomes (1,
// 0, 0) and then (0, 0, 1).
std::array<float, 3> Turn_About_View_Axes(const std::array<float, 3>& v) {
    return Turn_About_Y(Turn_About_Z(v, Plot.Plane_Phi), Plot.Plane_Theta);
}

// Undoes the turn above by taking its steps in reverse order with negated angles; changing one
// function means changing the other.
std::array<float, 3> Turn_About_View_Axes_Inverse(const std::array<float, 3>& v) {
    return Turn_About_Z(Turn_About_Y(v, -Plot.Plane_Theta), -Plot.Plane_Phi);
}

void Load_Enlarged_List() {
    const std::string name = std::string(quarnel::Trimmed_Both(Program.Job_Code)) + ".enl";
    int lines = 0;
    quarnel::Count_File_Lines(name, lines);
    if (lines < 2) return;
    std::ifstream in(name);
    if (!in) return;
    // Entries are taken from every line that is neither a comment nor blank, so a file that
    // breaks the one-comment rule neither loses its last entry nor counts empty ones; every
    // index is checked before anything replaces the list that is shown.
    std::vector<Enlarged_Entry> entries;
    std::vector<quarnel::Vec3> positions;
    // Remembers the file line of each entry, because neighbour numbers are checked only after
    // reading, when skipped lines have put entry and line numbers out of step.
    std::vector<int> line_of;
    const auto& atoms = Input.Input_Atoms;
    const auto& group = Map.space_group;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A byte-order mark left in place would stand before the "!" and keep the comment line
        // from being recognised.
        if (number == 1) quarnel::runtime::Drop_Byte_Order_Mark(line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Its values parted by blanks or what stands for them; a NUL or a carriage return
        // within a line refuses the list, which stays as it was.
        if (const std::string fault = quarnel::frontend::Blank_Separators(line, name, number);
            !fault.empty())
            return Fail(fault.substr(4));
        const std::string t(quarnel::Trimmed_Both(line));
        if (t.empty() || t[0] == '!') continue;
        auto bad = [&](const std::string& why) {
            Fail("Error in the file " + name + ", line " + std::to_string(number) + ": " + why);
        };
        std::vector<long> v;
        for (const std::string& word : quarnel::Blank_Words(t)) {
            int k = 0;
            if (!quarnel::Read_Number(word, k)) return bad("\"" + word + "\" is not an integer");
            v.push_back(k);
        }
        if (v.size() < 3) return bad("the atom, the operator and the neighbour count are expected");
        Enlarged_Entry e;
        if (v[0] < 1 || v[0] > atoms.Atom_Count)
            return bad("no atom number " + std::to_string(v[0]));
        if (v[1] < 1 || v[1] > group.Multiplicity)
            return bad("no operator number " + std::to_string(v[1]) + " in the space group");
        if (v[2] < 0 || v[2] > 10) return bad("an entry has at most 10 neighbours");
        // An entry "5 1 2 7 9" has five values, which matches 3 + 2: atom 5, operator 1 and the
        // two neighbours 7 and 9.
        if (static_cast<long>(v.size()) != 3 + v[2])
            return bad("the neighbour count differs from the neighbours given");
        e.atom = static_cast<int>(v[0]), e.neighbour_count = static_cast<int>(v[2]);
        for (int k = 0; k < e.neighbour_count; ++k) e.neighbours[k] = static_cast<int>(v[3 + k]);
        entries.push_back(e);
        // The operator acts on the fractional position of the job's atom, so a later change to the
        // atoms or the group does not reach this copy until the list is loaded again.
        positions.push_back(quarnel::Apply_Operator(group.Operators(static_cast<int>(v[1])),
                                                    atoms.Atoms(e.atom).Position));
        line_of.push_back(number);
    }
    const int n = static_cast<int>(entries.size());
    if (n == 0) return;
    // Neighbours are numbers of entries in this list, counted from 1, not atom numbers. An entry
    // may name one that comes later, so the upper bound is known only now.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < entries[i].neighbour_count; ++k)
            if (entries[i].neighbours[k] < 1 || entries[i].neighbours[k] > n)
                return Fail("Error in the file " + name + ", line " + std::to_string(line_of[i]) +
                            ": no entry number " + std::to_string(entries[i].neighbours[k]));
    // No check can refuse the file past this point, so the shown list is replaced only by a
    // complete one.
    Enlarged_List& l = Enlarged;
    l.enl_count = n;
    l.enl_entries.resize(n);
    l.enl_fractional.resize(3, n);
    l.enl_cartesian.resize(3, n);
    for (int i = 1; i <= n; ++i) {
        l.enl_entries(i) = entries[i - 1];
        for (int r = 1; r <= 3; ++r) l.enl_fractional(r, i) = positions[i - 1](r);
    }
    Refresh_Enlarged_Cartesian();
    l.enl_loaded = true;
}

// Starts again from the fractional coordinates, so turns made earlier by Rotate_Enlarged_List are
// dropped, and the view box and centre are overwritten. An empty list leaves them all as they
// were.
void Refresh_Enlarged_Cartesian() {
    Enlarged_List& l = Enlarged;
    const int n = l.enl_count;
    if (n < 1) return;
    std::array<double, 3> sum{};
    for (int i = 1; i <= n; ++i) {
        const auto c =
            Cartesian_Of({l.enl_fractional(1, i), l.enl_fractional(2, i), l.enl_fractional(3, i)});
        for (int r = 1; r <= 3; ++r) l.enl_cartesian(r, i) = c[r - 1], sum[r - 1] += c[r - 1];
    }
    for (int r = 0; r < 3; ++r) l.enl_centroid[r] = static_cast<float>(sum[r] / n);
    float xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    for (int i = 1; i <= n; ++i) {
        for (int r = 1; r <= 3; ++r) l.enl_cartesian(r, i) -= l.enl_centroid[r - 1];
        const float x = l.enl_cartesian(1, i), y = l.enl_cartesian(2, i);
        if (i == 1) xmin = xmax = x, ymin = ymax = y;
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
    }
    // The margin is a fifth of the extent on each side: x from -2 to 3 gives a margin of 1 and a
    // box from -3 to 4.
    const float mx = 0.2f * std::abs(xmax - xmin), my = 0.2f * std::abs(ymax - ymin);
    Plot.View_Box = {xmin - mx, xmax + mx, ymin - my, ymax + my};
    Plot.View_Centre = l.enl_centroid;
}

// Turns accumulate, as each call applies View_Rotation to coordinates already turned. The origin
// is the fixed point, which for the list is its centroid after a refresh.
void Rotate_Enlarged_List() {
    const auto& v = Plot.View_Rotation;  // by columns
    auto turn = [&](float& x, float& y, float& z) {
        // The arguments are references into the arrays, so the old values are copied before x is
        // overwritten and y and z still need it.
        const float a = x, b = y, c = z;
        x = v[0] * a + v[3] * b + v[6] * c;
        y = v[1] * a + v[4] * b + v[7] * c;
        z = v[2] * a + v[5] * b + v[8] * c;
    };
    Enlarged_List& l = Enlarged;
    if (l.enl_loaded)
        for (int i = 1; i <= l.enl_count; ++i)
            turn(l.enl_cartesian(1, i), l.enl_cartesian(2, i), l.enl_cartesian(3, i));
    // The display list is turned even when no enlarged list is loaded.
    auto& d = Plot.Display_List;
    for (int i = 1; i <= Plot.Display_Count; ++i) turn(d(1, i), d(2, i), d(3, i));
}

}  // namespace densmap
