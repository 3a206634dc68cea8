// The inventory of the numbers the raw-data module reads: every numeric field of every reader of
// the module. The numors of the K7R, M3T (its three layouts), P6V, S9 and X52 powder readers, of
// the X52 reader into named lists and of the W7, H63, Z37 and J26 single-crystal readers (the
// count line and every F, I and J value of every block each reads), the detector calibration
// files of K7R, P6V, S9 and X52, and the current-instrument file: each field written with every
// damaged form of a number (tests/support/number_forms.h) is refused with the file and the line,
// each valid form is read as its plain value where the format allows it, and what the formats
// design (fields by their columns, D exponents, blank fields, lists) holds. Counts beyond what
// the file holds are refused before anything is allocated for them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numor_writer.h"
#include "rawdata/current_instrument.h"
#include "rawdata/detector_calibration.h"
#include "rawdata/numor_blocks.h"
#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_sums.h"
#include "rawdata/sxtal_readers.h"
#include "support/number_fields.h"
#include "support/number_forms.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
using number_fields::Refused;
using numor_test::Field_Span;
using numor_test::head_a;
using numor_test::Numor_Writer;
namespace fs = std::filesystem;

// A folder whose path holds dots, as users' folders do.
fs::path folder() {
    static const fs::path dir = [] {
        fs::path d = test_support::Scratch_Path("raw.numbers") / "v1.2";
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::string write(const std::string& name, const std::vector<std::string>& lines) {
    const fs::path file = folder() / name;
    std::ofstream out(file, std::ios::binary);
    for (const std::string& l : lines) out << l << '\n';
    return file.string();
}

// The module's refusal of a number: the readers' words with the file after the line, the
// message whole.
std::string In_File(std::string refusal, int line, const std::string& file) {
    const std::string at = "in line " + std::to_string(line);
    if (!file.empty()) refusal.insert(refusal.find(at) + at.size(), " of " + file);
    return std::string(Trimmed(refusal));
}
std::string Cut(const std::string& message) {
    return std::string(Trimmed(message));
}

// Every damaged form, and the valid forms with an uncertainty, which no field of these files
// writes: all refused wherever a number is read.
std::vector<std::string> Refused_Forms(bool lists = false) {
    std::vector<std::string> forms;
    for (const std::string& d : number_forms::Damaged)
        if (!lists || d != "1,5") forms.push_back(d);
    for (const auto& v : number_forms::Valid_Forms)
        if (v.has_uncertainty) forms.push_back(v.text);
    return forms;
}
Refused Why_Refused(const std::string& form) {
    return form == "nan" || form == "inf" || form == "1e400" ? Refused::Not_Finite
                                                             : Refused::Not_A_Number;
}

// ---------------------------------------------------------------------------------------------
// Numors of every reader

std::vector<long long> ints_of(int n, std::initializer_list<std::pair<int, long long>> set) {
    std::vector<long long> v(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) v[static_cast<std::size_t>(k - 1)] = 10 * k + 1;
    for (auto [k, x] : set) v[static_cast<std::size_t>(k - 1)] = x;
    return v;
}
// Reals k + 0.25 (none of them 0, so that a value read can be told from one left unset).
std::vector<double> reals_of(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 1; k <= n; ++k) v[static_cast<std::size_t>(k - 1)] = k + 0.25;
    return v;
}
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}
std::vector<long long> counts_of(int n, long long base) {
    std::vector<long long> v;
    for (int k = 1; k <= n; ++k) v.push_back(base + k);
    return v;
}

Numor_Writer K7R() {
    Numor_Writer w;
    w.R(54321);
    w.A(head_a("K7R", "user", "25-Dec-26 10:00"));
    w.A("Nickel powder at 300 K");
    w.S();
    w.F(reals_of(50));
    w.I(ints_of(31, {{5, 2}, {7, 2}, {24, 25}}));
    std::vector<long long> frames;
    for (int f = 1; f <= 2; ++f) {
        frames.insert(frames.end(), {1000 + f, 2000 + 10 * f, 10000 + 100 * f, 7});
        for (long long c : counts_of(25, 100 * f)) frames.push_back(c);
    }
    w.I(frames);
    return w;
}

Numor_Writer M3T(char layout) {
    Numor_Writer w;
    w.R(102600);
    w.A(head_a("M3T", "lab", "01-Jan-27"));
    w.A("Quartz");
    w.S();
    if (layout == 'A') {
        w.F(reals_of(50));
        w.F({1500.0, 4000.0, 12345.0, 5000.0, 6000.0});
        w.I(ints_of(31, {{5, 2}, {24, 6}}));
        w.I(counts_of(6, 40));
    } else if (layout == 'B') {
        w.F(reals_of(48));
        w.I(ints_of(8, {}));
        std::vector<long long> v = {4000, 30000, 12000};
        for (long long c : counts_of(6, 40)) v.push_back(c);
        w.I(v);
    } else {
        w.F(reals_of(18));
        w.F({41.5, 42.5, 43.5, 44.5});
        w.I(ints_of(8, {}));
    }
    return w;
}

Numor_Writer P6V() {
    Numor_Writer w;
    w.R(7777);
    w.A(head_a("P6V", "user", "02-Jan-27"));
    w.A(pad("Garnet at 2 K", 72) + "2theta");
    w.I(ints_of(31, {{5, 1}, {7, 2}, {24, 4}}));
    w.F(reals_of(50));
    for (int f = 1; f <= 2; ++f) {
        w.F({1000.0 * f, 500.0 + f, 70.0 * f, 2500.0 * f});
        w.I(counts_of(4, 10 * f));
    }
    return w;
}

Numor_Writer S9() {
    Numor_Writer w;
    w.R(8888);
    w.A(head_a("S9", "user", "03-Jan-27"));
    w.A("Title: Iron Subtitle");
    w.F(reals_of(39));
    w.F({4.25, 4.5, 4.75});
    for (int d = 1; d <= 9; ++d) w.I(counts_of(64, 100 * d));
    return w;
}

Numor_Writer X52() {
    Numor_Writer w;
    w.R(12345);
    w.A(head_a("X52", "user", "date"));
    w.A(pad("Title : Si powder\tLocal contact: me\tSAMPLE             : Si\t", 240));
    w.S();
    w.F(reals_of(5), {"header", "a1              a2              a3              wave"});
    for (int k = 2; k <= 4; ++k) w.F({k + 0.5});
    w.F(reals_of(52));
    w.F(reals_of(5));
    w.J(counts_of(16, 300));
    return w;
}

// The single-crystal numors: the header blocks, then per frame an F block of time, monitor,
// total and the angles, and an I block of counts; J26 frames each behind a "SSSSSSSSSS" line.
Numor_Writer Sxtal(const std::string& instrument) {
    const bool j26 = instrument == "J26";
    const int angles = j26 ? 2 : 3;
    Numor_Writer w;
    w.R(1234);
    w.A(pad(instrument, 4) + "user      28-Dec-26 09:00");
    w.A(pad("YMn2O5 at 10 K", 72) + "omega");
    w.I(ints_of(31, {{2, 2}, {5, angles}, {7, 2}, {24, 4}}));
    w.F(reals_of(50));
    for (int f = 1; f <= 2; ++f) {
        if (j26) w.mark('S');
        std::vector<double> v{100.0 * f, 1000.0 + f, 50.0 * f};
        for (int k = 1; k <= angles; ++k) v.push_back(1000.0 * (f + k));
        w.F(v);
        w.I(counts_of(4, 10 * f));
    }
    return w;
}

