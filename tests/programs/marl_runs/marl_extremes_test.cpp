// Every number of every data line of marl's control files, the examples' and the test jobs', at
// the extremes of what a reader takes (tests/support/number_inventory.h, Extreme_Cases): each
// field of a job written with the largest and smallest values of single precision (and of a
// 32-bit integer), with those just beyond, with sizes between them at which a field of the
// outputs or a result first fails, and with its good value in 30 digits; marl run on the job as a
// process in a folder whose path holds dots. A run of status 0 leaves no field of asterisks and
// no nan or infinity in any file it writes (its listing, summary, pattern and reflection files,
// the rewritten control file) nor on its console; a value beyond is refused with the file and the
// line, status 1, no output made. One test a job, each running its cases a few at a time, so
// that the whole check stays within a couple of minutes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "support/child_limits.h"
#include "support/console_files.h"
#include "support/failed_runs.h"
#include "support/number_inventory.h"

namespace {

namespace fs = std::filesystem;
namespace inv = number_inventory;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The control file with each line that stands more than once made unique by trailing blanks,
// which no reader reads: the check finds a field's line by its text.
std::string Unique_Lines(const std::string& text) {
    std::map<std::string, int> seen;
    std::string out;
    for (std::string line : Lines(text)) {
        const int before = seen[line]++;
        if (before > 0) line += std::string(static_cast<std::size_t>(before), ' ');
        out += line + "\n";
    }
    return out;
}

// A job of marl: its control file `code`.zid (its lines made unique) and the files beside it.
struct Marl_Job {
    std::string name;  // where the control file comes from
    std::string code;
    std::map<std::string, std::string> files;
    std::string control() const { return code + ".zid"; }
};

// ---------------------------------------------------------------------------------------------
// Running marl

// What a run of marl gave: its status, what it showed, and the files of its folder that are not
// the job's as it was written (made, or changed: the control file a run of status 0 rewrites).
struct Run_Result {
    int status = -1;
    std::string said;
    std::map<std::string, std::string> outputs;
};

// The folder holds the job's files, the control file written as `control`, and nothing else.
void Lay_Out(const fs::path& folder, const Marl_Job& job, const std::string& control) {
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    for (const auto& [name, bytes] : job.files)
        console_test::Write_File(folder / name, name == job.control() ? control : bytes);
}

// The files of the folder other than the job's own as they were laid out.
std::map<std::string, std::string> Outputs_Of(const fs::path& folder, const Marl_Job& job,
                                              const std::string& control) {
    std::map<std::string, std::string> outputs = console_test::Folder_Files(folder);
    for (const auto& [name, bytes] : job.files) {
        const auto it = outputs.find(name);
        if (it != outputs.end() && it->second == (name == job.control() ? control : bytes))
            outputs.erase(it);
    }
    return outputs;
}

// One run laid out and waiting for marl.
struct Run_Order {
    const Marl_Job* job;
    std::string control;
};

// The CPU time a run is given, with its wall-clock guard for a run that hangs without using its
// CPU (support/child_limits.h): the slowest runs, refinements of values far from a fit (a width
// of 1e4 and beyond on the time-of-flight pattern), take some 11 s of CPU, so 60 s; under the
// sanitizers, whose runs cost some twenty times more (though the slow fields are taken there
// one in twenty), 150 s. A limit on the wall clock failed runs that were working, six side by
// side on a machine busy with other work.
constexpr child_limits::Limits Run_Limits =
    child_limits::For_Cpu(inv::Sanitized_Field_Stride == 1 ? 60 : 150);

// The runs a check makes side by side: under the sanitizers a marl run holds some 400 MB, and
// the suite runs as many checks as the machine has cores, so there two (more, and the machine's
// memory runs out), otherwise six.
constexpr std::size_t Marl_Runs_Side_By_Side = inv::Sanitized_Field_Stride == 1 ? 6 : 2;

// The fields a check takes under the sanitizers: every other one of those the other checks of
// number_inventory.h take there, as each field of a job costs here a whole refinement for each of
// its values (the release build takes every field).
constexpr std::size_t Marl_Field_Stride =
    inv::Sanitized_Field_Stride == 1 ? 1 : 2 * inv::Sanitized_Field_Stride;

// Runs marl on each order, a few side by side, each in a folder of its own under `root`, and
// gives each result to `done` (in the order the runs end) with the order's index.

void Run_Marl_All(const std::vector<Run_Order>& orders, const fs::path& root,
                  const std::function<void(std::size_t, const Run_Result&)>& done) {
    struct Running {
        pid_t pid = -1;
        int out = -1;
        std::size_t order = 0;
        std::string said;
        std::optional<child_limits::Guard> guard;
        bool guard_passed = false;
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t width = std::clamp<std::size_t>(cores / 2, 1, Marl_Runs_Side_By_Side);
    std::vector<Running> slots(width);
    std::vector<fs::path> folders;
    for (std::size_t k = 0; k < width; ++k) folders.push_back(root / ("run" + std::to_string(k)));
    const std::string program = MARL_PROGRAM;
    std::size_t next = 0, active = 0;
    while (next < orders.size() || active > 0) {
        for (std::size_t k = 0; k < width && next < orders.size(); ++k) {
            if (slots[k].pid != -1) continue;
            const Run_Order& o = orders[next];
            Lay_Out(folders[k], *o.job, o.control);
            int ends[2];
            if (::pipe(ends) != 0) {
                ADD_FAILURE() << "no pipe";
                return;
            }
            // Everything the child needs is made before the fork.
            const std::string folder = folders[k].string(), code = o.job->code;
            char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(code.c_str()),
                            nullptr};
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::dup2(ends[1], 1);
                ::dup2(ends[1], 2);
                ::close(ends[0]);
                ::close(ends[1]);
                const int none = ::open("/dev/null", O_RDONLY);
                ::dup2(none, 0);
                if (::chdir(folder.c_str()) != 0) ::_exit(126);
                child_limits::Limit_Cpu_Time(Run_Limits.cpu_seconds);
                ::execv(program.c_str(), argv);
                ::_exit(127);
            }
            ::close(ends[1]);
            slots[k] = Running{};
            slots[k].pid = pid;
            slots[k].out = ends[0];
            slots[k].order = next;
            slots[k].guard.emplace(Run_Limits.guard_seconds);
            ++next;
            ++active;
        }
        std::vector<pollfd> fds;
        std::vector<std::size_t> which;
        for (std::size_t k = 0; k < width; ++k)
            if (slots[k].pid != -1) {
                fds.push_back({slots[k].out, POLLIN, 0});
                which.push_back(k);
            }
        ::poll(fds.data(), fds.size(), 1000);
        for (std::size_t i = 0; i < fds.size(); ++i) {
            Running& r = slots[which[i]];
            if (!r.guard_passed && r.guard->passed()) {
                ::kill(r.pid, SIGKILL);
                r.guard_passed = true;
            }
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[8192];
            const ssize_t n = ::read(r.out, buffer, sizeof buffer);
            if (n > 0) {
                r.said.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            const std::size_t order = r.order;
            Run_Result result;
            ::close(r.out);
            const child_limits::Ending end = child_limits::Reap(r.pid, r.guard_passed);
            const int status = end.wait_status;
            result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            result.said = std::move(r.said);
            if (const std::string note = end.note(Run_Limits); !note.empty())
                result.said += "\n(marl did not end by itself: " + note + ")";
            result.outputs =
                Outputs_Of(folders[which[i]], *orders[order].job, orders[order].control);
            r = Running{};
            --active;
            done(order, result);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The jobs

fs::path Examples() {
    return fs::path(EXAMPLES_DIR);
}
fs::path Tests() {
    return fs::path(TESTS_DIR);
}

std::string Read(const fs::path& p) {
    const std::string text = console_test::Read_File(p);
    EXPECT_FALSE(text.empty()) << p;
    return text;
}

// A job of the tree: its control file and the files it reads, from wherever they are.
Marl_Job Tree_Job(const std::string& name, const fs::path& control,
                  const std::vector<fs::path>& data,
                  const std::map<std::string, std::string>& made = {}) {
    Marl_Job job{name, control.stem().string(), made};
    job.files[job.control()] = Unique_Lines(Read(control));
    for (const fs::path& p : data) job.files[p.filename().string()] = Read(p);
    return job;
}

Marl_Job Example(const std::string& folder, const std::string& code) {
    Marl_Job job{"examples/" + folder + "/" + code + ".zid", code, {}};
    for (const auto& entry : fs::directory_iterator(Examples() / folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".zid") continue;
        job.files[entry.path().filename().string()] = Read(entry.path());
    }
    job.files[job.control()] = Unique_Lines(Read(Examples() / folder / (code + ".zid")));
    return job;
}

// Counts of a constant-wavelength pattern from `first` to `last` degrees: a gentle wave over a
// background of 100, as an X, Y file.
std::string Wave_Pattern(double first, double step, double last) {
    std::string data;
    char text[64];
    for (int i = 0; first + step * i <= last + 1e-9; ++i) {
        const double t = first + step * i;
        std::snprintf(text, sizeof text, "%.4f %.2f\n", t, 100.0 + 5.0 * std::sin(t));
        data += text;
    }
    return data;
}

// A time-of-flight pattern of the flight times from `first` in steps of 8, its counts `count(i)`,
// as an X, Y, sigma file with the five lines of remarks the format begins with.
std::string Flight_Times(int first, int points, const std::function<double(int)>& count) {
    std::string data = "time of flight\n!\n!\n!\n!\n!\n";
    char text[96];
    for (int i = 0; i < points; ++i) {
        const double y = count(i);
        std::snprintf(text, sizeof text, "%d.0 %.3f %.3f\n", first + 8 * i, y,
                      std::sqrt(std::max(y, 1.0)));
        data += text;
    }
    return data;
}

// The nickel pattern of the cycle tests' model (tests/engine/cycle/tof_nickel), calculated by marl
// itself: the model run on flat counts writes its calculated profile in its .prf file, whose
// column Ycal the refinement from the perturbed start is then given.
std::string Nickel_Pattern() {
    static const std::string pattern = [] {
        failed_runs::Dotted_Folder folder;
        const fs::path jobs = Tests() / "engine" / "cycle" / "tof_nickel";
        std::string model = Read(jobs / "nickel_model.zid");
        const std::string flags = "   0   0   0   0   0   0   0  10   0   0   0";
        EXPECT_NE(model.find(flags), std::string::npos);
        model.replace(model.find(flags), flags.size(),
                      "   0   0   0   0   0   0   1  10   0   0   0");
        Marl_Job job{"nickel model", "nickel_model", {{"nickel_model.zid", model}}};
        job.files["nickel.dat"] = Flight_Times(3500, 1001, [](int) { return 1.0e6; });
        std::string pattern;
        Run_Marl_All({{&job, model}}, folder.path(), [&](std::size_t, const Run_Result& r) {
            EXPECT_EQ(r.status, 0) << r.said;
            const auto prf = r.outputs.find("nickel_model.prf");
            if (prf == r.outputs.end()) return;
            std::vector<double> ycal;
            for (const std::string& line : Lines(prf->second)) {
                std::istringstream in(line);
                double t = 0, yobs = 0, y = 0;
                if (in >> t >> yobs >> y && t >= 3500.0 && ycal.size() < 1001) ycal.push_back(y);
            }
            EXPECT_EQ(ycal.size(), 1001u);
            if (ycal.size() == 1001u)
                pattern = Flight_Times(3500, 1001, [&](int i) { return ycal[std::size_t(i)]; });
        });
        return pattern;
    }();
    return pattern;
}

// The garnet counts (examples/garnet/garnet.raw, eight columns a count) as an X, Y, sigma file
// from 24 degrees in steps of 0.05.
std::string Garnet_XY() {
    std::istringstream raw(Read(Examples() / "garnet" / "garnet.raw"));
    std::string data = "XYDATA\ngarnet counts\n", line;
    std::getline(raw, line);
    std::getline(raw, line);
    char text[96];
    for (int point = 0; std::getline(raw, line);)
        for (std::size_t at = 0; at + 8 <= line.size(); at += 8, ++point) {
            const double y = std::max(std::atof(line.substr(at + 2, 6).c_str()), 1.0);
            std::snprintf(text, sizeof text, "%.4f %.6g %.6g\n", 24.0 + 0.05 * point, y,
                          std::sqrt(y));
            data += text;
        }
    return data;
}

// The names of the tests of the jobs below, one a job in its order.
constexpr const char* Job_Names[] = {
    "Garnet",
    "Pbso4N",
    "Fap",
    "FapTls",
    "FapRigid",
    "FapZmatrix",
    "Lab6",
    "Lamno3",
    "Pbso4X",
    "ControlGarnet",
    "MinimalCw",
    "MultiCwTof",
    "GarnetReflections",
    "Lamno3AxialBelow",
    "Lamno3ZeroOff",
    "Nickel",
    "NickelModel",
    "LaueSets",
    "SxtalNeutron",
    "SxtalXray",
    "Comments",
    "MoreRecords",
    "SetupGarnet",
    "TwoPhases",
    "GarnetXy",
    "EnergyNacl",
};

// The jobs in the order of their runs' lengths: a field is checked in the first that has it.
// The examples, then the control files of the tests that marl runs whole (with the data they
// are given there, or counts made here where the tests make theirs), then the kind of data the
// others do not have: an energy-dispersive job.
std::vector<Marl_Job> Jobs() {
    const fs::path garnet = Examples() / "garnet" / "garnet.raw";
    const fs::path lamno3 = Examples() / "lamno3" / "LaMnO3_50k.gsas";
    const fs::path zid = Tests() / "engine" / "control" / "zid";
    const fs::path cycle = Tests() / "engine" / "cycle";
    const fs::path sets = Tests() / "engine" / "intensities";
    const std::string nacl = Wave_Pattern(20.0, 0.02, 120.0);
    return {
        Example("garnet", "garnet"),
        Example("pbso4", "pbso4_n"),
        Example("fap", "fap"),
        Example("fap", "fap_tls"),
        Example("fap", "fap_rigid"),
        Example("fap", "fap_zmatrix"),
        Example("lab6", "lab6"),
        Example("lamno3", "lamno3"),
        Example("pbso4", "pbso4_x"),
        Tree_Job("tests/engine/control/zid/garnet.zid", zid / "garnet.zid", {garnet}),
        Tree_Job("tests/engine/control/zid/minimal_cw.zid", zid / "minimal_cw.zid", {},
                 {{"minimal_cw.dat", nacl}}),
        Tree_Job("tests/engine/control/zid/multi_cw_tof.zid", zid / "multi_cw_tof.zid", {},
                 {{"cw.xy", Wave_Pattern(10.0, 0.02, 140.0)},
                  {"tof.dat", Flight_Times(2000, 2001, [](int i) { return 200.0 + i % 7 * 30; })}}),
        Tree_Job("tests/engine/cycle/garnet_reflections/garnet.zid",
                 cycle / "garnet_reflections" / "garnet.zid", {garnet}),
        Tree_Job("tests/engine/cycle/lamno3_axial_below/lamno3.zid",
                 cycle / "lamno3_axial_below" / "lamno3.zid", {lamno3}),
        Tree_Job("tests/engine/cycle/lamno3_zero_off/lamno3.zid",
                 cycle / "lamno3_zero_off" / "lamno3.zid", {lamno3}),
        Tree_Job("tests/engine/cycle/tof_nickel/nickel.zid", cycle / "tof_nickel" / "nickel.zid",
                 {}, {{"nickel.dat", Nickel_Pattern()}}),
        Tree_Job("tests/engine/cycle/tof_nickel/nickel_model.zid",
                 cycle / "tof_nickel" / "nickel_model.zid", {},
                 {{"nickel.dat", Flight_Times(3500, 1001, [](int) { return 1.0e6; })}}),
        Tree_Job("tests/engine/intensities/laue_sets/laue.zid", sets / "laue_sets" / "laue.zid",
                 {sets / "laue_sets" / "set1.dat", sets / "laue_sets" / "set2.dat",
                  sets / "laue_sets" / "set3.dat"}),
        Tree_Job("tests/engine/intensities/sxtal_neutron/sxtal.zid",
                 sets / "sxtal_neutron" / "sxtal.zid", {sets / "sxtal_neutron" / "sxtal.int"}),
        Tree_Job("tests/engine/intensities/sxtal_xray/sxray.zid", sets / "sxtal_xray" / "sxray.zid",
                 {sets / "sxtal_xray" / "sxray.int"}),
        Tree_Job("tests/engine/output/zid/comments.zid",
                 Tests() / "engine" / "output" / "zid" / "comments.zid", {},
                 {{"comments.dat", nacl}}),
        Tree_Job("tests/engine/output/zid/more_records.zid",
                 Tests() / "engine" / "output" / "zid" / "more_records.zid", {},
                 {{"nacl.dat", nacl}}),
        Tree_Job("tests/engine/setup/pipeline/garnet.zid",
                 Tests() / "engine" / "setup" / "pipeline" / "garnet.zid", {garnet}),
        Tree_Job("tests/formats/data/engine_two_phases.zid",
                 Tests() / "formats" / "data" / "engine_two_phases.zid", {garnet}),
        Tree_Job("tests/frontend/large_counts/garnet_xy.zid",
                 Tests() / "frontend" / "large_counts" / "garnet_xy.zid", {},
                 {{"garnet.dat", Garnet_XY()}}),
        // Energy-dispersive X-rays, calculated (Job 2: its data file is only named). The
        // time-of-flight records are the multi-pattern job's and the nickel jobs': the measured
        // NAC frame, whose every run far from its fit costs a minute, is read by the table of
        // bounds (tests/engine/control/zid_bounds_test.cpp) and refined by the convergence tests.
        Tree_Job("tests/engine/control/zid/energy_nacl.zid", zid / "energy_nacl.zid", {},
                 {{"nacl.dat", ""}}),
    };
}

const std::vector<Marl_Job>& All_Jobs() {
    static const std::vector<Marl_Job> jobs = Jobs();
    return jobs;
}

// ---------------------------------------------------------------------------------------------
// The fields

// Every number of every data line of the control file: its words that read whole as numbers,
// before a "#" remark, on every line but the title, the comment lines (the Chi2 one aside) and
// the space-group lines, whose "-3" is part of a symbol. A number written without a point or
// an exponent is an integer field.
std::vector<inv::Field> Control_File_Fields(const std::string& name, const std::string& text) {
    std::vector<inv::Field> fields;
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const bool chi2 = line.find("Current global Chi2") != std::string::npos;
        if (!chi2 && (line.empty() || line[0] == '!' || line[0] == '#')) continue;
        if (line.find("<--") != std::string::npos) continue;
        const std::size_t end = std::min(line.find('#'), line.size());
        for (std::size_t at = chi2 ? line.find('=') + 1 : 0; at < end;) {
            const std::size_t first = line.find_first_not_of(' ', at);
            if (first == std::string::npos || first >= end) break;
            const std::size_t last = std::min(line.find(' ', first), end);
            const std::string word = line.substr(first, last - first);
            char* tail = nullptr;
            std::strtod(word.c_str(), &tail);
            if (!word.empty() && *tail == '\0') {
                std::string with = line;
                with.replace(first, word.size(), "{}");
                const bool integer = word.find_first_of(".eEdD") == std::string::npos;
                fields.push_back({name, with, word, integer ? inv::Integer : inv::Plain});
            }
            at = last;
        }
    }
    return fields;
}

// The kinds of the words of a line before its "#" remark: 'i' an integer, 'r' a real, 't' a
// word of text.
std::string Shape(const std::string& line) {
    std::istringstream in(line.substr(0, std::min(line.find('#'), line.size())));
    std::string shape;
    for (std::string w; in >> w;) {
        char* tail = nullptr;
        std::strtod(w.c_str(), &tail);
        const bool number = w != "{}" && *tail == '\0';
        shape += w == "{}"                                       ? 'f'
                 : !number                                       ? 't'
                 : w.find_first_of(".eEdD") == std::string::npos ? 'i'
                                                                 : 'r';
    }
    return shape;
}

// A field of a record of the control file, by what tells its reader: the comment line above the
// record, the kinds of the words of its line ('f' for the field's own) and of the record's line
// before it. The next atom's coordinate, or the same record of an earlier job, is the same field
// read by the same reader, and is left out.
struct Record_Field {
    std::string header;
    std::string shape;
    std::string before;
    bool operator<(const Record_Field& o) const {
        return std::tie(header, shape, before) < std::tie(o.header, o.shape, o.before);
    }
};

// The key of the field of `line` (from 0) whose number stands as "{}" in `with`.
Record_Field Key_Of(const std::vector<std::string>& lines, std::size_t n, const std::string& with) {
    std::string header, before;
    bool first = true;
    for (std::size_t k = n; k-- > 0;) {
        if (!lines[k].empty() && lines[k][0] == '!' && lines[k].find("Chi2") == std::string::npos) {
            // Without the blanks that made a repeated header unique: the same record.
            header = lines[k].substr(0, lines[k].find_last_not_of(' ') + 1);
            break;
        }
        if (first && !lines[k].empty() && lines[k][0] != '#') {
            before = Shape(lines[k]);
            first = false;
        }
    }
    return {header, Shape(with), before};
}

// The fields of the job's control file with their keys.
std::vector<std::pair<inv::Field, Record_Field>> Keyed_Fields(const Marl_Job& job) {
    const std::string& text = job.files.at(job.control());
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::pair<inv::Field, Record_Field>> keyed;
    for (const inv::Field& f : Control_File_Fields(job.control(), text)) {
        const std::string written = number_fields::Written(f.line, f.good);
        const std::size_t n = static_cast<std::size_t>(
            std::find(lines.begin(), lines.end(), written) - lines.begin());
        keyed.emplace_back(f, Key_Of(lines, n, f.line));
    }
    return keyed;
}

// ---------------------------------------------------------------------------------------------
// The rule

// What a run of marl says on its console, without the border of its banner (a row of
// asterisks after " =>", no field of a number).
std::string Without_Banner(const std::string& said) {
    std::string out;
    std::istringstream in(said);
    for (std::string line; std::getline(in, line);) {
        const std::size_t stars = line.find_first_not_of(" =>");
        if (line.starts_with(" =>") && stars != std::string::npos &&
            line.find_first_not_of('*', stars) == std::string::npos)
            continue;
        out += line + "\n";
    }
    return out;
}

// The endings of a refinement that cannot reach a fit from where the job starts it (a cell edge
// of 1e15, a wavelength of 1e-6 that puts every reflection below the range): the run says so with
// status 1, its listing whole and its control file kept, as the refinement designs; no reader can
// tell such a start from a good one.
bool Refinement_Ending(const std::string& said) {
    for (const char* words :
         {"The refinement ended far from a fit", "The refinement ended abnormally",
          "Singular matrix", "NO REFLECTIONS FOUND"})
        if (said.find(words) != std::string::npos) return true;
    return false;
}

// Whether the run's refusal names the control file and a line of it.
bool Names_A_Line(const std::string& said, const std::string& file) {
    return said.find(file + ", line ") != std::string::npos ||
           said.find(file + " ends after line ") != std::string::npos;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

// One value of the extremes in one field, and what marl gave, held to its rule: a run of status
// 0 leaves every output whole; a value beyond what a field takes is refused with the file and its
// line, no output made; a value within it ends well, or is refused with the file and a line (its
// own, or the line where the job it makes is found wanting: a parameter left without a code
// names the count of refined parameters), no output made, or ends the refinement as it designs,
// its outputs whole and its control file kept. No refusal rests on the width of an output's
// field: each output writes a value it takes whole. The faults found, none when it holds.
std::string Faults_Of(const Marl_Job& job, const inv::Field& f, const inv::Extreme_Case& c,
                      int line, const Run_Result& r) {
    const std::string said = Without_Banner(r.said);
    std::string faults;
    const auto outputs_whole = [&] {
        faults += inv::Unsound_Outputs(r.outputs, Names(r.outputs), said);
    };
    const auto nothing_made = [&] {
        for (const auto& [name, bytes] : r.outputs)
            faults += "\n    refused, but " + name + " made";
    };
    const bool own_line = inv::Names_Line(said, f.file, line);
    for (const char* width : {"its field in the listing", "the listing's fields", "its field ("})
        if (said.find(width) != std::string::npos)
            faults += "\n    refused for the width of a field (\"" + std::string(width) + "\")";
    if (c.expect == inv::Extreme::Refused) {
        if (r.status != 1) faults += "\n    status " + std::to_string(r.status) + ", not refused";
        if (!own_line) faults += "\n    line " + std::to_string(line) + " not named";
        nothing_made();
    } else if (r.status == 0) {
        outputs_whole();
    } else if (r.status == 1 && Refinement_Ending(said)) {
        outputs_whole();
        if (r.outputs.count(job.control())) faults += "\n    the control file changed";
    } else if (r.status == 1) {
        if (!own_line && !Names_A_Line(said, f.file))
            faults += "\n    refused naming no line of " + f.file;
        nothing_made();
    } else {
        faults += "\n    status " + std::to_string(r.status);
    }
    if (faults.empty()) return {};
    return "  " + c.text + " -> status " + std::to_string(r.status) + faults + "\n" +
           inv::Ending(said, 2);
}

// The values the check writes each field with: those of Extreme_Cases at the edges of single
// precision (and of 32 bits) and beyond them, its good value in 30 digits, and of the sizes
// between them those that part the fields of the outputs and the results computed from them
// (1e4 beyond every field of four decimals or fewer digits, 1e9 beyond those of twelve columns,
// 1e-6 below what four decimals write): the others find nothing these do not, and every run
// costs a start of marl.
std::vector<inv::Extreme_Case> Marl_Cases(const inv::Field& f) {
    static const std::set<std::string> between = {"-100", "100",   "-1e6",   "1e6",   "-1e15",
                                                  "1e15", "-1e-6", "-1e-15", "1e-30", "-1e-39"};
    std::vector<inv::Extreme_Case> cases;
    for (const inv::Extreme_Case& c : inv::Extreme_Cases(f))
        if (!between.count(c.text)) cases.push_back(c);
    return cases;
}

// The fields of the job that no earlier job has, each with every value of its extremes: those of
// its share `part` of `parts` (a job of many fields whose runs are long is checked in parts).
void Check_Job(std::size_t k, std::size_t part, std::size_t parts) {
    const std::vector<Marl_Job>& jobs = All_Jobs();
    const Marl_Job& job = jobs[k];
    std::set<Record_Field> seen;
    for (std::size_t e = 0; e < k; ++e)
        for (const auto& [field, key] : Keyed_Fields(jobs[e])) seen.insert(key);
    std::vector<inv::Field> fields;
    for (const auto& [field, key] : Keyed_Fields(job))
        if (seen.insert(key).second) fields.push_back(field);

    failed_runs::Dotted_Folder dotted;
    const std::string good = job.files.at(job.control());
    Run_Marl_All({{&job, good}}, dotted.path(), [&](std::size_t, const Run_Result& r) {
        ASSERT_EQ(r.status, 0) << r.said;
        EXPECT_EQ(inv::Unsound_Outputs(r.outputs, Names(r.outputs), Without_Banner(r.said)), "")
            << job.name << ": the good job";
    });
    if (::testing::Test::HasFailure()) return;

    inv::Program program;
    program.job = job.files;
    struct Case {
        const inv::Field* field;
        inv::Extreme_Case value;
        int line;
    };
    std::vector<Case> cases;
    std::vector<Run_Order> orders;
    // Under the sanitizers, every Marl_Field_Stride-th field.
    for (std::size_t n = 0; n < fields.size(); n += Marl_Field_Stride) {
        if ((n / Marl_Field_Stride) % parts != part) continue;
        const inv::Field& f = fields[n];
        for (const inv::Extreme_Case& c : Marl_Cases(f)) {
            int line = 0;
            const std::string text = inv::Written(program, f, c.text, &line);
            orders.push_back({&job, text});
            cases.push_back({&f, c, line});
        }
    }
    std::vector<std::string> faults(cases.size());
    std::vector<bool> taken_beyond(cases.size(), false);
    Run_Marl_All(orders, dotted.path(), [&](std::size_t i, const Run_Result& r) {
        faults[i] = Faults_Of(job, *cases[i].field, cases[i].value, cases[i].line, r);
        taken_beyond[i] =
            cases[i].value.expect == inv::Extreme::Refused && r.status == 0 &&
            inv::Unsound_Outputs(r.outputs, Names(r.outputs), Without_Banner(r.said)).empty();
    });
    // One failure a field, with each of its values that broke the rule. A field that a value
    // beyond single precision (or 32 bits) leaves to a run of status 0, every output whole, is
    // one the record's reader does not take (the S_L and D_L words of a profile function without
    // axial divergence): none of its values is read, and none is held to the rule.
    for (std::size_t i = 0; i < cases.size();) {
        std::string all;
        bool read = true;
        std::size_t j = i;
        for (; j < cases.size() && cases[j].field == cases[i].field; ++j) {
            all += faults[j];
            if (taken_beyond[j]) read = false;
        }
        if (read && !all.empty())
            ADD_FAILURE() << job.name << ", line " << cases[i].line << ": " << cases[i].field->line
                          << "\n"
                          << all;
        i = j;
    }
}

// The atoms' rows of the listing list the values as given, up to the bounds of the reader (a
// Biso from -10 to 1000 on one site): written whole, the run of status 0 leaves no field of
// asterisks.
TEST(Marl_Extremes, AtomRowsOfTheListingAreWrittenWhole) {
    const Marl_Job& job = All_Jobs()[0];
    failed_runs::Dotted_Folder dotted;
    inv::Program program;
    program.job = job.files;
    for (const std::string biso : {"999.875", "1000", "-9.875", "-10"}) {
        SCOPED_TRACE(biso);
        const inv::Field f{"garnet.zid",
                           "Fe2    FE      0.00000  0.00000  0.00000  {}   0.08333   0   0   0    "
                           "0  # 16a",
                           "0.7896"};
        Run_Marl_All(
            {{&job, inv::Written(program, f, biso)}}, dotted.path(),
            [&](std::size_t, const Run_Result& r) {
                ASSERT_EQ(r.status, 0) << r.said;
                EXPECT_EQ(inv::Unsound_Outputs(r.outputs, Names(r.outputs), Without_Banner(r.said)),
                          "");
                EXPECT_NE(r.outputs.at("garnet.out").find(biso.substr(0, 5)), std::string::npos);
            });
    }
}

const Marl_Job& Job_Named(const std::string& name) {
    const auto at = std::find(std::begin(Job_Names), std::end(Job_Names), std::string(name));
    EXPECT_NE(at, std::end(Job_Names)) << name;
    return All_Jobs()[static_cast<std::size_t>(at - std::begin(Job_Names))];
}

std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The agreement of a run's last cycle as its console gives it (" => Rp: ... Chi2: ...").
std::string Last_Agreement(const std::string& said) {
    const std::size_t at = said.rfind(" => Rp:");
    return at == std::string::npos ? std::string() : said.substr(at, said.find('\n', at) - at);
}

// The phase of a magnetic atom (MagPh, in cycles) and that phase with whole turns more are one
// phase: the lamno3 refinement with its manganese's phase of 0 plus any number of turns, up to
// far beyond what the sine's quadrant holds as an integer (5.4e8 turns) and up to the largest
// of single precision (which holds no fraction of a turn there), ends as with 0, every output
// whole.
TEST(Marl_Extremes, AMagneticPhaseOfWholeTurnsMoreRefinesAsThePhase) {
    const Marl_Job& job = Job_Named("Lamno3");
    const std::string phase_line = "     0.000   0.000   0.000   0.000   0.000   0.000 0.00000";
    const std::vector<std::string> phases = {"0.00000", "1.00000",    "-2.0",   "5.4e8",  "6.0e8",
                                             "-7.0e9",  "2147483648", "3.4e38", "-3.4e38"};
    std::vector<std::string> controls;
    for (const std::string& v : phases)
        controls.push_back(Edited(job.files.at(job.control()), phase_line,
                                  phase_line.substr(0, phase_line.size() - 7) + v));
    std::vector<Run_Order> orders;
    for (const std::string& c : controls) orders.push_back({&job, c});
    std::vector<Run_Result> results(orders.size());
    failed_runs::Dotted_Folder dotted;
    Run_Marl_All(orders, dotted.path(),
                 [&](std::size_t i, const Run_Result& r) { results[i] = r; });
    const std::string reference = Last_Agreement(results[0].said);
    ASSERT_FALSE(reference.empty()) << results[0].said;
    for (std::size_t i = 0; i < phases.size(); ++i) {
        SCOPED_TRACE(phases[i]);
        const Run_Result& r = results[i];
        ASSERT_EQ(r.status, 0) << r.said;
        EXPECT_EQ(Last_Agreement(r.said), reference);
        EXPECT_EQ(inv::Unsound_Outputs(r.outputs, Names(r.outputs), Without_Banner(r.said)), "");
    }
}

// A component of a propagation vector "a/b" or a number, as the magnetic CIF writes it.
double Component_Value(const std::string& text) {
    const std::size_t slash = text.find('/');
    if (slash == std::string::npos) return std::strtod(text.c_str(), nullptr);
    return std::strtod(text.substr(0, slash).c_str(), nullptr) /
           std::strtod(text.substr(slash + 1).c_str(), nullptr);
}

// A propagation vector of any size is listed whole, each component apart from the one before
// by a blank (a component that fills its field too), and the magnetic CIF gives it whole, a
// fraction or a number: lamno3's magnetic phase with one vector, each equivalent to its
// opposite, ends with status 0 and every output whole.
TEST(Marl_Extremes, APropagationVectorOfAnySizeIsWrittenWholeAndApart) {
    const Marl_Job& job = Job_Named("Lamno3");
    const std::string flags = "   1   0   0   1  -1   0   0      0.0000   0   0";
    const std::vector<std::array<double, 3>> vectors = {
        {0.0, -10.5, 0.0}, {0.0, 1.0e5, 0.0}, {-1000.0, 0.5, -999.5}, {0.5, -0.5, 0.0}};
    std::vector<std::string> controls;
    for (const auto& k : vectors) {
        char text[160];
        std::snprintf(text, sizeof text, "! Propagation vectors\n %.6g %.6g %.6g\n 0 0 0\n", k[0],
                      k[1], k[2]);
        std::string control = Edited(job.files.at(job.control()), flags,
                                     flags.substr(0, flags.size() - 5) + "   1   0");
        controls.push_back(Edited(control, "!  2Th1/TOF1", std::string(text) + "!  2Th1/TOF1"));
    }
    std::vector<Run_Order> orders;
    for (const std::string& c : controls) orders.push_back({&job, c});
    std::vector<Run_Result> results(orders.size());
    failed_runs::Dotted_Folder dotted;
    Run_Marl_All(orders, dotted.path(),
                 [&](std::size_t i, const Run_Result& r) { results[i] = r; });
    for (std::size_t i = 0; i < vectors.size(); ++i) {
        const auto& k = vectors[i];
        SCOPED_TRACE(controls[i].substr(controls[i].find("! Propagation"), 60));
        const Run_Result& r = results[i];
        ASSERT_EQ(r.status, 0) << r.said;
        EXPECT_EQ(inv::Unsound_Outputs(r.outputs, Names(r.outputs), Without_Banner(r.said)), "");
        const std::string& listing = r.outputs.at("lamno3.out");
        const std::string mark = " => Vector [K]:";
        const std::size_t at = listing.find(mark);
        ASSERT_NE(at, std::string::npos);
        std::istringstream words(
            listing.substr(at + mark.size(), listing.find('\n', at) - at - mark.size()));
        std::vector<double> read;
        for (std::string w; words >> w;) {
            char* end = nullptr;
            read.push_back(std::strtod(w.c_str(), &end));
            EXPECT_EQ(*end, '\0') << "not a number read whole: " << w;
        }
        ASSERT_EQ(read.size(), 4u);
        EXPECT_EQ(read[0], 1.0);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(read[c + 1], k[c], 1e-4) << c;
        const std::string& cif = r.outputs.at("lamno32.mcif");
        const std::size_t kv = cif.find("Kv_1  '");
        ASSERT_NE(kv, std::string::npos);
        const std::size_t open = kv + 7, close = cif.find('\'', open);
        std::istringstream parts(cif.substr(open, close - open));
        std::vector<double> given;
        for (std::string p; std::getline(parts, p, ',');) given.push_back(Component_Value(p));
        ASSERT_EQ(given.size(), 3u) << cif.substr(kv, 40);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(given[c], k[c], 1e-4 * std::max(1.0, std::fabs(k[c])))
                << cif.substr(kv, 40);
    }
}

// A test for each job, or for each part of one whose runs take longest (the time-of-flight
// pattern's peak windows at their extremes span the whole pattern; the jobs of many fields), so
// that each ends well within a test's time on a machine that runs others beside it.
struct Job_Test {
    std::size_t job, part, parts;
};

std::size_t Parts_Of(const std::string& job) {
    // Under the sanitizers a part costs some four times its release time (a run twenty times,
    // of a fifth of the fields): the parts are as many as keep that well inside a test's limit
    // on a machine busy with other work.
    static const std::map<std::string, std::size_t> parts = {
        {"MultiCwTof", 12}, {"FapTls", 6},   {"FapZmatrix", 6},        {"Garnet", 6},
        {"Lamno3", 6},      {"Nickel", 3},   {"Lab6", 3},              {"MinimalCw", 4},
        {"LaueSets", 2},    {"EnergyNacl", 2}, {"GarnetReflections", 3}, {"MoreRecords", 2}};
    const auto found = parts.find(job);
    return found == parts.end() ? 1 : found->second;
}

std::vector<Job_Test> Job_Tests() {
    std::vector<Job_Test> tests;
    for (std::size_t k = 0; k < std::size(Job_Names); ++k) {
        const std::size_t parts = Parts_Of(Job_Names[k]);
        for (std::size_t part = 0; part < parts; ++part) tests.push_back({k, part, parts});
    }
    return tests;
}

class Marl_Job_Extremes : public ::testing::TestWithParam<Job_Test> {};

TEST_P(Marl_Job_Extremes, EveryFieldAtItsExtremesEndsWellOrIsRefusedWithItsLine) {
    ASSERT_EQ(All_Jobs().size(), std::size(Job_Names));
    Check_Job(GetParam().job, GetParam().part, GetParam().parts);
}

INSTANTIATE_TEST_SUITE_P(Jobs, Marl_Job_Extremes, ::testing::ValuesIn(Job_Tests()),
                         [](const ::testing::TestParamInfo<Job_Test>& info) {
                             const Job_Test& t = info.param;
                             return std::string(Job_Names[t.job]) +
                                    (t.part > 0 ? "Part" + std::to_string(t.part + 1) : "");
                         });

}  // namespace
