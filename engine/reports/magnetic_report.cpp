/*
 * Prints the magnetic part of a phase's report: domain populations first, then a header, the lines
 * of each listed atom, and last the moment restraints. The flags Jbt, Hel and Isy and the
 * spherical argument select the representation twice, once for the header and once in the atom
 * loop, so both choices have to change together. Values come from Atom_Arrays, while shifts and
 * sigmas come from Atom_Update, so the update of the same phase has to run first. Units 7 and 8
 * follow listing and final, and unit 2 needs final together with Rpa above zero.
 */
#include "engine/reports/magnetic_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/field_integers.h"
#include "engine/io/listing_fields.h"
#include "engine/reports/moment_moduli.h"
#include "engine/reports/report_common.h"
#include "engine/reports/update_results.h"
#include "engine/storage/data_model.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Selects only the header texts; the row layout of an atom is chosen by separate tests in
// Write_Magnetic_Report, whose column order has to match these texts.
enum class Form { Basis, Cartesian, Angles, Spherical, User };

// Listing and summary texts of the header of each representation.
void write_headers(Form form, int phase, bool listing, bool final) {
    const auto& pf = Phase_Flags;
    switch (form) {
        case Form::Basis:
            if (listing)
                Write_Listing(
                    7, "(/,5(a,/))",
                    " =>   Coefficients of basis vectors, shifts, and standard deviations:",
                    " Atom        C1       dC1       sC1       C2       dC2       sC2        C3    "
                    "   "
                    "dC3       sC3",
                    "             C4       dC4       sC4       C5       dC5       sC5        C6    "
                    "   "
                    "dC6       sC6",
                    "             C7       dC7       sC7       C8       dC8       sC8        C9    "
                    "   "
                    "dC9       sC9",
                    "          MPhas     dMPhas   sMPhas");
            if (final) {
                Write_Listing(8, "(/,/,a,/)", " ==>  COEFFICIENTS OF BASIS VECTORS: ");
                Write_Listing(
                    8, "(a)",
                    "  =>  Real(0)-Imaginary(1) indicators of basis functions coefficients");
                // One record of items: the layout's groups take nine basis functions per line.
                const int nb = std::clamp(pf.N_Bas(phase), 0, NBASIS);
                std::string fmt = "(6x,9(a,i1,a,i1,a))";
                std::vector<int> k_of(nb), ind(nb);
                std::string line;
                std::vector<std::string> lines;
                // Builds the indicator lines, closing one after every ninth function and after the
                // last one, so nb = 4 gives a single line closed at k = 4. Only the first line
                // gets the six leading blanks of the layout.
                for (int k = 1; k <= nb; ++k) {
                    line += rt::Format_Text("(a,i1,a,i1,a)", "  C", k, ":",
                                            pf.Basis_Coeff_Kind(phase, k), "  ");
                    if (k % 9 == 0 || k == nb) {
                        lines.push_back((lines.empty() ? std::string(6, ' ') : std::string()) +
                                        line);
                        line.clear();
                    }
                }
                if (lines.empty()) lines.push_back(std::string(6, ' '));
                for (const auto& l : lines) Write_Listing(8, "(a)", l);
                Write_Listing(8, "(a)", " ");
            }
            break;
        case Form::Cartesian:
            if (listing)
                Write_Listing(7, "(2(/,/,a))",
                              " => Magnetic moment parameters, shifts, and standard deviations",
                              " Atom        Mx     dMx    sMx     My     dMy    sMy     Mz     "
                              "dMz    sMz      M         sM   MPhas dMPhas sMPhas");
            if (final)
                Write_Listing(8, "(/,a,/,/,a,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
                              "  Name     Mx   sMx    My    sMy    Mz    sMz       M    sM     "
                              "MPhas   sMPhas");
            break;
        case Form::Angles:
            if (listing)
                Write_Listing(7, "(/,/,a,/,a,/,a)",
                              " => Magnetic moment parameters, shifts, and standard deviations",
                              "  Atom     Mr       dMr       sMr        Mi       dMi       sMi   "
                              "    Chi      dChi      sChi",
                              "          Phi      dPhi      sPhi      Theta     dThet    sTheta "
                              "     Phas    dPhas     sPhas");
            if (final)
                Write_Listing(8, "(/,/,a,/,a,/,a)",
                              " => Magnetic moment parameters and standard deviations",
                              "   Atom       Mr        Mi       Chi       Phi     Theta      Phas",
                              "             sMr       sMi      sChi      sPhi    sTheta     sPhas");
            break;
        case Form::Spherical:
            if (!listing) break;
            Write_Listing(7, "(/,/,a,/,/,a)",
                          " => Magnetic moment parameters, shifts, and standard deviations",
                          " Atom         Mom     dMo     sMo      Ph      dPh     sPh     Tet    "
                          "  dTe     sTe   MPhas dMPhas sMPhas ");
            if (final)
                Write_Listing(8, "(/,a,/,/,a,/,a,/)", " ==> MAGNETIC MOMENT PARAMETERS:",
                              "  Name        Mom     sMo     Phi     sPhi     Tet     sTet   "
                              "  MPhas   sMPhas",
                              "          Mx      sMx      My      sMy      Mz      sMz");
            break;
        case Form::User:
            if (listing)
                Write_Listing(7, "(/,5(a,/))", " =>   User-defined Magnetic Parameters :",
                              " Atom          P6       dP6       sp6        P7       dP7     "
                              "  sp7        P8      "
                              " dP8       sp8",
                              "               P9       dP9       sp9       P10      dP10     "
                              " sP10       P11     "
                              " dP11      sP11",
                              "              P12      dP12      sP12       P13      dP13     "
                              " sP13       P14     "
                              " dP14      sP14",
                              "              P15      dP15      sP15");
            if (final)
                Write_Listing(8, "(/,a,/,/,4(a,/))", " ==>  User-defined Magnetic Parameters",
                              " Name       P6       P7        P8        P9       P10       P11",
                              "           sP6      sP7       sP8       sP9      sP10      sP11",
                              "           P12      P13       P14       P15                    ",
                              "          sP12     sP13      sP14      sP15     ");
            break;
    }
}

