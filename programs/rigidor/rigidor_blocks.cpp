// The rigid-body blocks of one molecule: spherical, Cartesian and Z-matrix internal coordinates,
// in the column layout of the engine's control file. Values of an atom that a record does not
// hold (after a failed conversion) are written as zeros.
#include <algorithm>
#include <array>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "rigidor.h"

namespace rigidor {

namespace rt = quarnel::runtime;
using quarnel::Molecule_Record;

namespace {

// Component k of atom i. Atoms are counted from 1, and one beyond the record's count reads as 0,
// so a block can be written from a record with fewer atoms or none.
float Coordinate(const Molecule_Record& m, int i, int k) {
    return i <= m.N_Atoms ? m.Atom_Coordinates(k, i) : 0.0f;
}
float B_Of(const Molecule_Record& m, int i) {
    return i <= m.N_Atoms ? m.Biso(i) : 0.0f;
}
float Occ_Of(const Molecule_Record& m, int i) {
    return i <= m.N_Atoms ? m.Occ(i) : 0.0f;
}
// Always returns four characters so that the columns stay aligned: "C1" is padded with two blanks,
// a longer text is cut, and a missing atom gives four blanks.
std::string Text4(const Molecule_Record& m, const quarnel::Array<std::string, 1>& texts, int i) {
    std::string t = i <= m.N_Atoms ? texts(i) : std::string();
    t.resize(4, ' ');
    return t;
}

// The order of the values is that of the titles in Write_Block, which are indexed by them.
enum class Block { Spherical, Cartesian, Zmatrix };

// Writes the heading and then four lines per atom: fractional position with B and occupancy, a
// line of zeros, the internal coordinates, and zeros again. It draws on rec and on
// State.Mol_Fractional together, so both must belong to the same molecule.
void Write_Block(Block kind, const Molecule_Record& rec) {
    const Molecule_Record& frac = State.Mol_Fractional;
    const int u = Output_Unit;
    static constexpr std::array<std::string_view, 3> titles{
        " => Spherical internal coordinates r,the,phi",
        " => Cartesian internal coordinates xc,yc,zc",
        " => Z-matrix type: distance - bond angle - torsion angle"};
    const bool zmatrix = kind == Block::Zmatrix;
    rt::Write_Line(u, "");
    rt::Write_Line(u, titles[static_cast<int>(kind)]);
    rt::Write_Line(u, "");
    rt::Write_Line(
        u,
        "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
    rt::Write_Line(u, zmatrix ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI   "
                                " Connectiv DEG  KIND"
                              : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI   "
                                " P16:SAT   DEG  KIND");
    // The atoms come from the block's own record; the first atom's x, y, z, B and occupancy from
    // the fractional one.
    const int n = std::max(rec.N_Atoms, 1);
    // The codes are 0, 1 and 3, not the enum values: a Z-matrix is written as 3.
    const int kind_code = kind == Block::Spherical ? 0 : kind == Block::Cartesian ? 1 : 3;
    // A record without atoms borrows the first atom's names from the fractional one, since at
    // least one atom is always written.
    const Molecule_Record& names = rec.N_Atoms >= 1 ? rec : frac;
    // Orientation holds phi, theta, chi in that order, so element 2 goes under THETA and element 1
    // under PHI.
    rt::Write_Formatted_Whole(u, "(a,1x,a,2x,6f9.5,2f9.3,i3)", Text4(names, names.Atom_Label, 1),
                              Text4(names, names.Atom_Type, 1), Coordinate(frac, 1, 1),
                              Coordinate(frac, 1, 2), Coordinate(frac, 1, 3), B_Of(frac, 1),
                              Occ_Of(frac, 1), zmatrix ? 4.0f : 1.0f, rec.Orientation(2),
                              rec.Orientation(1), 0);
    rt::Write_Formatted_Whole(u, "(11x,8f9.2)", 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    // The first atom alone also carries the centre of the molecule, the third angle chi and the
    // code of the block.
    rt::Write_Formatted_Whole(u, "(2x,f9.5,2f9.3,3f9.5,2f9.3,2i6)", Coordinate(rec, 1, 1),
                              Coordinate(rec, 1, 2), Coordinate(rec, 1, 3), rec.Centre,
                              rec.Orientation(3), 0.0f, 1, kind_code);
    rt::Write_Formatted_Whole(u, "(2x,7f9.2)", 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f);
    // From the second atom on, B and occupancy come from the block's own record, and only the
    // position from the fractional one.
    for (int i = 2; i <= n; ++i) {
        const std::string label = Text4(rec, rec.Atom_Label, i);
        const std::string species = Text4(rec, rec.Atom_Type, i);
        if (zmatrix)
            rt::Write_Formatted_Whole(
                u, "(a,1x,a,2x,5f9.5,8x,3i4,7x,i3)", label, species, Coordinate(frac, i, 1),
                Coordinate(frac, i, 2), Coordinate(frac, i, 3), B_Of(rec, i), Occ_Of(rec, i),
                rec.Atom_Conn(1, i), rec.Atom_Conn(2, i), rec.Atom_Conn(3, i), 0);
        else
            rt::Write_Formatted_Whole(u, "(a,1x,a,2x,5f9.5,20x,a,i3)", label, species,
                                      Coordinate(frac, i, 1), Coordinate(frac, i, 2),
                                      Coordinate(frac, i, 3), B_Of(rec, i), Occ_Of(rec, i),
                                      " 0 0 0 ", 0);
        rt::Write_Formatted_Whole(u, "(11x,5f9.2)", 0.f, 0.f, 0.f, 0.f, 0.f);
        rt::Write_Formatted_Whole(u, "(2x,f9.5,2f9.3)", Coordinate(rec, i, 1),
                                  Coordinate(rec, i, 2), Coordinate(rec, i, 3));
        rt::Write_Formatted_Whole(u, "(2x,3f9.2)", 0.f, 0.f, 0.f);
    }
}

}  // namespace

// Leaves out the block whose conversion failed. With 0 or 1 all three are written, as a failed
// fractional conversion touches only the position columns.
void Write_Rigid_Body_Block(int Failed_Conversion) {
    const Converter_State& s = State;
    if (Failed_Conversion != 2) Write_Block(Block::Spherical, s.Mol_Spherical);
    if (Failed_Conversion != 3) Write_Block(Block::Cartesian, s.Mol_Cartesian);
    if (Failed_Conversion != 4) Write_Block(Block::Zmatrix, s.Mol_Zmatrix);
}

}  // namespace rigidor
