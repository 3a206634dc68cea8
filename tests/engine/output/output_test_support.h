// Helpers of the end-of-run tests: the data model compared member by member with a snapshot,
// and the lines of a text.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/member_probe.h"

namespace output_test {

// The names of the fixed members and run-time arrays whose elements or extents differ from the
// snapshot.
inline std::vector<std::string> Members_Not_Same(const storage_test::Snapshot& before) {
    std::vector<std::string> differ;
    std::size_t k = 0;
    auto compare = [&](const storage_test::View& now, const storage_test::Saved& then) {
        if (now.count != then.count || now.ext != then.ext ||
            !now.ops->same_range(now.data, then.at(0), now.count))
            differ.emplace_back(now.name);
    };
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* m : block->members())
            compare(storage_test::View_Of(*m), before.members[k++]);
    k = 0;
    for (engine::Run_Array_Base* a : engine::Run_Arrays())
        compare(storage_test::View_Of(*a), before.arrays[k++]);
    return differ;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace output_test
