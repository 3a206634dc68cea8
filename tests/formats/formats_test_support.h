// Helpers of the structure-file tests: line arrays from texts, fixture and scratch files.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../support/scratch_files.h"
#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "support/number_fields.h"
#include "symmetry/symmetry_record.h"

namespace quarnel::formats_test {

inline Array<std::string, 1> Lines_Of(const std::vector<std::string>& texts) {
    Array<std::string, 1> lines(static_cast<int>(texts.size()));
    for (int i = 1; i <= lines.size(); ++i) lines(i) = texts[i - 1];
    return lines;
}

inline std::string Data_File(std::string_view name) {
    return std::string(TEST_DATA_DIR) + "/data/" + std::string(name);
}

// A scratch file holding the text; removed when the holder goes.
class Scratch_File {
  public:
    Scratch_File(std::string_view name, std::string_view text)
        : path_(test_support::Scratch_Path(name)) {
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~Scratch_File() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    Scratch_File(const Scratch_File&) = delete;
    Scratch_File& operator=(const Scratch_File&) = delete;
    std::string Name() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

// What a structure reader gives.
struct Structure {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
};

// A reader of structures from lines, for number_fields::Check_Fields: the module's error text,
// nullopt without error, and a text of its own when it read other than `atoms` atoms.
template <class Reader>
auto Structure_Read(int atoms, Reader reader) {
    return [atoms, reader](const std::vector<std::string>& texts,
                           Structure& s) -> std::optional<std::string> {
        const Array<std::string, 1> lines = Lines_Of(texts);
        Clear_Format_Error();
        reader(lines, s);
        if (Format_Error) return Format_Error_Text;
        if (s.atoms.Atom_Count != atoms) return "atoms read: " + std::to_string(s.atoms.Atom_Count);
        return std::nullopt;
    };
}

// The module's refusal of a number of a field, for number_fields::Check_Fields; the only
// fields whose valid forms lie beyond their range are those of a cell.
inline std::string Format_Refusal(const std::string& number,
                                  const number_fields::Field<Structure>& f, const std::string& line,
                                  number_fields::Refused why) {
    if (why == number_fields::Refused::Out_Of_Range)
        return " => The cell needs finite edges above 0 and angles between 0 and 180 degrees "
               "(line " +
               std::to_string(f.line) + "): " + std::string(Trimmed_Both(line));
    return " => " + number_fields::Refusal(number, f.line, line, why);
}

// The range of a cell's edges and angles, for the fields of a cell.
inline bool Edge_Range(double x) {
    return x > 0.0;
}
inline bool Angle_Range(double x) {
    return x > 0.0 && x < 180.0;
}

// Joins lines with line ends, for scratch files.
inline std::string Text_Of(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

inline std::string Text_Of(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}

}  // namespace quarnel::formats_test
