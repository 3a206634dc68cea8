// The input reader of irrevo: keywords of an .smb or QKF file, representation blocks, the
// propagation vector and the hand-over to the little group, the listings and the site building.
#include <algorithm>
#include <cmath>

#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

// The text from column `column` (1-based) on, leading blanks removed, cut to `length`.
std::string From_Column(const std::string& line, std::size_t column, std::size_t length) {
    // Guards substr, which throws when the start lies beyond the end of the string. A bare "TITLE"
    // has five characters, so column 6 gives an empty text.
    if (line.size() < column) return {};
    return std::string(quarnel::Trimmed(
        std::string(quarnel::Trimmed_Left(line.substr(column - 1))).substr(0, length)));
}

std::string F(std::string_view format, float v) {
    return rt::Format_Text(format, v);
}

// Snaps a component of k onto the simple fractions it lies within 0.001 of.
float Snap_Component(float x) {
    // Zero, one and fractions such as 1/5 are not in the list, so components near them pass
    // through unchanged.
    static const float fractions[] = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                      5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};
    // The magnitude is compared and the sign put back afterwards: -0.333 becomes -1/3, while 0.33
    // is 0.0033 away and stays as it is. The listed fractions lie much further apart than the
    // tolerance, so at most one can match.
    for (float f : fractions)
        if (std::abs(std::abs(x) - f) <= 0.001f) return x < 0 ? -f : f;
    return x;
}

// Reads a LITTLE_GROUP or FULL_GROUP_IR block whose keyword stands on line `index` (0-based);
// the input was checked before, so a failure here is reported as the check would report it.
bool Read_Representation_Block(std::size_t index, bool full) {
    // The parser fills Little_Group_Irreps directly and returns 0 on success; any other value is
    // the line number quoted in the message.
    std::string why;
    if (const int at = Parse_Representation_Block(Input_Lines, index, Little_Group_Irreps, why);
        at != 0) {
        Both(why + " (line " + std::to_string(at) + ")");
        Stop_Run();
        return false;
    }
    if (full) Irreps_Job.full_group_irreps = true;
    // This flag makes Process_KVEC use the block instead of calculating irreps, so it has an
    // effect only if the block comes before the KVEC line. Both flags are set only after a
    // successful parse.
    Irreps_Job.irreps_read = true;
    return true;
}

// Echoes the block from the raw input lines rather than from the parsed values, using the parsed
// counts only to know how many lines belong to it. If the generators cannot be set from the
// symbol, it returns before listing anything.
void List_Read_Irreps_Block() {
    const int u = Report_Unit;
    if (!Set_Space_Group_Generators(u, Irreps_Job.group_symbol, false, false)) return;
    const std::string dashes = "  --------------------------------------------------";
    Line(u, "");
    Line(u, dashes);
    Line(u, Irreps_Job.full_group_irreps ? "  LIST OF READ GROUP OPERATORS AND PHYSICALLY IRREPS"
                                         : "  LIST  OF  READ  LITTLE GROUP  OPERATORS AND IRREPS");
    Line(u, dashes);
    Line(u, "");
    const Vec3& k = Irreps_Job.k_vector;
    Line(u, " => The conventional k-vector is: (" + F("(f9.5)", k(1)) + F("(f9.5)", k(2)) +
                F("(f9.5)", k(3)) +
                " )  with label: " + std::string(quarnel::Trimmed(Irreps_Job.k_label)));
    Line(u, "");
    const auto& L = Little_Group_Irreps;
    for (std::size_t i = 0; i < Input_Lines.size(); ++i) {
        const std::string up = quarnel::Upper_Case(Input_Lines[i]);
        // The keyword is matched at the start of the line in either case, and the break below ends
        // the search after the first block found.
        if (up.rfind("LITTLE_GROUP", 0) != 0 && up.rfind("FULL_GROUP_IR", 0) != 0) continue;
        std::size_t at = i;
        Line(u, Input_Lines[at++]);
        // Each operator takes one line, followed by one line per irrep and a further one for an
        // irrep that has a phase. Two operators and two irreps, one with a phase, make 1 + 2 x 4 =
        // 9 lines with the keyword. The bounds tests end the echo at the end of the input.
        for (int n = 1; n <= L.op_count && at < Input_Lines.size(); ++n) {
            Line(u, Input_Lines[at++]);
            for (int j = 1; j <= L.irrep_count && at < Input_Lines.size(); ++j) {
                Line(u, Input_Lines[at++]);
                if (L.irrep_has_phase(j) && at < Input_Lines.size()) Line(u, Input_Lines[at++]);
            }
        }
        break;
    }
}

