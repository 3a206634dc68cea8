// The structure-viewer file written at each improvement and the end of a run.
#include <string>
#include <vector>

#include "messages/messages.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "refcodes/refcodes_apply.h"
#include "stochar.h"

namespace stochar {

using namespace quarnel;
using runtime::Format_Text;

namespace {
std::string Pad(std::string_view s, std::size_t n) {
    std::string t(s.substr(0, std::min(n, s.size())));
    t.resize(n, ' ');
    return t;
}
std::string Trim_Right(std::string_view s) {
    const auto e = s.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}
}  // namespace

void Write_QVS(const std::string& qvs_arg, std::span<const float>, float) {
    const auto at = qvs_arg.find(".qvs");
    if (at == std::string::npos) return;
    const std::string file = qvs_arg.substr(0, std::min<std::size_t>(at + 4, 132));
    std::string rest = qvs_arg.substr(at + 4);
    const auto b = rest.find_first_not_of(' ');
    rest = b == std::string::npos ? std::string() : rest.substr(b, 132);
    std::vector<std::string> commands;
    std::size_t start = 0;
    for (;;) {
        const auto semi = rest.find(';', start);
        commands.push_back(
            rest.substr(start, semi == std::string::npos ? std::string::npos : semi - start)
                .substr(0, 30));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    Apply_State_To_Atoms(Job.atoms, "V");
    const int u = runtime::First_Free_Unit();
    runtime::Open_Options o;
    o.status = runtime::File_Status::Replace;
    if (u < 0 || runtime::Open_Unit(u, file, o) != runtime::IO_OK) return;
    runtime::Write_Line(u, "TITLE  QVS-file generated with Write_QVS");
    runtime::Write_Line(u, "SPACEG " + Trim_Right(Job.group.HM_Symbol));
    runtime::Write_Line(u, Format_Text("(a,3f12.5,3f8.3)", "CELL ", Job.cell.Lengths(1),
                                       Job.cell.Lengths(2), Job.cell.Lengths(3), Job.cell.Angles(1),
                                       Job.cell.Angles(2), Job.cell.Angles(3)));
    runtime::Write_Line(u, "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ");
    for (int a = 1; a <= Job.atoms.Atom_Count; ++a) {
        const Atom_Record& at = Job.atoms.Atoms(a);
        runtime::Write_Line(u, Format_Text("(a,a,a,3f12.5,4x,a)", "Atom ", Pad(at.Label, 20),
                                           Pad(at.Scatt_Symbol, 4), at.Position(1), at.Position(2),
                                           at.Position(3), Pad(at.Info, 40)));
    }
    for (const std::string& c : commands) runtime::Write_Line(u, Trim_Right(c));
    runtime::Write_Line(u, "!");
    runtime::Close_Unit(u);
}

int Stop_After_Enter() {
    Pause_For_Enter(" => Press <Enter> to finish ...");
    return 0;
}

}  // namespace stochar
