#include "rawdata/numor_readers.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/strings_core.h"
#include "rawdata/numor_blocks.h"
#include "rawdata/numor_reader_support.h"

namespace quarnel {

namespace rawdata_detail {

std::string cols(const std::string& text, int from, int to) {
    if (from > static_cast<int>(text.size())) return std::string(to - from + 1, ' ');
    return Padded(std::string_view(text).substr(from - 1, to - from + 1), to - from + 1);
}

std::string header_of(const std::string& a1) {
    return std::string(Trimmed(cols(a1, 5, 14) + "   " + cols(a1, 15, 32)));
}

std::string cut(std::string_view s, std::size_t n) {
    return std::string(Trimmed(s.substr(0, std::min(s.size(), n))));
}

// Steps common to the readers: the file as lines and its blocks counted and located.
bool open_numor(const std::string& file, std::string_view file_message) {
    Instrm_Data_Error = false;
    Numor_Lines_File = std::string(Trimmed(file));
    Numor_Lines_Offset = 0;
    if (!Load_Numor_Lines(file, Lines)) {
        Instrm_Data_Error_State.Set(std::string(file_message) + std::string(Trimmed(file)));
        return false;
    }
    Count_Numor_Blocks(Lines, Lines.size());
    return true;
}

bool block_failed(int first) {
    if (!Instrm_Data_Error) return false;
    if (first == 0) {
        Clear_Instrm_Data_Error();
        return false;
    }
    return true;
}

int first_of(int kind, int occurrence) {
    return Block_Position(kind, occurrence, 1);
}
int last_of(int kind, int occurrence) {
    return Block_Position(kind, occurrence, 2);
}

bool read_r(int& numor) {
    int third = 0;
    const int first = first_of(K_R, 1);
    Read_Numor_Block_R(Lines, first, last_of(K_R, 1), numor, third);
    return !block_failed(first);
}

bool read_a(int occurrence, int& n_chars, std::string& text, std::size_t length) {
    const int first = first_of(K_A, occurrence);
    Read_Numor_Block_A(Lines, first, last_of(K_A, occurrence), n_chars, text, length);
    return !block_failed(first);
}

bool read_values(int kind, int occurrence, int needed, const std::string& file) {
    const int first = first_of(kind, occurrence), last = last_of(kind, occurrence);
    if (kind == K_F)
        Read_Numor_Block_F(Lines, first, last);
    else if (kind == K_I)
        Read_Numor_Block_I(Lines, first, last);
    else
        Read_Numor_Block_J(Lines, first, last);
    if (block_failed(first)) return false;
    const int n = kind == K_F ? N_Block_Real_Values : N_Block_Int_Values;
    if (n > 0 && n < needed) {
        Instrm_Data_Error_State.Set(std::string(" Block ") + Block_Kind_Letters[kind - 1] + " " +
                                    std::to_string(occurrence) + " holds " + std::to_string(n) +
                                    " values, " + std::to_string(needed) +
                                    " needed, in numor file " + std::string(Trimmed(file)));
        return false;
    }
    return true;
}

float F(int k) {
    return Block_Real_Values(k);
}
int I(int k) {
    return Block_Int_Values(k);
}

bool fits_file(std::int64_t rows, std::int64_t columns) {
    return std::max<std::int64_t>(rows, 0) * std::max<std::int64_t>(columns, 0) <=
           80 * static_cast<std::int64_t>(Lines.size());
}

std::int64_t rows_of(int n, int extra) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(n) + extra, 0);
}

std::string instrument_key(const std::string& instrument) {
    const std::string key = Upper_Case(instrument.substr(instrument.find_first_not_of(' ')));
    return std::string(Trimmed(key.substr(0, std::min<std::size_t>(4, key.size()))));
}

std::string left_int(int n) {
    return std::to_string(n);
}

}  // namespace rawdata_detail

using namespace rawdata_detail;

