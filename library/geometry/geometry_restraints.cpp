/*
 * Finds the neighbours of each atom in the list, with their distances and angles and the standard
 * deviations of both. Print_Distances_Restraints scans symmetry images around one centre at a
 * time, collects those within dmax, then forms the angles of neighbour pairs whose distances do
 * not exceed dangl. Results go into the shared Coordination_Arrays, the optional listing, and a
 * Geometry_Outputs object that prepares restraint lines and CIF loops. That object writes its
 * headings when constructed but holds bonds and collected restraints until Finish, so Finish must
 * follow the last atom.
 */
#include "geometry/geometry_restraints.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "crystal/cell_reduction.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_labels.h"
#include "geometry/geometry_search.h"
#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_magnetic.h"
#include "symmetry/symmetry_reference.h"

namespace quarnel {

using runtime::Format_Text;
using runtime::Sized_Text;
// A listing writes a coordinate or a distance too wide for its field whole (an atom a hundred
// cells out), keeping the columns of every one that fits.
constexpr auto Write_Formatted = [](auto&&... args) {
    return runtime::Write_Formatted_Whole(std::forward<decltype(args)>(args)...);
};
using runtime::Write_Line;

namespace {

constexpr double Deg_Per_Rad = 57.29577951308232;
// The least width of a collected restraint line; Write_Kept pads shorter lines to it and leaves
// longer ones uncut.
constexpr std::size_t Kept_Line_Length = 132;

const std::string Cif_Rule =
    "#=============================================================================#";

// Padded to a field of 20 so that columns line up; the CIF lines take only the first 12 characters
// of it.
std::string Value_Sigma(float value, float sigma) {
    std::string text;
    Format_Value_Sigma(value, sigma, text, 20);
    return Padded(text, 20);
}

// The neighbour as the angles and the restraint lines need it.
struct Neighbour {
    // Fractional coordinates of the symmetry image itself, not of the atom as listed.
    Vec3 position;
    Vec3 sigma;        // the coordinate standard deviations of its atom
    Vec3 translation;  // the lattice translation
    // Used in the numeric restraint lines, whereas site codes take the lattice part alone, because
    // they name the operator and its own translation is implied. A lattice step of 1 with an
    // operator translation of 0.5 gives 1.5 here.
    Vec3 full;         // lattice translation plus the operator's translation
    // Operator and atom are indices counted from 1, as in the space group's and the atom list's
    // arrays; d and s below are the distance from the centre and its standard deviation.
    int op = 0;
    int atom = 0;
    float d = 0.0f;
    float s = 0.0f;
};

// The site code _n.abc of an operator and a lattice translation.
std::string Site_Code(int op, const Vec3& t) {
    std::string text;
    Format_Site_Symmetry_Code(op, t, text);
    return std::string(Trimmed(text));
}

// The CIF site symmetry " nnn_abc".
std::string Cif_Code(int op, const Vec3& t) {
    // Adds 5 to the translation so that no shift reads 5: operator 3 with translation (0, -1, 1)
    // gives "3_546". Rounding, not truncating, keeps a float just below a whole number from losing
    // one. One digit per axis holds translations from -5 to 4.
    const auto digit = [](float x) { return static_cast<int>(std::lround(x + 5.0f)); };
    return Format_Text("(a,i3,a,3i1)", " ", op, "_", digit(t(1)), digit(t(2)), digit(t(3)));
}

double Dot(const DVec3& a, const DVec3& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

// Widens the factors to double before summing, as the angle gradients subtract nearly equal terms
// when the arms are close to collinear.
DVec3 Cartesian(const Mat3& m, const Vec3& x) {
    DVec3 c;
    for (int i = 1; i <= 3; ++i)
        c(i) = static_cast<double>(m(i, 1)) * x(1) + static_cast<double>(m(i, 2)) * x(2) +
               static_cast<double>(m(i, 3)) * x(3);
    return c;
}

Vec3 Difference(const Vec3& a, const Vec3& b) {
    return {{a(1) - b(1), a(2) - b(2), a(3) - b(3)}};
}

// The restraints file and the CIF geometry loops of one call.
class Geometry_Outputs {
  public:
    // A missing unit turns its output off. If the restraints file cannot be opened, restraints_
    // stays false and later calls skip that part, while the CIF output still starts.
    Geometry_Outputs(const SpaceGroup_Record& group, const Atom_List_Record& atoms,
                     std::optional<int> restraints_unit, std::optional<int> cif_unit,
                     std::optional<std::string_view> file)
        : group_(group), atoms_(atoms) {
        if (restraints_unit) Open_Restraints(*restraints_unit, file);
        if (cif_unit) Open_Cif(*cif_unit);
    }

    // The restraint list drops repeats, but the CIF loop takes every bond it is given, so a pair
    // of listed atoms can appear from both ends.
    void Bond(int i, const Neighbour& n) {
        const std::string& li = atoms_.Atoms(i).Label;
        const std::string& lk = atoms_.Atoms(n.atom).Label;
        if (restraints_) Keep_Restraint(li, lk, n);
        if (cif_) {
            bonds_.push_back(detail::Label_Field(li, li, 4) + "  " +
                             detail::Label_Field(lk, lk, 4) + " " +
                             Value_Sigma(n.d, n.s).substr(0, 12) +
                             Padded(Cif_Code(n.op, n.translation) + " ?", 12));
        }
    }

    // Goes straight to the file, so these headings and the angle lines below them come before the
    // collected lists that Finish writes.
    void Before_Angles(int i) {
        if (restraints_)
            Write_Line(unit_, "=> Help for possible angle restraints around atom " +
                                  Padded(atoms_.Atoms(i).Label, 20));
    }

    // Angles a_i at the central atom i, a_p at P, a_q at Q, with their standard deviations.
    void Angle(int i, const Neighbour& p, const Neighbour& q, float a_i, float s_i, float a_p,
               float s_p, float a_q, float s_q) {
        const std::string& li = atoms_.Atoms(i).Label;
        const std::string& lp = atoms_.Atoms(p.atom).Label;
        const std::string& lq = atoms_.Atoms(q.atom).Label;
        const std::string dp = detail::Display_Label(lp), dq = detail::Display_Label(lq);
        if (restraints_) {
            // The middle atom is the vertex: the first line is I-P-Q with the angle at P, the
            // second I-Q-P with the angle at Q. The angle at the central atom itself goes only to
            // the CIF loop.
            auto line = [&](const std::string& l2, const std::string& d2, const std::string& l3,
                            const std::string& d3, const Neighbour& m2, const Neighbour& m3,
                            float angle, float sigma) {
                return detail::Label_Field(li, li, 4) + " " + detail::Label_Field(d2, l2, 4) + " " +
                       detail::Label_Field(d3, l3, 4) + " " +
                       Format_Text("(i3,i4,1x,3f8.4,1x,3f8.4,2f7.2)", Itnum(m2.op), Itnum(m3.op),
                                   m2.full, m3.full, angle, sigma);
            };
            Write_Line(unit_, line(lp, dp, lq, dq, p, q, a_p, s_p));
            Write_Line(unit_, line(lq, dq, lp, dp, q, p, a_q, s_q));
            // Builds the same I-P-Q order as an instruction line. The central atom carries no site
            // code because it stands at its listed position; the two neighbours are images and
            // need one.
            auto afix = [&](const std::string& l2, const std::string& d2, const Neighbour& m2,
                            const std::string& l3, const std::string& d3, const Neighbour& m3,
                            float angle, float sigma) {
                std::string text =
                    Format_Text("(a,2f9.3,a)", "AFIX ", angle, sigma,
                                "  " + std::string(Trimmed(li)) + " " +
                                    std::string(Trimmed(detail::Label_Field(d2, l2, 5))));
                text += Site_Code(m2.op, m2.translation) + " " +
                        std::string(Trimmed(detail::Label_Field(d3, l3, 5))) +
                        Site_Code(m3.op, m3.translation);
                return std::string(Trimmed(text));
            };
            const std::string first = afix(lp, dp, p, lq, dq, q, a_p, s_p);
            const std::string second = afix(lq, dq, q, lp, dp, p, a_q, s_q);
            // The first two lines are stored without being compared with each other; from then on
            // every line has to pass Keep_Afix.
            if (afix_.empty()) {
                afix_ = {first, second};
                afix_heads_ = {first, second};
            } else {
                Keep_Afix(first);
                Keep_Afix(second);
            }
        }
        // Angles of 45 degrees or less at the central atom are left out of the CIF loop, though
        // their restraint lines above are still written.
        if (cif_ && a_i > 45.0f) {
            const std::string di = detail::Display_Label(li);
            // The order P, centre, Q matches the loop's labels 1, 2, 3, and the two codes that
            // follow belong to labels 1 and 3. The closing "?" fills the publication flag.
            angles_.push_back(detail::Label_Field(dp, lp, 4) + " " +
                              detail::Label_Field(di, li, 4) + " " +
                              detail::Label_Field(dq, lq, 5) + Value_Sigma(a_i, s_i).substr(0, 12) +
                              " " + std::string(Trimmed(Cif_Code(p.op, p.translation))) + " " +
                              std::string(Trimmed(Cif_Code(q.op, q.translation) + " ?")));
        }
    }

    // Call once, after the last atom. It closes the restraints unit, but the CIF unit, which this
    // class does not open either, is left to the caller.
    void Finish() {
        if (restraints_) Close_Restraints();
        if (cif_) Close_Cif();
    }

  private:
    // The table line and the DFIX line of one distance, stored together so that both printed lists
    // have the same order and the same count.
    struct Restraint {
        std::string line, dfix;
    };

    // Operators count from 1 and the vector from 0. Valid only once Open_Restraints has filled
    // itnum_, hence the calls under restraints_.
    int Itnum(int op) const { return itnum_[static_cast<std::size_t>(op - 1)]; }

    void Open_Restraints(int unit, std::optional<std::string_view> file) {
        const std::string name(file ? Trimmed(*file) : Default_Restraints_File);
        runtime::Open_Options options;
        // An existing file of that name is overwritten.
        options.status = runtime::File_Status::Replace;
        options.action = runtime::File_Action::Write;
        if (runtime::Open_Unit(unit, name, options) != runtime::IO_OK) {
            // The error is recorded but the run goes on: neighbours, listing and CIF output are
            // still produced, so a caller has to look at the error state even when results are
            // there.
            Set_Geometry_Error(" => Error opening the restraints file: " + name);
            return;
        }
        restraints_ = true;
        unit_ = unit;
        for (const char* line :
             {" FILE with lines for soft distance and angle constraints (restraints).",
              " It is intended to help editing ZID files with restraints by pasting, ",
              " after correcting the values as wished, to the appropriate lines.  ",
              " Lines with repeated identical distances have been excluded because symmetry ",
              " already force a hard constraint.",
              " Accidental coincidences have also been excluded, check that in list of distances! ",
              "", " Warning! ", " Symmetry constrained angles have not been eliminated,",
              " this has to be performed by hand!", ""})
            Write_Line(unit_, line);
        // The reference numbers are looked up for their value only: the symmetry module's
        // error state stays as the caller left it.
        Scoped_Restore<Error_State> keep(Symmetry_Error_State);
        // The reference rotations searched are numbers 25 to 36 for a hexagonal group and 1 to 24
        // otherwise.
        const int first = group_.Hexagonal ? 25 : 1, last = group_.Hexagonal ? 36 : 24;
        // The same bound as the operator loop of Print_Distances_Restraints, so an operator that
        // can yield a neighbour has its entry in itnum_. Change both together.
        const int ops = std::min(group_.Multiplicity, group_.Operators.size());
        for (int op = 1; op <= ops; ++op) {
            int position = 0;
            Find_Ref_Rotation(group_.Operators(op).Rotation, first, last, position);
            // One entry is added per operator whatever the lookup gives, as skipping one would
            // shift the numbers of all later operators.
            itnum_.push_back(position);
        }
    }

    void Open_Cif(int unit) {
        cif_ = true;
        cif_unit_ = unit;
        const std::string system(Trimmed(group_.Crystal_System));
        // Bounded by the texts present, which need not be as many as the multiplicity.
        const int ops = std::min(group_.Multiplicity, group_.Operator_Texts.size());
        std::vector<std::string> lines = {
            " ",
            Cif_Rule,
            "#                      UNIT CELL INFORMATION                                  #",
            Cif_Rule,
            "_symmetry_cell_setting                " + (system.empty() ? "?" : system),
            "_symmetry_space_group_name_H-M       '" + std::string(Trimmed(group_.HM_Symbol)) + "'",
            "_symmetry_space_group_name_Hall      '" + std::string(Trimmed(group_.Hall_Symbol)) +
                "'",
            " ",
            "loop_",
            "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'"};
        for (int op = 1; op <= ops; ++op)
            lines.push_back("'" + std::string(Trimmed(group_.Operator_Texts(op))) + "'");
        lines.insert(
            lines.end(),
            {" ", Cif_Rule,
             "#                       MOLECULAR GEOMETRY                                    #",
             Cif_Rule});
        for (const std::string& line : lines) Write_Line(cif_unit_, line);
    }

    void Keep_Restraint(const std::string& li, const std::string& lk, const Neighbour& n) {
        // The key uses the distance as printed, to four decimals, so 1.54321 and 1.54324 both
        // become 1.5432 and count as one. This also merges distances that agree only by chance
        // between atoms of the same labels.
        const std::string printed = Format_Text("(2f7.4)", n.d, n.s);
        const std::string l1(Trimmed(li)), l2(Trimmed(lk));
        // A repeat has the two labels, in either order, and the printed distance and deviation.
        const std::string key = std::min(l1, l2) + '\n' + std::max(l1, l2) + '\n' + printed;
        // The first occurrence wins, and with it the operator and translation shown in both lists.
        if (!restraint_keys_.insert(key).second) return;
        Restraint r;
        r.line = detail::Label_Field(li, li, 4) + "  " + detail::Label_Field(lk, lk, 4) +
                 Format_Text("(i5,3f10.5,5x,a)", Itnum(n.op), n.full, printed);
        // The site code is attached directly to the second label, after trimming, so that it reads
        // as part of that atom's name. The first atom is the centre and needs none.
        r.dfix = std::string(Trimmed(
                     Format_Text("(a,2f9.5,a)", "DFIX ", n.d, n.s, "  " + l1 + "  " + l2))) +
                 Site_Code(n.op, n.translation);
        kept_.push_back(std::move(r));
    }

    // A line is a repeat when a kept line begins with its characters up to its first "_" (all
    // of them when it has none). Kept lines beginning so follow that head in sorted order.
    void Keep_Afix(const std::string& line) {
        // In "AFIX 109.500 0.100 C1 O1_3.555 O2_1.555" the head ends at "O1_". A later line with
        // the same angle, deviation, centre and second label is therefore dropped, even if O1's
        // operator or the third atom differs.
        const std::size_t under = line.find('_');
        const std::string head =
            line.substr(0, under == std::string::npos ? line.size() : under + 1);
        // One lookup is enough: if the first entry not below the head does not begin with it, no
        // entry does.
        const auto next = afix_heads_.lower_bound(head);
        if (next != afix_heads_.end() && next->compare(0, head.size(), head) == 0) return;
        afix_heads_.insert(line);
        afix_.push_back(line);
    }

    // The lead stands outside the padded width, so table lines with two leading blanks are at
    // least 134 characters long.
    void Write_Kept(const std::string& text, std::string_view lead = "") {
        Write_Line(unit_,
                   std::string(lead) + Padded(text, std::max(Kept_Line_Length, text.size())));
    }

    // The counts are known only now, which is why the lists were held back: each total is printed
    // ahead of its lines.
    void Close_Restraints() {
        const int count = static_cast<int>(kept_.size());
        Write_Formatted(unit_, "(/,a,i5)", "=> Total number of independent distances: ", count);
        Write_Line(unit_, "   List of possible restraints: ");
        Write_Line(unit_, "");
        Write_Line(unit_, " At1   At2  ITnum     T1        T2        T3          DIST   SIGMA");
        for (const Restraint& r : kept_) Write_Kept(r.line, "  ");
        Write_Line(unit_, "");
        Write_Line(unit_, "   ========================================= ");
        Write_Line(unit_, "   List of possible restraints in QKF format ");
        Write_Line(unit_, "   ========================================= ");
        Write_Line(unit_, "");
        Write_Formatted(unit_, "(/,a,i5)",
                        "=> Total number of independent distance restraints: ", count);
        for (const Restraint& r : kept_) Write_Kept(r.dfix);
        Write_Formatted(unit_, "(/,a,i5)", "=> Total number of possible angle restraints: ",
                        static_cast<int>(afix_.size()));
        for (const std::string& f : afix_) Write_Kept(f);
        runtime::Close_Unit(unit_);
    }

    void Close_Cif() {
        // A CIF loop must have at least one row of values, so the header is written only when
        // there are rows; the same holds for the angles below.
        if (!bonds_.empty()) {
            for (const char* line : {"loop_", "   _geom_bond_atom_site_label_1",
                                     "   _geom_bond_atom_site_label_2", "   _geom_bond_distance",
                                     "   _geom_bond_site_symmetry_2", "   _geom_bond_publ_flag"})
                Write_Line(cif_unit_, line);
            for (const std::string& b : bonds_) Write_Line(cif_unit_, Trimmed(b));
        }
        if (!angles_.empty()) {
            for (const char* line :
                 {"", "loop_", "   _geom_angle_atom_site_label_1",
                  "   _geom_angle_atom_site_label_2", "   _geom_angle_atom_site_label_3",
                  "   _geom_angle", "   _geom_angle_site_symmetry_1",
                  "   _geom_angle_site_symmetry_3", "   _geom_angle_publ_flag"})
                Write_Line(cif_unit_, line);
            for (const std::string& a : angles_) Write_Line(cif_unit_, Trimmed(a));
        }
    }

    // Held by reference: the space group and the atom list must outlive this object.
    const SpaceGroup_Record& group_;
    const Atom_List_Record& atoms_;
    bool restraints_ = false;
    bool cif_ = false;
    int unit_ = 0;
    int cif_unit_ = 0;
    // Entry op - 1 holds the reference rotation number of operator op.
    std::vector<int> itnum_;
    std::vector<Restraint> kept_;
    std::set<std::string> restraint_keys_;
    std::vector<std::string> afix_;
    // Holds whole kept lines, not just their heads, sorted for the prefix search. afix_ has the
    // same lines in the order found, which is the order printed, so an addition must go to both.
    std::set<std::string> afix_heads_;
    std::vector<std::string> bonds_;
    std::vector<std::string> angles_;
};

}  // namespace

// With v = M dx and d = |v|, the derivative of d by a parameter is (dM/dp dx).v / d. The loops sum
// squares without the 1/d, which is applied once at the end. Errors are taken as independent.
// Example: edge 10 along x with deviation 0.01, dx = (0.1, 0, 0), both x deviations 0.001, no
// others: d = 1, the edge adds 0.001 squared and each end 0.01 squared, so sigma is about 0.0142.
void Calc_Distance_Sigma(const Cell_Type& cell, const Array<float, 3>& derivatives, const Vec3& x0,
                         const Vec3& x1, const Vec3& s0, const Vec3& s1, float& d, float& sigma) {
    const Vec3 dx = Difference(x1, x0);
    Vec3 v;
    for (int i = 1; i <= 3; ++i)
        v(i) = cell.Cr_Orth_cel(i, 1) * dx(1) + cell.Cr_Orth_cel(i, 2) * dx(2) +
               cell.Cr_Orth_cel(i, 3) * dx(3);
    d = std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
    float sum = 0.0f;
    for (int p = 1; p <= 6; ++p) {
        float g = 0.0f;
        for (int i = 1; i <= 3; ++i)
            g += (derivatives(i, 1, p) * dx(1) + derivatives(i, 2, p) * dx(2) +
                  derivatives(i, 3, p) * dx(3)) *
                 v(i);
        // Parameters 1 to 3 are the cell lengths and 4 to 6 the angles, whose deviations are
        // turned from degrees into radians to match the derivatives.
        const float sp =
            p <= 3 ? cell.Lengths_Std(p) : static_cast<float>(cell.Angles_Std(p - 3) * Deg_To_Rad);
        sum += (g * sp) * (g * sp);
    }
    for (int l = 1; l <= 3; ++l) {
        // This is d times the derivative of d by fractional coordinate l. The two ends have
        // opposite signs, which squaring removes, so one q serves both.
        const float q = cell.Cr_Orth_cel(1, l) * v(1) + cell.Cr_Orth_cel(2, l) * v(2) +
                        cell.Cr_Orth_cel(3, l) * v(3);
        sum += (q * s0(l)) * (q * s0(l)) + (q * s1(l)) * (q * s1(l));
    }
    // Coincident points have no direction to differentiate along; they get 0 instead of a division
    // by zero.
    sigma = d > 0.0f ? std::sqrt(sum) / d : 0.0f;
}

// The standard deviation, in degrees, of the angle at apex between the arms to e1 and e2; the
// deviations come in the same order as the points. It returns 0 where the angle has no usable
// gradient: an arm of zero length, or arms that are collinear.
float Calc_Angle_Sigma(const Cell_Type& cell, const Array<float, 3>& derivatives, const Vec3& apex,
                       const Vec3& e1, const Vec3& e2, const Vec3& s_apex, const Vec3& s1,
                       const Vec3& s2) {
    const Vec3 f1 = Difference(e1, apex), f2 = Difference(e2, apex);
    const DVec3 u = Cartesian(cell.Cr_Orth_cel, f1), w = Cartesian(cell.Cr_Orth_cel, f2);
    const double lu = std::sqrt(Dot(u, u)), lw = std::sqrt(Dot(w, w));
    // Written as a negated comparison so that a length that is not a number also ends here.
    if (!(lu > 0.0) || !(lw > 0.0)) return 0.0f;
    const double c = Dot(u, w) / (lu * lw);
    const DVec3 cross{
        {u(2) * w(3) - u(3) * w(2), u(3) * w(1) - u(1) * w(3), u(1) * w(2) - u(2) * w(1)}};
    // The sine comes from the cross product, since the square root of 1 - c*c loses its digits
    // near 0 and 180 degrees. The gradients divide by it, hence the limit just below.
    const double s = std::sqrt(Dot(cross, cross)) / (lu * lw);
    if (s < 1.0e-6) return 0.0f;
    // Gradients of the angle (radians) with respect to the two Cartesian bond vectors.
    DVec3 gu, gw;
    for (int i = 1; i <= 3; ++i) {
        // The derivative of arccos(c) is -dc/s, and c changes with u by (w/|w| - c u/|u|) / |u|.
        // For u = (1, 0, 0) and w = (0, 2, 0), c = 0 and s = 1, so gu = (0, -1, 0): moving u
        // towards w closes the angle. For the longer arm gw = (-0.5, 0, 0), half as sensitive.
        gu(i) = -(w(i) / lw - c * u(i) / lu) / (lu * s);
        gw(i) = -(u(i) / lu - c * w(i) / lw) / (lw * s);
    }
    double sum = 0.0;
    for (int p = 1; p <= 6; ++p) {
        double g = 0.0;
        // A cell parameter moves both arms at once, so their effects are added before squaring;
        // squaring them apart would lose the cancellation between them.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                g += derivatives(i, j, p) * (gu(i) * f1(j) + gw(i) * f2(j));
        const double sp = p <= 3 ? cell.Lengths_Std(p) : cell.Angles_Std(p - 3) * Deg_To_Rad;
        sum += (g * sp) * (g * sp);
    }
    for (int l = 1; l <= 3; ++l) {
        double g1 = 0.0, g2 = 0.0;
        for (int i = 1; i <= 3; ++i) {
            g1 += cell.Cr_Orth_cel(i, l) * gu(i);
            g2 += cell.Cr_Orth_cel(i, l) * gw(i);
        }
        // The two end atoms vary independently. A shift of the apex changes both arms by its
        // negative, so its derivative is -(g1 + g2), and the sign goes with the square.
        sum += (g1 * s1(l)) * (g1 * s1(l)) + (g2 * s2(l)) * (g2 * s2(l)) +
               ((g1 + g2) * s_apex(l)) * ((g1 + g2) * s_apex(l));
    }
    return static_cast<float>(std::sqrt(sum) * Deg_Per_Rad);
}

// Clears the geometry error first, so on return it tells only of this call. The listing needs a
// unit above 0, while the other two outputs are on whenever a unit is given. Angles use only
// neighbours already found, so a dangl larger than dmax brings in no further atoms.
void Print_Distances_Restraints(float dmax, float dangl, const Cell_Type& cell,
                                const SpaceGroup_Record& space_group, const Atom_List_Record& atoms,
                                std::optional<int> listing_unit, std::optional<int> restraints_unit,
                                std::optional<int> cif_unit,
                                std::optional<std::string_view> restraints_file) {
    Clear_Geometry_Error();
    // Checked before anything is allocated or opened, because the loops index the atoms up to this
    // count.
    if (atoms.Atom_Count > atoms.Atoms.size()) {
        Set_Geometry_Error(" => The atom list counts more atoms than it holds");
        return;
    }
    const int n = std::max(atoms.Atom_Count, 0);
    const int ops = std::min(space_group.Multiplicity, space_group.Operators.size());
    int slots = 0;
    // Sets slots, the number of neighbours one atom can store; the scan below must never write
    // past it.
    Allocate_Coordination_Arrays(atoms, space_group.Multiplicity, dmax, slots);
    if (Geometry_Error) return;
    // A reference to the shared record, so the neighbour tables remain available to the caller
    // after the return.
    Coordination_Record& c = Coordination_Arrays;

    // Derivatives in the frame of the cell's own matrix, so that they differentiate the
    // Cartesian vectors that the distances are formed from.
    Array<float, 3> de;
    {
        Scoped_Restore<Error_State> keep(Metrics_Error_State);
        Calc_Orth_Matrix_Derivatives(cell, de, cell.Cartesian_Letter);
    }
    // Construction opens the restraints file and writes the headings, so it comes after the checks
    // that can return early.
    Geometry_Outputs outputs(space_group, atoms, restraints_unit, cif_unit, restraints_file);
    const bool listing = listing_unit && *listing_unit > 0;
    const int lu = listing ? *listing_unit : 0;
    const Vec3 h = detail::Plane_Spacings(cell);
    const bool angles = dangl > 0.001f;

    std::vector<Neighbour> found;
    std::vector<Vec3> kept;
    // The inner loop runs over all atoms, the centre included, because an atom can have its own
    // images as neighbours. A pair of listed atoms is thus met from both sides.
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& centre = atoms.Atoms(i);
        const Vec3 x0 = centre.Position, s0 = centre.Position_Std;
        const std::string di = detail::Display_Label(centre.Label);
        if (listing) {
            Write_Formatted(lu, "(/,/,a)", detail::Rule_67);
            Write_Formatted(lu, "(a,f8.4,a,a,3f8.4)", "    Distances less than", dmax,
                            "  to atom: ", di, x0);
            Write_Formatted(lu, "(a,/,/)", detail::Rule_67);
            Write_Formatted(lu, "(/,/,a,/,/)",
                            " Orig. extr. p.equiv.           Distance      x_ext   y_ext   z_ext"
                            "  (tx,ty,tz)     Sym. op.");
        }
        found.clear();
        bool full = false;
        for (int k = 1; k <= n && !full; ++k) {
            const Atom_Record& other = atoms.Atoms(k);
            // Starting from the centre keeps it from being its own neighbour. The list is renewed
            // for each atom k, so two different atoms sharing a site are both reported.
            kept.assign(1, x0);
            const std::string dk = detail::Display_Label(other.Label);
            for (int j = 1; j <= ops && !full; ++j) {
                const Sym_Operator_Record& op = space_group.Operators(j);
                const Vec3 y = Apply_Operator(op, other.Position);
                // The callback returns true to go on, also for an image it passes over, and false
                // only when no slot is left; that result sets full, which ends the loops over
                // operators and atoms.
                full = !detail::Scan_Images(x0, y, h, dmax, [&](const Vec3& x1, const Vec3& t) {
                    // On a special position several operators lead to the same point; only the
                    // first to reach it is kept.
                    if (detail::Near_Kept(x1, kept)) return true;
                    Neighbour m;
                    Calc_Distance_Sigma(cell, de, x0, x1, s0, other.Position_Std, m.d, m.s);
                    if (m.d > dmax || m.d < 0.001f) return true;
                    // Tested after the distance limits, so rejected images use no slot: exactly
                    // slots neighbours fit, and one more within range is the failure.
                    if (static_cast<int>(found.size()) >= slots) return false;
                    kept.push_back(x1);
                    m.position = x1;
                    m.sigma = other.Position_Std;
                    m.translation = t;
                    for (int l = 1; l <= 3; ++l) m.full(l) = t(l) + op.Translation(l);
                    m.op = j;
                    m.atom = k;
                    found.push_back(m);
                    // Counted after the push, so slot s of the shared arrays and found[s - 1]
                    // describe the same neighbour.
                    const int slot = static_cast<int>(found.size());
                    c.Neighbour_Distance(slot, i) = m.d;
                    c.Neighbour_Distance_Sigma(slot, i) = m.s;
                    c.Neighbour_Atom(slot, i) = k;
                    c.Neighbour_Operator(slot, i) = j;
                    for (int l = 1; l <= 3; ++l) c.Neighbour_Translation(l, slot, i) = t(l);
                    if (listing) {
                        const std::string fraction = detail::Translation_Text(t);
                        Write_Formatted(lu, "(a,3i4,a,a,a,a,a,a12,3f8.4,a,t85,a)", " ", i, k, j,
                                        "  (", di, ")-(", dk,
                                        "):", Sized_Text(Value_Sigma(m.d, m.s), 20), x1,
                                        Sized_Text("  " + Padded(fraction, 40), 42),
                                        detail::Operator_Text(space_group, j));
                    }
                    outputs.Bond(i, m);
                    return true;
                });
            }
        }
        // A cut-off list would look complete, so this atom's count is set to 0 and the run ends.
        // Atoms already done keep their counts.
        if (full) {
            c.Neighbour_Count(i) = 0;
            Set_Geometry_Error(" => Too many distances around atom: " + di);
            return;
        }
        const int count = static_cast<int>(found.size());
        // Stored before the angle step, which is skipped altogether when dangl is 0.001 or less.
        c.Neighbour_Count(i) = count;
        if (!angles) continue;

        if (listing) {
            Write_Formatted(lu, "(/,/,a)", detail::Rule_55);
            Write_Formatted(lu, "(a,a,3f8.4)", "   -  Angles around atom: ", di, x0);
            Write_Formatted(lu, "(a,/)", detail::Rule_55);
        }
        outputs.Before_Angles(i);
        for (int p = 1; p <= count; ++p) {
            const Neighbour& np = found[static_cast<std::size_t>(p - 1)];
            if (np.d < 0.001f || np.d > dangl) continue;
            // Starting after p takes each pair once and never pairs a neighbour with itself.
            for (int q = p + 1; q <= count; ++q) {
                const Neighbour& nq = found[static_cast<std::size_t>(q - 1)];
                if (nq.d < 0.001f || nq.d > dangl) continue;
                float dpq = 0.0f, spq = 0.0f;
                Calc_Distance_Sigma(cell, de, nq.position, np.position, nq.sigma, np.sigma, dpq,
                                    spq);
                // Two atoms on the same site form no triangle, and the angle at Q would divide by
                // this distance.
                if (dpq < 0.0001f) continue;
                const float dp = np.d, dq = nq.d;
                // The cosine rule written with ratios. For dp = dq = 1 and dpq = 1.41421 the
                // bracket is 1 + 1 - 2 = 0, so the angle at the centre is 90; the one at Q has
                // cosine 0.7071, which is 45.
                const float a_i = Arccos_Deg(0.5f * (dp / dq + dq / dp - dpq * dpq / dp / dq));
                const float a_q = Arccos_Deg(0.5f * (dpq / dq + dq / dpq - dp * dp / dpq / dq));
                // Taken as the remainder, so the three angles add up to 180; in the example it is
                // 45.
                const float a_p = 180.0f - a_i - a_q;
                // The vertex goes first in each of the three calls, with its deviation first among
                // the deviations. The deviation at P is worked out in full, since the errors of
                // the other two angles are not independent and could not simply be combined.
                const float s_i = Calc_Angle_Sigma(cell, de, x0, np.position, nq.position, s0,
                                                   np.sigma, nq.sigma);
                const float s_q = Calc_Angle_Sigma(cell, de, nq.position, x0, np.position, nq.sigma,
                                                   s0, np.sigma);
                const float s_p = Calc_Angle_Sigma(cell, de, np.position, x0, nq.position, np.sigma,
                                                   s0, nq.sigma);
                if (listing) {
                    const std::string dlp = detail::Display_Label(atoms.Atoms(np.atom).Label);
                    const std::string dlq = detail::Display_Label(atoms.Atoms(nq.atom).Label);
                    Write_Formatted(lu, "(/,a,3a21)", "     Atm-1   Atm-2   Atm-3           ",
                                    Sized_Text(" d12 =" + Value_Sigma(dp, np.s), 26),
                                    Sized_Text("  d23 =" + Value_Sigma(dq, nq.s), 27),
                                    Sized_Text("   d13 =" + Value_Sigma(dpq, spq), 28));
                    const char* angle_line = "(a,a,a,a,a,a,a,a12)";
                    // The middle label is the vertex in these three lines: the centre, then Q,
                    // then P.
                    Write_Formatted(lu, angle_line, "    (", dlp, ")-(", di, ")-(", dlq,
                                    "):", Sized_Text(Value_Sigma(a_i, s_i), 20));
                    Write_Formatted(lu, angle_line, "    (", di, ")-(", dlq, ")-(", dlp,
                                    "):", Sized_Text(Value_Sigma(a_q, s_q), 20));
                    Write_Formatted(lu, angle_line, "    (", di, ")-(", dlp, ")-(", dlq,
                                    "):", Sized_Text(Value_Sigma(a_p, s_p), 20));
                    Write_Formatted(lu, "(a,a,a,3f9.5,a,a,a,3f9.5)", "         (", dlp,
                                    ") :", np.position, "  (", dlq, ") :", nq.position);
                }
                // The angles are passed in the order centre, P, Q, not in the order centre, Q, P
                // in which they were computed and listed.
                outputs.Angle(i, np, nq, a_i, s_i, a_p, s_p, a_q, s_q);
            }
        }
    }
    // Reached only when every atom has been processed; the collected restraints and the CIF loops
    // are written here.
    outputs.Finish();
}

}  // namespace quarnel
