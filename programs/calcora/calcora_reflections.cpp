// The Reflections Menu: the reciprocal asymmetric unit, equivalents with their phases, absences,
// multiplicities and the list of unique reflections between two limits written to a file.
#include <array>
#include <cmath>
#include <vector>

#include "calcora.h"
#include "crystal/cell_files.h"
#include "crystal/reflection_absences.h"
#include "crystal/reflection_asu.h"
#include "crystal/reflection_equivalence.h"
#include "crystal/reflection_generation.h"
#include "crystal/reflection_listings.h"
#include "crystal/reflection_records.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_report.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::IVec3;
using quarnel::SpaceGroup_Record;

namespace {

// Size given to the reflection list that Write_Unique_Reflections allocates for one pair of
// limits.
constexpr int Unique_Capacity = 10000;

// Clears the screen and shows the heading of one menu option. The option number runs from 1 to 6
// and is used as option - 1 in the table, without a range check, so callers must pass a number
// from that range.
void Reflection_Screen(int option) {
    static constexpr std::array<std::array<std::string_view, 2>, 6> titles{{
        {"     Asymmetric Unit in Reciprocal Space",
         " ==========================================="},
        {"     Put Reflections in the Asymmetric Unit",
         " =============================================="},
        {"     Systematic Absence of Reflections", "  ======================================="},
        {"     List of equivalent reflections ", " ======================================"},
        {"     Output List of Unique Reflections to a file  ",
         "   ==============================================="},
        {"        Multiplicity of Reflections", "  ======================================"},
    }};
    Clear_Screen();
    // Option 5 has a wider heading, so its banner text is indented by four more blanks than the
    // others.
    Show_Title_Block(titles[option - 1][0], titles[option - 1][1],
                     option == 5 ? "         calcora " : "     calcora ");
}

void Group_Line(const SpaceGroup_Record& spg) {
    Write_Line("");
    Write_Line("  Space Group: " + spg.HM_Symbol);
}

// The group question on the first pass of an option; later passes keep the group. False when
// the option is to return to the menu.
bool Known_Group(int option, SpaceGroup_Record& spg, bool& known,
                 std::string_view prompt = " => Space Group (HM/Hall/Num): ") {
    // While no group is known, the screen is redrawn and the question asked again. A rejected
    // symbol leaves known false and repeats the loop, an empty answer gives up. A built group
    // returns at once, which keeps the typed answer on the screen.
    while (!known) {
        if (Input_Ended) return false;
        Reflection_Screen(option);
        const Group_Answer answer = Read_Space_Group(spg, prompt);
        if (answer == Group_Answer::Empty) return false;
        known = answer == Group_Answer::Built;
        if (known) return true;
    }
    // Reached when the group was already known on entry: the heading is drawn afresh for the next
    // reflection, and the caller goes on unless the input has ended.
    Reflection_Screen(option);
    return !Input_Ended;
}

// Reads the values of a reflection (and phase); a line that does not hold them is refused with
// a message and a pause. False when the option is to start its pass again or the input ended.
template <std::size_t N>
bool Read_Reflection_Values(std::array<float, N>& values) {
    if (Read_Reals(values)) return true;
    // At the end of the input there is nobody to answer a pause, so this case leaves without the
    // message. Callers tell the two failures apart by testing Input_Ended again.
    if (Input_Ended) return false;
    Write_Line(" -> Error in the indices ... retry!");
    Pause();
    return false;
}

// Indices typed as reals must be whole numbers.
bool Whole_Indices(const float* v, IVec3& h) {
    // Turns three typed reals into an index vector. v counts from 0 and h from 1, hence i + 1.
    // When a later value is refused, h may already hold the earlier ones, so its content counts
    // only after a true result.
    for (int i = 0; i < 3; ++i) {
        const float r = std::nearbyint(v[i]);
        // A value may differ from the nearest whole number by 1.0e-4: 2.00005 is taken as 2, while
        // 2.3 differs by 0.3 and is refused. The limit of 1.0e6 turns away large values before the
        // cast, because converting a float beyond the range of int is undefined.
        if (std::fabs(r - v[i]) > 1.0e-4f || std::fabs(r) > 1.0e6f) return false;
        h(i + 1) = static_cast<int>(r);
    }
    return true;
}

// h with the phase, then its distinct images under the operators 2..Multiplicity.
void Build_Equivalents(const SpaceGroup_Record& spg, const IVec3& h, float phase,
                       std::vector<IVec3>& hkl, std::vector<float>& phases) {
    // h itself opens the list with its own phase, which is why the loop starts at operator 2. The
    // two vectors grow together, so phases[i] belongs to hkl[i]; with a Multiplicity of 1 they
    // hold just h.
    hkl.assign(1, h);
    phases.assign(1, phase);
    for (int i = 2; i <= spg.Multiplicity; ++i) {
        IVec3 k;
        float p = 0;
        quarnel::Transform_Reflection_Phase(h, phase, spg.Operators(i), k, p);
        // An image already in the list is dropped together with its phase, so the phase kept is
        // that of the first operator that gave this reflection. A 1 0 0 that an operator maps onto
        // itself therefore adds no second entry.
        bool seen = false;
        for (const IVec3& known : hkl)
            if (quarnel::Is_Same_Reflection(known, k)) seen = true;
        if (seen) continue;
        hkl.push_back(k);
        phases.push_back(p);
    }
}

// Asks for a reflection and has three outcomes. True means h and phase are set. False with retry
// set means the line was refused and the user has been told, so the caller starts its pass again.
// False without retry means the input ended and the caller must leave.
bool Read_Hkl_Or_Exit(std::string_view prompt, bool with_phase, IVec3& h, float& phase,
                      bool& retry) {
    retry = false;
    Write_Prompt(prompt);
    // The number of values to read is part of the array type, so there is one array for hkl with
    // phase and one for hkl alone. The choice made at the read must be repeated when v is set
    // below.
    std::array<float, 4> v4{};
    std::array<float, 3> v3{};
    const bool ok = with_phase ? Read_Reflection_Values(v4) : Read_Reflection_Values(v3);
    if (!ok) {
        // A failed read is worth another try only while there is input left; otherwise the
        // caller's loop would ask for ever.
        retry = !Input_Ended;
        return false;
    }
    const float* v = with_phase ? v4.data() : v3.data();
    if (!Whole_Indices(v, h)) {
        Write_Line(" -> Error in the indices ... retry!");
        Pause();
        retry = true;
        return false;
    }
    // Without a phase in the question the result is a defined zero rather than what the caller had
    // there.
    phase = with_phase ? v4[3] : 0.0f;
    return true;
}

}  // namespace

