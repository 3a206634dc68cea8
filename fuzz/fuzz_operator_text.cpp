// Operator texts in triplet notation: the operator reader, with and without the determinant
// check, and the generator check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    const std::string text(fuzz::Text(data, size));
    IMat3 rotation;
    Vec3 translation;
    Parse_Operator_Text(text, 1, rotation, &translation);
    if (!Symmetry_Error) {
        std::string back;
        Format_Operator_Text(rotation, translation, back);
    }
    Parse_Operator_Text(text, 1 + static_cast<int>(size % 7), rotation, &translation, false);
    bool ok = false;
    std::string type;
    Read_Generator_Text(text, ok, &type);
    return 0;
}
