// The selection of the space groups that the systematic absences of the observed reflections
// allow, and its report.
#include <algorithm>
#include <cmath>

#include "checker_job.h"
#include "crystal/cell_core.h"
#include "crystal/reflection_absences.h"
#include "crystal/reflection_generation.h"
#include "crystal/reflection_records.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "messages/messages.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_sort.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"
#include "tables/spacegroup_tables.h"

namespace absentia {

using quarnel::frontend::File_Extension;

namespace rt = quarnel::runtime;
using quarnel::Padded;
using quarnel::Trimmed;

namespace {

// One crystal system and its inclusive span of rows in the space-group table. The span holds last
// - first + 1 rows; for cubic that is 612 - 554 + 1 = 59.
struct System_Rows {
    char letter;
    const char* name;
    int first, last;
};

// The spans follow one another without a gap from row 15 to row 612, so a change to the order or
// length of the table means changing these numbers too. The letters are those of
// Crystal_System_Letters, which the dialog stores in the job.
constexpr System_Rows Systems[] = {{'M', "Monoclinic", 15, 162},  {'O', "Orthorhombic", 163, 409},
                                   {'T', "Tetragonal", 410, 494}, {'R', "Trigonal", 495, 526},
                                   {'H', "Hexagonal", 527, 553},  {'C', "Cubic", 554, 612}};

// The labels of the dialog's fields whose values a run can refuse.
constexpr std::string_view Lambda_Label = "Lambda";
constexpr std::string_view Cell_Label = "Cell Parameters";
constexpr std::string_view Max_Angle_Label = "Max. Scattering Variable";

std::string Shown(float v) {
    return std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(g14.6)", v)));
}

// The three lengths and then the three angles on one line, separated by single blanks, in the
// order in which the dialog's cell field takes them. Only the refusal messages use it.
std::string Shown_Cell(const Checker_Job_Record& job) {
    std::string text;
    for (int i = 1; i <= 3; ++i) text += (i > 1 ? " " : "") + Shown(job.Cell(i));
    for (int i = 1; i <= 3; ++i) text += " " + Shown(job.Angles(i));
    return text;
}

// Three blanks, 71 dashes and one blank make 75 characters, the width to which the other lines of
// the banner are padded.
std::string rule75() {
    return "   " + std::string(71, '-') + " ";
}

std::vector<std::string> banner() {
    return {rule75(),
            Padded("     PROGRAM ABSENTIA: attempt to select the possible space groups from ", 75),
            Padded("                          an experimental Powder Diffraction Pattern       ", 75),
            Padded("                          or a single crystal list of structure factors    ", 75),
            rule75(),
            Padded("            Version 0.01, built on the crystallographic library Quarnel", 75),
            rule75()};
}

// Owns the open unit of the report. The destructor closes it, so every return after the opening,
// the early one for too few good reflections included, leaves the file closed. Copying is deleted
// because a second object would close the same unit again.
class Report {
  public:
    explicit Report(int unit) : unit_(unit) {}
    // A negative unit makes the object a silent one: nothing is written here and nothing is closed
    // in the destructor.
    void line(std::string_view text) const {
        if (unit_ >= 0) rt::Write_Line(unit_, text);
    }
    ~Report() {
        if (unit_ >= 0) rt::Close_Unit(unit_);
    }
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

