/*
 * Writes the atom-model blocks of one phase from the values, shifts and deviations that the update
 * left in Atom_Update, which it reads and does not change. Write_Atom_Model_Blocks chooses the
 * blocks by the phase's flags and calls them in a fixed order: displacement sets, betas or
 * rigid-body coordinates, form factors. Each block walks the atoms from c.offset + 1 and finds the
 * atom's entry through result_of, so the update of the same phase has to come first. Rows with
 * shifts go to unit 7 when c.out is set, rows without shifts to unit 8 when c.final is set.
 */
#include "engine/reports/atom_blocks_report.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/field_integers.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/reports/update_results.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Degrees in one radian, 180 / pi.
constexpr float Deg = 57.29577951308232f;

// Cuts or pads the label to six characters, so that the figures after it start in the same column
// for each atom; a label of two characters gets four spaces.
std::string label6(int atom) {
    std::string l = Atom_Arrays.Atom_Label(atom);
    l.resize(6, ' ');
    return l;
}

// What the update of one block left of atom i of the context's phase.
const Atom_Slot_Results& result_of(const std::vector<Atom_Slot_Results>& block,
                                   const Atom_Block_Context& c, int i) {
    // Atoms are numbered from 1 across the phases, while a block starts at 0 with the phase's
    // first atom: with an offset of 12, atom 13 is entry 0. There is no range check, so i must lie
    // above the offset and the block must have an entry for it.
    return block[static_cast<std::size_t>(i - c.offset - 1)];
}

// The sign of Jbt does not matter here: a phase with 2, -2, 3 or -3 gets none of the blocks.
bool atom_table(int phase) {
    const int jbt = std::abs(Phase_Flags.Jbt(phase));
    return jbt != 2 && jbt != 3;
}

// A set is seven consecutive slots from b: three displacements, three imaginary components and the
// phase. The listing splits them over lines of 9 and 12 figures, the summary over lines of 3 and 4
// pairs of value and deviation.
void displacement_sets(const Atom_Block_Context& c) {
    const auto& at = Atom_Arrays;
    const int u = c.phase;
    if (c.out)
        Write_Listing(7, "(/,/,a,/,/,a)",
                      " => Atomic Displacement parameters, shifts, and standard deviations",
                      " Atom      Dx     dDx    sDx     Dy     dDy    sDy     Dz     dDz    "
                      "sDz         DPhas  dDPhas sDPhas");
    if (c.final)
        Write_Listing(8, "(/,a,/,/,a,/)", " ==> Atomic Displacement parameters:",
                      "  Name     Dx    sDx    Dy    sDy    Dz    sDz    sD     DPhas   "
                      "sDPhas");
    // The second bound stops the walk at atom NATS even where the offset plus the phase's count is
    // larger.
    for (int i = c.offset + 1; i <= c.offset + Phase_Flags.Nat(u) && i <= NATS; ++i) {
        const Atom_Slot_Results& r = result_of(Atom_Update.displacements, c, i);
        auto V = [&](int, int s) { return r.value[s]; };
        auto D = [&](int s) { return r.shift[s]; };
        auto S = [&](int s) { return Deviation{r.sigma[s]}; };
        // The deviation in units of the fifth decimal, to match the f8.5 value it follows: a sigma
        // of 0.00123 becomes 123 in the four-character field between the brackets.
        auto P = [&](int s) { return Esd_Field(Field_Integer(r.sigma[s] * 100000.0), 4); };
        const int sets = std::clamp(at.Nki(i), 0, wave_slot::Max_Waves);
        const std::string label = label6(i);
        // The maximum makes an atom without waves still write its first set, so Nki of 0 and of 1
        // give the same lines.
        for (int j = 1; j <= std::max(sets, 1); ++j) {
            const int b = wave_slot::Wave_Slot(j, 1);
            if (c.out) {
                if (j == 1)
                    Write_Listing(7, "(1x,a,2x,3(3f8.5,1x))", label, V(i, b), D(b), S(b),
                                  V(i, b + 1), D(b + 1), S(b + 1), V(i, b + 2), D(b + 2), S(b + 2));
                else
                    Write_Listing(7, "(a,3(3f8.5,1x))", "         ", V(i, b), D(b), S(b),
                                  V(i, b + 1), D(b + 1), S(b + 1), V(i, b + 2), D(b + 2), S(b + 2));
                // Gathers the figures in the order the format takes them, value, shift, deviation,
                // for slots b + 3 to b + 6. The four triples fill 4(3f8.5,1x) exactly, which
                // leaves the closing text for the last a.
                Figures t;
                for (int k = 0; k < 4; ++k) t.add(V(i, b + 3 + k), D(b + 3 + k), S(b + 3 + k));
                Write_Listing(7, j == 1 ? "(1x,a,2x,4(3f8.5,1x),a)" : "(a,4(3f8.5,1x),a)",
                              j == 1 ? "    " : "         ", t, "  <-- imaginary component+phase");
            }
            if (c.final) {
                Write_Listing(8, "(1x,a,2x,3(f8.5,'(',a4,') '))", label, V(i, b), P(b), V(i, b + 1),
                              P(b + 1), V(i, b + 2), P(b + 2));
                Write_Listing(8, "(1x,a,2x,4(f8.5,'(',a4,') '),a)", j == 1 ? "      " : "    ",
                              V(i, b + 3), P(b + 3), V(i, b + 4), P(b + 4), V(i, b + 5), P(b + 5),
                              V(i, b + 6), P(b + 6), " <-- imaginary components");
            }
        }
    }
}

