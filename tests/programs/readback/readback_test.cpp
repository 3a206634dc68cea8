// Every file one program of the suite writes and another reads, read back whole after its writer
// wrote values that fill their fields or run past them (written whole, in the width they need,
// after a blank): each row makes such a file as its writer makes it (the program run as a user
// runs it, on a job written here, or the writer called in-process where no job of the program
// reaches the values) and has the reader of the other program take it, and every value read is
// held against the value written (the file's own words, parted as its writer parts them, or the
// values the writer was given), at the precision of its field.
//
// The inventory (writer, file, reader, how the reader takes the values):
//
// clang-format off
// | writer                 | file                       | reader                         | read by                      |
// |------------------------|----------------------------|--------------------------------|------------------------------|
// | marl (Prf 1, -3 and 3) | .prf, column layouts       | tervisk Read_PRF_File          | words; columns when values   |
// |                        |                            |                                | that fill their fields run   |
// |                        |                            |                                | together                     |
// | marl (simulated, Prf 1)| .prf, block layout         | tervisk Read_PRF_File          | the same                     |
// | layrex                 | .prf, separate columns     | tervisk Read_PRF_File          | the same                     |
// | stochar                | .prf, separate columns     | tervisk Read_PRF_File          | the same                     |
// | paircurve              | .prf pair list, _pairs.lst | tervisk Read_PRF_File          | words (a group's count: the  |
// |                        |                            |                                | first word of its line)      |
// | marl (Ipr -1)          | .spr                       | Read_Spr_Contents (stochar,    | words; columns when values   |
// |                        |                            | marl)                          | run together                 |
// | tervisk (export)       | .dat (Instrm=0), .xys      | the pattern module (marl, the  | words                        |
// |                        |                            | programs)                      |                              |
// | tervisk (peak lists)   | .sat                       | modusel                        | list: the position first     |
// | tervisk (peak lists)   | .gnx                       | ganterix                       | words                        |
// | marl (Fou 1, 3, 4, 6)  | .fou                       | densica                        | words (columns by `form`)    |
// |                        |                            |                                | (the integrated-intensity    |
// |                        |                            |                                | records: their test in       |
// |                        |                            |                                | tests/engine/intensities)    |
// | marl (Fou 5)           | .fou, layout 5             | marl's merge of equivalents    | words (its test in           |
// |                        |                            | (Merge_Reflections)            | tests/engine/intensities)    |
// | marl (Prf 1), negative | .prf, block layout         | tervisk Read_PRF_File          | columns, or the words of its |
// | values filling fields  |                            |                                | numbers, a sign after a      |
// |                        |                            |                                | digit beginning one          |
// | marl (Prf 3, -3),      | .prf, column layouts       | tervisk Read_PRF_File          | the header's numbers so      |
// | negative values filling|                            |                                | parted                       |
// | marl (Jvi 11), the     | _cltr.int                  | stochar                        | words, so parted             |
// | writer's records       |                            | (Read_Observed_Reflections)    |                              |
// | marl (Fou 2, -2)       | .fou, SHELX columns        | densica                        | words, so parted             |
// | marl (Cry 4, merged)   | .int, _merged.int          | marl (the .int of a later run) | the file's format; a record  |
// |                        |                            |                                | with values moved, by its    |
// |                        |                            |                                | numbers (its test in         |
// |                        |                            |                                | tests/engine/intensities)    |
// clang-format on

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "crystal/reflection_records.h"
#include "engine/io/listing_fields.h"
#include "engine/output/prf_columns.h"
#include "engine/output/prf_file.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/storage/job_defaults.h"
#include "fitting/tvsk_peak_files.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/widened_records.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/profile_contributions.h"
#include "profiles/tvsk_export.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "program_paths.h"
#include "stacking_model.h"
#include "stacking_profile.h"
#include "stochar.h"
#include "support/child_limits.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
namespace tv = tervisk;

// ------------------------------------------------------------------------------------------
// Running a program and reading what it wrote

struct Run_Result {
    int status = -1;
    std::string output;
};

// The CPU time a run is given, with a guard on the clock for one that waits without end
// (support/child_limits.h): the runs here take a fraction of a second.
constexpr child_limits::Limits Run_Limits = child_limits::For_Cpu(30);

// The program run in `folder`, its output and error in one text.
Run_Result Run_In(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& folder) {
    const fs::path log = folder / "console.log";
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
        ::dup2(in, STDIN_FILENO);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        ::setenv("MARLINDE_NO_PAUSE", "1", 1);
        child_limits::Limit_Cpu_Time(Run_Limits.cpu_seconds);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    const child_limits::Ending end = child_limits::Wait(pid, Run_Limits);
    Run_Result r;
    r.status = end.exit_status();
    r.output = console_test::Read_File(log.string());
    if (const std::string note = end.note(Run_Limits); !note.empty())
        r.output += "\n(" + program + " did not end by itself: " + note + ")";
    fs::remove(log);
    return r;
}

std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The pieces of a line between the characters of `parting` (empty pieces kept when `keep`).
std::vector<std::string> Split(const std::string& line, const std::string& parting,
                               bool keep = false) {
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : line + parting.substr(0, 1)) {
        if (parting.find(c) == std::string::npos) {
            piece += c;
            continue;
        }
        if (keep || !piece.empty()) pieces.push_back(piece);
        piece.clear();
    }
    return pieces;
}

std::vector<std::string> Words(const std::string& line) {
    return Split(line, " \t");
}

// A number of the file as the C library reads it: the yardstick the reader is held to.
double Number(const std::string& word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    EXPECT_TRUE(end != word.c_str() && *end == '\0') << "not a number: '" << word << "'";
    return v;
}

// Floats equal to within a few units of their last place, as two conversions of one decimal
// text give them.
::testing::AssertionResult Same_Float(float read, double written) {
    const float w = static_cast<float>(written);
    if (std::fabs(read - w) <= 4.0f * std::numeric_limits<float>::epsilon() * std::fabs(w))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << read << " read for " << written << " written";
}

// The zero shift of a constant-wavelength abscissa t (degrees), as the reader corrects it.
double Shift(double t, double glb1, double glb8, double glb9) {
    const double half = t / 2.0 * 3.14159265358979323846 / 180.0;
    return glb1 + glb8 * std::cos(half) + glb9 * std::sin(half);
}

// ------------------------------------------------------------------------------------------
// The calculated-pattern files of marl's column layouts

// The garnet example with a start far from its fit, one cycle: the scale fixed at a fifth of
// its fitted value and the cell fixed 0.06 A too long, so that the strongest calculated peaks
// (near 1e4 counts, written with two decimals) stand beside the observed ones, and a background
// fixed at 150.33. The differences there (-1e4) need nine characters of their eight, and the
// background after them has a last digit to lose.
std::string Garnet_Bad_Start(int prf) {
    std::string zid = console_test::Read_File(EXAMPLES_DIR "/garnet/garnet.zid");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = zid.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) zid.replace(at, from.size(), to);
    };
    replace("\n  50  0.10", "\n   1  0.10");
    replace("   0   0   1   0   0   0   1  12   0   0   1",
            "   0   0   1   0   0   0" + std::string(prf < 0 ? "  " : "   ") + std::to_string(prf) +
                "  12   0   0   1");
    replace("  150.00   0.0000", "  150.33   0.0000");
    replace("\n  1.0000       0.0000   0.0000", "\n  0.1900       0.0000   0.0000");
    replace(" 12.190000 12.190000 12.190000", " 12.250000 12.250000 12.250000");
    // Without the codes of the background and the scale, those left run from 1 to 16.
    replace("      23    !Number", "      16    !Number");
    replace("   41.00    51.00    61.00    71.00    81.00    91.00",
            "    0.00     0.00     0.00     0.00     0.00     0.00");
    replace("\n   101.00000 ", "\n     0.00000 ");
    replace("151.00     0.00", " 41.00     0.00");
    replace("171.00   161.00", " 61.00    51.00");
    replace("171.00  -161.00", " 61.00   -51.00");
    replace("191.00   181.00", " 81.00    71.00");
    replace("191.00  -181.00", " 81.00   -71.00");
    replace("201.00   211.00   221.00   231.00", " 91.00   101.00   151.00   161.00");
    return zid;
}

