#include "engine/setup/setup_files.h"

#include <cstdint>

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

// The items of `rest` into values[k..count); false for an item that is not a number.
bool take_items(std::string_view& rest, float* values, int count, int& k) {
    using pattern_io::Item_Int;
    using pattern_io::Item_Real;
    std::string_view item;
    while (k < count && pattern_io::Next_Item(rest, item)) {
        if (item == "/") return true;
        const std::size_t star = item.find('*');
        if (star == std::string_view::npos) {
            if (!Item_Real(item, values[k])) return false;
            ++k;
            continue;
        }
        std::int32_t repeat = 0;
        float v = 0.0f;
        if (!Item_Int(item.substr(0, star), repeat) || repeat < 1 ||
            !Item_Real(item.substr(star + 1), v))
            return false;
        for (std::int32_t r = 0; r < repeat && k < count; ++r) values[k++] = v;
    }
    return true;
}

}  // namespace

int Free_Format_Reader::Take(float* values, int count) {
    int k = 0;
    for (;;) {
        if (!take_items(rest_, values, count, k)) return rt::IO_Error_Value;
        if (k == count) return rt::IO_OK;
        const int status = rt::Read_Line(unit_, line_);
        if (status != rt::IO_OK) return status;
        ++lines_;
        rest_ = line_;
    }
}

int Read_Unit_Reals(int unit, float* values, int count, int* lines) {
    Free_Format_Reader reader(unit);
    const int status = reader.Take(values, count);
    if (lines) *lines += reader.Lines();
    return status;
}

int Read_Text_Reals(std::string_view text, float* values, int count, int* found) {
    int k = 0;
    const bool numbers = take_items(text, values, count, k);
    if (found) *found = k;
    if (!numbers) return rt::IO_Error_Value;
    return k < count ? rt::IO_End : rt::IO_OK;
}

}  // namespace engine::setup_io
