// The structure-viewer file written at each improvement and the end of a run.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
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

// The viewer commands of a text: the pieces between the ";", leading blanks kept, each cut to
// 30 characters.
std::vector<std::string> Split_Viewer_Commands(std::string_view text) {
    std::vector<std::string> commands;
    std::size_t start = 0;
    for (;;) {
        const auto semi = text.find(';', start);
        commands.emplace_back(
            text.substr(start, semi == std::string::npos ? std::string::npos : semi - start)
                .substr(0, 30));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
    return commands;
}

}  // namespace

void Write_QVS(const std::string& file, const std::string& viewer_commands, std::span<const float>,
               float) {
    const std::vector<std::string> commands =
        Split_Viewer_Commands(quarnel::Trimmed_Left(viewer_commands));
    Apply_State_To_Atoms(Job.atoms, "V");
    const int u = runtime::First_Free_Unit();
    runtime::Open_Options o;
    o.status = runtime::File_Status::Replace;
    if (u < 0 || runtime::Open_Unit(u, file, o) != runtime::IO_OK) return;
    runtime::Write_Line(u, "TITLE  QVS-file generated with Write_QVS");
    runtime::Write_Line(u, "SPACEG " + std::string(quarnel::Trimmed(Job.group.HM_Symbol)));
    runtime::Write_Line(
        u, runtime::Format_Text_Whole("(a,3f12.5,3f8.3)", "CELL ", Job.cell.Lengths(1),
                                      Job.cell.Lengths(2), Job.cell.Lengths(3), Job.cell.Angles(1),
                                      Job.cell.Angles(2), Job.cell.Angles(3)));
    runtime::Write_Line(u, "BOX   -0.20  1.20   -0.20  1.20    -0.20  1.20 ");
    for (int a = 1; a <= Job.atoms.Atom_Count; ++a) {
        const Atom_Record& at = Job.atoms.Atoms(a);
        // A viewer reads the words of the line: a coordinate an annealing took beyond the field
        // is written whole, apart from the one before it.
        runtime::Write_Line(
            u, runtime::Format_Text_Whole("(a,a,a,3f12.5,4x,a)", "Atom ", Pad(at.Label, 20),
                                          Pad(at.Scatt_Symbol, 4), at.Position(1), at.Position(2),
                                          at.Position(3), Pad(at.Info, 40)));
    }
    for (const std::string& c : commands) runtime::Write_Line(u, quarnel::Trimmed(c));
    runtime::Write_Line(u, "!");
    runtime::Close_Unit(u);
}

void Write_Anneal_PRF(const std::string& code) {
    const int u = runtime::First_Free_Unit();
    runtime::Open_Options o;
    o.status = runtime::File_Status::Replace;
    const std::string file = std::string(quarnel::Trimmed(code)) + ".prf";
    if (u < 0 || runtime::Open_Unit(u, file, o) != runtime::IO_OK) {
        runtime::Write_Line(6, " => Error opening the file: " + file);
        return;
    }
    const Spr_File_Record& spr = Obs.profile;
    float ymax = -std::numeric_limits<float>::max();
    float ymin = std::numeric_limits<float>::max();
    for (int i = 0; i < spr.Npoi; ++i) {
        const Spr_File_Point& p = spr.Points[i];
        ymax = std::max({ymax, p.Yobs, p.Ycal});
        ymin = std::min(ymin, p.Yobs);
    }
    // Room announced for points the file did not hold counts as points of zero intensity.
    if (spr.Npoi_Announced > spr.Npoi) {
        ymax = std::max(ymax, 0.0f);
        ymin = std::min(ymin, 0.0f);
    }
    float f = 1.0f;
    while (ymax >= 1000000.0f) f *= 0.1f, ymax *= 0.1f;
    int decimals = ymax < 100.0f      ? 4
                   : ymax < 1000.0f   ? 3
                   : ymax < 10000.0f  ? 2
                   : ymax < 100000.0f ? 1
                                      : 0;
    // A viewer reads the counts in fixed fields of eight. Their decimals follow the largest
    // count; where a value below zero (a difference, a negative count) does not fit them, fewer
    // decimals and then a smaller scale are taken until every value fits.
    const auto counts = [&](const Spr_File_Point& p) {
        return std::array<float, 4>{f * p.Yobs, f * p.Ycal, f * (p.Yobs - p.Ycal) - 0.25f * ymax,
                                    -0.25f * f * ymin};
    };
    const auto all_fit = [&] {
        const std::string field = "(f8." + std::to_string(decimals) + ")";
        for (int i = 0; i < spr.Npoi; ++i)
            for (float v : counts(spr.Points[i]))
                if (std::isfinite(v) && !runtime::Fields_Hold(field, v)) return false;
        return true;
    };
    for (int tries = 0; tries < 64 && !all_fit(); ++tries)
        if (decimals > 0)
            --decimals;
        else
            f *= 0.1f, ymax *= 0.1f;
    const std::string format = "(f12.4,4(a,f8." + std::to_string(decimals) + "))";
    const std::string tab = "\t";
    auto w = [u](std::string_view line) { runtime::Write_Line(u, line); };
    w(" Observed and calculated profiles at the end of stoch");
    // The wavelength of the observations, with no bound but its meaning, is written whole.
    w(runtime::Format_Text_Whole("(i3,i7,5f12.5,i5)", 1, spr.Npoi, Obs.wavelength, Obs.wavelength,
                                 0.0f, 0.0f, 0.0f, 0));
    const Reflection_List_Record& list = Obs.reflections;
    w(runtime::Format_Text_Whole("(3i6)", list.Count, 0, 0));
    w(" 2Theta" + tab + "Yobs" + tab + "Ycal" + tab + "Yobs-Ycal" + tab + "Backg" + tab + "Posr" +
      tab + "(hkl)" + tab + "K");
    // ymax is scaled already.
    for (int i = 0; i < spr.Npoi; ++i) {
        const std::array<float, 4> v = counts(spr.Points[i]);
        // The counts fit their fields; an abscissa beyond its twelve columns is written whole.
        w(runtime::Format_Text_Whole(format, spr.Points[i].Abscissa, tab, v[0], tab, v[1], tab,
                                     v[2], tab, v[3]));
    }
    const std::string blanks = tab + "        ";
    for (int j = 1; j <= list.Count; ++j) {
        const Reflection_Record& r = list.Reflections(j);
        // Only an integrated-intensity file gives the positions; otherwise they follow from
        // sin(theta)/lambda and the wavelength, when there is one.
        float two_theta = 0.0f;
        if (j <= int(Obs.two_theta.size()))
            two_theta = Obs.two_theta[j - 1];
        else if (Obs.wavelength > 0.0f && r.Sinthl * Obs.wavelength <= 1.0f)
            two_theta = 2.0f * std::asin(r.Sinthl * Obs.wavelength) * 180.0f / 3.14159265f;
        // Indices beyond the columns of three are written whole rather than as asterisks.
        w(runtime::Format_Text_Whole("(f12.4,a,a,a,a,a,i8,a,3i3,a,2i3)", two_theta, blanks, blanks,
                                     blanks, blanks, tab, 0, tab + "(", r.Hkl(1), r.Hkl(2),
                                     r.Hkl(3), ")" + tab, 0, 1));
    }
    runtime::Close_Unit(u);
}

