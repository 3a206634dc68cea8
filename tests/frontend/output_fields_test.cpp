// The fixed-width fields of the console programs' outputs against the values their inputs
// take, each program run as a process on a job in a folder whose path holds dots. A bound on a
// value comes from what the value means, never from the width of a field that writes it: a
// value that fills its field or goes beyond it gives a run of status 0 whose outputs write it
// whole (no asterisks, no number run into the one before it, nothing that is no number), and
// one beyond what it means is refused with the file and the line, status 1, and no output is
// made. A dialogue on the console (calcora) is fed its answers: its console is its listing, and
// an answer it refuses is asked again in a session that ends with status 0.
//
// The bounds of the programs' values, each with its reason (the fields that once bounded them
// are written whole now):
//
// clang-format off
// | program   | value (output field)                 | bound                       | reason                            |
// |-----------|--------------------------------------|-----------------------------|-----------------------------------|
// | redumo    | WAVE, a file's wavelength (f9.5)     | finite, above 0             | a wavelength                      |
// | redumo    | SCALE (f8.4), EPSIL (f8.4)           | finite, above 0 (EPSIL 0 up)| a factor, a tolerance             |
// | redumo    | KVEC, TRANS (3f8.4, 3f7.2), answers  | finite, and transformed too | a vector and a matrix             |
// | redumo    | index as treated (3i4, was 999)      | within 2^24                 | single precision tells indices    |
// |           | a file's propagation vector (3f8.4)  |                             | apart up to 2^24                  |
// | redumo    | intensity, sigma x SCALE (2f14.4),   | finite                      | .int written whole (read back by  |
// |           | angles (4f8.2), own layout           |                             | marl by its format line: a pair)  |
// | modusel   | CELL (6f10.4)                        | a volume; parents the search| the search's room                 |
// |           |                                      | holds                       |                                   |
// | modusel   | CWTOL, TOFTOL (f8.5, f12.3, f8.4)    | above 0; each observation a | a position to compare             |
// |           |                                      | position the wavelength has |                                   |
// | modusel   | HARMONIC (i2), K_RANGE (6f7.4)       | harmonic vectors finite     | single precision                  |
// | paircurve | PDF_RANGE (3f8.3)                    | step above 0; 1e7 points;   | the largest curve; the pairs'     |
// |           |                                      | translations the run goes   | translations (both lines named)   |
// | difrago   | LAMBDA, UVWX, BACKGD, PATTERN,       | above 0 where a width or    | the largest reflection list and   |
// |           | SIZE_LG, RANDOMB, SUPCEL (the .powder| size; 2e6 reflections,     | pattern; structure factors and    |
// |           | and .dat fields, the status line)    | 1e6 points; finite results  | counts single precision holds     |
// | densica   | F000, scale (f10.3); grid (3i4)      | finite; the grid's points   | the program's room                |
// | densica   | cell (3f9.3,3f7.2 of the .pdb)       | kept                        | the PDB format, fixed columns     |
// |           |                                      |                             | that other programs read          |
// | densica   | a density file's limits (2f6.3)      | kept                        | the file's own columns            |
// | valoria   | map delta (f10.4), BVELPAR (f9.5)    | finite (delta 0 up)         | energies and valences             |
// | valoria   | cell                                 | metric finite               | single precision                  |
// | irrevo    | k (f8.5), coordinates (f8.4)         | within the reader's limit   | single precision keeps a fraction |
// | stochar   | .int wavelength (.prf f12.5)         | finite, above 0             | a wavelength                      |
// | stochar   | DFIX, AFIX, TFIX (f8.4,f6.3; f12.4)  | target within 1e19 sigma    | the restraint's cost in single    |
// |           |                                      |                             | precision                         |
// | rigidor   | B, occupancy (2f9.5 of the .tpcr)    | finite                      | the .tpcr is read back by marl    |
// | layrex    | scale, background (.dat 8f12.2)      | a mean of 2e9               | counts an int holds               |
// | calcora   | every listing (written whole)        | a cell's metric finite; a   | single precision; a setting's     |
// |           |                                      | setting's terms written     | text                              |
// | ganterix  | AMAX, VOLMAX, WAVE, EPS, FOM, ...    | its own table of numbers    | the searches' scaled integers and |
// |           | (.ind, .ord heads)                   | (input_file.cpp)            | its listing's fields              |
// | marl      | cell, vectors, centres; counts of    | the engine's own table      | tests/engine/control (a cell's    |
// |           | 1e8, F2 of 1e9 (written whole)       | (zid_bounds_test)           | metric and volume); all whole     |
// clang-format on
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/runtime_format.h"
#include "program_paths.h"
#include "support/child_limits.h"
#include "support/cut_fields.h"

