// Hermann-Mauguin symbols.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "symmetry/symmetry_hm.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    int system = 0, centric = 0, ibravl = 0, n_ops = 0;
    // Both lists get their 24 places before the call and are built anew for each input, so nothing
    // carries over from one symbol to the next.
    Rotation_List rotations(24);
    Translation_List translations(24);
    std::string bravais;
    Read_HM_Symbol(system, centric, ibravl, n_ops, rotations, translations, bravais,
                   fuzz::Text(data, size));
    return 0;
}