namespace {

using Layout = std::array<int, N_Block_Kinds>;

// Instrument name and header from the character data of A block 1.
void take_head(const std::string& text, Powder_Numor_Record& record) {
    record.instrument = cut(cols(text, 1, 4), Numor_Instrument_Length);
    record.header = header_of(text);
}

void take_aux_ints(Powder_Numor_Record& record) {
    for (int k = 0; k < 7; ++k) record.aux_ints[k] = I(25 + k);
}

// The start of the readers that know their numors by the name in A block 1 (P6V, S9): the file
// as lines, its blocks located, A block 1 read into `text` and its name checked. A numor without
// the header blocks (at least the counts of `least`) is refused as well: cut short, it would
// read as a numor without frames.
bool open_by_name(const std::string& file, const std::string& name, std::string_view refusal,
                  const Layout& least, Powder_Numor_Record& record, std::string& text,
                  int& n_chars) {
    Init_Powder_Numor(record);
    if (!open_numor(file,
                    " Problems trying to read the Numor for " + name + " Instrument in file "))
        return false;
    Locate_Numor_Blocks(Lines, Lines.size());
    if (!read_a(1, n_chars, text, Numor_Line_Length)) return false;
    bool complete = true;
    for (int k = 0; k < N_Block_Kinds; ++k) complete = complete && Block_Counts[k] >= least[k];
    if (!complete || Upper_Case(cols(text, 1, 4)).find(name) == std::string::npos) {
        Instrm_Data_Error_State.Set(refusal);
        return false;
    }
    return true;
}

}  // namespace

std::string Numor_Six_Digits(int numor) {
    if (numor < 0 || numor > 999999) return "******";
    std::string s = std::to_string(numor);
    return std::string(6 - s.size(), '0') + s;
}

void Load_Powder_Numor(const std::string& file, const std::string& instrument,
                       Powder_Numor_Record& record, std::optional<bool> header_only) {
    Init_Powder_Numor(record);
    Clear_Instrm_Data_Error();
    if (Trimmed(file).empty() || Trimmed(instrument).empty()) return;
    const std::string key = instrument_key(instrument);
    const std::string path(Trimmed(file));
    const auto sep = path.find_last_of(runtime::Path_Separator);
    std::string dir = sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
    std::string name = sep == std::string::npos ? path : path.substr(sep + 1);
    if (name.find(".Z") != std::string::npos) {
        Instrm_Data_Error_State.Set(Compressed_Numor_Text);
        return;
    }
    void (*reader)(const std::string&, Powder_Numor_Record&) = nullptr;
    if (key == "K7R")
        reader = Read_Powder_Numor_K7R;
    else if (key == "M3T")
        reader = Read_Powder_Numor_M3T;
    else if (key == "P6V")
        reader = Read_Powder_Numor_P6V;
    else if (key == "S9")
        reader = Read_Powder_Numor_S9;
    else if (key == "X52")
        reader = Read_Powder_Numor_X52;
    if (reader == nullptr) {
        Instrm_Data_Error_State.Set(" Not Implemented for the Powder Instrument name: " +
                                    std::string(Trimmed(instrument)));
        return;
    }
    const bool only = header_only.value_or(false);
    if (only) Header_Only = true;
    reader(std::string(Trimmed(dir)) + std::string(Trimmed(name)), record);
    if (only) Header_Only = false;
}