namespace {

namespace fs = std::filesystem;
using cut_fields::Lines_Cut;

struct Run_Result {
    int status = -1;
    std::string output;
};

// The CPU time a run is given, with a guard on the clock for one that waits without end
// (support/child_limits.h): most runs here take a fraction of a second, the longest (marl on a
// magnetic cell of 3163 A) some 14 s in a sanitized build.
constexpr child_limits::Limits Run_Limits = child_limits::For_Cpu(30);

// The program run in `folder` with the console input of the file `answers` (none when it is
// empty), its output and error in one text.
Run_Result Run_In(const std::string& program, const std::vector<std::string>& args,
                  const fs::path& folder, const std::string& answers = {}) {
    const fs::path log = folder / "console.log";
    const std::string input = answers.empty() ? "/dev/null" : (folder / answers).string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.c_str(), O_RDONLY);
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
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    r.output = text.str();
    if (const std::string note = end.note(Run_Limits); !note.empty())
        r.output += "\n(" + program + " did not end by itself: " + note + ")";
    fs::remove(log);
    return r;
}

struct Job_Case {
    std::string label;  // the line of the job that the case is about
    std::string program;
    std::map<std::string, std::string> files;  // the job's inputs
    std::vector<std::string> args;
    std::string refusal;  // a text the refusal holds (the file and line); empty: accepted
};

// The job's file that holds the answers of a dialogue, its console input: such a program
// refuses an answer on the console and asks again, and its session ends with status 0.
const std::string Answers = "answers.txt";

const std::string Redumo_Data = "1 0 0 100 10\n-1 0 0 140 10\n0 1 0 50 5\n0 0 1 30 3\n1 1 0 20 2\n";

Job_Case Redumo(const std::string& keyword, const std::string& refusal = {}) {
    const std::string wave = keyword.rfind("WAVE", 0) == 0 ? "" : "WAVE 1.5406\n";
    return {keyword,
            REDUMO_PATH,
            {{"x.red", "TITLE fields\nINPFIL x.hkl\nOUTFIL x\nCELL 5 6 7 90 90 90\nSPGR P 2 2 2\n" +
                           keyword + "\n" + wave + "HKL_T 1\n"},
             {"x.hkl", Redumo_Data}},
            {"x.red"},
            refusal};
}

// The redumo job of the keyword given with the observations given (h k l, intensity, sigma).
Job_Case Redumo_Observations(const std::string& keyword, const std::string& data,
                             const std::string& refusal = {}) {
    Job_Case c = Redumo(keyword, refusal);
    c.label += "; " + data.substr(0, data.find('\n'));
    c.files["x.hkl"] = data;
    return c;
}

Job_Case Paircurve(const std::string& range, const std::string& refusal = {}) {
    return {range,
            PAIRCURVE_PATH,
            {{"job.qkf", "PATTERN_1\nJOBTYPE X-rays\n" + range +
                             "\nPHASE_1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
                             "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 1 1 1 N\n"}},
            {"job"},
            refusal};
}

Job_Case Modusel(const std::string& lines, const std::string& refusal = {}) {
    return {lines,
            MODUSEL_PATH,
            {{"x.sat", "TITLE fields\nCELL 5 5 5 90 90 90\n" + lines +
                           "\nK_COMMENSURATE\nD*_LIST 3\n0.1\n0.2236\n0.3\n"}},
            {"x"},
            refusal};
}

// A Fourier map with a peak search: the F000 line is line 5, and the structure factors' file
// holds `fo` as the first one's observed value.
Job_Case Densica(const std::string& f000, const std::string& refusal = {},
                 const std::string& fo = "10") {
    return {f000 + ", F " + fo,
            DENSICA_PATH,
            {{"job.inp", "titl fields\ncell 4 5 6 90 90 90\nspgr P 1\nfile fou job.fou\n" + f000 +
                             "\nfour fobs sflist\nscan 3\n"},
             {"job.fou", "1 0 0 " + fo + " 7 0\n0 1 0 5 4 0\n0 0 1 8 6 0\n"}},
            {"job"},
            refusal};
}

// A rock-salt bond-valence job with its cell line (line 2) and first atom line (line 4) given.
Job_Case Valoria(const std::string& cell, const std::string& atom,
                 const std::string& refusal = {}) {
    return {cell + "; " + atom,
            VALORIA_PATH,
            {{"job.qkf", "Title rock salt\n" + cell + "\nSpgr F m -3 m\n" + atom +
                             "\nAtom Cl1 Cl-1 0.5 0.5 0.5 0.5 0.0208333\n"}},
            {"job"},
            refusal};
}

// A two-atom annealing job with the text `from` replaced by `to` (the cell is line 2, the first
// atom line 4, the restraint line 7, the vary line 8, the temperatures line 10).
Job_Case Stochar(const std::string& from, const std::string& to, const std::string& refusal = {}) {
    std::string job =
        "Title stochar job\nCell 9.3717 6.8859 9.3717 90 104.3 90\nSpgr P 1 21/c 1\n"
        "Atom P1 P 0.4184 0.3547 0.297 0.31 1.0\nAtom O1 O 0.3101 0.5088 0.124 0.39 1.0\n"
        "opti dis-restr\nDFIX 1.53 0.01 P1 O1\nvary xyz P1 0 1 0.01\n"
        "SIM_ANN\nTEMPARM 2.0 0.9 2\nALGOR_T 0 1 2 0 0.01\nSEEDVAL 7\n";
    job.replace(job.find(from), from.size(), to);
    return {to, STOCHAR_PATH, {{"job.qkf", job}}, {"job"}, refusal};
}

