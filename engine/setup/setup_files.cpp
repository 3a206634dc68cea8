#include "engine/setup/setup_files.h"

#include <cstdint>

#include "engine/data/free_numbers.h"
#include "engine/data/pattern_common.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine::setup_io {

namespace rt = quarnel::runtime;

void Open_Run_File_Or_Stop(int option, int pattern) {
    // The layer's flag stays set after a failure that a caller survived; only this call counts.
    Engine_Error = false;
    Open_Run_File(option, pattern, 1);
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
}

namespace {

// A real item read whole by the grammar of a number (the pattern readers' parser takes 1+5 and a
// Q exponent as well), into `value`.
bool real_item(std::string_view item, float& value) {
    return quarnel::Is_Number(item, free_numbers::Grammar('f')) &&
           pattern_io::Item_Real(item, value);
}

// The items of `rest` into values[k..count); false for an item that is not a number (kept in
// `bad`).
bool take_items(std::string_view& rest, float* values, int count, int& k, std::string& bad) {
    using pattern_io::Item_Int;
    std::string_view item;
    while (k < count && pattern_io::Next_Item(rest, item)) {
        if (item == "/") return true;
        const std::size_t star = item.find('*');
        if (star == std::string_view::npos) {
            if (!real_item(item, values[k])) {
                bad = std::string(item);
                return false;
            }
            ++k;
            continue;
        }
        std::int32_t repeat = 0;
        float v = 0.0f;
        if (!Item_Int(item.substr(0, star), repeat) || repeat < 1 ||
            !real_item(item.substr(star + 1), v)) {
            bad = std::string(item);
            return false;
        }
        for (std::int32_t r = 0; r < repeat && k < count; ++r) values[k++] = v;
    }
    return true;
}

}  // namespace

int Free_Format_Reader::Take(float* values, int count) {
    int k = 0;
    for (;;) {
        if (!take_items(rest_, values, count, k, bad_)) return rt::IO_Error_Value;
        if (k == count) return rt::IO_OK;
        const int status = rt::Read_Line(unit_, line_);
        if (status != rt::IO_OK) return status;
        ++lines_;
        rest_ = line_;
    }
}

int Read_Unit_Reals(int unit, float* values, int count, int* lines, std::string* bad) {
    Free_Format_Reader reader(unit);
    const int status = reader.Take(values, count);
    if (lines) *lines += reader.Lines();
    if (bad) *bad = reader.Bad_Item();
    return status;
}

int Read_Text_Reals(std::string_view text, float* values, int count, int* found) {
    int k = 0;
    std::string bad;
    const bool numbers = take_items(text, values, count, k, bad);
    if (found) *found = k;
    if (!numbers) return rt::IO_Error_Value;
    return k < count ? rt::IO_End : rt::IO_OK;
}

}  // namespace engine::setup_io