// The reflection's indices from the packed code the reader keeps.
std::array<int, 3> Indices(int code) {
    const int c = std::abs(code);
    return {((c >> 16) & 255) - 128, ((c >> 8) & 255) - 128, (c & 255) - 128};
}

// The code the engine keeps for a reflection: its indices offset by 128 in the three low bytes,
// the wavelength from bit 24, the phase from bit 27.
int Packed_Code(int h, int k, int l, int wavelength, int phase) {
    return ((l + 128) | ((k + 128) << 8) | ((h + 128) << 16) | (wavelength << 24)) +
           phase * (1 << 27);
}

// The engine's arrays for a job of one pattern of `points` points and up to `reflections`
// reflections, from the job's defaults.
void Start_One_Pattern_Job(int points, int reflections, const char* title) {
    using namespace engine;
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    Dimensions.MaxPOINT = points;
    Dimensions.MaxREFLX = reflections;
    Dimensions.MaxPARAM = 20;
    Dimensions.MaxOVERL = reflections;
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    Run_Controls.Job_Title = title;
}

// The profile file `name` in the current folder as `write` makes it on the engine's unit: its
// path (empty where the unit could not be opened).
std::string Written_Profile_File(const std::string& name, const std::function<void()>& write) {
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    const std::string path = (fs::current_path() / name).string();
    if (rt::Open_Unit(engine::PRF_Unit, path, how) != 0) return {};
    write();
    rt::Close_Unit(engine::PRF_Unit);
    return path;
}

// Holds what tervisk read from the column file against the file's own text, which the engine
// parts by tabs: its header, each point and each reflection.
void Check_Column_File(const fs::path& file, bool joined, bool wide_counts = true) {
    const std::vector<std::string> lines = Lines_Of(console_test::Read_File(file.string()));
    ASSERT_GT(lines.size(), 5u);
    const std::vector<std::string> head = Words(lines[1]);
    ASSERT_GE(head.size(), 8u) << lines[1];
    const int npts = static_cast<int>(Number(head[1]));
    const double glb1 = Number(head[4]), glb8 = Number(head[5]), glb9 = Number(head[6]);
    const std::vector<std::string> counts = Words(lines[2]);
    ASSERT_EQ(counts.size(), 3u) << "one phase: its reflections, vectors, excluded regions";
    const int nrefl = static_cast<int>(Number(counts[0]));
    const std::size_t first = 4 + static_cast<std::size_t>(Number(counts[2]));
    ASSERT_EQ(lines.size(), first + npts + (joined ? 0 : nrefl));

    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File(file.string(), p, e, message)) << message;
    ASSERT_EQ(p.npts, npts);
    ASSERT_EQ(e.nrefl, nrefl);
    int wide = 0;
    // The reflection whose position is piece `at` of the line and its tick piece `tick`.
    const auto reflection = [&](const std::vector<std::string>& f, std::size_t at, std::size_t tick,
                                int j) {
        const double pos = Number(f[at]);
        EXPECT_NEAR((*e.refl_pos)(j), pos - Shift(pos, glb1, glb8, glb9), 1e-4 + 1e-6 * pos) << j;
        const std::vector<std::string> hkl = Split(f[tick + 1], " ()");
        ASSERT_EQ(hkl.size(), 3u) << f[tick + 1];
        const std::array<int, 3> read = Indices((*e.refl_code)(j));
        for (int k = 0; k < 3; ++k) EXPECT_EQ(read[k], Number(hkl[k])) << j;
        EXPECT_EQ((*e.refl_ivk)(j), Number(Words(f[tick + 2])[0])) << j;
    };
    for (int i = 1; i <= npts; ++i) {
        const std::vector<std::string> f = Split(lines[first + i - 1], "\t", true);
        ASSERT_EQ(f.size(), i <= nrefl && joined ? 9u : 5u) << lines[first + i - 1];
        const double x = Number(f[0]);
        EXPECT_NEAR(p.x(i), x - Shift(x, glb1, glb8, glb9), 1e-4 + 1e-6 * x) << i;
        EXPECT_TRUE(Same_Float(p.y(i), Number(f[1]))) << "point " << i;
        EXPECT_TRUE(Same_Float(p.ycalc(i), Number(f[2]))) << "point " << i;
        EXPECT_TRUE(Same_Float(p.bgr(i), Number(f[4]))) << "point " << i;
        for (int k = 1; k <= 4; ++k) wide += f[static_cast<std::size_t>(k)].size() > 8 ? 1 : 0;
        if (joined && i <= nrefl) reflection(f, 5, 6, i);
    }
    for (int j = 1; !joined && j <= nrefl; ++j) {
        const std::vector<std::string> f = Split(lines[first + npts + j - 1], "\t", true);
        ASSERT_EQ(f.size(), 8u) << lines[first + npts + j - 1];
        reflection(f, 0, 5, j);
    }
    // The job is one whose counts ran past their fields.
    if (wide_counts) {
        EXPECT_GT(wide, 0) << "no value of the file is wider than its field";
    }
}

void Marl_Columns(int prf) {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path here = fs::current_path();
    console_test::Write_File("garnet.zid", Garnet_Bad_Start(prf));
    fs::copy_file(EXAMPLES_DIR "/garnet/garnet.raw", here / "garnet.raw");
    const Run_Result run = Run_In(MARL_PATH, {"garnet"}, here);
    ASSERT_EQ(run.status, 0) << run.output;
    Check_Column_File(here / "garnet.prf", prf != 3);
}

// ------------------------------------------------------------------------------------------
// The block layout, which marl writes for simulated patterns: its writer given a time-of-flight
// job whose values fill their fields (thmin, positions of 1000 to 9999, the codes of phase 8)
// or need more (thmax, the step, dtt1, counts of 1e7, positions beyond 9999.999)