// A reader of the module: its sample numor, the blocks it reads ("F2" the second F block of the
// file) and the call that reads the file into the record.
template <class Record>
struct Numor_Reader {
    std::string name;
    Numor_Writer numor;
    std::string blocks;
    std::function<void(const std::string&, Record&)> read;
};

bool Reads(const std::string& blocks, const Field_Span& s) {
    std::istringstream in(blocks);
    for (std::string b; in >> b;)
        if (b[0] == s.block && std::stoi(b.substr(1)) == s.occurrence) return true;
    return false;
}

std::function<void(const std::string&, Powder_Numor_Record&)> Powder(const std::string& name) {
    return [name](const std::string& file, Powder_Numor_Record& r) {
        Load_Powder_Numor(file, name, r);
    };
}
std::function<void(const std::string&, Sxtal_Numor_Record&)> Single(const std::string& name) {
    return
        [name](const std::string& file, Sxtal_Numor_Record& r) { Load_Sxtal_Numor(file, name, r); };
}

std::vector<Numor_Reader<Powder_Numor_Record>> Powder_Readers() {
    return {
        {"K7R", K7R(), "R1 A1 A2 F1 I1 I2", Powder("K7R")},
        {"M3T-A", M3T('A'), "R1 A1 A2 I1 F1 F2 I2", Powder("M3T")},
        {"M3T-B", M3T('B'), "R1 A1 A2 I1 F1 I2", Powder("M3T")},
        {"M3T-C", M3T('C'), "R1 A1 A2 I1 F1 F2", Powder("M3T")},
        {"P6V", P6V(), "R1 A1 A2 I1 F1 F2 I2 F3 I3", Powder("P6V")},
        {"S9", S9(), "R1 A1 A2 F1 F2 I1 I2 I3 I4 I5 I6 I7 I8 I9", Powder("S9")},
        {"X52", X52(), "R1 A1 A2 F1 F5 F6 J1", Powder("X52")},
    };
}
std::vector<Numor_Reader<Sxtal_Numor_Record>> Sxtal_Readers() {
    std::vector<Numor_Reader<Sxtal_Numor_Record>> readers;
    for (const char* name : {"W7", "H63", "Z37", "J26"})
        readers.push_back({name, Sxtal(name), "R1 A1 A2 I1 F1 F2 I2 F3 I3", Single(name)});
    return readers;
}
Numor_Reader<Numor_Lists_Record> Lists_Reader() {
    return {"X52 lists", X52(), "R1 A1 A2 F1 F2 F3 F4 F5 F6 J1", Read_Numor_Lists_X52};
}

// The numor's lines with the number at `s` written as `number`, right-aligned in its columns.
std::vector<std::string> Damaged(const Numor_Writer& w, const Field_Span& s,
                                 const std::string& number) {
    std::vector<std::string> lines = w.lines;
    std::string& line = lines[static_cast<std::size_t>(s.line - 1)];
    line.resize(std::max(line.size(), static_cast<std::size_t>(s.column + s.width)), ' ');
    line.replace(static_cast<std::size_t>(s.column), static_cast<std::size_t>(s.width),
                 std::string(static_cast<std::size_t>(s.width) - number.size(), ' ') + number);
    return lines;
}

bool Integer_Field(const Field_Span& s) {
    return s.count || s.block != 'F';
}

// Every number of every block each reader reads, each once damaged, the forms taken in turn so
// that the fields together meet every form: the read fails with the refusal of the word, which
// names the file and the line.
template <class Record>
void Sweep(const Numor_Reader<Record>& reader, const std::vector<std::string>& forms,
           std::size_t& next, int& fields) {
    SCOPED_TRACE(reader.name);
    const std::string good = write(reader.name, reader.numor.lines);
    Record record{};
    reader.read(good, record);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    for (const Field_Span& s : reader.numor.spans) {
        if (!Reads(reader.blocks, s)) continue;
        const std::string& form = forms[next++ % forms.size()];
        const std::vector<std::string> lines = Damaged(reader.numor, s, form);
        const std::string& text = lines[static_cast<std::size_t>(s.line - 1)];
        SCOPED_TRACE("line " + std::to_string(s.line) + ": " + text);
        const std::string file = write(reader.name, lines);
        Record r{};
        reader.read(file, r);
        ++fields;
        ASSERT_TRUE(Instrm_Data_Error) << "taken";
        EXPECT_EQ(Instrm_Data_Error_Text,
                  In_File(number_fields::Refusal(form, s.line, Trimmed(text), Why_Refused(form)),
                          s.line, file));
    }
}

TEST(RawNumberFields, EveryNumberOfEveryNumorReaderIsReadWholeOrRefusedWithItsLine) {
    const std::vector<std::string> forms = Refused_Forms();
    std::size_t next = 0;
    int fields = 0;
    for (const auto& reader : Powder_Readers()) Sweep(reader, forms, next, fields);
    for (const auto& reader : Sxtal_Readers()) Sweep(reader, forms, next, fields);
    Sweep(Lists_Reader(), forms, next, fields);
    EXPECT_GT(fields, 1500);
}

// ---------------------------------------------------------------------------------------------
// The fields the readers take, with every form: the valid ones read as their plain values

template <class Record>
struct Taken_Field {
    char block;
    int occurrence;
    int index;  // of the block's values, or of the count line's fields when `count`
    std::function<double(const Record&)> value;
    double scale = 1.0;  // what the reader makes of the file's value (thousandths to units)
    bool count = false;
};

template <class Record>
void Check_Taken(const Numor_Reader<Record>& reader, const std::vector<Taken_Field<Record>>& rows) {
    SCOPED_TRACE(reader.name);
    for (const Taken_Field<Record>& row : rows) {
        const Field_Span* span = nullptr;
        for (const Field_Span& s : reader.numor.spans)
            if (s.block == row.block && s.occurrence == row.occurrence && s.index == row.index &&
                s.count == row.count)
                span = &s;
        ASSERT_NE(span, nullptr) << row.block << row.occurrence << " #" << row.index;
        const std::string& written = reader.numor.lines[static_cast<std::size_t>(span->line - 1)];
        const std::string good(Trimmed_Both(std::string_view(written).substr(
            static_cast<std::size_t>(span->column), static_cast<std::size_t>(span->width))));
        number_fields::Field<Record> field{span->line, "",        good,
                                           0.0,        row.value, Integer_Field(*span)};
        for (const auto& [number, why] : number_fields::Forms_Of(field)) {
            if (number.size() > static_cast<std::size_t>(span->width)) continue;
            const std::vector<std::string> lines = Damaged(reader.numor, *span, number);
            const std::string& text = lines[static_cast<std::size_t>(span->line - 1)];
            SCOPED_TRACE(row.block + std::to_string(row.occurrence) + " #" +
                         std::to_string(row.index) + ", line " + std::to_string(span->line) + ": " +
                         text);
            const std::string file = write(reader.name, lines);
            Record r{};
            reader.read(file, r);
            if (why) {
                EXPECT_EQ(Instrm_Data_Error_Text,
                          In_File(number_fields::Refusal(number, span->line, Trimmed(text), *why),
                                  span->line, file));
                continue;
            }
            ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
            const double want = number_fields::Plain_Value(number) * row.scale;
            EXPECT_NEAR(row.value(r), want, 1e-6 * std::max(1.0, std::abs(want)));
        }
    }
}

