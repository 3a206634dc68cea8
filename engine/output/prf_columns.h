#pragma once
// The calculated-pattern file in column layout (".prf", unit 17): a header like the block
// layout's, a heading line of tab-separated column names, then one line per point (abscissa,
// observed, calculated, difference and background) and the reflections with their positions,
// tick heights, indices and propagation-vector index. Prf 3 writes the reflections on lines of
// their own after the points; Prf -3 puts reflection i on the line of point i.

namespace engine {

// Writes pattern n on unit 17, which the caller has opened: `nref` reflections, `nvk_total`
// propagation vectors of the job, the smallest background and the largest intensity of the
// pattern (YC already holds the total calculated profile). A -3 pattern whose phases hold
// more reflections than it has points is written in the 3 form, and its Prf becomes 3.
void Write_PRF_Columns(int n, int nref, int nvk_total, float bmin, float imax);

}  // namespace engine
