// Stages 5 to 7 of a densica run: the peak search and the peaks file, the listing's report and
// the binary map file that the windowed Fourier-map program reads.
#include <cstring>

#include "crystal/atom_cell.h"
#include "crystal/atom_files.h"
#include "crystal/atom_listing.h"
#include "crystal/atom_peaks.h"
#include "crystal/cell_files.h"
#include "densica.h"
#include "densica_text.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_listing.h"
#include "maps/maps.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_report.h"

namespace densica {

namespace rt = quarnel::runtime;
using namespace text;

namespace {

void Line(int unit, std::string_view text) {
    rt::Write_Line(unit, text);
}

// The text placed so that it starts in the given column (1-based) of the line; after a blank
// where the line already reaches past that column (a value written wider than its field), so
// that no text before it is overwritten.
void Place(std::string& line, int column, std::string_view text) {
    // Columns count from 1 and string offsets from 0, hence the subtraction. On an empty line,
    // column 8 gives seven blanks and then the text. On a line already 30 characters long, column
    // 28 gives offset 27, so one blank becomes character 31 and the text starts in column 32.
    // After that blank the line is still longer than the offset, so the resize below cannot cut
    // it.
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (line.size() > at) line += ' ';
    if (line.size() < at) line.resize(at, ' ');
    line += text;
}

// A value of the job (F000, the scale, a step) written whole: its bound is what it means.
std::string F(std::string_view format, float v) {
    return rt::Format_Text_Whole(format, v);
}

// The values that a run computes from its data (a density, a structure factor) have no bound
// that a reader could hold them to: one too wide for its field is written in the width it
// needs, with a blank before it, rather than as asterisks.
template <class... Args>
std::string Whole(std::string_view format, const Args&... items) {
    std::string out;
    rt::Format_Text_Separated(out, format, items...);
    return out;
}

// Integer counterpart of F, used for grid sizes, index limits and counts.
std::string I(std::string_view format, int v) {
    return rt::Format_Text_Whole(format, v);
}

// Banner that opens each part of the report. It takes only the part's title from the caller; the
// version and the job's short title come from the program and its state, so the banners of one
// listing agree.
void Section(int unit, std::string_view title) {
    Line(unit, " !----");
    Line(unit, " !----  DENSICA  PROGRAM " + std::string(Version_Text));
    Line(unit, " !----     " + std::string(title));
    Line(unit, " !----  " + std::string(quarnel::Trimmed_Both(State.Short_Title)));
    Line(unit, " !----");
    Line(unit, " ");
}

// Kinds count from 1 and the table from 0. The clamp comes before the subtraction, so a kind
// outside 1 to 6 still picks a label: 0 gives the first one and 9 the last. The labels are padded
// to one width of 15 characters.
const char* Kind_Label(int kind) {
    static const char* labels[] = {"Fourier Fo     ", "Fourier Fc     ", "Differ. (Fo-Fc)",
                                   "Patterson (Fo) ", "Patterson (Fc) ", "Fourier (A,B)  "};
    return labels[std::clamp(kind, 1, 6) - 1];
}

// Reads the results that earlier stages left in State and computes nothing itself, so the grid,
// the steps, the index limits and the density statistics must be set before it is called.
void Synthesis_Summary(int unit) {
    const Densica_State& s = State;
    Line(unit, "       Type: " + std::string(Kind_Label(s.Kind)));
    for (const std::string& line : Map_Normalisation()) Line(unit, "       " + line);
    Line(unit, " ");
    const char* axes[] = {"x", "y", "z"};
    const float steps[] = {s.Dx, s.Dy, s.Dz};
    for (int i = 0; i < 3; ++i) {
        std::string line;
        const std::string n = "N" + std::string(axes[i]) + " = " + I("(i4)", s.Grid[i]);
        // The first row carries a caption of 20 characters from column 8, which puts its Nx in
        // column 28, where the rows for y and z start without a caption. A caption of another
        // length would break that alignment.
        Place(line, i == 0 ? 8 : 28, i == 0 ? "Grid Dimensions:    " + n : n);
        Place(line, 40, "D" + std::string(axes[i]) + " = " + F("(f6.3)", steps[i]));
        Line(unit, line);
    }
    Line(unit, " ");
    Line(unit, "       Reflections used: " + I("(i8)", s.Reflections_Used));
    Line(unit, " ");
    const char* names[] = {"H", "K", "L"};
    for (int i = 0; i < 3; ++i) {
        std::string line;
        // Index_Limits holds a pair for each index, the minimum at 2i and the maximum at 2i + 1,
        // as Set_Limits fills it. The maximum is printed first, so for K (i = 1) the row takes
        // element 3 and then element 2.
        Place(line, 28,
              std::string(names[i]) + " max = " + I("(i4)", s.Index_Limits[2 * i + 1]) + "     " +
                  names[i] + " min = " + I("(i4)", s.Index_Limits[2 * i]) + "     ");
        Line(unit, line);
    }
    Line(unit, " ");
    std::string f000;
    Place(f000, 8, "F000 = " + F("(f10.3)", s.F000));
    Place(f000, 38, "Scale = " + F("(f10.3)", s.Scale));
    Line(unit, f000);
    Line(unit, " ");
    std::string max, mean;
    // These four values go through Whole and may outgrow their fields. A label of 13 characters
    // and a field of 12 from column 8 end in column 32, which leaves five free columns before the
    // second value at 38; beyond that, Place pushes the second value to the right.
    Place(max, 8, "Density Max: " + Whole("(f12.3)", s.Map_Max));
    Place(max, 38, "Density Min: " + Whole("(f12.3)", s.Map_Min));
    Place(mean, 8, "Average Den: " + Whole("(f12.3)", s.Map_Mean));
    Place(mean, 38, "  Sigma Den: " + Whole("(f12.3)", s.Map_Sigma));
    Line(unit, max);
    Line(unit, mean);
}

void Structure_Factor_List(int unit) {
    const Densica_State& s = State;
    Line(unit, "");
    Line(unit, "  LIST OF HKL AND STRUCTURE FACTORS READ FROM " +
                   std::string(quarnel::Trimmed_Both(s.Reflection_File)));
    Line(unit, "  " + std::string(69, '=') + " ");
    Line(unit, "");
    Line(unit, "        H   K   L     Obs-SFactor   Calc-SFactor      Phase    2sinTheta/Lambda");
    std::string text;
    // The whole table is gathered in one string and written by a single call. Rows appear in the
    // order of the file, with the values as they were stored on reading: the phase already brought
    // into 0 to 360 degrees, and Fo without its sign when Signed_Fo is set.
    for (const Fourier_Reflection& r : s.Reflections) {
        text += "     " + rt::Format_Text("(3i4)", r.Hkl(1), r.Hkl(2), r.Hkl(3)) + "   " +
                Whole("(2f14.5,f14.3,f16.5)", r.Fo, r.Fc, r.Phase, r.S);
        text += '\n';
    }
    if (!text.empty()) {
        // The last newline is dropped because Line ends the line itself; keeping it would add a
        // blank line after the table. The test for an empty string guards pop_back, which must not
        // be called on one.
        text.pop_back();
        Line(unit, text);
    }
    for (int i = 0; i < 3; ++i) Line(unit, "");
}

// Rows x, y, z and height, the layout the atom-and-peak list takes.
quarnel::Array<float, 2> Peak_Heights() {
    const Densica_State& s = State;
    // At least one column is allocated even when no peak was found, because Distance_List asks for
    // this array without testing Peaks_Found. The count is handed on separately, so the spare
    // column is not taken for a peak.
    quarnel::Array<float, 2> p(4, std::max(s.Peaks_Found, 1));
    for (int k = 1; k <= s.Peaks_Found; ++k) {
        for (int d = 1; d <= 3; ++d) p(d, k) = s.Peaks(d, k);
        // State.Peaks keeps the occupancy in row 4 and the height in row 5, while the result has
        // the height in row 4. Copying row 4 straight across would pass occupancies off as
        // densities.
        p(4, k) = s.Peaks(5, k);
    }
    return p;
}

// Joins the atoms and the peaks found into one local list and prints contacts from it, so
// State.Atoms stays as it was. It also runs with no peaks, in which case the list is built from
// the atoms alone.
void Distance_List(int unit) {
    const Densica_State& s = State;
    quarnel::Atom_List_Record list;
    quarnel::Build_Peak_Atom_List(s.Cell, s.Atoms, s.Peaks_Found, Peak_Heights(), s.Group, list);
    Line(unit, " ");
    Line(unit, "   In the following list <Chem> corresponds to the number of the peak that ");
    Line(unit, "   is close to a given atom, or to ** when no atom is close to the found peak");
    quarnel::Print_Atom_List(list, std::nullopt, unit);
    Line(unit, " ");
    // The geometry error is a global flag. It is cleared just before the call, so that the test
    // below reports a failure of this calculation and not one left by an earlier step.
    quarnel::Clear_Geometry_Error();
    quarnel::Print_Distances_Angles(s.Dmax, s.Dangl, s.Cell, s.Group, list, unit);
    // A failure here costs only the rest of the distance list: the reason goes into the listing as
    // a warning, and the run is not failed.
    if (quarnel::Geometry_Error) {
        Line(unit, "");
        Line(unit, quarnel::Geometry_Error_Text);
        Line(unit, " WARNING: Further distance calculations suppressed! ");
    }
    Line(unit, " ");
}

// Writes the text padded to a given width, with no length before it. A reader has to know the
// width, so changing one moves everything that follows in the file.
bool Write_Text_Field(std::string_view text, std::size_t length) {
    const std::string field = Padded(text, length);
    return rt::Write_Stream(Binary_Unit, field.data(), field.size()) == rt::IO_OK;
}

// Writes the raw bytes of each value in the machine's own byte order, with no count or type mark,
// and stops at the first failed write. Callers name T themselves: the braces then refuse a
// narrowing conversion at compile time, so a float cannot slip into a list of integers.
template <class T>
bool Write_Values(std::initializer_list<T> values) {
    for (const T v : values)
        if (rt::Write_Stream(Binary_Unit, &v, sizeof v) != rt::IO_OK) return false;
    return true;
}

}  // namespace

// Returns the lines that state how the map is scaled, one string for each line and without
// indentation, which the caller adds. An imported density is tested first, because no synthesis of
// this run scaled it and the formulas below would not describe it.
std::vector<std::string> Map_Normalisation() {
    const Densica_State& s = State;
    if (s.Mem_Import) return {"Density as the density file gives it"};
    if (s.Kind == Patterson_Fo || s.Kind == Patterson_Fc)
        return {"Patterson: Scale (F000 + Sum of |F(h)|^2 cos(2 pi h.u) over the half of",
                "reciprocal space with l >= 0) / V, in " + Map_Units()};
    return {"Density: Scale (F000 + Sum of F(h) exp(-2 pi i h.x) over all h, Friedel mates",
            "included) / V, in " + Map_Units() + " (e/A^3 when F is in electrons)"};
}

// A Patterson map sums squared amplitudes, hence F^2; the other kinds sum F itself. An imported
// map gets an empty string, since its units are not known here.
std::string Map_Units() {
    const Densica_State& s = State;
    if (s.Mem_Import) return "";
    return s.Kind == Patterson_Fo || s.Kind == Patterson_Fc ? "F^2/A^3" : "F/A^3";
}

// Needs the finished map in Rho and fills Peaks and Peaks_Found, which the report, the distance
// list and the binary map read later. The old peaks are dropped first, so no result of an earlier
// search survives.
void Search_Map_Peaks() {
    Densica_State& s = State;
    s.Peaks.release();
    s.Peaks_Found = 0;
    quarnel::Array<float, 2> found(4, s.Peaks_Wanted);
    int n = s.Peaks_Wanted;
    quarnel::Clear_Maps_Error();
    quarnel::Find_Density_Peaks(s.Rho, s.Group, s.Cell, n, found, true);
    // An error of the search is only a message; the peaks it did return are still kept and
    // written.
    if (quarnel::Maps_Error) Inform(quarnel::Maps_Error_Text);
    s.Peaks.resize(5, s.Peaks_Wanted);
    s.Peaks.fill(0.0f);
    // The variable n went in as the number wanted and is read back as the number found. The clamp
    // keeps the loops inside both arrays: with 50 wanted, a returned 62 becomes 50 and a negative
    // count becomes 0.
    s.Peaks_Found = std::clamp(n, 0, s.Peaks_Wanted);
    for (int k = 1; k <= s.Peaks_Found; ++k) {
        for (int d = 1; d <= 3; ++d) s.Peaks(d, k) = found(d, k);
        // The search returns the height in row 4, but here it moves to row 5 to make room for the
        // occupancy, which is worked out from the peak's position and the space group.
        // Peak_Heights undoes this move.
        s.Peaks(5, k) = found(4, k);
        s.Peaks(4, k) = quarnel::Calc_Site_Occupancy_Factor(
            quarnel::Vec3{{found(1, k), found(2, k), found(3, k)}}, s.Group);
    }
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(Peaks_Unit, s.Peaks_File, out) != rt::IO_OK) {
        quarnel::Report_Error("Opening the Peaks Information File: " +
                                  std::string(quarnel::Trimmed_Both(s.Peaks_File)),
                              Console_Unit);
        s.Stop = true;
        return;
    }
    // The file takes its place at the end of the run, and only if the run ends well.
    Write_Peak_List(Peaks_Unit);
}

