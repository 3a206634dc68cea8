/*
 * Turns density maps and crystal structures into files for outside viewers. A writer builds the
 * complete file as bytes in one string, binary numbers going through Put and PDB columns through
 * the fixed-width field helpers, and hands it to Save at the end. Nothing reaches the disk before
 * that, and a failure there is reported through Export_Error, since the writers return nothing.
 * Map values are copied in storage order, i fastest, so loops that write matching points have to
 * run in the same order.
 */
#include "formats/formats_export.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "formats/formats_core.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "symmetry/symmetry_algebra.h"

namespace quarnel {

namespace {

using formats_detail::Fixed_Field;
using formats_detail::Int_Field;
using formats_detail::Right_Field;

// The error text keeps the 132 characters of the record the callers print.
void Raise_Export_Error(const std::string& text) {
    Export_Error_State.Set(std::string_view(text).substr(0, 132));
    // Export_Error is a reference to the Flag of Export_Error_State, so text and flag belong to
    // one shared state that callers read after a writer returns.
    Export_Error = true;
}

void Save(const std::string& name, const std::string& bytes) {
    std::string failure;
    if (!formats_detail::Write_Whole_File(name, bytes, failure)) Raise_Export_Error(failure);
}

// Appends the little-endian bytes of a 32-bit integer or an IEEE real.
template <class T>
void Put(std::string& out, T value) {
    static_assert(sizeof(T) == 4 || sizeof(T) == 8);
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    // The file order is little-endian on any platform, so a big-endian machine has to turn the
    // bytes round before they are appended.
    if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
    out.append(reinterpret_cast<const char*>(b), sizeof(T));
}

struct Extents {
    int na = 0, nb = 0, nc = 0;
    // The product is widened before the first multiplication: 2000 x 2000 x 2000 points are
    // 8,000,000,000, more than a 32-bit int holds.
    long long N() const { return static_cast<long long>(na) * nb * nc; }
};

template <class T>
Extents Extents_Of(const Array<T, 3>& map) {
    return {std::max(map.extent(1), 0), std::max(map.extent(2), 0), std::max(map.extent(3), 0)};
}

// The values of the map, i fastest, as the raw bytes of T (the array is column-major).
template <class T>
void Put_Values(std::string& out, const Array<T, 3>& map, long long n) {
    // The early return also keeps a negative n from becoming a huge unsigned byte count below.
    if (n <= 0) return;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(T);
    // On a little-endian machine the memory already has the byte order of the file, so the array
    // goes out in one block; otherwise its values pass through Put one at a time.
    if constexpr (std::endian::native == std::endian::little) {
        out.append(reinterpret_cast<const char*>(map.data()), bytes);
    } else {
        for (long long k = 0; k < n; ++k) Put(out, map.data()[k]);
    }
}

std::string Extension_Name(std::string_view file_name, std::string_view extension) {
    return std::string(Trimmed(file_name)) + std::string(extension);
}

// Shared body of both Save_Grid_File overloads. T sets the width of the map values, while the cell
// lengths and angles are written as float for either type.
template <class T>
void Save_Grid(const Array<T, 3>& map, const Cell_Type& cell, std::string_view title,
               std::string_view file_name, std::string_view map_kind) {
    const std::string kind(Trimmed(map_kind));
    const bool potential = kind == "P" || kind == "p";
    const Extents e = Extents_Of(map);
    std::string out;
    // The 152 bytes of the header are 16 for four integers, 80 for the title line, 28 for seven
    // integers, 4 for the point count and 24 for six floats. Adding or resizing a field moves the
    // start of the values.
    out.reserve(152 + static_cast<std::size_t>(e.N()) * sizeof(T));
    for (int v : {3, 0, 0, 0}) Put<std::int32_t>(out, v);
    // The title takes a fixed 79 characters plus the newline, so the fields behind it stay at the
    // same offsets for a short or empty title.
    out += Padded(title, 79);
    out += '\n';
    for (int v : {potential ? 1 : 0, 0, 1, 3, e.na, e.nb, e.nc}) Put<std::int32_t>(out, v);
    Put<std::int32_t>(out, static_cast<std::int32_t>(e.N()));
    for (int i = 1; i <= 3; ++i) Put<float>(out, cell.Lengths(i));
    for (int i = 1; i <= 3; ++i) Put<float>(out, cell.Angles(i));
    Put_Values(out, map, e.N());
    Save(Extension_Name(file_name, potential ? ".pgrid" : ".ggrid"), out);
}

}  // namespace

void Save_Grid_VTS(const Array<float, 3>& map, const Cell_Type& cell, float x_min, float x_max,
                   float y_min, float y_max, float z_min, float z_max, std::string_view file_name) {
    const Extents e = Extents_Of(map);
    const long long n = e.N();
    // VTK extents give the first and last point index along an axis, not the count: 10 x 20 x 30
    // points become "0 9 0 19 0 29".
    const std::string extent = "0 " + std::to_string(e.na - 1) + " 0 " + std::to_string(e.nb - 1) +
                               " 0 " + std::to_string(e.nc - 1);
    std::string out;
    // A point needs 16 bytes, 12 for its three coordinates and 4 for its value; the 1024 leave
    // room for the XML text.
    out.reserve(1024 + static_cast<std::size_t>(n) * 16);
    out += "<?xml version=\"1.0\"?>\n";
    out += "<VTKFile byte_order=\"LittleEndian\" version=\"0.1\" type=\"StructuredGrid\">\n";
    out += "<StructuredGrid WholeExtent=\"" + extent + "\">\n";
    out += "<Piece Extent=\"" + extent + "\">\n";
    out += "<Points>\n";
    out +=
        "<DataArray NumberOfComponents=\"3\" offset=\"0\" type=\"Float32\" Name=\"points\" "
        "format=\"appended\"/>\n";
    out += "</Points>\n";
    out += "<PointData scalars=\"density\">\n";
    // Offsets count from the byte after the "_" that opens the appended data. The density block
    // follows the 4-byte length and the 12 n bytes of the points, so for 1000 points it starts at
    // 12004.
    out += "<DataArray NumberOfComponents=\"1\" offset=\"" + std::to_string(12 * n + 4) +
           "\" type=\"Float32\" Name=\"density\" format=\"appended\"/>\n";
    out += "</PointData>\n</Piece>\n</StructuredGrid>\n<AppendedData encoding=\"raw\">\n_";
    // A raw appended block begins with its length in bytes, which does not include these four
    // bytes themselves.
    Put<std::int32_t>(out, static_cast<std::int32_t>(12 * n));
    // The step divides by the number of points, not by one less, so the upper bound is left out: 0
    // to 1 with 4 points gives 0, 0.25, 0.5 and 0.75. The max with 1 avoids a division by zero for
    // an empty axis.
    const float du = (x_max - x_min) / static_cast<float>(std::max(e.na, 1));
    const float dv = (y_max - y_min) / static_cast<float>(std::max(e.nb, 1));
    const float dw = (z_max - z_min) / static_cast<float>(std::max(e.nc, 1));
    const Mat3& m = cell.Cr_Orth_cel;
    // The nesting, k outermost and i innermost, matches the storage order of the map, which pairs
    // the n-th point with the n-th value.
    for (int k = 0; k < e.nc; ++k) {
        const float w = z_min + static_cast<float>(k) * dw;
        for (int j = 0; j < e.nb; ++j) {
            const float v = y_min + static_cast<float>(j) * dv;
            // The part of the point that does not change along a.
            Vec3 base;
            for (int r = 1; r <= 3; ++r) base(r) = m(r, 2) * v + m(r, 3) * w;
            for (int i = 0; i < e.na; ++i) {
                const float u = x_min + static_cast<float>(i) * du;
                for (int r = 1; r <= 3; ++r) Put<float>(out, m(r, 1) * u + base(r));
            }
        }
    }
    Put<std::int32_t>(out, static_cast<std::int32_t>(4 * n));
    Put_Values(out, map, n);
    out += "\n</AppendedData>\n</VTKFile>\n";
    Save(Extension_Name(file_name, ".vts"), out);
}

void Save_Structure_PDB(const Cell_Type& cell, const SpaceGroup_Record& group,
                        const Atom_List_Record& atoms, std::string_view file_name) {
    std::string out = "TITLE     pdb (protein data bank) file generated by QUARNEL\n";
    out += "CRYST1";
    // The record name fills columns 1-6, the lengths 7-33 and the angles 34-54; with one blank
    // after them the symbol begins at column 56. Changing a width here shifts everything behind
    // it.
    for (int i = 1; i <= 3; ++i) out += Fixed_Field(cell.Lengths(i), 9, 3);
    for (int i = 1; i <= 3; ++i) out += Fixed_Field(cell.Angles(i), 7, 2);
    // Column 56 on: the symbol left-justified in 11 columns and Z in 4, as PDB readers take
    // them; the symbol is the group's own, never cut.
    out += ' ' + Padded(Trimmed(group.HM_Symbol), 11) + Int_Field(group.Multiplicity, 4) + '\n';
    out += "ORIGX1      1.000000  0.000000  0.000000        0.00000\n";
    out += "ORIGX2      0.000000  1.000000  0.000000        0.00000\n";
    out += "ORIGX3      0.000000  0.000000  1.000000        0.00000\n";
    // SCALE takes Cartesian coordinates back to fractions, hence Orth_Cr_cel here and the opposite
    // matrix, Cr_Orth_cel, for the atoms below. Both use the same origin, so the translation is
    // zero.
    for (int n = 1; n <= 3; ++n) {
        out += "SCALE" + std::to_string(n) + "    ";
        for (int j = 1; j <= 3; ++j) out += Fixed_Field(cell.Orth_Cr_cel(n, j), 10, 6);
        out += "     " + Fixed_Field(0.0, 10, 5) + '\n';
    }
    const int multiplicity = std::max(group.Multiplicity, 1);
    long long serial = 0;
    std::vector<Vec3> images;
    for (int a = 1; a <= atoms.Atom_Count && a <= atoms.Atoms.size(); ++a) {
        const Atom_Record& atom = atoms.Atoms(a);
        // The atom's own reduced position is the first image and stands for operator 1, which is
        // why the loop below starts at 2. Later operators are applied to this first image, not to
        // one another's results.
        images.assign(1, Reduce_To_Unit_Cell(atom.Position));
        for (int op = 2; op <= group.Multiplicity && op <= group.Operators.size(); ++op) {
            const Vec3 image =
                Reduce_To_Unit_Cell(Apply_Operator(group.Operators(op), images.front()));
            // Two positions count as one when their coordinate differences add up to less than
            // 0.000001: a gap of 0.0000002 on each axis sums to 0.0000006 and is dropped. An atom
            // on a symmetry element thus gets fewer records than a general one.
            const bool known = std::any_of(images.begin(), images.end(), [&](const Vec3& p) {
                return std::fabs(p(1) - image(1)) + std::fabs(p(2) - image(2)) +
                           std::fabs(p(3) - image(3)) <
                       1.0e-6f;
            });
            if (!known && static_cast<int>(images.size()) < multiplicity) images.push_back(image);
        }
        const std::string symbol(Trimmed(atom.Chem_Symbol));
        for (const Vec3& p : images) {
            // The serial number runs on across atoms and their images. Record name, serial, symbol
            // and 14 blanks fill columns 1-30, so x starts at column 31, where PDB readers expect
            // it.
            out +=
                "ATOM  " + Int_Field(++serial, 5) + Right_Field(symbol, 5) + std::string(14, ' ');
            for (int r = 1; r <= 3; ++r) {
                const float x = cell.Cr_Orth_cel(r, 1) * p(1) + cell.Cr_Orth_cel(r, 2) * p(2) +
                                cell.Cr_Orth_cel(r, 3) * p(3);
                out += Fixed_Field(x, 8, 3);
            }
            // Occupancy and temperature factor are written as constants, 1.00 and 0.00, in columns
            // 55-66; ten blanks then bring the element symbol to column 77.
            out += Fixed_Field(1.0, 6, 2) + Fixed_Field(0.0, 6, 2) + std::string(10, ' ') +
                   Padded(atom.Chem_Symbol, 2) + '\n';
        }
    }
    Save(Extension_Name(file_name, ".pdb"), out);
}

void Save_Grid_File(const Array<float, 3>& map, const Cell_Type& cell, std::string_view title,
                    std::string_view file_name, std::string_view map_kind) {
    Save_Grid(map, cell, title, file_name, map_kind);
}

void Save_Grid_File(const Array<double, 3>& map, const Cell_Type& cell, std::string_view title,
                    std::string_view file_name, std::string_view map_kind) {
    Save_Grid(map, cell, title, file_name, map_kind);
}

}  // namespace quarnel
