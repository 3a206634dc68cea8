// The Atomistics menu and the current structure: multiplicity and occupancy of a position, the
// loading of a structure from a QKF or CIF file, its display with the charge totals, and the
// ionic dipole moment and polarisation of a symmetrised unit cell.
#include <cmath>
#include <filesystem>

#include "calcora.h"
#include "crystal/atom_listing.h"
#include "crystal/cell_conversions.h"
#include "crystal/cell_files.h"
#include "crystal/structure_checks.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_report.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

namespace {

// Size of the orbit array that Generate_Orbit fills for each atom in Calc_Ionic_Polarisation.
// Entries 1 to n are read back from it, so it must not be smaller than the largest orbit a group
// can give.
constexpr int Max_Positions = 384;

// The literals are wrapped in string_view because the braced list must have one element type and
// `what` is already a string_view.
void Atomistic_Head(std::string_view what) {
    Clear_Screen();
    for (std::string_view line :
         {std::string_view(" "), std::string_view("     calcora "), std::string_view(" "),
          std::string_view("     Atomistic Calculations "),
          std::string_view(" ================================"), what, std::string_view(" ")})
        Write_Line(line);
}

// Two nested dialogues: the outer loop asks for a group, the inner one for any number of positions
// in that group. A blank position goes back to the group question, a blank group goes back to the
// menu, and a rejected group is asked again.
void Calc_Position_Multiplicity() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     Space Groups Information ", " ================================");
        quarnel::SpaceGroup_Record spg;
        const Group_Answer answer = Read_Space_Group(spg, " Space Group (HM/Hall/Num): ", 30);
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        while (!Input_Ended) {
            Clear_Screen();
            Show_Title_Block("     Multiplicity and Occupancy of Position ",
                             "   ===========================================", "       calcora ");
            Write_Prompt(" Position: ");
            std::string line;
            if (!Read_Answer(line, 30) || Is_Blank(line)) break;
            // Exactly three finite numbers; anything else is asked again.
            std::array<float, 3> v{};
            const std::string text(quarnel::Trimmed_Left(line, quarnel::Blanks_And_Tabs));
            // The word count turns away a line such as "0 0 0 0.5", which has four values. The
            // retry only redraws the screen; no message is shown.
            if (!Parse_Reals(text, v) || Answer_Word_Count(text) != 3) continue;
            const Vec3 x{v[0], v[1], v[2]};
            const int m = quarnel::Calc_Site_Multiplicity(x, spg);
            // The share of the general multiplicity that the site has: 4 positions in a group of
            // multiplicity 8 give 0.5. Without the casts the integer division would give 0 for
            // every special position.
            const float o = static_cast<float>(m) / static_cast<float>(spg.Multiplicity);
            Write_Line("");
            Write_Listing(rt::Console_Output_Unit, "(a,i4,a,f7.4)", " Multiplicity: ", m,
                          "     Occupancy(SHELX/Marlinde) proportional to: ", o);
            Pause();
        }
    }
}

// The lines of a structure file whose first word is `word` (with `prefix`, begins with it), as
// "    line N: <line>".
std::vector<std::string> Lines_Of(const quarnel::File_Lines& lines, std::string_view word,
                                  bool prefix) {
    // With `prefix` only the file's word is raised to upper case, so the caller must pass `word`
    // in upper case already; without it both sides are raised and case does not matter. Cutting
    // the first word consumes `rest`, which is why the line is fetched again for the text that is
    // kept.
    std::vector<std::string> places;
    for (int l = 1; l <= lines.Number_Of_Lines; ++l) {
        std::string rest(quarnel::Trimmed_Both(lines.Lines(l))), first;
        quarnel::Cut_First_Word(rest, nullptr, &first);
        const bool match = prefix ? quarnel::Upper_Case(first).rfind(word, 0) == 0
                                  : quarnel::Upper_Case(first) == quarnel::Upper_Case(word);
        if (match)
            places.push_back("    line " + std::to_string(l) + ": " +
                             std::string(quarnel::Trimmed_Both(lines.Lines(l))));
    }
    return places;
}

// Where the cell stands: the CELL line of a QKF file, the six cell items of a CIF.
std::vector<std::string> Cell_Lines(const quarnel::File_Lines& lines, std::string_view kind) {
    // Matching by prefix lets one word find all the items of a CIF cell, such as _cell_length_a
    // and _cell_angle_beta.
    return Lines_Of(lines, kind == "CIF" ? "_CELL_" : "CELL", true);
}

