// The atoms of a phase after the cycle's solution: the shifts of the atom table, the
// displacement sets, the betas or rigid-body coordinates and the form-factor parameters, then
// the magnetic-domain populations and the magnetic slots with their ranges, resets and the
// imaginary moment kept perpendicular to the real one, in the order the report lists them. What
// each block leaves is kept in Atom_Update for the report.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/reports/cycle_report.h"
#include "engine/reports/magnetic_report.h"
#include "engine/reports/report_common.h"
#include "engine/reports/update_results.h"
#include "engine/storage/data_model.h"
#include "numerics/math_core.h"

namespace engine {

namespace {

// The atoms of phase `phase` after `offset` atoms that the tables hold.
std::size_t Atoms_Of(int offset, int count) {
    // The count stops at the table's end: offset 10, count 5 and NATS 12 give 2. An offset beyond
    // NATS gives 0, not a negative size. The result blocks are sized with this, so the loops that
    // fill them must stop at NATS too.
    return static_cast<std::size_t>(std::max(0, std::min(offset + count, NATS) - offset));
}

// The atom's values and the work arrays as they stand after one block's update of it.
void Keep_Atom(std::vector<Atom_Slot_Results>& block, int k, int iat, std::span<const float> shift,
               std::span<const float> sigma) {
    // k counts the phase's atoms from 0, while iat is the row in the atom table. The block must
    // already be sized for the phase, and both spans need NAT_P + 1 elements. Slots start at 1, so
    // value[0] is left alone.
    Atom_Slot_Results& r = block[static_cast<std::size_t>(k)];
    for (int s = 1; s <= NAT_P; ++s) r.value[s] = Atom_Arrays.xl(iat, s);
    for (int s = 0; s <= NAT_P; ++s) {
        r.shift[s] = shift[static_cast<std::size_t>(s)];
        r.sigma[s] = sigma[static_cast<std::size_t>(s)];
    }
}

// What the blocks share during one call; the references and spans are borrowed and must outlive
// it. The work arrays are not cleared between atoms or blocks, and keep() copies them whole. Slots
// that a block does not touch therefore carry whatever was last written there.
struct Model_Update {
    int phase, offset;
    std::vector<char>& stored;
    int& out_of_limits;
    std::span<float> slot_shift, slot_sigma;