using Powder_Field = Taken_Field<Powder_Numor_Record>;
using P = Powder_Numor_Record;

// The header values every powder reader takes from its F and I blocks.
std::vector<Powder_Field> Temperatures(int first) {
    return {{'F', 1, first, [](const P& r) { return r.t_setpoint; }},
            {'F', 1, first + 1, [](const P& r) { return r.t_regulation; }},
            {'F', 1, first + 2, [](const P& r) { return r.t_sample; }}};
}

TEST(RawNumberFields, PowderReadersTakeEachFieldWhole) {
    const auto numor = [](const P& r) { return r.numor; };
    const auto wave = [](const P& r) { return r.wavelength; };
    const auto frame = [](int row, int f) {
        return [row, f](const P& r) { return r.frame_values(row, f); };
    };
    const auto count = [](int c, int f) { return [c, f](const P& r) { return r.counts(c, f); }; };
    const std::vector<Numor_Reader<P>> readers = Powder_Readers();
    std::vector<std::vector<Powder_Field>> rows(readers.size());
    // K7R: the header and the frames of I block 2 (monitor, time in ms, 2-theta in millidegrees,
    // counts).
    rows[0] = {{'R', 1, 1, numor, 1.0, true},
               {'I', 1, 4, [](const P& r) { return r.principal_angle; }},
               {'I', 1, 7, [](const P& r) { return r.n_frames; }},
               {'I', 1, 24, [](const P& r) { return r.n_counts; }},
               {'F', 1, 18, wave},
               {'F', 1, 49, [](const P& r) { return r.voltmeter; }},
               {'F', 1, 50, [](const P& r) { return r.magnetic_field; }},
               {'I', 2, 1, frame(2, 1)},
               {'I', 2, 2, frame(1, 1), 0.001},
               {'I', 2, 32, frame(3, 2), 0.001},
               {'I', 2, 58, count(25, 2)}};
    // M3T A: the header integers and reals, the frame of F block 2, the counts of I block 2.
    rows[1] = {{'I', 1, 9, [](const P& r) { return r.calc_angle_type; }},
               {'I', 1, 25, [](const P& r) { return r.aux_ints[0]; }},
               {'F', 1, 7, [](const P& r) { return r.scan_start; }},
               {'F', 1, 18, wave},
               {'F', 2, 1, [](const P& r) { return r.time; }, 0.001},
               {'F', 2, 2, [](const P& r) { return r.monitor; }},
               {'F', 2, 3, frame(3, 1)},
               {'F', 2, 5, frame(5, 1), 0.001},
               {'I', 2, 6, count(6, 1)}};
    // M3T B: monitor, time and start lead I block 2.
    rows[2] = {{'I', 1, 8, [](const P& r) { return r.aux_ints[0]; }},
               {'F', 1, 18, wave},
               {'I', 2, 1, [](const P& r) { return r.monitor; }},
               {'I', 2, 2, [](const P& r) { return r.time; }, 0.001},
               {'I', 2, 3, [](const P& r) { return r.scan_start; }, 0.001},
               {'I', 2, 9, count(6, 1)}};
    // M3T C: monitor, time and start in F block 1, the counts as the reals of F block 2.
    rows[3] = {{'F', 1, 1, [](const P& r) { return r.monitor; }},
               {'F', 1, 2, [](const P& r) { return r.time; }},
               {'F', 1, 3, [](const P& r) { return r.scan_start; }},
               {'F', 1, 18, wave},
               {'F', 2, 4, count(4, 1)}};
    // P6V: the scan of F block 1 and the frames.
    rows[4] = {{'I', 1, 5, [](const P& r) { return r.n_angles; }},
               {'F', 1, 36, [](const P& r) { return r.scan_start; }},
               {'F', 1, 37, [](const P& r) { return r.scan_step; }},
               {'F', 1, 38, [](const P& r) { return r.scan_width; }},
               {'F', 3, 1, frame(1, 2), 0.001},
               {'F', 3, 4, frame(4, 2), 0.001},
               {'I', 3, 4, count(4, 2)}};
    // S9: F block 1 as it stands, the temperatures of F block 2, the counts of the banks.
    rows[5] = {{'F', 1, 1, [](const P& r) { return r.monitor; }},
               {'F', 1, 2, frame(1, 1)},
               {'F', 1, 5, wave},
               {'F', 1, 11, frame(3, 1)},
               {'F', 1, 12, [](const P& r) { return r.scan_start; }},
               {'F', 1, 36, frame(9, 1)},
               {'F', 2, 1, [](const P& r) { return r.t_sample; }},
               {'F', 2, 3, [](const P& r) { return r.t_setpoint; }},
               {'I', 9, 64, count(64, 9)}};
    // X52: wavelength, monitor and time, temperatures and start, the counts of its J block.
    rows[6] = {{'F', 1, 4, wave},
               {'F', 5, 51, [](const P& r) { return r.monitor; }},
               {'F', 5, 52, [](const P& r) { return r.time; }},
               {'F', 6, 5, [](const P& r) { return r.scan_start; }},
               {'J', 1, 16, count(16, 1)}};
    for (const Powder_Field& t : Temperatures(46)) {
        rows[0].push_back(t);
        rows[1].push_back(t);
        rows[4].push_back(t);
    }
    for (const Powder_Field& t : Temperatures(15)) rows[3].push_back(t);
    for (Powder_Field t : Temperatures(2)) {
        t.occurrence = 6;
        rows[6].push_back(t);
    }
    for (std::size_t k = 0; k < readers.size(); ++k) Check_Taken(readers[k], rows[k]);
}

