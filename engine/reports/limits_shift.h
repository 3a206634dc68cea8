#pragma once
// Parameter limits of the cycle report: a shift of a parameter that has limits is tested against
// them at the first slot that carries the parameter in a cycle, clamped to the limit it crosses
// and listed; every later slot of the parameter in the cycle moves by the same parameter shift
// times its own multiplier.

namespace engine {

// `value` of a slot with multiplier m of parameter n (1 to the number of refined parameters)
// moved by `shift` (relaxation factor and m already applied). A clamp is counted in `count` and
// listed in JPOUT (-n lower, +n upper limit).
void Apply_Limited_Shift(float& value, float shift, float multiplier, int n, int& count);

// The out-of-limits list of the cycle: to the listing, and to the summary when `final`.
void Report_Out_Of_Limits(bool final, int count, int nfit);

}  // namespace engine