void Read_Powder_Numor_K7R(const std::string& file, Powder_Numor_Record& record) {
    Lines_Guard guard;
    Init_Powder_Numor(record);
    if (!open_numor(file, " Problems trying to read the Numor for K7R Instrument in file ")) return;
    if (Block_Counts != Layout{1, 2, 1, 1, 2, 0, 0}) {
        Instrm_Data_Error_State.Set("This numor does not correspond with K7R Format");
        return;
    }
    Locate_Numor_Blocks(Lines, Lines.size());
    if (!read_r(record.numor)) return;
    std::string text;
    int n_chars = 0;
    if (!read_a(1, n_chars, text, Numor_Line_Length)) return;
    if (n_chars >= 1) take_head(text, record);
    if (Upper_Case(record.instrument).find("K7R") == std::string::npos) {
        Instrm_Data_Error_State.Set("This numor does not correspond with K7R Format");
        return;
    }
    if (!read_a(2, n_chars, text, Numor_Line_Length)) return;
    if (n_chars >= 1) record.title = cut(text, Numor_Title_Length);
    if (!read_values(K_I, 1, 24, file)) return;
    if (N_Block_Int_Values >= 1) {
        record.principal_angle = I(4);
        record.n_angles = I(5);
        record.n_frames = I(7);
        record.n_counts = I(24);
    }
    if (!read_values(K_F, 1, 50, file)) return;
    if (N_Block_Real_Values >= 1) {
        record.scan_type = "2theta";
        record.wavelength = F(18);
        record.t_setpoint = F(46);
        record.t_regulation = F(47);
        record.t_sample = F(48);
        record.voltmeter = F(49);
        record.magnetic_field = F(50);
    }
    if (Header_Only) return;
    // A frame is read as monitor, time, 2-theta, a second angle and 25 counts: other sizes
    // cannot be placed in the record.
    if (record.n_counts != 25 || record.n_angles != 2 || record.n_frames < 0 ||
        !fits_file(29, record.n_frames)) {
        Instrm_Data_Error_State.Set("Counts problems in Numor format for K7R Instrument: " +
                                    std::to_string(record.n_frames) + " frames of " +
                                    std::to_string(record.n_counts) + " counts and " +
                                    std::to_string(record.n_angles) + " angles");
        return;
    }
    const int nf = record.n_frames;
    record.counts.resize(25, std::max(nf, 0));
    record.frame_values.resize(4, std::max(nf, 0));
    if (!read_values(K_I, 2, 0, file)) return;
    if (N_Block_Int_Values == 0) return;
    if (N_Block_Int_Values != nf * 29) {
        Instrm_Data_Error_State.Set("Counts problems in Numor format for K7R Instrument");
        return;
    }
    for (int f = 1; f <= nf; ++f) {
        const int base = 29 * (f - 1);
        record.frame_values(2, f) = static_cast<float>(I(base + 1));
        record.frame_values(1, f) = static_cast<float>(I(base + 2)) * 0.001f;
        record.frame_values(3, f) = static_cast<float>(I(base + 3)) * 0.001f;
        for (int k = 1; k <= 25; ++k) record.counts(k, f) = static_cast<float>(I(base + 4 + k));
    }
    if (nf > 0) {
        double monitor = 0.0, time = 0.0;
        for (int f = 1; f <= nf; ++f) {
            monitor += record.frame_values(2, f);
            time += record.frame_values(1, f);
        }
        record.monitor = static_cast<float>(monitor / nf);
        record.time = static_cast<float>(time);
    }
}