TEST(RawNumberFields, SingleCrystalReadersTakeEachFieldWhole) {
    using S = Sxtal_Numor_Record;
    std::vector<Taken_Field<S>> rows = {
        {'R', 1, 1, [](const S& r) { return r.numor; }, 1.0, true},
        {'I', 1, 4, [](const S& r) { return r.principal_angle; }},
        {'I', 1, 5, [](const S& r) { return r.n_angles; }},
        {'I', 1, 7, [](const S& r) { return r.n_frames; }},
        {'I', 1, 9, [](const S& r) { return r.calc_angle_type; }},
        {'I', 1, 24, [](const S& r) { return r.n_counts; }},
        {'I', 1, 31, [](const S& r) { return r.aux_ints[6]; }},
        {'F', 1, 18, [](const S& r) { return r.wavelength; }},
        {'F', 1, 30, [](const S& r) { return r.aux_real_30; }},
        {'F', 1, 43, [](const S& r) { return r.coupling_factor; }},
        {'F', 1, 49, [](const S& r) { return r.voltmeter; }},
        {'F', 1, 50, [](const S& r) { return r.magnetic_field; }},
        {'F', 2, 1, [](const S& r) { return r.frame_values(1, 1); }, 0.001},
        {'F', 2, 2, [](const S& r) { return r.frame_values(2, 1); }},
        {'F', 2, 3, [](const S& r) { return r.frame_values(3, 1); }},
        {'F', 3, 5, [](const S& r) { return r.frame_values(5, 2); }, 0.001},
        {'I', 2, 1, [](const S& r) { return r.counts(1, 1); }},
        {'I', 3, 4, [](const S& r) { return r.counts(4, 2); }},
    };
    // The reflection range, the angles, the UB matrix and the scan, in the order of F block 1.
    const std::vector<std::pair<int, std::function<double(const S&)>>> header = {
        {1, [](const S& r) { return r.hkl_min[0]; }},
        {3, [](const S& r) { return r.hkl_min[2]; }},
        {4, [](const S& r) { return r.angles[0]; }},
        {8, [](const S& r) { return r.angles[4]; }},
        {9, [](const S& r) { return r.ub[0][0]; }},
        {12, [](const S& r) { return r.ub[1][0]; }},
        {17, [](const S& r) { return r.ub[2][2]; }},
        {22, [](const S& r) { return r.hkl_max[0]; }},
        {27, [](const S& r) { return r.delta_hkl[2]; }},
        {36, [](const S& r) { return r.scan_start; }},
        {37, [](const S& r) { return r.scan_step; }},
        {38, [](const S& r) { return r.scan_width; }},
        {39, [](const S& r) { return r.preset; }},
        {46, [](const S& r) { return r.t_setpoint; }},
        {47, [](const S& r) { return r.t_regulation; }},
        {48, [](const S& r) { return r.t_sample; }},
    };
    for (const auto& [k, value] : header) rows.push_back({'F', 1, k, value});
    for (const auto& reader : Sxtal_Readers()) Check_Taken(reader, rows);
}

TEST(RawNumberFields, ListsReaderTakesEachFieldWhole) {
    using L = Numor_Lists_Record;
    Check_Taken<L>(Lists_Reader(),
                   {{'R', 1, 1, [](const L& r) { return r.numor; }, 1.0, true},
                    {'F', 1, 4, [](const L& r) { return r.f1_list.values(4); }},
                    {'F', 3, 1, [](const L& r) { return r.f3_list.values(1); }},
                    {'F', 5, 52, [](const L& r) { return r.f5_list.values(52); }},
                    {'F', 6, 5, [](const L& r) { return r.f6_list.values(5); }},
                    {'J', 1, 9, [](const L& r) { return r.counts_list.values(9); }}});
}

// ---------------------------------------------------------------------------------------------
// Text beyond the 80 columns of the lines that hold fields

// What a reader took from a numor, for telling two readings apart.
std::vector<double> Values_Of(const Powder_Numor_Record& r) {
    std::vector<double> v{double(r.numor), r.wavelength,       r.monitor,         r.time,
                          r.t_sample,      double(r.n_counts), double(r.n_frames)};
    v.insert(v.end(), r.counts.begin(), r.counts.end());
    v.insert(v.end(), r.frame_values.begin(), r.frame_values.end());
    return v;
}
std::vector<double> Values_Of(const Sxtal_Numor_Record& r) {
    std::vector<double> v{double(r.numor), r.wavelength, r.preset, double(r.n_counts),
                          double(r.n_frames)};
    v.insert(v.end(), r.counts.begin(), r.counts.end());
    v.insert(v.end(), r.frame_values.begin(), r.frame_values.end());
    return v;
}
std::vector<double> Values_Of(const Numor_Lists_Record& r) {
    std::vector<double> v{double(r.numor)};
    for (const auto* list :
         {&r.f1_list, &r.f2_list, &r.f3_list, &r.f4_list, &r.f5_list, &r.f6_list})
        v.insert(v.end(), list->values.begin(), list->values.end());
    v.insert(v.end(), r.counts_list.values.begin(), r.counts_list.values.end());
    return v;
}

// Every line that holds fields a reader reads (a count line, an F, I or J data line), written
// with each of the tails below: a value after column 80, across it or right at column 81 is
// refused naming the file and the line, where cutting the line would lose it; blanks, a tab and
// a carriage return there are the padding of the format and read as the line without them.
template <class Record>
void Tails(const Numor_Reader<Record>& reader, int& lines_tried) {
    SCOPED_TRACE(reader.name);
    struct Tail {
        std::string what;
        std::function<std::string(const std::string&)> line;
        std::string beyond;  // the text a refusal names; empty where the line reads
    };
    const std::vector<Tail> tails = {
        {"a value after blanks", [](const std::string& l) { return pad(l, 80) + "    4711"; },
         "4711"},
        {"a value at column 81", [](const std::string& l) { return pad(l, 80) + "7"; }, "7"},
        {"a value across column 80", [](const std::string& l) { return pad(l, 77) + "123456"; },
         "456"},
        {"a value behind a tab", [](const std::string& l) { return pad(l, 80) + "\t-2.5e3  "; },
         "-2.5e3"},
        {"a word", [](const std::string& l) { return pad(l, 80) + " x"; }, "x"},
        {"blanks", [](const std::string& l) { return pad(l, 80) + "        "; }, ""},
        {"blanks and a tab", [](const std::string& l) { return pad(l, 80) + "  \t  "; }, ""},
        {"a carriage return", [](const std::string& l) { return l + "\r"; }, ""},
        {"blanks and a carriage return", [](const std::string& l) { return pad(l, 80) + "   \r"; },
         ""},
    };
    Record good{};
    reader.read(write(reader.name, reader.numor.lines), good);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    std::vector<int> held;
    for (const Field_Span& s : reader.numor.spans)
        if (Reads(reader.blocks, s) && (held.empty() || held.back() != s.line))
            held.push_back(s.line);
    for (int number : held) {
        ++lines_tried;
        for (const Tail& tail : tails) {
            std::vector<std::string> lines = reader.numor.lines;
            std::string& line = lines[static_cast<std::size_t>(number - 1)];
            const std::string written = line;
            line = tail.line(line);
            SCOPED_TRACE(tail.what + ", line " + std::to_string(number) + ": " + written);
            const std::string file = write(reader.name, lines);
            Record r{};
            reader.read(file, r);
            if (tail.beyond.empty()) {
                ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
                EXPECT_EQ(Values_Of(r), Values_Of(good));
                continue;
            }
            ASSERT_TRUE(Instrm_Data_Error) << "taken";
            const std::string kept(Trimmed(tail.line(written), " \t"));
            EXPECT_EQ(
                Instrm_Data_Error_Text,
                Cut("The text " + tail.beyond + " in line " + std::to_string(number) + " of " +
                    file +
                    " stands beyond column 80, where no field of the numor is read: " + kept));
        }
    }
}

TEST(RawNumberFields, TextBeyondColumn80OfALineOfFieldsIsRefusedWithItsLine) {
    int lines_tried = 0;
    for (const auto& reader : Powder_Readers()) Tails(reader, lines_tried);
    for (const auto& reader : Sxtal_Readers()) Tails(reader, lines_tried);
    Tails(Lists_Reader(), lines_tried);
    EXPECT_GT(lines_tried, 200);
}

