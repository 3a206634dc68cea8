#include "engine/control/zid_lines.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <string>

#include "engine/data/free_numbers.h"
#include "engine/storage/engine_limits.h"
#include "engine/storage/record_lines.h"
#include "engine/storage/run_controls.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine::zid {

namespace rt = quarnel::runtime;

namespace {

// Status of the last own line that failed, for the code of its report.
int last_read_status = rt::IO_OK;

}  // namespace

void Tabs_To_Blanks(std::string& line) {
    std::replace(line.begin(), line.end(), '\t', ' ');
}

void Find_Record(int unit, std::string& line, std::string_view mask, std::string& format,
                 std::optional<int> echo_unit, int line_length, int format_length) {
    quarnel::FindFMT(unit, line, mask, format, echo_unit, line_length, format_length, true);
}

bool Next_Record(std::string_view mask) {
    const int echo = Run_Controls.Debug_Listing ? Run_Controls.Debug_Unit : 0;
    Find_Record(Control_Unit, Record_Line, mask, Record_Format, echo);
    return quarnel::FindFMT_Error_Code == 0;
}

void Set_Error(std::string_view line1) {
    quarnel::FindFMT_Error_Code = 100;
    quarnel::FindFMT_Messages.nlines = 1;
    quarnel::Set_FindFMT_Message_Line(1, line1);
}

void Set_Error(std::string_view line1, std::string_view line2) {
    Set_Error(line1);
    quarnel::FindFMT_Messages.nlines = 2;
    quarnel::Set_FindFMT_Message_Line(2, line2);
}

void Set_Error(std::string_view line1, std::string_view line2, std::string_view line3) {
    Set_Error(line1, line2);
    quarnel::FindFMT_Messages.nlines = 3;
    quarnel::Set_FindFMT_Message_Line(3, line3);
}

void Append_Error(std::string_view line) {
    quarnel::FindFMT_Error_Code = 100;
    const int k = std::clamp(quarnel::FindFMT_Messages.nlines + 1, 1, 5);
    quarnel::FindFMT_Messages.nlines = k;
    quarnel::Set_FindFMT_Message_Line(k, line);
}

void Report_Undecodable_Record() {
    quarnel::FindFMT_Error_Code = 2;
    quarnel::FindFMT_Messages.nlines = 4;
    quarnel::Set_FindFMT_Message_Line(1, " " + std::string(quarnel::FindFMT_Error_Text(2)));
    quarnel::Set_FindFMT_Message_Line(2, " '" + std::string(quarnel::Trimmed(Record_Line)) + "'");
    quarnel::Set_FindFMT_Message_Line(3, " " + rt::IO_Message);
    quarnel::Set_FindFMT_Message_Line(4, Line_Number_Line(quarnel::FindFMT_Line_Number));
}

int& Job_Record_Line(int pattern) {
    return Record_Lines.Job[static_cast<std::size_t>(std::clamp(pattern, 0, NPATT))];
}

bool Refused_List_Words(std::string_view text, std::string_view kinds, std::string_view line) {
    const std::string refusal = free_numbers::List_Refusal(text, kinds, {}, line);
    if (refusal.empty()) return false;
    Set_Error(" " + refusal);
    Refused_Line = quarnel::FindFMT_Line_Number;
    return true;
}

bool Selector_Held(std::string_view what, long value, bool taken, std::string_view values,
                   int line) {
    if (taken) return true;
    Set_Error(" " + std::string(what) + " = " + std::to_string(value) +
                  " is none the run takes: " + std::string(values),
              Line_Number_Line(line));
    Refused_Line = line;
    return false;
}

Line_Status Read_Own_Line(std::string& line, int length) {
    const int status = rt::Read_Line(Control_Unit, line);
    if (status != rt::IO_OK) {
        last_read_status = status;
        return status == rt::IO_End ? Line_Status::End : Line_Status::Error;
    }
    if (static_cast<int>(line.size()) > length) line.resize(static_cast<std::size_t>(length));
    Tabs_To_Blanks(line);
    quarnel::Add_FindFMT_Lines(1);
    return Line_Status::Ok;
}