    // The common update of slot s of atom i, into the work arrays.
    void slot(int i, int s, float relax) const {
        auto& at = Atom_Arrays;
        const Report_Update u = Update_Report_Value(
            at.xl(i, s), at.xl_Code(i, s), at.xl_Number(i, s), relax, stored, out_of_limits);
        slot_shift[s] = u.shift;
        slot_sigma[s] = u.sigma;
    }
    int last_atom() const { return std::min(offset + Phase_Flags.Nat(phase), NATS); }
    void keep(std::vector<Atom_Slot_Results>& block, int i) const {
        Keep_Atom(block, i - offset - 1, i, slot_shift, slot_sigma);
    }
};

void displacement_sets(const Model_Update& c) {
    for (int i = c.offset + 1; i <= c.last_atom(); ++i) {
        // The clamp keeps the wave slots inside the atom's row whatever count Nki holds; 0 or less
        // updates no slot, but the atom is still kept for the report.
        const int sets = std::clamp(Atom_Arrays.Nki(i), 0, wave_slot::Max_Waves);
        for (int j = 1; j <= sets; ++j)
            for (int s = wave_slot::Wave_Slot(j, 1); s <= wave_slot::Wave_Slot(j, 7); ++s) {
                c.slot(i, s, Run_Controls.R_at);
                // Only the work array that goes to the report is capped, as for the atom table in
                // Update_Atom_Slots.
                if (c.slot_sigma[s] >= 1.0f) c.slot_sigma[s] = 0.999999f;
            }
        c.keep(Atom_Update.displacements, i);
    }
}

void betas_or_rigid_body(const Model_Update& c) {
    // Both signs of Jbt 4 take the rigid-body slots here, while form_factors tests for +4 alone.
    const bool rigid = std::abs(Phase_Flags.Jbt(c.phase)) == 4;
    const int first = rigid ? rigid_slot::Coord1 : atom_slot::B11;
    const int last = rigid ? rigid_slot::Chi : atom_slot::B23;
    for (int i = c.offset + 1; i <= c.last_atom(); ++i) {
        for (int s = first; s <= last; ++s) c.slot(i, s, Run_Controls.R_an);
        c.keep(Atom_Update.betas, i);
    }
}

void form_factors(const Model_Update& c) {
    auto& at = Atom_Arrays;
    const bool rigid = Phase_Flags.Jbt(c.phase) == 4;
    for (int i = c.offset + 1; i <= c.last_atom(); ++i) {
        // A skipped atom keeps the empty entry that Update_Atom_Model_Slots assigned, so the
        // block's indices still match the atoms.
        if (rigid && at.N_t(i) < 4) continue;
        int& refused = Atom_Update.refused[static_cast<std::size_t>(i - c.offset - 1)];
        for (int s = atom_slot::B11; s <= NAT_P; ++s) {
            const int n = at.xl_Number(i, s);
            const float m = at.xl_Code(i, s);
            // Cleared before the test, so that an unrefined slot does not show the shift of the
            // atom before it.
            c.slot_shift[s] = c.slot_sigma[s] = 0.0f;
            if (!Report_Refined(n)) continue;
            // The shift is the relaxation factor times the slot's multiplier times the solution
            // for parameter n. With R_an 0.5, a multiplier of 1 and a solution of 30 it is 15,
            // which the test below refuses; a shift of exactly 10 still passes.
            Report_Update up{Run_Controls.R_an * m * Parameter_Arrays.VX(n), Report_Sigma(n, m)};
            if (std::fabs(up.shift) > 10.0f) {
                // A shift out of all proportion is refused: the parameter keeps its value.
                up = {};
                ++refused;
            }
            if (Run_Controls.Nre != 0)
                Apply_Limited_Shift(at.xl(i, s), up.shift, m, n, c.out_of_limits);
            else
                at.xl(i, s) += up.shift;
            // Stored after the shift is applied, so the value passed on is the new one; a refused
            // shift passes the old value with an emptied update.
            Store_Report_Value(n, m, at.xl(i, s), up, c.stored);
            c.slot_shift[s] = up.shift;
            c.slot_sigma[s] = up.sigma;
        }
        c.keep(Atom_Update.form_factors, i);
    }
}

// Positions of the atoms of the first earlier symmetry-mode phase tagged "magph<e>".
struct Mode_Link {
    // Parallel lists: labels[q] belongs to positions[q]. Both are empty when no phase is linked,
    // and then no atom is moved.
    std::vector<std::string> labels;
    std::vector<std::array<float, 3>> positions;
};

// The tag is padded to seven characters, so that phase 2 looks for "magph2 " and does not match
// "magph21". A name that ends in "magph2" has no blank to match, hence the second test on its last
// six characters. Only phases before e are searched, and the first match ends the search.
Mode_Link find_mode_link(int e) {
    Mode_Link link;
    const auto& pf = Phase_Flags;
    if (!Run_Controls.Symmetry_Mode_Switch || e <= 1) return link;
    std::string tag = "magph" + std::to_string(e);
    tag.resize(7, ' ');
    for (int i = 1; i < e; ++i) {
        if (std::abs(pf.Jbt(i)) != 6) continue;
        std::string name = pf.Phase_Name(i);
        if (name.find(tag) == std::string::npos &&
            !(tag.back() == ' ' && name.size() >= 6 &&
              name.compare(name.size() - 6, 6, tag, 0, 6) == 0))
            continue;
        // Phases share one atom table, so the phase's first row follows from the atom counts of
        // the phases before it.
        const int before = [&] {
            int o = 0;
            for (int q = 1; q < i; ++q) o += pf.Nat(q);
            return o;
        }();
        const auto& at = Atom_Arrays;
        // Without a mode table, or without a column for this phase, no mode is added and the
        // positions are the plain coordinates.
        const int rows =
            Mode_Table.allocated() && i <= Mode_Table.extent(2) ? Mode_Table.extent(1) : 0;
        const int nrow = std::min(pf.N_Vector_Modes(i), rows);
        for (int a = before + 1; a <= before + pf.Nat(i); ++a) {
            // Each position starts from the atom's current coordinates and gains, per component,
            // coefficient times mode vector times amplitude for every mode record with its label.
            // The amplitudes are read from pattern 1. A record whose mode number would lead
            // outside the phase's parameters is passed over.
            std::array<float, 3> pos{at.xl(a, atom_slot::X), at.xl(a, atom_slot::Y),
                                     at.xl(a, atom_slot::Z)};
            for (int c = 0; c < 3; ++c)
                for (int r = 1; r <= nrow; ++r) {
                    const Symmetry_Mode_Record& m = Mode_Table(r, i);
                    if (m.Atm != at.Atom_Label(a) || m.Nm < 1 || 97 + m.Nm > MPAR) continue;
                    pos[c] += m.Coeff * m.V(c + 1) *
                              Phase_Pattern_Params.Phase_Param_Values(i, Amplitude_Slot(m.Nm), 1);
                }
            link.labels.push_back(at.Atom_Label(a));
            link.positions.push_back(pos);
        }
        break;
    }
    return link;
}

// The fraction of a turn with the sign of the value.
float turn_fraction(float v) {
    // Truncation goes towards zero, so 1.25 gives 0.25 and -1.25 gives -0.25; rounding down would
    // turn the latter into 0.75.
    return v - std::trunc(v);
}

// Domain populations: the update and the renormalisation.
void update_domains(int phase, int& out_of_limits, std::vector<char>& stored) {
    // Cleared before the checks, so that a phase without a valid domain set does not show the
    // populations of an earlier phase.
    Atom_Update.domains = {};
    const int set = Phase_Flags.Mag_Domain_Set(phase);
    if (set < 1 || set > Max_Mag_Domain_Sets) return;
    auto& rec = Phase_Flags.Mag_Domain_Sets(set);
    const int nd = std::clamp(rec.Domain_Count, 0, Max_Mag_Domains);
    auto& up = Atom_Update.domains;
    for (int i = 1; i <= nd; ++i)
        for (int j = 1; j <= 2; ++j) {
            const int n = static_cast<int>(rec.Population_Numbers(j, i));
            up[j][i] = Update_Report_Value(rec.Populations(j, i), rec.Population_Codes(j, i), n,
                                           Run_Controls.R_pr, stored, out_of_limits);
        }
    if (nd > 0) {
        // The last population is not free: it is set to whatever brings the sum to 1, replacing
        // the value the update gave it. Without Chirality only row 1 counts, so 0.5 and 0.3 leave
        // 0.2 for a third domain. With it both rows count and the last entry of row 2 closes the
        // sum: two domains with 0.4 and 0.3 in row 1 and 0.2 first in row 2 leave 0.1.
        float sum = 0.0f;
        if (!rec.Chirality) {
            for (int i = 1; i < nd; ++i) sum += rec.Populations(1, i);
            rec.Populations(1, nd) = 1.0f - sum;
        } else {
            for (int i = 1; i <= nd; ++i) sum += rec.Populations(1, i);
            for (int i = 1; i < nd; ++i) sum += rec.Populations(2, i);
            rec.Populations(2, nd) = 1.0f - sum;
        }
    }
}

}  // namespace

void Update_Atom_Model_Slots(int phase, int offset, bool beta_mark, std::vector<char>& stored,
                             int& out_of_limits, std::span<float> slot_shift,
                             std::span<float> slot_sigma) {
    const auto& pf = Phase_Flags;
    const int jbt = std::abs(pf.Jbt(phase));
    if (jbt == 2 || jbt == 3 || pf.Nat(phase) <= 0) return;
    // Slots are used as indices up to NAT_P, so the work arrays need one element more than that.
    if (slot_shift.size() <= NAT_P || slot_sigma.size() <= NAT_P) return;
    const std::size_t atoms = Atoms_Of(offset, pf.Nat(phase));
    for (auto* block : {&Atom_Update.displacements, &Atom_Update.betas, &Atom_Update.form_factors})
        block->assign(atoms, Atom_Slot_Results{});
    Atom_Update.refused.assign(atoms, 0);
    const Model_Update c{phase, offset, stored, out_of_limits, slot_shift, slot_sigma};
    // Class 1 takes only the betas step, classes 3 and 4 take it and then the form factors;
    // beta_mark brings the betas step to any other class.
    const int level = pf.Phase_Atom_Class(phase);
    if (jbt == 15 && pf.DepMat(phase) != 0) displacement_sets(c);
    if (level == 1 || level == 3 || level == 4 || beta_mark) betas_or_rigid_body(c);
    if (level == 3 || level == 4) form_factors(c);
}

void Update_Magnetic_Slots(int nat, int phase, int offset, int spherical, std::vector<char>& stored,
                           int& out_of_limits) {
    const auto& pf = Phase_Flags;
    auto& at = Atom_Arrays;
    const int jbt = pf.Jbt(phase);
    const int hel = pf.Hel(phase);
    const int isy = pf.Isy(phase);
    update_domains(phase, out_of_limits, stored);
    // Every atom gets an entry, also those skipped below, so that L - 1 finds it. An entry has 16
    // places indexed by slot number, so last_slot must not exceed 15.
    Atom_Update.moments.assign(Atoms_Of(offset, nat), std::array<Report_Update, 16>{});
    const int last_slot = Magnetic_Last_Slot(phase, spherical);
    const Mode_Link link = find_mode_link(phase);
    for (int L = 1; L <= nat; ++L) {
        const int N = offset + L;
        // N only grows, so once it leaves the table no later atom can be inside.
        if (N < 1 || N > NATS) break;
        if (at.N_t(N) == 0 || at.N_t(N) == 2) continue;
        // The first entry with the atom's label replaces its coordinates, overriding any shift the
        // atom table gave them.
        for (std::size_t q = 0; q < link.labels.size(); ++q)
            if (link.labels[q] == at.Atom_Label(N)) {
                for (int c = 0; c < 3; ++c) at.xl(N, atom_slot::X + c) = link.positions[q][c];
                break;
            }

        auto& up = Atom_Update.moments[static_cast<std::size_t>(L - 1)];
        for (int s = atom_slot::P6; s <= last_slot; ++s) {
            const int n = at.xl_Number(N, s);
            const float m = at.xl_Code(N, s);
            if (n == 0) continue;
            float& value = at.xl(N, s);
            up[s] = Shift_Report_Value(value, m, n, Run_Controls.R_at, out_of_limits);
            if (hel == 2) {
                namespace hs = helix_slot;
                // A modulus near zero is replaced by a small positive one, whatever its sign:
                // -0.00005 becomes 0.0001. This runs after any refined slot of the atom, not only
                // after a shift of the moduli.
                if (std::fabs(at.xl(N, hs::Mr)) < 0.0001f) at.xl(N, hs::Mr) = 0.0001f;
                if (std::fabs(at.xl(N, hs::Mi)) < 0.0001f) at.xl(N, hs::Mi) = 0.0001f;
                // fmod keeps the sign: 370 becomes 10 and -370 becomes -10.
                if (s >= hs::Chi && s <= hs::Theta) value = std::fmod(value, 360.0f);
            } else {
                namespace ss = spherical_slot;
                // The angles of a spherical moment (not its moduli nor its phase).
                if (spherical == 1 && s != ss::Rm && s != ss::Im && s != ss::MagPh)
                    value = std::fmod(value, 360.0f);
                if (jbt < 0 && std::fabs(at.xl(N, ss::Rm)) < 0.001f) at.xl(N, ss::Rm) = 0.001f;
                if (jbt == 5) {
                    // Every angle of the cone: all but the moment and its phase.
                    if (s == cone_slot::Phic || s > cone_slot::MagPh)
                        value = std::fmod(value, 360.0f);
                } else if (s == moment_slot::MagPh) {
                    // This phase is counted in turns, not degrees, so whole turns are dropped: 1.3
                    // becomes 0.3.
                    value = turn_fraction(value);
                }
            }
            // Has to follow the range resets, since the value stored is the one the atom keeps.
            Store_Report_Value(n, m, value, up[s], stored);
        }
        // Cones, helices and basis functions stand as shifted; the other moments of a phase of
        // Hel 1 keep their imaginary part perpendicular to the real one.
        if (std::abs(jbt) == 5 || hel == 2 || (std::abs(jbt) == 1 && isy == -2)) continue;
        auto V = [&](int s) { return at.xl(N, s); };
        const std::array<float, 3> cosines = Stored_Cell_Cosines(phase);
        const float ca = cosines[0], cb = cosines[1], cg = cosines[2];
        if (isy != -2 && hel == 1) {
            namespace ms = moment_slot;
            namespace ss = spherical_slot;
            // The scalar product of the real and imaginary parts, with the cell's cosines for
            // oblique axes, is set to zero and solved for Iz. With right angles, R = (1, 0, 2) and
            // Ix = 2, Iy = 0 give Iz = -2 / 2 = -1, and 1 * 2 + 2 * -1 = 0. If the divisor is 0,
            // Iz does not enter the product and keeps its value.
            if (jbt == 1 && at.xl_Number(N, ms::Rz) != 0) {
                const float Rx = V(ms::Rx), Ry = V(ms::Ry), Rz = V(ms::Rz), Ix = V(ms::Ix),
                            Iy = V(ms::Iy);
                const float den = Rx * cb + Rz + Ry * ca;
                if (den != 0.0f)
                    at.xl(N, ms::Iz) =
                        -(Rx * Ix + Ry * Iy + (Rx * Iy + Ry * Ix) * cg + (Ix * cb + Iy * ca) * Rz) /
                        den;
            } else if (jbt == -1 && at.xl_Number(N, ss::Rphi) != 0) {
                const float Rtheta = V(ss::Rtheta), Itheta = V(ss::Itheta);
                // Two directions are at least as far apart as their polar angles, so beyond 90
                // degrees no azimuth makes them perpendicular. The imaginary part then takes the
                // real one's azimuth and a polar angle 90 degrees further: 20 and 130 become 20
                // and 110.
                if (std::fabs(Rtheta - Itheta) > 90.0f) {
                    at.xl(N, ss::Iphi) = V(ss::Rphi);
                    at.xl(N, ss::Itheta) = Rtheta + 90.0f;
                } else {
                    const float cot_r = quarnel::Cos_Deg(Rtheta) / quarnel::Sin_Deg(Rtheta);
                    const float cot_i = quarnel::Cos_Deg(Itheta) / quarnel::Sin_Deg(Itheta);
                    // Perpendicular directions satisfy cos(Iphi - Rphi) = -cot(Rtheta)
                    // cot(Itheta). Two polar angles of 45 give -1, so Iphi lies 180 degrees from
                    // Rphi. The clamp keeps acos in its domain; an infinite cotangent times a zero
                    // one gives NaN, and Iphi then stays as it was.
                    const float arg = std::clamp(-cot_r * cot_i, -1.0f, 1.0f);
                    if (std::isfinite(arg))
                        at.xl(N, ss::Iphi) = V(ss::Rphi) + std::acos(arg) * 57.29578f;
                }
            }
        }
    }
}

void Update_Atom_Slots(int phase, int offset) {
    auto& st = Cycle_Report;
    const Atom_Report_Plan plan = Plan_Atom_Report(phase, offset);
    // Resized even when the plan has no atom table, so that no rows of an earlier phase remain.
    Atom_Update.table.assign(Atoms_Of(offset, Phase_Flags.Nat(phase)), Atom_Slot_Results{});
    if (plan.atom_table && Phase_Flags.Nat(phase) > 0) {
        auto& at = Atom_Arrays;
        for (int i = offset + 1; i <= offset + Phase_Flags.Nat(phase) && i <= NATS; ++i) {
            for (int s = atom_slot::X; s <= plan.slots; ++s) {
                const Slot_Update up = Update_Refined_Slot(at.xl(i, s), at.xl_Code(i, s),
                                                           at.xl_Number(i, s), Run_Controls.R_at);
                st.Slot_Shift[s] = up.shift;
                st.Slot_Sigma[s] = up.sigma >= 1.0f ? 0.999999f : up.sigma;
            }
            Keep_Atom(Atom_Update.table, i - offset - 1, i, st.Slot_Shift, st.Slot_Sigma);
        }
        // Gets the same work arrays that the table loop has just filled, so it must come after
        // that loop has kept its atoms.
        Update_Atom_Model_Slots(phase, offset, plan.beta_mark, st.Stored_Param_Flags,
                                st.Out_Of_Limits, st.Slot_Shift, st.Slot_Sigma);
    }
    // Stands outside the atom table's condition: a magnetic phase has its domain populations
    // updated even with no atoms.
    if (plan.magnetic)
        Update_Magnetic_Slots(Phase_Flags.Nat(phase), phase, offset, plan.spherical ? 1 : 0,
                              st.Stored_Param_Flags, st.Out_Of_Limits);
}

}  // namespace engine
