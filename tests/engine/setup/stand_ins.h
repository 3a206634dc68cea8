// Stand-ins for the routines of other engine folders that the run set-up calls before those
// folders provide them (reflection generation and reading, the
// scattering tables, the parameter names, the axial-divergence tables, the cylinder absorption). Each records its calls; the reflection stand-ins append the
// reflections the test gives them.
#pragma once

#include <string>
#include <vector>

namespace setup_test {

struct Stand_In_Reflection {
    int h, k, l;
    int code = 0;
    int mult = 1;
    int ivk = 0;
    float refs[6] = {0, 0, 0, 0, 0, 0};
};

struct Stand_In_Record {
    int generate_calls = 0;
    int read_calls = 0;
    int axial_calls = 0;
    std::vector<std::string> scattering_calls;  // "p f nat nsc anode jtyp"
    std::vector<std::string> check_calls;       // "j p"
    std::vector<float> cylinder_calls;
    // Reflections the generation and the reading give each phase, by phase.
    std::vector<std::vector<Stand_In_Reflection>> reflections;
    // The names Get_Param_Name gives, NAMPAR(n) = names[n - 1].
    std::vector<std::string> names;
};

inline Stand_In_Record Stand_Ins;

inline void Reset_Stand_Ins() {
    Stand_Ins = Stand_In_Record{};
}

}  // namespace setup_test
