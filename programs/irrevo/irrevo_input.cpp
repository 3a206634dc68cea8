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

std::string Left(std::string_view s) {
    const auto p = s.find_first_not_of(' ');
    return p == std::string_view::npos ? std::string() : std::string(s.substr(p));
}

// The text from column `column` (1-based) on, leading blanks removed, cut to `length`.
std::string From_Column(const std::string& line, std::size_t column, std::size_t length) {
    if (line.size() < column) return {};
    return std::string(quarnel::Trimmed(Left(line.substr(column - 1)).substr(0, length)));
}

std::string F(std::string_view format, float v) {
    return rt::Format_Text(format, v);
}

std::string First_Word(const std::string& line) {
    return line.substr(0, line.find(' '));
}

// Snaps a component of k onto the simple fractions it lies within 0.001 of.
float Snap_Component(float x) {
    static const float fractions[] = {1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                      5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};
    for (float f : fractions)
        if (std::abs(std::abs(x) - f) <= 0.001f) return x < 0 ? -f : f;
    return x;
}

// Reads a LITTLE_GROUP or FULL_GROUP_IR block whose keyword stands on line `index` (0-based).
bool Read_Representation_Block(std::size_t index, bool full) {
    auto& L = Little_Group_Irreps;
    const std::string& head = Input_Lines[index];
    std::vector<float> numbers(3 + Max_Irreps, 0.0f);
    std::string rest = head.size() >= 14 ? head.substr(13) : std::string();
    // Free format: as many numbers as the line holds.
    std::vector<int> values;
    {
        std::string work = rest;
        for (char& c : work)
            if (c == ',') c = ' ';
        std::size_t p = 0;
        while (p < work.size()) {
            p = work.find_first_not_of(' ', p);
            if (p == std::string::npos) break;
            std::size_t e = work.find(' ', p);
            if (e == std::string::npos) e = work.size();
            int v = 0;
            if (rt::Read_List(work.substr(p, e - p), v) != rt::IO_OK) break;
            values.push_back(v);
            p = e;
        }
    }
    const auto fail_head = [&](std::string_view why) {
        Both(" => Error reading the representation block: " + std::string(quarnel::Trimmed(head)));
        Both("    " + std::string(why));
        Stop_Run();
        return false;
    };
    if (values.size() < 2) return fail_head("the numbers of operators and irreps are missing");
    const int nops = values[0], nirr = values[1];
    if (nops < 1 || nops > Max_Operators)
        return fail_head("the number of operators must be 1 to 48");
    if (nirr < 1 || nirr > Max_Irreps) return fail_head("the number of irreps must be 1 to 24");
    if (static_cast<int>(values.size()) < 2 + nirr)
        return fail_head("a dimension is missing for every irrep");
    int dmax = 1;
    for (int j = 1; j <= nirr; ++j) {
        const int d = values[static_cast<std::size_t>(1 + j)];
        if (d == 0 || std::abs(d) > Max_Irrep_Dim)
            return fail_head("the dimensions must be 1 to 48 in absolute value");
        dmax = std::max(dmax, std::abs(d));
    }
    Resize_Irrep_Tables(dmax);
    L.op_count = nops;
    L.irrep_count = nirr;
    for (int j = 1; j <= nirr; ++j) {
        const int d = values[static_cast<std::size_t>(1 + j)];
        L.irrep_dims(j) = std::abs(d);
        L.irrep_has_phase(j) = d < 0;
    }
    std::size_t at = index + 1;
    auto next_line = [&](std::string& line) {
        if (at >= Input_Lines.size()) return false;
        line = Input_Lines[at++];
        return true;
    };
    for (int n = 1; n <= nops; ++n) {
        std::string line;
        if (!next_line(line)) return fail_head("the block ends before its last operator");
        const std::string text = From_Column(line, 10, 20);
        IMat3 rotation;
        Vec3 translation;
        quarnel::Clear_Symmetry_Error();
        quarnel::Parse_Operator_Text(text, 1, rotation, &translation);
        if (quarnel::Symmetry_Error)
            Both(" => Warning! operator of the representation block that cannot be read: " +
                 std::string(quarnel::Trimmed(line)) + " (" +
                 std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text)) + ")");
        L.op_rotation(n) = rotation;
        L.op_translation(n) = translation;
        L.op_name(n) = "SYMM_K(" + rt::Format_Text("(i2)", n) + ")";
        for (int j = 1; j <= nirr; ++j) {
            const int d = L.irrep_dims(j);
            std::vector<float> a(static_cast<std::size_t>(d * d), 0.0f);
            std::vector<float> p(a.size(), 0.0f);
            for (int pass = 0; pass < (L.irrep_has_phase(j) ? 2 : 1); ++pass) {
                std::string values_line;
                if (!next_line(values_line)) values_line.clear();
                std::vector<float>& target = pass == 0 ? a : p;
                const std::string body = values_line.size() >= 10 ? values_line.substr(9) : "";
                if (values_line.empty() || rt::Read_List(body, target) != rt::IO_OK) {
                    Line(Console_Unit,
                         " => Error reading " + std::string(quarnel::Trimmed(values_line)));
                    Stop_Run();
                    return false;
                }
            }
            for (int r = 1; r <= d; ++r)
                for (int c = 1; c <= d; ++c) {
                    const std::size_t e = static_cast<std::size_t>((r - 1) * d + c - 1);
                    L.irrep_amplitude(r, c, n, j) = a[e];
                    L.irrep_phase(r, c, n, j) = p[e];
                }
        }
    }
    if (full) Irreps_Job.full_group_irreps = true;
    Irreps_Job.irreps_read = true;
    return true;
}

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
        if (up.rfind("LITTLE_GROUP", 0) != 0 && up.rfind("FULL_GROUP_IR", 0) != 0) continue;
        std::size_t at = i;
        Line(u, Input_Lines[at++]);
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

