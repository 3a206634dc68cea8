/*
 * Writes the stored solutions of a search as text files, one per solution, each holding the
 * records of every phase with that solution's atoms. For each solution the atoms are loaded into
 * the shared atom arrays first, because the record writers read from there; the text is then
 * gathered in memory and put to disk in one go. Phases with Jbt 0 get their atom lines here, other
 * phases through the common record writer. Refinement codes are rebuilt from parameter numbers and
 * multipliers, and domain populations are put back into the command lines.
 */
#include "engine/optimisation/solutions_file.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/optimisation/configuration_store.h"
#include "engine/output/zid_text.h"
#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;
using zid_out::Zid_Text;

float code_of(int a, int s) {
    return Slot_Codeword(Atom_Arrays.xl_Number(a, s), Atom_Arrays.xl_Code(a, s));
}

// Writes the atoms of a phase, each as a line of values with a line of codes under it, followed by
// the extra lines its N_t calls for.
void crystal_atoms(Zid_Text& out, int ph, int offset) {
    const auto& at = Atom_Arrays;
    out.line("!Atom   Typ       X        Y        Z     Biso      Occ     In Fin N_t  /Codes");
    bool aniso = false;
    // The heading for the beta values appears only if at least one atom of the phase has N_t of 2
    // or -2.
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(ph); ++a)
        aniso = aniso || std::abs(at.N_t(a)) == 2;
    if (aniso) out.line("!      beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(ph); ++a) {
        // The slash in the format starts the second line, and its 13 blanks set the codes under
        // the five values: 6 + 1 + 4 + 2 characters come before the first.
        out.put("(a,1x,a,2x,5f9.5,3i4/13x,5f9.2)", quarnel::Padded(at.Atom_Label(a), 6),
                quarnel::Padded(at.Atom_Type(a), 4), at.xl(a, atom_slot::X), at.xl(a, atom_slot::Y),
                at.xl(a, atom_slot::Z), at.xl(a, atom_slot::Biso), at.xl(a, atom_slot::Occ),
                at.In(a), at.Fin(a), at.N_t(a), code_of(a, atom_slot::X), code_of(a, atom_slot::Y),
                code_of(a, atom_slot::Z), code_of(a, atom_slot::Biso), code_of(a, atom_slot::Occ));
        const int nt = std::abs(at.N_t(a));
        // Writes consecutive slots as one line of values and one of zero codes, zero being the
        // code of a parameter that has no number.
        auto slots = [&](int first, int count) {
            std::vector<float> v, zero(count, 0.0f);
            for (int s = first; s < first + count; ++s) v.push_back(at.xl(a, s));
            out.put("(4x," + std::to_string(count) + "f9.5)", v);
            out.put("(4x," + std::to_string(count) + "f9.2)", zero);
        };
        if (nt == 2) slots(atom_slot::B11, 6);
        // Kinds 4 and 5 have fourteen form-factor values, written seven to a line; kind 5 adds the
        // six beta values after them.
        if (nt == 4 || nt == 5) {
            out.line("! Form-factor refinable parameters");
            slots(Form_Factor_Slot(1), 7);
            slots(Form_Factor_Slot(8), 7);
            if (nt == 5) slots(atom_slot::B11, 6);
        }
    }
}

