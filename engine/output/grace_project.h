#pragma once
// The calculated-pattern file as a Grace project (Prf 7, ".agr"): the page, font, colour,
// graph, axis, legend and set settings, then the observed and calculated profiles, the
// difference curve below them and the reflection ticks of every phase.

namespace engine {

// Writes pattern n into the job code [+ "_" + n in a job of several patterns] + ".agr": `nref`
// reflections as ticks, the largest intensity `imax` and `npts` points (YC already holds the
// total calculated profile). A file that cannot be created is reported and the run goes on.
void Write_Grace_Project(int n, int nref, float imax, int npts);

}  // namespace engine