// One loop serves two kinds of atom row: six betas, or seven internal coordinates where |Jbt| is
// 4. Betas leave the loop body at the first continue, coordinates that need no conversion to
// degrees at the second.
void betas_or_rigid_body(const Atom_Block_Context& c) {
    const auto& at = Atom_Arrays;
    const int u = c.phase;
    const bool rigid = std::abs(Phase_Flags.Jbt(u)) == 4;
    // Governs the headings alone; the rows below are written whether or not a pattern has a
    // non-zero flag.
    bool any_refined = false;
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k)
        any_refined |= Pattern_Block.Pattern_Flags(k) != 0;
    if (any_refined) {
        if (rigid) {
            if (c.out)
                Write_Listing(7, "(/,2a,/,2a,/,a,/)", " Atom        r9       dr9       sr9",
                              "     the10      dt10      st10     phi11      dP11      sP11",
                              "           Xo12      dX12      sX12      Yo13      dY13      "
                              "sY13",
                              "      Zo14      dZ14      sZ14",
                              "          Chi15      dC15      sC15");
            if (c.final)
                Write_Listing(
                    8, "(/,a,/,/,a,/,a,/)",
                    " =>  Rigid Body parameters (internal coordinates, Xo,Yo,Zo and CHI_RGB):",
                    " Name     r9     the10     phi11      Xo12      Yo13      Zo14     Chi15",
                    "         sr9      sr10      sp11      sX12      sY13      sZ14      sC15");
        } else {
            if (c.out)
                Write_Listing(
                    7, "(/,2a,/,2a)", " Atom         B11      DB11      SB11       B22      DB22",
                    "      SB22       B33      DB33      SB33", "              B12      DB12      ",
                    "SB12       B13      DB13      SB13       B23      DB23      SB23");
            if (c.final)
                Write_Listing(8, "(/,a,/,/,a,/,a,/)", " =>   Anisotropic Betas*1E04",
                              " Name        B11     B22     B33     B12     B13     B23  ",
                              "            sB11    sB22    sB33    sB12    sB13    sB23  ");
        }
    }
    namespace rs = rigid_slot;
    namespace as = atom_slot;
    // Scales for the origin X0, Y0, Z0 of the rigid body. A value and its deviation have to take
    // the same factor, or the two would be printed in different units.
    const float fx = c.coord_factors[0], fy = c.coord_factors[1], fz = c.coord_factors[2];
    for (int i = c.offset + 1; i <= c.offset + Phase_Flags.Nat(u) && i <= NATS; ++i) {
        const Atom_Slot_Results& r = result_of(Atom_Update.betas, c, i);
        const std::string label = label6(i);
        auto V = [&](int s) { return r.value[s]; };
        auto D = [&](int s) { return r.shift[s]; };
        auto S = [&](int s) { return r.sigma[s]; };
        if (!rigid) {
            if (c.out) {
                Figures t;
                for (int k = 0; k < 6; ++k)
                    t.add(V(as::B11 + k), D(as::B11 + k), Deviation{S(as::B11 + k)});
                Write_Listing(7, "(1x,a,9f10.6,/,7x,9f10.6)", label, t);
            }
            if (c.final) {
                // The summary shows the betas times 10000, so 0.00123 prints as 12.3.
                // Analyse_U_Tensor takes the same six scaled figures in this slot order; it writes
                // to the listing, although the call depends on c.final.
                std::array<float, 6> b{}, sb{};
                for (int k = 0; k < 6; ++k)
                    b[k] = V(as::B11 + k) * 10000.0f, sb[k] = S(as::B11 + k) * 10000.0f;
                Write_Listing(8, "(1x,a,1x,6f8.1,/,8x,6f8.1)", label, b, Deviations(sb));
                Analyse_U_Tensor(u, b);
            }
            continue;
        }
        const int deg = at.Vek(i), kind = at.Mag(i);
        // Which internal coordinates are angles: spherical (0, 3) theta and phi, cylindrical (2)
        // phi.
        const bool angle10 = kind == 0 || kind == 3 || kind == 2;
        const bool angle11 = kind == 0 || kind == 3;
        // Read as f[k + 1], so entry 0 is a filler. Entry 1 leaves Coord1 as it is, 2 and 3 turn
        // Coord2 and Coord3 into degrees where they are angles, 4 to 6 scale the origin and 7
        // converts Chi. For kind 0 a Coord2 of 1.5708 prints as 90.000; for kind 2 Coord3 keeps
        // its stored unit.
        const float f[8] = {0, 1, angle10 ? Deg : 1.0f, angle11 ? Deg : 1.0f, fx, fy, fz, Deg};
        // Below 1 the angles are printed in radians, as stored; from 1 on they go through f and
        // come out in degrees.
        if (deg < 1) {
            if (c.out) {
                Figures t;
                for (int k = 0; k < 7; ++k)
                    t.add(V(rs::Coord1 + k), D(rs::Coord1 + k), Deviation{S(rs::Coord1 + k)});
                Write_Listing(7, "(1x,a,9f10.6,/,7x,9f10.6,/,7x,9f10.6,/,7x,9f10.6)", label, t);
            }
            if (c.final)
                Write_Listing(8, "(1x,a,6(1x,f9.5),/,7x,8(1x,f9.5))", label, V(rs::Coord1),
                              V(rs::Coord2), V(rs::Coord3), V(rs::X0) * fx, V(rs::Y0) * fy,
                              V(rs::Z0) * fz, V(rs::Chi), Deviation{S(rs::Coord1)},
                              Deviation{S(rs::Coord2)}, Deviation{S(rs::Coord3)},
                              Deviation{S(rs::X0) * fx}, Deviation{S(rs::Y0) * fy},
                              Deviation{S(rs::Z0) * fz}, Deviation{S(rs::Chi)});
            continue;
        }
        // Seven triples make 21 figures on three lines: Coord1 with six decimals and the next two
        // coordinates with three, then the origin, then Chi with three decimals.
        if (c.out) {
            Figures t;
            for (int k = 0; k < 7; ++k) {
                const float m = f[k + 1];
                const int s = rs::Coord1 + k;
                t.add(V(s) * m, D(s) * m, Deviation{S(s) * m});
            }
            Write_Listing(7, "(1x,a,3f10.6,6f10.3,/,7x,9f10.6,/,7x,3f10.3,6f10.6,/,7x,9f10.6)",
                          label, t);
        }
        // Seven pairs, value then deviation, fill the format's 2 + 4 + 6 + 2 fields: Coord1, the
        // next two coordinates, the origin, Chi. Adding a slot or changing the order would put
        // figures under the wrong number of decimals.
        if (c.final) {
            Figures t;
            for (int k = 0; k < 7; ++k)
                t.add(V(rs::Coord1 + k) * f[k + 1], Deviation{S(rs::Coord1 + k) * f[k + 1]});
            Write_Listing(8, "(1x,a,2(1x,f9.5),4(1x,f9.3),/,7x,6(1x,f9.5),2(1x,f9.3))", label, t);
        }
    }
}