TEST(RawNumberFields, TextBeyondColumn80OfOtherLinesIsTheFormatsToCut) {
    // The mark line, the text lines, the character data and a V block are text of 80 columns:
    // what stands beyond them is no field, and the numor reads as it would without it.
    Numor_Writer w = X52();
    Powder_Numor_Record good;
    Load_Powder_Numor(write("x52_text", w.lines), "X52", good);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    for (std::size_t k = 0; k < w.lines.size(); ++k) {
        const bool fields = std::any_of(w.spans.begin(), w.spans.end(), [&](const Field_Span& s) {
            return s.line == static_cast<int>(k) + 1;
        });
        if (fields) continue;
        SCOPED_TRACE("line " + std::to_string(k + 1) + ": " + w.lines[k]);
        std::vector<std::string> lines = w.lines;
        lines[k] = pad(lines[k], 80) + "  beyond 12345";
        Powder_Numor_Record r;
        Load_Powder_Numor(write("x52_text", lines), "X52", r);
        ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
        EXPECT_EQ(Values_Of(r), Values_Of(good));
        EXPECT_EQ(r.title, good.title);
    }
}

// ---------------------------------------------------------------------------------------------
// What the block format designs, and counts beyond the file

TEST(RawNumberFields, BlockFieldsAsTheFormatWritesThem) {
    // Fields edge to edge are read by their columns; D exponents, a field without a point (8
    // implied decimals) and blank fields (0, also at the end of a short line and in the count
    // line) as Fortran reads them.
    Numor_Writer w = K7R();
    const auto at = [&](int index) {
        for (const Field_Span& s : w.spans)
            if (s.block == 'F' && !s.count && s.index == index) return s;
        return Field_Span{};
    };
    std::vector<std::string> lines = w.lines;
    const Field_Span f16 = at(16);  // F(16) to F(20) make one line
    std::string& line = lines[static_cast<std::size_t>(f16.line - 1)];
    line =
        "-1234567.1234567"
        "1.59400000D+0000"
        "       159400000"
        "                "
        "2.5d-1";
    const Field_Span r1 = w.spans.front();
    lines[static_cast<std::size_t>(r1.line - 1)] = "   54321";  // text lines and third blank
    Powder_Numor_Record r;
    Load_Powder_Numor(write("k7r_layout", lines), "K7R", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.numor, 54321);
    EXPECT_FLOAT_EQ(r.wavelength, 1.594f);  // F(18): 159400000 with 8 implied decimals
    EXPECT_FLOAT_EQ(r.t_setpoint, 46.25f);
    // The same line through the block reader: F(16) and F(17) touch, F(19) is blank.
    Numor_Lines block(4);
    block(1) = "FFFFFFFFFF";
    block(2) = "       5       0";
    block(3) = line;
    block(4) = "";
    for (int k = 1; k <= 4; ++k) block(k).resize(80, ' ');
    Read_Numor_Block_F(block, 1, 3);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    ASSERT_EQ(N_Block_Real_Values, 5);
    EXPECT_FLOAT_EQ(Block_Real_Values(1), -1234567.1234567f);
    EXPECT_FLOAT_EQ(Block_Real_Values(2), 1.594f);
    EXPECT_FLOAT_EQ(Block_Real_Values(3), 1.594f);
    EXPECT_EQ(Block_Real_Values(4), 0.0f);
    EXPECT_FLOAT_EQ(Block_Real_Values(5), 0.25f);
}

TEST(RawNumberFields, CountsBeyondTheFileAreRefusedBeforeAnythingIsHeld) {
    struct Case {
        std::string what;
        Numor_Writer numor;
        char block;
        int occurrence, index;
        bool count;
        std::string number;
        std::string reader;
    };
    const std::vector<Case> cases = {
        {"values of an F block", K7R(), 'F', 1, 1, true, "99999999", "K7R"},
        {"text lines of an I block", K7R(), 'I', 2, 2, true, "99999999", "K7R"},
        {"text lines of an A block", K7R(), 'A', 1, 2, true, "99999999", "K7R"},
        {"K7R frames", K7R(), 'I', 1, 7, false, "99999999", "K7R"},
        {"M3T cells", M3T('A'), 'I', 1, 24, false, "99999999", "M3T"},
        {"M3T angles", M3T('A'), 'I', 1, 5, false, "99999999", "M3T"},
        {"P6V angles", P6V(), 'I', 1, 5, false, "99999999", "P6V"},
        {"P6V frames", P6V(), 'I', 1, 7, false, "99999999", "P6V"},
        {"W7 frames", Sxtal("W7"), 'I', 1, 7, false, "99999999", "W7"},
        {"W7 cells", Sxtal("W7"), 'I', 1, 24, false, "99999999", "W7"},
        {"Z37 angles", Sxtal("Z37"), 'I', 1, 5, false, "99999999", "Z37"},
        {"J26 frames", Sxtal("J26"), 'I', 1, 7, false, "99999999", "J26"},
        {"J26 angles", Sxtal("J26"), 'I', 1, 5, false, "99999999", "J26"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Field_Span* span = nullptr;
        for (const Field_Span& s : c.numor.spans)
            if (s.block == c.block && s.occurrence == c.occurrence && s.index == c.index &&
                s.count == c.count)
                span = &s;
        ASSERT_NE(span, nullptr);
        const std::string file = write("huge", Damaged(c.numor, *span, c.number));
        if (c.reader == "W7" || c.reader == "Z37" || c.reader == "J26") {
            Sxtal_Numor_Record r;
            Load_Sxtal_Numor(file, c.reader, r);
            EXPECT_TRUE(Instrm_Data_Error);
            EXPECT_LE(r.counts.size() + r.frame_values.size(), 80 * 200);
        } else {
            Powder_Numor_Record r;
            Load_Powder_Numor(file, c.reader, r);
            EXPECT_TRUE(Instrm_Data_Error);
            EXPECT_LE(r.counts.size() + r.frame_values.size(), 80 * 200);
        }
    }
    // Sizes that no frame needs (no angles, no cells) still cost a pass for each frame: a W7
    // header of 99999999 such frames is refused, not run through.
    Numor_Writer w = Sxtal("W7");
    for (const auto& [index, number] :
         std::vector<std::pair<int, std::string>>{{5, "-3"}, {24, "0"}, {7, "99999999"}}) {
        for (const Field_Span& s : w.spans)
            if (s.block == 'I' && s.occurrence == 1 && s.index == index && !s.count)
                w.lines = Damaged(w, s, number);
    }
    Sxtal_Numor_Record r;
    Load_Sxtal_Numor(write("w7_frames", w.lines), "W7", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "Problem reading Counts in the Frame: 1");
    // A negative count is designed as none: a W7 numor of -5 frames reads without frames.
    w = Sxtal("W7");
    for (const Field_Span& s : w.spans)
        if (s.block == 'I' && s.occurrence == 1 && s.index == 7 && !s.count)
            w.lines = Damaged(w, s, "-5");
    Load_Sxtal_Numor(write("w7_none", w.lines), "W7", r);
    EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.counts.cols(), 0);
}