void Reflections_Menu() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     Reflections Menu ", " ========================");
        for (std::string_view line :
             {" [0] Back...", " ", " [1] Asymmetric Unit in Reciprocal Space",
              " [2] Change an arbitrary reflection to the Asymmetric Unit",
              " [3] Systematic Absence of Reflections", " [4] List of Equivalent Reflections",
              " [5] List of unique reflections within a range of S or D (output to a File)",
              " [6] Multiplicity of reflections", " "})
            Write_Line(line);
        // The answer is compared as text. An empty line or 0 leaves the menu; an answer that
        // matches no option falls through the chain and the menu is drawn again.
        const std::string option = Read_Menu_Option();
        if (option.empty() || option == "0") return;
        if (option == "1")
            Show_Reciprocal_Asu();
        else if (option == "2")
            Put_Reflections_In_Asu();
        else if (option == "3")
            Check_Systematic_Absence();
        else if (option == "4")
            List_Equivalent_Reflections();
        else if (option == "5")
            Write_Unique_Reflections();
        else if (option == "6")
            Show_Reflection_Multiplicity();
    }
}

// Two nested loops: the outer one asks for a group and prints its asymmetric unit, the inner one
// takes reflections for that group. A blank line in the inner loop leads back to the group
// question, and an empty answer there returns to the menu.
void Show_Reciprocal_Asu() {
    while (!Input_Ended) {
        Reflection_Screen(1);
        SpaceGroup_Record spg;
        const Group_Answer answer = Read_Space_Group(spg, " => Space Group (HM/Hall/Num): ");
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        quarnel::Print_Reciprocal_Asu(spg);
        Write_Line("");
        Pause();
        while (!Input_Ended) {
            Write_Prompt(" Enter a reflection [3 integers] <cr> -> stops: ");
            std::string line;
            if (!Read_Answer(line, 20) || Is_Blank(line)) break;
            std::array<int, 3> v{};
            // A line that does not parse as three integers is dropped without a message and the
            // prompt appears again. Integers are read directly here, so the whole-number test of
            // Whole_Indices is not needed.
            if (!Parse_Integers(line, v)) continue;
            const IVec3 h{v[0], v[1], v[2]};
            const IVec3 k = quarnel::Find_Asu_Equivalent(h, spg);
            // The format group is used twice, once for the text and indices typed and once for the
            // text and indices found.
            Write_Line(Listing_Text("(2(a,3i4))", " Input reflection: ", h,
                                    "   Equivalent reflection in A.U.: ", k));
        }
    }
}

