// Twin laws: the TWIN block of the control file, its report, the direct and inverse matrix of
// every domain acting on (hkl), the domain search of one reflection and the bisecting angles.
#include <algorithm>
#include <cmath>

#include "crystal/cell_conversions.h"
#include "crystal/reflection_equivalence.h"
#include "frontend/keyword_values.h"
#include "messages/messages.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "redumo.h"

namespace redumo {

namespace rt = quarnel::runtime;

namespace {

// Parses into a temporary vector and copies only when the whole list was read, so out keeps its
// old contents on failure. The caller provides room for n floats.
bool Read_Reals(std::string_view value, float* out, int n) {
    std::vector<float> v(static_cast<std::size_t>(n));
    if (quarnel::frontend::Read_Whole_List(value, v) != rt::IO_OK) return false;
    std::copy(v.begin(), v.end(), out);
    return true;
}

// Takes nine numbers row by row, so v[5], the sixth number of a line, becomes m(2,3). The matrix
// counts from 1 and the array from 0.
Mat3 Rows_Matrix(const float* v) {
    Mat3 m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) m(i, j) = v[3 * (i - 1) + j - 1];
    return m;
}

// The matrices are written whole: an inverse or a product the run forms can be of any size.
void Matrix_Rows(int unit, const Mat3& m, int blanks) {
    for (int i = 1; i <= 3; ++i)
        rt::Write_Line(unit, std::string(static_cast<std::size_t>(blanks), ' ') +
                                 rt::Format_Text_Whole("(3f10.5)", m(i, 1), m(i, 2), m(i, 3)));
}

// Whether the matrix has an inverse with finite entries, as every matrix of the law needs.
bool Invertible(const Mat3& m) {
    // The entries and the determinant are tested separately, because either can leave single
    // precision alone. A diagonal of three values 1e-20 has finite entries, but its determinant of
    // 1e-60 underflows to 0 and the matrix is refused.
    const Mat3 inverse = quarnel::Cofactor_Inverse_3x3(m);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (!std::isfinite(inverse(i, j)) || !std::isfinite(m(i, j))) return false;
    // Expansion along the first row. The test for exactly 0 also catches products that
    // underflowed, and the one for finiteness catches those that overflowed.
    const float det = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) -
                      m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                      m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
    return std::isfinite(det) && det != 0.0f;
}

// Pads each line with blanks up to width, which counts the nine blanks of the indent. A line
// already longer than width is written uncut.
void Explanation(int unit, std::initializer_list<const char*> lines, std::size_t width) {
    for (const char* l : lines) {
        std::string s = std::string(9, ' ') + l;
        if (s.size() < width) s.resize(width, ' ');
        rt::Write_Line(unit, s);
    }
}

}  // namespace