void Marl_Blocks() {
    using namespace engine;
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    constexpr int Points = 30, Phases = 8, Per_Phase = 2;
    Start_One_Pattern_Job(Points, 64, "wide block values");
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    pf.Nph = Phases;
    for (int p = 1; p <= Phases; ++p) {
        pf.Space_Group_Symbol(p) = "P 1";
        pb.Phase_Refl_Count(p, 1) = Per_Phase;
        pf.Nvk(p) = p == 1 ? 1 : 0;
    }
    pf.Kvec_Values(1, 1, 1) = 0.5f;
    pf.Kvec_Values(1, 3, 1) = 0.25f;
    pb.Uni(1) = 1;
    pb.NPTS(1) = Points;
    pb.Thmin(1) = 1000.0f;
    pb.Step(1) = 500.0f;
    pb.Thmax(1) = 1000.0f + 500.0f * (Points - 1);
    pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5406f;
    pb.Nex(1) = 2;
    pb.Excl_Low(1, 1) = 1000.0f;
    pb.Excl_High(1, 1) = 1500.0f;
    pb.Excl_Low(2, 1) = 12000.0f;
    pb.Excl_High(2, 1) = 123456.0f;
    Global_Params.Global_Param_Values(global_slot::Zero, 1) = 3.5f;
    Instrument_Resolution.Zero_i(1) = 1.5f;
    pb.Dtt1_Total(1) = 12345.6789f;
    pb.Dtt2_Total(1) = -2.0f;
    for (int i = 1; i <= Points; ++i) {
        Point_Arrays.Y(i, 1) = i % 3 == 0 ? 1.0e7f + static_cast<float>(i) : 12.5f;
        Point_Arrays.YC(i, 1) = i % 2 == 0 ? -123.4567f : 99.9999f;
    }
    int j = 0;
    for (int p = 1; p <= Phases; ++p)
        for (int r = 0; r < Per_Phase; ++r) {
            ++j;
            const int h = p % 2 ? -128 : 127, k = r, l = -p;
            Reflection_Arrays.IREFS(j, 1) = Packed_Code(h, k, l, 1 + r, p);
            // The first line of ten positions fills its fields, the rest run past them.
            Reflection_Arrays.REFS(j, refs_column::profile::Position, 1) =
                j <= 10 ? 1000.0f + 111.125f * static_cast<float>(j)
                        : 12345.125f * static_cast<float>(j);
            Reflection_Arrays.IHKL(j, 1) = p == 1 ? 1 : 0;
        }
    const int nref = j;
    const std::string path = Written_Profile_File("wide.prf", [&] {
        Write_PRF_Blocks(1, 1, nref, Global_Params.Global_Param_Values(global_slot::Zero, 1),
                         50.0f);
    });
    ASSERT_FALSE(path.empty());

    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    const bool read = tv::Read_PRF_File(path, p, e, message);
    Deallocate_Refinement_Arrays();
    ASSERT_TRUE(read) << message << "\n" << console_test::Read_File(path);
    const double zero = 3.5 + 1.5;  // the pattern's and the resolution file's
    EXPECT_EQ(p.scat_var, "TOF");
    EXPECT_FLOAT_EQ(p.xmax, 1000.0f + 500.0f * (Points - 1));
    EXPECT_FLOAT_EQ(p.wavelengths(1), 12345.6789f);
    ASSERT_EQ(p.npts, Points);
    for (int i = 1; i <= Points; ++i) {
        const double y = i % 3 == 0 ? 1.0e7 + i : 12.5;
        const double yc = i % 2 == 0 ? -123.4567 : 99.9999;
        EXPECT_NEAR(p.x(i), 1000.0 + 500.0 * (i - 1) - zero, 1e-3) << i;
        EXPECT_NEAR(p.y(i), y, 0.5e-4 + 1e-7 * y) << i;
        EXPECT_NEAR(p.ycalc(i), yc, 0.5e-4 + 1e-7 * std::fabs(yc)) << i;
    }
    ASSERT_EQ(e.nrefl, nref);
    for (int r = 1; r <= nref; ++r) {
        const int phase = (r + 1) / 2;
        EXPECT_EQ((*e.refl_phase)(r), phase) << r;
        const std::array<int, 3> hkl = Indices((*e.refl_code)(r));
        EXPECT_EQ(hkl[0], phase % 2 ? -128 : 127) << r;
        EXPECT_EQ(hkl[2], -phase) << r;
        const double pos = r <= 10 ? 1000.0 + 111.125 * r : 12345.125 * r;
        EXPECT_NEAR((*e.refl_pos)(r), pos - zero, 0.5e-3 + 1e-7 * pos) << r;
        EXPECT_EQ((*e.refl_ivk)(r), phase == 1 ? 1 : 0) << r;
    }
    ASSERT_EQ(e.nexcl, 2);
    EXPECT_NEAR(e.excl_min[1], 1000.0 - zero, 1e-3);
    EXPECT_NEAR(e.excl_max[1], 1500.0 - zero, 1e-3);
    EXPECT_NEAR(e.excl_min[2], 12000.0 - zero, 1e-2);
    EXPECT_NEAR(e.excl_max[2], 123456.0 - zero, 1e-2);
}

// ------------------------------------------------------------------------------------------
// The column layout as the stacking-fault program writes it: a model far from its pattern, its
// calculated counts up to 9999 where the pattern has none (two decimals, differences of
// -12498.75), a background with a last digit to lose

void Layrex_Columns() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    console_test::Console_Capture console;
    layrex::Reset_Stacking_Program();
    layrex::Stacking_Model.Lambda1 = layrex::Stacking_Model.Lambda2 = 1.5406f;
    quarnel::Diffraction_Pattern p;
    constexpr int Points = 12;
    quarnel::Allocate_Pattern_Arrays(p, Points);
    p.title = "a faulted stacking far from its fit";
    for (int i = 1; i <= Points; ++i) {
        p.x(i) = 10.0f + 0.5f * static_cast<float>(i);
        p.y(i) = i == 6 ? 0.0f : 9000.0f - 100.0f * static_cast<float>(i);
        p.ycalc(i) = i == 6 ? 9999.0f : 50.0f;
        p.bgr(i) = 150.33f;
    }
    p.ymin = 100.0f;
    ASSERT_EQ(rt::Open_Unit(25, "stacking.prf", {rt::File_Status::Replace, rt::File_Action::Write}),
              rt::IO_OK);
    layrex::Write_Average_Cell_PRF(p, 25, 20.0f);
    rt::Close_Unit(25);
    Check_Column_File(fs::current_path() / "stacking.prf", false);
    // And against what the writer was given: the counts as they were, the background less a
    // quarter of the smallest count.
    quarnel::Diffraction_Pattern read;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File("stacking.prf", read, e, message)) << message;
    for (int i = 1; i <= Points; ++i) {
        EXPECT_NEAR(read.y(i), p.y(i), 0.005) << i;
        EXPECT_NEAR(read.ycalc(i), p.ycalc(i), 0.005) << i;
        EXPECT_NEAR(read.bgr(i), 150.33 - 0.25 * 100.0, 0.005) << i;
    }
}

// The column layout of the annealing program: reflections whose indices need more than their
// three columns, an observed profile of counts near 1e7

void Stochar_Columns() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    console_test::Console_Capture console;
    stochar::Obs = stochar::Observations{};
    auto& profile = stochar::Obs.profile;
    constexpr int Points = 6;
    for (int i = 0; i < Points; ++i) {
        quarnel::Spr_File_Point point;
        point.Abscissa = 20.0f + static_cast<float>(i);
        point.Yobs = 9876543.0f - 1000.0f * static_cast<float>(i);
        point.Ycal = i == 3 ? 0.0f : 9000000.0f;
        profile.Points.push_back(point);
    }
    profile.Npoi = profile.Npoi_Announced = Points;
    stochar::Obs.wavelength = 1.5406f;
    auto& list = stochar::Obs.reflections;
    quarnel::Allocate_Reflection_List(list, 3);
    list.Count = 3;
    const int hkl[3][3] = {{-128, 5, 127}, {-100, -100, -100}, {1, 0, 0}};
    for (int j = 1; j <= 3; ++j) {
        for (int k = 1; k <= 3; ++k) list.Reflections(j).Hkl(k) = hkl[j - 1][k - 1];
        list.Reflections(j).Sinthl = 0.1f * static_cast<float>(j);
    }
    stochar::Write_Anneal_PRF("anneal");
    Check_Column_File(fs::current_path() / "anneal.prf", false, false);
}