// Lists the asymmetric-unit form of a reflection with the phase it takes there. Instead of one
// direct conversion it builds the equivalents with Build_Equivalents and picks from them, since
// the phase has to be carried along by the operator.
void Put_Reflections_In_Asu() {
    SpaceGroup_Record spg;
    bool known = false;
    while (Known_Group(2, spg, known)) {
        Group_Line(spg);
        IVec3 h;
        float phase = 0;
        bool retry = false;
        if (!Read_Hkl_Or_Exit("  Reflection hkl and phase (0 0 0 0 for exit): ", true, h, phase,
                              retry)) {
            // The group stays known through continue, so Known_Group redraws the screen and just
            // the reflection is asked again.
            if (retry) continue;
            return;
        }
        Write_Line("");
        Write_Line("");
        // The indices alone decide the exit: 0 0 0 90 leaves as well as 0 0 0 0. The line must
        // still hold four numbers, or it is refused before this test.
        if (h(1) == 0 && h(2) == 0 && h(3) == 0) return;
        std::vector<IVec3> hkl;
        std::vector<float> phases;
        Build_Equivalents(spg, h, phase, hkl, phases);
        for (std::size_t i = 0; i < hkl.size(); ++i) {
            // An equivalent lies in the asymmetric unit when Get_Asu_Member gives it back
            // unchanged; the others are skipped. The index i then fetches the phase that belongs
            // to it.
            if (quarnel::Get_Asu_Member(hkl[i], spg) != hkl[i]) continue;
            Write_Line(Listing_Text("(a,3i4,f8.1)", " Reflection in asymmetric unit: ", hkl[i],
                                    phases[i]));
        }
        Write_Line("");
        Pause();
    }
}

void Check_Systematic_Absence() {
    SpaceGroup_Record spg;
    bool known = false;
    while (Known_Group(3, spg, known)) {
        Group_Line(spg);
        IVec3 h;
        float phase = 0;
        bool retry = false;
        // The phase plays no part in the absence test, so three numbers are asked for and phase
        // comes back as zero.
        if (!Read_Hkl_Or_Exit("  Reflection hkl (0 0 0 for exit): ", false, h, phase, retry)) {
            if (retry) continue;
            return;
        }
        Write_Line("");
        if (h(1) == 0 && h(2) == 0 && h(3) == 0) return;
        Write_Line(quarnel::Is_Reflection_Absent(h, spg)
                       ? " This reflection IS a Systematic Absence"
                       : " This reflection IS NOT a Systematic Absence");
        Write_Line("");
        Pause();
    }
}

// Prints the distinct equivalents of a reflection with their phases, two to a line, pausing as the
// screen fills.
void List_Equivalent_Reflections() {
    SpaceGroup_Record spg;
    bool known = false;
    while (Known_Group(4, spg, known)) {
        Group_Line(spg);
        IVec3 h;
        float phase = 0;
        bool retry = false;
        if (!Read_Hkl_Or_Exit("  Reflection hkl and phase (0 0 0 0 for exit): ", true, h, phase,
                              retry)) {
            if (retry) continue;
            return;
        }
        Write_Line("");
        if (h(1) == 0 && h(2) == 0 && h(3) == 0) return;
        std::vector<IVec3> hkl;
        std::vector<float> phases;
        Build_Equivalents(spg, h, phase, hkl, phases);
        int lines = 0;
        // The step of two takes a pair per line. With five equivalents, i runs through 0, 2 and 4:
        // two full lines, then a line with the last one alone, because i + 1 = 5 is no longer
        // inside the vector.
        for (std::size_t i = 0; i < hkl.size(); i += 2) {
            if (i + 1 < hkl.size())
                Write_Line(Listing_Text("(5x,3i4,f8.1,10x,3i4,f8.1)", hkl[i], phases[i], hkl[i + 1],
                                        phases[i + 1]));
            else
                Write_Line(Listing_Text("(5x,3i4,f8.1)", hkl[i], phases[i]));
            // Lines are counted, not reflections: a pause comes after 12 lines, which is 24
            // equivalents. The pause after the loop follows in any case.
            if (++lines % 12 == 0) {
                Write_Line("");
                Pause();
                Write_Line("");
            }
        }
        Write_Line("");
        Pause();
    }
}