// An error in the block is reported as the twin law's reader does, and then ends the run: a
// reduction with half a twin law would be a wrong one.
void Read_Twin_Laws(int unit) {
    Twin_Law_State& tw = State.Twin;
    // The count restarts with every block read, as the domain lines below only ever add to it.
    tw.N_Domains = 0;
    int trf_line = 0;
    std::string line;
    while (Next_Control_Line(unit, line)) {
        line = std::string(quarnel::Trimmed_Both(line));
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        // The keyword is the first eight characters of the trimmed line and the value is all that
        // follows, its leading blank included: "TWIN_typ 4" gives "TWIN_typ" and " 4". A shorter
        // line gives an empty value.
        const std::string key = line.substr(0, std::min<std::size_t>(line.size(), 8));
        const std::string value = line.size() > 8 ? line.substr(8) : std::string();
        // Reports the item, then stops with its place in the control file. The callers go on to
        // use the value right after this call, so they depend on Stop ending the run.
        auto fail = [](const char* item) {
            quarnel::Report_Error(std::string(" => Error reading the TWIN law file, item: ") +
                                  item);
            Stop(" => The twin law cannot be used: " + Control_Place(item));
        };
        float v[9];
        // Fills v with n numbers, refuses values that are not finite, and for nine numbers also a
        // matrix without an inverse. The inverse is demanded here because the final matrices are
        // later built by inverting the given ones.
        auto read = [&](const char* item, int n) {
            if (!Read_Reals(value, v, n)) fail(item);
            Check_Finite(v, n, Control_Place(item) + ": " + std::string(quarnel::Trimmed(line)));
            if (n == 9 && !Invertible(Rows_Matrix(v)))
                Stop(" => The matrix of " + Control_Place(item) +
                     " has no inverse (its determinant is 0 or beyond single precision): " +
                     std::string(quarnel::Trimmed(line)));
        };
        if (key == "TWIN_nam") {
            tw.Name = value.substr(0, std::min<std::size_t>(value.size(), 80));
        } else if (key == "TWIN_typ") {
            int t = 0;
            if (quarnel::frontend::Read_Whole_List(value, t) != rt::IO_OK) fail("TWIN_typ");
            if (t < 1 || t > 4) {
                quarnel::Report_Error(" => Illegal TWIN_typ: It should be 1,2 or 3!");
                Stop(" => The twin law cannot be used: " + Control_Place("TWIN_typ"));
            }
            tw.Type = t;
            // In type 4 the first domain is the reference and has no line of its own, so the count
            // starts at 1 and the first TWIN_rot fills domain 2. The TWIN_typ line has to stand
            // before the rotations, since it sets the count back to 1.
            if (t == 4) tw.N_Domains = 1;
        } else if (key == "TWIN_trf") {
            tw.T_Given = true;
            // Kept for the message after the loop, when the current control line has moved past
            // this one.
            trf_line = State.Control_Line;
            read("TWIN_trf", 9);
            tw.T = Rows_Matrix(v);
        } else if (key == "TWIN_rot" || key == "TWIN_mat") {
            const bool rot = key == "TWIN_rot";
            ++tw.N_Domains;
            // The limit is tested before the count serves as an index, so a domain too many never
            // writes past the arrays.
            if (tw.N_Domains > Max_Domains) {
                quarnel::Report_Error(" => Too many twin domains: the limit is 24");
                tw.N_Domains = Max_Domains;
                Stop(" => The twin law cannot be used: " + Control_Place(key));
            }
            // Domains are numbered from 1 in the listing and stored from 0: domain n sits at index
            // n - 1 in every array of the law.
            const int n = tw.N_Domains - 1;
            if (rot) {
                // Four numbers: the three components of the axis, then the angle. The matrix is
                // formed at once, so the report and the final matrices only read it.
                read("TWIN_rot", 4);
                tw.Rotation_Axis[n] = {{v[0], v[1], v[2]}};
                tw.Rotation_Angle[n] = v[3];
                tw.Rotation_Matrix[n] =
                    quarnel::Calc_Axis_Rotation_Matrix(tw.Rotation_Axis[n], v[3]);
            } else {
                read("TWIN_mat", 9);
                tw.Domain_Matrix[n] = Rows_Matrix(v);
            }
        } else if (key == "TWIN_ubm") {
            tw.UB_Given = true;
            read("TWIN_ubm", 9);
            tw.UB = Rows_Matrix(v);
        } else if (key == "TWIN_mac") {
            tw.Instrument = value.substr(0, std::min<std::size_t>(value.size(), 6));
        } else if (key == "TWIN_spg") {
            // Runs of blanks are reduced before the cut to 20 characters, so extra spacing in the
            // control file does not use up the room of the symbol.
            tw.Twin_SpG_Symbol = quarnel::Single_Blanks(value).substr(0, 20);
            tw.SpG_Line = State.Control_Line;
            tw.SpG_Given = true;
        } else if (key == "TWIN_end") {
            // Leaves the reading loop. A control file that ends without TWIN_end leaves it too,
            // and the law counts as read in both cases.
            break;
        } else {
            Warn_Unread_Line(line);
        }
    }
    // The listing writes the UB matrix transformed by the matrix of TWIN_trf and its inverse.
    if (tw.UB_Given && tw.T_Given && !Invertible(Mat_Mul(tw.UB, tw.T)))
        Stop(" => The UB matrix transformed by TWIN_trf, file " + State.Settings.Control_File_Name +
             ", line " + std::to_string(trf_line) + ", has no inverse in single precision");
    tw.Twin_Read = true;
}