// Turns the KVEC line into a complete little group: parse and snap k, obtain the irreps by
// calculation or from a block, list them, then build the second group description. An early return
// leaves k_given untouched, so that flag marks a finished pass.
void Process_KVEC(const std::string& line) {
    auto& J = Irreps_Job;
    const int u = Report_Unit;
    Vec3 k;
    std::string why;
    if (!Parse_KVEC_Line(line, k, J.k_label, why)) {
        Both(" => " + why + ": " + std::string(quarnel::Trimmed(line)));
        Stop_Run();
        return;
    }
    // Snapping comes before any group is built, so that a typed 0.3333 enters the symmetry tests
    // as 1/3 and not as a slightly different vector.
    for (int i = 1; i <= 3; ++i) J.k_vector(i) = Snap_Component(k(i));
    Line(u, " => Propagation vector: " + F("(f8.4)", J.k_vector(1)) + F("(f8.4)", J.k_vector(2)) +
                F("(f8.4)", J.k_vector(3)));
    Line(u, " => BZ-point labelled as " + J.k_label.substr(0, 2));
    if (!J.generators_known && !J.symbol_given) {
        Line(u,
             " => No information on space group is given, please provide SPGR/GEN before KVEC !");
        Line(Console_Unit,
             " => No information on space group is given, please provide SPGR/GEN before KVEC !");
        Stop_Run();
        return;
    }
    // Three sources are told apart: a symbol with known generators, generators alone, and a symbol
    // for which the table lookup gave none. The text argument is the generator list only in the
    // second case.
    if (!J.irreps_read) {
        Line(u, " => The representations of Gk will be calculated ");
        if (J.symbol_given && J.generators_known)
            Build_Little_Group(u, J.k_vector, J.k_label, J.group_symbol, false, true);
        else if (J.generators_known)
            Build_Little_Group(u, J.k_vector, J.k_label, J.generator_text, true, false);
        else
            Build_Little_Group(u, J.k_vector, J.k_label, J.group_symbol, false, false);
    } else {
        if (J.full_group_irreps) {
            Line(u,
                 " => The full representations of the space group are read from the input "
                 "file ");
            Line(u,
                 "    Normally they have been read from the Physically Irreducible "
                 "Representations database: PIR_data.txt");
            Line(u,
                 "    (the database of physically irreducible representations of the space "
                 "groups, in the layout of its published release)");
        } else {
            Line(u, " => The representations of Gk are read from the input file ");
        }
        List_Read_Irreps_Block();
    }
    // The steps above may have requested a stop, and nothing below should run on partly filled
    // data.
    if (J.Stop) return;
    // An empty result must not go further: the decomposition divides by op_count and loops over
    // irrep_count.
    if (Little_Group_Irreps.op_count == 0 || Little_Group_Irreps.irrep_count == 0) {
        Both(" => The irreducible representations of Gk could not be obtained: the run stops");
        Stop_Run();
        return;
    }
    J.lattice_letter = Irreps_Space_Group.Lattice_Type.empty()
                           ? std::string("P")
                           : Irreps_Space_Group.Lattice_Type.substr(0, 1);
    List_Gk_Irreps();
    Line(u, "");
    Line(u, "");
    Line(u, " => Alternative evaluation of the propagation vector group. ");
    Line(u, "    The ordering of the symmetry operators may be different ");
    Line(u, "    than the sequence numbering given above                 ");
    Line(u, "    --------------------------------------------------------");
    // This group is built independently of Little_Group_Irreps and may order its operators
    // differently, so an operator index from one must not be used in the other. It also supplies
    // the answer to whether k and -k are equivalent.
    quarnel::Build_K_Little_Group(J.k_vector, Irreps_Space_Group, Irreps_K_Group);
    quarnel::Print_K_Group_Info(Irreps_K_Group, u);
    J.k_equals_minus_k = Irreps_K_Group.K_Equiv_Minus_K;
    J.k_given = true;
}

