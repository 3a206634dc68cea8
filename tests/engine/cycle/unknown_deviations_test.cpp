// A run whose covariance at its end is not positive definite: every output that gives a standard
// deviation gives none negative, and each one of a variance that is not positive, or derived from
// one, reads "(n/a)" ("n/a" within parentheses of its own; the structure files give the value
// alone, as they give one without an uncertainty).
//
// Which variances a real run leaves negative depends on its rounding, so the test gives the end
// of the run a covariance of its own (the final report's hook): the LaMnO3 example is run twice
// in folders of its own, once with every variance positive and once with every variance
// negative and twice as large in its square root, the rest of the runs alike. Every file the two
// runs leave is then compared word by word: where they differ, the first holds a standard
// deviation (a number not below 0, or one in parentheses after its value) and the second must
// hold "(n/a)" or "n/a" there, or the value alone; a number there (negative, or derived from the
// magnitude of a variance that is not positive) is a writer that shows what it does not know.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// The variance every refined parameter gets at the final report.
float Final_Variance = 1.0e-6f;

void Give_Final_Covariance(int n) {
    auto& rjac = Parameter_Arrays.RJAC;
    n = std::min({n, rjac.extent(1), rjac.extent(2)});
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) rjac(i, j) = i == j ? Final_Variance : 0.0f;
}

// The shipped job in `folder`, its options edited, run with the final covariance given by hand;
// the files it leaves there.
std::map<std::string, std::string> Run_In(const fs::path& folder, const std::string& options,
                                          float variance) {
    const fs::path job = fs::path(EXAMPLES_DIR) / "lamno3";
    fs::create_directories(folder);
    std::string text = console_test::Read_File(job / "lamno3.zid");
    const std::string from =
        "   0   1   0   0   0   0\n!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
        "   0   0   1   0   0   0   1  12   0   0   1\n";
    EXPECT_NE(text.find(from), std::string::npos);
    if (text.find(from) != std::string::npos) text.replace(text.find(from), from.size(), options);
    console_test::Write_File(folder / "lamno3.zid", text);
    fs::copy_file(job / "LaMnO3_50k.gsas", folder / "LaMnO3_50k.gsas");
    const fs::path before = fs::current_path();
    fs::current_path(folder);
    Run_File_Names(0) = "lamno3";
    Engine_Error = false;
    Final_Variance = variance;
    Before_Final_Report = Give_Final_Covariance;
    EXPECT_NO_THROW(Run_Job(0));
    Before_Final_Report = nullptr;
    quarnel::runtime::Close_All_Units();
    fs::current_path(before);
    return console_test::Folder_Files(folder);
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string w;
    for (const char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!w.empty()) words.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    if (!w.empty()) words.push_back(w);
    return words;
}

bool Plain_Number(const std::string& w, double& x) {
    if (w.empty() || w.find_first_not_of("0123456789.+-Ee") != std::string::npos) return false;
    char* end = nullptr;
    x = std::strtod(w.c_str(), &end);
    return end == w.c_str() + w.size();
}

// Where the two words differ, what they hold: `known` the word of the run whose variances are
// positive, `unknown` the other's. Empty when the pair is a standard deviation and its
// not-available form; otherwise what is wrong.
std::string Deviation_Pair(const std::string& known, const std::string& unknown) {
    // The common beginning and end (a value and its parenthesis around the deviation).
    std::size_t head = 0;
    while (head < known.size() && head < unknown.size() && known[head] == unknown[head]) ++head;
    std::size_t tail = 0;
    while (tail < known.size() - head && tail < unknown.size() - head &&
           known[known.size() - 1 - tail] == unknown[unknown.size() - 1 - tail])
        ++tail;
    const std::string k = known.substr(head, known.size() - head - tail);
    const std::string u = unknown.substr(head, unknown.size() - head - tail);
    double x = 0.0;
    if (u == "(n/a)" || u == "n/a" || u == "(n/a" || u == "n/a)") {
        // The figure it stands for: digits of a deviation, never negative.
        const std::string digits = k.substr(k.find_first_not_of('('));
        if (Plain_Number(digits.substr(0, digits.find(')')), x) && x >= 0.0) return {};
        return "not a deviation where '" + unknown + "' stands: '" + known + "'";
    }
    // A structure file's value with its deviation in parentheses, and the value alone.
    const std::size_t open = known.find('(');
    if (open != std::string::npos && known.back() == ')' &&
        unknown.find('(') == std::string::npos) {
        double value = 0.0, alone = 0.0;
        const std::string inside = known.substr(open + 1, known.size() - open - 2);
        const bool digits =
            !inside.empty() && inside.find_first_not_of("0123456789") == std::string::npos;
        if (digits && Plain_Number(known.substr(0, open), value) && Plain_Number(unknown, alone)) {
            // The two agree to the decimals of the shorter one.
            const auto decimals_of = [](const std::string& w) {
                const std::size_t point = w.find('.');
                return point == std::string::npos ? 0 : static_cast<int>(w.size() - point - 1);
            };
            const int decimals = std::min(decimals_of(known.substr(0, open)), decimals_of(unknown));
            if (std::fabs(value - alone) <= 0.5 * std::pow(10.0, -decimals) + 1.0e-12) return {};
        }
    }
    return "'" + known + "' became '" + unknown + "'";
}

// Lines that tell when the run ran or how long it took.
bool Clock_Line(const std::string& line) {
    for (const char* mark :
         {"Date", "Time", "CPU", "finished at", "_audit_creation_date", "seconds", "minutes"})
        if (line.find(mark) != std::string::npos) return true;
    return false;
}