// Does more than print: it transforms the UB matrix, replaces the input domain matrices by those
// acting on (hkl) and stores their inverses, which Find_Twin_Domains needs. The work is done in
// place, so it belongs once after each reading; a second call would multiply UB by T again and
// take final matrices for input.
void Write_Twin_Laws(int unit, const Cell_Type* cell) {
    Twin_Law_State& tw = State.Twin;
    if (!tw.Twin_Read) return;
    auto line = [unit](std::string_view s) { rt::Write_Line(unit, s); };
    line("");
    line("    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS");
    line("    ------------------------------------------");
    line("");
    line(" => Name of the twin-law: " + std::string(quarnel::Trimmed(tw.Name)));
    if (tw.Type >= 1 && tw.Type <= 4)
        line(" => Type of the twin-law:  TWIN_typ=" + std::to_string(tw.Type) + " ");
    switch (tw.Type) {
        case 1:
            Explanation(unit,
                        {"The domains contributing to an observation have indices",
                         "obtained from the input (h,k,l) by multiplying the vector",
                         "(hkl) by the matrix P, so (hkl)n = P (hkl) {n=1, ndomains}",
                         "The domains contributing to each observation are those that",
                         "give integer indices (hkl)n after applying the matrix P.",
                         "The new indices are (hkl)n."},
                        70);
            break;
        case 2:
            Explanation(unit,
                        {"The input indices are given w.r.t. the super-lattice. It is",
                         "supposed that a sub-lattice exist and the orientation of the",
                         "superlattice could have different orientational domains.",
                         "Each domain is entered as a matrix relating the superlattice",
                         "direct cell to the parent sub-lattice."},
                        71);
            break;
        case 3:
            Explanation(unit,
                        {"The input indices correspond to the first domain. The orientation",
                         "of the first domain with respect to a cartesian frame is given",
                         "by the user as well as for the other domains.",
                         "Each domain is given by the orientation in the Cartesian frame"},
                        75);
            Explanation(unit, {"of each cell parameter a, b, c. Only the direction is needed."},
                        76);
            break;
        case 4:
            Explanation(unit,
                        {"The input indices correspond to the first domain. The orientation",
                         "of the n-domain (n/=1) is obtained by a rotation matrix for which",
                         "only the direction in the Busing-Levy cartesian frame attached to the",
                         "crystal and the value of the angle are given. The program calculates",
                         "the Cartesian vectors  z1(n)= U R(n) B h for h indices corresponding to",
                         "all equivalent reflections plus those that have a close value of",
                         "d-spacing. If |z1(n)-z1(1)| < delta the corresponding indices may",
                         "contribute to the total intensity."},
                        81);
            line(std::string(10, ' '));
            break;
        default:
            break;
    }
    // The same 0.001 stands in the setting and in the line reporting it, so the two have to be
    // changed together.
    quarnel::Set_Algebra3D_Tolerance(0.001f);
    line(" => Epsilon for real/integer comparisons set to: " + rt::Format_Text("(f6.3)", 0.001f));
    line(" => Number of matrices describing the twin-law: " +
         rt::Format_Text("(i3)", tw.N_Domains));
    const int nd = tw.N_Domains;
    if (tw.Type == 4) {
        // Starts at 2 because domain 1 of this type has neither axis nor angle.
        for (int n = 2; n <= nd; ++n) {
            const Vec3& ax = tw.Rotation_Axis[n - 1];
            line("");
            line(" => Input axis and angle for domain Number: " + rt::Format_Text("(i3)", n));
            line("            [uvw]=[" + rt::Format_Text_Whole("(3f10.5)", ax(1), ax(2), ax(3)) +
                 "]   ang=" + rt::Format_Text_Whole("(f10.1)", tw.Rotation_Angle[n - 1]));
            line("    Rotation matrix: ");
            Matrix_Rows(unit, tw.Rotation_Matrix[n - 1], 19);
        }
    } else {
        for (int n = 1; n <= nd; ++n) {
            line(" => Input matrix for domain Number: " + rt::Format_Text("(i3)", n));
            Matrix_Rows(unit, tw.Domain_Matrix[n - 1], 19);
        }
    }
    if (tw.UB_Given) {
        line("");
        line("");
        line(" => Input UB-Matrix:   ");
        Matrix_Rows(unit, tw.UB, 19);
        if (tw.T_Given) {
            line(" => Transformation Matrix:   ");
            Matrix_Rows(unit, tw.T, 19);
            // T stands on the right, so it acts on the indices before UB does. The product
            // replaces the input matrix, and the later angle calculations work with the
            // transformed one.
            tw.UB = Mat_Mul(tw.UB, tw.T);
            line(" => Transformed UB-Matrix:   ");
            Matrix_Rows(unit, tw.UB, 19);
        }
        // Taken after the transformation, so that it inverts the UB matrix in its final state.
        tw.UB_Inverse = quarnel::Cofactor_Inverse_3x3(tw.UB);
        line(" => Inverse of UB-Matrix:   ");
        Matrix_Rows(unit, tw.UB_Inverse, 19);
    }
    // The final matrices acting on (hkl).
    if (tw.Type == 3 && cell == nullptr) {
        // Type 3 needs the cell to give the axis directions their lengths. Returning here leaves
        // Matrices_Built unset by this call.
        quarnel::Report_Error(" => Error: fow TWIN_typ=3, cell must be given!");
        return;
    }
    if (tw.Type == 4) {
        // Domain n sees the lattice turned by R(n) in the Cartesian frame of UB:
        // D(n) = (UB)^-1 R(n) UB, so that D(1) is the identity.
        Mat3 ub;
        if (tw.UB_Given)
            ub = tw.UB;
        else if (cell != nullptr)
            ub = cell->BL_M;
        else {
            quarnel::Report_Error(
                " => Error: for TWIN_typ=4, a UB matrix or the cell must be given!");
            return;
        }
        // With UB = diag(0.1, 0.2, 0.1) and a turn of 90 degrees carrying x to y, (2,0,0) becomes
        // (0.2,0,0), then (0,0.2,0), then the indices (0,1,0). The reflection (1,0,0) ends at
        // (0,0.5,0), which is no lattice point of that domain.
        const Mat3 ub_inv = quarnel::Cofactor_Inverse_3x3(ub);
        // Set directly instead of through the product, which keeps it free of rounding.
        tw.Domain_Matrix[0] = Mat3::identity();
        for (int n = 2; n <= nd; ++n)
            tw.Domain_Matrix[n - 1] = Mat_Mul(ub_inv, Mat_Mul(tw.Rotation_Matrix[n - 1], ub));
    } else if (tw.Type == 2 && nd >= 1) {
        // D(n) = P(n) P(1)^-1, which refers every domain to the first. The inverse is saved before
        // the loop, whose first pass overwrites P(1).
        const Mat3 p1_inv = quarnel::Cofactor_Inverse_3x3(tw.Domain_Matrix[0]);
        for (int n = 1; n <= nd; ++n)
            tw.Domain_Matrix[n - 1] = Mat_Mul(tw.Domain_Matrix[n - 1], p1_inv);
    } else if (tw.Type == 3 && nd >= 1) {
        // Keeps the direction of each row and gives it the length of the matching cell edge. With
        // a = 5 the row (1,1,0) has length 1.41421, is scaled by 3.53553 and becomes
        // (3.53553,3.53553,0). A row of zeros stays zero instead of dividing by 0.
        auto edges = [cell](const Mat3& p) {
            Mat3 m;
            for (int i = 1; i <= 3; ++i) {
                const float len =
                    std::sqrt(p(i, 1) * p(i, 1) + p(i, 2) * p(i, 2) + p(i, 3) * p(i, 3));
                const float scale = len > 0.0f ? cell->Lengths(i) / len : 0.0f;
                for (int j = 1; j <= 3; ++j) m(i, j) = p(i, j) * scale;
            }
            return m;
        };
        auto transpose = [](const Mat3& a) {
            Mat3 t;
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) t(i, j) = a(j, i);
            return t;
        };
        // With M(n) the scaled rows of domain n, the result is D(n) = (M(n)^-1 GD)^T M(1)^T GR.
        // The factor M(1)^T GR is common to all domains and has to be formed before the loop
        // replaces the first matrix.
        const Mat3 right = Mat_Mul(transpose(edges(tw.Domain_Matrix[0])), cell->GR);
        for (int n = 1; n <= nd; ++n) {
            const Mat3 mn_inv = quarnel::Cofactor_Inverse_3x3(edges(tw.Domain_Matrix[n - 1]));
            tw.Domain_Matrix[n - 1] = Mat_Mul(transpose(Mat_Mul(mn_inv, cell->GD)), right);
        }
    }
    if (tw.Type < 1 || tw.Type > 4) return;
    for (int n = 1; n <= nd; ++n)
        tw.Inverse_Matrix[n - 1] = quarnel::Cofactor_Inverse_3x3(tw.Domain_Matrix[n - 1]);
    // Set only once every direct matrix has its inverse; the error returns above never reach it.
    tw.Matrices_Built = true;
    line(" => Final direct and inverse matrices acting on (hkl): ");
    for (int n = 1; n <= nd; ++n) {
        line(" => Matrices for domain Number: " + rt::Format_Text("(i3)", n));
        const Mat3& d = tw.Domain_Matrix[n - 1];
        const Mat3& v = tw.Inverse_Matrix[n - 1];
        // Each row holds the direct matrix on the left and its inverse on the right.
        for (int i = 1; i <= 3; ++i)
            line(
                std::string(9, ' ') + rt::Format_Text_Whole("(3f10.5)", d(i, 1), d(i, 2), d(i, 3)) +
                std::string(5, ' ') + rt::Format_Text_Whole("(3f10.5)", v(i, 1), v(i, 2), v(i, 3)));
    }
}

