#pragma once
// The small text files of the run set-up (intensity corrections, numerical peak shapes,
// background files and profiles, variance corrections, temperatures, histograms): opening them
// through the run-file layer and reading their numbers in free format.

#include <string>
#include <string_view>

namespace engine::setup_io {

// Opens a file of the run by its option code (flag 1) and stops the run with the layer's
// message when it cannot be opened.
void Open_Run_File_Or_Stop(int option, int pattern);

// Reads `count` reals in free format from the next lines of the unit, as one list-directed read
// does: values run on over lines, and the read ends with the line that holds the last value (the
// rest of that line is passed over). `lines` (when given) counts the lines taken. Returns 0,
// IO_End when the file ends first, or IO_Error_Value for an item that is not a number read whole
// (given in `bad`, when asked for).
int Read_Unit_Reals(int unit, float* values, int count, int* lines = nullptr,
                    std::string* bad = nullptr);

// Free-format reading from a unit, value by value, as list-directed reads do: the values of one
// read run on over lines, and the next read begins on a new line.
class Free_Format_Reader {
  public:
    explicit Free_Format_Reader(int unit) : unit_(unit) {}
    // The next `count` values of the current read: 0, IO_End when the file ends first,
    // IO_Error_Value for an item that is not a number read whole (Bad_Item).
    int Take(float* values, int count);
    const std::string& Bad_Item() const { return bad_; }
    // Ends the current read: the rest of its last line is passed over.
    void End_Read() { rest_ = {}; }
    // Lines taken from the unit so far.
    int Lines() const { return lines_; }

  private:
    int unit_;
    int lines_ = 0;
    std::string line_;
    std::string_view rest_;
    std::string bad_;
};

// The same for the items of one text: the values found, up to `count`. Returns 0 when all were
// read, IO_End when the text ends first, IO_Error_Value for an item that is not a number.
int Read_Text_Reals(std::string_view text, float* values, int count, int* found = nullptr);

}  // namespace engine::setup_io
