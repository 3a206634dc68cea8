// The pattern section of the cycle report: a pattern's global parameters (zero point,
// wavelength, microabsorption, background, scattering-variable constants) as the cycle step's
// update left them, their lines in the listing, the summary and the parameter file, and the
// pattern's reliability factors.

#include <cmath>
#include <span>

#include "engine/intensities/reliability_factors.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/reports/cycle_report.h"
#include "engine/reports/single_crystal_report.h"
#include "engine/reports/update_results.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Reads the global slots of one pattern. Values come from storage indexed by slot and pattern, but
// shifts and deviations from Cycle_Report arrays indexed by slot alone, so those must hold the
// results of pattern p while the view is used; otherwise another pattern's shifts would stand
// beside these values.
struct Globals_View {
    int p;
    float value(int s) const { return Global_Params.Global_Param_Values(s, p); }
    float shift(int s) const { return Cycle_Report.Slot_Shift[s]; }
    Deviation sigma(int s) const { return Deviation{Cycle_Report.Slot_Sigma[s]}; }
    // A slot with a parameter number is refined, one with 0 is held. The lines of the wavelength
    // and of the ratio depend on this; the zero point is written either way.
    bool refined(int s) const { return Global_Params.Global_Param_Numbers(s, p) != 0; }
};

// Triples (listing) or pairs (summary) of slots first..last, one slot a line after `head`.
void slot_lines(int unit, bool triple, const Globals_View& g, std::string_view head,
                std::string_view row, int first, int last) {
    // When last is below first, the heading still appears and no row follows it, as with a count
    // of zero background points. The row format needs three number fields with triple set and two
    // without.
    if (!head.empty()) Write_Listing(unit, "(a)", head);
    for (int s = first; s <= last; ++s) {
        if (triple)
            Write_Listing(unit, row, g.value(s), g.shift(s), g.sigma(s));
        else
            Write_Listing(unit, row, g.value(s), g.sigma(s));
    }
}

