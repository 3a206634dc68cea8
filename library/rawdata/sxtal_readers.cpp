/*
 * Fills a Sxtal_Numor_Record from a raw-data file by one of two paths. The W7, H63 and Z37 readers
 * share one routine that works on the whole file held in Lines, with an Sxtal_Rules constant for
 * what differs between them. The J26 reader holds only the header or one frame in Lines and
 * indexes the blocks again each time, so its block numbers restart at 1. Block reads leave their
 * values and counts in shared module state that the next read replaces, so each block is stored
 * before the next is asked for. Failures are reported through Instrm_Data_Error_State, and the
 * record may then be partly filled.
 */
#include "rawdata/sxtal_readers.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "rawdata/current_instrument.h"
#include "rawdata/numor_blocks.h"
#include "rawdata/numor_reader_support.h"
#include "rawdata/numor_readers.h"

namespace quarnel {

using namespace rawdata_detail;

namespace {

namespace rt = runtime;

struct Sxtal_Rules {
    const char* name;     // required in columns 1-4 of A block 1
    bool point_test;      // a point-detector numor (I(2) not 2) is refused
    bool strict_frames;   // a frame must carry exactly n_angles + 3 values
    bool q_scan_default;  // a blank scan type, and frames of three angles, mean "q-scan"
};

constexpr Sxtal_Rules W7_Rules{"W7", false, false, true};
constexpr Sxtal_Rules H63_Rules{"H63", true, false, true};
constexpr Sxtal_Rules Z37_Rules{"Z37", true, true, false};
// Passed to read_sxtal_header only; the J26 reader applies its own test of the frame length.
constexpr Sxtal_Rules J26_Rules{"J26", false, true, false};

// `frame` is the number of the frame in the file, which for a J26 selection can differ from its
// column in the record.
std::string frame_message(int frame, int numor) {
    return "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: " +
           left_int(frame) + ", Numor:" + Numor_Six_Digits(numor);
}

// The header blocks of the lines held (blocks located): R, A 1 and 2, I 1 and F 1.
bool read_sxtal_header(const std::string& file, const Sxtal_Rules& rules,
                       std::string_view format_message, Sxtal_Numor_Record& record) {
    std::string text;
    int n_chars = 0;
    if (!read_a(1, n_chars, text, Numor_Line_Length)) return false;
    // The name may stand anywhere within the four columns, so blanks around a short name such as
    // W7 do no harm; the case must match.
    if (cols(text, 1, 4).find(rules.name) == std::string::npos) {
        Instrm_Data_Error_State.Set(format_message);
        return false;
    }
    if (!read_r(record.numor)) return false;
    if (n_chars >= 1) {
        record.instrument = cut(cols(text, 1, 4), Numor_Instrument_Length);
        record.header = header_of(text);
    }
    if (!read_a(2, n_chars, text, Numor_Line_Length)) return false;
    if (n_chars >= 1) {
        record.title = cut(cut(cols(text, 1, 60), 60), Numor_Title_Length);
        record.scan_type = cut(cols(text, 73, 80), Numor_Scan_Type_Length);
        // Only the four-circle rules with q_scan_default fill in a blank type; for J26 and Z37 it
        // stays blank.
        if (record.scan_type.empty() && rules.q_scan_default) record.scan_type = "q-scan";
    }
    if (!read_values(K_I, 1, 31, file)) return false;
    // An empty block is no error: the fields below keep the values they had, and the
    // point-detector test is passed over.
    if (N_Block_Int_Values >= 1) {
        if (rules.point_test && I(2) != 2) {
            Instrm_Data_Error_State.Set(
                std::string("This numor was made using Point detector in the ") + rules.name +
                " Instrument");
            return false;
        }
        record.principal_angle = I(4);
        record.n_angles = I(5);
        record.n_frames = I(7);
        record.calc_angle_type = I(9);
        record.n_counts = I(24);
        // k runs to 6, so the last value taken is I(31), the end of the 31 values named in the
        // read above.
        for (int k = 0; k < 7; ++k) record.aux_ints[k] = I(25 + k);
    }
    if (!read_values(K_F, 1, 50, file)) return false;
    if (N_Block_Real_Values >= 1) {
        // Three separate runs of the block: 1-3 for the minimum, 22-24 for the maximum and 25-27
        // for the step.
        for (int k = 0; k < 3; ++k) {
            record.hkl_min[k] = F(1 + k);
            record.hkl_max[k] = F(22 + k);
            record.delta_hkl[k] = F(25 + k);
        }
        for (int k = 0; k < 5; ++k) record.angles[k] = F(4 + k);
        // The matrix is stored row by row in values 9 to 17: ub[1][2], for example, comes from F(9
        // + 3 + 2) = F(14).
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) record.ub[i][j] = F(9 + 3 * i + j);
        record.wavelength = F(18);
        record.aux_real_30 = F(30);
        record.scan_start = F(36);
        record.scan_step = F(37);
        record.scan_width = F(38);
        record.preset = F(39);
        record.coupling_factor = F(43);
        record.t_setpoint = F(46);
        record.t_regulation = F(47);
        record.t_sample = F(48);
        record.voltmeter = F(49);
        record.magnetic_field = F(50);
    }
    return true;
}

// Column `column` of frame_values from the F block read last (n values): time and angles in
// thousandths; values beyond the column are dropped.
void store_frame_values(Sxtal_Numor_Record& record, int column, int n) {
    const int rows = record.frame_values.extent(1);
    if (rows >= 1) record.frame_values(1, column) = F(1) * 0.001f;
    // Entries 2 and 3 are copied unscaled; only the first and those from the fourth on are divided
    // down, so a stored 12500 becomes 12.5.
    for (int k = 2; k <= std::min(3, rows); ++k) record.frame_values(k, column) = F(k);
    for (int k = 4; k <= std::min(n, rows); ++k) record.frame_values(k, column) = F(k) * 0.001f;
}

// The counts of the I block read last into column `column`; false with the message when the
// block does not hold n_counts values.
bool store_counts(Sxtal_Numor_Record& record, int column, int frame) {
    // Tested before the copy because the loop runs to n_counts, not to the number of values the
    // block delivered; a longer block is refused too.
    if (N_Block_Int_Values != record.n_counts) {
        Instrm_Data_Error_State.Set("Problem reading Counts in the Frame: " + left_int(frame));
        return false;
    }
    for (int p = 1; p <= record.n_counts; ++p) record.counts(p, column) = static_cast<float>(I(p));
    return true;
}

// Sizes the per-frame arrays, one column per frame. n_angles and n_counts come from the file, so
// each is held against `capacity`, the most values the lines could carry, before any memory is
// asked for: 100 lines of 80 columns allow 8000. The rows are compared in 64 bits before they are
// narrowed to int. The product with `columns` is not tested here; callers bound the number of
// frames beforehand.
bool allocate_frames(Sxtal_Numor_Record& record, int columns, std::int64_t capacity) {
    const std::int64_t rows = rows_of(record.n_angles, 3);
    if (record.n_counts < 0 || static_cast<std::int64_t>(record.n_counts) > capacity ||
        rows > capacity) {
        Instrm_Data_Error_State.Set("Problem reading Counts in the Frame: 1");
        return false;
    }
    record.frame_values.resize(static_cast<int>(rows), columns);
    record.counts.resize(record.n_counts, columns);
    return true;
}

// Runs in a fixed order: reset the record, load the lines, locate the blocks, read the header,
// size the arrays, then fill one column per frame. The header must come first since it supplies
// n_angles, n_counts and n_frames, on which the sizes and the frame tests rest. An error in frame
// f returns at once, leaving the columns before it filled.
void read_sxtal_numor(const std::string& file, Sxtal_Numor_Record& record,
                      const Sxtal_Rules& rules) {
    Lines_Guard guard;
    Init_Sxtal_Numor(record);
    const std::string name = rules.name;
    if (!open_numor(file,
                    " Problems trying to read the Numor for " + name + " Instrument in file "))
        return;
    Locate_Numor_Blocks(Lines, Lines.size());
    if (!read_sxtal_header(file, rules, "This numor does not correspond with " + name + " Format",
                           record))
        return;
    // The per-frame arrays are neither sized nor filled in this case.
    if (Header_Only) return;
    const int nf = std::max(record.n_frames, 0);
    // Every value of the file takes at least one column of a line, and so does every frame (a
    // frame without values still costs a pass of the loop).
    const std::int64_t capacity = 80 * static_cast<std::int64_t>(Lines.size());
    // Bounds the number of frames against the file for the angle values and the counts separately,
    // which the capacity test of allocate_frames does not do.
    if (!fits_file(std::max<std::int64_t>(rows_of(record.n_angles, 3), 1), nf) ||
        !fits_file(std::max(record.n_counts, 1), nf)) {
        Instrm_Data_Error_State.Set("Problem reading Counts in the Frame: 1");
        return;
    }
    if (!allocate_frames(record, nf, capacity)) return;
    bool three_angles = false;
    for (int f = 1; f <= nf; ++f) {
        // Block 1 of each kind belongs to the header, so frame f has its values in block f + 1.
        if (!read_values(K_F, f + 1, 0, file)) return;
        const int n = N_Block_Real_Values;
        // With strict_frames and four angles a frame must hold exactly 7 values. Without it, 1 to
        // 3 values are refused because no angle follows the first three, while an empty block is
        // accepted: nothing is stored from it, but the counts of that frame are still read.
        const bool refused =
            rules.strict_frames ? (n < 1 || n != record.n_angles + 3) : (n >= 1 && n <= 3);
        if (refused) {
            Instrm_Data_Error_State.Set(frame_message(f, record.numor));
            return;
        }
        if (n > 0) store_frame_values(record, f, n);
        // Six values are the three leading ones plus three angles; a single such frame is enough.
        three_angles = three_angles || n >= 6;
        if (!read_values(K_I, f + 1, 0, file)) return;
        if (!store_counts(record, f, f)) return;
    }
    // Comes after the loop and replaces whatever scan type the header gave.
    if (rules.q_scan_default && three_angles) record.scan_type = "q-scan";
}

}  // namespace