// The annealing job against an observed profile: an integrated-intensity file of the
// wavelength given (its line 3) and of three reflections, the third of the indices given, and a
// profile whose four points take the reflections, the second of the observed count given.
Job_Case Stochar_Profile(const std::string& wavelength, const std::string& hkl,
                         const std::string& count, const std::string& refusal = {}) {
    std::string job =
        "Title stochar job\nCell 9.3717 6.8859 9.3717 90 104.3 90\nSpgr P 1 21/c 1\n"
        "Atom P1 P 0.4184 0.3547 0.297 0.31 1.0\nAtom O1 O 0.3101 0.5088 0.124 0.39 1.0\n"
        "opti powder_profile\nHKL-OBS obs.int\nPROFILE-OBS obs\nvary xyz P1 0 1 0.01\n"
        "SIM_ANN\nTEMPARM 2.0 0.9 2\nALGOR_T 0 1 2 0 0.01\nSEEDVAL 7\n";
    const std::string obs = "reflections\n(3i4,2f12.4,3f8.2,f10.4)\n" + wavelength +
                            " 0 0\n1 0 0 10 0.1 0 0 0 9.8\n0 1 1 20 0.1 0 0 0 16.2\n" + hkl +
                            " 30 0.1 0 0 0 30.5\n";
    std::string spr = "! Npoi  Neff x-unit\n     4     3     0\n! header\n! contributions\n";
    const std::string counts[4] = {"90", count, "90", "60"};
    for (int i = 0; i < 4; ++i)
        spr += std::to_string(i + 1) + " " + std::to_string(i + 1) + " 1 3 " + counts[i] +
               " 4 0 0 " + std::to_string(10 + 5 * i) + "\n" + std::string(24, ' ') +
               "      0.5000      1.0000      0.2500\n";
    return {wavelength + "; " + hkl + "; " + count,
            STOCHAR_PATH,
            {{"job.qkf", job}, {"obs.int", obs}, {"obs.spr", spr}},
            {"job"},
            refusal};
}

// One atom (line 3) of a group (line 1) at a propagation vector (line 2).
Job_Case Irrevo(const std::string& group, const std::string& kvec, const std::string& atom,
                const std::string& refusal = {}) {
    return {group + "; " + kvec + "; " + atom,
            IRREVO_PATH,
            {{"job.smb", "SPGR " + group + "\nKVEC " + kvec + " GM\nATOM Fe Fe " + atom + "\n"}},
            {"job"},
            refusal};
}

// A job of `count` iron sites in P 1 at a propagation vector of the zone's edge, each site apart
// from the others.
Job_Case Irrevo_Sites(int count, const std::string& refusal = {}) {
    std::string job = "SPGR P 1\nKVEC 0.5 0 0 GM\n";
    for (int i = 0; i < count; ++i)
        job += "ATOM Fe" + std::to_string(i + 1) + " Fe " + std::to_string((i * 37 % 101) / 101.0) +
               " " + std::to_string((i * 53 % 103) / 103.0) + " " +
               std::to_string((i * 71 % 107) / 107.0) + "\n";
    return {std::to_string(count) + " sites", IRREVO_PATH, {{"job.smb", job}}, {"job"}, refusal};
}

// The copper-layers example with the text `from` replaced by `to` (the profile is line 13 of
// the job, the powder range and its scale line 44); a run that fails in its calculation keeps
// its listing, which ends with the reason.
Job_Case Layrex(const std::string& from, const std::string& to, const std::string& refusal = {}) {
    std::ifstream in(fs::path(EXAMPLES_DIR) / "layrex" / "cu_faults.lrx");
    std::stringstream text;
    text << in.rdbuf();
    std::string job = text.str() + "REPLACE_FILES\n";
    job.replace(job.find(from), from.size(), to);
    return {to, LAYREX_PATH, {{"job.lrx", job}}, {"job"}, refusal};
}

// The garnet example with line `line` (from 1) replaced.
Job_Case Ganterix(int line, const std::string& text, const std::string& refusal = {}) {
    std::ifstream in(fs::path(EXAMPLES_DIR) / "ganterix" / "garnet.gnx");
    std::string job;
    int n = 0;
    for (std::string l; std::getline(in, l);) job += (++n == line ? text : l) + "\n";
    return {text, GANTERIX_PATH, {{"job.gnx", job}}, {"job"}, refusal};
}

// The converter's four molecules with the text `from` replaced by `to`.
Job_Case Rigidor(const std::string& from, const std::string& to, const std::string& refusal = {}) {
    std::ifstream in(fs::path(TESTS_DIR) / "programs" / "rigidor" / "molecules.qkf");
    std::stringstream text;
    text << in.rdbuf();
    std::string job = text.str();
    job.replace(job.find(from), from.size(), to);
    return {to, RIGIDOR_PATH, {{"job.qkf", job}}, {"job"}, refusal};
}

// A calcora session of the answers given (the principal menu's first), ended at the principal
// menu, with the structure file job.qkf where one is given; a refusal is the message the
// dialogue writes before it asks again.
Job_Case Calcora(const std::string& label, const std::string& answers,
                 const std::string& refusal = {}, const std::string& structure = {}) {
    Job_Case c{label, CALCORA_PATH, {{Answers, answers + "0\n0\n0\n"}}, {}, refusal};
    if (!structure.empty()) c.files["job.qkf"] = structure;
    return c;
}