// ------------------------------------------------------------------------------------------
// The pair-distribution program's calculated curve (a pair list) and its file of pairs: nickel
// with a scale that takes the curve beyond its twelve columns

void Paircurve_Pairs() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path here = fs::current_path();
    console_test::Write_File("ni.qkf",
                             "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 1.0 6.0 0.05\n"
                             "SCALE_FACTOR 1.0e6\nPHASE_1\nCELL 3.524 3.524 3.524 90 90 90\n"
                             "SPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 2 2 2 N\n");
    const Run_Result run = Run_In(PAIRCURVE_PATH, {"ni"}, here);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::vector<std::string> lines = Lines_Of(console_test::Read_File("ni.prf"));
    std::size_t first = 0;
    int npts = 0;
    for (std::size_t k = 0; k < lines.size() && npts == 0; ++k)
        if (lines[k].rfind("NPOINTS:", 0) == 0) {
            npts = static_cast<int>(Number(Words(lines[k])[1]));
            first = k + 3;
        }
    ASSERT_GT(npts, 0);
    ASSERT_EQ(lines.size(), first + npts);
    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File((here / "ni.prf").string(), p, e, message)) << message;
    ASSERT_EQ(p.npts, npts);
    int wide = 0;
    for (int i = 1; i <= npts; ++i) {
        const std::vector<std::string> w = Words(lines[first + i - 1]);
        ASSERT_EQ(w.size(), 4u) << lines[first + i - 1];
        EXPECT_TRUE(Same_Float(p.x(i), Number(w[0]))) << i;
        EXPECT_TRUE(Same_Float(p.y(i), 1000.0 * static_cast<float>(Number(w[1])))) << i;
        EXPECT_TRUE(Same_Float(p.ycalc(i), 1000.0 * static_cast<float>(Number(w[3])))) << i;
        for (int k = 1; k <= 3; ++k) wide += w[static_cast<std::size_t>(k)].size() > 12 ? 1 : 0;
    }
    EXPECT_GT(wide, 0) << "no value of the curve is wider than its field";
    // The pairs: each group's count, then per pair its number, distance, width and multiplicity.
    const std::vector<std::string> pairs = Lines_Of(console_test::Read_File("ni_pairs.lst"));
    const int groups = static_cast<int>(Number(Words(pairs[1]).back()));
    std::vector<int> per_group;
    for (int g = 0; g < groups; ++g)
        per_group.push_back(static_cast<int>(Number(Words(pairs[3 + g])[0])));
    std::size_t at = 3 + groups;
    int r = 0;
    for (int g = 0; g < groups; ++g) {
        at += 3;
        for (int m = 0; m < per_group[static_cast<std::size_t>(g)]; ++m, ++at) {
            ++r;
            const std::vector<std::string> w = Words(pairs[at]);
            ASSERT_EQ(w.size(), 4u) << pairs[at];
            ASSERT_LE(r, e.nrefl);
            EXPECT_TRUE(Same_Float((*e.refl_pos)(r), Number(w[1]))) << r;
            EXPECT_EQ((*e.refl_code)(r), g + 1) << r;
        }
    }
    EXPECT_EQ(e.nrefl, r);
}

// ------------------------------------------------------------------------------------------
// The profile contributions (.spr) marl writes for a profile-matching phase, which the annealing
// program and marl itself read back: the garnet pattern in counts 4e5 times larger, so that the
// point lines hold counts that fill their twelve columns and run together, and counts that need
// more and move the fields after them

void Marl_Contributions() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path here = fs::current_path();
    // The garnet counts, ten to a line of fields of 8 (a count of 2 columns, the counts in 6).
    const std::vector<std::string> raw =
        Lines_Of(console_test::Read_File(EXAMPLES_DIR "/garnet/garnet.raw"));
    std::vector<double> counts;
    for (std::size_t k = 2; k < raw.size(); ++k)
        for (std::size_t f = 0; f + 8 <= raw[k].size() + 7 && f < raw[k].size(); f += 8)
            counts.push_back(Number(Words(raw[k].substr(f + 2, 6))[0]) * 4.0e5);
    counts.resize(2679);
    std::string data = "   24.000000    0.050000  157.900000  garnet, counts 4e5 times\n";
    for (std::size_t i = 0; i < counts.size(); ++i)
        data += std::to_string(static_cast<long long>(counts[i])) + (i % 10 == 9 ? "\n" : " ");
    console_test::Write_File("garnet.dat", data + "\n");
    std::string zid = console_test::Read_File(EXAMPLES_DIR "/garnet/garnet.zid");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = zid.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        zid.replace(at, from.size(), to);
    };
    replace("garnet.raw", "garnet.dat");
    replace("   0   0   1   0   0   0   1  12   0   0   1",
            "  -1   0   1   0   0   0   0   0   0   0   1");
    // Profile matching: the scale and the atoms' codes go, those left run from 1 to 13.
    replace("   6   0   0   0   0   0   0      0.0000   0   0",
            "   6   0   0   2   0   0   0      0.0000   0   0");
    replace("\n  50  0.10", "\n   3  0.10");
    replace("      23    !Number", "      13    !Number");
    replace("   111.000    121.000   131.000", "   101.000    111.000   121.000");
    replace("  141.00000  141.00000  141.00000", "  131.00000  131.00000  131.00000");
    console_test::Write_File("garnet.zid", zid);
    const Run_Result run = Run_In(MARL_PATH, {"garnet"}, here);
    ASSERT_EQ(run.status, 0) << run.output;

    int limit = 0;
    quarnel::Spr_File_Record spr;
    ASSERT_EQ(quarnel::Read_Spr_Contents((here / "garnet.spr").string(), limit, spr),
              quarnel::Spr_Read_Result::Read);
    EXPECT_TRUE(spr.Unreadable_File_Lines.empty()) << spr.Unreadable_File_Lines.front();
    ASSERT_GT(spr.Npoi, 10);
    ASSERT_EQ(spr.Points.size(), static_cast<std::size_t>(spr.Npoi));
    // Each point line: its number, its point, its reflections, then the sum of the
    // contributions, the point's variance (its count), its count above the background, the
    // background and the abscissa.
    const std::vector<std::string> lines = Lines_Of(console_test::Read_File("garnet.spr"));
    int run_together = 0, widened = 0;
    for (const std::string& l : lines)
        if (!l.empty() && l[0] != '!' &&
            l.substr(0, 24).find_first_not_of(' ') != std::string::npos) {
            run_together += Words(l).size() < 11 ? 1 : 0;
            widened += l.size() > 108 ? 1 : 0;
        }
    EXPECT_GT(run_together, 0);
    EXPECT_GT(widened, 0);
    for (const quarnel::Spr_File_Point& point : spr.Points) {
        const std::vector<std::string> w = Words(lines[static_cast<std::size_t>(point.Line - 1)]);
        const int i = static_cast<int>(Number(w[1]));
        ASSERT_GE(i, 1);
        const double count = counts[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(point.Sigma2, count, 1e-6 * count) << "point " << i;
        EXPECT_NEAR(point.Ycal + point.Background, count, 1e-6 * count + 1e-3) << "point " << i;
        EXPECT_NEAR(point.Abscissa, 24.0 + 0.05 * (i - 1), 1e-3) << "point " << i;
        EXPECT_EQ(point.Contrib.size(), static_cast<std::size_t>(point.NRef2 - point.NRef1 + 1));
    }
}