void Process_KVEC(const std::string& line) {
    auto& J = Irreps_Job;
    const int u = Report_Unit;
    float k[3] = {0, 0, 0};
    if (rt::Read_List(line.size() > 5 ? line.substr(5) : "", k) != rt::IO_OK) {
        Both(" => Error reading the propagation vector: " + std::string(quarnel::Trimmed(line)));
        Stop_Run();
        return;
    }
    for (int i = 0; i < 3; ++i) J.k_vector(i + 1) = Snap_Component(k[i]);
    {
        std::string t(quarnel::Trimmed(line));
        J.k_label = t.size() >= 2 ? t.substr(t.size() - 2) : " " + t;
    }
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
    if (J.Stop) return;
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

void Read_Irreps_Input(int line_count) {
    auto& J = Irreps_Job;
    Start_Report();
    Input_Lines.clear();
    for (int i = 0; i < line_count; ++i) {
        std::string line;
        if (rt::Read_Line(Input_Unit, line) != rt::IO_OK) break;
        if (line.size() > static_cast<std::size_t>(Input_Line_Length))
            line.resize(Input_Line_Length);
        for (char& c : line)
            if (c == '\t') c = ' ';
        Input_Lines.push_back(Left(line));
    }
    rt::Close_Unit(Input_Unit);
    Irreps_Site_Table.site_count = 0;
    J.vector_kind = 1;
    quarnel::Set_Math_Tolerance(0.001f);
    const int u = Report_Unit;

    for (std::size_t i = 0; i < Input_Lines.size() && !J.Stop; ++i) {
        const std::string& line = Input_Lines[i];
        const std::string word = First_Word(line);
        if (word.empty() || word[0] == '!' || word[0] == '#') continue;
        const std::string key = quarnel::Upper_Case(word.substr(0, 13));
        if (key == "TITLE") {
            J.title = From_Column(line, 6, 132);
            Line(u, " => Title:" + J.title);
        } else if (key == "SPGR") {
            J.group_symbol =
                From_Column(line.substr(0, std::min<std::size_t>(line.size(), 25)), 6, 20);
            Line(u, " => Symbol of the space group: " + J.group_symbol);
            J.symbol_given = true;
            J.generators_known = false;
            std::string generators;
            quarnel::Lookup_IT_Generators(J.group_symbol, generators);
            if (!quarnel::Tables_Error) {
                Line(u, " => The given space group " + J.group_symbol +
                            " is standard, IT generators will be used ");
                J.generator_text = std::string(quarnel::Trimmed(Left(generators)));
                Line(u, " => List of space group generators: " + J.generator_text);
                J.generators_known = true;
            }
        } else if (key == "GEN") {
            J.generator_text = From_Column(line, 6, 120);
            Line(u, " => List of space group generators: " + J.generator_text);
            J.generators_known = true;
        } else if (key == "LITTLE_GROUP" || key == "FULL_GROUP_IR") {
            Read_Representation_Block(i, key == "FULL_GROUP_IR");
        } else if (key == "KVEC") {
            Process_KVEC(line);
        } else if (key == "BASIR") {
            J.basir_given = true;
            if (line.find("AXI") != std::string::npos) J.vector_kind = 0;
            if (line.find("CEL") != std::string::npos) J.reduce_positions = true;
        } else if (key == "ATOM" || key == "SUBL") {
            // Sites are built from the operators of G_k, which the KVEC line brings.
            if (!J.k_given) {
                Both(" => Warning! " + key +
                     " line before KVEC ignored: " + std::string(quarnel::Trimmed(line)));
            } else if (key == "ATOM") {
                Add_Atom_Sites(line);
            } else {
                Add_Sublattice_Site(line, static_cast<int>(i));
            }
        }
    }
    if (!J.Stop) Write_Site_Report();
}

}  // namespace irrevo