// Domain populations, as the update left them: their lines.
void report_domains(int phase, bool listing, bool final) {
    // A set number outside 1 to Max_Mag_Domain_Sets means that the phase has no populations to
    // print; returning here also keeps the table access below in range.
    const int set = Phase_Flags.Mag_Domain_Set(phase);
    if (set < 1 || set > Max_Mag_Domain_Sets) return;
    const auto& rec = Phase_Flags.Mag_Domain_Sets(set);
    const int nd = std::clamp(rec.Domain_Count, 0, Max_Mag_Domains);
    // The first index of the update results is 1 for a domain and 2 for its chirality partner, the
    // same order as in rec.Populations.
    const auto& up = Atom_Update.domains;
    if (listing) {
        Write_Listing(7, "(/,/,a,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, shift, sigma): ");
        for (int i = 1; i <= nd; ++i) {
            Write_Listing(7, "(a,i2,a,3f12.5)", "      Domain #", i, " Pop:", rec.Populations(1, i),
                          up[1][i].shift, Deviation{up[1][i].sigma});
            if (rec.Chirality)
                Write_Listing(7, "(a,i2,a,3f12.5)", " Chir-Domain #", i,
                              " Pop:", rec.Populations(2, i), up[2][i].shift,
                              Deviation{up[2][i].sigma});
        }
        Write_Listing(7, "(a)", " ");
    }
    if (final) {
        Write_Listing(8, "(/,/,a,/)", " ==>  MAGNETIC DOMAIN POPULATIONS (value, sigma): ");
        for (int i = 1; i <= nd; ++i) {
            Write_Listing(8, "(a,i2,a,2f12.5)", "      Domain #", i, " Pop:", rec.Populations(1, i),
                          Deviation{up[1][i].sigma});
            if (rec.Chirality)
                Write_Listing(8, "(a,i2,a,2f12.5)", " Chir-Domain #", i,
                              " Pop:", rec.Populations(2, i), Deviation{up[2][i].sigma});
        }
        Write_Listing(8, "(a)", " ");
    }
}

