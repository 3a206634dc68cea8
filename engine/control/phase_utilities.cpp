/*
 * Tests the text of codes and loads a profile intensity file into Spr_Profile_Data. The loader
 * completes the file name, has the contents parsed into a local record, and copies the header
 * values and points only when the parsing succeeded. On the way it turns reflection numbers into
 * positions counted from the end of the reflection arrays.
 */
#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/profile_contributions.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

// A '0' is refused, so an index cannot start with a zero.
bool Is_Index_Digit(char c) {
    return c >= '1' && c <= '9';
}

// Only the last component of a path can hold the extension: "../jobs/run5" has none.
bool Has_Extension(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    return last.find('.') != std::string_view::npos;
}

// With MaxREFLX = 1000, reflection 1 gives 1000 and reflection 1000 gives 1; a larger number is
// held at 1 so the position never falls below the first.
int Reversed_Position(int nref) {
    return std::max(1, Dimensions.MaxREFLX - nref + 1);
}

}  // namespace

// Empty or blank text counts as zero, as does "0.00"; a single digit from 1 to 9 anywhere makes it
// false.
bool Is_Zero_Code_Text(std::string_view text) {
    return text.find_first_of("123456789") == std::string_view::npos;
}

// The index may start at the second character or, failing that, the third: "K1" and "-K1" are both
// true, while "K12" reads as 12 and is false.
bool Is_Index_One(std::string_view text) {
    const std::string_view t = quarnel::Trimmed(text);
    std::size_t start = 0;
    if (t.size() >= 2 && Is_Index_Digit(t[1])) {
        start = 1;
    } else if (t.size() >= 3 && Is_Index_Digit(t[2])) {
        start = 2;
    } else {
        return false;
    }
    int index = 0;
    if (rt::Read_List(t.substr(start), index) != 0) return false;
    return index == 1;
}

void Read_Spr_File(std::string_view file_name) {
    const std::string name(quarnel::Trimmed(file_name));
    const std::string path = Has_Extension(name) ? name : name + ".spr";
    quarnel::Spr_File_Record file;
    const quarnel::Spr_Read_Result result =
        quarnel::Read_Spr_Contents(path, Run_Controls.Num_Ref, file);
    if (result == quarnel::Spr_Read_Result::Not_Opened) {
        phase_reading::Set_Error(100,
                                 " Error reading the profile intensity file: " + name + ".spr");
        return;
    }
    Spr_Profile_Record& spr = Spr_Profile_Data;
    // The reset comes after the open test: a file that cannot be opened leaves the earlier profile
    // untouched, whereas a bad line or header leaves an empty one.
    spr = Spr_Profile_Record{};
    if (result == quarnel::Spr_Read_Result::Bad_Line) {
        phase_reading::Set_Error(100, " Error reading the profile intensity file " + path +
                                          ", line " + std::to_string(file.Fault_Line) +
                                          ": the line " +
                                          quarnel::Line_Fault_Description(file.Fault));
        return;
    }
    if (result == quarnel::Spr_Read_Result::Bad_Header) {
        phase_reading::Set_Error(
            100, " Error reading the header of the profile intensity file: " + path);
        return;
    }
    // An unreadable point only causes a warning, and the loading goes on with the points in the
    // record.
    for (int line : file.Unreadable_Point_Lines)
        Write_Message(" Warning!!, unreadable point line " + std::to_string(line) +
                      " in the profile intensity file: " + path);
    spr.X_Unit = file.X_Unit;
    spr.Npoi = file.Npoi;
    spr.Neff = file.Neff;
    spr.Sum_Yobs = file.Sum_Yobs;
    spr.Mean_Sigma2 = file.Mean_Sigma2;
    spr.Points.reserve(file.Points.size());
    // The engine keeps a reflection's place counted from the end of its reflection arrays.
    for (quarnel::Spr_File_Point& p : file.Points) {
        Spr_Point point;
        point.Yobs = p.Yobs;
        point.Ycal = p.Ycal;
        point.Background = p.Background;
        point.Sigma2 = p.Sigma2;
        point.Abscissa = p.Abscissa;
        // Both ends count: NRef1 = 5 and NRef2 = 7 give 3, and an NRef2 below NRef1 gives 0.
        point.N_Contrib = std::max(p.NRef2 - p.NRef1 + 1, 0);
        point.NRef1_Pos = Reversed_Position(p.NRef1);
        point.NRef2_Pos = Reversed_Position(p.NRef2);
        point.Contrib = std::move(p.Contrib);
        spr.Points.push_back(std::move(point));
    }
}

}  // namespace engine