// Where the atom of the label stands: its ATOM line, or its row of a CIF's loop.
std::vector<std::string> Atom_Lines(const quarnel::File_Lines& lines, std::string_view kind,
                                    const std::string& label) {
    if (kind == "CIF") return Lines_Of(lines, label, false);
    std::vector<std::string> places;
    for (const std::string& place : Lines_Of(lines, "ATOM", true)) {
        std::string rest = place.substr(place.find(": ") + 2), word;
        quarnel::Cut_First_Word(rest, nullptr, &word);
        quarnel::Cut_First_Word(rest, nullptr, &word);
        if (word == label) places.push_back(place);
    }
    return places;
}

// Asks until a file passes every check or the answer is blank. The checks run in order: name,
// existence, reading, the numbers, then the cell's metric. Each failure shows its message, pauses
// and asks again; only after the last check is Current_Structure replaced and its charge totals
// computed.
void Load_Current_Structure() {
    Current_Structure_Record& s = Current_Structure;
    while (!Input_Ended) {
        Atomistic_Head(" Reading a QKF or CIF file ...");
        Write_Prompt(" => Enter the full name of the file: ");
        std::string name;
        if (!Read_Answer(name, 256) || Is_Blank(name)) return;
        name = std::string(quarnel::Trimmed_Left(name, quarnel::Blanks_And_Tabs));
        std::string kind;
        // The kind comes from the name alone, in lower case, and is passed to the loader and to
        // the functions that look up faulty lines.
        if (name.find(".cif") != std::string::npos)
            kind = "CIF";
        else if (name.find(".qkf") != std::string::npos)
            kind = "QKF";
        if (kind.empty()) {
            Write_Line(" => Illegal File name: " + name);
            Pause();
            continue;
        }
        std::error_code ec;
        // With the error_code argument a file system error gives false instead of an exception, so
        // an unreadable path or a directory gets the same message as a missing file.
        if (!std::filesystem::is_regular_file(name, ec)) {
            Write_Line(" => File: " + name + "  does not exist!");
            Pause();
            continue;
        }
        // Read into a record of its own: a file that cannot be used leaves the structure loaded
        // before as it was.
        Current_Structure_Record read;
        quarnel::File_Lines lines;
        // `lines` receives the file's text, from which the messages below quote the place of a bad
        // number. The outcome is reported through Format_Error, so it is tested before anything in
        // `read` is used.
        quarnel::Load_Crystal_Structure(name, read.Cell, read.Group, read.Atoms, kind, std::nullopt,
                                        nullptr, &lines);
        if (quarnel::Format_Error) {
            Write_Line(quarnel::Format_Error_Text);
            Pause();
            continue;
        }
        if (const std::string fault = quarnel::Structure_Number_Fault(read.Cell, read.Atoms);
            !fault.empty()) {
            // The fault of an atom begins "Atom <label>: ", and the rest is the cell's.
            const std::size_t colon = fault.find(": ");
            // For "Atom Na1: ..." the colon is at index 8, and substr(5, 3) below gives the label
            // "Na1", which selects that atom's lines. Any other fault lists the cell's lines.
            const bool atom = fault.rfind("Atom ", 0) == 0 && colon != std::string::npos;
            Write_Line(" => " + fault + " (" + name + ")");
            for (const std::string& place :
                 atom ? Atom_Lines(lines, kind, fault.substr(5, colon - 5))
                      : Cell_Lines(lines, kind))
                Write_Line(place);
            Pause();
            continue;
        }
        // This also guarantees a finite volume above zero, by which Calc_Ionic_Polarisation later
        // divides.
        if (!Metric_Holds(read.Cell)) {
            Write_Line(std::string(Metric_Not_Held) + " (" + name + ")");
            for (const std::string& place : Cell_Lines(lines, kind)) Write_Line(place);
            Pause();
            continue;
        }
        if (quarnel::Format_Warning) Write_Line(quarnel::Format_Warning_Text);
        Write_Line(" => File: " + name + " successfully read!");
        // The move also brings over the new record's Loaded, which is still false, so the flag
        // must be set after it.
        s = std::move(read);
        s.Loaded = true;
        s.Positive_Charge = 0;
        s.Negative_Charge = 0;
        for (int i = 1; i <= s.Atoms.Atom_Count; ++i) {
            const quarnel::Atom_Record& a = s.Atoms.Atoms(i);
            // Both totals are kept as magnitudes: an atom of multiplicity 4 and charge +2 adds 8
            // to the positive one, and an atom of multiplicity 8 and charge -1 adds 8 to the
            // negative one. The product is formed in double so that a large charge does not
            // overflow.
            if (a.Charge > 0.01f)
                s.Positive_Charge += a.Mult * double(a.Charge);
            else
                s.Negative_Charge += a.Mult * std::fabs(double(a.Charge));
        }
        Pause();
        return;
    }
}