void Write_Unique_Reflections() {
    SpaceGroup_Record spg;
    bool known = false;
    quarnel::Cell_Type cell;
    // Group and cell are settled together. A refused cell goes back to the start of this loop, so
    // the group has to be given again too.
    while (!known) {
        if (Input_Ended) return;
        Reflection_Screen(5);
        const Group_Answer answer = Read_Space_Group(spg, " => Space Group (HM/Hall/Num): ");
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        Write_Prompt(" Unit Cell Parameters ( a b c alpha beta gamma): ");
        std::array<float, 6> p{};
        if (!Read_Reals(p)) {
            if (Input_Ended) return;
            Write_Line(" -> Error in the unit cell parameters ... retry!");
            Pause();
            continue;
        }
        // The error flag outlives a call, so it is cleared before the setup; the test that follows
        // then speaks of this cell and not of an earlier one.
        quarnel::Clear_Metrics_Error();
        quarnel::Setup_Cell_Metrics({p[0], p[1], p[2]}, {p[3], p[4], p[5]}, cell);
        if (quarnel::Metrics_Error) {
            // A cell without volume would give reflections without a meaning (and no end).
            Write_Line(" => " + quarnel::Metrics_Error_Text);
            Pause();
            continue;
        }
        if (!Metric_Holds(cell)) {
            Write_Line(" -> Error in the unit cell parameters ... retry!");
            Write_Line(Metric_Not_Held);
            Pause();
            continue;
        }
        known = true;
    }
    // On the first pass the screen still shows the group and cell just typed, so it is left
    // standing; later passes draw it afresh.
    bool first = true;
    while (!Input_Ended) {
        if (!first) Reflection_Screen(5);
        first = false;
        Write_Line("");
        Write_Prompt(" INTERVAL in Sin_Theta/Lambda (0 0 for exit): ");
        std::array<float, 2> limits{};
        if (!Read_Reals(limits)) {
            if (Input_Ended) return;
            Write_Line(" -> Error in the limits ... retry!");
            Pause();
            continue;
        }
        // Both limits must be below 1.0e-5 to leave, so a range from 0 to 0.5 is accepted although
        // its lower limit is zero.
        if (limits[0] < 1.0e-5f && limits[1] < 1.0e-5f) return;
        Write_Line("");
        int n = 0;
        // The list is made anew for each pair of limits, and n receives how many of its entries
        // were filled; the rest must not be read.
        quarnel::Array<quarnel::Reflection_Short_Record, 1> list(Unique_Capacity);
        quarnel::Gen_Reflections_Sorted(cell, spg, true, limits[0], limits[1], "s", n, list);
        Write_Line("");
        Write_Prompt(" Name of the output file: ");
        std::string name;
        if (!Read_Answer(name, std::string::npos)) return;
        name = std::string(quarnel::Trimmed_Left(name, quarnel::Blanks_And_Tabs));
        rt::Open_Options options;
        options.status = rt::File_Status::Replace;
        options.action = rt::File_Action::Write;
        // The test for an empty name comes first, so the unit is not opened without one. After a
        // failure the pass starts again at the limits, and the list is generated once more. A file
        // that exists under the name is replaced.
        if (name.empty() || rt::Open_Unit(1, name, options) != rt::IO_OK) {
            Write_Line(" => The file \"" + name + "\" cannot be written ... retry!");
            Pause();
            continue;
        }
        rt::Write_Line(1, "    LIST OF UNIQUE REFLECTIONS");
        rt::Write_Line(1, " ================================");
        quarnel::Print_SpaceGroup_Info(spg, 1);
        quarnel::Print_Cell_Metrics(cell, 1);
        rt::Write_Line(1, "");
        Write_Listing(1, "(a,2f8.4,a)", " => List of reflections within: ", limits[0], limits[1],
                      " 1/Ang");
        rt::Write_Line(1, "");
        rt::Write_Line(1, "");
        rt::Write_Line(1, "   h   k   l    m     1/d         #");
        rt::Write_Line(1, "   ================================");
        // The list counts from 1, and i also fills the last column. Widths are 3 x 4 + 5 + 10 + 8
        // = 35 characters a row, so a change of the format needs a change of the heading above.
        for (int i = 1; i <= n; ++i)
            Write_Listing(1, "(3i4,i5,f10.5,i8)", list(i).Hkl, list(i).Mult, list(i).Sinthl, i);
        // Unit 1 is used again in the next pass, so it is closed before the limits are asked for
        // once more.
        rt::Close_Unit(1);
    }
}

void Show_Reflection_Multiplicity() {
    SpaceGroup_Record spg;
    bool known = false;
    while (Known_Group(6, spg, known, " Space Group (HM/Hall/Num): ")) {
        Group_Line(spg);
        IVec3 h;
        float phase = 0;
        bool retry = false;
        if (!Read_Hkl_Or_Exit("  Reflection hkl (0 0 0 for exit): ", false, h, phase, retry)) {
            if (retry) continue;
            return;
        }
        Write_Line("");
        if (h(1) == 0 && h(2) == 0 && h(3) == 0) return;
        // The multiplicity is asked for directly from the group, without building the list of
        // equivalents.
        const int m = quarnel::Calc_Reflection_Multiplicity(h, spg, true);
        Write_Line(Listing_Text("(6x,a,3i4,a,i6)", "Multiplicity of reflection: ", h, " : ", m));
        Write_Line("");
        Pause();
    }
}

}  // namespace calcora
