// The indexing input file: name, header lines, value lines, observation lines and their order.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>

#include "frontend/program_options.h"
#include "ganterix.h"
#include "numerics/fixed_text.h"

namespace ganterix {

namespace {

// Reads one free-format statement of `count` values, going on to the next lines when a line
// holds fewer. False at the end of the file before the first value; a value of the wrong kind
// or the end of the file within the statement ends the run with the file error.
struct Statement_Reader {
    std::FILE* file;
    bool Read(std::vector<std::string>& values, std::size_t count, bool end_is_error) {
        values.clear();
        std::string line;
        while (values.size() < count) {
            if (!Read_Text_Line(file, line)) {
                if (values.empty() && !end_is_error) return false;
                Report_File_Error(job.input_name, job.line_counter);
            }
            for (const std::string& item : Free_Format_Items(line)) {
                if (values.size() < count) values.push_back(item);
            }
        }
        return true;
    }
};

float Real_Item(const std::string& text) {
    float value = 0;
    if (!Parse_Real(text, value)) Report_File_Error(job.input_name, job.line_counter);
    return value;
}

int Integer_Item(const std::string& text) {
    int value = 0;
    if (!Parse_Integer(text, value)) Report_File_Error(job.input_name, job.line_counter);
    return value;
}

[[noreturn]] void Stop_With(const std::string& message) {
    Print_Line(message);
    throw Program_Stop{failure_status};
}

}  // namespace

bool Read_Text_Line(std::FILE* file, std::string& line) {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > 256) line.resize(256);
    return any;
}

// Blank- or comma-separated items of a free-format line; an item that begins with "!" opens
// the comment that the workbench writes after the values.
std::vector<std::string> Free_Format_Items(const std::string& line) {
    std::vector<std::string> items;
    std::string item;
    for (char c : line + " ") {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!item.empty()) items.push_back(item);
            item.clear();
            continue;
        }
        if (item.empty() && c == '!') break;
        item.push_back(c);
    }
    if (!item.empty() && item[0] != '!') items.push_back(item);
    return items;
}

bool Parse_Real(const std::string& text, float& value) {
    std::string t = text;
    for (char& c : t)
        if (c == 'd' || c == 'D') c = 'e';
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return false;
    value = static_cast<float>(v);
    return true;
}

bool Parse_Integer(const std::string& text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0') return false;
    value = static_cast<int>(v);
    return true;
}

void Get_Input_File_Name() {
    if (!command_arguments.empty()) {
        std::string name(quarnel::Trimmed(command_arguments[0].substr(0, 256)));
        bool quoted = !name.empty() && (name.front() == '"' || name.back() == '"');
        if (quoted && name.size() >= 2) name = name.substr(1, name.size() - 2);
        // The input by its full name or its stem (the launcher's jobs are .gnx files).
        job.input_name = quarnel::frontend::Job_File(name, {".gnx"});
        return;
    }
    std::fputs(" => Please enter the name of the input file: ", stdout);
    std::fflush(stdout);
    std::string line;
    if (!std::getline(std::cin, line)) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    job.input_name =
        std::string(quarnel::Trimmed(line.substr(0, std::min<std::size_t>(256, line.size()))));
}

