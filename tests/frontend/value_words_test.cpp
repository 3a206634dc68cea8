// The numbers that begin a keyword line's value: every damaged form of a number refuses the line,
// every valid one without an uncertainty is read as its plain value, and the list separators of
// a free-format line (blanks, tabs, commas) and a word after the numbers end them as designed.
#include "frontend/value_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/number_forms.h"

namespace {

namespace fe = quarnel::frontend;

TEST(Front_End_Value_Words, EveryDamagedFormOfANumberRefusesTheLine) {
    for (const std::string& form : number_forms::Damaged) {
        // A decimal comma separates two numbers, as a free-format line gives them: the caller
        // judges them (Wavelength_Extras_Fit). A word stops the numbers before it.
        if (form == "1,5" || form == "nan" || form == "inf" || form == "abc") continue;
        SCOPED_TRACE(form);
        std::vector<float> v;
        EXPECT_FALSE(fe::Leading_Numbers("1.5406 " + form + " 0.5", v));
        EXPECT_FALSE(fe::Leading_Numbers(form, v));
    }
    for (const char* form : {"1.53d0", "1.53D0", "1+5", "1.5q3", "-nan", "+inf", "1.5(3)"}) {
        SCOPED_TRACE(form);
        std::vector<float> v;
        EXPECT_FALSE(fe::Leading_Numbers(std::string("2 ") + form, v));
    }
}

TEST(Front_End_Value_Words, ValidFormsAndTheDesignedSeparators) {
    for (const number_forms::Valid& form : number_forms::Valid_Forms) {
        if (form.has_uncertainty) continue;
        SCOPED_TRACE(form.text);
        std::vector<float> v;
        ASSERT_TRUE(fe::Leading_Numbers(form.text + " 2", v));
        ASSERT_EQ(v.size(), 2u);
        EXPECT_EQ(v[0], static_cast<float>(form.value));
    }
    std::vector<float> v;
    ASSERT_TRUE(fe::Leading_Numbers("1,5\t+2.5 ! a comment 7", v));
    EXPECT_EQ(v, (std::vector<float>{1.0f, 5.0f, 2.5f}));
    ASSERT_TRUE(fe::Leading_Numbers("1.5406 nan", v));
    EXPECT_EQ(v, (std::vector<float>{1.5406f}));
    EXPECT_FALSE(fe::Wavelength_Extras_Fit({1.0f, 5406.0f}));
}

}  // namespace