// ------------------------------------------------------------------------------------------
// The workbench's exports, which the engine and the other programs read through the pattern
// module: counts that fill the .dat fields of eight or need more, and counts beyond the .xys
// fields of sixteen

quarnel::Diffraction_Pattern Profile_Of(const std::vector<float>& y) {
    quarnel::Diffraction_Pattern p;
    quarnel::Allocate_Pattern_Arrays(p, static_cast<int>(y.size()));
    p.title = "exported";
    p.scat_var = "2theta";
    for (int i = 1; i <= p.npts; ++i) {
        p.x(i) = 10.0f + 0.5f * static_cast<float>(i - 1);
        p.y(i) = y[static_cast<std::size_t>(i - 1)];
        p.sigma(i) = std::fabs(p.y(i));
    }
    p.xmin = p.x(1);
    p.xmax = p.x(p.npts);
    return p;
}

void Tervisk_Exports() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const std::vector<float> dat = {12.5f,     12345678.0f, -1234567.0f, 999999.9f,
                                    -99999.9f, 100000.0f,   250.5f,      -99999.9f,
                                    999999.9f, 3.0f,        7654321.0f,  42.0f};
    std::string message;
    ASSERT_TRUE(tv::Write_DAT_Pattern(Profile_Of(dat), "exported.dat", message)) << message;
    quarnel::Diffraction_Pattern back;
    quarnel::Read_Pattern_File("exported.dat", back);
    ASSERT_FALSE(quarnel::DiffPattern_Error) << quarnel::DiffPattern_Error_Text;
    ASSERT_EQ(back.npts, static_cast<int>(dat.size()));
    for (int i = 1; i <= back.npts; ++i)
        EXPECT_NEAR(back.y(i), dat[static_cast<std::size_t>(i - 1)],
                    0.05 + 1e-7 * std::fabs(dat[static_cast<std::size_t>(i - 1)]))
            << i;

    const std::vector<float> xys = {1.0e12f, -3.0e11f, 250.0f, 99999999999.0f, 5.0f};
    const quarnel::Diffraction_Pattern p = Profile_Of(xys);
    ASSERT_TRUE(tv::Write_XYS_Pattern(p, "exported.xys", p.xmin, p.xmax, 0.0f, 0.0f, message))
        << message;
    quarnel::Read_Pattern_File("exported.xys", back, "XYSIGMA");
    ASSERT_FALSE(quarnel::DiffPattern_Error) << quarnel::DiffPattern_Error_Text;
    ASSERT_EQ(back.npts, static_cast<int>(xys.size()));
    for (int i = 1; i <= back.npts; ++i) {
        const double y = xys[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(back.x(i), p.x(i), 1e-4) << i;
        EXPECT_NEAR(back.y(i), y, 1e-6 * std::fabs(y)) << i;
        // The standard deviation written (four decimals) is the root of the variance, which is
        // read back.
        EXPECT_NEAR(back.sigma(i), std::fabs(y),
                    1e-5 * std::fabs(y) + 1e-4 * std::sqrt(std::fabs(y)))
            << i;
    }
}

// ------------------------------------------------------------------------------------------
// The workbench's peak lists for the propagation-vector search (.sat) and the indexing program
// (.gnx): intensities of a strong pattern that fill the list's fields or need more

// Writes the list of the format with the parameter dialog's presets, as the user who presses
// OK at once writes it; the file's name.
fs::path Peak_List(const std::string& format, const std::string& name,
                   const std::vector<tv::Selected_Peak>& peaks) {
    tv::Profile_Store& store = tv::Store();
    store = tv::Profile_Store{};
    store.nperfiles = 1;
    quarnel::Diffraction_Pattern& p = store.Profiles[1];
    tv::Clear_Profile(p);
    p.title = "strong peaks CELL: 5.43 5.43 5.43 90 90 90 SPGR: P";
    p.scat_var = "2theta";
    p.instrument = "  3  - M3T";
    p.wavelengths(1) = 1.5406f;
    store.Extras[1].filename = "strong.dat";
    store.N_Selected_Peaks = static_cast<int>(peaks.size());
    for (std::size_t i = 0; i < peaks.size(); ++i) tv::Fitting().Selected_Peaks[i + 1] = peaks[i];
    const fs::path file = fs::current_path() / name;
    winkit::Set_Save_Dialog_Responder(
        [&](const winkit::File_Dialog&) -> std::optional<std::string> { return file.string(); });
    winkit::Set_Dialog_Responder([](int) { winkit::Dlg_Press_Button(1); });
    winkit::Set_Message_Box_Responder([](const winkit::Message_Box& b) {
        ADD_FAILURE() << b.text;
        return winkit::Result_No;
    });
    bool error = false;
    std::string message;
    tv::Write_Peaks_File(format, error, message);
    winkit::Set_Save_Dialog_Responder(nullptr);
    winkit::Set_Dialog_Responder(nullptr);
    winkit::Set_Message_Box_Responder(nullptr);
    EXPECT_FALSE(error) << message;
    return file;
}

// Peaks of a pattern of 1e9 counts: the second fills the fifteen columns of the .sat fields,
// the third needs more (and the sixteen of the .gnx fields).
const std::vector<tv::Selected_Peak> Strong_Peaks = {
    {24.6213f, 5000.0f, 120.0f},      {28.4417f, 987654321.0f, 2500.0f},
    {40.6372f, 1.0e13f, 99999.5f},    {47.3091f, 123456.75f, 77.25f},
    {56.1245f, 98765432.0f, 3000.0f}, {58.8530f, 4.5e9f, 1.0e8f},
};

void Tervisk_Sat_Modusel() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path file = Peak_List("moduselFormat", "strong.sat", Strong_Peaks);
    const Run_Result run = Run_In(MODUSEL_PATH, {"strong"}, fs::current_path());
    ASSERT_EQ(run.status, 0) << run.output << console_test::Read_File(file.string());
    // The search lists each position it read (three decimals).
    const std::vector<std::string> result = Lines_Of(console_test::Read_File("strong.kup"));
    const auto head = std::find_if(result.begin(), result.end(), [](const std::string& l) {
        return l.find("2*Theta      Dstar") != std::string::npos;
    });
    ASSERT_NE(head, result.end());
    for (std::size_t i = 0; i < Strong_Peaks.size(); ++i) {
        const std::string& line = *(head + 1 + static_cast<std::ptrdiff_t>(i));
        const std::vector<std::string> w = Words(line);
        ASSERT_GE(w.size(), 3u) << line;
        EXPECT_NEAR(Number(w[0]), Strong_Peaks[i].Peak_Position, 0.0005) << line;
    }
}

void Tervisk_Gnx_Ganterix() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path file = Peak_List("GanterixFormat", "strong.gnx", Strong_Peaks);
    const Run_Result run = Run_In(GANTERIX_PATH, {"strong"}, fs::current_path());
    ASSERT_EQ(run.status, 0) << run.output << console_test::Read_File(file.string());
    // The indexing program lists each line it read: the position, then its d-spacing.
    const std::string listing = console_test::Read_File("strong.ind");
    for (const tv::Selected_Peak& peak : Strong_Peaks)
        EXPECT_NE(listing.find(rt::Format_Text("(f8.3)", peak.Peak_Position)), std::string::npos)
            << peak.Peak_Position << "\n"
            << listing;
}