TEST(RawNumberFields, SummedAnglesBeyondATurnAreRefused) {
    // K7R frames at 2-theta 10.0, 10.001 and 99999.999 degrees ascend, but a grid of 0.001 degree
    // over them would hold 10^8 points: the sum is refused, the pattern left reset.
    Numor_Writer w;
    w.R(54321);
    w.A(head_a("K7R", "user", "25-Dec-26 10:00"));
    w.A("Nickel");
    w.S();
    w.F(reals_of(50));
    w.I(ints_of(31, {{5, 2}, {7, 3}, {24, 25}}));
    std::vector<long long> frames;
    for (long long angle : {10000LL, 10001LL, 99999999LL}) {
        frames.insert(frames.end(), {1000, 2000, angle, 7});
        for (long long c : counts_of(25, 100)) frames.push_back(c);
    }
    w.I(frames);
    Powder_Numor_List list(1);
    Load_Powder_Numor(write("k7r_turn", w.lines), "K7R", list(1));
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    Diffraction_Pattern p;
    Sum_Active_Numors(list, 1, Array<bool, 1>{true}, p);
    EXPECT_TRUE(Instrm_Data_Error);
    EXPECT_NE(Instrm_Data_Error_Text.find("more than a turn"), std::string::npos)
        << Instrm_Data_Error_Text;
    EXPECT_EQ(p.npts, 0);
}

// ---------------------------------------------------------------------------------------------
// Detector calibration files and the current-instrument file

std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Numbers a, a + step, ... as words of a line, the k-th (from 1) as "{}" when k is given.
std::string Numbers_Line(int n, double a, double step, int k = 0) {
    std::ostringstream s;
    for (int i = 1; i <= n; ++i) {
        s << (i > 1 ? " " : "");
        if (i == k)
            s << "{}";
        else
            s << a + step * (i - 1);
    }
    return s.str();
}

std::string K7R_Calibration() {
    return "K7R calibration of the tests\n" + Numbers_Line(25, 0.5, -6) + "\n" +
           Numbers_Line(25, 1.5, 0.01) + "\n";
}
std::string P6V_Calibration() {
    std::string t = "P6V angles\n";
    for (int k = 0; k < 128; k += 6)
        t += Numbers_Line(std::min(6, 128 - k), 0.5 + 0.5 * k, 0.5) + "\n";
    t += "zones\n";
    for (int k = 0; k < 128; k += 2) t += "1 128 129 256\n";
    t += "efficiencies\n";
    for (int k = 0; k < 21; ++k) t += Numbers_Line(6, 1.25 + 6 * k, 1) + "\n";
    return t + "127.25 128.25\n";
}
std::string S9_Calibration() {
    std::string t = "# S9 calibration\nangles\n";
    for (int b = 1; b <= 9; ++b) t += std::to_string(b) + " " + Numbers_Line(1, 0.25 * b, 0) + "\n";
    return t + "efficiencies\n 3 17 0.95\n  # a remark\n 9 64 1.25\n";
}
std::string X52_Calibration() {
    return "X52 cells (4)\n 3.5, 1.5 4.5 2.5\n 2.25 1.25 0.75 0.5\n";
}

using C = Detector_Calibration_Record;
using Calibration_Field = number_fields::Field<C>;

// Reads the calibration file of `texts` for the instrument; its error message, if any.
std::optional<std::string> Read_Calibration(const std::string& instrument, const std::string& file,
                                            const std::vector<std::string>& texts, C& c) {
    Load_Detector_Calibration(write(file, texts), instrument, c);
    if (Instrm_Data_Error) return Instrm_Data_Error_Text;
    return std::nullopt;
}

// Check_Fields over a calibration file: a refusal is the message of the line's section (`heads`
// by line, the first that applies), then the readers' refusal naming the line and the file
// (`file_named`: the section's message names the file already).
void Check_Calibration(const std::string& instrument, const std::string& text,
                       const std::vector<Calibration_Field>& fields,
                       const std::vector<std::pair<int, std::string>>& heads,
                       bool file_named = false) {
    SCOPED_TRACE(instrument);
    const std::string name = "calibration." + instrument;
    const std::string file = (folder() / name).string();
    number_fields::Check_Fields(
        Lines_Of(text), fields,
        [&](const std::vector<std::string>& texts, C& c) {
            return Read_Calibration(instrument, name, texts, c);
        },
        [&](const std::string& number, const Calibration_Field& f, const std::string& line,
            Refused why) {
            std::string head;
            for (const auto& [from, h] : heads)
                if (f.line >= from) head = h;
            if (file_named) head += file;
            return In_File(head + ": " + number_fields::Refusal(number, f.line, line, why), f.line,
                           file_named ? "" : file);
        });
}