void Read_Powder_Numor_M3T(const std::string& file, Powder_Numor_Record& record) {
    Lines_Guard guard;
    Init_Powder_Numor(record);
    if (!open_numor(file, " Problems trying to read the Numor for M3T Instrument in file ")) return;
    char layout = ' ';
    if (Block_Counts == Layout{1, 2, 1, 2, 2, 0, 0})
        layout = 'A';
    else if (Block_Counts == Layout{1, 2, 1, 1, 2, 0, 0})
        layout = 'B';
    else if (Block_Counts == Layout{1, 2, 1, 2, 1, 0, 0})
        layout = 'C';
    else {
        Instrm_Data_Error_State.Set("This numor does not correspond with M3T Format");
        return;
    }
    Locate_Numor_Blocks(Lines, Lines.size());
    record.scan_type = "2theta";
    record.n_frames = 1;
    if (!read_r(record.numor)) return;
    record.scan_step = record.numor < 102577 ? 0.2f : 0.1f;
    std::string text;
    int n_chars = 0;
    if (!read_a(1, n_chars, text, Numor_Line_Length)) return;
    if (n_chars > 0) take_head(text, record);
    if (!read_a(2, n_chars, text, Numor_Line_Length)) return;
    if (n_chars > 0) record.title = cut(text, Numor_Title_Length);
    if (!read_values(K_I, 1, layout == 'A' ? 31 : 8, file)) return;
    if (N_Block_Int_Values > 0) {
        if (layout == 'A') {
            record.principal_angle = I(4);
            record.n_angles = I(5);
            record.calc_angle_type = I(9);
            record.n_counts = I(24);
            take_aux_ints(record);
        } else {
            record.aux_ints[0] = I(8);
        }
    }
    if (!read_values(K_F, 1, layout == 'A' ? 50 : (layout == 'B' ? 48 : 18), file)) return;
    if (N_Block_Real_Values > 0) {
        record.wavelength = F(18);
        if (layout == 'C') {
            record.monitor = F(1);
            record.time = F(2);
            record.scan_start = F(3);
            record.t_setpoint = F(15);
            record.t_regulation = F(16);
            record.t_sample = F(17);
        } else {
            record.t_setpoint = F(46);
            record.t_regulation = F(47);
            record.t_sample = F(48);
        }
        if (layout == 'A') {
            record.voltmeter = F(49);
            record.magnetic_field = F(50);
            record.scan_start = F(7);
        }
    }
    const std::string numor_text = Numor_Six_Digits(record.numor);
    if (layout == 'A') {
        if (record.n_counts < 0 || record.n_angles < 0 || !fits_file(record.n_counts, 1) ||
            !fits_file(rows_of(record.n_angles, 4), 1)) {
            Instrm_Data_Error_State.Set("Problem reading Counts in Numor:" + numor_text);
            return;
        }
        record.counts.resize(record.n_counts, 1);
        record.frame_values.resize(record.n_angles + 4, 1);
        record.monitor = 0.0f;
        record.time = 0.0f;
        if (!read_values(K_F, 2, 3, file)) return;
        if (N_Block_Real_Values == 0) {
            Instrm_Data_Error_State.Set(
                "Problem reading Time, Monitor, Counts, Angles parameters in Numor:" + numor_text);
            return;
        }
        // Values beyond the column (time, monitor, total and the angles) are dropped.
        const int n = std::min(N_Block_Real_Values, record.n_angles + 4);
        record.frame_values(1, 1) = F(1) * 0.001f;
        record.frame_values(2, 1) = F(2);
        record.frame_values(3, 1) = F(3);
        for (int k = 4; k <= n; ++k) record.frame_values(k, 1) = F(k) * 0.001f;
        record.time = record.frame_values(1, 1);
        record.monitor = record.frame_values(2, 1);
        if (Header_Only) return;
        if (!read_values(K_I, 2, 0, file)) return;
        if (N_Block_Int_Values != record.n_counts) {
            Instrm_Data_Error_State.Set("Problem reading Counts in Numor:" + numor_text);
            return;
        }
        for (int k = 1; k <= record.n_counts; ++k) record.counts(k, 1) = static_cast<float>(I(k));
    } else if (layout == 'B') {
        record.counts.release();
        if (!read_values(K_I, 2, 3, file)) return;
        if (N_Block_Int_Values > 0) {
            record.n_counts = N_Block_Int_Values - 3;
            record.monitor = static_cast<float>(I(1));
            record.time = static_cast<float>(I(2)) * 0.001f;
            record.scan_start = static_cast<float>(I(3)) * 0.001f;
            if (!Header_Only && record.n_counts > 0) {
                record.counts.resize(record.n_counts, 1);
                for (int k = 1; k <= record.n_counts; ++k)
                    record.counts(k, 1) = static_cast<float>(I(3 + k));
            }
        }
    } else {
        record.counts.release();
        if (!read_values(K_F, 2, 0, file)) return;
        if (N_Block_Real_Values > 0) {
            record.n_counts = N_Block_Real_Values;
            if (!Header_Only) {
                record.counts.resize(record.n_counts, 1);
                for (int k = 1; k <= record.n_counts; ++k) record.counts(k, 1) = F(k);
            }
        }
    }
}