bool Comment_Line(std::string_view line) {
    return Blank_Or_Hash_Line(line) || line[0] == '!';
}

bool Blank_Or_Hash_Line(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos || line[0] == '#';
}

Line_Status Read_Own_Line_Skipping(std::string& line, int length, bool adjust, bool echo,
                                   bool (*skipped)(std::string_view)) {
    for (;;) {
        const Line_Status status = Read_Own_Line(line, length);
        if (status != Line_Status::Ok) return status;
        if (adjust) line.erase(0, line.size() - quarnel::Trimmed_Left(line).size());
        if (echo) Echo_Line(line);
        if (!skipped(line)) return Line_Status::Ok;
    }
}

void Give_Back_Line(bool echoed) {
    rt::Backspace_Unit(Control_Unit);
    quarnel::Add_FindFMT_Lines(-1);
    if (echoed && Run_Controls.Debug_Listing) rt::Backspace_Unit(Run_Controls.Debug_Unit);
}

void Report_Own_Line_Failure(Line_Status status, std::string_view what) {
    const bool end = status == Line_Status::End;
    quarnel::FindFMT_Error_Code = end ? -1 : -100 - last_read_status;
    quarnel::FindFMT_Messages.nlines = 2;
    quarnel::Set_FindFMT_Message_Line(
        1, std::string(end ? " End of file while reading " : " Read error while reading ") +
               std::string(what));
    quarnel::Set_FindFMT_Message_Line(2, Line_Number_Line(quarnel::FindFMT_Line_Number + 1));
}

std::string Line_Number_Line(int line_number) {
    return " => Please check your input file at line: " + I_Field(line_number, 6) + " !";
}

void Echo_Line(std::string_view line) {
    if (Run_Controls.Debug_Listing) rt::Write_Line(Run_Controls.Debug_Unit, quarnel::Trimmed(line));
}

bool Contains(std::string_view text, std::string_view keyword) {
    return text.find(keyword) != std::string_view::npos;
}

std::string I_Field(long value, int width) {
    return rt::Format_Text("(i" + std::to_string(width) + ")", value);
}

}  // namespace engine::zid

namespace engine::zid {

namespace {

int lines_in(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    int n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

}  // namespace

void Reading(std::string_view section) {
    Reading_Section = section;
}

void Add_Reading_Place() {
    auto& m = quarnel::FindFMT_Messages;
    const std::string file = rt::Unit_File_Name(Control_Unit);
    // A reader that met the end of the file may have reported only what it missed.
    std::string rest;
    // A field FindFMT or the reader refused stands on the line read, the file's last one too.
    const int code = quarnel::FindFMT_Error_Code;
    const bool line_known = Refused_Line > 0 || (code >= 1 && code <= 12);
    const bool at_end = code == -1 || (!line_known && rt::Unit_Is_Open(Control_Unit) &&
                                       rt::Read_Line(Control_Unit, rest) == rt::IO_End);
    if (at_end) {
        // The end of the file is where the line count stands: every line was taken.
        for (int k = 1; k <= m.nlines; ++k)
            if (m.lines(k).find("Non FATAL End of file") != std::string::npos)
                quarnel::Set_FindFMT_Message_Line(k, " => Unexpected end of the control file");
        if (m.nlines == 0) {
            m.nlines = 1;
            quarnel::Set_FindFMT_Message_Line(1, " => Unexpected end of the control file");
        }
    }
    const std::string place =
        at_end
            ? " => " + file + " ends after line " + std::to_string(lines_in(file)) +
                  ", while reading " + Reading_Section
            : " => " + file + ", line " +
                  std::to_string(Refused_Line > 0 ? Refused_Line : quarnel::FindFMT_Line_Number) +
                  ", while reading " + Reading_Section;
    m.nlines = std::clamp(m.nlines + 1, 1, 5);
    quarnel::Set_FindFMT_Message_Line(m.nlines, place);
}

}  // namespace engine::zid