struct Compared {
    int deviations = 0;
    std::vector<std::string> faults;
};

// Two numbers of a control file that hold one value, the unknown run's to more digits: the
// control file writes a refined value to the digits its deviation needs, and one without a
// deviation to some seven significant digits, so where the deviations are not known the values
// keep more of their digits. They agree to the last digit of the known run's word.
bool Same_Value_To_Its_Digits(const std::string& known, const std::string& unknown) {
    double a = 0.0, b = 0.0;
    if (!Plain_Number(known, a) || !Plain_Number(unknown, b)) return false;
    const std::size_t e = known.find_first_of("Ee");
    const std::string mantissa = known.substr(0, e);
    const std::size_t point = mantissa.find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
    const int exponent = e == std::string::npos ? 0 : std::atoi(known.c_str() + e + 1);
    const double place = std::pow(10.0, exponent - decimals);
    return std::fabs(a - b) <= 0.5 * place * (1.0 + 1.0e-6) + 1.0e-6 * std::fabs(b);
}

// `control_file`: the files compared are the control file the runs wrote (see above).
Compared Compare_Outputs(const std::string& known, const std::string& unknown,
                         bool control_file = false) {
    Compared c;
    const std::vector<std::string> a = console_test::Console_Capture::split_lines(known);
    const std::vector<std::string> b = console_test::Console_Capture::split_lines(unknown);
    if (a.size() != b.size()) {
        c.faults.push_back("lines " + std::to_string(a.size()) + " and " +
                           std::to_string(b.size()));
        return c;
    }
    const auto pair = [&](std::size_t i, const std::string& wa, const std::string& wb) {
        if (control_file && Same_Value_To_Its_Digits(wa, wb)) return;
        const std::string fault = Deviation_Pair(wa, wb);
        if (fault.empty()) {
            ++c.deviations;
        } else {
            c.faults.push_back("line " + std::to_string(i + 1) + ": " + fault + " in '" + b[i] +
                               "'");
        }
    };
    const auto bound = [](char ch) { return ch == ' ' || ch == '(' || ch == ')'; };
    const auto trimmed = [](std::string t) {
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i] || Clock_Line(a[i])) continue;
        if (a[i].size() == b[i].size()) {
            // Records of fixed columns: each stretch that differs, widened to its field in both
            // (blanks and parentheses bound a field).
            const std::string& x = a[i];
            const std::string& y = b[i];
            std::size_t k = 0;
            while (k < x.size()) {
                if (x[k] == y[k]) {
                    ++k;
                    continue;
                }
                std::size_t from = k, to = k;
                while (to < x.size() && (x[to] != y[to] || !(bound(x[to]) && bound(y[to])))) ++to;
                while (from > 0 && !bound(x[from - 1]) && !bound(y[from - 1])) --from;
                pair(i, trimmed(x.substr(from, to - from)), trimmed(y.substr(from, to - from)));
                k = to;
            }
            continue;
        }
        const std::vector<std::string> wa = Words(a[i]), wb = Words(b[i]);
        if (wa.size() != wb.size()) {
            c.faults.push_back("line " + std::to_string(i + 1) + ": '" + a[i] + "' / '" + b[i] +
                               "'");
            continue;
        }
        for (std::size_t k = 0; k < wa.size(); ++k)
            if (wa[k] != wb[k]) pair(i, wa[k], wb[k]);
    }
    return c;
}

// The job's output options: the parameter file (Rpa 1), the CIF set with the magnetic CIF of
// the moments (Rpa -1), the record of a sequential series (Rpa -3); the listing and the summary
// in each. The refinement analysis, whose expected Rp draws from the clock, is left out.
struct Case {
    const char* name;
    const char* rpa;
    std::vector<std::string> holding;  // files that must hold deviations
};

TEST(Unknown_Deviations, NoOutputShowsADeviationOfAVarianceThatIsNotPositive) {
    const Case cases[] = {
        {"parameter file", "1", {"lamno3.out", "lamno3.sum", "lamno3.rpa"}},
        {"CIF", "-1", {"lamno3.out", "lamno3.sum", "lamno3.cif", "lamno32.mcif"}},
        {"sequential record", "-3", {"lamno3.seq"}},
    };
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch("deviations.v1/runs.d");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string options = std::string("   0   1   0  ") + (c.rpa[0] == '-' ? "" : " ") +
                                    c.rpa +
                                    "   0   0\n!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n"
                                    "   0   0   1   0   0   0   1  12   0   0   0\n";
        const std::string tag = std::string("rpa") + c.rpa;
        const auto known = Run_In(fs::current_path() / (tag + ".known"), options, 1.0e-6f);
        const auto unknown = Run_In(fs::current_path() / (tag + ".unknown"), options, -4.0e-6f);
        std::vector<std::string> names;
        for (const auto& [name, text] : known) names.push_back(name);
        std::vector<std::string> other;
        for (const auto& [name, text] : unknown) other.push_back(name);
        EXPECT_EQ(names, other);
        for (const auto& [name, text] : known) {
            SCOPED_TRACE(name);
            const auto it = unknown.find(name);
            if (it == unknown.end()) continue;
            const Compared result =
                Compare_Outputs(text, it->second, fs::path(name).extension() == ".zid");
            EXPECT_TRUE(result.faults.empty())
                << result.faults.size() << " faults, the first: " << result.faults.front();
            if (std::find(c.holding.begin(), c.holding.end(), name) != c.holding.end()) {
                EXPECT_GT(result.deviations, 0);
            }
        }
        for (const std::string& name : c.holding) EXPECT_EQ(known.count(name), 1u) << name;
    }
}

}  // namespace
