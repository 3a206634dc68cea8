// Binary maps: reading them into the map, the job and the program state; the plot grid over
// the plotted box; text density maps converted into binary maps; a section as ASCII text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "crystal/atom_files.h"
#include "crystal/cell_files.h"
#include "densmap.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "frontend/keyword_values.h"
#include "frontend/text_bytes.h"
#include "maps/maps.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "winkit/winkit.h"

namespace densmap {

namespace rt = quarnel::runtime;

namespace {

// The buffer is sized to the fixed width n before the read, so a field comes back with its
// trailing blanks and callers trim it themselves. False stands for a failed or short read; the
// text is then not to be used.
bool Read_Text(int unit, std::string& text, std::size_t n) {
    text.assign(n, ' ');
    return rt::Read_Stream(unit, text.data(), n) == rt::IO_OK;
}

// Raw bytes go straight into the caller's memory with no conversion, so T must have exactly the
// size stored in the file. That is why header integers are read as std::int32_t and copied into
// the program's own fields afterwards.
template <class T>
bool Read_Values(int unit, T* values, std::size_t n) {
    return rt::Read_Stream(unit, values, n * sizeof(T)) == rt::IO_OK;
}

// The tolerance is absolute, 0.0001, which suits fractions of a cell edge; it would be too tight
// or too loose for large or tiny quantities.
bool Near(float a, float b) {
    return std::fabs(a - b) <= 1.0e-4f;
}

// The cell q (1..n) into which a coordinate of [0, 1] falls, and the fraction within it.
void Cell_And_Fraction(float u, int n, int& lower, int& upper, float& fraction) {
    // Starting from n leaves the last cell as the answer when rounding keeps u out of all the
    // intervals tested below.
    int q = n;
    for (int c = 1; c <= n; ++c) {
        const float lo = static_cast<float>(c - 1) / static_cast<float>(n);
        const float hi = static_cast<float>(c) / static_cast<float>(n);
        // Intervals are open below and closed above, so the test against lo is what lets u = 0
        // into cell 1. With n = 4, u = 0.3 gives q = 2, since 0.25 < 0.3 <= 0.5; u = 0.25 stays in
        // cell 1 with fraction 1, which weights point 2 fully.
        if (Near(u, lo) || (u > lo && u <= hi)) {
            q = c;
            break;
        }
    }
    lower = q;
    // The density repeats from cell to cell, so the neighbour of the last point is the first: with
    // n = 4, q = 4 gives upper = 1.
    upper = q + 1 == n + 1 ? 1 : q + 1;
    // Distance from the cell's lower edge in units of one grid step: for u = 0.3 and n = 4, (0.3 -
    // 0.25) * 4 = 0.2, that is 80% of the lower point and 20% of the upper.
    fraction = (u - static_cast<float>(q - 1) / static_cast<float>(n)) * static_cast<float>(n);
    // A rounding residue is dropped so that a coordinate lying on a grid point takes that point's
    // value with nothing mixed in from its neighbour.
    if (std::fabs(fraction) <= 1.0e-4f) fraction = 0.0f;
}

// Brings a coordinate into [0, 1] by one shift of a whole cell, so it covers inputs from -1 to 2:
// -0.25 becomes 0.75 and 1.25 becomes 0.25. The two ends are settled first, so that a value just
// below 0 is taken as 0 and not carried to the far side.
float Into_Cell(float u) {
    if (Near(u, 0.0f)) return 0.0f;
    if (Near(u, 1.0f)) return 1.0f;
    if (u < 0.0f) u += 1.0f;
    if (u > 1.0f) u -= 1.0f;
    return u;
}

// Counterpart of Read_Text for writing: the result has exactly width characters, cut if longer and
// padded with blanks if shorter, so the fields after it keep their place in the file.
std::string Field(const std::string& text, std::size_t width) {
    std::string t = text.substr(0, std::min(text.size(), width));
    t.resize(width, ' ');
    return t;
}

}  // namespace

// The stream has no record marks, so the order and widths of these reads are the format itself and
// must match the writes in Convert_Text_Map_To_Binary. Values are stored as they arrive: a failure
// part way leaves the earlier ones already replaced. On success the unit stands at the first
// density value.
void Read_Map_Header(int unit) {
    Fourier_Map_Input& in = Input;
    Map_Program_State& p = Program;
    Fourier_Map_Record& m = Map;
    std::string text;
    if (!Read_Text(unit, text, 80)) return Fail("Error reading the binary file...(Title)");
    // For a title of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the title
    // becomes empty.
    in.Input_Title = text.substr(0, text.find_last_not_of(' ') + 1);
    if (!Read_Text(unit, text, 5))
        return Fail("Version of Fourier-densmap NOT FOUND in the binary file");
    m.version = text;
    bool ok = false;
    quarnel::Read_Cell_Record(m.cell, unit, ok);
    if (!ok) return Fail("Error reading the binary file...(Cell...)");
    quarnel::Read_SpaceGroup_Record(m.space_group, unit, ok);
    if (!ok) return Fail("Error reading the binary file...(Symmetry...)");
    quarnel::Read_Atom_List_Record(in.Input_Atoms, unit, ok);
    if (!ok) return Fail("Error reading the binary file...(Number of Atoms ...)");

    std::string names[4];
    std::int32_t columns[9], list = 0;
    float dist[3];
    ok = true;
    // Once one read fails, the short-circuit skips the rest, as their position in the stream would
    // mean nothing.
    for (std::string& n : names) ok = ok && Read_Text(unit, n, File_Name_Width);
    ok = ok && Read_Values(unit, columns, 9) && Read_Values(unit, &list, 1) &&
         Read_Values(unit, dist, 3);
    if (!ok) return Fail("Error reading the binary file...(Files...)");
    // The names stored in the file replace those of the program, the binary map's own name
    // included. A map made by Convert_Text_Map_To_Binary stores blanks for the first and third, so
    // loading it empties Input_File and Reflection_File.
    p.Input_File = std::string(quarnel::Trimmed_Both(names[0]));
    p.Binary_Map_File = std::string(quarnel::Trimmed_Both(names[1]));
    p.Reflection_File = std::string(quarnel::Trimmed_Both(names[2]));
    p.Atom_File = std::string(quarnel::Trimmed_Both(names[3]));
    std::copy(columns, columns + 9, in.Column_Positions.begin());
    in.List_Option = list;
    in.Dist_Min = dist[0], in.Dist_Max = dist[1], in.Angle_Dist_Max = dist[2];

    float f[2], s[3];
    std::int32_t kind = 0, peaks = 0;
    if (!(Read_Values(unit, f, 2) && Read_Values(unit, &kind, 1) && Read_Values(unit, s, 3) &&
          Read_Values(unit, &peaks, 1)))
        return Fail("Error reading the binary file...(Variables...)");
    in.F000 = f[0], in.Scale_Factor = f[1], in.Map_Kind = kind;
    in.S_Min = s[0], in.S_Max = s[1], in.Sigma_Cut = s[2];
    in.Peaks_Number = peaks;

    std::int32_t grid[3];
    float extremes[2], box[6], steps[3];
    if (!(Read_Values(unit, grid, 3) && Read_Values(unit, extremes, 2) &&
          Read_Values(unit, box, 6) && Read_Values(unit, steps, 3)))
        return Fail("Error reading the binary file...(Grid size of FFT...)");
    // A grid that cannot be a map would only lead to a failed allocation.
    if (grid[0] < 1 || grid[1] < 1 || grid[2] < 1 || grid[0] > Max_Grid || grid[1] > Max_Grid ||
        grid[2] > Max_Grid)
        return Fail("Error reading the binary file...(Grid size of FFT...)");
    std::copy(grid, grid + 3, in.Grid_Points.begin());
    // These extremes are provisional: Build_Plot_Grid replaces them with those of the values
    // actually plotted.
    m.rho_min = extremes[0], m.rho_max = extremes[1];
    m.x_range = {box[0], box[1]};
    m.y_range = {box[2], box[3]};
    m.z_range = {box[4], box[5]};
    std::copy(steps, steps + 3, m.grid_step.begin());
    float stats[2];
    if (!Read_Values(unit, stats, 2)) {
        p.Error_Flag = true;
        return;
    }
    m.rho_average = stats[0], m.rho_sigma = stats[1];
    // The density block holds a float a grid point: a file too short for the grid is refused
    // (its header kept, as for a file cut within the block) before the map, and its plotting
    // grid larger still, are allocated for it.
    std::error_code ec;
    const auto size = std::filesystem::file_size(rt::Unit_File_Name(unit), ec);
    // The count is widened before multiplying, as three int factors could overflow. A grid of 100
    // x 100 x 100 needs 1,000,000 floats, so a file under 4,000,000 bytes is refused. The size
    // includes the header, so passing does not prove the block complete; the read itself settles
    // that. If the size cannot be had, the test is skipped.
    if (!ec && size / sizeof(float) < static_cast<std::uintmax_t>(grid[0]) *
                                           static_cast<std::uintmax_t>(grid[1]) *
                                           static_cast<std::uintmax_t>(grid[2]))
        return Fail("Error reading the binary file...(Density Map...)");
}

// Sizes both arrays from Input.Grid_Points, so it has to run after Read_Map_Header and before
// Read_Map_Density. An array already of the right shape is kept with its old values, which the
// density read and Build_Plot_Grid then overwrite.
void Allocate_Map_Arrays() {
    const auto& g = Input.Grid_Points;
    const int na = std::max(0, g[0]), nb = std::max(0, g[1]), nc = std::max(0, g[2]);
    auto fit = [](quarnel::Array<float, 3>& a, int x, int y, int z) {
        if (a.allocated() && a.extent(1) == x && a.extent(2) == y && a.extent(3) == z) return;
        a.resize(x, y, z);
    };
    fit(Map.rho, na, nb, nc);
    // One more point along each axis holds the closing face of the plotted box: 64 divisions need
    // 65 points to draw from edge to edge.
    fit(Map.plot_rho, na + 1, nb + 1, nc + 1);
}

// Relies on Map.rho already having the grid's shape, since its size decides how many bytes are
// taken. The block is read in storage order, the first index running fastest, and the plot grid is
// derived from it at once so the two stay in step.
void Read_Map_Density(int unit) {
    const std::size_t n = static_cast<std::size_t>(Map.rho.size());
    // A file too short for its grid is cut inside the density block: told before the read.
    std::error_code ec;
    const auto size = std::filesystem::file_size(rt::Unit_File_Name(unit), ec);
    if (!ec && size < n * sizeof(float))
        return Fail("Error reading the binary file...(Density Map...)");
    if (rt::Read_Stream(unit, Map.rho.data(), n * sizeof(float)) != rt::IO_OK)
        return Fail("Error reading the binary file...(Density Map...)");
    Build_Plot_Grid();
}

// The peak list follows the density block, so this can only come after Read_Map_Density. With a
// count of zero, as converted text maps have, the atoms from the header stay.
void Read_Map_Peaks(int unit) {
    if (Input.Peaks_Number < 1) return;
    bool ok = false;
    // Read into a local list first, so that a failed read leaves the header's atoms in place.
    quarnel::Atom_List_Record peaks;
    quarnel::Read_Atom_List_Record(peaks, unit, ok);
    if (!ok) return Fail("Error reading the binary file...( Peaks data...)");
    Input.Input_Atoms = std::move(peaks);
}

// Runs the read in the order of the stream: header, arrays, density, peaks, each later step
// depending on the one before. Error_Flag should be clear on entry, as it is not reset here and a
// flag left set would stop the work after the header. Once the unit is open, success and failure
// both reach the close at the end.
void Read_Binary_Map_File(const std::string& name) {
    rt::Open_Options o;
    o.status = rt::File_Status::Old;
    o.action = rt::File_Action::Read;
    o.form = rt::File_Form::Unformatted;
    o.access = rt::File_Access::Stream;
    // The same unit serves for reading and writing binary maps, so one left open from earlier work
    // is closed before it is used again.
    if (rt::Unit_Is_Open(Binary_Unit)) rt::Close_Unit(Binary_Unit);
    if (quarnel::Trimmed_Both(name).empty() ||
        rt::Open_Unit(Binary_Unit, std::string(quarnel::Trimmed_Both(name)), o) != rt::IO_OK)
        return Fail("Error opening the binary file");
    // Load_Binary_Map passes Program.Binary_Map_File itself as the name, and the header read
    // overwrites that string; name must not be relied on from here on.
    Read_Map_Header(Binary_Unit);
    if (!Program.Error_Flag) Allocate_Map_Arrays();
    if (!Program.Error_Flag) Read_Map_Density(Binary_Unit);
    if (!Program.Error_Flag) Read_Map_Peaks(Binary_Unit);
    rt::Close_Unit(Binary_Unit);
}

// Tests that the text map exists and opens nothing; its outcome reaches Load_Binary_Map through
// Program.Error_Flag.
void Open_Ascii_Map_File() {
    if (!rt::File_Exists(std::string(quarnel::Trimmed_Both(Program.Text_Map_File))))
        Fail("Opening the Ascii File");
}

// Map_Source decides where the binary file's name comes from and whether the file must first be
// produced; a source not listed uses Binary_Map_File as it stands. After that the path is common:
// reset the plot, read the map, and enable the commands once it has loaded.
void Load_Binary_Map(bool run_calculator) {
    Map_Program_State& p = Program;
    switch (p.Map_Source) {
        case 0:
            if (run_calculator) {
                Run_Fourier_Program();
                // A run can end without an error and still give no map; the function then leaves
                // before the plot state and the loaded map are touched.
                if (p.Error_Flag || !p.Map_Ready) return;
            }
            // densica names the map after the stem of its input.
            p.Binary_Map_File = Stem_With_Dot(p.Input_File) + "bin";
            break;
        case 2:
            // Here the text map has to exist, but what is loaded is the binary file beside it,
            // with no conversion; source 3 is the one that rebuilds it.
            p.Binary_Map_File = Stem_With_Dot(p.Text_Map_File) + "bin";
            Open_Ascii_Map_File();
            if (p.Error_Flag) return;
            break;
        case 3:
            // The start-up path converts a text map as the Open command does.
            p.Binary_Map_File = Stem_With_Dot(p.Text_Map_File) + "bin";
            Convert_Text_Map_To_Binary();
            if (p.Error_Flag) return;
            break;
        default:
            break;
    }
    // Comes before the read because Build_Plot_Grid, called within it, sets
    // Plot.Cartesian_Section; a reset afterwards could undo that.
    Reset_Plot_State();
    Read_Binary_Map_File(p.Binary_Map_File);
    if (p.Error_Flag) return;
    // The menus change only after a successful load; a failed one returns above and leaves them as
    // they were.
    winkit::Set_Menu_Enabled(Cmd_Fourier_Program, p.Map_Source != 0);
    for (int id : {Cmd_Plot, Menu_Calculations, Menu_Edit, Cmd_Save, Cmd_Print})
        winkit::Set_Menu_Enabled(id, true);
}

// Fills plot_rho from rho, with the first index fastest. A box that is the whole cell is copied
// point by point; another box is interpolated, since its points need not fall on the grid.
// plot_rho must already have the size Allocate_Map_Arrays gives it, as values are written through
// a bare pointer. It also sets the density extremes and the section flags.
void Build_Plot_Grid() {
    Fourier_Map_Record& m = Map;
    const int na = Input.Grid_Points[0], nb = Input.Grid_Points[1], nc = Input.Grid_Points[2];
    if (na < 1 || nb < 1 || nc < 1 || !m.rho.allocated()) return;
    const bool whole = Near(m.x_range[0], 0) && Near(m.y_range[0], 0) && Near(m.z_range[0], 0) &&
                       Near(m.x_range[1], 1) && Near(m.y_range[1], 1) && Near(m.z_range[1], 1);
    const float* rho = m.rho.data();
    float* out = m.plot_rho.data();
    const std::size_t sa = static_cast<std::size_t>(na), sab = sa * static_cast<std::size_t>(nb);
    auto at = [&](int i, int j, int k) {  // 1-based
        return rho[(k - 1) * sab + (j - 1) * sa + (i - 1)];
    };
    std::size_t o = 0;
    // Exact copying, with the extra point on each axis taken from the first: with na = 64, i = 65
    // repeats point 1, so opposite faces of the drawn cell agree.
    if (whole) {
        for (int k = 1; k <= nc + 1; ++k)
            for (int j = 1; j <= nb + 1; ++j)
                for (int i = 1; i <= na + 1; ++i)
                    out[o++] = at(i <= na ? i : 1, j <= nb ? j : 1, k <= nc ? k : 1);
    } else {
        // The cells and fractions along a and b are the same for every plane: found once.
        std::vector<int> ia(na + 1), ia2(na + 1), jb(nb + 1), jb2(nb + 1);
        std::vector<float> fa(na + 1), fb(nb + 1);
        // Point i lies at the start of the box plus i - 1 steps, folded back into the cell. With a
        // start of -0.5 and a step of 0.02, i = 1 lands at 0.5 and i = 26 at 0. The box may
        // therefore reach past the cell's edge.
        for (int i = 1; i <= na + 1; ++i)
            Cell_And_Fraction(Into_Cell(m.x_range[0] + (i - 1) * m.grid_step[0]), na, ia[i - 1],
                              ia2[i - 1], fa[i - 1]);
        for (int j = 1; j <= nb + 1; ++j)
            Cell_And_Fraction(Into_Cell(m.y_range[0] + (j - 1) * m.grid_step[1]), nb, jb[j - 1],
                              jb2[j - 1], fb[j - 1]);
        for (int k = 1; k <= nc + 1; ++k) {
            int k1 = 1, k2 = 1;
            float fc = 0;
            Cell_And_Fraction(Into_Cell(m.z_range[0] + (k - 1) * m.grid_step[2]), nc, k1, k2, fc);
            for (int j = 0; j <= nb; ++j)
                for (int i = 0; i <= na; ++i) {
                    const float x = fa[i], y = fb[j];
                    const int i1 = ia[i], i2 = ia2[i], j1 = jb[j], j2 = jb2[j];
                    // Trilinear interpolation: each plane is blended along a and b, then the two
                    // planes along c. With x = 0.5 and y = fc = 0 the result is the mean of the
                    // two neighbours along a. The weights of the eight corners add up to 1, so a
                    // flat density stays flat.
                    const float lower = (1 - y) * ((1 - x) * at(i1, j1, k1) + x * at(i2, j1, k1)) +
                                        y * ((1 - x) * at(i1, j2, k1) + x * at(i2, j2, k1));
                    const float upper = (1 - y) * ((1 - x) * at(i1, j1, k2) + x * at(i2, j1, k2)) +
                                        y * ((1 - x) * at(i1, j2, k2) + x * at(i2, j2, k2));
                    out[o++] = (1 - fc) * lower + fc * upper;
                }
        }
    }
    // Taken over the plotted points and not the stored grid, so the limits fit what is drawn; for
    // a partial box they can be narrower than those in the header.
    const auto [lo, hi] = std::minmax_element(out, out + m.plot_rho.size());
    m.rho_min = *lo;
    m.rho_max = *hi;
    // Entry s - 1 belongs to Section_Axis s as Write_Section_Ascii uses it: section 1 is spanned
    // by a and b, whose angle is the third, section 2 by b and c (the first), section 3 by c and a
    // (the second). True marks a plane whose axes are not at right angles.
    Plot.Cartesian_Section[0] = std::fabs(m.cell.Angles(3) - 90.0f) > 1.0e-4f;
    Plot.Cartesian_Section[1] = std::fabs(m.cell.Angles(1) - 90.0f) > 1.0e-4f;
    Plot.Cartesian_Section[2] = std::fabs(m.cell.Angles(2) - 90.0f) > 1.0e-4f;
}

namespace {

// Each line of a text map's head after its title (line 2) that neither the structure reader nor
// the grid's line takes, said in a box with the file, the line and its first word.
void Name_Unread_Map_Lines(const std::string& name, const quarnel::File_Lines& lines) {
    const auto readings = quarnel::QKF_Line_Readings(lines.Lines, lines.Number_Of_Lines);
    // Lines are counted from 1 here, as in the messages, while readings is a vector counted from
    // 0, hence the i - 1 below. Empty lines, lines starting with '!' and the GRID line are passed
    // over without a warning.
    for (int i = 3; i <= lines.Number_Of_Lines; ++i) {
        const std::string_view text = quarnel::Trimmed_Both(lines.Lines(i));
        if (text.empty() || text[0] == '!' || text.starts_with("GRID")) continue;
        const quarnel::QKF_Line_Reading& r = readings[std::size_t(i - 1)];
        const std::string word = quarnel::frontend::First_Word(text);
        if (r.read_from > 0)
            quarnel::Report_Warning(
                quarnel::frontend::Read_Elsewhere_Text(name, i, word, r.read_from).substr(4));
        else if (!r.taken)
            quarnel::Report_Warning(quarnel::frontend::Unread_Line_Text(name, i, word).substr(4));
    }
}

}  // namespace

// Reads the text twice: first its structure through the crystal reader, then line by line for
// title, grid and values. The binary file is opened only after all of it has been accepted, so a
// faulty text map does not destroy an existing binary one. Input and Map, however, are filled
// along the way and may be partly changed on failure. The density is not put in Map.rho;
// Load_Binary_Map reads the new file back for that.
void Convert_Text_Map_To_Binary() {
    Map_Program_State& p = Program;
    Fourier_Map_Input& in = Input;
    Fourier_Map_Record& m = Map;
    const std::string name(quarnel::Trimmed_Both(p.Text_Map_File));
    // A binary file chosen as a text map is said as what it is, before any of it is read.
    {
        std::ifstream bytes(name, std::ios::binary);
        const std::string all{std::istreambuf_iterator<char>(bytes), {}};
        if (const auto byte = quarnel::frontend::First_Binary_Byte(all))
            return Fail(quarnel::frontend::Binary_File_Text(name, *byte));
    }
    // The structure stands before the density values, whose lines (any number of values each)
    // are no keyword lines: only the lines before them are the structure reader's.
    quarnel::File_Lines structure;
    // Format_Error is shared state tested after each step below; cleared here so that an earlier
    // file's error is not taken for this one's.
    quarnel::Clear_Format_Error();
    quarnel::Load_File_Lines(name, structure, "DENSITY_MAP");
    // Named before the structure's verdict, of which a misspelt cell or symbol is the likely
    // reason: a misspelt atom would leave the atom out without a word.
    if (!quarnel::Format_Error) Name_Unread_Map_Lines(name, structure);
    if (!quarnel::Format_Error)
        quarnel::Load_Crystal_Structure(name, m.cell, m.space_group, in.Input_Atoms, "qkf",
                                        std::nullopt, nullptr, &structure);
    if (quarnel::Format_Error) return Fail(quarnel::Format_Error_Text);
    std::ifstream text(name);
    if (!text) return Fail("Opening the Ascii File");
    std::string line;
    int line_number = 0;
    // Every line's tabs, form feeds, vertical tabs and no-break spaces stand for blanks, as in
    // every line the structure reader takes; a NUL or a carriage return within a line is no
    // text of a map, and refuses it with its place.
    std::string fault;
    const auto blanked = [&](std::string& l) {
        fault = quarnel::frontend::Blank_Separators(l, name, line_number);
        return fault.empty();
    };
    // Gives false both at the end of the file and on a refused character; fault tells the two
    // apart, which is why callers report through failed. The carriage return of a CRLF ending has
    // to go before blanked, which would otherwise refuse it.
    auto record = [&]() {
        if (!std::getline(text, line)) return false;
        ++line_number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return blanked(line);
    };
    // A fault found in a line is the more exact reason, so it takes the place of the general
    // message. The first four characters of the fault text are left out of what is shown.
    const auto failed = [&](const std::string& message) {
        return Fail(fault.empty() ? message : fault.substr(4));
    };
    // Two lines are taken and the second is the title; the first is passed over.
    if (!record() || !record()) return failed("Error reading the Ascii File in MAP format (GRID)");
    in.Input_Title = line.substr(0, line.find_last_not_of(' ') + 1);
    bool found = false;
    std::string grid_text;
    while (record()) {
        const auto first = line.find_first_not_of(' ');
        if (first != std::string::npos && line.compare(first, 4, "GRID") == 0) {
            // The whole line is kept for the messages, since line itself is cut down to what
            // follows the keyword.
            grid_text = line;
            line = line.substr(first + 4);
            found = true;
            break;
        }
    }
    if (!found) return failed("Error reading the Ascii File in MAP format (GRID)");
    in.Map_Kind = 1;
    in.F000 = 0.0f;
    in.Scale_Factor = 1.0f;
    const std::vector<std::string> grid_words = quarnel::Blank_Words(line);
    // Nine integers must be present and readable, though only the first three, the divisions, are
    // used afterwards. Too few words or a word that is no integer refuses the map.
    long long g[9] = {};
    for (std::size_t k = 0; k < 9; ++k) {
        long long& v = g[k];
        if (k >= grid_words.size())
            return Fail("Error reading the Ascii File in MAP format (GRID)");
        const std::string& number = grid_words[k];
        int n = 0;
        const quarnel::Number_Verdict verdict =
            quarnel::Read_Number(number, quarnel::Number_Grammar{.Integer = true}).Verdict;
        if (verdict != quarnel::Number_Verdict::Number || !quarnel::Read_Number(number, n))
            return Fail("Error reading the Ascii File in MAP format (GRID): " +
                        quarnel::Number_Word_Refusal_Text(
                            number, verdict, "line " + std::to_string(line_number) + " of " + name,
                            grid_text, true));
        v = n;
    }
    // Each message names the line it concerns, and the file.
    const auto at_line = [&](const std::string& text) {
        return " (line " + std::to_string(line_number) + " of " + name + ": " +
               std::string(quarnel::Trimmed_Both(text)) + ")";
    };
    if (g[0] == 0 || g[1] == 0 || g[2] == 0)
        return Fail("Opening the Ascii File in MAP format (Grid Dimensions)" + at_line(grid_text));
    if (g[0] < 0 || g[1] < 0 || g[2] < 0 || g[0] > Max_Grid || g[1] > Max_Grid || g[2] > Max_Grid)
        return Fail(
            "Error reading the Ascii File in MAP format (GRID): each of the three "
            "divisions is from 1 to " +
            std::to_string(Max_Grid) + at_line(grid_text));
    for (int i = 0; i < 3; ++i) in.Grid_Points[i] = static_cast<int>(g[i]);
    // Built now because at_line takes the current line_number, which moves on with the next
    // record; the message about too few values can then still point to the GRID line.
    const std::string grid_place = at_line(grid_text);
    // The keyword must open the very next line, at its first column; a blank line or an indent in
    // between is refused, while text after the keyword is ignored.
    if (!record() || line.compare(0, 11, "DENSITY_MAP") != 0)
        return failed("Keyword DENSITY_MAP not provided!" + at_line(line));
    quarnel::Array<float, 3> work(in.Grid_Points[0], in.Grid_Points[1], in.Grid_Points[2]);
    // Values are blank- or comma-separated, any number a line; each is read whole.
    const auto separator = [](char c) { return c == ' ' || c == ','; };
    std::string data;
    std::size_t at = 0;
    bool have_line = false;
    // Values fill the array in storage order, the first index fastest, wherever the lines break. A
    // 2 x 2 x 1 grid with the lines "1.0, 2.0 3.0" and "4.0" takes three values from the first
    // line; for k = 3 that line is used up and the next is fetched. Text after the last value
    // needed is not read.
    for (int k = 0; k < work.size(); ++k) {
        for (;;) {
            if (have_line) {
                while (at < data.size() && separator(data[at])) ++at;
                // Leaves the loop with at on the start of a word. An empty line, or one of
                // separators alone, falls through and the next line is read.
                if (at < data.size()) break;
            }
            if (!std::getline(text, data))
                return Fail(
                    "Error reading the Ascii File in MAP format (data): the file ends "
                    "after " +
                    std::to_string(k) + " of the " + std::to_string(work.size()) +
                    " values its grid gives" + grid_place);
            ++line_number;
            if (!data.empty() && data.back() == '\r') data.pop_back();
            if (!blanked(data)) return Fail(fault.substr(4));
            have_line = true;
            at = 0;
        }
        std::size_t end = at;
        while (end < data.size() && !separator(data[end])) ++end;
        const std::string word = data.substr(at, end - at);
        at = end;
        const quarnel::Number_Reading r = quarnel::Read_Number(word);
        if (r.Verdict != quarnel::Number_Verdict::Number)
            return Fail(
                "Error reading the Ascii File in MAP format (data): " +
                quarnel::Number_Word_Refusal_Text(
                    word, r.Verdict, "line " + std::to_string(line_number) + " of " + name, data));
        work.data()[k] = static_cast<float>(r.Value);
    }
    // The maximum is passed before the minimum here, while the header below is written minimum
    // first.
    quarnel::Get_Map_Statistics(work, m.rho_max, m.rho_min, m.rho_average, m.rho_sigma);
    // A text map covers one whole cell, so the step is 1 / n: 50 divisions give 0.02. With these
    // ranges Build_Plot_Grid takes its exact copying path when the file is read back.
    m.x_range = m.y_range = m.z_range = {0.0f, 1.0f};
    for (int i = 0; i < 3; ++i) m.grid_step[i] = 1.0f / static_cast<float>(in.Grid_Points[i]);
    text.close();

    // The map's header holds each file name in a field of its own width: a longer name would
    // be read back cut, as another file's.
    for (const std::string* file : {&p.Binary_Map_File, &p.Atom_File})
        if (quarnel::Trimmed_Both(*file).size() > File_Name_Width)
            return Fail("The name " + std::string(quarnel::Trimmed_Both(*file)) +
                        " is longer than the " + std::to_string(File_Name_Width) +
                        " characters the header of a binary map holds (the map of " + name + ")");
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    o.form = rt::File_Form::Unformatted;
    o.access = rt::File_Access::Stream;
    if (rt::Open_Unit(Binary_Unit, std::string(quarnel::Trimmed_Both(p.Binary_Map_File)), o) !=
        rt::IO_OK)
        return Fail("Opening the Binary File");
    auto put_text = [](const std::string& t, std::size_t w) {
        const std::string f = Field(t, w);
        return rt::Write_Stream(Binary_Unit, f.data(), f.size()) == rt::IO_OK;
    };
    // Writes the object's own bytes, so the type of the argument fixes the width in the file.
    // Integers are cast to std::int32_t for that reason, and a float field changed to double would
    // shift all that follows it.
    auto put = [](const auto& v) {
        return rt::Write_Stream(Binary_Unit, &v, sizeof v) == rt::IO_OK;
    };
    // From here to the density block the order mirrors Read_Map_Header field by field; a change in
    // one needs the same change in the other.
    bool ok = put_text(in.Input_Title, 80) && put_text(Program_Version, 5);
    if (ok) {
        quarnel::Write_Cell_Record(m.cell, Binary_Unit);
        quarnel::Write_SpaceGroup_Record(m.space_group, Binary_Unit);
        quarnel::Write_Atom_List_Record(in.Input_Atoms, Binary_Unit);
    }
    // The four names keep their places; the first and third, which a text map does not supply, are
    // written as blanks.
    ok = ok && put_text("", File_Name_Width) && put_text(p.Binary_Map_File, File_Name_Width) &&
         put_text("", File_Name_Width) && put_text(p.Atom_File, File_Name_Width);
    for (int c : in.Column_Positions) ok = ok && put(static_cast<std::int32_t>(c));
    // The zero that ends this group is the number of peaks: no peak list follows the density, and
    // Read_Map_Peaks returns at once on seeing it.
    ok = ok && put(static_cast<std::int32_t>(in.List_Option)) && put(in.Dist_Min) &&
         put(in.Dist_Max) && put(in.Angle_Dist_Max) && put(in.F000) && put(in.Scale_Factor) &&
         put(static_cast<std::int32_t>(in.Map_Kind)) && put(in.S_Min) && put(in.S_Max) &&
         put(in.Sigma_Cut) && put(std::int32_t{0});
    for (int n : in.Grid_Points) ok = ok && put(static_cast<std::int32_t>(n));
    ok = ok && put(m.rho_min) && put(m.rho_max);
    for (const auto* r : {&m.x_range, &m.y_range, &m.z_range})
        ok = ok && put((*r)[0]) && put((*r)[1]);
    for (float s : m.grid_step) ok = ok && put(s);
    ok = ok && put(m.rho_average) && put(m.rho_sigma) &&
         rt::Write_Stream(Binary_Unit, work.data(),
                          static_cast<std::size_t>(work.size()) * sizeof(float)) == rt::IO_OK;
    // Closed before the removal below, since Windows generally refuses to delete a file that is
    // still open.
    rt::Close_Unit(Binary_Unit);
    if (!ok) {
        // A binary map cut short would load as a damaged map later: it is not left behind.
        std::error_code ec;
        // The error_code form does not throw, so a failed removal still leads to the message about
        // the write.
        std::filesystem::remove(std::string(quarnel::Trimmed_Both(p.Binary_Map_File)), ec);
        Fail("Writing the Binary File");
    }
}

// Writes the title, the cell and then one line per point of the current section: two coordinates
// and the density. The text is put together in memory and handed over in one call.
// Program.Text_Map_File is the destination here, though the conversion reads its input from the
// same field, so it must name the output before this is called.
void Write_Section_Ascii() {
    std::ostringstream out;
    const Fourier_Map_Record& m = Map;
    const auto& g = Input.Grid_Points;
    out << Field(Input.Input_Title, 80) << '\n';
    out << "CELL "
        << rt::Format_Text("(6f12.5)", m.cell.Lengths(1), m.cell.Lengths(2), m.cell.Lengths(3),
                           m.cell.Angles(1), m.cell.Angles(2), m.cell.Angles(3))
        << '\n';
    const float h0 = Plot.Section_Start[0], v0 = Plot.Section_Start[1];
    const float dh = Plot.Section_Step[0], dv = Plot.Section_Step[1];
    // a and b count from 1, so the first point lies at the section's start: with h0 = 0 and dh =
    // 0.02, a = 3 prints 0.04.
    auto point = [&](int a, int b, float value) {
        out << rt::Format_Text("(2f10.4,3x,f15.3)", h0 + (a - 1) * dh, v0 + (b - 1) * dv, value)
            << '\n';
    };
    const auto& L = Plot.Layer_Index;
    // The fixed index is that of the axis missing from the plane: L[2] along c for section 1, L[0]
    // along a for section 2, L[1] along b for section 3. The outer loop drives the first
    // coordinate, and both loops run to n + 1 to include the closing edge that plot_rho holds. For
    // another axis value the file has just the title and the cell.
    switch (Plot.Section_Axis) {
        case 1:
            for (int i = 1; i <= g[0] + 1; ++i)
                for (int j = 1; j <= g[1] + 1; ++j) point(i, j, m.plot_rho(i, j, L[2]));
            break;
        case 2:
            for (int j = 1; j <= g[1] + 1; ++j)
                for (int k = 1; k <= g[2] + 1; ++k) point(j, k, m.plot_rho(L[0], j, k));
            break;
        case 3:
            for (int k = 1; k <= g[2] + 1; ++k)
                for (int i = 1; i <= g[0] + 1; ++i) point(k, i, m.plot_rho(i, L[1], k));
            break;
        default:
            break;
    }
    if (rt::Replace_File(std::string(quarnel::Trimmed_Both(Program.Text_Map_File)), out.str()) !=
        rt::IO_OK)
        Fail("Opening the Ascii File " + std::string(quarnel::Trimmed_Both(Program.Text_Map_File)));
}

}  // namespace densmap