TEST(RawNumberFields, CalibrationFilesReadEachNumberWhole) {
    const auto position = [](int d) { return [d](const C& c) { return c.Detector_Position(d); }; };
    const auto efficiency = [](int cell, int d) {
        return [cell, d](const C& c) { return c.Cell_Efficiency(cell, d); };
    };
    const auto active = [](int cell, int d) {
        return [cell, d](const C& c) { return c.Cell_Active(cell, d) ? 1.0 : 0.0; };
    };
    // K7R: 25 positions in line 2, 25 efficiencies in line 3, each read by GETNUM's grammar.
    // (The rows are held in named vectors: a braced list of them handed straight to a call
    // stops g++ 12.)
    const std::vector<Calibration_Field> k7r = {
        {2, Numbers_Line(25, 0.5, -6, 1), "0.5", 0.5, position(1)},
        {2, Numbers_Line(25, 0.5, -6, 13), "-71.5", -71.5, position(13)},
        {3, Numbers_Line(25, 1.5, 0.01, 25), "1.74", 1.74, efficiency(1, 25)}};
    Check_Calibration("K7R", K7R_Calibration(), k7r,
                      {{2, " Problems reading Positions of Detectors for K7R Instrument"},
                       {3, " Problems reading Efficiency values for Detectors of K7R Instrument"}});
    // P6V: a line of angles, a zone line of four cell numbers, the efficiencies of six-value
    // lines and of the closing pair.
    const std::vector<std::pair<int, std::string>> p6v_heads = {
        {2, " Problems reading Angles positions for Detectors in P6V Instrument"},
        {24, " Problems reading active zones for Detectors in P6V Instrument"},
        {89, " Problems reading Efficiencies values for Detectors in P6V Instrument"}};
    const std::vector<Calibration_Field> p6v = {
        {3, Numbers_Line(6, 3.5, 0.5, 2), "4", 4.0, position(8)},
        {25, "{} 128 129 256", "1", 1.0, active(1, 1), true},
        {25, "1 128 129 {}", "256", 1.0, active(1, 2), true},
        {90, Numbers_Line(6, 1.25, 1, 1), "1.25", 1.25, efficiency(1, 1)},
        {111, "127.25 {}", "128.25", 128.25, efficiency(128, 1)}};
    Check_Calibration("P6V", P6V_Calibration(), p6v, p6v_heads);
    // S9: counter and position of an angle line (the counter is read, not used), counter, cell
    // and efficiency of an efficiency line.
    const std::vector<std::pair<int, std::string>> s9_heads = {
        {3, " Problems reading Angles positions for Detectors in S9 Instrument"},
        {12, " Problems reading Efficiencies values for Detectors in S9 Instrument"}};
    const std::vector<Calibration_Field> s9 = {
        {4, "{} 0.5", "2", 2.0, position(2), false, false, {}, [](double) { return 0.5; }},
        {4, "2 {}", "0.5", 0.5, position(2)},
        {13,
         " {} 17 0.95",
         "3",
         3.0,
         efficiency(17, 3),
         true,
         false,
         {},
         [](double) { return 0.95; }},
        {13,
         " 3 {} 0.95",
         "17",
         17.0,
         efficiency(17, 3),
         true,
         false,
         {},
         [](double) { return 0.95; }},
        {15, " 9 64 {}", "1.25", 1.25, efficiency(64, 9)}};
    Check_Calibration("S9", S9_Calibration(), s9, s9_heads);
    // X52: the count between the brackets of line 1, then the positions and the efficiencies as
    // free-format lists: 1,5 is two values of a list, refused only where it leaves the second
    // beyond the last value read.
    const std::vector<std::string> list = {"1,5"};
    const auto inverse = [](double v) { return v > 0.0 ? 1.0 / v : v; };
    const std::vector<Calibration_Field> x52 = {
        // The count's text ends at the first ")": a form with brackets is cut there.
        {1,
         "X52 cells ({})",
         "4",
         4.0,
         [](const C& c) { return c.Num_Detectors; },
         true,
         false,
         {},
         {},
         {"1.5(3)x", "1.234(5)", ".5(12)"}},
        {2, " {}, 1.5 4.5 2.5", "3.5", 3.5, position(1), false, false, {}, {}, list},
        {2, " 3.5, 1.5 4.5 {}", "2.5", 2.5, position(4)},
        // An efficiency above 0 is kept as its inverse; one of 0 or below as it stands (the
        // cell is left out).
        {3,
         " {} 1.25 0.75 0.5",
         "2.25",
         1.0 / 2.25,
         efficiency(1, 1),
         false,
         false,
         {},
         inverse,
         list},
        {3, " 2.25 1.25 0.75 {}", "0.5", 2.0, efficiency(1, 4), false, false, {}, inverse}};
    Check_Calibration(
        "X52", X52_Calibration(), x52,
        {{1, " Problem reading the number of points of the X52 detector in calibration file: "},
         {2, " Problem reading cell positions of X52 detector in calibration file: "},
         {3, " Problem reading efficiencies of X52 detector in calibration file: "}},
        true);
}

// The current instrument as a read leaves it.
struct Instrument_Read {
    Instrument_Geometry g;
    float wave = 0.0f;
    Mat3 ub;
};

std::optional<std::string> Read_Instrument(const std::vector<std::string>& texts,
                                           Instrument_Read& r) {
    Current_Instrm = Instrument_Geometry{};
    Current_Instrm_Set = false;
    Orientation_Set = false;
    Current_Wave = 0.0f;
    Current_UB = Mat3{};
    Clear_Instrm_Data_Error();
    Read_Current_Instrm(write("current.instr", texts));
    r.g = Current_Instrm;
    r.wave = Current_Wave;
    r.ub = Current_UB;
    if (Instrm_Data_Error) return Instrm_Data_Error_Text;
    return std::nullopt;
}

const char* const Instrument_File_Text =
    "! The diffractometer of the tests\n"  // 1
    "INFO Four-circle of the tests\n"
    "NAME FourC\n"
    "GEOM 2 4C-Diff\n"
    "DET_TYPE Flat_rect ipsd 2\n"  // 5
    "DIST_DET 488.0\n"
    "WAVE 1.5\n"
    "DIM_XY 64.0 64.0 4 4\n"
    "GAPS_DET 2.0 2.5\n"
    "UBMAT\n"  // 10
    " 1.0 0.2 0.0\n"
    " 0.0 1.25 0.0\n"
    " 0.0 0.0 2.0\n"
    "SETTING 1 0 0 0 1 0 0 0 1\n"
    "NUM_ANG 2\n"  // 15
    "NUM_DISP 1\n"
    "ANG_LIMITS\n"
    " 2Theta 2.0 130.0 0.5\n"
    " Omega 1.0 49.0 0.25\n"
    "DISP_LIMITS\n"  // 20
    " X -10.0 10.0 0.75\n"
    "DET_OFF 0.1 0.2 0.3\n"
    "DET_ALPHAS\n"
    " 1.0 0.9 0.8 0.7\n"
    " 1.0 0.9 0.8 0.7\n"  // 25
    " 1.0 0.9 0.8 0.7\n"
    " 1.0 0.9 0.8 0.7\n";