// ------------------------------------------------------------------------------------------
// The reflection file (.fou, Fou 1) of a refinement, which the map calculator reads: the garnet
// example with every occupancy a thousand times its own and the scale a millionth, so that the
// structure factors fill their ten columns (2e4) or need more

void Marl_Fou_Densica() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path here = fs::current_path();
    std::string zid = console_test::Read_File(EXAMPLES_DIR "/garnet/garnet.zid");
    const auto replace = [&](const std::string& from, const std::string& to) {
        const std::size_t at = zid.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        zid.replace(at, from.size(), to);
    };
    replace("   0   0   1   0   0   0   1  12   0   0   1", "   0   0   1   0   0   0   1  12   0   1   1");
    replace("\n  50  0.10", "\n   1  0.10");
    replace("\n  1.0000       0.0000   0.0000", "\n  1.0E-6       0.0000   0.0000");
    for (const char* occupancy : {"0.25000", "0.08333", "0.08333", "0.12500", "0.12500", "1.00000"})
        replace("  " + std::string(occupancy) + "   0   0   0    0",
                rt::Format_Text("(2x,f9.2)", 1000.0f * static_cast<float>(Number(occupancy))) +
                    "   0   0   0    0");
    console_test::Write_File("garnet.zid", zid);
    fs::copy_file(EXAMPLES_DIR "/garnet/garnet.raw", here / "garnet.raw");
    Run_Result run = Run_In(MARL_PATH, {"garnet"}, here);
    ASSERT_EQ(run.status, 0) << run.output;
    console_test::Write_File("map.inp", "titl garnet map\ncell 12.19 12.19 12.19 90 90 90\n"
                                        "spgr I a -3 d\nfile fou garnet.fou\n"
                                        "form h k l fc ph fo si\nfour fobs sflist\n");
    run = Run_In(DENSICA_PATH, {"map"}, here);
    ASSERT_EQ(run.status, 0) << run.output;
    // The records written: h, k, l, Fc, phase, Fobs, sigma; and the list of what the calculator
    // read: h, k, l, Fobs, Fc, phase.
    std::vector<std::vector<std::string>> written;
    int filled = 0;
    for (const std::string& l : Lines_Of(console_test::Read_File("garnet.fou"))) {
        const std::vector<std::string> w = Words(l);
        if (w.size() != 7 || l.find("Phase") != std::string::npos) continue;
        written.push_back(w);
        for (std::size_t k = 3; k < 7; ++k) filled += w[k].size() >= 10 ? 1 : 0;
    }
    EXPECT_GT(filled, 0) << "no structure factor fills its field";
    const std::vector<std::string> listed = Lines_Of(console_test::Read_File("map.fout"));
    const auto head = std::find_if(listed.begin(), listed.end(), [](const std::string& l) {
        return l.find("Obs-SFactor   Calc-SFactor") != std::string::npos;
    });
    ASSERT_NE(head, listed.end());
    ASSERT_GT(written.size(), 10u);
    for (std::size_t j = 0; j < written.size(); ++j) {
        ASSERT_LT(static_cast<std::size_t>(head - listed.begin()) + 1 + j, listed.size());
        const std::vector<std::string> r = Words(*(head + 1 + static_cast<std::ptrdiff_t>(j)));
        ASSERT_GE(r.size(), 6u);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(Number(r[k]), Number(written[j][k])) << j;
        EXPECT_NEAR(Number(r[3]), Number(written[j][5]), 1e-4 + 1e-6 * Number(written[j][5])) << j;
        EXPECT_NEAR(Number(r[4]), Number(written[j][3]), 1e-4 + 1e-6 * Number(written[j][3])) << j;
    }
}

// ------------------------------------------------------------------------------------------
// Negative values that fill their fields: written in the fields' columns, each parted from the
// digits before it by its sign alone (a zero shift of -100.00000 in ten columns, the codes of
// phases 9 to 12 in ten, indices of -99 in three, a sigma of -12345678 in fourteen), read back by
// each reader of the file, every value held against the one the writer was given.

// The block layout of a constant-wavelength pattern of twelve phases, its zero and asymmetry
// shifts -100, its positions from -100, its intensities filling seven columns.
void Marl_Signed_Blocks() {
    using namespace engine;
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    constexpr int Points = 16, Phases = 12;
    Start_One_Pattern_Job(Points, 64, "signed block values");
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    pf.Nph = Phases;
    for (int p = 1; p <= Phases; ++p) {
        pf.Space_Group_Symbol(p) = "P 1";
        pb.Phase_Refl_Count(p, 1) = 1;
        pf.Nvk(p) = 0;
    }
    pb.Uni(1) = 0;
    pb.NPTS(1) = Points;
    pb.Thmin(1) = -100.0f;
    pb.Step(1) = 0.5f;
    pb.Thmax(1) = -100.0f + 0.5f * (Points - 1);
    pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5406f;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = -2000.0f;
    pb.Excl_High(1, 1) = -1000.0f;
    const double glb1 = -100.0, glb8 = -100.0, glb9 = -100.0;
    Global_Params.Global_Param_Values(global_slot::Zero, 1) = static_cast<float>(glb1);
    Global_Params.Global_Param_Values(global_slot::SyCos, 1) = static_cast<float>(glb8);
    Global_Params.Global_Param_Values(global_slot::SySin, 1) = static_cast<float>(glb9);
    const auto y_of = [](int i) { return i % 2 ? -9.9999 : 49.5; };
    const auto yc_of = [](int i) { return i % 3 ? -1.2345 : -9.8765; };
    for (int i = 1; i <= Points; ++i) {
        Point_Arrays.Y(i, 1) = static_cast<float>(y_of(i));
        Point_Arrays.YC(i, 1) = static_cast<float>(yc_of(i));
    }
    const auto code_of = [](int p) {
        const int h = -99, k = 99, l = -p;
        return p <= 8 ? Packed_Code(h, k, l, 1, p) : -Packed_Code(h, k, l, 1, p - 8);
    };
    const auto pos_of = [](int j) { return -100.0 + 0.25 * j; };
    for (int j = 1; j <= Phases; ++j) {
        Reflection_Arrays.IREFS(j, 1) = code_of(j);
        Reflection_Arrays.REFS(j, refs_column::profile::Position, 1) =
            static_cast<float>(pos_of(j));
        Reflection_Arrays.IHKL(j, 1) = 0;
    }
    const std::string path = Written_Profile_File(
        "signed.prf", [&] { Write_PRF_Blocks(1, 0, Phases, static_cast<float>(glb1), 50.0f); });
    ASSERT_FALSE(path.empty());
    const std::string text = console_test::Read_File(path);
    // The fields filled, each against the digits before it.
    for (const char* filled : {"1.0000-100.0000", "1.54060-100.00000-100.00000-100.00000",
                               "-92.500-100.000", "-2000.00-1000.00"})
        EXPECT_NE(text.find(filled), std::string::npos) << filled << "\n" << text;
    // The code of phase 8 fills its ten columns after the digits of phase 7's: written whole.
    EXPECT_NE(text.find(" " + std::to_string(code_of(7)) + " " + std::to_string(code_of(8))),
              std::string::npos)
        << text;

    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    const bool read = tv::Read_PRF_File(path, p, e, message);
    Deallocate_Refinement_Arrays();
    ASSERT_TRUE(read) << message << "\n" << text;
    ASSERT_EQ(p.npts, Points);
    for (int i = 1; i <= Points; ++i) {
        const double t = -100.0 + 0.5 * (i - 1);
        EXPECT_NEAR(p.x(i), t - Shift(t, glb1, glb8, glb9), 1e-3) << i;
        EXPECT_NEAR(p.y(i), y_of(i), 0.5e-4) << i;
        EXPECT_NEAR(p.ycalc(i), yc_of(i), 0.5e-4) << i;
    }
    ASSERT_EQ(e.nphases, Phases);
    ASSERT_EQ(e.nrefl, Phases);
    for (int j = 1; j <= Phases; ++j) {
        EXPECT_EQ((*e.refl_code)(j), code_of(j)) << j;
        EXPECT_EQ((*e.refl_phase)(j), j) << j;
        const std::array<int, 3> hkl = Indices((*e.refl_code)(j));
        EXPECT_EQ(hkl, (std::array<int, 3>{-99, 99, -j})) << j;
        const double t = pos_of(j);
        EXPECT_NEAR((*e.refl_pos)(j), t - Shift(t, glb1, glb8, glb9), 1e-3) << j;
    }
    ASSERT_EQ(e.nexcl, 1);
    EXPECT_NEAR(e.excl_min[1], -2000.0 - Shift(-2000.0, glb1, glb8, glb9), 1e-2);
    EXPECT_NEAR(e.excl_max[1], -1000.0 - Shift(-1000.0, glb1, glb8, glb9), 1e-2);
}