// The interpolation points, the table of models and the Debye terms are tested one after the
// other, each by its own condition, so a pattern can write more than one of them: code -1 writes
// its polynomial and then its Debye rows.
void background_blocks(const Globals_View& g, bool out, bool final) {
    const auto& pb = Pattern_Block;
    const int p = g.p;
    // Joins the stored number and its separate sign into the model code: an Nba of 4 with a
    // negative Nba_Sign gives -4, the cosine row of the table. A positive code matches no row.
    const int nba = pb.Nba(p) * (pb.Nba_Sign(p) < 0 ? -1 : 1);
    if (pb.Background_Points_Flag(p)) {
        // Keeps the rows within slots 14 to NGL: five points use slots 14 to 18, and a count above
        // NGL - 13 ends at slot NGL instead of reading past it.
        const int count = std::clamp(pb.Nba(p), 0, NGL - 13);
        const char* head = " => Background Parameters (linear interpolation)  ==>";
        if (out) slot_lines(7, true, g, head, "(5x,3g15.6)", 14, 13 + count);
        if (final) slot_lines(8, false, g, head, "(29x,2g15.6)", 14, 13 + count);
    }
    // A model code with its headings for the listing and the summary and its last coefficient
    // slot; the first is 14 throughout. A last slot of 19 means 6 coefficients, 25 means 12, 31
    // means 18 and 37 means 24.
    struct Model {
        int nba;
        const char* out_head;
        const char* sum_head;
        int last;
    };
    static constexpr Model models[] = {
        {0, " => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>",
         19},
        {-1, " => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>",
         19},
        {-3, " => Background Polynomial Parameters ==>", " => Background Polynomial Parameters ==>",
         25},
        {-4, " =>  Cosine Fourier Background Parameters ==>",
         " => Cosine Fourier Background Parameters ==>", 31},
        {-5, " =>  Chebychev Polynomials Background Parameters ==>",
         " => Chebychev Polynomials Background Parameters ==>", 37},
    };
    for (const Model& m : models) {
        // The codes in the table differ, so at most one row is written; a code that is not there,
        // such as -2, writes nothing.
        if (m.nba != nba) continue;
        if (out) slot_lines(7, true, g, m.out_head, "(5x,3g12.5)", 14, m.last);
        if (final) {
            slot_lines(8, false, g, m.sum_head, "(29x,2g12.5)", 14, m.last);
            Write_Listing(8, "(a)", " ");
        }
        // The parameter file takes the coefficients six to a line, a BACK line of values and then
        // a SIGM line of deviations. Codes -4 and -5 write two such pairs, the others one; the
        // second pair starts at Background_Slot(6).
        if (final && Run_Controls.Rpa > 0) {
            float values[6];
            Figures sigmas;
            for (int block = 0; block < (m.last >= 25 && nba != -3 ? 2 : 1); ++block) {
                // Figures keeps what was added before, so without this the second SIGM line would
                // begin with the six deviations of the first.
                sigmas.clear();
                for (int i = 0; i < 6; ++i) {
                    values[i] = g.value(Background_Slot(6 * block + i));
                    sigmas.add(g.sigma(Background_Slot(6 * block + i)));
                }
                Write_Listing(2, "(a,6g12.4)", "BACK ", values);
                Write_Listing(2, "(a,6g12.4)", "SIGM ", sigmas);
            }
        }
    }
    // Each row joins two runs of six slots, Bc from Background_Slot(12) on and d from
    // Background_Slot(18) on: the row with i = 2 reads 14 and 20. Both runs have to keep the same
    // order for the pairs to belong together.
    if (nba == -1) {
        if (out) {
            Write_Listing(7, "(/,a,/,/,a,/)", " => Background Debye-Parameters ==>",
                          "     Bc       DBc       SBc           d       Dd        Sd");
            for (int i = 0; i <= 5; ++i)
                Write_Listing(7, "(3f10.4,2x,3f10.4)", g.value(Background_Slot(12 + i)),
                              g.shift(Background_Slot(12 + i)), g.sigma(Background_Slot(12 + i)),
                              g.value(Background_Slot(18 + i)), g.shift(Background_Slot(18 + i)),
                              g.sigma(Background_Slot(18 + i)));
        }
        if (final) {
            Write_Listing(8, "(/,a,/,/,a,/)", " => Background Debye-Parameters ==>",
                          "      Bc        SBc            d       Sd");
            for (int i = 0; i <= 5; ++i)
                Write_Listing(8, "(2f10.4,2x,2f10.4)", g.value(Background_Slot(12 + i)),
                              g.sigma(Background_Slot(12 + i)), g.value(Background_Slot(18 + i)),
                              g.sigma(Background_Slot(18 + i)));
            Write_Listing(8, "(a)", " ");
        }
    }
}

}  // namespace

