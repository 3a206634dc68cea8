#pragma once
// The calculated-pattern file as an IGOR Pro text file (Prf 2, on the ".prf" name, unit 17):
// waves of the observed, calculated and difference profile, of the reflection ticks of every
// phase and of the excluded regions, then IGOR commands that draw them with a legend box.

namespace engine {

// Writes pattern n on unit 17, which the caller has opened, and closes the unit: `nref`
// reflections as ticks, `nph` phases, `npts` points (YC already holds the total calculated
// profile).
void Write_Igor_Waves(int n, int nref, int nph, int npts);

}  // namespace engine