  private:
    int unit_;
};

void info(std::string_view text) {
    quarnel::Append_Info_Text(text);
}

// Builds the group of one table row from its Hall symbol. The error flag is global, so it is
// cleared first: otherwise the failure of one row would count against the rows after it. A group
// without a positive multiplicity is refused as well.
bool build_row_group(int row, quarnel::SpaceGroup_Record& group) {
    quarnel::Clear_Symmetry_Error();
    quarnel::Set_SpaceGroup(quarnel::SpaceGroup_Table(row).Hall_Symbol, group, nullptr,
                            std::nullopt, "HAL");
    return !quarnel::Symmetry_Error && group.Multiplicity > 0;
}

}  // namespace

// The inputs are checked from the cheapest to the dearest: system, wavelength, cell, size of the
// sphere, then the file and its lines. The report is opened only after all of them have passed.
// The list of groups is emptied at once, so a refused run leaves no groups of an earlier run
// behind.
bool Select_Space_Groups() {
    Checker_Job_Record& job = Checker_Job;
    Checker_Reflections_Record& t = Checker_Reflections;
    Possible_Groups.clear();
    // What the run cannot do without: a system to test, and for the powder merit a cell and a
    // wavelength.
    const System_Rows* system = nullptr;
    // A job without a system holds a blank, which matches no letter, and the pointer then stays
    // null. Everything below relies on it being set.
    for (const System_Rows& s : Systems)
        if (s.letter == job.Crystal_System) system = &s;
    if (!system) {
        quarnel::Show_Warning_Box("Crystallographic system was undefined!");
        return false;
    }
    quarnel::Cell_Type cell;
    if (job.Powder) {
        // Written as the negation of "greater than zero" so that a wavelength that is not a number
        // is refused along with zero and negative ones. The wavelength divides the sine of the
        // angle below and again in the ranking.
        if (!(job.Wavelength > 0.0f)) {
            quarnel::Report_Error("The wavelength must be positive for powder data!\nThe field " +
                                  std::string(Lambda_Label) + " holds " + Shown(job.Wavelength));
            return false;
        }
        // The flag is global and may still be set from an earlier cell, so it must be cleared
        // before the set-up whose outcome it is to tell.
        quarnel::Clear_Metrics_Error();
        quarnel::Setup_Cell_Metrics(job.Cell, job.Angles, cell);
        if (quarnel::Metrics_Error) {
            quarnel::Report_Error("Bad Cell Parameters!\nThe field " + std::string(Cell_Label) +
                                  " holds no cell: " + Shown_Cell(job));
            return false;
        }
        // The merit counts the positions of the reflections within the maximum angle: a sphere
        // that holds more than the run can generate for every group is refused before it is
        // tried.
        const double smax = std::sin(0.5 * double(job.Max_Angle) * M_PI / 180.0) / job.Wavelength;
        const double volume = cell.Volume;
        const double count = 4.0 / 3.0 * M_PI * std::pow(smax + 0.1, 3.0) * volume * 1.05;
        // The conditions are stated positively and negated as a whole, because a comparison with a
        // value that is not a number is false: such a volume or count ends in the refusal instead
        // of slipping through.
        if (!(std::isfinite(cell.Volume) && cell.Volume > 0.0f && count <= Max_Merit_Reflections)) {
            quarnel::Report_Error("The powder merit would generate more than " +
                                  std::to_string(static_cast<long long>(Max_Merit_Reflections)) +
                                  " reflections for each group: the fields " +
                                  std::string(Lambda_Label) + " (" + Shown(job.Wavelength) + "), " +
                                  std::string(Max_Angle_Label) + " (" + Shown(job.Max_Angle) +
                                  ") and " + std::string(Cell_Label) + " (" + Shown_Cell(job) +
                                  ") give too large a sphere");
            return false;
        }
    }
    // The extension is added to the job itself, not to a local copy: "sample" becomes "sample.hkl"
    // and the later messages and the report name the file that was really opened. A file chosen as
    // CIF keeps its name as it is.
    if (!job.CIF_Selected && File_Extension(job.Reflection_File).empty())
        job.Reflection_File += ".hkl";
    const std::string file(Trimmed(job.Reflection_File));
    std::vector<std::string> lines;
    if (!rt::File_Exists(file) || !Read_Text_Lines(file, lines)) {
        quarnel::Report_Error("Sorry, not found the reflection file " + file);
        return false;
    }
    // A tab, a form feed, a vertical tab or a no-break space stands where a blank was meant; a
    // line that holds a carriage return within it or another control character is refused with
    // its place (one that holds a NUL is the binary file the reflection reader refuses).
    for (std::size_t n = 0; n < lines.size(); ++n) {
        // The work is done on a copy, and only a line without a fault is put back. A line with a
        // NUL therefore reaches the reflection reader unchanged.
        std::string line = lines[n];
        if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
            fault != quarnel::Line_Fault::None && fault != quarnel::Line_Fault::Nul) {
            quarnel::Report_Error(
                quarnel::Line_Fault_Text(file, static_cast<int>(n) + 1, fault).substr(4));
            return false;
        } else if (fault == quarnel::Line_Fault::None) {
            lines[n] = line;
        }
    }
    // One place for each line of the file and one more, with a floor of 100: a file of 40 lines
    // gets 100 places, one of 500 lines gets 501.
    Create_Checker_Reflections(t, std::max(static_cast<int>(lines.size()) + 1, 100));
    // The reflections first: a file refused leaves the report of the run before as it was.
    if (!Read_Checker_Reflections(lines, job.Powder, job.Format, file, job.Max_Angle,
                                  job.FWHM_Factor, t, job.Title))
        return false;
    const std::string report_name = std::string(Trimmed(job.Code)) + ".spg";
    // A negative unit means that none is free. The test below looks at it before the opening is
    // tried, and Replace overwrites a report of the same code.
    int unit = rt::First_Free_Unit();
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, report_name, o) != rt::IO_OK) {
        quarnel::Report_Error("Error opening the file: " + report_name);
        return false;
    }
    const Report report(unit);
    const int n = t.Count;
    if (n >= 1) t.Good(1) = 1;

    // Header.
    std::vector<std::string> conditions = {
        "                Input hkl-file      : " + file,
        "                Crystal System      : " + Padded(system->name, 12),
        std::string("                Check centred cells?: ") + job.Check_Centred};
    if (job.Powder) {
        conditions.push_back(rt::Format_Text_Whole(
            "(a,f8.4)", "                Maximum angle       : ", job.Max_Angle));
        conditions.push_back(rt::Format_Text_Whole(
            "(a,f8.4)", "                Number of FWHMs     : ", job.FWHM_Factor));
    }
    conditions.push_back(
        rt::Format_Text_Whole("(a,f8.2)", "                Threshold in %      : ", job.Threshold));
    const std::string title_line = " => Title of the hkl file: " + std::string(Trimmed(job.Title));
    quarnel::Append_Info_Text("    ", 1);
    for (const std::string& l : banner()) info(l);
    info("    ");
    info("   Conditions: ");
    for (const std::string& l : conditions) info(l);
    info("    ");
    info(title_line);
    info("    ");
    for (const std::string& l : banner()) report.line(l);
    report.line("    ");
    report.line("   Conditions: ");
    for (const std::string& l : conditions) report.line(l);
    report.line("    ");
    report.line(title_line);
    report.line("");
    report.line(" => List of read reflections:");
    report.line("");

    // Good reflections.
    int good = 0;
    if (job.Powder) {
        report.line("       h   k   l   Intensity       Sigma      2theta       FWHM  Good?");
        auto row = [&](int i) {
            report.line(rt::Format_Text_Whole("(a,3i4,4f12.4,i4)", "    ", t.Hkl(i), t.Intensity(i),
                                              t.Sigma(i), t.Two_Theta(i), t.FWHM(i), t.Good(i)));
        };
        if (n >= 1) {
            row(1);
            good = 1;
        }
        for (int i = 2; i <= n - 1; ++i) {
            // The distance asked for is the factor times the mean FWHM of the reflection and its
            // two neighbours. With factor 1.5 and three widths of 0.1 it is 0.15: among positions
            // 10.0, 10.2 and 10.3 the middle one clears the left neighbour (10.05 > 10.0) but not
            // the right one (10.15 < 10.2), so it is not marked good. The loop runs from 2 to n -
            // 1 because the test reads a neighbour on either side.
            const float w = job.FWHM_Factor * (t.FWHM(i - 1) + t.FWHM(i) + t.FWHM(i + 1)) / 3.0f;
            if (t.Two_Theta(i) - w > t.Two_Theta(i - 1) && t.Two_Theta(i + 1) - w > t.Two_Theta(i)) {
                t.Good(i) = 1;
                ++good;
            }
            row(i);
        }
    } else {
        report.line("       h   k   l   Intensity       Sigma    Goodness(1: good) ");
        for (int i = 1; i <= n; ++i) {
            // Single-crystal data have no overlap to judge, so the measure is the intensity
            // against its own error: with N_Sigma 3 and a sigma of 2, an intensity of 6 fails and
            // 6.1 passes.
            if (t.Intensity(i) > job.N_Sigma * t.Sigma(i)) {
                t.Good(i) = 1;
                ++good;
            }
            report.line(rt::Format_Text_Whole("(a,3i4,2f12.4,i4)", "    ", t.Hkl(i), t.Intensity(i),
                                              t.Sigma(i), t.Good(i)));
        }
    }
    if (good < 5) {
        const std::string detail =
            job.Powder ? rt::Format_Text_Whole(
                             "(a,f8.4)", "... diminish de value of DFW, now DFW= ", job.FWHM_Factor)
                       : std::string("Humm..., re-measure your crystal! ");
        quarnel::Show_Warning_Box("Too few GOOD reflections! \r\n" + std::string(Trimmed(detail)));
        return false;
    }

    // The groups of the system.
    // In double: a threshold of any percent the field takes keeps the bound finite.
    const double T = 0.01 * double(job.Threshold) * double(t.Imax);
    if (quarnel::SpaceGroup_Table.size() < quarnel::SpaceGroup_Table_Rows)
        quarnel::Load_SpaceGroup_Table();
    for (int j = system->first; j <= system->last; ++j) {
        const quarnel::SpaceGroup_Table_Entry& row = quarnel::SpaceGroup_Table(j);
        // Several rows can carry the same group number. Once one of them is accepted the others
        // are passed over, so a number appears at most once in the list; while its rows are
        // rejected, the next one still gets its chance.
        if (std::any_of(Possible_Groups.begin(), Possible_Groups.end(), [&](const Possible_Group& g) {
                return quarnel::SpaceGroup_Table(g.Row).Group_Number == row.Group_Number;
            }))
            continue;
        const std::string hm(quarnel::Trimmed_Left(row.HM_Symbol));
        // The first letter of the Hermann-Mauguin symbol gives the lattice, hence the trimming of
        // leading blanks. Rows that do not begin with P are taken only for a capital Y, which is
        // what the dialog stores when its box is ticked.
        if (!hm.starts_with("P") && job.Check_Centred != 'Y') continue;
        quarnel::SpaceGroup_Record group;
        // A row the group builder cannot read is no candidate.
        if (!build_row_group(j, group)) continue;
        int absences = 0;
        bool rejected = false;
        // Only reflections that the group forbids say anything about it. A forbidden one below T
        // supports the group and is counted; a good one above T contradicts it and ends the loop.
        // An intensity exactly equal to T does neither for a good reflection. In powder data the
        // reflections not marked good are left out, since an overlapped intensity cannot be
        // assigned; in single-crystal data a weak one counts as an absence.
        for (int i = 1; i <= n && !rejected; ++i) {
            if (job.Powder && t.Good(i) != 1) continue;
            if (!quarnel::Is_Reflection_Absent(t.Hkl(i), group)) continue;
            const float I = t.Intensity(i);
            if (job.Powder) {
                if (I < T) ++absences;
                else if (I > T) rejected = true;
            } else {
                if (t.Good(i) == 0 || I < T) ++absences;
                else if (t.Good(i) == 1 && I > T) rejected = true;
            }
        }
        // Only the row number is kept, not the built group, so the powder ranking builds the group
        // again. Positions stays 0 until then.
        if (!rejected) Possible_Groups.push_back(Possible_Group{j, absences, 0});
    }
    const int tested = system->last - system->first + 1;
    const int accepted = static_cast<int>(Possible_Groups.size());
    const std::string s_good =
        rt::Format_Text_Whole("(a,i5)", " => Number of good reflections  : ", good);
    const std::string s_max =
        rt::Format_Text_Whole("(a,f12.4)", "    Maximum intensity           : ", t.Imax);
    const std::string s_min =
        rt::Format_Text_Whole("(a,f12.4)", "    Minimum (for observed)      : ", T);
    const std::string s_tested =
        rt::Format_Text_Whole("(a,i3)", "    Number of Space Group tested: ", tested);
    const std::string s_list =
        rt::Format_Text_Whole("(a,i3,a)", " => LIST OF POSSIBLE SPACE GROUPS, a total of ",
                              accepted, " groups are possible");
    info("   ");
    for (const std::string* l : {&s_good, &s_max, &s_min, &s_tested}) info(*l);
    info("   ");
    info("   ");
    info(s_list);
    report.line("");
    for (const std::string* l : {&s_good, &s_max, &s_min, &s_tested}) report.line(*l);
    report.line("");
    report.line(s_list);
    const std::string rule74 = "     " + std::string(69, '-');
    const std::string head =
        job.Powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                   : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences";
    for (const std::string* l : {&rule74, &head, &rule74}) {
        info(*l);
        report.line(*l);
    }

    // Ranking.
    quarnel::Array<int, 1> keys(std::max(accepted, 1)), order(std::max(accepted, 1));
    for (int g = 1; g <= accepted; ++g) order(g) = g;
    int p_max = 0;
    if (job.Powder) {
        const float smax = static_cast<float>(quarnel::Sin_Deg(0.5 * job.Max_Angle) / job.Wavelength);
        for (int g = 1; g <= accepted; ++g) {
            quarnel::SpaceGroup_Record group;
            build_row_group(Possible_Groups[std::size_t(g - 1)].Row, group);
            // Room for every lattice point of the sphere: an estimate divided by the group's
            // multiplicity falls short where reflections on axes and planes have fewer images.
            const int room = std::max(quarnel::Estimate_Reflection_Count(smax + 0.1f, cell.Volume), 1);
            quarnel::Array<quarnel::Reflection_Short_Record, 1> refl(room);
            // Goes in as the room of the array; the loop below takes it as the number of
            // reflections generated.
            int count = room;
            quarnel::Gen_Reflections_Sorted(cell, group, true, 0.01f, smax, "s", count, refl);
            // Counts distinct positions in the list sorted by sin(theta)/lambda: a new one begins
            // where the step from the reflection before is at least 0.0001. The values 0.1000,
            // 0.10005 and 0.1002 make two positions. Starting from 1 also keeps the division in
            // the merit away from zero.
            int p = 1;
            for (int r = 2; r <= count; ++r)
                if (std::fabs(refl(r).Sinthl - refl(r - 1).Sinthl) >= 0.0001f) ++p;
            Possible_Groups[std::size_t(g - 1)].Positions = p;
            keys(g) = p;
            p_max = std::max(p_max, p);
        }
    } else {
        for (int g = 1; g <= accepted; ++g) keys(g) = Possible_Groups[std::size_t(g - 1)].Absences;
    }
    if (accepted > 0) quarnel::SORT(keys, accepted, order);
    for (int k = 1; k <= accepted; ++k) {
        // Powder groups are listed from the fewest positions, single-crystal groups from the most
        // absences, so the same sorted order is read from the front for one and from the back for
        // the other.
        const int g = job.Powder ? order(k) : order(accepted + 1 - k);
        const Possible_Group& pg = Possible_Groups[std::size_t(g - 1)];
        const quarnel::SpaceGroup_Table_Entry& row = quarnel::SpaceGroup_Table(pg.Row);
        // The lattice letter stays as it is and the rest is put in lower case: "P N M A" is shown
        // as "P n m a".
        std::string hm = Padded(quarnel::Trimmed_Left(row.HM_Symbol), 12);
        hm = hm.substr(0, 1) + quarnel::Lower_Case(hm.substr(1));
        const std::string head_part = rt::Format_Text_Whole("(i10)", row.Group_Number) +
                                      std::string(19, ' ') + hm + std::string(10, ' ') +
                                      Padded(row.Hall_Symbol, 16).substr(0, 15);
        // The powder merit is the largest number of positions among the accepted groups over the
        // group's own: with a largest of 120, a group of 80 gets 1.50 and the group of 120 gets
        // 1.00. A higher merit means that the group explains the pattern with fewer reflections.
        const std::string line =
            job.Powder
                ? head_part + rt::Format_Text_Whole("(f8.2)", float(p_max) / float(pg.Positions))
                : head_part + rt::Format_Text_Whole("(i8)", pg.Absences);
        info(line);
        report.line(line);
    }
    // An empty list is a result too: the run succeeds even when every group was rejected.
    return true;
}

}  // namespace absentia