void Read_Indexing_Input(std::FILE* input) {
    std::string line;
    job.line_counter = 1;
    do {
        if (!Read_Text_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    } while (!line.empty() && line[0] == '#');
    job.line_counter = 2;
    if (!Read_Text_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    if (line.rfind("! INSTRM:", 0) == 0) {
        std::string value(quarnel::Trimmed(line.substr(line.find(':') + 1)));
        std::string field = std::string(
            quarnel::Trimmed(Left_Adjust(value.substr(0, std::min<std::size_t>(3, value.size())))));
        int code = 0;
        if (!field.empty() && !Parse_Integer(field, code))
            Report_File_Error(job.input_name, job.line_counter);
        job.instrument = code;
        ucp.Line("   . INSTRM:" + Fmt_I(job.instrument, 3));
        ++job.line_counter;
        if (!Read_Text_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    } else {
        job.instrument = -99;
        ucp.Line("   . INSTRM:" + Fmt_I(job.instrument, 3));
        std::rewind(input);
        job.line_counter = 1;
        if (!Read_Text_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    }
    if (line.rfind("! WAVE:", 0) == 0) {
        std::vector<std::string> items = Free_Format_Items(line.substr(line.find(':') + 1));
        if (items.size() < 3) Report_File_Error(job.input_name, job.line_counter);
        job.lambda1 = Real_Item(items[0]);
        job.lambda2 = Real_Item(items[1]);
        job.ratio = Real_Item(items[2]);
        job.wave_given = true;
        ucp.Line("   . WAVE:  " + (" " + Fmt_F(job.lambda1, 8, 5)) +
                 (" " + Fmt_F(job.lambda2, 8, 5)) + (" " + Fmt_F(job.ratio, 8, 5)));
        ++job.line_counter;
        if (!Read_Text_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    }
    // L1: the title.
    job.title = line.substr(0, std::min<std::size_t>(64, line.size()));
    job.title.resize(64, ' ');

    Statement_Reader reader{input};
    std::vector<std::string> v;
    ++job.line_counter;
    reader.Read(v, 8, true);
    int n_given = Integer_Item(v[0]);
    job.data_kind = Integer_Item(v[1]);
    job.search_cubic = Integer_Item(v[2]);
    job.search_tetragonal = Integer_Item(v[3]);
    job.search_hexagonal = Integer_Item(v[4]);
    job.search_orthorhombic = Integer_Item(v[5]);
    job.search_monoclinic = Integer_Item(v[6]);
    job.search_triclinic = Integer_Item(v[7]);
    if (job.data_kind < 1 || job.data_kind > 4)
        Stop_With(" ! ITYPE must be 1, 2, 3 or 4: line " + std::to_string(job.line_counter) +
                  " of the " + std::string(quarnel::Trimmed(job.input_name)) + " file");
    if (n_given > max_search_lines) {
        Print_Line(" Only the first 50 lines will be considered !");
        n_given = max_search_lines;
    }
    job.n_search = n_given;

    ++job.line_counter;
    reader.Read(v, 7, true);
    job.a_max = Real_Item(v[0]);
    job.b_max = Real_Item(v[1]);
    job.c_max = Real_Item(v[2]);
    job.v_min = Real_Item(v[3]);
    job.v_max_input = Real_Item(v[4]);
    job.beta_min = Real_Item(v[5]);
    job.beta_max = Real_Item(v[6]);

    ++job.line_counter;
    reader.Read(v, 4, true);
    job.wavelength = Real_Item(v[0]);
    job.mol_weight = Real_Item(v[1]);
    job.density = Real_Item(v[2]);
    job.density_err = Real_Item(v[3]);
    if (job.a_max <= 1e-5f) job.a_max = 25;
    if (job.b_max <= 1e-5f) job.b_max = 25;
    if (job.c_max <= 1e-5f) job.c_max = 25;
    if (job.v_max_input <= 1e-5f) job.v_max_input = 2500;
    if (job.beta_min <= 1e-5f) job.beta_min = 90;
    if (job.beta_max <= 1e-5f) job.beta_max = 125;
    if (job.wavelength <= 1e-5f) job.wavelength = 1.540598f;
    if (!job.wave_given) {
        job.lambda1 = job.lambda2 = job.wavelength;
        job.ratio = 1.0f;
    }
    ucp.Line(
        "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift "
        "      M(N)       F(N)       N     IMP");
    ucp.Line(Repeat('-', 125));

    // L5: tolerances and options, by the number of its items.
    job.n_imp = 0;
    job.zero_search = 0;
    job.zero_refine = 0;
    job.extra_columns = 0;
    ++job.line_counter;
    if (!Read_Text_Line(input, line)) Report_File_Error(job.input_name, job.line_counter);
    std::string text = line.substr(0, line.find('!'));
    std::string counted = text;
    int items = Count_Line_Items(counted);
    if (items < 2) {
        listing.Line("  ERROR IN READING !");
        Stop_With("  ERROR IN READING !");
    }
    if (items == 4 || items > 7) Report_File_Error(job.input_name, job.line_counter);
    std::vector<std::string> values = Free_Format_Items(text);
    if (static_cast<int>(values.size()) < items)
        Report_File_Error(job.input_name, job.line_counter, &line);
    float eps_given = 0, fom = 0;
    int option = 0;
    auto real_at = [&](int i) {
        float x = 0;
        if (!Parse_Real(values[i], x)) Report_File_Error(job.input_name, job.line_counter, &line);
        return x;
    };
    auto integer_at = [&](int i) {
        int x = 0;
        if (!Parse_Integer(values[i], x))
            Report_File_Error(job.input_name, job.line_counter, &line);
        return x;
    };
    eps_given = real_at(0);
    fom = real_at(1);
    if (items == 3) job.extra_columns = integer_at(2);
    if (items >= 5) {
        job.n_imp = integer_at(2);
        job.zero_search = real_at(3);
        job.zero_refine = integer_at(4);
    }
    if (items == 6) job.extra_columns = integer_at(5);
    if (items == 7) {
        option = integer_at(5);
        job.extra_columns = integer_at(6);
    }
    job.extended_search = option == 0 ? 0 : 1;
    if (job.extra_columns < 0 || job.extra_columns > 2)
        Stop_With(" ! ISUP must be 0, 1 or 2: line " + std::to_string(job.line_counter) +
                  " of the " + std::string(quarnel::Trimmed(job.input_name)) + " file");
    float z = std::fabs(job.zero_search);
    if ((z > 0.5f && z < 0.99999f) || z > 1.00001f)
        Stop_With("  Error in reading : too big value for zero ! ");
    if (z <= 5e-6f) {
        job.zero_mode = 0;
        job.zero_shift = 0;
    } else if (z <= 0.5f) {
        job.zero_mode = 2;
        job.zero_shift = job.zero_search;
    } else {
        job.zero_mode = Nint(job.zero_search);
        job.zero_shift = 0;
    }
    job.unindexed_limit = std::abs(job.n_imp) + 1;
    job.unindexed_limit_max = job.unindexed_limit;
    job.fom_min = fom <= 1e-5f ? 10.0f : fom;
    job.eps = eps_given;

    Read_Observation_Lines(input);
    Sort_Observations();
}

void Read_Observation_Lines(std::FILE* input) {
    const bool per_line = std::fabs(job.eps - 1.0f) <= 1e-5f;
    const std::size_t count = 1 + (per_line ? 1 : 0) + static_cast<std::size_t>(job.extra_columns);
    Statement_Reader reader{input};
    std::vector<std::string> v;
    int n = 0;
    job.err_max = 0;
    const float w = job.wavelength;
    const float r2d = 180.0f / job.pi;
    while (true) {
        ++job.line_counter;
        // Blank lines between observations are skipped.
        if (!reader.Read(v, count, false)) break;
        if (n == max_lines)
            Stop_With(" ! More than 150 observation lines: line " +
                      std::to_string(job.line_counter) + " of the " +
                      std::string(quarnel::Trimmed(job.input_name)) + " file");
        ++n;
        std::size_t i = 0;
        job.d_obs[n] = Real_Item(v[i++]);
        job.raw_position[n] = job.d_obs[n];
        if (per_line) job.d_err[n] = Real_Item(v[i++]);
        if (job.extra_columns >= 1) job.column3[n] = Real_Item(v[i++]);
        if (job.extra_columns >= 2) job.column4[n] = Real_Item(v[i++]);
        if (per_line) {
            float e = 0, x = job.d_obs[n], err = job.d_err[n];
            switch (job.data_kind) {
                case 1:
                    e = 2 * err;
                    break;
                case 2:
                    e = err;
                    break;
                case 3:
                    e = r2d * 2 * w * err / (x * std::sqrt(4 * x * x - w * w));
                    break;
                default:
                    e = r2d * 2 * w * err / std::sqrt(x * (4 - w * w * x));
                    break;
            }
            job.err_max = std::max(job.err_max, e + 0.015f);
        }
    }
    job.n_read = job.raw_count = n;
    if (!per_line) {
        if (job.eps <= 1e-5f) job.eps = 0.03f * w / 1.540598f;
        job.err_max = job.eps + 0.015f;
        const float dtheta = job.eps / 2 * job.pi / 180.0f;
        const float eps = job.eps;
        for (int k = 1; k <= n; ++k) {
            float x = job.d_obs[k];
            switch (job.data_kind) {
                case 1:
                    job.d_err[k] = eps / 2;
                    break;
                case 2:
                    job.d_err[k] = eps;
                    break;
                case 3:
                    job.d_err[k] = x * std::sqrt(4 * x * x - w * w) / w * dtheta;
                    break;
                default:
                    job.d_err[k] = 2 * std::sqrt(x * (4 - w * w * x)) / w * dtheta;
                    break;
            }
        }
        if (job.data_kind != 2) job.eps = eps / 2;
    }
}

void Sort_Observations() {
    const bool decreasing = job.data_kind == 3;
    auto before = [&](float x, float y) { return decreasing ? x > y : x < y; };
    int count = job.n_read;
    bool ordered = true;
    for (int i = 2; i <= count; ++i)
        if (!before(job.d_obs[i - 1], job.d_obs[i])) ordered = false;
    if (!ordered) {
        for (int i = 1; i <= count - 1; ++i) {
            for (int j = i + 1; j <= count; ++j) {
                while (j <= count && job.d_obs[j] == job.d_obs[i]) {
                    job.d_obs[j] = job.d_obs[count];
                    job.d_err[j] = job.d_err[count];
                    --count;
                    if (j > count) break;
                }
                if (j > count) break;
                if (before(job.d_obs[j], job.d_obs[i])) {
                    std::swap(job.d_obs[i], job.d_obs[j]);
                    std::swap(job.d_err[i], job.d_err[j]);
                }
            }
        }
        job.n_read = count;
    }
    job.n_search = std::min(job.n_search, job.n_read);
    if (job.n_search < 5 || job.n_read < 5)
        Stop_With(" ! At least 5 observation lines are needed (N and the lines of the " +
                  std::string(quarnel::Trimmed(job.input_name)) + " file)");
}

}  // namespace ganterix
