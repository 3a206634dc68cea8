#pragma once
// The block of the listing that states which instrumental resolution file a pattern read and
// what it held. Where lookup tables replace the time-of-flight instrumental coefficients, it
// also sets those coefficients to zero for the rest of the job.

namespace engine {

// Writes pattern n's resolution block on the listing (unit 7).
void Write_Resolution_Report(int n);

}  // namespace engine