void Read_Powder_Numor_P6V(const std::string& file, Powder_Numor_Record& record) {
    Lines_Guard guard;
    std::string text;
    int n_chars = 0;
    if (!open_by_name(file, "P6V", "This numor does not correspond to P6V Format",
                      Layout{1, 2, 0, 1, 1, 0, 0}, record, text, n_chars))
        return;
    if (!read_r(record.numor)) return;
    if (n_chars > 0) take_head(text, record);
    if (!read_a(2, n_chars, text, Numor_Line_Length)) return;
    if (n_chars > 0) {
        record.title = cut(cut(cols(text, 1, 60), 60), Numor_Title_Length);
        record.scan_type = cut(cols(text, 73, 80), Numor_Scan_Type_Length);
    }
    if (!read_values(K_I, 1, 31, file)) return;
    if (N_Block_Int_Values > 0) {
        record.principal_angle = I(4);
        record.n_angles = I(5);
        record.n_frames = I(7);
        record.calc_angle_type = I(9);
        record.n_counts = I(24);
        take_aux_ints(record);
    }
    if (!read_values(K_F, 1, 50, file)) return;
    if (N_Block_Real_Values > 0) {
        record.wavelength = F(18);
        record.scan_start = F(36);
        record.scan_step = F(37);
        record.scan_width = F(38);
        record.t_setpoint = F(46);
        record.t_regulation = F(47);
        record.t_sample = F(48);
        record.voltmeter = F(49);
        record.magnetic_field = F(50);
    }
    const std::string numor_text = Numor_Six_Digits(record.numor);
    const int nf = std::max(record.n_frames, 0), nc = std::max(record.n_counts, 0);
    // Each size alone must fit the file too: a numor without frames holds no room for them.
    if (!fits_file(nc, std::max(nf, 1)) || !fits_file(rows_of(record.n_angles, 3), std::max(nf, 1))) {
        Instrm_Data_Error_State.Set("Problem reading Counts in Frame: 1");
        return;
    }
    const int rows = static_cast<int>(rows_of(record.n_angles, 3));
    record.counts.resize(nc, nf);
    record.frame_values.resize(rows, nf);
    record.time = 0.0f;
    record.monitor = 0.0f;
    for (int f = 1; f <= nf; ++f) {
        if (!read_values(K_F, f + 1, 0, file)) return;
        if (N_Block_Real_Values == 0 || N_Block_Real_Values != record.n_angles + 3) {
            Instrm_Data_Error_State.Set(
                "Problem reading Time, Monitor, Counts, Angles parameters in Frame: " +
                left_int(f) + " Numor:" + numor_text);
            return;
        }
        record.frame_values(1, f) = F(1) * 0.001f;
        record.frame_values(2, f) = F(2);
        record.frame_values(3, f) = F(3);
        for (int k = 1; k <= record.n_angles; ++k)
            record.frame_values(3 + k, f) = F(3 + k) * 0.001f;
        record.time += record.frame_values(1, f);
        record.monitor += record.frame_values(2, f);
        if (Header_Only) return;
        if (!read_values(K_I, f + 1, 0, file)) return;
        if (N_Block_Int_Values != record.n_counts) {
            Instrm_Data_Error_State.Set("Problem reading Counts in Frame: " + left_int(f));
            return;
        }
        for (int k = 1; k <= nc; ++k) record.counts(k, f) = static_cast<float>(I(k));
    }
    // The mean monitor per frame; a numor without frames keeps 0.
    if (nf > 0) record.monitor /= static_cast<float>(nf);
}

