// Setting transformations, matrix symbols and linear expressions.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "numerics/strings_expr.h"

// Hands the whole input as one text to four parsers in turn, one of them called twice. Their
// results are not looked at, so only a failure that stops the process shows up.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    const std::string text(fuzz::Text(data, size));
    Mat3 matrix;
    Vec3 origin, coefficients;
    Parse_Setting_Transformation(text, matrix, origin);
    Parse_Setting_Transformation(text, matrix, origin, "xyz,");
    Parse_Matrix_Symbol(text, matrix, {'a', 'b', 'c'});
    Parse_Linear_Expression(text, coefficients, {'x', 'y', 'z'});
    float value = 0.0f;
    Read_Coefficient(text, value);
    return 0;
}
