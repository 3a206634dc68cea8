// Seeding of the run time's uniform generator for the engine (shared by both front ends).

#include <atomic>
#include <chrono>
#include <cstdint>

#include "engine/io/run_io.h"
#include "numerics/random_core.h"

namespace engine {

namespace {

// SplitMix64 finaliser: neighbouring clock readings give unrelated seeds.
std::uint64_t mixed(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

void Set_Random_Seed(std::span<const int> seed) {
    namespace rt = quarnel::runtime;
    if (!seed.empty() && seed[0] != 0) {
        rt::Put_Uniform_Seed({seed[0], seed.size() > 1 ? seed[1] : 0});
        return;
    }
    // The count keeps two calls within one tick of the clock apart.
    static std::atomic<std::uint64_t> calls{0};
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    const std::uint64_t z =
        mixed(static_cast<std::uint64_t>(now) + 0x9e3779b97f4a7c15ULL * ++calls);
    rt::Put_Uniform_Seed(
        {static_cast<std::int32_t>(z & 0xffffffffU), static_cast<std::int32_t>(z >> 32)});
}

}  // namespace engine
