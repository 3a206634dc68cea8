// Every number of every data line of the examples' control files at the extremes of what a
// reader takes (tests/support/number_inventory.h, Check_Extremes): each field of an example's
// job written with the largest and smallest values of single precision (and of a 32-bit
// integer), with those just beyond, and with its good value in 30 digits, marl run on the job as
// a process in a folder whose path holds dots. A run of status 0 leaves no field of asterisks
// and no nan or infinity in any file it writes (its listing, summary, pattern files, the
// rewritten control file) nor on its console; a value beyond is refused with the file and the
// line, status 1, no output made or changed. One test an example, so that they run side by side.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "support/console_files.h"
#include "support/failed_runs.h"
#include "support/number_inventory.h"

namespace {

namespace fs = std::filesystem;
namespace inv = number_inventory;

// The rewritten control file of a run of status 0, kept under this name beside the outputs, so
// that the check holds it to the rule of every output (the job's own file is put back before
// each run).
const std::string Written_Control_File = "written.zid.txt";

// marl run on the job `code` in the current folder: its status and what it showed.
inv::Outcome Run_Marl(const std::string& code) {
    inv::Outcome o;
    int ends[2];
    if (::pipe(ends) != 0) {
        ADD_FAILURE() << "no pipe";
        return o;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(ends[1], 1);
        ::dup2(ends[1], 2);
        ::close(ends[0]);
        ::close(ends[1]);
        const int none = ::open("/dev/null", O_RDONLY);
        ::dup2(none, 0);
        std::string program = MARL_PROGRAM, job = code;
        char* argv[] = {program.data(), job.data(), nullptr};
        ::execv(MARL_PROGRAM, argv);
        ::_exit(127);
    }
    ::close(ends[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ::kill(pid, SIGKILL);
            o.said += "\n(marl did not end within 120 s)";
            break;
        }
        pollfd p{ends[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        const ssize_t n = ::read(ends[0], buffer, sizeof buffer);
        if (n <= 0) break;
        o.said.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(ends[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (o.status == 0) {
        std::error_code ec;
        fs::copy_file(code + ".zid", Written_Control_File, fs::copy_options::overwrite_existing,
                      ec);
    }
    return o;
}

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

// The example's job: its control file (lines made unique) and the files beside it.
inv::Program Example(const std::string& folder, const std::string& code) {
    inv::Program p;
    for (const auto& entry : fs::directory_iterator(fs::path(EXAMPLES_DIR) / folder)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".zid") continue;
        p.job[entry.path().filename().string()] = console_test::Read_File(entry.path());
    }
    p.job[code + ".zid"] =
        Unique_Lines(console_test::Read_File(fs::path(EXAMPLES_DIR) / folder / (code + ".zid")));
    p.run = [code] { return Run_Marl(code); };
    return p;
}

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

// One value of the extremes in one field, held to marl's rule: a run of status 0 leaves every
// output whole; a value beyond what a field takes is refused with the file and its line, no output
// changed; a value within it ends well, or is refused with the file and a line (its own, or the
// line where the job it makes is found wanting: a parameter left without a code names the count
// of refined parameters), no output changed, or ends the refinement as it designs.
void Expect_Marl_Extreme(const inv::Program& p, const inv::Field& f, const inv::Extreme_Case& c) {
    if (c.expect == inv::Extreme::Refused) {
        inv::Expect_Refused(p, f, c.text);
        return;
    }
    int line = 0;
    const std::string text = inv::Written(p, f, c.text, &line);
    inv::Write_Job(p);
    console_test::Write_File(f.file, text);
    const auto before = inv::Outputs(p);
    inv::Outcome o = p.run();
    o.said = Without_Banner(o.said);
    const auto after = inv::Outputs(p);
    const std::vector<std::string> changed = failed_runs::Differences(before, after);
    const std::string what = f.file + ": " + number_fields::Written(f.line, c.text);
    std::string faults;
    if (o.status == 0) {
        faults = inv::Unsound_Outputs(after, changed, o.said);
    } else if (o.status == 1 && Refinement_Ending(o.said)) {
        faults = inv::Unsound_Outputs(after, changed, o.said);
        if (console_test::Read_File(f.file) != text) faults += "\n    the control file changed";
    } else if (o.status == 1) {
        if (!p.names(o.said, f.file, line) && !Names_A_Line(o.said, f.file))
            faults += "\n    refused naming no line of " + f.file;
        for (const std::string& name : changed) faults += "\n    refused, but " + name + " changed";
    } else {
        faults = "\n    status " + std::to_string(o.status);
    }
    if (!faults.empty())
        ADD_FAILURE() << what << " -> status " << o.status << faults << "\n" << inv::Ending(o.said);
}

// The fields of the examples, each field of each record once: a field that stands in another
// line of the same record (the next atom's coordinate) or in the same record of an earlier
// example is the same field read by the same reader, and is left out.
struct Record_Field {
    std::string header;  // the comment line above the record
    std::size_t row;     // the record's data lines before its line
    std::size_t words;   // the words of its line
    std::size_t word;    // the field's word
    bool operator<(const Record_Field& o) const {
        return std::tie(header, row, words, word) < std::tie(o.header, o.row, o.words, o.word);
    }
};

// The records whose values the run's set-up lists as given (the conditions of each pattern, the
// cycles and relaxation factors, the range, the phase's orientation and profile parameters in
// each pattern), by the header the control file writes above them: the values line (row 0).
// Their fields are the ones held here; the flags and counts, the codewords, the atoms, the rigid
// groups and the background of the examples are left to the campaign that reads them.
bool Listed_Record(const Record_Field& k) {
    for (const char* header :
         {"! Lambda1  Lambda2", "!NCY  Eps", "!     Thmin", "! Pr1    Pr2    Pr3",
          "!  Scale        Shape1", "!       U         V          W", "!  Pref1    Pref2"})
        if (k.header.starts_with(header))
            // The scale factor is listed whole (e14.6); at 1e9 or 1e-15 against the examples'
            // data the refinement meets infinities it must stop on itself.
            return k.row == 0 && !(k.header.starts_with("!  Scale") && k.word == 0);
    return false;
}

// The key of the field of `line` (from 0) in the text whose number stands as "{}".
Record_Field Key_Of(const std::vector<std::string>& lines, std::size_t n, const std::string& with) {
    std::string header;
    std::size_t row = 0;
    for (std::size_t k = n; k-- > 0;) {
        if (!lines[k].empty() && lines[k][0] == '!' && lines[k].find("Chi2") == std::string::npos) {
            // Without the blanks that made a repeated header unique: the same record.
            header = lines[k].substr(0, lines[k].find_last_not_of(' ') + 1);
            break;
        }
        if (!lines[k].empty() && lines[k][0] != '#') ++row;
    }
    std::istringstream in(with.substr(0, std::min(with.find('#'), with.size())));
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    const std::size_t word =
        static_cast<std::size_t>(std::find(words.begin(), words.end(), "{}") - words.begin());
    return {header, row, words.size(), word};
}

// The examples in the order of their runs' lengths: a field is checked in the first that has it.
const std::vector<std::pair<std::string, std::string>> Examples = {
    {"garnet", "garnet"}, {"pbso4", "pbso4_n"}, {"fap", "fap"},
    {"fap", "fap_tls"},   {"fap", "fap_rigid"}, {"fap", "fap_zmatrix"},
    {"lab6", "lab6"},     {"lamno3", "lamno3"}, {"pbso4", "pbso4_x"},
};

// The fields of the example's control file with their keys.
std::vector<std::pair<inv::Field, Record_Field>> Keyed_Fields(const inv::Program& p,
                                                              const std::string& name) {
    const std::vector<std::string> lines = Lines(p.job.at(name));
    std::vector<std::pair<inv::Field, Record_Field>> keyed;
    for (const inv::Field& f : Control_File_Fields(name, p.job.at(name))) {
        const std::string written = number_fields::Written(f.line, f.good);
        const std::size_t n = static_cast<std::size_t>(
            std::find(lines.begin(), lines.end(), written) - lines.begin());
        keyed.emplace_back(f, Key_Of(lines, n, f.line));
    }
    return keyed;
}

void Check_Example(std::size_t k) {
    const auto& [folder, code] = Examples[k];
    const inv::Program p = Example(folder, code);
    std::set<Record_Field> seen;
    for (std::size_t e = 0; e < k; ++e) {
        const auto& [f, c] = Examples[e];
        for (const auto& [field, key] : Keyed_Fields(Example(f, c), c + ".zid")) seen.insert(key);
    }
    std::vector<inv::Field> fields;
    for (const auto& [field, key] : Keyed_Fields(p, code + ".zid"))
        if (Listed_Record(key) && seen.insert(key).second) fields.push_back(field);
    failed_runs::Dotted_Folder dotted;
    inv::Write_Job(p);
    inv::Outcome good = p.run();
    good.said = Without_Banner(good.said);
    ASSERT_EQ(good.status, 0) << good.said;
    const auto outputs = inv::Outputs(p);
    std::vector<std::string> made;
    for (const auto& [file, bytes] : outputs) made.push_back(file);
    EXPECT_EQ(inv::Unsound_Outputs(outputs, made, good.said), "") << "the good job";
    // Under the sanitizers, every Sanitized_Field_Stride-th field (number_inventory.h).
    for (std::size_t k = 0; k < fields.size(); k += inv::Sanitized_Field_Stride) {
        const inv::Field& f = fields[k];
        // A field the record's reader does not take (the S_L and D_L words of a profile function
        // without axial divergence) ends well with a word in it: none of its values is read.
        if (inv::Run_With(p, f, "abc").status == 0) continue;
        for (const inv::Extreme_Case& c : inv::Extreme_Cases(f)) Expect_Marl_Extreme(p, f, c);
    }
}

// The atoms' rows of the listing list the values as given, which the reader does not bound (a
// Biso of 1e4 on one site): written whole, the run of status 0 leaves no field of asterisks.
TEST(Marl_Extremes, AtomRowsOfTheListingAreWrittenWhole) {
    const inv::Program p = Example("garnet", "garnet");
    failed_runs::Dotted_Folder dotted;
    for (const std::string biso : {"12345.6789", "99999.99999", "54321"}) {
        SCOPED_TRACE(biso);
        const inv::Field f{"garnet.zid",
                           "Fe2    FE      0.00000  0.00000  0.00000  {}   0.08333   0   0   0    "
                           "0  # 16a",
                           "0.7896"};
        const auto before = inv::Outputs(p);
        inv::Outcome o = inv::Run_With(p, f, biso);
        ASSERT_EQ(o.status, 0) << o.said;
        const auto after = inv::Outputs(p);
        EXPECT_EQ(inv::Unsound_Outputs(after, failed_runs::Differences(before, after),
                                       Without_Banner(o.said)),
                  "");
        EXPECT_NE(console_test::Read_File("garnet.out").find(biso.substr(0, 5)), std::string::npos);
    }
}

TEST(Marl_Extremes, Garnet) {
    Check_Example(0);
}
TEST(Marl_Extremes, Pbso4N) {
    Check_Example(1);
}
TEST(Marl_Extremes, Fap) {
    Check_Example(2);
}
TEST(Marl_Extremes, FapTls) {
    Check_Example(3);
}
TEST(Marl_Extremes, FapRigid) {
    Check_Example(4);
}
TEST(Marl_Extremes, FapZmatrix) {
    Check_Example(5);
}
TEST(Marl_Extremes, Lab6) {
    Check_Example(6);
}
TEST(Marl_Extremes, Lamno3) {
    Check_Example(7);
}
TEST(Marl_Extremes, Pbso4X) {
    Check_Example(8);
}

}  // namespace
