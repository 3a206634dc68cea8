/*
 * Prepares the shared state of the stacking core and reports on it: clears the globals, reads
 * scattering data for the atom types in use, checks the layers for colliding atoms and derives the
 * reciprocal metric. The functions pass data through globals such as Stacking_Core_Data,
 * Atom_Type_Names and Reciprocal_Metric, so the structure must be loaded before they run.
 * Check_Atom_Overlaps works on fractional coordinates and therefore belongs before
 * Scale_Atom_Positions. Messages go through Write_Console, which also keeps those that look like
 * errors.
 */
#include "stacking_setup.h"

#include <cmath>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "stacking_core.h"

namespace layrex {

namespace rt = quarnel::runtime;

// The wording of a message decides whether it is kept in Console_Errors. The match is
// case-sensitive, and "annot " covers both "Cannot " and "cannot ".
void Write_Console(std::string_view text) {
    rt::Write_Line(rt::Console_Output_Unit, text);
    // The messages that say what went wrong, not the lines that go on with them.
    for (const std::string_view word : {"ERROR", "Error", "Illegal", "annot "})
        if (text.find(word) != std::string_view::npos) {
            // A message equal to the last one kept is not stored again, so a failure repeated in a
            // loop does not push out the others. Past the limit the oldest entry goes.
            if (Console_Errors.empty() || Console_Errors.back() != text)
                Console_Errors.emplace_back(text);
            if (Console_Errors.size() > Max_Console_Errors)
                Console_Errors.erase(Console_Errors.begin());
            // One hit is enough: a text with both "ERROR" and "Illegal" would otherwise be handled
            // twice.
            break;
        }
}

// Only reports and clears ok; the caller has to test ok and stop by itself.
void Sampling_Failure(bool& ok) {
    Write_Console(
        " ERROR: no reciprocal point can be drawn within the sampling angle of the "
        "symmetry tests: a cell edge is too short for the wavelength");
    ok = false;
}

// Each global is reset by its own line, so new shared state needs a line here or it carries over
// into the next run. Console_Errors is left alone, and messages kept earlier survive a reset.
void Reset_Stacking_Core() {
    Stacking_Core_Data = Stacking_Core_Record{};
    Atom_Type_Names = {};
    Atom_Type_Count = 0;
    Atom_Type_Index.fill(0);
    Xray_Coefficients = {};
    Neutron_Lengths = {};
    Atomic_Numbers = {};
    Atom_Type_Found = {};
    Existence_Probabilities = {};
    Pair_Factors = {};
    Reciprocal_Metric = {};
    Pair_Exists = {};
    Layer_Single_B = {};
    Pair_Without_Uncertainty = {};
    // These two start true, unlike the mirror and form-factor flags, which start false.
    No_Uncertainty = Same_Uncertainty = true;
    Common_Uncertainty_Factors = {};
    Real_Form_Factors = Same_Layer_Stacking = false;
    Layer_Count_Bits = {};
    Highest_Layer_Bit = 0;
    Sampling_Bounds = {};
    Trial_Count = 0;
    Intensity_Threshold = 0;
    Max_Symmetry_Deviation = 0;
    H_Mirror = K_Mirror = HK_Mirror = false;
    Powder_Spectrum.fill(0.0);
    Broadened_Spectrum.fill(0.0);
    Bragg_Position_List = {};
}

// Length up to the first blank, not counting what follows: "Fe 2+" gives 2, "abc" gives 3. A
// leading blank gives 0, as does empty text, so callers must trim first if the text may be
// indented.
int Get_Word_Length(std::string_view text) {
    const auto blank = text.find(' ');
    if (blank != std::string_view::npos) return static_cast<int>(blank);
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : static_cast<int>(last + 1);
}

std::string First_Word(std::string_view text) {
    return std::string(text.substr(0, static_cast<std::size_t>(Get_Word_Length(text))));
}

// Pads on the right but never shortens: a text longer than width comes back whole.
std::string Padded(std::string text, std::size_t width) {
    text.resize(std::max(width, text.size()), ' ');
    return text;
}

namespace {

// The width of 55 equals the length of the rule, one blank and 54 underscores. Lines go straight
// to the unit and so bypass the error list of Write_Console.
void Write_Banner_Line(std::optional<int> unit, std::string text) {
    rt::Write_Line(unit.value_or(rt::Console_Output_Unit), Padded(std::move(text), 55));
}

// Common key for atom names and data lines: four characters, upper case, padded with blanks, so
// that "fe" and "Fe  " both become "FE  ". Characters after the fourth play no part in the
// comparison.
std::string Upper_Name(std::string_view name) {
    std::string s(name.substr(0, std::min<std::size_t>(4, name.size())));
    s.resize(4, ' ');
    quarnel::Set_Upper_Case(s);
    return s;
}

// Short form for messages; List_Legal_Atom_Types opens the file by the full stored name.
std::string Sfc_Name() {
    return First_Word(Stacking_Core_Data.Scattering_Factor_File_Name);
}

// A field of the data file: a decimal point is taken as written, no point counts millionths,
// blanks are zero. The field is read whole by the grammar of a number (the D exponent of a
// Fortran field too), so that no damaged field gives a value.
bool Decode_Sfc_Field(std::string_view field, double& value) {
    std::string s;
    // Blanks inside a field are dropped, not read as zero digits: "12 345" becomes 12345 and,
    // having no point, 0.012345. A field that cannot be read leaves value unchanged.
    for (char c : field)
        if (c != ' ') s += c;
    if (s.empty()) {
        value = 0.0;
        return true;
    }
    double v = 0.0;
    if (!quarnel::Read_Number(s, v, {.D_Exponent = true, .Single = false})) return false;
    value = s.find('.') == std::string::npos ? v * 1.0e-6 : v;
    return true;
}

// Columns count from 1. A line that ends before the field gives an empty string, which
// Decode_Sfc_Field reads as 0, so a short line is no error; the test also keeps substr from
// throwing.
std::string Column(const std::string& line, std::size_t first, std::size_t width) {
    if (line.size() < first) return {};
    return line.substr(first - 1, width);
}

// Cuts fixed columns out of the line and stores them under type t. Columns 1 to 4 hold the name,
// and fields of 11 follow: n = 1 starts at column 5, n = 9 at 93, and the next field at 104.
bool Decode_Sfc_Line(const std::string& line, int t) {
    double value = 0.0;
    const int radiation = Stacking_Core_Data.Radiation_Type;
    if (radiation == Radiation_X_Ray || radiation == Radiation_Electron) {
        for (int n = 1; n <= 9; ++n) {
            if (!Decode_Sfc_Field(Column(line, 5 + 11 * (n - 1), 11), value)) return false;
            Xray_Coefficients(n, t) = value;
        }
        // Electrons need the nine coefficients as well as the atomic number in columns 115 to 117.
        // The field at 104 is decoded just to detect damage, and its value is not kept. A blank
        // atomic number is stored as 0.
        if (radiation == Radiation_Electron) {
            if (!Decode_Sfc_Field(Column(line, 104, 11), value)) return false;
            const std::string z = Column(line, 115, 3);
            int zv = 0;
            if (z.find_first_not_of(' ') != std::string::npos && !quarnel::Read_Number(z, zv))
                return false;
            Atomic_Numbers(t) = zv;
        }
    } else if (radiation == Radiation_Neutron) {
        if (!Decode_Sfc_Field(Column(line, 104, 11), value)) return false;
        Neutron_Lengths(t) = value;
    }
    return true;
}

bool Close_Sfc_File() {
    if (rt::Close_Unit(Scattering_Factor_Unit) != rt::IO_OK) {
        Write_Console(" => Unable to close scattering factor file '" + Sfc_Name() + "'.");
        return false;
    }
    return true;
}

// Prints the whole name table, so it is meant for the moment when all Max_Atom_Types entries are
// taken.
void Report_Too_Many_Types(int layer) {
    Write_Console(
        " " + rt::Format_Text("(a,i2)", " => There are too many types of atoms in layer ", layer));
    Write_Console(" => Atoms recorded so far are:");
    for (int n = 1; n <= Max_Atom_Types; ++n)
        Write_Console(" " +
                      rt::Format_Text("(a,i2,3x,a)", "       Atom type ", n, Atom_Type_Names(n)));
    Write_Console(
        " " + rt::Format_Text("(a,i2)", " => Maximum number of types allowed is ", Max_Atom_Types));
}

}  // namespace

void Write_Stacking_Banner(std::optional<int> unit) {
    const std::string rule = " " + std::string(54, '_');
    const std::string blank;
    Write_Banner_Line(unit, rule);
    Write_Banner_Line(unit, blank);
    Write_Banner_Line(unit, std::string(15, ' ') + "_______ LAYREX 2015 _______");
    Write_Banner_Line(unit, rule);
    Write_Banner_Line(unit, rule);
    Write_Banner_Line(unit, blank);
    Write_Banner_Line(unit, std::string(8, ' ') + "A computer program based on Lamellon for");
    Write_Banner_Line(unit, std::string(10, ' ') + "refining faulted layered structures");
    Write_Banner_Line(unit, blank);
    Write_Banner_Line(unit, std::string(5, ' ') + "Authors of Lamellon:");
    Write_Banner_Line(unit, std::string(7, ' ') + "the Lamellon development team");
    Write_Banner_Line(unit, blank);
    Write_Banner_Line(unit, std::string(5, ' ') + "Authors of LAYREX:");
    Write_Banner_Line(unit, std::string(7, ' ') + "the LAYREX development team (ZRN)");
    Write_Banner_Line(unit, std::string(7, ' ') + "the Marlinde Suite developers (ZRN)");
    Write_Banner_Line(unit, std::string(7, ' ') + "stacking-fault core maintainers (ZRN)");
    Write_Banner_Line(unit, std::string(7, ' ') + "input and refinement maintainers (ZRN)");
    Write_Banner_Line(unit, blank);
    Write_Banner_Line(unit, std::string(19, ' ') + "[version: Oct. 2015]");
    Write_Banner_Line(unit, rule);
    const int out = unit.value_or(rt::Console_Output_Unit);
    rt::Write_Line(out, "");
    rt::Write_Line(out, "");
}

// Works in three steps: number the distinct atom types, scan the file for their lines, report the
// types not found. The unit must already be open and at its start, as it is read here without
// being opened.
bool Read_Scattering_Factor_File() {
    auto& M = Stacking_Core_Data;
    const std::string name = Sfc_Name();
    Write_Console(" => Reading scattering factor datafile'" + name + "'. . .");
    Atom_Type_Names = {};
    for (auto& n : Atom_Type_Names) n = "    ";
    Atom_Type_Found = {};
    int count = 0;
    for (int u = 1; u <= M.Unique_Layer_Count; ++u) {
        for (int m = 1; m <= M.Layer_Atom_Count(u); ++m) {
            // Atoms with the same key share one type. For Si, O, Si the table becomes "SI  ", "O
            // " and the three indices 1, 2, 1.
            const std::string key = Upper_Name(M.Atom_Name(m, u));
            int found = 0;
            for (int t = 1; t <= count; ++t)
                if (Atom_Type_Names(t) == key) found = t;
            if (found == 0) {
                if (count == Max_Atom_Types) {
                    Atom_Type_Count = count;
                    Report_Too_Many_Types(u);
                    return false;
                }
                Atom_Type_Names(++count) = key;
                found = count;
            }
            Atom_Type_Index(m, u) = found;
        }
    }
    Atom_Type_Count = count;

    std::string line;
    for (int number = 1;; ++number) {
        const int status = rt::Read_Line(Scattering_Factor_Unit, line);
        if (status == rt::IO_End) break;
        if (status != rt::IO_OK) {
            Write_Console(" => Scattering factor file '" + name + "' DEFECTIVE.");
            Close_Sfc_File();
            return false;
        }
        // The test comes before the line is used, so reading ends one line after the last match,
        // and at the first line when there are no atoms.
        bool all_found = true;
        for (int t = 1; t <= Atom_Type_Count; ++t) all_found = all_found && Atom_Type_Found(t);
        if (all_found) break;
        const std::string key = Upper_Name(line);
        for (int t = 1; t <= Atom_Type_Count; ++t) {
            // A type already found is skipped, so the first matching line of the file wins over
            // later duplicates.
            if (Atom_Type_Names(t) != key || Atom_Type_Found(t)) continue;
            Atom_Type_Found(t) = true;
            if (!Decode_Sfc_Line(line, t)) {
                Write_Console(" => ERROR reading scattering factor data.");
                Write_Console(" => Line " + std::to_string(number) + " of " + name + ": " +
                              std::string(quarnel::Trimmed(line)));
                Close_Sfc_File();
                return false;
            }
            break;
        }
    }
    // The unit has to be closed here because List_Legal_Atom_Types opens it again.
    if (!Close_Sfc_File()) return false;
    // The loop goes on after a missing type, so that one run names every type without data.
    bool missing = false;
    for (int t = 1; t <= Atom_Type_Count; ++t) {
        if (Atom_Type_Found(t)) continue;
        missing = true;
        Write_Console(" => ERROR: Data for atom '" + Atom_Type_Names(t) + "' NOT FOUND IN FILE '" +
                      name + "'");
        List_Legal_Atom_Types();
    }
    if (missing) return false;
    Write_Console(" => Scattering factor data read in.");
    return true;
}

// Lists the first four characters of the data lines. It opens and closes the unit itself, so the
// unit must be free on entry; if the file cannot be opened, it returns without a message.
void List_Legal_Atom_Types() {
    const std::string name = Sfc_Name();
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.action = rt::File_Action::Read;
    if (rt::Open_Unit(Scattering_Factor_Unit, Stacking_Core_Data.Scattering_Factor_File_Name,
                      options) != rt::IO_OK)
        return;
    Write_Console(" Legal atom types are: ");
    std::string line;
    bool started = false;
    std::string out;
    int in_group = 0;
    while (rt::Read_Line(Scattering_Factor_Unit, line) == rt::IO_OK) {
        std::string key = line.substr(0, std::min<std::size_t>(4, line.size()));
        key.resize(4, ' ');
        // Everything before the line for hydrogen is taken as heading and passed over. The
        // comparison is exact, so a lower-case "h" does not start the list.
        if (!started && key != "H   ") continue;
        started = true;
        out += "'" + key + "' ";
        if (++in_group == 10) {
            Write_Console("  " + out);
            out.clear();
            in_group = 0;
        }
    }
    // Prints the last, incomplete group: 23 names give two lines of ten and one of three.
    if (in_group > 0) Write_Console("  " + out);
    if (rt::Close_Unit(Scattering_Factor_Unit) != rt::IO_OK)
        Write_Console(" ERROR in ATOMS: Unable to close scattering factor file '" + name + "'.");
}

namespace {

// Maps a coordinate to [0, 1). Adding 1 first handles negative values: -0.25 becomes 0.75, and
// 1.25 becomes 0.25. Values within 1.0e-5 below 1 turn into 0, since 0.999995 and 0 are the same
// place in the cell but would otherwise compare as nearly one edge apart.
double Into_Cell(double v) {
    v = 1.0 + v - std::trunc(v);
    v = v - std::trunc(v);
    if (1.0 - v < 1.0e-5) v = 0.0;
    return v;
}

}  // namespace

// Reports only: conflicts are written as warnings and nothing is returned or changed. Pairs within
// one layer come first, then contacts between layers that can follow each other.
void Check_Atom_Overlaps() {
    const auto& M = Stacking_Core_Data;
    Write_Console(" => Checking for conflicts in atomic positions . . .");
    int errors = 0;
    constexpr int Error_Limit = 100;
    for (int u = 1; u <= M.Unique_Layer_Count; ++u) {
        const int n = M.Layer_Atom_Count(u);
        if (n <= 0) continue;
        const bool centro = M.Layer_Symmetry(u) == Layer_Centrosymmetric;
        // A centrosymmetric layer lists only half its atoms. Entries n + 1 to 2n are the inverted
        // copies, entry p standing for atom p - n. Only the first two coordinates are wrapped into
        // the cell, the third keeps its height in the layer.
        const int entries = centro ? 2 * n : n;
        std::vector<std::array<double, 3>> pos(static_cast<std::size_t>(entries));
        for (int p = 1; p <= entries; ++p) {
            const int m = p > n ? p - n : p;
            const double s = p > n ? -1.0 : 1.0;
            pos[p - 1] = {Into_Cell(s * M.Atom_Position(1, m, u)),
                          Into_Cell(s * M.Atom_Position(2, m, u)), s * M.Atom_Position(3, m, u)};
        }
        for (int p = 1; p <= entries; ++p) {
            for (int q = p + 1; q <= entries; ++q) {
                const auto& a = pos[p - 1];
                const auto& b = pos[q - 1];
                // Two entries collide when they differ by at most 0.1, in the unit of the cell
                // edges, along all three axes. This is a box test on each axis, not a true
                // distance.
                if (std::abs(a[0] - b[0]) * M.cell_a > 0.1 ||
                    std::abs(a[1] - b[1]) * M.cell_b > 0.1 ||
                    std::abs(a[2] - b[2]) * M.cell_c > 0.1)
                    continue;
                const int mp = p > n ? p - n : p;
                const int mq = q > n ? q - n : q;
                const double occ = M.Atom_Occupancy(mp, u) + M.Atom_Occupancy(mq, u);
                // Atoms may share a site while their occupancies add up to no more than 1: 0.5 +
                // 0.5 passes, 0.6 + 0.5 is reported. An atom on the inversion centre meets its own
                // copy, so with occupancy 1 it counts as 2 and is reported.
                if (occ <= 1.0 + 1.0e-4) continue;
                Write_Console(" " + rt::Format_Text("(4a,i3,4a,i3,a)", "WARNING: ", "Atom ",
                                                    M.Atom_Name(mq, u), " (number ",
                                                    M.Atom_Number(mq, u), ")", " and atom ",
                                                    M.Atom_Name(mp, u), " (number ",
                                                    M.Atom_Number(mp, u), ")"));
                Write_Console(
                    std::string(10, ' ') +
                    (q > n ? "(inverted) are too close in layer" : "are too close in layer") + " " +
                    rt::Format_Text("(i2)", u));
                Write_Console(" " +
                              rt::Format_Text("(a,g12.5)", "Their combined occupancy is ", occ));
                // The 101st conflict ends the whole check, including the comparison between layers
                // below.
                if (++errors > Error_Limit) {
                    Write_Console(" " + rt::Format_Text("(a,i5)",
                                                        " => WARNING: Number of errors exceeds ",
                                                        Error_Limit));
                    return;
                }
            }
        }
    }
    int layer_errors = 0;
    for (int i = 1; i <= M.Layer_Type_Count; ++i) {
        for (int j = 1; j <= M.Layer_Type_Count; ++j) {
            if (i == j || !Pair_Exists(j, i)) continue;
            // Room left between the top of layer i and the bottom of layer j stacked on it. With a
            // vector height of 0.5, a top of 0.2, a bottom of -0.35 and cell_c = 10 it is -0.5,
            // which is reported; overlaps of less than 0.1 are tolerated.
            const double gap =
                (M.Stacking_Vector(3, j, i) - M.Layer_Top_Height(M.Unique_Layer_Of(i)) +
                 M.Layer_Bottom_Height(M.Unique_Layer_Of(j))) *
                M.cell_c;
            if (gap > -0.1) continue;
            ++layer_errors;
            Write_Console(" " + rt::Format_Text("(2a,i3,a,i3)", "WARNING: ", "Atoms from layer", j,
                                                " extend into layer", i));
        }
    }
    if (errors + layer_errors == 0) Write_Console(" => No overlap of atoms has been detected");
}

// Fills only the part of the table for the layer types in use, so Layer_Type_Count must be set
// first.
void Init_Pair_Factors() {
    for (int i = 1; i <= Stacking_Core_Data.Layer_Type_Count; ++i)
        for (int j = 1; j <= Stacking_Core_Data.Layer_Type_Count; ++j) Pair_Factors(j, i) = 0.999;
}

// Coefficients of 1/d**2 = aa h*h + bb k*k + cc l*l + ab h*k, for c normal to a and b. cell_gamma
// is in radians, and its sine must not be 0. For a = b = 2 and 120 degrees, aa, bb and ab are all
// 1/3, so (1, 1, 0) gives 1 and (1, -1, 0) gives 1/3.
void Set_Reciprocal_Metric() {
    const auto& M = Stacking_Core_Data;
    const double s = std::sin(M.cell_gamma);
    auto& R = Reciprocal_Metric;
    R.aa = 1.0 / ((M.cell_a * s) * (M.cell_a * s));
    R.bb = 1.0 / ((M.cell_b * s) * (M.cell_b * s));
    R.cc = 1.0 / (M.cell_c * M.cell_c);
    R.ab = -2.0 * std::cos(M.cell_gamma) / (M.cell_a * M.cell_b * s * s);
    R.ab_root = std::sqrt(R.aa * R.bb);
    R.bc_root = std::sqrt(R.bb * R.cc);
    R.ca_root = std::sqrt(R.aa * R.cc);
}

// Multiplies in place, so it may run only once for each loaded structure: 0.25 becomes 0.25 *
// Two_Pi, and a second call would apply the factor again.
void Scale_Atom_Positions() {
    auto& M = Stacking_Core_Data;
    for (int u = 1; u <= M.Unique_Layer_Count; ++u)
        for (int m = 1; m <= M.Layer_Atom_Count(u); ++m)
            for (int c = 1; c <= 3; ++c) M.Atom_Position(c, m, u) *= M.Two_Pi;
}

}  // namespace layrex