void Start_Report() {
    const int u = Report_Unit;
    const std::string plus = "   " + std::string(53, '+');
    Line(u, "");
    Line(u, "");
    Line(u, plus);
    Line(u, "   +++ PROGRAM:irrevo (Version 4.10, November 2012)+++");
    Line(u, "   ");
    Line(u, plus);
    Line(u, "");
    Line(u, "  The calculation of the IRREPS of the little group is based in ");
    Line(u, "  the procedure of J. Zak for the construction of the irreducible representations");
    Line(u, "  of the little group (J. Zak, J. Math. Phys. 1, 165 (1960)),");
    Line(u, "  built on the crystallographic library Quarnel of the Marlinde Suite");
    Line(u, "  (Version 4.10, November 2012), Marlinde Suite developers");
    Line(u, "");
}

}  // namespace

// Handles the lines in a single pass in file order, each keyword acting at once on the shared job
// state. SPGR or GEN, and any representation block, therefore have to precede KVEC, which consumes
// them.
void Read_Irreps_Input() {
    auto& J = Irreps_Job;
    Start_Report();
    for (const std::string& warning : J.unread_lines) Line(Report_Unit, warning);
    Irreps_Site_Table.site_count = 0;
    // Kind 1 is the default that holds unless a BASIR line with AXI changes it to 0; the
    // decomposition then reports a magnetic instead of a mechanical representation.
    J.vector_kind = 1;
    quarnel::Set_Math_Tolerance(0.001f);
    const int u = Report_Unit;

    // The index is not moved past a representation block, so the lines inside it also go through
    // the keyword tests. The stop flag is tested before every line, ending the pass after a
    // failure.
    for (std::size_t i = 0; i < Input_Lines.size() && !J.Stop; ++i) {
        const std::string& line = Input_Lines[i];
        const std::string key = Input_Keyword(line);
        if (key == "TITLE") {
            J.title = From_Column(line, 6, 132);
            Line(u, " => Title:" + J.title);
        } else if (key == "SPGR") {
            J.group_symbol = Space_Group_Symbol(line);
            Line(u, " => Symbol of the space group: " + J.group_symbol);
            J.symbol_given = true;
            // Cleared before the lookup, so that generators from an earlier line are not taken for
            // those of this symbol when the table has no entry.
            J.generators_known = false;
            std::string generators;
            quarnel::Lookup_IT_Generators(J.group_symbol, generators);
            // A failed lookup is not an error here: generators_known stays false and KVEC later
            // builds the group from the symbol itself.
            if (!quarnel::Tables_Error) {
                Line(u, " => The given space group " + J.group_symbol +
                            " is standard, IT generators will be used ");
                J.generator_text = std::string(quarnel::Trimmed_Both(generators));
                Line(u, " => List of space group generators: " + J.generator_text);
                J.generators_known = true;
            }
        } else if (key == "GEN") {
            J.generator_text = Generator_Text(line);
            Line(u, " => List of space group generators: " + J.generator_text);
            J.generators_known = true;
        } else if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR") {
            // The return value can be ignored because a failure has already been reported and a
            // stop requested inside the call.
            Read_Representation_Block(i, key == "FULL_GROUP_IR");
        } else if (key == "KVEC") {
            Process_KVEC(line);
        } else if (key == "BASIR") {
            J.basir_given = true;
            // The two options are independent and may stand on the same line. Both are searched in
            // capitals only, and a later BASIR line without them does not undo them.
            if (line.find("AXI") != std::string::npos) J.vector_kind = 0;
            if (line.find("CEL") != std::string::npos) J.reduce_positions = true;
        } else if (key == "ATOM") {
            // Sites are built from the operators of G_k: the check of the input holds ATOM
            // and SUBL lines to after the KVEC line.
            Add_Atom_Sites(line);
        } else if (key == "SUBL") {
            Add_Sublattice_Site(line, static_cast<int>(i));
        }
    }
    // The site report is written once, after all lines are read, and is left out when the run was
    // stopped.
    if (!J.Stop) Write_Site_Report();
}

}  // namespace irrevo