TEST(RawNumberFields, InstrumentFileReadsEachNumberWhole) {
    using I = Instrument_Read;
    using Field = number_fields::Field<I>;
    // The message of each line's keyword (the lines after UBMAT, ANG_LIMITS, DISP_LIMITS and
    // DET_ALPHAS those of their block).
    const std::vector<std::pair<int, std::string>> endings = {
        {4, ", reading the geometry code"},
        {5, ", reading the type of detector (ipsd)"},
        {6, ", reading the distance sample-detector"},
        {7, ", reading the wavelength"},
        {8, ", reading the dimensions of the detector"},
        {9, ", reading the gaps between anodes and between cathodes"},
        {11, ", reading the UB-matrix"},
        {14, ", reading the setting vectors"},
        {15, ", reading the number of angular motors"},
        {16, ", reading the number of displacement motors"},
        {18, ", reading the angular limits"},
        {21, ", reading the displacement limits"},
        {22, ", reading the detector offsets"},
        {24, ", reading the efficiency of 2D-detector"}};
    const std::vector<std::string> list = {"1,5"};  // two values of a list that takes more
    const auto above_0 = [](double v) { return v > 0.0; };
    const std::vector<Field> fields = {
        {4, "GEOM {} 4C-Diff", "2", 2, [](const I& r) { return r.g.geom_code; }, true},
        // The message of a word this long is shortened to keep its reason within 150 characters.
        {5,
         "DET_TYPE Flat_rect ipsd {}",
         "2",
         2,
         [](const I& r) { return r.g.ipsd; },
         true,
         false,
         {},
         {},
         {"-5.000000000000000000e-01"}},
        {6, "DIST_DET {}", "488.0", 488, [](const I& r) { return r.g.dist_det; }},
        {7, "WAVE {}", "1.5", 1.5, [](const I& r) { return r.wave; }, false, false, above_0},
        {8,
         "DIM_XY {} 64.0 4 4",
         "64.0",
         64,
         [](const I& r) { return r.g.horiz_size; },
         false,
         false,
         {},
         {},
         list},
        {8,
         "DIM_XY 64.0 64.0 {} 4",
         "4",
         4,
         [](const I& r) { return r.g.horiz_pixels; },
         true,
         false,
         {},
         {},
         list},
        {8, "DIM_XY 64.0 64.0 4 {}", "4", 4, [](const I& r) { return r.g.vert_pixels; }, true},
        {9,
         "GAPS_DET {} 2.5",
         "2.0",
         2,
         [](const I& r) { return r.g.anode_gap; },
         false,
         false,
         {},
         {},
         list},
        {9, "GAPS_DET 2.0 {}", "2.5", 2.5, [](const I& r) { return r.g.cathode_gap; }},
        {11,
         " {} 0.2 0.0",
         "1.0",
         1,
         [](const I& r) { return r.ub(1, 1); },
         false,
         false,
         {},
         {},
         list},
        {13, " 0.0 0.0 {}", "2.0", 2, [](const I& r) { return r.ub(3, 3); }},
        {14,
         "SETTING 1 {} 0 0 1 0 0 0 1",
         "0.5",
         0.5,
         [](const I& r) { return r.g.setting(2, 1); },
         false,
         false,
         {},
         {},
         list},
        {14, "SETTING 1 0 0 0 1 0 0 0 {}", "1", 1, [](const I& r) { return r.g.setting(3, 3); }},
        {15, "NUM_ANG {}", "2", 2, [](const I& r) { return r.g.num_ang; }, true},
        {16, "NUM_DISP {}", "1", 1, [](const I& r) { return r.g.num_disp; }, true},
        {18,
         " 2Theta {} 130.0 0.5",
         "2.0",
         2,
         [](const I& r) { return r.g.ang_limits(1, 1); },
         false,
         false,
         {},
         {},
         list},
        {19, " Omega 1.0 49.0 {}", "0.25", 0.25, [](const I& r) { return r.g.ang_offsets(2); }},
        {21,
         " X -10.0 {} 0.75",
         "10.0",
         10,
         [](const I& r) { return r.g.disp_limits(1, 2); },
         false,
         false,
         {},
         {},
         list},
        {22,
         "DET_OFF {} 0.2 0.3",
         "0.1",
         0.1,
         [](const I& r) { return r.g.det_offsets(1); },
         false,
         false,
         {},
         {},
         list},
        {22, "DET_OFF 0.1 0.2 {}", "0.3", 0.3, [](const I& r) { return r.g.det_offsets(3); }},
        {24,
         " {} 0.9 0.8 0.7",
         "1.0",
         1,
         [](const I& r) { return r.g.alphas(1, 1); },
         false,
         false,
         {},
         {},
         list},
        {27, " 1.0 0.9 0.8 {}", "0.7", 0.7, [](const I& r) { return r.g.alphas(4, 4); }},
    };
    const std::string file = (folder() / "current.instr").string();
    const auto ending_of = [&](int line) {
        std::string e;
        for (const auto& [from, text] : endings)
            if (line >= from) e = text;
        return "Error in file: " + file + e + ": ";
    };
    number_fields::Check_Fields(
        Lines_Of(Instrument_File_Text), fields, Read_Instrument,
        [&](const std::string& number, const Field& f, const std::string& line, Refused why) {
            if (why == Refused::Out_Of_Range)
                return Cut(ending_of(f.line) + "The wavelength in line " + std::to_string(f.line) +
                           " is not above 0: " + std::string(Trimmed_Both(line)));
            return Cut(ending_of(f.line) + number_fields::Refusal(number, f.line, line, why));
        });
    // Its lines are keyword lines read whole, wherever their numbers stand.
    number_fields::Check_Fields_Across_The_Cuts(Lines_Of(Instrument_File_Text), fields,
                                                Read_Instrument);
    // The band of a Laue instrument: both limits above 0, the shortest first.
    const std::vector<Field> band = {
        {1,
         "WAVE_LIMITS {} 5.5",
         "0.7",
         0.7,
         [](const I& r) { return r.g.lambda_min; },
         false,
         false,
         [](double v) { return v > 0.0 && v <= 5.5; },
         {},
         list},
        {1, "WAVE_LIMITS 0.7 {}", "5.5", 5.5, [](const I& r) { return r.g.lambda_max; }, false,
         false, [](double v) { return v >= 0.7; }}};
    const std::string head = "Error in file: " + file + ", reading the wavelength limits: ";
    number_fields::Check_Fields(
        {""}, band, Read_Instrument,
        [&](const std::string& number, const Field& f, const std::string& line, Refused why) {
            if (why != Refused::Out_Of_Range)
                return Cut(head + number_fields::Refusal(number, f.line, line, why));
            if (number_fields::Plain_Value(number) <= 0.0)
                return Cut(head + "The wavelength in line 1 is not above 0: " + line);
            return Cut(head + "The shortest wavelength in line 1 is above the longest: " + line);
        });
}

// Every number of the calibration files and of the instrument file, each once damaged, the
// forms in turn: refused naming the file and its line. (1,5 is two values of the instrument
// file's and the X52 file's lists, read as the lists are designed.)
TEST(RawNumberFields, EveryNumberOfTheCalibrationAndInstrumentFilesIsRefusedWithItsLine) {
    struct Sample {
        std::string name, text;
        std::function<void(const std::string&)> read;
        bool lists;
    };
    C c;
    const auto calibration = [&](const char* instrument) {
        return
            [&c, instrument](const std::string& f) { Load_Detector_Calibration(f, instrument, c); };
    };
    const std::vector<Sample> samples = {
        {"k7r.cal", K7R_Calibration(), calibration("K7R"), false},
        {"p6v.cal", P6V_Calibration(), calibration("P6V"), false},
        {"s9.cal", S9_Calibration(), calibration("S9"), false},
        {"x52.cal", X52_Calibration(), calibration("X52"), true},
        {"instrument.cfg", Instrument_File_Text, Read_Current_Instrm, true},
    };
    int fields = 0;
    std::size_t next = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.name);
        const std::vector<std::string> forms = Refused_Forms(s.lists);
        const std::vector<std::string> lines = Lines_Of(s.text);
        Clear_Instrm_Data_Error();
        s.read(write(s.name, lines));
        ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (lines[n].find('#') != std::string::npos) continue;
            std::istringstream words(lines[n]);
            std::size_t at = 0;
            for (std::string word; words >> word;) {
                at = lines[n].find(word, at);
                char* end = nullptr;
                std::strtod(word.c_str(), &end);
                const bool number = *end == '\0' || (*end == ',' && end[1] == '\0');
                if (number && *end == ',') word.pop_back();
                if (!number) {
                    at += word.size();
                    continue;
                }
                const std::string& form = forms[next++ % forms.size()];
                std::vector<std::string> damaged = lines;
                damaged[n].replace(at, word.size(), form);
                at += word.size();
                SCOPED_TRACE("line " + std::to_string(n + 1) + ": " + damaged[n]);
                const std::string file = write(s.name, damaged);
                Clear_Instrm_Data_Error();
                s.read(file);
                ++fields;
                ASSERT_TRUE(Instrm_Data_Error) << "taken";
                const std::string& m = Instrm_Data_Error_Text;
                EXPECT_NE(m.find(" " + form + " in line " + std::to_string(n + 1) + " "),
                          std::string::npos)
                    << m;
                EXPECT_NE(m.find(file), std::string::npos) << m;
            }
        }
    }
    EXPECT_GT(fields, 500);
}

}  // namespace