std::string label6(int atom) {
    std::string l = Atom_Arrays.Atom_Label(atom);
    // Padding or cutting to exactly six characters keeps the figures after the label in their
    // columns: a label of three characters gets three blanks.
    l.resize(6, ' ');
    return l;
}

}  // namespace

// Starts from the angles of the phase's cell and replaces all three at once by those of the saved
// cell, if that one is usable. Angles are in degrees, so 90, 90 and 120 give cosines 0, 0 and
// -0.5.
std::array<float, 3> Stored_Cell_Cosines(int phase) {
    const auto& pb = Pattern_Block;
    std::array<float, 3> angles{};
    const auto& cell = Phase_Flags.Phase_Cell(phase);
    for (int i = 0; i < 3; ++i) angles[i] = cell.Angles(i + 1);
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k) {
        if (pb.Pattern_Flags(k) == 0 || pb.Phase_Contribution(phase, k) == 0) continue;
        const float a = pb.Saved_Cell(phase, 4, k), b = pb.Saved_Cell(phase, 5, k),
                    g = pb.Saved_Cell(phase, 6, k);
        // Entries 4 to 6 of the saved cell are the angles; one that is zero or negative rejects
        // the whole set, so angles of two cells are never mixed.
        if (a > 0.0f && b > 0.0f && g > 0.0f) angles = {a, b, g};
        // The break stands outside the test, so only the first matching pattern is looked at, even
        // when its angles were rejected.
        break;
    }
    return {quarnel::Cos_Deg(angles[0]), quarnel::Cos_Deg(angles[1]), quarnel::Cos_Deg(angles[2])};
}

// Repeats the order of tests that selects the form: Jbt of 5 or -5 comes first, whatever the other
// flags are, then the basis form, which needs spherical to be 0. The remaining forms all end at
// the moment phase.
int Magnetic_Last_Slot(int phase, int spherical) {
    const int jbt = Phase_Flags.Jbt(phase);
    if (std::abs(jbt) == 5) return cone_slot::Last;
    if (spherical == 0 && Phase_Flags.Isy(phase) == -2) return basis_slot::Last;
    return moment_slot::MagPh;
}

