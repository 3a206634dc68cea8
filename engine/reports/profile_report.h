#pragma once
// The profile parameters of one phase in one pattern after a least-squares cycle: symmetry-mode
// amplitudes or TLS parameters, scale, shape, halfwidths, cell, preferred orientation,
// asymmetry, size and strain, propagation vectors, the scale factors and extinction of
// integrated intensities, and the microstructure blocks, in the listing (unit 7) every cycle
// that has one and in the summary (unit 8) and the run's parameter file (unit 2) at the final
// cycle.

#include <span>

namespace engine {

// What the update of the phase's profile parameters in the pattern leaves for the report: the
// shift and the standard deviation of every slot (index = slot, 0 unused; the cell slots 6-11
// hold the shifts of a, b, c, alpha, beta, gamma), and of every propagation-vector component
// (index 3 (v - 1) + c - 1 for component c of vector v; empty when the phase has none). The
// cell itself is the phase's cell in the pattern, with the standard deviations of the phase's
// cell record.
struct Profile_Slot_Results {
    std::span<const float> shift, sigma;
    std::span<const float> kvec_shift, kvec_sigma;
};

// The lines of phase `phase` in pattern `pattern` after the update of its slots; `listing` and
// `final` are the cycle report's OUT and FINAL. The multi-axial preferred orientation of the
// pattern is checked here and its diverging parameters restored.
void Write_Profile_Lines(int pattern, int phase, bool listing, bool final,
                         const Profile_Slot_Results& results);

// The two parts of those lines, between which the cycle step applies the resets that write
// their warnings after the header: the amplitudes of the phase (pattern 1) and the pattern
// header; then everything after it.
void Write_Profile_Head(int pattern, int phase, bool listing, bool final,
                        const Profile_Slot_Results& results);
void Write_Profile_Body(int pattern, int phase, bool listing, bool final,
                        const Profile_Slot_Results& results);

}  // namespace engine
