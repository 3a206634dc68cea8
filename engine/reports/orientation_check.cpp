// The multi-axial March-Dollase model of preferred orientation: diverging parameters go back to
// their values before the cycle, the last fraction makes the fractions add up to 1, and the
// directions are listed.

#include <algorithm>
#include <array>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/reports/microstructure_report.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// A warning goes to the screen and to the listing whether or not the listing is written.
void warn(const char* text) {
    Write_Message(text);
    Write_Listing(7, "(a)", text);
}

}  // namespace

void Check_Multiaxial_Orientation(const Profile_Context& c) {
    auto& pp = Phase_Pattern_Params;
    const auto& pb = Pattern_Block;
    const int ph = c.phase, n = c.pattern;
    // The limit of 5 keeps j inside the six rows of the table, whose row 0 is not used.
    const int naxes = std::clamp(pb.naxes(ph, n), 0, 5);
    struct Row {
        float r = 0.0f;
        Deviation sr;
        float f = 0.0f;
        Deviation sf;
    };
    std::array<Row, 6> table{};
    for (int j = 1; j <= naxes; ++j) {
        // Each axis has two neighbouring slots, parameter then fraction: 85 and 86 for axis 1, 93
        // and 94 for axis 5.
        const int sr = 83 + 2 * j, sf = 84 + 2 * j;
        // The row is a copy taken before the tests; the corrections below go to the stored
        // parameters.
        table[j] = {c.V(sr), c.S(sr), c.V(sf), c.S(sf)};
        if (table[j].r < 0.0f || table[j].r > 3.0f) {
            warn(
                " WARNING, March-Dollase parameter diverging, fixed to previous value: "
                "Multiplier divided by 2");
            // Taking off the last shift gives back the value before the cycle: 3.2 reached by a
            // shift of 0.4 returns to 2.8. The multiplier is halved with it, so the next shift is
            // damped.
            pp.Phase_Param_Values(ph, sr, n) = table[j].r - c.D(sr);
            pp.Phase_Param_Codes(ph, sr, n) *= 0.5f;
        }
        if (table[j].f < 0.0f || table[j].f > 1.0f) {
            warn(
                " WARNING, Multi-axial MD fraction parameter diverging, fixed to previous value: "
                "Multiplier divided by 2");
            pp.Phase_Param_Values(ph, sf, n) = table[j].f - c.D(sf);
            pp.Phase_Param_Codes(ph, sf, n) *= 0.5f;
        }
    }
    if (naxes >= 1) {
        float F = 1.0f;
        // The sum stops before the last axis, whose own value is replaced: fractions 0.5 and 0.3
        // leave 0.2 for a third axis. A single axis gets 1.
        for (int j = 1; j < naxes; ++j) F -= table[j].f;
        table[naxes].f = F;
        pp.Phase_Param_Values(ph, phase_slot::PO_MDol_1 - 1 + 2 * naxes, n) = F;
        // With three axes, 0.7 and 0.6 leave -0.3 for the last, so all three stored fractions
        // become 0.3333.
        if (F < 0.0f) {
            warn(
                " WARNING, Inconsistent Multi-axial MD fraction parameters, fixing all to "
                "1.0/naxes");
            for (int j = 1; j <= naxes; ++j)
                pp.Phase_Param_Values(ph, phase_slot::PO_MDol_1 - 1 + 2 * j, n) =
                    1.0f / static_cast<float>(naxes);
        }
    }
    for (int unit : {7, 8}) {
        // Unit 7 is the listing and unit 8 the summary, each with its own switch; the corrections
        // above are made whichever is on.
        if ((unit == 7 && !c.listing) || (unit == 8 && !c.final)) continue;
        Write_Listing(unit, "(/,/,a)",
                      " =>  March-Dollase multi-axial model for preferred orientation ");
        Write_Listing(unit, "(a,i5)", "     Number of Preferred Orientation Directions: ", naxes);
        // The number of integration steps is listed just for this value of Nor.
        if (pb.Nor(n) == 3)
            Write_Listing(unit, "(a,i5)",
                          "     Number of Steps for Integration of cones around (hkl): ",
                          pb.N_Int_steps(ph, n));
        Write_Listing(unit, "(a)", "     Pref-hkl         March-Dollase(r)          Fraction  ");
        // With no axes the headings stand alone.
        for (int j = 1; j <= naxes; ++j)
            Write_Listing(unit, "(3f6.2,2(f12.4,f9.4))", pb.Pref_Directions(ph, 1, j, n),
                          pb.Pref_Directions(ph, 2, j, n), pb.Pref_Directions(ph, 3, j, n),
                          table[j].r, table[j].sr, table[j].f, table[j].sf);
    }
}

}  // namespace engine