void Read_Powder_Numor_S9(const std::string& file, Powder_Numor_Record& record) {
    Lines_Guard guard;
    std::string text;
    int n_chars = 0;
    if (!open_by_name(file, "S9", "This numor does not correspond with S9 Format",
                      Layout{1, 2, 0, 2, 0, 0, 0}, record, text, n_chars))
        return;
    record.n_frames = 9;
    record.n_counts = 64;
    record.counts.resize(64, 9);
    record.frame_values.resize(9, 9);
    if (!read_r(record.numor)) return;
    if (n_chars > 0) {
        record.instrument = cut(Upper_Case(cols(text, 1, 4)), Numor_Instrument_Length);
        record.header = header_of(text);
    }
    if (!read_a(2, n_chars, text, Numor_Line_Length)) return;
    if (n_chars > 0) {
        const auto i = text.find("Title");
        if (i != std::string::npos) {
            const auto s = text.find("Subtitle");
            std::string part;
            if (s != std::string::npos && s > i + 5) part = text.substr(i + 5, s - i - 5);
            const auto lead = part.find_first_not_of(' ');
            part = lead == std::string::npos ? std::string() : part.substr(lead);
            const auto k = part.find(':');
            if (k != std::string::npos) record.title = cut(part.substr(k + 1), Numor_Title_Length);
        }
        record.scan_type = "2Theta";
    }
    if (!read_values(K_F, 1, 36, file)) return;
    if (N_Block_Real_Values > 0) {
        record.monitor = F(1);
        record.time = F(2);
        record.wavelength = F(5);
        record.scan_start = F(12);
        record.frame_values(1, 1) = F(2);
        record.frame_values(2, 1) = F(1);
        record.frame_values(3, 1) = F(11);
        for (int r = 4; r <= 9; ++r) record.frame_values(r, 1) = F(27 + r);
    }
    if (!read_values(K_F, 2, 3, file)) return;
    if (N_Block_Real_Values > 0) {
        record.t_sample = F(1);
        record.t_regulation = F(2);
        record.t_setpoint = F(3);
    }
    if (Header_Only) return;
    for (int d = 1; d <= 9; ++d) {
        if (!read_values(K_I, d, 0, file)) return;
        if (N_Block_Int_Values != 64) {
            Instrm_Data_Error_State.Set("Problem reading Counts for Detector " + left_int(d) +
                                        " for S9 Instrument");
            return;
        }
        for (int k = 1; k <= 64; ++k) record.counts(k, d) = static_cast<float>(I(k));
    }
}

namespace {

constexpr Layout X52_Layout{1, 2, 1, 6, 0, 1, 0};
constexpr std::size_t X52_Text_Length = 1024;

std::string between(const std::string& text, std::size_t from, std::size_t to_exclusive) {
    if (to_exclusive <= from || from >= text.size()) return {};
    return text.substr(from, to_exclusive - from);
}

}  // namespace

void Read_Powder_Numor_X52(const std::string& file, Powder_Numor_Record& record) {
    Lines_Guard guard;
    Init_Powder_Numor(record);
    if (!open_numor(file, " Problems trying to read the numor for X52 Instrument in file ")) return;
    if (Block_Counts != X52_Layout) {
        Instrm_Data_Error_State.Set("This numor: " + std::string(Trimmed(file)) +
                                    " does not correspond with X52 Format");
        return;
    }
    Locate_Numor_Blocks(Lines, Lines.size());
    record.scan_type = "2theta";
    record.n_frames = 1;
    if (!read_r(record.numor)) return;
    std::string text;
    int n_chars = 0;
    if (!read_a(1, n_chars, text, X52_Text_Length)) return;
    if (n_chars > 0) take_head(text, record);
    if (!read_a(2, n_chars, text, X52_Text_Length)) return;
    if (n_chars > 0) {
        const auto i = text.find("Title :");
        if (i != std::string::npos) {
            const auto j = text.find("Local");
            const std::string t =
                j == std::string::npos || j < 1 ? std::string() : between(text, i + 7, j - 1);
            record.title = t.substr(0, std::min(t.size(), Numor_Title_Length));
        }
        const auto k = text.find("SAMPLE             :");
        if (k != std::string::npos) {
            const auto m = text.find("Experimentalist");
            const std::string sample =
                m == std::string::npos || m < 1 ? std::string() : between(text, k + 20, m - 1);
            record.title =
                cut(std::string(Trimmed(sample)) + "--" + std::string(Trimmed(record.title)),
                    Numor_Title_Length);
        }
        record.title = std::string(Trimmed(record.title));
    }
    if (!read_values(K_F, 1, 4, file)) return;
    if (N_Block_Real_Values > 0) record.wavelength = F(4);
    if (!read_values(K_F, 5, 52, file)) return;
    if (N_Block_Real_Values > 0) {
        record.monitor = F(51);
        record.time = F(52);
    }
    if (!read_values(K_F, 6, 5, file)) return;
    if (N_Block_Real_Values > 0) {
        record.t_setpoint = F(2);
        record.t_regulation = F(3);
        record.t_sample = F(4);
        record.scan_start = F(5);
    }
    if (Header_Only) return;
    if (!read_values(K_J, 1, 0, file)) return;
    const int n = N_Block_Int_Values;
    record.n_counts = n;
    // Without counts there is no step to derive; it stays 0.
    if (n <= 0) return;
    record.scan_step = 160.0f / static_cast<float>(n);
    record.counts.resize(n, 1);
    for (int k = 1; k <= n; ++k) record.counts(k, 1) = static_cast<float>(I(k));
}