// The column layout of a time-of-flight pattern whose zero (the pattern's and the resolution
// file's) and second-order coefficient fill their twelve columns, with indices of -99 in three
// and an excluded region from -1234567.125 in fourteen.
void Marl_Signed_Columns(int prf) {
    using namespace engine;
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    constexpr int Points = 12, Reflections = 3;
    Start_One_Pattern_Job(Points, 16, "signed column values");
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    pf.Nph = 1;
    pf.Space_Group_Symbol(1) = "P 1";
    pf.Nvk(1) = 0;
    pb.Phase_Refl_Count(1, 1) = Reflections;
    pb.Prf(1) = prf;
    pb.Uni(1) = 1;
    pb.Npr(1) = 0;
    pb.NPTS(1) = Points;
    pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5406f;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = -1234567.125f;
    pb.Excl_High(1, 1) = -1000.0f;
    const float zero = -12340.25f, zero_i = -5.25f, dtt1 = 12345.6789f, dtt2 = -10000.125f;
    Global_Params.Global_Param_Values(global_slot::Zero, 1) = zero;
    Instrument_Resolution.Zero_i(1) = zero_i;
    pb.Dtt1_Total(1) = dtt1;
    pb.Dtt2_Total(1) = dtt2;
    const double glb1 = static_cast<double>(zero) + zero_i;
    const float bmin = -40.0f, imax = 50.0f;
    const auto y_of = [](int i) { return i % 2 ? -12.3456 : 49.5; };
    const auto yc_of = [](int i) { return i % 3 ? -99.9999 : 25.25; };
    const auto bk_of = [](int i) { return -40.0 + 0.5 * i; };
    for (int i = 1; i <= Points; ++i) {
        Point_Arrays.TXV(i, 1) = 1000.0f + 100.0f * static_cast<float>(i);
        Point_Arrays.Y(i, 1) = static_cast<float>(y_of(i));
        Point_Arrays.YC(i, 1) = static_cast<float>(yc_of(i));
        Point_Arrays.BK(i, 1) = static_cast<float>(bk_of(i));
    }
    const int hkl[Reflections][3] = {{-99, -99, -99}, {-99, 5, -99}, {1, -99, 0}};
    for (int j = 1; j <= Reflections; ++j) {
        const int h = hkl[j - 1][0], k = hkl[j - 1][1], l = hkl[j - 1][2];
        Reflection_Arrays.IREFS(j, 1) = Packed_Code(h, k, l, 1, 1);
        Reflection_Arrays.REFS(j, refs_column::profile::Position, 1) = 2000.0f * j;
        Reflection_Arrays.REFS(j, refs_column::profile::D_Spacing, 1) = 0.5f * j;
        Reflection_Arrays.IHKL(j, 1) = 0;
    }
    const std::string path = Written_Profile_File(
        "signed.prf", [&] { Write_PRF_Columns(1, Reflections, 0, bmin, imax); });
    ASSERT_FALSE(path.empty());
    const std::string text = console_test::Read_File(path);
    for (const char* filled :
         {"1.54060-12345.50000", "-10000.12500", "(-99-99-99)", "-1234567.12500"})
        EXPECT_NE(text.find(filled), std::string::npos) << filled << "\n" << text;

    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    const bool read = tv::Read_PRF_File(path, p, e, message);
    Deallocate_Refinement_Arrays();
    ASSERT_TRUE(read) << message << "\n" << text;
    EXPECT_EQ(p.scat_var, "TOF");
    EXPECT_FLOAT_EQ(p.wavelengths(1), dtt1);
    EXPECT_FLOAT_EQ(p.wavelengths(2), dtt2);
    ASSERT_EQ(p.npts, Points);
    // The scale is 1 and the background is written less a quarter of the smallest.
    for (int i = 1; i <= Points; ++i) {
        EXPECT_NEAR(p.x(i), 1000.0 + 100.0 * i - glb1, 1e-2) << i;
        EXPECT_NEAR(p.y(i), y_of(i), 0.5e-4) << i;
        EXPECT_NEAR(p.ycalc(i), yc_of(i), 0.5e-4) << i;
        EXPECT_NEAR(p.bgr(i), bk_of(i) - 0.25 * bmin, 0.5e-4) << i;
    }
    ASSERT_EQ(e.nrefl, Reflections);
    for (int j = 1; j <= Reflections; ++j) {
        const std::array<int, 3> read_hkl = Indices((*e.refl_code)(j));
        for (int c = 0; c < 3; ++c) EXPECT_EQ(read_hkl[c], hkl[j - 1][c]) << j;
        // The position written holds the zero and the second-order term; the reader takes the
        // zero off.
        const double d = 0.5 * j;
        EXPECT_NEAR((*e.refl_pos)(j), 2000.0 * j + dtt2 * d * d, 2e-2) << j;
    }
    ASSERT_EQ(e.nexcl, 1);
    EXPECT_NEAR(e.excl_min[1], -1234567.125 - glb1, 0.2);
    EXPECT_NEAR(e.excl_max[1], -1000.0 - glb1, 1e-2);
}