std::string Example(const std::string& name) {
    std::ifstream in(fs::path(EXAMPLES_DIR) / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The LaMnO3 example with the first cell edge of its magnetic phase (line 124) replaced.
Job_Case Marl_Cell(const std::string& edge, const std::string& refusal, bool cifs = false) {
    std::string zid = Example("lamno3/lamno3.zid");
    const std::string cell = "  5.732700  7.673810  5.535440";
    const std::size_t at = zid.rfind(cell);
    zid.replace(at, 10, edge);
    // Three cycles: the fields written are those of the cell, and a magnetic cell this long
    // makes each generation of its reflections (at the start and wherever the cycles would end)
    // slow in a sanitized build.
    const std::string cycles = "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  50 ";
    zid.replace(zid.find(cycles), cycles.size(), "!NCY  Eps  R_at  R_an  R_pr  R_gl\n   3 ");
    // With the CIF set (Rpa -1): the reflections' indices as wide as the cell makes them.
    const std::string files = "!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0";
    if (cifs)
        zid.replace(zid.find(files), files.size(),
                    "!Mat Zid NLI Rpa Sym Sho\n   0   1   0  -1   0   0");
    return {"cell edge " + edge + (cifs ? ", the CIFs" : ""),
            MARL_PATH,
            {{"lamno3.zid", zid}, {"LaMnO3_50k.gsas", Example("lamno3/LaMnO3_50k.gsas")}},
            {"lamno3"},
            refusal};
}

// The garnet example's counts times `factor` as an X,Y,sigma file (sigma the square root of the
// count so scaled, its one zero count as 1), refined from the model the example converges to
// (large_counts/garnet_xy.zid), its scale and background times the factor, with the line of output
// flags given (Ipr to Ana) and, where one is given, the line of Mat to Sho.
Job_Case Marl_Large_Counts(double factor, const std::string& flags,
                           const std::string& matrix_flags = {}) {
    std::istringstream raw(Example("garnet/garnet.raw"));
    std::string data = "XYDATA\ngarnet counts times a factor\n", line;
    std::getline(raw, line);
    std::getline(raw, line);
    char text[96];
    for (int point = 0; std::getline(raw, line);)
        for (std::size_t at = 0; at + 8 <= line.size(); at += 8, ++point) {
            // A count of 0 is taken as 1: a zero count cannot weigh and is read as one of
            // variance 1, which at these counts would outweigh the whole pattern.
            const double y = std::max(std::stod(line.substr(at + 2, 6)), 1.0) * factor;
            std::snprintf(text, sizeof text, "%.4f %.6g %.6g\n", 24.0 + 0.05 * point, y,
                          std::sqrt(y));
            data += text;
        }
    std::ifstream in(fs::path(TESTS_DIR) / "frontend" / "large_counts" / "garnet_xy.zid");
    std::stringstream z;
    z << in.rdbuf();
    std::string zid = z.str();
    const auto replace = [&](const std::string& from, const std::string& to) {
        zid.replace(zid.find(from), from.size(), to);
    };
    std::string background;
    for (double b : {125.909, -95.855, 127.897, 598.562, -240.586, -1072.785}) {
        std::snprintf(text, sizeof text, " %14.6e", b * factor);
        background += text;
    }
    replace("     125.909     -95.855     127.897     598.562    -240.586   -1072.785", background);
    std::snprintf(text, sizeof text, " %14.6e", 0.016368 * factor);
    replace(" 0.16368E-01", text);
    replace("   0   0   1   0   4   0  -3  10   0   0   1", flags);
    if (!matrix_flags.empty())
        replace("!Mat Zid NLI Rpa Sym Sho\n   0   1   0   0   0   0",
                "!Mat Zid NLI Rpa Sym Sho\n" + matrix_flags);
    std::snprintf(text, sizeof text, "counts times %g, flags %s%s", factor, flags.c_str(),
                  matrix_flags.c_str());
    return {text, MARL_PATH, {{"garnet.zid", zid}, {"garnet.dat", data}}, {"garnet"}, {}};
}

// The single-crystal test job (tests/engine/intensities/sxtal_neutron) with its F2 and their
// sigmas times `factor` in fields wide enough for them, its starting scale times the factor, and
// the line of output flags given (Ipr to Ana).
Job_Case Marl_Large_F2(double factor, const std::string& flags) {
    const fs::path fixture = fs::path(TESTS_DIR) / "engine" / "intensities" / "sxtal_neutron";
    std::ifstream int_in(fixture / "sxtal.int"), zid_in(fixture / "sxtal.zid");
    std::string line, title, lambda;
    std::getline(int_in, title);
    std::getline(int_in, line);
    std::getline(int_in, lambda);
    std::string observations = title + "\n(3i4,2f20.4,i3,3f8.4)\n" + lambda + "\n";
    char text[160];
    while (std::getline(int_in, line)) {
        std::istringstream words(line);
        int h = 0, k = 0, l = 0, code = 0;
        double f2 = 0.0, sigma = 0.0;
        if (!(words >> h >> k >> l >> f2 >> sigma >> code)) continue;
        std::snprintf(text, sizeof text, "%4d%4d%4d%20.4f%20.4f%3d\n", h, k, l, f2 * factor,
                      sigma * factor, code);
        observations += text;
    }
    std::stringstream z;
    z << zid_in.rdbuf();
    std::string zid = z.str();
    const auto replace = [&](const std::string& from, const std::string& to) {
        zid.replace(zid.find(from), from.size(), to);
    };
    std::snprintf(text, sizeof text, "%10.4e", 2.2 * factor);
    replace("  2.2000  0.0000  0.0000", std::string(text) + "  0.0000  0.0000");
    replace("   0   0   1   0   0   0   0   0   0   1  10   0   0   0   0   0   0", flags);
    std::snprintf(text, sizeof text, "F2 times %g, flags %s", factor, flags.c_str());
    return {text, MARL_PATH, {{"sxtal.zid", zid}, {"sxtal.int", observations}}, {"sxtal"}, {}};
}

// The geometry menu with its cell entered, and back at the menu.
std::string Calcora_Cell(const std::string& cell) {
    return "5\n1\n1\nc\n" + cell + "\n\n0\n";
}

// Every option of the geometry menu that measures two directions, with the largest indices an
// answer takes, and a basis of them; back at the principal menu.
const std::string Calcora_Geometry =
    "2\n999 999 999\n-999 998 997\n\n\n3\n999 999 999\n-999 998 997\n\n\n"
    "4\n999 999 999\n-999 998 997\n\n\n5\n999 999 999\n-999 998 997\n\n\n"
    "6\n999 999 -999\n\n\n7\n999 999 -999\n\n\n8\n999A+B,C,-B\n\n\n"
    "9\n999 999 999\n2\n90\n90.5\n0.5\n2.4\n\n\n"
    "10\n999 999 999\n45\n135\n90\n1e30\n2\n\n\n0\n";

TEST(Output_Fields, TheLargestValuesAcceptedAreWrittenWholeAndBeyondThemRefused) {
    const fs::path folder =
        fs::temp_directory_path() / ("fields.v1." + std::to_string(::getpid())) / "job.d";
    const std::string wave = "WAVE, file x.red, line 6";
    const std::vector<Job_Case> cases = {
        Redumo("WAVE 999.9999"),
        Redumo("WAVE 1d5"),
        Redumo("WAVE 999.99999"),
        Redumo("SCALE 999.9999"),
        Redumo("SCALE 1000"),
        Redumo("KVEC 0 -99.9999 0.5"),
        Redumo("KVEC 0 1d5 0"),
        Redumo("KVEC -100 0 0"),
        Redumo("TRANSF 1 0 0 0 10000 0 0 0 1"),
        Redumo("KVEC 0 0.5 0\nTRANSF 1 0 0 0 2 0 0 0 1"),
        Redumo("KVEC 0 500 0\nTRANSF 1 0 0 0 5 0 0 0 1"),
        Redumo_Observations("SCALE 1",
                            "1 0 0 9.9e8 9.9e7\n-1 0 0 9.8e8 10\n0 1 0 -9.9e7 5\n"
                            "0 0 1 30 3\n1 1 0 20 2\n"),
        Redumo_Observations("SCALE 999.9999", "1 0 0 999999 99999\n" + Redumo_Data),
        Redumo_Observations("SCALE 1", "0 1 0 50 5\n1 0 0 1e9 1\n" + Redumo_Data),
        Redumo_Observations("SCALE 999.9999", "1 0 0 9999999 99999\n" + Redumo_Data),
        Paircurve("PDF_RANGE -999.999 0.5 20"),
        Paircurve("PDF_RANGE 0.5 -0.01 6.0", "line 3 of file job.qkf"),
        Paircurve("PDF_RANGE 0.5 0 6.0", "line 3 of file job.qkf"),
        Paircurve("PDF_RANGE 0.5 1e-400 6.0", "line 3 of file job.qkf"),
        Paircurve("PDF_RANGE 0.5 0.01 10000", "line 3 of job.qkf: PDF_RANGE 0.5 0.01 10000"),
        Paircurve("PDF_RANGE 0.5 0.000005 6.0"),
        Paircurve("PDF_RANGE 0.5 0.01 6.0\nSCALE_FACTOR 1e6"),
        Paircurve("PDF_RANGE 0.5 0.01 6.0\nSCALE_FACTOR 3.4e38", "line 4 of job.qkf"),
        Modusel("CWTOL 1.5406 999.9999"),
        Modusel("CWTOL 1.5406 1e5"),
        Modusel("CWTOL 100 0.2", "x.sat, line 6"),
        Modusel("CWTOL 1.5406 0.2\nK_RANGE 0 99.9999 0 0.5 0 0.5"),
        Modusel("CWTOL 1.5406 0.2\nK_RANGE 0 100 0 0.5 0 0.5"),
        // The control-file reader bounds a cell by what it means (a metric and a volume that
        // single precision holds), never by the listing's fields, which write it whole.
        Marl_Cell("  3163.0  ", ""),
        Marl_Cell("    2e19  ", "lamno3.zid, line 124"),
        Densica("f000 12 1e7"),
        Densica("f000 1e6 1"),
        Densica("f000 12 -1e5"),
        Densica("f000 999999 1"),
        Densica("f000 12 999999"),
        Densica("f000 -99999 1", {}, "1e9"),
        Valoria("Cell 3000 3000 3000 90 90 90", "Atom Na1 Na+1 0 0 0 0.5 0.0208333"),
        Valoria("Cell 5.6402 5.6402 5.6402 90 90 90", "Atom Na1 Na+1 999 0 0 99999 9999"),
        Valoria("Cell 5.6402 5.6402 5.6402 90 90 90", "Atom Na1 Na+1 -1e5 0 0 0.5 1",
                "line 4 of job.qkf"),
        Stochar("Cell 9.3717 6.8859 9.3717", "Cell 3000 3000 3000"),
        Stochar("DFIX 1.53 0.01", "DFIX 999.9999 99.999"),
        Stochar("DFIX 1.53 0.01", "DFIX 99999 0.01"),
        Stochar("DFIX 1.53 0.01", "DFIX 1.53 1000"),
        Stochar("TEMPARM 2.0", "TEMPARM 1e7"),
        Stochar("0.31 1.0\n", "9999 9999\n"),
        Stochar("vary xyz P1 0 1 0.01", "vary xyz P1 -1e4 1e4 1e3"),
        Stochar("vary xyz P1 0 1 0.01",
                "vary xyz P1 -1e6 1e6 1e5\nQVS_CMD BOX -0.1 1.1 -0.1 1.1 -0.1 1.1"),
        Stochar_Profile("1.54", "1 1 1", "80"),
        Stochar_Profile("999999", "-999 999 -999", "-150"),
        Stochar_Profile("1.54", "1 1 1", "-239"),
        Stochar_Profile("1.54", "1 1 1", "9e8"),
        Stochar_Profile("1e6", "1 1 1", "80"),
        Irrevo("F d -3 m", "0 0 0", "0.1 0.2 0.3"),
        Irrevo("P 6/m m m", "4.99999 -4.99999 0.5", "49.4999 -49.4999 0.3"),
        Irrevo("P -1", "5 0 0", "0.1 0.2 0.3"),
        Irrevo("P -1", "0 -5 0", "0.1 0.2 0.3"),
        Irrevo("P -1", "0 0 0", "0.1 -49.5 0.3"),
        Irrevo("P -1", "0 0 0", "0.1 0.2 999"),
        Irrevo_Sites(250),
        Irrevo_Sites(251, "The number of sites is limited to: 250"),
        Ganterix(3, "999.99 999.99 999.99 0 99999.99 0 0"),
        Ganterix(3, "0 0 0 0 1e6 0 0", "line 3 of the job.gnx file"),
        Ganterix(4, "99.99999 9999.999 999.999 9.99"),
        Ganterix(4, "99.999999 0 0 0", "line 4 of the job.gnx file"),
        Ganterix(5, "0.08 999.9 0 0.0 1"),
        Ganterix(5, "0.08 1e4 0 0.0 1", "line 5 of the job.gnx file"),
        Rigidor("N1 N 0.10 0.20 0.30 0 0 0 1.1 1.0", "N1 N 0.10 0.20 0.30 0 0 0 999.99 -99.99"),
        Rigidor("N1 N 0.10 0.20 0.30 0 0 0 1.1 1.0", "N1 N 0.10 0.20 0.30 0 0 0 9999 1"),
        Rigidor("XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 0.5 0.5 0.5",
                "XYZ_FRAME 0.6 0.5 0.5 0.5 0.62 0.48 -999 0.5 0.5"),
        Rigidor("0 0 0 0 0 0", "1e6 -1e6 0 0 0 0"),
        Rigidor("A1 C 0.1 0.1 0.1", "A1 C 0.1 0.1 0.1 0 0 0 1 -1000"),
        Layrex("0.010  -0.005   0.005", "999 -999 999"),
        Layrex("5000   5000", "1e6 1e6"),
        Layrex("SCALEF 1.0  BCKG_LEVEL 20", "SCALEF 1e6  BCKG_LEVEL 1e6"),
        Layrex("SCALEF 1.0  BCKG_LEVEL 20", "SCALEF 1e12  BCKG_LEVEL 20", "line 44 of job.lrx"),
        Layrex("SCALEF 1.0  BCKG_LEVEL 20", "SCALEF 1  BCKG_LEVEL 3e9", "line 44 of job.lrx"),
        Marl_Cell("  1.0d5   ", ""),
        Marl_Cell("  1.0d5   ", "", true),
        Marl_Cell("  2000.0  ", "", true),
        Marl_Large_Counts(1e8, "   0   0   1   0   4   0  -3  10   1   1   1"),
        Marl_Large_Counts(1e8, "   2   0   1   0   4   0   2  10   2   2   1"),
        Marl_Large_Counts(1e8, "   2   0   1   0   4   0   3  10   5   6   1"),
        Marl_Large_Counts(1e8, "   2   0   1   0   4   0   1  10  -2  -1   1"),
        Marl_Large_Counts(1e8, "   3   1   1   1   4   1   1  10   2   2   1",
                          "   1   1   0   1   1   1"),
        Marl_Large_Counts(1e8, "   0   0   1   0   4   0  -3  10   1   1   1",
                          "   0   1   0  -1   0   0"),
        Marl_Large_F2(1e9, "   0   0   1   0   0   0   0   0   0   1  10   0   0   0   0   0   0"),
        Marl_Large_F2(1e9, "   2   0   1   0   0   0   0   0   0   1  10   1   0   2   1   0   1"),
        Marl_Large_F2(1e9, "   2   0   1   0   0   0   0   0   0   1  10   1   0   3   6   0   1"),
        Calcora("the geometry of a cell of 99999 with indices of 999",
                Calcora_Cell("99999 99999 99999 90 90 90") + Calcora_Geometry),
        Calcora("the geometry of a cell of 0.001 with indices of 999",
                Calcora_Cell("0.001 0.001 0.001 89 91 120") + Calcora_Geometry),
        Calcora("the geometry of a cell of 1e-6, its zone planes and Euler frame",
                Calcora_Cell("1e-6 1e-6 1e-6 90 90 90") +
                    "11\n999 999 999\n-999 999 0\n0 180\n1e-30\n\n\n"
                    "12\n1e30 -1e30 1e30\n1e30 1e30 1e30\n\n\n\n0\n"),
        Calcora("a cell of 1e20", Calcora_Cell("1e20 1e20 1e20 90 90 90") + "\n0\n",
                "The cell's volume or its reciprocal cannot be computed"),
        Calcora("a cell of 1e-20 by 1e20", Calcora_Cell("1e-20 1e20 1 90 90 90") + "\n0\n",
                "The cell's volume or its reciprocal cannot be computed"),
        Calcora("reflections of indices 999999 and a phase of 1e30",
                "2\n2\nF d -3 m\n999999 999999 -999999 1e30\n\n0 0 0 0\n\n"
                "4\nF d -3 m\n999 998 -997 1e30\n\n0 0 0 0\n\n"
                "6\nF d -3 m\n-99999 99999 -99999\n\n0 0 0\n\n0\n"),
        Calcora("the unique reflections of a cell of 1000 to 2/A",
                "2\n5\nP -1\n1000 1000 1000 90 90 90\n0.0 2\nlist.txt\n\n0 0\n0\n"),
        Calcora("the unique reflections of a cell of 1e12",
                "2\n5\nP 1\n1e12 1e12 1e12 90 90 90\n0 1e-12\nlist.txt\n\n0 0\n0\n"),
        Calcora("a site of coordinates 1e30 and 99999",
                "3\n1\nP 1\n1e30 -1e30 1e30\n\n\nF d -3 m\n99999.123 -99999 0.125\n\n\n\n0\n"),
        Calcora("a structure of charges 999 in a cell of 9999",
                "3\n2\njob.qkf\n\n3\n\n\n4\n\n\n0\n5\n3\n999 0 0\n0 999 0\n\n\n0\n", {},
                "Title x\nCell 9999 9999 9999 90 90 90\nSpgr F m -3 m\n"
                "Atom Fe1 Fe+3 0.1 0.2 0.3 999 1\nAtom O1 O-2 0.4 0.2 0.3 0.5 999\n"),
        Calcora("a structure in a cell of 1e20", "3\n2\njob.qkf\n\n0\n",
                "The cell's volume or its reciprocal cannot be computed: edges too long or too "
                "short (job.qkf)",
                "Title x\nCell 1e20 1e20 1e20 90 90 90\nSpgr P 1\nAtom Fe1 Fe+3 0.1 0.2 0.3 0.5 "
                "1\n"),
        Calcora("a group in a left-handed basis of 150 cells and the largest origin",
                "1\n10\nP 1\n-1 0 0\n0 1 0\n0 0 150\n999 -999 9999.5\n\n\n\n0\n"),
        Calcora("a group at an origin of 1e30",
                "1\n10\nP 1\n1 0 0\n0 1 0\n0 0 1\n1e30 0 0\n\n\n\n0\n",
                "Error in the P matrix or the origin"),
        Calcora("a group in a basis of 99999 a",
                "1\n10\nP 1\n99999 0 0\n0 0.00001 0\n0 0 1\n0 0 0\n\n\n\n0\n",
                "Error in the P matrix or the origin"),
    };
    for (const Job_Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& [name, text] : c.files) std::ofstream(folder / name) << text;
        const bool dialogue = c.files.count(Answers) != 0;
        const Run_Result r = Run_In(c.program, c.args, folder, dialogue ? Answers : "");
        std::vector<std::string> made;
        for (const auto& e : fs::directory_iterator(folder))
            if (!c.files.count(e.path().filename().string()))
                made.push_back(e.path().filename().string());
        std::istringstream console(r.output);
        if (dialogue) {
            // The dialogue's console is its listing: refused or taken, no value in it is cut.
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(Lines_Cut(console), std::vector<std::string>{});
            if (!c.refusal.empty()) {
                EXPECT_NE(r.output.find(c.refusal), std::string::npos) << r.output;
            }
            for (const std::string& name : made)
                EXPECT_EQ(Lines_Cut(folder / name), std::vector<std::string>{}) << name;
            continue;
        }
        if (!c.refusal.empty()) {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find(c.refusal), std::string::npos) << r.output;
            // layrex keeps the listing of a run that fails in its calculation, ending with
            // the reason.
            if (c.program == LAYREX_PATH && made == std::vector<std::string>{"job.out"}) continue;
            EXPECT_TRUE(made.empty()) << made.front();
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.output;
        if (r.status != 0) continue;
        EXPECT_FALSE(made.empty());
        for (const std::string& name : made) {
            EXPECT_EQ(Lines_Cut(folder / name), std::vector<std::string>{}) << name;
            std::ifstream in(folder / name, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            if (cut_fields::Is_Text(text.str())) {
                EXPECT_EQ(cut_fields::Lines_Unsound(text.str()), std::vector<std::string>{})
                    << name;
            }
        }
    }
    fs::remove_all(folder.parent_path());
}

// The reflection file of the integrated-intensity kind (Hkl = 4) is an observation file of a
// refinement, read by the format its third line gives: every record reads by that format as it
// reads by its words, where the format gave F2 twelve columns of the records' fourteen and
// a refinement of the file read 16.1586 as 16.15 and every reflection as excluded.
TEST(Output_Fields, TheIntegratedIntensityReflectionFileReadsByItsOwnFormat) {
    const fs::path folder =
        fs::temp_directory_path() / ("hkl4.v1." + std::to_string(::getpid())) / "job.d";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::string zid = Example("garnet/garnet.zid");
    const std::string flags = "   0   0   1   0   0   0   1  12   0   0   1";
    ASSERT_NE(zid.find(flags), std::string::npos);
    zid.replace(zid.find(flags), flags.size(), "   0   0   1   0   0   0   1  12   4   0   1");
    std::ofstream(folder / "garnet.zid") << zid;
    std::ofstream(folder / "garnet.raw", std::ios::binary) << Example("garnet/garnet.raw");
    const Run_Result r = Run_In(MARL_PATH, {"garnet"}, folder);
    ASSERT_EQ(r.status, 0) << r.output;
    std::ifstream in(folder / "garnet.hkl");
    std::string line, format;
    while (format.empty() && std::getline(in, line))
        if (!line.empty() && line[0] == '(') format = line;
    ASSERT_FALSE(format.empty());
    std::getline(in, line);  // the wavelength
    int records = 0;
    while (std::getline(in, line)) {
        SCOPED_TRACE(line);
        std::istringstream words(line);
        int h = 0, k = 0, l = 0, code = 0;
        float f2 = 0.0f, sigma = 0.0f;
        ASSERT_TRUE(words >> h >> k >> l >> f2 >> sigma >> code);
        int fh = 0, fk = 0, fl = 0, fcode = 0;
        float ff2 = 0.0f, fsigma = 0.0f;
        ASSERT_EQ(quarnel::runtime::Read_Formatted(line, format, fh, fk, fl, ff2, fsigma, fcode),
                  0);
        EXPECT_EQ(fh, h);
        EXPECT_EQ(fk, k);
        EXPECT_EQ(fl, l);
        EXPECT_FLOAT_EQ(ff2, f2);
        EXPECT_FLOAT_EQ(fsigma, sigma);
        EXPECT_EQ(fcode, code);
        ++records;
    }
    EXPECT_GT(records, 0);
    fs::remove_all(folder.parent_path());
}

// The only places where a program or the library holds a value to an output's field, each with
// its reason: a new one is a bound taken from a field's width, which a value a real job holds
// must not meet (it is written whole instead), unless a standard fixes the columns.
TEST(Output_Fields, NoProgramBoundsAValueByAnOutputFieldButWhereItsTableSaysWhy) {
    struct Site {
        const char* file;
        int uses;
        const char* reason;
    };
    const Site sites[] = {
        {"programs/densica/densica_commands.cpp", 3,
         "the cell of the .pdb file, whose columns the PDB format fixes"},
        {"programs/densica/densica_synthesis.cpp", 1,
         "the limits of a density file, read from its own f6.3 columns"},
        {"programs/stochar/stochar_files.cpp", 1,
         "the scale of a viewer's profile, chosen until its counts fit; nothing refused"},
    };
    const fs::path root = fs::path(TESTS_DIR).parent_path();
    const std::string call = "Fields_Hold(";
    std::map<std::string, int> found;
    for (const char* top : {"programs", "library"})
        for (const auto& e : fs::recursive_directory_iterator(root / top)) {
            const std::string ext = e.path().extension().string();
            if (!e.is_regular_file() ||
                (ext != ".cpp" && ext != ".h" && ext != ".hpp" && ext != ".cc"))
                continue;
            const std::string name = fs::relative(e.path(), root).generic_string();
            // Where the test is defined.
            if (name.rfind("library/numerics/runtime_format", 0) == 0) continue;
            std::ifstream in(e.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string body = text.str();
            for (std::size_t at = body.find(call); at != std::string::npos;
                 at = body.find(call, at + call.size()))
                ++found[name];
        }
    for (const Site& s : sites) {
        SCOPED_TRACE(s.reason);
        EXPECT_EQ(found[s.file], s.uses) << s.file;
        found.erase(s.file);
    }
    for (const auto& [name, uses] : found)
        ADD_FAILURE() << name << " holds a value to an output's field " << uses
                      << " time(s): bound it by what it means and write it whole";
}

}  // namespace