void Read_Sxtal_Numor_W7(const std::string& file, Sxtal_Numor_Record& record) {
    read_sxtal_numor(file, record, W7_Rules);
}

void Read_Sxtal_Numor_H63(const std::string& file, Sxtal_Numor_Record& record) {
    read_sxtal_numor(file, record, H63_Rules);
}

void Read_Sxtal_Numor_Z37(const std::string& file, Sxtal_Numor_Record& record) {
    read_sxtal_numor(file, record, Z37_Rules);
}

namespace {

// The one file the J26 reader keeps open.
int J26_Unit = -1;
std::string J26_File;

const std::string Frame_Mark(10, 'S');

// A line shorter than ten characters simply compares unequal; position 0 is valid even in an empty
// string, so nothing is thrown.
bool is_frame_mark(const std::string& line) {
    return line.compare(0, 10, Frame_Mark) == 0;
}

// The file open on the reader's unit, at its start; the file read before is closed first.
bool open_j26(const std::string& name) {
    // The unit is asked for its file name as well, because other code could have closed the unit
    // or opened another file on it; in that case it is neither reused nor closed here.
    if (J26_Unit >= 0 && rt::Unit_Is_Open(J26_Unit) && rt::Unit_File_Name(J26_Unit) == J26_File) {
        if (J26_File == name) return rt::Rewind_Unit(J26_Unit) == rt::IO_OK;
        rt::Close_Unit(J26_Unit);
    }
    // Forgotten before the new open is tried, so that after a failure the next call starts afresh
    // instead of trusting a closed unit.
    J26_Unit = -1;
    J26_File.clear();
    const int unit = rt::First_Free_Unit();
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.action = rt::File_Action::Read;
    options.position = rt::File_Position::Rewind;
    if (unit < 0 || rt::Open_Unit(unit, name, options) != rt::IO_OK) {
        Instrm_Data_Error_State.Set(" Error opening the file " + name);
        return false;
    }
    J26_Unit = unit;
    J26_File = name;
    return true;
}

// End of file and a read error both give false, and `line` then keeps its old content.
bool next_line(std::string& line) {
    std::string read;
    if (rt::Read_Line(J26_Unit, read) != rt::IO_OK) return false;
    Hold_Numor_Line(read, line);
    return true;
}

// Stops quietly at the end of the file; the hold_lines that follows then finds nothing to hold. A
// count of zero or less reads nothing.
void skip_lines(std::int64_t n) {
    std::string line;
    for (std::int64_t k = 0; k < n; ++k)
        if (rt::Read_Line(J26_Unit, line) != rt::IO_OK) return;
}

// The next n lines of the file (fewer at its end) as the numor's lines, the first of them line
// `offset` + 1 of the file.
void hold_lines(int n, std::int64_t offset) {
    Numor_Lines_Offset = static_cast<int>(offset);
    std::vector<std::string> held;
    std::string line;
    for (int k = 0; k < n && next_line(line); ++k) held.push_back(line);
    // Released before the early return, so that lines of the frame read before cannot pass for
    // this one when nothing was read.
    Lines.release();
    if (held.empty()) return;
    Lines.resize(static_cast<int>(held.size()));
    for (int k = 1; k <= Lines.size(); ++k) Lines(k) = std::move(held[k - 1]);
}

// Block positions refer to the current content of Lines, so this must follow each hold_lines
// before any block is read.
void index_held_lines() {
    Count_Numor_Blocks(Lines, Lines.size());
    Locate_Numor_Blocks(Lines, Lines.size());
}

// Counts up to the first mark, then from that mark to the next one or the end of the file. With 20
// lines, a mark, 5 lines and another mark the results are 20 and 6. Only the first frame is
// measured; the J26 reader relies on all frames having that length to find them by line count.
bool scan_layout(const std::string& name, int& n_header_lines, int& n_frame_lines) {
    n_frame_lines = 1;
    n_header_lines = 0;
    if (!rt::File_Exists(name)) {
        Instrm_Data_Error_State.Set(" The file " + name + " does not exist.");
        return false;
    }
    if (!open_j26(name)) return false;
    std::string line;
    bool mark = false;
    while (next_line(line)) {
        if (is_frame_mark(line)) {
            mark = true;
            break;
        }
        ++n_header_lines;
    }
    if (n_header_lines == 0) {
        Instrm_Data_Error_State.Set(" " + name + " has no header.");
        return false;
    }
    while (mark && next_line(line) && !is_frame_mark(line)) ++n_frame_lines;
    // The count is still 1 both when no mark was found and when no line follows the mark before
    // the next one.
    if (n_frame_lines == 1) {
        Instrm_Data_Error_State.Set(" " + name + " has no frame.");
        return false;
    }
    // The J26 reader takes the header lines straight from here, so the file must stand at its
    // first line.
    return rt::Rewind_Unit(J26_Unit) == rt::IO_OK;
}

}  // namespace