// Serves both the peaks file and the report, so a change of layout here changes both.
void Write_Peak_List(int unit) {
    const Densica_State& s = State;
    Line(unit, "       Number of Peaks = " + I("(i5)", s.Peaks_Found));
    Line(unit, " ");
    std::string heading;
    Place(heading, 8, "Peak");
    Place(heading, 16, "x/a");
    Place(heading, 26, "y/b");
    Place(heading, 36, "z/c");
    Place(heading, 45, "Occ");
    Place(heading, 54, "Density");
    Line(unit, heading);
    Line(unit, " ");
    for (int k = 1; k <= s.Peaks_Found; ++k) {
        const std::string label = "Pk_" + std::to_string(k);
        // Right-aligns the label in 11 characters: Pk_7 gets seven blanks before it. The
        // comparison comes first because the subtraction is unsigned, and a label longer than 11
        // would wrap round to an enormous count of blanks.
        Line(unit, std::string(label.size() < 11 ? 11 - label.size() : 0, ' ') + label +
                       Whole("(5f10.4)", s.Peaks(1, k), s.Peaks(2, k), s.Peaks(3, k), s.Peaks(4, k),
                             s.Peaks(5, k)));
    }
}

// Runs after the peak search, whose results it prints. Sections that depend on atoms, peaks or a
// requested list are left out whole, banner included, when there is nothing to show or nothing was
// asked for.
void Write_Fourier_Report(int unit) {
    const Densica_State& s = State;
    Section(unit, "Files Information");
    auto file_line = [&](std::string_view label, const std::string& name, bool shown) {
        if (shown)
            Line(unit, "       " + std::string(label) + std::string(quarnel::Trimmed_Both(name)));
    };
    file_line("  Input Data:  ", s.Input_File, rt::File_Exists(s.Input_File));
    file_line(" Output Data:  ", s.Output_File, rt::File_Exists(s.Output_File));
    file_line(" HKL- F Data:  ", s.Reflection_File,
              !s.Reflection_File.empty() && rt::File_Exists(s.Reflection_File));
    file_line("   Atom Data:  ", s.Atom_File, !s.Atom_File.empty() && rt::File_Exists(s.Atom_File));
    // The binary and peaks files are listed by what the job asked for, not by a test of the disk:
    // the peaks file takes its place only at the end of the run, so such a test could miss it.
    file_line(" Binary Data:  ", s.Binary_File, s.Binary_Requested);
    file_line("  Peaks Data:  ", s.Peaks_File, s.Scan);
    Line(unit, " ");

    Section(unit, "Cell parameters Information");
    quarnel::Print_Cell_Metrics(s.Cell, unit);
    Line(unit, " ");
    Section(unit, "Space Group Information");
    quarnel::Print_SpaceGroup_Info(s.Group, unit);
    Line(unit, " ");
    Section(unit, "FFT Information");
    Synthesis_Summary(unit);
    Line(unit, " ");
    if (s.Atoms.Atom_Count > 0) {
        Section(unit, "Atoms Information");
        quarnel::Print_Atom_List(s.Atoms, std::nullopt, unit);
        Line(unit, " ");
    }
    if (s.Peaks_Found > 0) {
        Section(unit, "Scan Peaks Information");
        Write_Peak_List(unit);
        Line(unit, " ");
    }
    // List_State works as two switches in one number: 1 asks for the atoms of the whole cell, 2
    // for the distances and angles, and 3 for both.
    if ((s.List_State == 1 || s.List_State == 3) && s.Atoms.Atom_Count > 0) {
        Section(unit, "Atoms List in the Unit Cell");
        quarnel::Atom_List_Record cell_atoms;
        // The expansion goes into a local list, so the atoms in State, which the distance list and
        // the binary map still use, are not multiplied.
        quarnel::Expand_Atoms_To_Cell(s.Group, s.Atoms, cell_atoms, true);
        quarnel::Print_Atom_List(cell_atoms, std::nullopt, unit);
        Line(unit, " ");
    }
    if (s.SF_List) {
        Section(unit, "Structure factors list in the reflections file");
        Structure_Factor_List(unit);
    }
    if (s.List_State == 2 || s.List_State == 3) {
        Section(unit, "List of Distance/Angles (Atoms - Peaks)");
        Distance_List(unit);
    }
}