// The phase's command lines, each MAGDOM line with a colon rewritten after its colon with the
// current populations of its domain and their codes (10 n + m). A line too short for them is
// widened rather than cut.
std::vector<std::string> command_lines(int v) {
    const auto& pf = Phase_Flags;
    const int count = std::min<int>(pf.Phase_Command_Count(v), Max_Command_Lines);
    std::vector<std::string> lines;
    const Mag_Domain_Set_Record* ds = nullptr;
    // A set number out of range leaves ds null, and the command lines are then copied unchanged.
    const int set = pf.Mag_Domain_Set(v);
    if (set >= 1 && set <= Max_Mag_Domain_Sets) ds = &pf.Mag_Domain_Sets(set);
    const int domains = ds ? std::clamp(ds->Domain_Count, 0, Max_Mag_Domains) : 0;
    auto code = [&](int w, int d) {
        // Parameter number 12 with code 1 gives 121.
        return 10.0f * ds->Population_Numbers(w, d) + ds->Population_Codes(w, d);
    };
    int d = 0;
    for (int i = 1; i <= count; ++i) {
        std::string line = quarnel::Padded(pf.Phase_Command_Lines(v, i), 132);
        const std::size_t colon = line.find(':');
        // The counter is raised last in the condition, so it advances only on MAGDOM lines with a
        // colon: the first such line takes domain 1, the next domain 2. Lines beyond the number of
        // domains stay as they were.
        if (ds && colon != std::string::npos &&
            quarnel::Upper_Case(line).find("MAGDOM") != std::string::npos && ++d <= domains) {
            const std::string values =
                ds->Chirality
                    ? zid_out::Field_Text("(2f10.5,2f8.2)", ds->Populations(1, d),
                                          ds->Populations(2, d), code(1, d), code(2, d))
                    : zid_out::Field_Text("(f10.5,f8.2)", ds->Populations(1, d), code(1, d));
            // What followed the colon is replaced. With chirality the values take 36 characters,
            // so a colon at index 95 still fits in 132 and one further right widens the line.
            line = quarnel::Padded(line.substr(0, colon + 1) + values,
                                   std::max<std::size_t>(132, colon + 1 + values.size()));
        }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

// Packs number and multiplier into one code whose sign is the multiplier's: 12 with 0.5 gives
// 120.5, and with -0.5 gives -120.5. Number 0 gives 0 whatever the multiplier.
float Slot_Codeword(int number, float multiplier) {
    if (number == 0) return 0.0f;
    const float c = 10.0f * number + std::abs(multiplier);
    return multiplier < 0.0f ? -c : c;
}

void Write_Solutions_File(int pat) {
    (void)pat;
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    // At most nine solutions, so the file suffix keeps a single digit; zero writes no file.
    const int n = std::clamp(Run_Controls.Nsolu, 0, 9);
    const std::string code = std::string(quarnel::Trimmed(Run_File_Names(0)));
    // Counting down leaves the atoms of solution 1 in the shared arrays when the function returns.
    for (int s = n; s >= 1; --s) {
        Zid_Text out;
        zid_out::Writer_State state;
        int offset = 0;
        for (int v = 1; v <= pf.Nph; offset += pf.Nat(v), ++v) {
            Load_Configuration_Atoms(s, offset, pf.Nat(v));
            // This changes the pattern data itself, so the new value remains after the file is
            // written.
            if (std::abs(pf.Jbt(v)) == 2 && pb.Irf(v, 1) != 2) Pattern_Block.Irf(v, 1) = 2;
            out.line("!");
            out.put("(a,i3,a,f8.2)", "!  Data for PHASE number: ", v,
                    "  ==> Current R_Bragg: ", Solution_Costs[s]);
            out.line(pf.Phase_Name(v));
            out.line("!");
            const std::vector<std::string> commands = command_lines(v);
            if (!commands.empty()) {
                out.line("COMMANDS");
                for (const std::string& line : commands) out.line(line);
                out.line("END COMMANDS");
            }
            out.line("!Nat Dis Mom Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth     ATZ   Nvk Npr More");
            // The Irf column is always written as 0, whatever value the phase has.
            out.put("(3i4,3f4.1,5i4,f12.2,3i4)", pf.Nat(v), pf.Dis(v), pf.Soft_Moment_Count(v),
                    pb.Pref_Directions(v, 1, 1, 1), pb.Pref_Directions(v, 2, 1, 1),
                    pb.Pref_Directions(v, 3, 1, 1), pf.Jbt(v), 0, pf.Isy(v), pf.Str(v), pf.Furth(v),
                    pf.ATZ(v), zid_out::Written_Nvk(v), pb.Phase_Npr(v, 1), pf.More(v));
            out.line("!");
            // The second settings line is written only when More, the last value of the line
            // above, is not zero.
            if (pf.More(v) != 0) {
                out.line("!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp");
                out.put("(6i4,4f8.4,i4)", pf.Jvi(v), pf.Jdi(v), pf.Hel(v), pf.Sol(v), pf.Mom(v),
                        pf.Ter(v), pb.Brind(v, 1), pb.Rmua(v, 1), pb.Rmub(v, 1), pb.Rmuc(v, 1),
                        pb.Jtyp(v, 1));
                out.line("!");
            }
            zid_out::Write_Symmetry_Records(out, v);
            if (pf.Jbt(v) == 0)
                crystal_atoms(out, v, offset);
            else
                zid_out::Write_Atom_Records(out, state, v);
        }
        const std::string name = code + ".so" + std::to_string(s);
        rt::Open_Options o;
        o.status = rt::File_Status::Replace;
        o.action = rt::File_Action::Write;
        constexpr int Solutions_Unit = 50;
        if (rt::Open_Unit(Solutions_Unit, name, o) != 0) {
            // A file that cannot be created costs only its own solution; the loop goes on to the
            // next.
            Show_Stop_Warning(" The solutions file " + name + " cannot be created", 0);
            continue;
        }
        rt::Write_Text(Solutions_Unit, out.text());
        rt::Close_Unit(Solutions_Unit);
    }
}

}  // namespace engine