void form_factors(const Atom_Block_Context& c) {
    const auto& at = Atom_Arrays;
    const int u = c.phase;
    if (c.out) {
        Write_Listing(7, "(/,1x,a,a,/)", "=>", "Form-Factor Parameters and ADPs:");
        Write_Listing(7, "(/,1x,a)",
                      "Atom      f1,3..     df1,3..     sf1,3..      f2,4..     df2,4..     "
                      "sf2,4..");
        Write_Listing(7, "(/,1x,a,/)",
                      "Atom      beta11    dbeta11    sbeta11   .... beta23    dbeta23      "
                      "sbeta23");
    }
    if (c.final) {
        Write_Listing(8, "(/,1x,a,a,/)", "=>", "Form-Factor Parameters and ADPs:");
        for (const char* h :
             {"Atom        f1        f2        f3        f4        f5        f6        f7",
              "           sf1       sf2       sf3       sf4       sf5       sf6       sf7",
              "            f8        f9       f10       f11       f12       f13       f14",
              "           sf8       sf9      sf10      sf11      sf12      sf13      sf14",
              "         bet11     bet22     bet33     bet12     bet13     bet23",
              "        sbet11    sbet22    sbet33    sbet12    sbet13    sbet23"})
            Write_Listing(8, "(a)", h);
    }
    const bool rigid = Phase_Flags.Jbt(u) == 4;
    for (int i = c.offset + 1; i <= c.offset + Phase_Flags.Nat(u) && i <= NATS; ++i) {
        // Skipped before the warnings are looked at, so such an atom leaves no trace in this
        // block.
        if (rigid && at.N_t(i) < 4) continue;
        // The warnings of the shifts the update refused come before the atom's lines.
        for (int k = 0; k < Atom_Update.refused[static_cast<std::size_t>(i - c.offset - 1)]; ++k) {
            // Repeated once for each refused shift, so two refusals give the messages twice. The
            // listing gets its copy even when c.out is false.
            Write_Message(" Warning! A form-factor parameter is undergoing a crazy variation!");
            Write_Message(" Program is fixing such parameter to its previous value! ");
            Write_Listing(
                7, "(/,a,/,a)",
                " ----> Warning! Some form-factor parameter is undergoing a crazy variation!",
                "       Program is fixing such parameter to its previous value (s.d. "
                "unreliable)");
        }
        const Atom_Slot_Results& r = result_of(Atom_Update.form_factors, c, i);
        const std::string label = label6(i);
        auto V = [&](int s) { return r.value[s]; };
        auto D = [&](int s) { return r.shift[s]; };
        auto S = [&](int s) { return r.sigma[s]; };
        // Goes by slot number from a to b, both included, so the two ends must lie in one unbroken
        // run of slots, and the length of that run must fit the format it is passed to.
        auto triples = [&](int a, int b) {
            Figures t;
            for (int s = a; s <= b; ++s) t.add(V(s), D(s), Deviation{S(s)});
            return t;
        };
        // One call with sigma false and one with true over the same slots give the pair of summary
        // rows, values above deviations.
        auto values = [&](int a, int b, bool sigma) {
            Figures t;
            for (int s = a; s <= b; ++s) {
                if (sigma)
                    t.add(Deviation{S(s)});
                else
                    t.add(V(s));
            }
            return t;
        };
        const auto ff = Form_Factor_Slot;
        if (c.out)
            Write_Listing(7, "(1x,a,6f12.6,/,6(7x,6f12.6,/))", label,
                          triples(atom_slot::B11, ff(14)));
        if (c.final)
            Write_Listing(8, "(1x,a,7(1x,f9.5),/,3(7x,7(1x,f9.5),/))", label,
                          values(ff(1), ff(7), false), values(ff(1), ff(7), true),
                          values(ff(8), ff(14), false), values(ff(8), ff(14), true));
        const std::string typ = at.Atom_Type(i);
        // These atoms have 18 more parameters, 15 to 32: 54 figures, or nine listing lines of six.
        // The summary takes them in groups of 7, 7 and 4, each as values and then deviations,
        // hence four rows of seven and two of four.
        if (typ == "MULT") {
            if (c.out) Write_Listing(7, "(9(5x,6f12.6,/))", triples(ff(15), ff(32)));
            if (c.final)
                Write_Listing(8, "(4(5x,7(1x,f9.5),/),2(5x,4(1x,f9.5),/))",
                              values(ff(15), ff(21), false), values(ff(15), ff(21), true),
                              values(ff(22), ff(28), false), values(ff(22), ff(28), true),
                              values(ff(29), ff(32), false), values(ff(29), ff(32), true));
        }
        if (at.N_t(i) == 5) {
            if (c.out)
                Write_Listing(7, "(1x,a,6f12.6,/,6(7x,6f12.6,/))", label,
                              triples(atom_slot::B11, atom_slot::B23));
            if (c.final)
                Write_Listing(8, "(1x,a,6(1x,f9.5),/,3(5x,6(1x,f9.5),/))", label,
                              values(atom_slot::B11, atom_slot::B23, false),
                              values(atom_slot::B11, atom_slot::B23, true));
        }
        // Four of the types take the Occ slot as it stands and MULT adds two slots; for other
        // types the flag is cleared and no moment line is written.
        float M = 0.0f, sM = 0.0f;
        bool moment = true;
        if (typ == "DIPO" || typ == "DISP" || typ == "HXAP" || typ == "QUAD") {
            M = V(density_slot::Occ), sM = S(density_slot::Occ);
        } else if (typ == "MULT") {
            M = V(density_slot::A00) + V(density_slot::B00);
            // The sum of the two deviations is not known where either is not.
            const float a = S(density_slot::A00), b = S(density_slot::B00);
            // Known deviations add linearly, not in quadrature: 0.02 and 0.03 give 0.05, where
            // quadrature would give 0.036. The -1 marks the sum as unknown, and testing first
            // keeps such a marker from being added as if it were a number.
            sM = Deviation_Known(a) && Deviation_Known(b) ? a + b : -1.0f;
        } else {
            moment = false;
        }
        if (!moment) continue;
        // One text for both units, each under its own switch, so the line may appear in one of
        // them, in both or in neither.
        for (int unit : {7, 8}) {
            if ((unit == 7 && !c.out) || (unit == 8 && !c.final)) continue;
            Write_Listing(unit, "(8x,a,f10.4,a,f10.4,a,/)", "Magnetic Moment: ", M, " (+/- ",
                          Deviation{sM}, ") Bohr magnetons");
        }
    }
}

}  // namespace

// The displacement sets depend on Jbt and DepMat and not on the class. Class 1 gives the betas
// block, 3 and 4 give it and the form factors, and another class reaches it through beta_mark
// alone. A phase without atoms writes nothing.
void Write_Atom_Model_Blocks(const Atom_Block_Context& c) {
    const auto& pf = Phase_Flags;
    const int u = c.phase;
    if (!atom_table(u) || pf.Nat(u) <= 0) return;
    const int level = pf.Phase_Atom_Class(u);
    if (std::abs(pf.Jbt(u)) == 15 && pf.DepMat(u) != 0) displacement_sets(c);
    if (level == 1 || level == 3 || level == 4 || c.beta_mark) betas_or_rigid_body(c);
    if (level == 3 || level == 4) form_factors(c);
}

}  // namespace engine