// Writes the map and its description as one unbroken stream. The order, types and widths of the
// writes are the file format: nothing in the stream names a field, so inserting or reordering one
// shifts all that follows for the reading program.
void Write_Binary_Map() {
    Densica_State& s = State;
    if (rt::Unit_Is_Open(Binary_Unit)) rt::Close_Unit(Binary_Unit);
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    out.form = rt::File_Form::Unformatted;
    out.access = rt::File_Access::Stream;
    if (rt::Open_Unit(Binary_Unit, s.Binary_File, out) != rt::IO_OK)
        return Fail("Opening the Binary File: " +
                    std::string(quarnel::Trimmed_Both(s.Binary_File)));
    const Column_Layout& c = s.Columns;
    const bool header = Write_Text_Field(s.Title, 80) && Write_Text_Field(Release, 5);
    if (header) {
        quarnel::Write_Cell_Record(s.Cell, Binary_Unit);
        quarnel::Write_SpaceGroup_Record(s.Group, Binary_Unit);
        quarnel::Write_Atom_List_Record(s.Atoms, Binary_Unit);
    }
    // The same default columns as in Read_Fourier_Reflections; the two must change together, or
    // the file would describe columns other than those read. A zero marks a value that has no
    // column of its own, such as the sixth entry, sigma.
    const Column_Layout layout = s.Form_Given ? c : Column_Layout{1, 2, 3, 4, 5, 0, 6, 0, 0};
    // The chain stops at the first write that fails, so no later field lands at a wrong offset,
    // and the single test at the end reports the failure.
    bool ok =
        header && Write_Text_Field(s.Input_File, File_Name_Length) &&
        Write_Text_Field(s.Binary_File, File_Name_Length) &&
        Write_Text_Field(s.Reflection_File, File_Name_Length) &&
        Write_Text_Field(s.Atom_File, File_Name_Length) &&
        Write_Values<std::int32_t>({layout.h, layout.k, layout.l, layout.fo, layout.fc, layout.si,
                                    layout.ph, layout.a, layout.b, s.List_State}) &&
        Write_Values<float>({s.Dmin, s.Dmax, s.Dangl, s.F000, s.Scale}) &&
        Write_Values<std::int32_t>({s.Kind}) &&
        Write_Values<float>({s.Smin, s.Smax, s.Sigma_Factor}) &&
        Write_Values<std::int32_t>({s.Peaks_Found, s.Grid[0], s.Grid[1], s.Grid[2]}) &&
        Write_Values<float>({s.Map_Min, s.Map_Max, s.Box[0], s.Box[1], s.Box[2], s.Box[3], s.Box[4],
                             s.Box[5], s.Dx, s.Dy, s.Dz, s.Map_Mean, s.Map_Sigma});
    if (ok && s.Map_Ready)
        ok = rt::Write_Stream(Binary_Unit, s.Rho.data(),
                              static_cast<std::size_t>(s.Rho.size()) * sizeof(float)) == rt::IO_OK;
    // Peaks_Found was written among the header values, so a reader can tell from it whether this
    // closing list of atoms and peaks follows.
    if (ok && s.Peaks_Found > 0) {
        quarnel::Atom_List_Record list;
        quarnel::Build_Peak_Atom_List(s.Cell, s.Atoms, s.Peaks_Found, Peak_Heights(), s.Group,
                                      list);
        quarnel::Write_Atom_List_Record(list, Binary_Unit);
    }
    if (!ok) Fail("Writing the Binary File: " + std::string(quarnel::Trimmed_Both(s.Binary_File)));
}

}  // namespace densica