// Shows the cell, the group and the atoms on three screens with a pause after each, since the next
// one clears the terminal. The charge totals are those stored at loading, not recomputed here.
void Show_Current_Structure() {
    const Current_Structure_Record& s = Current_Structure;
    Atomistic_Head(" Showing Cell, Space Group and Atom positions ...");
    if (!s.Loaded) {
        Write_Line("");
        Write_Line(" => A CIF or QKF file must read before using this option! ");
        Write_Line("");
        Pause();
        return;
    }
    Write_Line("");
    Write_Line(" => UNIT CELL information: ");
    Write_Line("");
    quarnel::Print_Cell_Metrics(s.Cell);
    Pause();
    Clear_Screen();
    Write_Line("");
    Write_Line(" => SPACE GROUP information: ");
    Write_Line("");
    quarnel::Print_SpaceGroup_Info(s.Group, std::nullopt, true);
    Pause();
    Clear_Screen();
    Write_Line("");
    Write_Line(" => ATOMS information: ");
    Write_Line("");
    quarnel::Print_Atom_List(s.Atoms, 1);
    Write_Line("");
    Write_Listing(rt::Console_Output_Unit, "(a,f8.4)",
                  " => Total positive charge per unit cell: ", s.Positive_Charge);
    // The total is stored as a magnitude, so the sign is put back here.
    Write_Listing(rt::Console_Output_Unit, "(a,f8.4)",
                  " => Total negative charge per unit cell: ", -s.Negative_Charge);
    Write_Line("");
    Pause();
}