void Calc_Bisecting_Angles(const Mat3& ub, const Vec3& h, float wave, float& tth, float& om,
                           float& ch, float& ph, int mode) {
    // All four angles are cleared first, so a null vector or one outside the sphere returns zeros
    // and never a partial setting.
    tth = om = ch = ph = 0.0f;
    Vec3 z = Mat_Vec(ub, h);
    const float s = std::sqrt(z(1) * z(1) + z(2) * z(2) + z(3) * z(3));
    // Also protects the division by s below.
    if (s < 1.0e-5f) return;
    for (int i = 1; i <= 3; ++i) z(i) /= s;
    // Bragg's law with s = 1/d: a wavelength of 1.5 and s = 0.8 give sin(theta) = 0.6, theta =
    // 36.87 and 2theta = 73.74 degrees. Above 1 no angle exists, so the test has to precede the
    // arcsine.
    const float sint = wave * s / 2.0f;
    if (sint > 1.0f) {
        quarnel::Report_Error(" => Reciprocal vector outside resolution sphere!");
        return;
    }
    const float theta = quarnel::Arcsin_Deg(sint);
    om = theta;
    tth = 2.0f * theta;
    quarnel::Polar_Angle(z(2), z(1), ph, true);
    // Chi is the elevation of the vector above the xy plane, phi its direction within that plane.
    quarnel::Polar_Angle(z(3), std::sqrt(z(1) * z(1) + z(2) * z(2)), ch, true);
    // The second setting brings the same vector to the diffraction position: chi = 30, phi = 100
    // becomes 150 and 280, and the wrap below turns 280 into -80.
    if (mode == 2) {
        ch = 180.0f - ch;
        ph = ph + 180.0f;
    }
    for (float* a : {&ph, &ch}) {
        if (*a > 180.0f) *a -= 360.0f;
        if (*a < -180.0f) *a += 360.0f;
    }
    // Moves chi from [-180,-160) to [180,200), so -170 is returned as 190. It has to follow the
    // wrap, which would undo it.
    if (ch >= -180.0f && ch < -160.0f) ch += 360.0f;
}