// The result of scan_layout is dropped; a caller learns of a failure from the module's error
// state.
void Scan_Numor_Frame_Layout(const std::string& file, int& n_header_lines, int& n_frame_lines) {
    Clear_Instrm_Data_Error();
    scan_layout(std::string(Trimmed(file)), n_header_lines, n_frame_lines);
}

void Read_Sxtal_Numor_J26(const std::string& file, Sxtal_Numor_Record& record,
                          const std::optional<std::vector<int>>& frames) {
    Lines_Guard guard;
    Clear_Instrm_Data_Error();
    const std::string name(Trimmed(file));
    if (!rt::File_Exists(name)) {
        Instrm_Data_Error_State.Set(" The file " + name + " does not exist.");
        return;
    }
    // The record itself remembers its file: with the same name its header fields and the two line
    // counts are reused, and the file is only rewound or reopened.
    if (name != Trimmed(record.file_name)) {
        Init_Sxtal_Numor(record);
        int nh = 0, nfl = 0;
        if (!scan_layout(name, nh, nfl)) return;
        Numor_Lines_File = name;
        hold_lines(nh, 0);
        index_held_lines();
        if (!read_sxtal_header(name, J26_Rules, "This numor does not match with J26 Format",
                               record))
            return;
        // Stored only now, so that a refused header is read again by the next call.
        Set_Text(record.file_name, name, Numor_File_Name_Length);
        record.n_header_lines = nh;
        record.n_frame_lines = nfl;
    } else if (!open_j26(name)) {
        return;
    }
    if (Header_Only) return;
    Numor_Lines_File = name;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(name, ec);
    // Every frame takes its n_frame_lines lines of at least a byte each: a header that promises
    // more is refused before the list of frames is made.
    const std::int64_t room = ec ? 0 : static_cast<std::int64_t>(bytes) / std::max(record.n_frame_lines, 1);
    // A file of 6000 bytes with 6 lines per frame has room for at most 1000 frames. If the size
    // cannot be read the room is 0, and any positive number of frames is refused.
    if (record.n_frames > room) {
        Instrm_Data_Error_State.Set(" The file " + name + " cannot hold the " +
                                    left_int(record.n_frames) + " frames of its header");
        return;
    }
    std::vector<int> kept;
    // With 5 frames in the file, a selection of 0, 3, 3, 9 keeps 3, 3. A selection that keeps
    // nothing is an error, whereas no selection on a file with no frames gives arrays without
    // columns and no error.
    if (frames) {
        for (int t : *frames)
            if (t >= 1 && t <= record.n_frames) kept.push_back(t);
        if (kept.empty()) {
            record.frames_read.release();
            Instrm_Data_Error_State.Set(" Invalid frames selection.");
            return;
        }
    } else {
        for (int t = 1; t <= record.n_frames; ++t) kept.push_back(t);
    }
    const int g = static_cast<int>(kept.size());
    // A frame holds at most a value for each column of its lines.
    if (!allocate_frames(record, g, 80 * static_cast<std::int64_t>(std::max(record.n_frame_lines, 1)))) {
        if (!Instrm_Data_Error)
            Instrm_Data_Error_State.Set("Problem reading Counts in the Frame: 1");
        return;
    }
    // Filled before the frames are read, so after a failure it still lists the whole selection,
    // not just the frames that were stored.
    record.frames_read.resize(g);
    for (int j = 1; j <= g; ++j) record.frames_read(j) = kept[j - 1];
    const std::int64_t nh = record.n_header_lines, nfl = record.n_frame_lines;
    rt::Rewind_Unit(J26_Unit);
    skip_lines(nh);
    // Number of the frame read last; 0 means that the file stands just after the header.
    int c = 0;
    for (int j = 1; j <= g; ++j) {
        const int t = kept[j - 1];
        // Moving forward skips only the frames between: from frame 2 to frame 5 with 6 lines each,
        // (5 - 2 - 1) * 6 = 12 lines. An earlier or repeated frame needs a rewind: with 20 header
        // lines frame 2 is reached after 20 + 6 = 26 lines.
        if (t > c) {
            skip_lines((t - c - 1) * nfl);
        } else {
            rt::Rewind_Unit(J26_Unit);
            skip_lines(nh + (t - 1) * nfl);
        }
        hold_lines(static_cast<int>(nfl), nh + (t - 1) * nfl);
        index_held_lines();
        if (!read_values(K_F, 1, 0, name)) return;
        if (N_Block_Real_Values < 1 || N_Block_Real_Values != record.n_angles + 3) {
            Instrm_Data_Error_State.Set(frame_message(t, record.numor));
            return;
        }
        // Values go to column j, the place in the selection, while messages name t, the frame in
        // the file.
        store_frame_values(record, j, N_Block_Real_Values);
        if (!read_values(K_I, 1, 0, name)) return;
        if (!store_counts(record, j, t)) return;
        c = t;
    }
}

