// The integers of computed figures for integer fields: truncation and rounding as the listings'
// integer fields want them, and a figure beyond the integers (or not a number) wider than any
// of those fields.

#include "engine/io/field_integers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "numerics/runtime_format.h"

namespace {

using namespace engine;

TEST(Field_Integers, TruncateRoundAndOverflow) {
    struct Case {
        double x;
        int integer, nearest;
    };
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case& c :
         {Case{2.5, 2, 3}, Case{-2.5, -2, -3}, Case{1999.49, 1999, 1999}, Case{-0.4, 0, 0},
          Case{1.9e9, 1900000000, 1900000000}, Case{1.2e10, Field_Overflow, Field_Overflow},
          Case{-1.2e10, -Field_Overflow, -Field_Overflow},
          Case{inf, Field_Overflow, Field_Overflow}, Case{-inf, -Field_Overflow, -Field_Overflow},
          Case{std::nan(""), Field_Overflow, Field_Overflow}}) {
        EXPECT_EQ(Field_Integer(c.x), c.integer) << c.x;
        EXPECT_EQ(Field_Nearest(c.x), c.nearest) << c.x;
    }
    // Ten digits and a sign: asterisks in every integer field of ten characters or fewer.
    EXPECT_EQ(quarnel::runtime::Format_Text("(i4)", Field_Integer(1.2e10)), "****");
    EXPECT_EQ(quarnel::runtime::Format_Text("(i10)", Field_Integer(-1.2e10)), "**********");
}

}  // namespace
