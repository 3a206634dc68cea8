// Magnetic operator texts and site symmetry codes, and the Seitz and magnetic operator texts
// written for operators taken from the input bytes.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "symmetry/symmetry_magnetic.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_seitz.h"

// Feeds the same bytes to the magnetic symmetry code twice: first as one text for the parsers,
// then as raw numbers from which operators are built for the formatters. Results are not compared.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    const std::string text(fuzz::Text(data, size));
    IMat3 rotation;
    int time_reversal = 0;
    Parse_Magnetic_Operator_Text(text, rotation, time_reversal);
    Parse_Magnetic_Operator_Text(text, rotation, time_reversal, false);
    int op = 0;
    Vec3 shift;
    Parse_Site_Symmetry_Code(text, op, shift);
    // Formats whatever the parser left in op and shift, so a refused code is written too, with op
    // starting from 0.
    std::string code;
    Format_Site_Symmetry_Code(op, shift, code);

    fuzz::Bytes bytes(data, size);
    const int ref = bytes.Take<std::int8_t>();
    // A global that outlives the call, so it is put back to false at the end; otherwise one input
    // would change the next.
    Last_Group_Hexagonal = (bytes.Take<std::uint8_t>() & 1) != 0;
    Vec3 trans;
    for (int i = 1; i <= 3; ++i) trans(i) = bytes.Take<float>();
    IMat3 r, m;
    for (int& e : r.m) e = bytes.Take<std::int8_t>();
    for (int& e : m.m) e = bytes.Take<std::int8_t>();
    std::string seitz;
    Get_Ref_Seitz_Text(ref, trans, seitz);
    Get_Ref_Seitz_Symbol(ref, (ref & 1) != 0, trans, seitz);
    Format_Magnetic_Operator_Text(r, m, trans, seitz);
    Format_Magnetic_Operator_Text(r, m, trans, seitz, true);
    Last_Group_Hexagonal = false;
    return 0;
}