void Load_Sxtal_Numor(const std::string& file, const std::string& instrument,
                      Sxtal_Numor_Record& record, std::optional<bool> header_only,
                      const std::optional<std::vector<int>>& frames) {
    Clear_Instrm_Data_Error();
    if (Trimmed(file).empty() || Trimmed(instrument).empty()) return;
    const std::string key = instrument_key(instrument);
    const std::string path(Trimmed(file));
    if (path.find(".Z") != std::string::npos) {
        Instrm_Data_Error_State.Set(Compressed_Numor_Text);
        return;
    }
    const bool only = header_only.value_or(false);
    // Set only for true; when header_only is false or absent, a flag raised earlier by other code
    // stays in force for this call.
    if (only) Header_Only = true;
    if (key == "W7")
        Read_Sxtal_Numor_W7(path, record);
    else if (key == "H63")
        Read_Sxtal_Numor_H63(path, record);
    else if (key == "Z37")
        Read_Sxtal_Numor_Z37(path, record);
    else if (key == "J26")
        Read_Sxtal_Numor_J26(path, record, frames);
    else
        Instrm_Data_Error_State.Set(" Not Implemented for the SXTAL Instrument name: " +
                                    std::string(Trimmed(instrument)));
    if (only) Header_Only = false;
}

// Every refusal comes before the first write, which is what keeps the image untouched on an error.
void Get_Frame_Image(int frame, int orientation, const Sxtal_Numor_Record& record,
                     Array<float, 2>& image, std::optional<bool> apply_efficiency) {
    Clear_Instrm_Data_Error();
    const int h = std::max(Current_Instrm.horiz_pixels, 0);
    const int v = std::max(Current_Instrm.vert_pixels, 0);
    const Array<float, 2>& c = record.counts;
    const std::int64_t n = static_cast<std::int64_t>(h) * v;
    // A detector without pixels skips this test, and the copy loops below then do nothing.
    if (n > 0 && (frame < 1 || frame > c.extent(2) || c.extent(1) < n)) {
        Instrm_Data_Error_State.Set(" The numor holds no frame " + left_int(frame) + " of " +
                                    left_int(h) + " x " + left_int(v) + " pixels");
        return;
    }
    if (image.extent(1) < h || image.extent(2) < v) {
        Instrm_Data_Error_State.Set(" The image is smaller than the detector of " + left_int(h) +
                                    " x " + left_int(v) + " pixels");
        return;
    }
    const bool efficiency = apply_efficiency.value_or(false);
    const Array<float, 2>& a = Current_Instrm.alphas;
    if (efficiency && image.size() > 0 &&
        (a.extent(1) < image.extent(1) || a.extent(2) < image.extent(2))) {
        Instrm_Data_Error_State.Set(" The detector efficiencies do not cover the image");
        return;
    }
    // For h = 4, v = 3 and the pixel x = 2, y = 3, orientation 1 copies count (3 - 1) * 4 + 2 = 10
    // to image(2, 3) and orientation 4 copies the same count to image(3, 1). Orientation 3 copies
    // count (2 - 1) * 3 + 3 = 6 to image(3, 3).
    for (int y = 1; y <= v; ++y)
        for (int x = 1; x <= h; ++x) {
            if (orientation == 1 || orientation == 2)
                image(x, y) = c((y - 1) * h + x, frame);
            else if (orientation == 3)
                image(h + 1 - x, y) = c((x - 1) * v + y, frame);
            else if (orientation == 4)
                image(h + 1 - x, v + 1 - y) = c((y - 1) * h + x, frame);
        }
    if (!efficiency) return;
    // Covers the whole image, including any part beyond the detector and an image left as it was
    // by another orientation; hence the efficiencies are tested against the image size.
    for (int j = 1; j <= image.extent(2); ++j)
        for (int i = 1; i <= image.extent(1); ++i) image(i, j) *= a(i, j);
}

}  // namespace quarnel