// The integrated intensities of a profile-matching phase as the engine writes its "_cltr.int"
// (the records through the writer's own format, Write_Listing), read by the annealing program:
// indices of -999 in four columns, structure-factor parts of -12345678 in fourteen.
void Marl_Cltr_Stochar() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    console_test::Console_Capture console;
    constexpr int Unit = 26;
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    ASSERT_EQ(rt::Open_Unit(Unit, "job1_cltr.int", how), 0);
    const std::string format = "(3i4,2f16.5,i4,3f14.4)";
    engine::Write_Listing(Unit, "(a,i3,1x,a,a,a)", "! Phase No: ", 1, quarnel::Padded("signed", 30),
                          "  Overlapped reflections re-grouped ",
                          quarnel::Padded(" -> Obs = j LP F^2", 40));
    rt::Write_Line(Unit, quarnel::Padded(format, 40));
    engine::Write_Listing(Unit, "(f9.5,2i4,f10.4)", 1.5406f, 0, 2, 0.0f);
    struct Record {
        int h, k, l;
        float f, sigma;
        int mult;
        float a, b, two_theta;
    };
    const Record records[] = {
        {-999, -999, -999, 12.5f, 0.5f, 48, -12345678.0f, -12345678.0f, 45.5f},
        {1, -999, 2, 123456.5f, 999.5f, -999, -1234567.0f, -99999.5f, 12.25f},
        {-999, 3, -999, 9999.5f, 0.0f, 2, 1.0f, -12345678.0f, 100.75f},
    };
    for (const Record& r : records)
        engine::Write_Listing(Unit, format, r.h, r.k, r.l, r.f, r.sigma, r.mult, r.a, r.b,
                              r.two_theta);
    rt::Close_Unit(Unit);
    const std::string text = console_test::Read_File("job1_cltr.int");
    for (const char* filled : {"-999-999-999", "-12345678.0000-12345678.0000"})
        EXPECT_NE(text.find(filled), std::string::npos) << filled << "\n" << text;
    stochar::Obs = stochar::Observations{};
    quarnel::Cell_Type cell;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{100, 100, 100}, quarnel::Vec3{90, 90, 90}, cell);
    quarnel::SpaceGroup_Record group;
    quarnel::Set_SpaceGroup("P 1", group);
    auto& list = stochar::Obs.reflections;
    stochar::Read_Observed_Reflections("job1_cltr.int", cell, group, false, list);
    ASSERT_FALSE(stochar::Obs.error) << stochar::Obs.error_text << "\n" << text;
    ASSERT_EQ(list.Count, 3) << text;
    for (int j = 1; j <= 3; ++j) {
        const Record& r = records[j - 1];
        const auto& got = list.Reflections(j);
        EXPECT_EQ(got.Hkl(1), r.h) << j;
        EXPECT_EQ(got.Hkl(2), r.k) << j;
        EXPECT_EQ(got.Hkl(3), r.l) << j;
        EXPECT_FLOAT_EQ(got.Fobs, r.f) << j;
        EXPECT_FLOAT_EQ(got.SFobs, r.sigma) << j;
        EXPECT_FLOAT_EQ(stochar::Obs.two_theta[static_cast<std::size_t>(j - 1)], r.two_theta) << j;
    }
}

// The reflection file of the SHELX layout (Fou 2 and -2: indices in four columns, a signed
// structure factor and its sigma in eight), which keeps its columns, read by the map calculator:
// structure factors of -1234.56 and sigmas of -999.99 fill their fields after the digits before.
void Marl_Fou_Columns_Densica() {
    console_test::Scratch_Directory scratch("readback.v1/job.d");
    const fs::path here = fs::current_path();
    struct Record {
        int h, k, l;
        float f, sigma;
    };
    // Indices kept small: the map's grid follows the largest.
    const Record records[] = {
        {-1, 2, -3, -1234.56f, 12.5f}, {1, -2, 3, 1234.5f, -0.5f}, {-2, 0, -1, -9999.99f, 99.25f},
        {2, 2, -3, -0.25f, -9999.99f},  {-1, -1, 1, 500.0f, 1.0f},  {3, -2, -2, -1000.0f, 0.5f},
    };
    {
        constexpr int Unit = 9;
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        how.action = rt::File_Action::Write;
        ASSERT_EQ(rt::Open_Unit(Unit, (here / "signed.fou").string(), how), 0);
        for (const Record& r : records)
            engine::Write_Listing(Unit, "(3i4,2f8.2)", r.h, r.k, r.l, r.f, r.sigma);
        rt::Close_Unit(Unit);
    }
    const std::string text = console_test::Read_File("signed.fou");
    for (const char* filled : {"  -3-1234.56", "  -1-9999.99", "-0.25-9999.99"})
        EXPECT_NE(text.find(filled), std::string::npos) << filled << "\n" << text;
    console_test::Write_File("map.inp",
                             "titl signed map\ncell 10 10 10 90 90 90\n"
                             "spgr P 1\nfile fou signed.fou\n"
                             "form h k l fo si\nfour fobs sflist\n");
    const Run_Result run = Run_In(DENSICA_PATH, {"map"}, here);
    ASSERT_EQ(run.status, 0) << run.output << "\n" << text;
    const std::vector<std::string> listed = Lines_Of(console_test::Read_File("map.fout"));
    const auto head = std::find_if(listed.begin(), listed.end(), [](const std::string& l) {
        return l.find("Obs-SFactor   Calc-SFactor") != std::string::npos;
    });
    ASSERT_NE(head, listed.end());
    for (std::size_t j = 0; j < std::size(records); ++j) {
        ASSERT_LT(static_cast<std::size_t>(head - listed.begin()) + 1 + j, listed.size());
        // The listing's indices keep their columns too, parted by their signs.
        std::vector<std::string> r;
        for (const std::string_view w :
             quarnel::Number_Words(*(head + 1 + static_cast<std::ptrdiff_t>(j))))
            r.emplace_back(w);
        ASSERT_GE(r.size(), 4u);
        EXPECT_EQ(Number(r[0]), records[j].h) << j;
        EXPECT_EQ(Number(r[1]), records[j].k) << j;
        EXPECT_EQ(Number(r[2]), records[j].l) << j;
        EXPECT_NEAR(Number(r[3]), records[j].f, 0.006) << j;
    }
}

// ------------------------------------------------------------------------------------------
// The table

struct Pair {
    const char* name;
    std::function<void()> write_and_read;
};

const Pair Pairs[] = {
    {"marl_prf_joined_columns", [] { Marl_Columns(1); }},
    {"marl_prf_separate_columns", [] { Marl_Columns(3); }},
    {"marl_prf_blocks", Marl_Blocks},
    {"layrex_prf_columns", Layrex_Columns},
    {"stochar_prf_columns", Stochar_Columns},
    {"paircurve_prf_pairs", Paircurve_Pairs},
    {"marl_spr_contributions", Marl_Contributions},
    {"tervisk_dat_xys_exports", Tervisk_Exports},
    {"tervisk_sat_modusel", Tervisk_Sat_Modusel},
    {"tervisk_gnx_ganterix", Tervisk_Gnx_Ganterix},
    {"marl_fou_densica", Marl_Fou_Densica},
    {"marl_prf_blocks_signed", Marl_Signed_Blocks},
    {"marl_prf_separate_columns_signed", [] { Marl_Signed_Columns(3); }},
    {"marl_prf_joined_columns_signed", [] { Marl_Signed_Columns(-3); }},
    {"marl_cltr_int_stochar_signed", Marl_Cltr_Stochar},
    {"marl_fou_columns_densica_signed", Marl_Fou_Columns_Densica},
};

void PrintTo(const Pair& pair, std::ostream* os) {
    *os << pair.name;
}

class Readback : public ::testing::TestWithParam<Pair> {};

TEST_P(Readback, EveryValueWrittenIsReadBackWhole) {
    GetParam().write_and_read();
}

INSTANTIATE_TEST_SUITE_P(Pairs, Readback, ::testing::ValuesIn(Pairs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
