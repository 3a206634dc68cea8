/*
 * Writes the global parameters of one pattern without changing them: a heading, then the incident
 * spectrum, the absorption and the detector efficiency, each chosen by its own model flag. Values
 * are read from the global parameter table, whereas shifts, deviations and wavelengths come from
 * the caller's spans and read as 0 past their end. The heading goes to either unit on its own
 * flag, but the sections need the listing flag.
 */
#include "engine/reports/single_crystal_report.h"

#include <algorithm>
#include <array>

#include "engine/io/listing_fields.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

void Write_Single_Crystal_Globals(int p, bool out, bool final, std::span<const float> shift,
                                  std::span<const float> sigma,
                                  std::span<const float> wavelengths) {
    const auto& pb = Pattern_Block;
    auto V = [&](int s) { return Global_Params.Global_Param_Values(s, p); };
    // Slot s is the index itself, because entry 0 is unused; the wavelengths below start at index
    // 0 and need k - 1.
    auto D = [&](int s) { return static_cast<std::size_t>(s) < shift.size() ? shift[s] : 0.0f; };
    auto S = [&](int s) {
        return Deviation{static_cast<std::size_t>(s) < sigma.size() ? sigma[s] : 0.0f};
    };
    auto W = [&](int k) {
        return k >= 1 && static_cast<std::size_t>(k) <= wavelengths.size() ? wavelengths[k - 1]
                                                                           : 0.0f;
    };
    const int spect = pb.Inc_Spect(p), absm = pb.Abs_Model(p), det = pb.Det_Eff(p);
    if (spect == 0 && absm == 0 && det == 0) {
        const char* t =
            " => Information about Monochromatic multiphasic single crystals: NO GLOBAL PARAMETERS";
        if (out) Write_Listing(7, "(a)", t);
        if (final) Write_Listing(8, "(a)", t);
    } else {
        if (out) Write_Listing(7, "(a,/)", " => Global parameters of Laue pattern");
        if (final) Write_Listing(8, "(a,/)", " => Global parameters of Laue pattern");
    }
    // With only the final flag set the report ends here, so the summary then holds the heading and
    // no spectrum.
    if (!out) return;

    // Incident spectrum: the slots from 41 on.
    if (spect == 1) {
        const char* h =
            " => Chebychev coefficients for modelling the incident spectrum (up to 60 values) ";
        Figures t, u;
        // The comma makes both additions one loop body. Sixty slots give 180 figures in t and 120
        // in u, and the repeated format group starts a new line after every three or two of them.
        for (int s = 41; s <= 100; ++s) t.add(V(s), D(s), S(s)), u.add(V(s), S(s));
        Write_Listing(7, "(a)", h);
        Write_Listing(7, "((1x,3f12.5,/))", t);
        if (final) {
            Write_Listing(8, "(a)", h);
            Write_Listing(8, "((1x,2f12.5,/))", u);
        }
    } else if (spect != 0 && spect != 2) {
        const char* h = " =>  Histogram coefficients for interpolating the incident spectrum ";
        // Here the flag doubles as the number of histogram points. The flux slots begin at 41,
        // which leaves room for NGL - 40 of them. A negative flag gives no rows, only the
        // headings.
        const int n = std::min(spect, NGL - 40);
        Write_Listing(7, "(a)", h);
        Write_Listing(7, "(a)", "    Wavelength       Flux          Shift          Sigma ");
        for (int k = 1; k <= n; ++k)
            Write_Listing(7, "(4f15.5)", W(k), V(Laue_Flux_Slot(k)), D(Laue_Flux_Slot(k)),
                          S(Laue_Flux_Slot(k)));
        if (final) {
            Write_Listing(8, "(a)", h);
            Figures t;
            for (int k = 1; k <= n; ++k) t.add(W(k), V(Laue_Flux_Slot(k)), S(Laue_Flux_Slot(k)));
            // Guards the summary against writing an empty list when the loop added no point.
            if (t.size() > 0) Write_Listing(8, "(3f15.5,/)", t);
        }
    }

    // Reads `count` consecutive slots from `first`; the arrays hold six, so count must not exceed
    // 6. The deviations are unwrapped to plain numbers for the array and wrapped again when
    // written, so that they still print as deviations.
    auto three_lines = [&](int first, int count, bool leading_blank) {
        std::array<float, 6> v{}, d{}, s{};
        for (int k = 0; k < count; ++k)
            v[k] = V(first + k), d[k] = D(first + k), s[k] = S(first + k).value;
        Write_Listing(7, leading_blank ? "(/,a,6f12.5)" : "(a,6f12.5)", " Values: ", v);
        Write_Listing(7, "(a,6f12.5)", " Shifts: ", d);
        Write_Listing(7, "(a,6f12.5)", " Sigmas: ", Deviations(s));
    };
    if (absm == 1) {
        Write_Listing(7, "(a)", " => Coefficients for modelling the absorption correction");
        Write_Listing(7, "(a)", " ->  A, B, C, D coefficients (exponential) ");
        // These four are listed as values only, without shifts or deviations.
        Write_Listing(7, "(4f12.5)", V(Laue_Abs_Slot(1)), V(Laue_Abs_Slot(2)), V(Laue_Abs_Slot(3)),
                      V(Laue_Abs_Slot(4)));
        Write_Listing(7, "(a)", " -> Absorption Chebychev coefficients for horizontal variable ");
        // The blocks of six follow one another without a gap: 5 to 10 and 11 to 16 are horizontal,
        // 17 to 22 and 23 to 28 vertical.
        three_lines(Laue_Abs_Slot(5), 6, true);
        three_lines(Laue_Abs_Slot(11), 6, true);
        Write_Listing(7, "(a)", " -> Absorption Chebychev coefficients for vertical variable ");
        three_lines(Laue_Abs_Slot(17), 6, true);
        three_lines(Laue_Abs_Slot(23), 6, true);
        Write_Listing(7, "(a)", " ");
    } else if (absm == 2) {
        Write_Listing(7, "(a)", " ");
        Write_Listing(7, "(a)", " -> Absorption Coefficients for pseudo-spherical correction ");
        three_lines(Laue_Abs_Slot(1), 6, false);
    }
    if (det == 1) {
        Write_Listing(7, "(a)", " ");
        Write_Listing(7, "(a)", " -> Detector Efficiency correction coefficients ");
        // The note applies to the first value of the block that follows, so it has to be written
        // before it.
        if (pb.Job(p) == 0 || pb.Job(p) == 2)
            Write_Listing(7, "(a)",
                          "    The First coefficient is the synchrotron polarisation: rho ");
        three_lines(Laue_DEff_Slot(1), 6, true);
        three_lines(Laue_DEff_Slot(7), 6, true);
    }
}

}  // namespace engine