// Works in the order of the printed report. Each atom goes through one of the branches below and
// leaves the loop body with continue, except for Cartesian moments, which are handled by the code
// at the end of the loop.
void Write_Magnetic_Report(int nat, int phase, int offset, int spherical, bool listing, bool final,
                           const Magnetic_Restraint_Fit& fit) {
    const auto& pf = Phase_Flags;
    const auto& at = Atom_Arrays;
    const int jbt = pf.Jbt(phase);
    const int hel = pf.Hel(phase);
    const int isy = pf.Isy(phase);
    const bool rpa = final && Run_Controls.Rpa > 0;
    namespace ms = moment_slot;
    namespace ss = spherical_slot;

    report_domains(phase, listing, final);

    Form form;
    if (std::abs(jbt) == 5) {
        form = Form::User;
    } else if (spherical == 0) {
        form = isy == -2 ? Form::Basis : Form::Cartesian;
    } else {
        form = hel == 2 ? Form::Angles : Form::Spherical;
    }
    write_headers(form, phase, listing, final);

    const auto& cell = pf.Phase_Cell(phase);
    const int nvk = pf.Nvk(phase);

    for (int L = 1; L <= nat; ++L) {
        // Two indices run together: N addresses the atom in the arrays shared by all phases, L its
        // place within this phase. With offset 10, the first atom has N = 11 and its update
        // results are at index 0.
        const int N = offset + L;
        if (N < 1 || N > NATS) break;
        // Atoms with N_t of 0 or 2 get no magnetic lines, but they still use up an L, so the
        // indices of later atoms do not move.
        if (at.N_t(N) == 0 || at.N_t(N) == 2) continue;
        bool imag_suppressed = false;
        const int v = at.Vek(N);
        if (v != 0) {
            // A positive Vek is used as the index directly. A negative one is mapped by Nvk_Sign:
            // with nvk = 4 and v = -1, "Y" gives 4 / 2 + 1 = 3 and other values give 2.
            int k =
                v > 0 ? v : (pf.Nvk_Sign(phase) == "Y" ? nvk / 2 + std::abs(v) : std::abs(v) + 1);
            // The range test comes before the table access, so an index outside 1 to N_EQ leaves
            // the imaginary lines on.
            imag_suppressed = k >= 1 && k <= N_EQ && pf.K_Minus_K_Flag(phase, k) == 1;
        }
        const auto& up = Atom_Update.moments[static_cast<std::size_t>(L - 1)];
        // These helpers share the slot numbering of the atom parameters. S wraps the sigma as a
        // Deviation for printing, while s_of returns the plain number that is scaled into a
        // bracketed integer.
        auto V = [&](int s) { return at.xl(N, s); };
        auto D = [&](int s) { return up[s].shift; };
        auto S = [&](int s) { return Deviation{up[s].sigma}; };
        auto s_of = [&](int s) { return up[s].sigma; };
        const std::string label = label6(N);

        if (std::abs(jbt) == 5) {
            if (listing) {
                Figures t;
                for (int s = atom_slot::P6; s <= cone_slot::Last; ++s) t.add(V(s), D(s), S(s));
                Write_Listing(7, "(1x,a,9f10.6,/,9x,9f10.6,/,9x,9f10.6,/,9x,9f10.6)", label, t);
            }
            if (final) {
                // P6 .. P11, their sigmas, then P12 .. P15 and theirs.
                Figures t;
                // The layout takes the figures in the order they are added, 6, 6, 4 and 4 per
                // line, so these four loops have to keep their order.
                for (int k = 0; k < 6; ++k) t.add(V(atom_slot::P6 + k));
                for (int k = 0; k < 6; ++k) t.add(S(atom_slot::P6 + k));
                for (int k = 0; k < 4; ++k) t.add(V(atom_slot::P6 + 6 + k));
                for (int k = 0; k < 4; ++k) t.add(S(atom_slot::P6 + 6 + k));
                Write_Listing(8,
                              "(1x,a,6(1x,f9.4),/,9x,6(1x,f9.4),/,9x,4(1x,f9.4),/,9x,4(1x,f9.4))",
                              label, t);
            }
            continue;
        }
        if (hel == 2) {
            namespace hs = helix_slot;
            if (listing) {
                Figures t;
                // Slots are named one by one in the printed order, which has to match the header
                // columns. Six triples are 18 figures and fill two of the four lines of the
                // layout.
                for (int s : {hs::Mr, hs::Mi, hs::Chi, hs::Phi, hs::Theta, hs::MagPh})
                    t.add(V(s), D(s), S(s));
                Write_Listing(7, "(1x,a,9f10.6,/,9x,9f10.6,/,9x,9f10.6,/,9x,9f10.6)", label, t);
            }
            if (final)
                Write_Listing(8, "(1x,a,6(1x,f9.4),/,9x,6(1x,f9.4))", label, V(hs::Mr), V(hs::Mi),
                              V(hs::Chi), V(hs::Phi), V(hs::Theta), V(hs::MagPh), S(hs::Mr),
                              S(hs::Mi), S(hs::Chi), S(hs::Phi), S(hs::Theta), S(hs::MagPh));
            continue;
        }
        if (std::abs(jbt) == 1 && isy == -2) {
            const auto coeff_slot = basis_slot::Coefficient_Slot;
            constexpr int MagPh = basis_slot::MagPh;
            if (listing) {
                Figures t;
                // Coefficient_Slot maps the numbers 1 to 9 to slots, so the code does not depend
                // on the nine slots lying side by side. All nine are printed, however many
                // functions N_Bas gives.
                for (int k = 1; k <= 9; ++k) {
                    const int s = coeff_slot(k);
                    t.add(V(s), D(s), S(s));
                }
                t.add(V(MagPh), D(MagPh), S(MagPh));
                Write_Listing(7, "(3x,a,9f10.6,/,9x,9f10.6,/,9x,9f10.6,/,9x,9f10.6)", label, t);
            }
            if (final) {
                std::string text = rt::Format_Text("(3x,a)", label);
                for (int k = 1; k <= 9; ++k) {
                    // Coefficients 4 and 7 open a new line, indented by nine blanks to stand under
                    // the first: three blanks plus the six-character label.
                    if (k == 4 || k == 7) text += "\n" + std::string(9, ' ');
                    const int s = coeff_slot(k);
                    // The sigma is given in units of the last printed decimal. The value has four
                    // decimals, so a sigma of 0.0123 becomes 123 in a field of four characters.
                    text +=
                        rt::Format_Text_Whole("(1x,a,i1,a,f9.4,a,a4,a)", "C", k, "=", V(s), "(",
                                              Esd_Field(Field_Nearest(10000.0f * s_of(s)), 4), ")");
                }
                text += "\n" + rt::Format_Text_Whole(
                                   "(10x,a,f9.4,a,a4,a)", "Phase/2pi=", V(MagPh), "(",
                                   Esd_Field(Field_Nearest(10000.0f * s_of(MagPh)), 4), ")");
                std::size_t start = 0;
                while (true) {
                    const std::size_t end = text.find('\n', start);
                    // At the last piece end is npos and the count is far too large, which substr
                    // cuts to the rest of the string. The piece therefore has to be written before
                    // the test that ends the loop.
                    Write_Listing(8, "(a)", text.substr(start, end - start));
                    if (end == std::string::npos) break;
                    start = end + 1;
                }
            }
            continue;
        }

        const std::array<float, 3> cosines = Stored_Cell_Cosines(phase);
        // Both conditions have to hold: atom class 2 for the phase, and no suppression by the
        // vector flag. An atom with Vek of 0 is never suppressed.
        const bool imaginary = !imag_suppressed && pf.Phase_Atom_Class(phase) == 2;
        // The real and imaginary parts: Rx Ry Rz and Ix Iy Iz, or their spherical forms.
        const Moment_Part real = Atom_Moment_Part(N, moment_slot::Rx);
        const Moment_Part imag = Atom_Moment_Part(N, moment_slot::Ix);
        // In this branch real and imag hold a modulus and two angles, although they are read from
        // slots named for components, so they go to Components_From_Spherical and not to
        // Modulus_From_Components.
        if (spherical == 1) {
            if (listing)
                Write_Listing(7, "(1x,a,2x,3(3f8.3,1x),3f7.4)", label, V(ss::Rm), D(ss::Rm),
                              S(ss::Rm), V(ss::Rphi), D(ss::Rphi), S(ss::Rphi), V(ss::Rtheta),
                              D(ss::Rtheta), S(ss::Rtheta), V(ss::MagPh), D(ss::MagPh),
                              S(ss::MagPh));
            if (final) {
                // Sigmas of the modulus and the angles are printed as plain numbers in the
                // brackets, but that of the phase as an integer in units of 0.0001, so 0.125
                // appears as 1250.
                Write_Listing(8, "(1x,a,1x,3(f8.3,'(',f6.3,')',1x),2x,f7.4,'(',a4,')')", label,
                              V(ss::Rm), S(ss::Rm), V(ss::Rphi), S(ss::Rphi), V(ss::Rtheta),
                              S(ss::Rtheta), V(ss::MagPh),
                              Esd_Field(Field_Integer(10000.0f * s_of(ss::MagPh)), 4));
                if (rpa) {
                    Write_Listing(2, "(a,a,4f10.5)", "SPHR ", label, V(ss::Rm), V(ss::Rphi),
                                  V(ss::Rtheta), V(ss::MagPh));
                    Write_Listing(2, "(a,4f10.5)", "SIGM     ", S(ss::Rm), S(ss::Rphi),
                                  S(ss::Rtheta), S(ss::MagPh));
                }
                // The second summary line gives the same moment as Mx, My and Mz, converted with
                // the cell of the phase together with the sigmas.
                const Moment_Components c = Components_From_Spherical(real, cell);
                Write_Listing(8, "(1x,a,1x,3(f8.3,'(',f6.3,')',1x))", "    ", c.value[0],
                              Deviation{c.sigma[0]}, c.value[1], Deviation{c.sigma[1]}, c.value[2],
                              Deviation{c.sigma[2]});
            }
            // The phase MagPh is left out of these lines, since the line of the real part already
            // shows it.
            if (imaginary) {
                if (listing)
                    Write_Listing(7, "(9x,3(3f8.3,1x),a)", V(ss::Im), D(ss::Im), S(ss::Im),
                                  V(ss::Iphi), D(ss::Iphi), S(ss::Iphi), V(ss::Itheta),
                                  D(ss::Itheta), S(ss::Itheta), "-> Imaginary components");
                if (final) {
                    Write_Listing(8, "(8x,3(f8.3,'(',f6.3,')',1x),'-> Imag. components')",
                                  V(ss::Im), S(ss::Im), V(ss::Iphi), S(ss::Iphi), V(ss::Itheta),
                                  S(ss::Itheta));
                    if (rpa) {
                        Write_Listing(2, "(a,a,3f10.5)", "SPHI ", label, V(ss::Im), V(ss::Iphi),
                                      V(ss::Itheta));
                        Write_Listing(2, "(a,3f10.5)", "SIGM     ", S(ss::Im), S(ss::Iphi),
                                      S(ss::Itheta));
                    }
                    const Moment_Components c = Components_From_Spherical(imag, cell);
                    Write_Listing(8, "(6x,3(f8.3,'(',f6.3,')',1x),'-> Imag. components',/)",
                                  c.value[0], Deviation{c.sigma[0]}, c.value[1],
                                  Deviation{c.sigma[1]}, c.value[2], Deviation{c.sigma[2]});
                }
            }
            continue;
        }
        // The modulus has no slot of its own: value and sigma come from the three components, the
        // cell and the angle cosines, so it is printed without a shift.
        const Moment_Modulus M = Modulus_From_Components(real, cell, cosines, true);
        if (final) {
            // The bracketed integers follow the decimals of the value before them: factor 1000 and
            // three characters after f7.3, factor 10000 and four characters after f7.4. A sigma of
            // 0.125 on Rx gives 125.
            Write_Listing(8, "(1x,a,1x,3(f7.3,'(',a3,')',1x),2x,2(f7.4,'(',a4,')',3x))", label,
                          V(ms::Rx), Esd_Field(Field_Integer(1000.0f * s_of(ms::Rx)), 3), V(ms::Ry),
                          Esd_Field(Field_Integer(1000.0f * s_of(ms::Ry)), 3), V(ms::Rz),
                          Esd_Field(Field_Integer(1000.0f * s_of(ms::Rz)), 3), M.value,
                          Esd_Field(Field_Integer(10000.0f * M.sigma), 4), V(ms::MagPh),
                          Esd_Field(Field_Integer(10000.0f * s_of(ms::MagPh)), 4));
            if (rpa) {
                Write_Listing(2, "(a,a,5f10.5)", "MOMR ", label, V(ms::Rx), V(ms::Ry), V(ms::Rz),
                              M.value, V(ms::MagPh));
                Write_Listing(2, "(a,5f10.5)", "SIGM     ", S(ms::Rx), S(ms::Ry), S(ms::Rz),
                              Deviation{M.sigma}, S(ms::MagPh));
            }
        }
        if (listing)
            Write_Listing(7, "(1x,a,2x,3(3f7.3,1x),2(f8.4,1x),3f7.4)", label, V(ms::Rx), D(ms::Rx),
                          S(ms::Rx), V(ms::Ry), D(ms::Ry), S(ms::Ry), V(ms::Rz), D(ms::Rz),
                          S(ms::Rz), M.value, Deviation{M.sigma}, V(ms::MagPh), D(ms::MagPh),
                          S(ms::MagPh));
        if (imaginary) {
            // The modulus of the imaginary part is computed apart from the real one, with the last
            // argument false; the two are not combined into one moment.
            const Moment_Modulus MI = Modulus_From_Components(imag, cell, cosines, false);
            if (final) {
                Write_Listing(8, "(6x,3(f7.3,'(',a3,')',1x),2x,f7.4,'(',a4,')',a)", V(ms::Ix),
                              Esd_Field(Field_Integer(1000.0f * s_of(ms::Ix)), 3), V(ms::Iy),
                              Esd_Field(Field_Integer(1000.0f * s_of(ms::Iy)), 3), V(ms::Iz),
                              Esd_Field(Field_Integer(1000.0f * s_of(ms::Iz)), 3), MI.value,
                              Esd_Field(Field_Integer(10000.0f * MI.sigma), 4),
                              "-> Imag. components");
                if (rpa) {
                    Write_Listing(2, "(a,a,4f10.5)", "MOMI ", label, V(ms::Ix), V(ms::Iy),
                                  V(ms::Iz), MI.value);
                    Write_Listing(2, "(a,4f10.5)", "SIGM     ", S(ms::Ix), S(ms::Iy), S(ms::Iz),
                                  Deviation{MI.sigma});
                }
            }
            // Unlike the summary, the listing repeats the moment phase with its shift and sigma on
            // the imaginary line.
            if (listing)
                Write_Listing(7, "(9x,3(3f7.3,1x),2(f8.4,1x),3f7.4,a)", V(ms::Ix), D(ms::Ix),
                              S(ms::Ix), V(ms::Iy), D(ms::Iy), S(ms::Iy), V(ms::Iz), D(ms::Iz),
                              S(ms::Iz), MI.value, Deviation{MI.sigma}, V(ms::MagPh), D(ms::MagPh),
                              S(ms::MagPh), "-> Imaginary components");
        }
    }

    if (pf.Soft_Moment_Count(phase) != 0) {
        // The fit holds the mean, so multiplying by n restores the sum. With n = 4, a mean of 0.5
        // and chi2 = 2, SM is 4; with S2 = 100 the ratio is 0.04, and with S2 = 0 it is printed as
        // 0.
        const float SM = static_cast<float>(fit.n) * fit.chi2 * fit.mean_weighted_square;
        const float ratio = fit.S2 != 0.0f ? SM / fit.S2 : 0.0f;
        for (int unit : {7, 8}) {
            if ((unit == 7 && !listing) || (unit == 8 && !final)) continue;
            Write_Listing(unit, "(/,a,/,a,i2,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)",
                          " => Restraints(mag):", "         Sum{W(Mobs-Mcal)**2}/", fit.n, " =",
                          fit.mean_weighted_square, " SM/S2 =", ratio,
                          "    SM=Chi2*Sum{W(Mobs-Mcal)**2} =", SM,
                          "    S2=     Sum{w(yobs-ycal)**2} =", fit.S2);
            Write_Listing(unit, "(a,i2,a,f10.4)", "   Rms=Sqrt{Sum[Mobs-Mcal]**2/", fit.n,
                          "}=", fit.rms);
        }
    }
}

}  // namespace engine