namespace {

template <class T>
void fill_f_list(Named_Value_List<T>& list) {
    const int m = N_Block_Real_Values;
    if (m <= 0) return;
    list.count = m;
    list.names.resize(m);
    list.values.resize(m);
    int name = 0;
    for (int l = 2; l <= N_Block_Text_Lines && name < m; ++l) {
        for (int j = 0; j < 5 && name < m; ++j)
            list.names(++name) = cut(cols(Block_Text_Lines(l), 16 * j + 1, 16 * j + 16), 40);
    }
    for (int k = 1; k <= m; ++k) list.values(k) = F(k);
}

}  // namespace

void Read_Numor_Lists_X52(const std::string& file, Numor_Lists_Record& record) {
    Lines_Guard guard;
    record = Numor_Lists_Record{};
    if (!open_numor(file, " Problems trying to read the numor for X52 Instrument in file ")) return;
    if (Block_Counts != X52_Layout) {
        Instrm_Data_Error_State.Set("This numor: " + std::string(Trimmed(file)) +
                                    " does not correspond with X52 Format");
        return;
    }
    Locate_Numor_Blocks(Lines, Lines.size());
    if (!read_r(record.numor)) return;
    std::string text;
    int n_chars = 0;
    if (!read_a(1, n_chars, text, X52_Text_Length)) return;
    if (n_chars > 0) {
        record.head_text_1 = cut(cols(text, 1, 14), 14);
        record.head_text_2 = cut(cols(text, 15, 32), 20);
    }
    if (!read_a(2, n_chars, text, X52_Text_Length)) return;
    if (n_chars > 0) {
        auto& list = record.header_list;
        if (n_chars <= 80) {
            list.count = 4;
            list.names.resize(4);
            list.values.resize(4);
            list.names(1) = "Name";
            list.names(2) = "Local Contact";
            list.names(3) = "Experimentalist";
            list.names(4) = "Proposal Number";
            record.head_text_3 = cut(text, 80);
            list.values(1) = record.head_text_3;
        } else {
            const int n = n_chars / 80 + n_chars % 80;
            list.count = n;
            list.names.resize(n);
            list.values.resize(n);
            std::string rest = text;
            for (int k = 1; k <= n; ++k) {
                const auto tab = rest.find('\t');
                std::string item;
                if (tab != std::string::npos) {
                    item = rest.substr(0, std::min<std::size_t>(tab, 80));
                    rest = rest.substr(tab + 1);
                }
                const auto colon = item.find(':');
                list.names(k) =
                    colon == std::string::npos ? std::string() : cut(item.substr(0, colon), 40);
                list.values(k) =
                    cut(colon == std::string::npos ? item : item.substr(colon + 1), 80);
            }
        }
    }
    Named_Value_List<float>* lists[6] = {&record.f1_list, &record.f2_list, &record.f3_list,
                                         &record.f4_list, &record.f5_list, &record.f6_list};
    for (int k = 1; k <= 6; ++k) {
        if (!read_values(K_F, k, 0, file)) return;
        fill_f_list(*lists[k - 1]);
    }
    if (!read_values(K_J, 1, 0, file)) return;
    if (N_Block_Int_Values <= 0) return;
    auto& counts = record.counts_list;
    counts.count = N_Block_Int_Values;
    counts.names.resize(1);
    counts.names(1) = " N. of Counts";
    counts.values.resize(counts.count);
    for (int k = 1; k <= counts.count; ++k) counts.values(k) = I(k);
}

}  // namespace quarnel