// Needs the switches, shifts and deviations in Cycle_Report to be those of pattern p before the
// call. With OUT set, the listing gets value, shift and deviation; with FINAL set, the summary
// gets value and deviation, and where Rpa is above 0 the parameter file takes a selection of them.
void Report_Pattern_Globals(int p, int cycle) {
    auto& st = Cycle_Report;
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    const Globals_View g{p};
    const bool out = st.OUT, final = st.FINAL;
    if (out) Write_Listing(7, "(/,a,i3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", p);
    if (final) Write_Listing(8, "(/,a,i3,/)", " ==> GLOBAL PARAMETERS FOR PATTERN#", p);
    const int uni = pb.Uni(p);
    // Such a pattern has a writer of its own and leaves here, so the zero point, the background
    // and the call for the reliability factors further down are not reached.
    if (uni == 10) {
        // The histogram points of the incident spectrum hold their wavelengths in Bkg_Pos.
        const std::span<const float> wavelengths(&pb.Bkg_Pos(1, p),
                                                 static_cast<std::size_t>(pb.Bkg_Pos.extent(1)));
        // The span is one run of memory that starts at Bkg_Pos(1, p), which holds the points of
        // this pattern as long as the first index is the one that varies fastest.
        Write_Single_Crystal_Globals(p, out, final, st.Slot_Shift, st.Slot_Sigma, wavelengths);
        return;
    }

    if (out) {
        Write_Listing(7, "(/,' => Zero-point: ',3f10.4)", g.value(global_slot::Zero),
                      g.shift(global_slot::Zero), g.sigma(global_slot::Zero));
        if (g.refined(global_slot::Lambda))
            Write_Listing(7, "(a,3f10.6)", " => Refined wavelength: ", g.value(global_slot::Lambda),
                          g.shift(global_slot::Lambda), g.sigma(global_slot::Lambda));
        if (g.refined(global_slot::Lambda_rat))
            Write_Listing(7, "(a,3f10.6)",
                          " => Refined ratio(Lamba2/Lambda1): ", g.value(global_slot::Lambda_rat),
                          g.shift(global_slot::Lambda_rat), g.sigma(global_slot::Lambda_rat));
    }
    // The value combines two choices: 1 asks for the microabsorption lines, 2 for the background
    // from user-given profiles and 3 for both. Other values give neither.
    const int more = pb.MORE(p);
    if (more == 1 || more == 3) {
        // The warnings of the resets the update made.
        if (Globals_Update.p0_reset) {
            // Written even when out is false, so that a reset is on record in cycles that list no
            // parameters. It stands before the figures because it tells the reader not to rely on
            // the deviation printed there.
            Write_Message(" Warning! Microabsorption parameter P0 > 1, fixed to previous value !");
            Write_Listing(7, "(/,a,/,a)", " ----> Warning! Microabsorption parameter P0 >1 !",
                          "       Program is fixing P0 to previous value (s.d. unreliable)");
        }
        if (Globals_Update.negative_reset) {
            Write_Message(" Warning! Some microabsorption parameter < 0");
            Write_Message(" Program is fixing such parameters to previous values! ");
            Write_Listing(
                7, "(/,a,/,a)", " ----> Warning! Some microabsorption parameter is negative!",
                "    Program is fixing such parameters to previous values (s.d. unreliables)");
        }
        if (out) {
            Write_Listing(7, "(/,a)", " => Microabsorption parameters ==> ");
            // Walks the slot numbers, so the microabsorption parameters have to stay consecutive;
            // a slot put between the two ends would be printed here as one more of them.
            for (int s = global_slot::P0_mabs; s <= global_slot::Tau_mabs; ++s)
                Write_Listing(7, "(1x,3f12.5)", g.value(s), g.shift(s), g.sigma(s));
            Write_Listing(7, "(a)", "");
        }
    }
    if (final) {
        Write_Listing(8, "(/,' => Zero-point: ',2f10.4)", g.value(global_slot::Zero),
                      g.sigma(global_slot::Zero));
        if (g.refined(global_slot::Lambda))
            Write_Listing(8, "(a,2f10.6)", " => Refined wavelength: ", g.value(global_slot::Lambda),
                          g.sigma(global_slot::Lambda));
        if (g.refined(global_slot::Lambda_rat))
            Write_Listing(8, "(a,2f10.6)",
                          " => Refined ratio(Lamba2/Lambda1): ", g.value(global_slot::Lambda_rat),
                          g.sigma(global_slot::Lambda_rat));
        if (more == 1 || more == 3) {
            Write_Listing(8, "(/,a)", " => Microabsorption parameters ==> ");
            for (int s = global_slot::P0_mabs; s <= global_slot::Tau_mabs; ++s)
                Write_Listing(8, "(29x,2f12.5)", g.value(s), g.sigma(s));
            Write_Listing(8, "(a)", "");
        }
        // The parameter file is written with the summary, each figure followed by its deviation.
        // LAMB appears for a refined wavelength and MICR where MORE is 1 or 3, so a program that
        // reads the file has to go by the keywords and not by the line count.
        if (rc.Rpa > 0) {
            Write_Listing(2, "(a,2f10.5)", "ZERO ", g.value(global_slot::Zero),
                          g.sigma(global_slot::Zero));
            if (g.refined(global_slot::Lambda))
                Write_Listing(2, "(a,2f10.5)", "LAMB ", g.value(global_slot::Lambda),
                              g.sigma(global_slot::Lambda));
            if (more == 1 || more == 3)
                Write_Listing(2, "(a,6f10.5)", "MICR ", g.value(global_slot::P0_mabs),
                              g.sigma(global_slot::P0_mabs), g.value(global_slot::Cp_mabs),
                              g.sigma(global_slot::Cp_mabs), g.value(global_slot::Tau_mabs),
                              g.sigma(global_slot::Tau_mabs));
        }
    }
    background_blocks(g, out, final);
    if (more == 2 || more == 3) {
        // At most ten profiles are reported, and a negative count is taken as 0. The rows go from
        // the slot of the first profile to that of the last in steps of one, so neighbouring
        // profiles must have neighbouring slots.
        const int profiles = std::clamp(pb.Bkg_Profile_Count(p), 0, 10);
        const char* head =
            " => Additional background coefficients (linear combination of user-given profiles)";
        if (out)
            slot_lines(7, true, g, head, "(5x,3f15.6)", Background_Profile_Slot(1),
                       Background_Profile_Slot(profiles));
        if (final)
            slot_lines(8, false, g, head, "(29x,2f15.6)", Background_Profile_Slot(1),
                       Background_Profile_Slot(profiles));
    }
    if (uni == 0) {
        // The flag changes the text alone; the slot and the figures after it stay the same.
        const char* cos_text = pb.Job_Ilo_Flag(p) ? " => Cos(2theta)-shift parameter : "
                                                  : " => Cos( theta)-shift parameter : ";
        if (out) {
            Write_Listing(7, "(/,a,3f8.4)", cos_text, g.value(global_slot::SyCos),
                          g.shift(global_slot::SyCos), g.sigma(global_slot::SyCos));
            Write_Listing(7, "(a,3f8.4)",
                          " => Sin(2theta)-shift parameter : ", g.value(global_slot::SySin),
                          g.shift(global_slot::SySin), g.sigma(global_slot::SySin));
        }
        if (final) {
            Write_Listing(8, "(a,2f8.4)", cos_text, g.value(global_slot::SyCos),
                          g.sigma(global_slot::SyCos));
            Write_Listing(8, "(a,2f8.4)",
                          " => Sin(2theta)-shift parameter : ", g.value(global_slot::SySin),
                          g.sigma(global_slot::SySin));
        }
    } else if (uni == 1 || uni == 2) {
        // Time-of-flight and energy patterns share the slots Dtt1 and Dtt2, and the formulas in
        // the texts tell how each uses them. For time of flight, dtt1 = 5000 and dtt2 = -2 give at
        // d = 2 a TOFo of 10000 and a TOF of 10000 - 8 = 9992.
        const bool tof = uni == 1;
        const char* t1 = tof ? " => T.O.F.- dtt1 (    TOFo=dtt1*dsp    ):"
                             : " => Energy-StE1 (       Eo=StE1*s       ):";
        const char* t2 = tof ? " => T.O.F.- dtt2 (TOF=TOFo+dtt2*dsp*dsp):"
                             : " => Energy-StE2 (E(Kev)=Eo(Kev)+StE2*s^2):";
        if (out) {
            // Text and format hang on the same flag, two decimals for time of flight and five for
            // energy, and have to be changed together.
            Write_Listing(7, tof ? "(/,a,3f10.2)" : "(/,a,3f12.5)", t1, g.value(global_slot::Dtt1),
                          g.shift(global_slot::Dtt1), g.sigma(global_slot::Dtt1));
            Write_Listing(7, tof ? "(a,3f10.2)" : "(a,3f12.5)", t2, g.value(global_slot::Dtt2),
                          g.shift(global_slot::Dtt2), g.sigma(global_slot::Dtt2));
        }
        if (final) {
            Write_Listing(8, tof ? "(/,a,2f10.2)" : "(/,a,2f12.5)", t1, g.value(global_slot::Dtt1),
                          g.sigma(global_slot::Dtt1));
            Write_Listing(8, tof ? "(a,2f10.2)" : "(a,2f12.5)", t2, g.value(global_slot::Dtt2),
                          g.sigma(global_slot::Dtt2));
        }
    }
    // Reached for each pattern that did not return early, whatever its uni and even with both
    // switches off; the switches are passed on with the cycle number. Coming last, the factors
    // close the pattern's section.
    Write_Reliability_Factors(p, out, final, cycle, st.Pattern_Method_Tags);
}

}  // namespace engine