float Length_Of(const Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

using D3 = std::array<double, 3>;

// The double overload serves the dipole, whose squares can pass the float range: a component of
// 1e20 squares to 1e40, above the limit of about 3.4e38.
double Length_Of(const D3& v) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The Cartesian components of a direct-space vector (the crystal-to-orthonormal matrix).
D3 Cartesian_Of(const D3& v, const quarnel::Cell_Type& cell) {
    // Row i of the matrix times v. The matrix counts from 1 and D3 from 0, and `r` must start at
    // zero because the products are added into it.
    D3 r{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r[i - 1] += double(cell.Cr_Orth_cel(i, j)) * v[j - 1];
    return r;
}

}  // namespace

// A vector shorter than 1e-5 counts as zero. The 0 then returned is also the angle of parallel
// vectors, so a caller cannot tell the two apart by the value. For (1,0,0) and (1,1,0) the cosine
// is 1/1.4142 = 0.7071, which gives 45 degrees.
float Angle_Between_Vectors(const Vec3& u, const Vec3& v) {
    const float nu = Length_Of(u), nv = Length_Of(v);
    if (nu < 1.0e-5f || nv < 1.0e-5f) {
        Write_Line(" -> One of the directions is [0 0 0] ... retry!");
        Pause();
        return 0.0f;
    }
    const float c = (u(1) * v(1) + u(2) * v(2) + u(3) * v(3)) / (nu * nv);
    // Rounding can take the cosine of parallel vectors slightly past 1, where the arc cosine is
    // not defined.
    return quarnel::Arccos_Deg(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

// Places every atom's orbit in one cell, repeats the positions on the cell's faces, and takes the
// plain average of the positions of each sign. The moment is the total positive charge times the
// vector from the negative centre to the positive one; divided by the volume it gives the
// polarisation. It needs a structure from Load_Current_Structure, whose Positive_Charge it uses.
void Calc_Ionic_Polarisation() {
    const Current_Structure_Record& s = Current_Structure;
    const int u = rt::Console_Output_Unit;
    Clear_Screen();
    for (std::string_view line :
         {" ", "                   calcora ", " ", "                     Atomistic Calculations ",
          " =======================================================================",
          " Calculating the ionic polarisation of a single symmetrized unit cell...", " "})
        Write_Line(line);
    // Without a structure there is nothing to place; without charges no dipole.
    bool charged = s.Loaded && s.Atoms.Atom_Count > 0;
    // One atom with a charge of 0.001 or less in magnitude is enough to refuse the calculation.
    // Testing `charged` first keeps the loop from running when nothing is loaded.
    for (int i = 1; charged && i <= s.Atoms.Atom_Count; ++i)
        if (std::fabs(s.Atoms.Atoms(i).Charge) <= 0.001f) charged = false;
    if (!charged) {
        Write_Line(" => Calculation of P impossible. No charges have been provided! ");
        Pause();
        return;
    }
    Vec3 sum_plus{}, sum_minus{};
    int n_plus = 0, n_minus = 0;
    for (int i = 1; i <= s.Atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& atom = s.Atoms.Atoms(i);
        const float q = atom.Charge;
        int n = 0;
        quarnel::Array<Vec3, 1> orbit(Max_Positions);
        quarnel::Generate_Orbit(atom.Position, s.Group, n, orbit);
        std::vector<std::pair<Vec3, float>> positions, copies;
        for (int k = 1; k <= n; ++k) {
            const Vec3 x = orbit(k);
            std::vector<int> zeros;
            // A coordinate of zero puts the position on a face of the cell, and the equivalent
            // position at 1 lies on the opposite face.
            for (int c = 1; c <= 3; ++c)
                if (std::fabs(x(c)) < 1.0e-5f) zeros.push_back(c);
            // The charge is shared among the position and its copies, so their sum stays q: no
            // zero leaves it whole, one halves it, two quarter it. An ion of +2 at the origin
            // becomes eight corners of 0.25.
            const float qeff = q / static_cast<float>(1 << zeros.size());
            positions.emplace_back(x, qeff);
            // Every combination of the zero coordinates raised by 1, but none raised.
            for (unsigned mask = 1; mask < (1u << zeros.size()); ++mask) {
                // Bit z of the mask raises the z-th zero coordinate. For (0, 0, 0.5) the masks 1,
                // 2 and 3 give (1, 0, 0.5), (0, 1, 0.5) and (1, 1, 0.5).
                Vec3 y = x;
                for (std::size_t z = 0; z < zeros.size(); ++z)
                    if (mask & (1u << z)) y(zeros[z]) += 1.0f;
                copies.emplace_back(y, qeff);
            }
        }
        positions.insert(positions.end(), copies.begin(), copies.end());
        std::string label = atom.Label + ",  Charge: ";
        // Brings the text to exactly 15 characters, right-aligned, so that the columns line up:
        // "Na1,  Charge: " has 14 and gets one blank in front.
        label =
            label.size() > 15 ? label.substr(0, 15) : std::string(15 - label.size(), ' ') + label;
        Write_Listing(u, "(a,a,f8.2,a,i3)", " => Atom: ", label, q,
                      "     Modified Multiplicity:", static_cast<int>(positions.size()));
        Vec3 mean{};
        for (const auto& [x, qeff] : positions) {
            Write_Listing(u, "(a,3f9.5,a,f9.5)", " => (x,y,z): ", x, "  Qeff=", qeff);
            // Charges of 0.001 or less were refused above and the share is at least an eighth, so
            // a positive qeff stays above 1.25e-4 and cannot fall under this limit to the negative
            // side.
            Vec3& sum = qeff > 1.0e-5f ? sum_plus : sum_minus;
            (qeff > 1.0e-5f ? n_plus : n_minus) += 1;
            for (int c = 1; c <= 3; ++c) {
                // Positions are added without weighting by qeff, which makes the result a
                // geometric centre. The mean is measured from the middle of the cell: for an atom
                // at the origin the eight corners average to (0, 0, 0).
                sum(c) += x(c);
                mean(c) += x(c) - 0.5f;
            }
        }
        for (int c = 1; c <= 3; ++c) mean(c) /= static_cast<float>(positions.size());
        Write_Listing(u, "(a,3f10.5,a)", "    Average of vector positions w.r.to (1/2,1/2,1/2): (",
                      mean, " )");
    }
    if (n_plus == 0 || n_minus == 0) {
        // One side without positions has no centre.
        Write_Line(" => Calculation of P impossible. All charges have the same sign! ");
        Pause();
        return;
    }
    // The moment and the polarisation in double: charges and cells of any size the files hold
    // give finite values, which the listing writes whole.
    Vec3 c_plus, c_minus, separation;
    D3 dipole_f{};
    // The check above keeps both divisors from being zero. The components are still fractional
    // here: a positive charge of 8 and a separation of (0, 0, 0.01) give (0, 0, 0.08), which in an
    // orthogonal cell with c = 10 Angstrom becomes a moment of 0.8 electron.Angstrom.
    for (int c = 1; c <= 3; ++c) {
        c_plus(c) = sum_plus(c) / static_cast<float>(n_plus);
        c_minus(c) = sum_minus(c) / static_cast<float>(n_minus);
        separation(c) = c_plus(c) - c_minus(c);
        dipole_f[c - 1] = s.Positive_Charge * separation(c);
    }
    const D3 d = Cartesian_Of(dipole_f, s.Cell);
    const D3 distance = Cartesian_Of({separation(1), separation(2), separation(3)}, s.Cell);
    const double moment = Length_Of(d);
    const double volume = s.Cell.Volume;
    Write_Listing(u, "(/,a,3f12.4,a)", " => Geometric centre of Q+ (fract. coordinates): (", c_plus,
                  " )");
    Write_Listing(u, "(a,3f12.4,a)", " => Geometric centre of Q- (fract. coordinates): (", c_minus,
                  " )");
    Write_Listing(u, "(a,f12.4)",
                  " => Distance between  Q+  and  Q- (Angstrom): ", Length_Of(distance));
    Write_Listing(u, "(a,f12.4)", " => Ionic Dipolar Moment (electron.Angstrom): ", moment);
    // The factor is the elementary charge in coulomb times 1e-10 metre per Angstrom.
    Write_Listing(u, "(a,e12.4)",
                  " => Ionic Dipolar Moment (Coulomb.Metre): ", moment * 1.6021766e-29);
    Write_Listing(u, "(a,3f12.4,a)", " => Cartesian Dipolar Moment vector   :(", d, " )");
    // One electron per square Angstrom is 1.6021765e-19 C over 1e-20 m^2, or 16.021765 C/m^2. A
    // moment of 0.8 in a volume of 400 cubic Angstrom gives 0.0320; the next line's factor is 100
    // times larger and gives 3.20.
    Write_Listing(u, "(a,f12.4)",
                  " => Ionic Polarisation (Coulomb/m^2)  : ", moment * 16.021765 / volume);
    Write_Listing(u, "(a,f12.4)",
                  " => Ionic Polarisation (uCoulomb/cm^2): ", moment * 1602.1765 / volume);
    // A vanishing moment has no direction, and the cosine below divides by it.
    if (moment > 1.0e-5) {
        const char* texts[] = {" => Angle of Polarisation vector with a-axis: ",
                               " => Angle of Polarisation vector with b-axis: ",
                               " => Angle of Polarisation vector with c-axis: "};
        for (int axis = 1; axis <= 3; ++axis) {
            // A fractional unit vector along one axis becomes that cell edge in the Cartesian
            // frame of `d`, so its length is the edge's and the angles hold for oblique cells too.
            D3 e{};
            e[axis - 1] = 1.0;
            const D3 a = Cartesian_Of(e, s.Cell);
            const double cosine =
                (a[0] * d[0] + a[1] * d[1] + a[2] * d[2]) / (Length_Of(a) * moment);
            const double angle =
                std::acos(std::fmax(-1.0, std::fmin(1.0, cosine))) * 180.0 / 3.14159265358979324;
            Write_Listing(u, "(a,f10.3,a)", texts[axis - 1], angle, " degrees");
        }
    }
    Pause();
}

// Each option returns here and the menu is drawn again; an unknown answer does the same. Options 3
// and 4 work on the structure option 2 has loaded and check for it themselves. At the end of input
// Read_Menu_Option gives an empty text, which leaves the menu like a blank answer.
void Atomistics_Menu() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     Atomistic Calculations ", " ==============================");
        for (std::string_view line : {" [0] Back...", " ", " [1] Multiplicity of an atom position",
                                      " [2] Read a QKF or CIF file to load a crystal structure",
                                      " [3] Show current structure information",
                                      " [4] Calculate Ionic Dipolar moment & polarisation of a "
                                      "symmetrized single unit cell",
                                      " "})
            Write_Line(line);
        const std::string option = Read_Menu_Option();
        if (option.empty() || option == "0") return;
        if (option == "1")
            Calc_Position_Multiplicity();
        else if (option == "2")
            Load_Current_Structure();
        else if (option == "3")
            Show_Current_Structure();
        else if (option == "4")
            Calc_Ionic_Polarisation();
    }
}

}  // namespace calcora
