// The optional VARY and FIX lines of a pattern and the keyword helpers of the records that
// look for their keywords in them.

#include <cmath>
#include <string>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace zid;

namespace {

// One optional keyword line: VARY or FIX, after any comment lines.
bool read_keyword_line(int t, std::string_view keyword, Member<bool, 1>& flag,
                       Member<std::string, 1>& kept) {
    std::string line;
    if (Read_Own_Line_Skipping(line, Line_Length, false, false) != Line_Status::Ok) return false;
    if (!Contains(line, keyword)) {
        Give_Back_Line(false);
        return true;
    }
    // The counts the records after it take from the line: checked here, where its line is known.
    for (const std::string_view count : {"back_", "eff_", "flux_", "abs_"}) {
        const std::size_t at = line.find(count);
        if (at != std::string::npos &&
            Refused_List_Words(std::string_view(line).substr(at + count.size()), "i", line))
            return false;
    }
    kept(t) = std::string(quarnel::Trimmed(line));
    flag(t) = true;
    return true;
}

}  // namespace

void Read_Vary_Fix_Lines(int t) {
    auto& pb = Pattern_Block;
    Reading("the VARY and FIX lines of pattern " + std::to_string(t));
    // A count that is no number read whole stops the reading (the callers look at the error
    // code); the end of the file does not.
    if (read_keyword_line(t, "VARY", pb.Vary_Flag, pb.Vary_Line) && !quarnel::FindFMT_Error_Code)
        read_keyword_line(t, "FIX", pb.Fix_Flag, pb.Fix_Line);
}

namespace zid {

void Vary_Global_Slots(int t, std::string_view keyword, int first, int last) {
    if (!Pattern_Block.Vary_Flag(t) || !Contains(Pattern_Block.Vary_Line(t), keyword)) return;
    for (int s = first; s <= last; ++s) {
        float& code = Global_Params.Global_Param_Codes(s, t);
        if (std::abs(code) < 0.001f) code = 1.0f;
    }
}

void Fix_Global_Slots(int t, std::string_view keyword, int first, int last) {
    if (!Pattern_Block.Fix_Flag(t) || !Contains(Pattern_Block.Fix_Line(t), keyword)) return;
    for (int s = first; s <= last; ++s) Global_Params.Global_Param_Codes(s, t) = 0.0f;
}

bool Keyword_Count(std::string_view line, std::string_view keyword, int& n) {
    const std::size_t at = line.find(keyword);
    if (at == std::string_view::npos) return false;
    int value = 0;
    if (rt::Read_List(line.substr(at + keyword.size()), value) != rt::IO_OK) return false;
    n = value;
    return true;
}

}  // namespace zid

}  // namespace engine
