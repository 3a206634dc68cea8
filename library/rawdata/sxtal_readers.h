// Reading single-crystal numors: the load dispatcher, the readers of the four-circle
// instruments W7, H63 and Z37 (the whole file at once), the frame-by-frame reader of the
// area-detector instrument J26, and the image of one detector frame.
//
// The J26 reader keeps its numor open on one unit between calls and reads only the frames asked
// for; the unit is closed when a call names another file, so that reading many files in turn
// holds one unit at most.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "rawdata/numor_records.h"

namespace quarnel {

// The instrument (leading blanks dropped, capitals, first four characters) picks the reader; a
// path holding ".Z" anywhere is refused as compressed. Blank file or instrument: nothing read,
// no error, the record untouched. `frames` serves the J26 reader only.
void Load_Sxtal_Numor(const std::string& file, const std::string& instrument,
                      Sxtal_Numor_Record& record, std::optional<bool> header_only = {},
                      const std::optional<std::vector<int>>& frames = {});

void Read_Sxtal_Numor_W7(const std::string& file, Sxtal_Numor_Record& record);
void Read_Sxtal_Numor_H63(const std::string& file, Sxtal_Numor_Record& record);
void Read_Sxtal_Numor_Z37(const std::string& file, Sxtal_Numor_Record& record);

// The header section is read once per file (the file named in `file_name` of the record, set
// only once the header was read); each call then reads the selected frames (all without a
// selection; entries outside 1 .. n_frames dropped, repeats kept) into the per-frame arrays,
// column j holding frame frames_read(j).
void Read_Sxtal_Numor_J26(const std::string& file, Sxtal_Numor_Record& record,
                          const std::optional<std::vector<int>>& frames = {});

// The number of lines before the first "SSSSSSSSSS" line and the number of lines of the first
// frame, that line included. The file is left open (on the J26 reader's unit), rewound on
// success.
void Scan_Numor_Frame_Layout(const std::string& file, int& n_header_lines, int& n_frame_lines);

// Frame `frame` of the record's counts as an image of the current instrument's detector
// (H = horiz_pixels by V = vert_pixels), in read-out orientation 1 or 2 (rows of H pixels),
// 3 (columns of V pixels, horizontal axis reversed) or 4 (rows, both axes reversed); any other
// orientation leaves the image. With `apply_efficiency` true the image is then multiplied by
// the instrument's efficiencies. A frame outside the counts, counts shorter than H x V, an
// image smaller than H x V or efficiencies smaller than the image are refused with the
// module's error, the image untouched.
void Get_Frame_Image(int frame, int orientation, const Sxtal_Numor_Record& record,
                     Array<float, 2>& image, std::optional<bool> apply_efficiency = {});

}  // namespace quarnel