void Write_Anneal_VESTA() {
    const int u = runtime::First_Free_Unit();
    runtime::Open_Options o;
    o.status = runtime::File_Status::Replace;
    const std::string file = std::string(quarnel::Trimmed(Job.code)) + ".vesta";
    if (u < 0 || runtime::Open_Unit(u, file, o) != runtime::IO_OK) {
        runtime::Write_Line(6, " => Error opening the file: " + file);
        return;
    }
    auto w = [u](std::string_view line) { runtime::Write_Line(u, line); };
    for (const char* line : {"#VESTA_FORMAT_VERSION 3.1.9", " ", " ", "CRYSTAL", "TITLE"}) w(line);
    w("  " +
      std::string(quarnel::Trimmed(Job.cif_title.size() > 4 ? Job.cif_title.substr(4, 76) : "")));
    w(" ");
    w("IMPORT_STRUCTURE");
    w(std::string(quarnel::Trimmed(Job.code)) + "_gen.cif");
    for (const char* line : {" ", " ", "BOUND"}) w(line);
    const std::vector<std::string> commands =
        Job.qvs ? Split_Viewer_Commands(Job.qvs_commands) : std::vector<std::string>{};
    std::string box;
    for (const std::string& c : commands) {
        const auto at = Upper_Case(c).find("BOX");
        if (at == std::string::npos) continue;
        box = c.substr(at + 3);
        break;
    }
    if (quarnel::Trimmed(box).empty())
        w("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
    else
        w(std::string(quarnel::Trimmed(box)));
    w("  0   0   0   0  0");
    w("SBOND");
    std::vector<std::string> bonds, species;
    for (const std::string& c : commands) {
        const std::string up = Upper_Case(c);
        if (const auto at = up.find("CONN"); at != std::string::npos) {
            bonds.push_back(
                std::string(quarnel::Trimmed_Left(c.size() > at + 4 ? c.substr(at + 4) : "")));
        } else if (const auto at = up.find("POLY"); at != std::string::npos) {
            species.push_back(
                std::string(quarnel::Trimmed_Left(c.size() > at + 4 ? c.substr(at + 4) : ""))
                    .substr(0, 2));
        }
    }
    for (std::size_t c = 0; c < bonds.size(); ++c) {
        const std::string sp = bonds[c].substr(0, std::min<std::size_t>(bonds[c].find(' '), 2));
        const bool poly = std::find(species.begin(), species.end(), sp) != species.end();
        w(Format_Text("(i3,a,5i3)", static_cast<int>(c + 1),
                      "  " + std::string(quarnel::Trimmed(bonds[c])), 0, 1, poly ? 1 : 0, 0, 1));
    }
    for (const char* line :
         {"  0 0 0 0", " ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1", "SECTS  96  0"})
        w(line);
    w(Format_Text("(a,i1)", "POLYS  ", species.empty() ? 0 : 1));
    runtime::Close_Unit(u);
}

int Stop_After_Enter(int status) {
    quarnel::frontend::Pause_At_End(" \n => Press <Enter> to finish ...");
    return status;
}

}  // namespace stochar
