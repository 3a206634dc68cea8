// Texts a test expects after one edit: the text with one occurrence of a part replaced.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace test_support {

// The text with one occurrence of `from` replaced; the test fails when it is not there.
inline std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace test_support