// Gives for each domain the indices of reflection h and a flag: 1 when the domain contributes, 0
// when it does not, -1 when the space group forbids the reflection. The matrices must have been
// built by Write_Twin_Laws.
void Find_Twin_Domains(const Vec3& h, Vec3 (&hkl)[Max_Domains], int (&flags)[Max_Domains],
                       const float* angles, const quarnel::SpaceGroup_Record* spg) {
    const Twin_Law_State& tw = State.Twin;
    // Both arrays are cleared over their full length, so the entries beyond the last domain read
    // as not contributing.
    std::fill(std::begin(flags), std::end(flags), 0);
    std::fill(std::begin(hkl), std::end(hkl), Vec3{});
    const int nd = std::min(tw.N_Domains, Max_Domains);
    // In type 1 the first domain has to pass the integer test like the others; in the other types
    // it is the input reflection itself and always counts.
    if (tw.Type == 1) {
        for (int n = 1; n <= nd; ++n) {
            hkl[n - 1] = Mat_Vec(tw.Domain_Matrix[n - 1], h);
            if (quarnel::Is_Integral_Vector(hkl[n - 1])) flags[n - 1] = 1;
        }
    } else if (tw.Type >= 2 && tw.Type <= 4 && nd >= 1) {
        hkl[0] = h;
        flags[0] = 1;
        for (int n = nd; n >= 2; --n) {
            hkl[n - 1] = Mat_Vec(tw.Domain_Matrix[n - 1], h);
            if (quarnel::Is_Integral_Vector(hkl[n - 1])) {
                flags[n - 1] = 1;
                continue;
            }
            // Indices that are not integers can still overlap on the detector. Testing that takes
            // a UB matrix and the measured angles; without them the flag stays 0.
            if (!tw.UB_Given || angles == nullptr) continue;
            // The nearest lattice point of domain n is carried back to the indices of the first
            // domain, the ones UB applies to. Its calculated angles can then be compared with the
            // measured ones.
            const Vec3 h1 = Mat_Vec(tw.Inverse_Matrix[n - 1], Rounded(hkl[n - 1]));
            float a[4];
            Calc_Bisecting_Angles(tw.UB, h1, tw.Twin_Wavelength, a[0], a[1], a[2], a[3], 1);
            // 2theta with 2theta, theta with omega, chi with chi, phi with phi.
            const float calc[4] = {a[0], a[1], a[2], a[3]};
            bool close = true;
            // All four differences have to be below Delta. The negated comparison makes a NaN
            // count as not close.
            for (int i = 0; i < 4; ++i)
                if (!(std::abs(calc[i] - angles[i]) < tw.Delta)) close = false;
            if (close) flags[n - 1] = 1;
        }
    }
    // Runs last, over every domain including the first, so -1 replaces whichever flag the search
    // had set.
    if (spg != nullptr)
        for (int n = 1; n <= nd; ++n)
            if (quarnel::Is_Reflection_Absent_Real(hkl[n - 1], *spg)) flags[n - 1] = -1;
}

}  // namespace redumo
