// Hall symbols.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "symmetry/symmetry_hall.h"

// The whole input is taken as one symbol, not split into lines. The results are dropped, so only a
// crash or a sanitizer report marks an input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    int system = 0, centric = 0, ibravl = 0, n_ops = 0, n_generators = 0;
    Rotation_List rotations(24);
    Translation_List translations(24);
    std::string bravais;
    Vec3 centre;
    Read_Hall_Symbol(system, centric, ibravl, n_ops, rotations, translations, bravais, centre,
                     n_generators, fuzz::Text(data, size));
    return 0;
}
