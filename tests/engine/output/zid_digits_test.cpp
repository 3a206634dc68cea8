// The digits of the control file's reals: a refined value is written so that the reader takes
// it back to well within its standard deviation, a value without one to some seven significant
// digits, whatever the decimals of its field; an exponent where the field is too narrow. A value
// that its field gives back well enough keeps the field's text, so that unchanged lines stay as
// they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/output/zid_text.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"

namespace {

using engine::zid_out::Refined_Value;
using engine::zid_out::Zid_Text;
namespace rt = quarnel::runtime;

// The two reals of a record line as the control-file reader takes them: FindFMT builds the
// format of the line's words, and the line is read through it.
bool Read_As_The_Reader_Does(std::string line, float& value, float& code) {
    std::string format;
    quarnel::Reset_FindFMT(0);
    quarnel::FindFMT(0, line, "FF", format);
    if (quarnel::FindFMT_Error_Code != 0) return false;
    return rt::Read_Formatted(line, format, value, code) == 0;
}

// How far a value may read back: a twentieth of its standard deviation (half a unit of the
// deviation's second digit is at most that), and never less than a millionth of itself (some
// seven significant digits, all that a deviation below that can ask of a float).
double Allowed(float value, float esd) {
    return std::max(esd > 0.0f ? esd / 20.0 : 0.0, 1.0e-6 * std::fabs(value));
}

struct Field_Case {
    const char* format;  // the record's value and code fields
    float value, esd;    // esd 0: not known
    const char* text;    // the value's field as the writer writes it; nullptr: not checked
};

// Small values from 1e-5 to 1e-9 with their deviations in narrow fields, large values, values
// with deviations their field holds (the field's own text), and values without one.
const Field_Case Cases[] = {
    // A refined W of a synchrotron pattern: f11.6 would give 0.000022.
    {"(f11.6,f11.3)", 2.1634e-5f, 2.6e-7f, " 0.00002163"},
    {"(f11.6,f11.3)", -2.1634e-5f, 2.6e-7f, "-0.00002163"},
    // A field of width 0 takes the decimals the value needs, however wide.
    {"(f0.3,f8.2)", 2.1634e-5f, 2.6e-7f, "0.00002163 "},
    // A zero shift of the same order: F9.5 would give 0.00002, and its digits need an exponent.
    {"(F9.5,f7.1)", 1.7634e-5f, 3.0e-8f, nullptr},
    {"(F9.5,f7.1)", 1.7e-5f, 3.0e-7f, " 0.000017"},
    {"(f11.6,f11.3)", 3.3e-6f, 1.2e-8f, nullptr},
    {"(f11.6,f11.3)", 4.56e-7f, 2.0e-9f, nullptr},
    {"(f10.4,f10.2)", 7.89e-8f, 5.0e-10f, nullptr},
    {"(f10.4,f10.2)", 1.0e-9f, 1.0e-11f, "   1.0E-09"},
    {"(f8.4,f8.2)", 2.5e-9f, 0.0f, " 2.5E-09"},
    {"(e12.5,f12.5)", 3.2345678e-6f, 1.0e-12f, nullptr},
    // Large values, wider than their fields or not, with and without deviations.
    {"(f10.4,f10.2)", 123456.789f, 0.05f, nullptr},
    {"(f8.2,f8.2)", 9.876e7f, 1.0e3f, nullptr},
    {"(f12.3,f8.2)", 116800.5f, 0.0f, "  116800.500"},
    {"(f11.6,f11.3)", 22571.359f, 0.0f, nullptr},
    {"(e12.4,f12.2)", 5.4321e12f, 1.0e9f, nullptr},
    // Deviations that the field's decimals hold: the field's text.
    {"(f9.5,f9.2)", 0.12345678f, 0.0002f, "  0.12346"},
    {"(f11.6,f11.3)", 10.25196f, 0.00001f, "  10.251960"},
    {"(f9.5,f9.2)", 0.0f, 0.01f, "  0.00000"},
    // No deviation: the value read from a file with the field's decimals keeps its text; one
    // with more digits than its field keeps them.
    {"(f11.6,f11.3)", 0.000022f, 0.0f, "   0.000022"},
    {"(f9.4,f9.2)", 0.1234567f, 0.0f, "0.1234567"},
    {"(f10.3,f10.2)", 85.29181f, 0.0f, "   85.2918"},
};

TEST(Zid_Digits, EveryRealReadsBackWithinWhatItsDeviationAllows) {
    for (const Field_Case& c : Cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.value));
        Zid_Text out;
        const float code = 311.0f;
        out.put(c.format, Refined_Value{c.value, c.esd}, code);
        std::string line = out.text();
        ASSERT_FALSE(line.empty());
        line.pop_back();
        float value = std::numeric_limits<float>::quiet_NaN(), back_code = 0.0f;
        ASSERT_TRUE(Read_As_The_Reader_Does(line, value, back_code)) << line;
        EXPECT_LE(std::fabs(double(value) - double(c.value)), Allowed(c.value, c.esd)) << line;
        EXPECT_EQ(back_code, code) << line;
        if (c.text != nullptr) {
            EXPECT_EQ(line.substr(0, std::string(c.text).size()), c.text);
        }
        // Where the field's own text reads back well enough (within a tenth of what the value
        // allows, less than any deviation's place gives the writer), the line is the record's
        // layout.
        std::string fixed;
        ASSERT_EQ(rt::Format_Text_Separated(fixed, c.format, c.value, code), 0);
        float fixed_value = 0.0f;
        std::sscanf(fixed.c_str(), "%f", &fixed_value);
        if (std::fabs(double(fixed_value) - double(c.value)) <= Allowed(c.value, c.esd) / 10.0) {
            EXPECT_EQ(line, fixed);
        }
    }
}

// A narrow field's exponent text stands apart from the figure before it, and a value that needs
// no more digits than a field holds fills no more than the field.
TEST(Zid_Digits, ExponentsOfNarrowFieldsStandApartFromTheirNeighbours) {
    Zid_Text out;
    out.put("(2f8.5)", Refined_Value{1.7634e-5f, 3.0e-8f}, Refined_Value{-2.1634e-6f, 2.0e-9f});
    out.put("(3f6.3)", 1.0f, Refined_Value{1.23456e-7f, 0.0f}, 2.5f);
    const std::string text = out.text();
    EXPECT_EQ(text, "1.7634E-05 -2.1634E-06\n 1.000 1.23456E-07 2.500\n");
    std::vector<float> back(5);
    std::string flat = text;
    for (char& c : flat)
        if (c == '\n') c = ' ';
    ASSERT_EQ(rt::Read_List(flat, back), 0);
    EXPECT_NEAR(back[0], 1.7634e-5f, 1.5e-9f);
    EXPECT_NEAR(back[1], -2.1634e-6f, 1.0e-10f);
    EXPECT_EQ(back[3], 1.23456e-7f);
}

// A remark line (beginning with "!") is no value the reader takes: its figures keep the
// layout's decimals.
TEST(Zid_Digits, RemarkLinesKeepTheirLayout) {
    Zid_Text out;
    out.put("(a,f8.2)", "!  Current R_Bragg: ", 4.96832f);
    out.put("(a,f8.2)", "   ", 4.96832f);
    EXPECT_EQ(out.text(), "!  Current R_Bragg:     4.97\n    4.96832\n");
}

}  // namespace
