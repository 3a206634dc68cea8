// The job records of the updated control file: job flags, weighting, file names and output
// flags; each pattern's instrument record; the cycle, range, background-point and
// scattering-factor records; and the global parameters of each powder pattern.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

namespace rt = quarnel::runtime;

namespace {

// Patterns are numbered from 1 to this count in the engine arrays, while the local vectors in the
// writers below are indexed from 0, hence the p - 1 subscripts beside calls that take p.
int npatt() {
    return Dimensions.Number_of_Patterns;
}

float gv(int slot, int p) {
    return Global_Params.Global_Param_Values(slot, p);
}
float gc(int slot, int p) {
    return Global_Params.Global_Param_Codes(slot, p);
}
// Pairs a value with its refinement code from the same slot, so the two cannot come from different
// parameters. The writers pass this where a value is refinable, and pass the code again through gc
// where the record has a code field.
Refined_Value gr(int slot, int p) {
    return Refined(gv(slot, p), gc(slot, p));
}

// Nba as the file gave it: the engine keeps its magnitude and the sign apart.
int signed_nba(int p) {
    // The magnitude is taken before the minus sign is put on, so the result stays the same once
    // Prepare_Job_Values has stored the signed number: 12 with sign flag -1 gives -12, and a
    // stored -12 gives -12 again. With another sign flag the stored number passes through
    // unchanged.
    const int nba = Pattern_Block.Nba(p);
    return Pattern_Block.Nba_Sign(p) == -1 ? -std::abs(nba) : nba;
}

void write_wght_record(Zid_Text& out, int p) {
    // Without the run-time arrays (a job only read, never set up) the record keeps its defaults.
    const WGHT_Record w = Point_Arrays.WGHT.is_allocated() ? Point_Arrays.WGHT(p) : WGHT_Record{};
    // The six coefficients share one refine or fixed word at the end of the line, as the record
    // holds a single Refine flag for the whole set.
    out.put("(a,6f9.4,a)", "WGHT ", w.Coefficients, w.Refine ? "  refine" : "  fixed");
}

// The data-file name of pattern p advanced to the next file of a sequential series: the
// number after the last "_" of the name grows by one. A name without such a number is left
// as it stands (the series then reads the same file again, which the message says).
void advance_data_file_name(int p) {
    // This is a reference into the engine's own name table, so the new name outlives the write.
    // Writing the job records twice in the same sequential mode advances the name twice.
    std::string& name = Run_File_Names(p);
    const std::string base(quarnel::Trimmed(name));
    const std::size_t bar = base.rfind('_');
    int n = 0;
    // The three tests depend on their order: a missing underscore and an underscore at the very
    // end are ruled out before substr and the number reading are tried. A name such as "run_" or
    // "run_a" therefore ends in the message with the stored name untouched.
    if (bar == std::string::npos || bar + 1 >= base.size() ||
        rt::Read_List(std::string_view(base).substr(bar + 1), n) != rt::IO_OK) {
        Write_Message(" Data file name without a number after its last \"_\", not advanced: " +
                      base);
        return;
    }
    std::string format;
    // The format is built for n + 1 and not for n, because the new number may need one more digit:
    // 99 becomes 100. The prefix kept in front of it includes the underscore, so "run_12" is split
    // into "run_" and 12.
    Get_Int_Format(n + 1, format);
    quarnel::Set_Text(name, rt::Format_Text(format, base.substr(0, bar + 1), n + 1),
                      Run_File_Name_Length);
}

void write_one_pattern_job(Zid_Text& out) {
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    out.line("!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut");
    // The values are matched to the heading by position alone, so a flag added or moved here has
    // to be added or moved in the heading and in the 19i4 count too. Nph, Dum, Ias, Nre, Cry, Opt
    // and Aut belong to the whole job, the others to pattern 1.
    const std::vector<std::int32_t> v = {
        pb.Job(1), pb.Npr(1), Phase_Flags.Nph, signed_nba(1), pb.Nex(1),    pb.Nsc(1), pb.Nor(1),
        rc.Dum,    pb.Iwg(1), pb.Ilo(1),       rc.Ias,        pb.Res(1),    pb.Ste(1), rc.Nre,
        rc.Cry,    pb.Uni(1), pb.Cor(1),       Written_Opt(), Written_Aut()};
    out.put("(19i4)", v);
    // Weighting option 3 is the one that has a WGHT line, and the line comes straight after the
    // flags.
    if (pb.Iwg(1) == 3) write_wght_record(out, 1);
}

// Splits what the one-pattern layout keeps on one line: flags of the whole job go out once, then
// one line of flags per pattern. It also writes the data-file names, which the one-pattern layout
// does not have.
void write_multi_pattern_job(Zid_Text& out) {
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    std::vector<std::int32_t> flags(npatt());
    std::vector<float> weights(npatt());
    for (int p = 1; p <= npatt(); ++p) {
        flags[p - 1] = pb.Pattern_Flags(p);
        weights[p - 1] = pb.W_PAT(p);
    }
    out.line(
        std::string(quarnel::Trimmed(Field_Text("(a,i5,6x,90i2)", "NPATT  ", npatt(), flags))) +
        " <- Flags for patterns (1:refined, 0: excluded)");
    out.put("(a,90f6.3)", "W_PAT  ", weights);
    out.line("!Nph Dum Ias Nre Cry Opt Aut");
    out.put("(17i4)", Phase_Flags.Nph, rc.Dum, rc.Ias, rc.Nre, rc.Cry, Written_Opt(),
            Written_Aut());
    out.line("!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int");
    for (int p = 1; p <= npatt(); ++p) {
        // Int_Flag is a yes/no value in the engine and goes out as 1 or 0 in the last column. Anm
        // and this flag have columns in the multi-pattern layout and none in the one-pattern
        // layout.
        const std::vector<std::int32_t> v = {pb.Job(p),     pb.Npr(p),
                                             signed_nba(p), pb.Nex(p),
                                             pb.Nsc(p),     pb.Nor(p),
                                             pb.Iwg(p),     pb.Ilo(p),
                                             pb.Res(p),     pb.Ste(p),
                                             pb.Uni(p),     pb.Cor(p),
                                             pb.Anm(p),     pb.Int_Flag(p) ? 1 : 0};
        out.put("(14i4,a,i2)", v, "  !-> Patt#:", p);
    }
    out.line("!");
    // The WGHT lines form a block of their own after the flag lines of all patterns, in pattern
    // order and with no pattern number on them. A pattern with another weighting option leaves no
    // gap.
    for (int p = 1; p <= npatt(); ++p)
        if (pb.Iwg(p) == 3) write_wght_record(out, p);
    out.line("!File names of data(patterns) files");
    // Both conditions are needed: a sequential run over a single pattern's file, or a
    // multi-pattern job outside sequential mode 1, keeps its names as they are.
    const bool advance = Sequential_Mode == 1 && Multi_Pattern_Sequence;
    for (int p = 1; p <= npatt(); ++p) {
        // Advancing comes before the line is written, so the updated control file already names
        // the data of the next run in the series.
        if (advance) advance_data_file_name(p);
        out.line(std::string(quarnel::Trimmed(Run_File_Names(p))) +
                 std::string(quarnel::Trimmed(Data_File_Extensions(p))));
    }
}

void write_spr_name(Zid_Text& out, int p, std::string_view comment) {
    out.line(comment);
    out.line(quarnel::Padded(Pattern_Block.Spr_File_Name(p), Run_File_Name_Length));
}

// Both layouts carry the same seventeen flags. With one pattern they share a line; otherwise the
// six that belong to the whole job come first and the eleven pattern flags follow, one line per
// pattern.
void write_output_flags(Zid_Text& out, bool one_pattern) {
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    if (one_pattern) {
        out.line("!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana");
        const std::vector<std::int32_t> v = {
            pb.Ipr(1), pb.Ppl(1), pb.Ioc(1), rc.Mat,    rc.Zid,    pb.Ls1(1),
            pb.Ls2(1), pb.Ls3(1), rc.NLI,    pb.Prf(1), pb.Ins(1), Written_Rpa(),
            rc.Sym,    pb.Hkl(1), pb.Fou(1), rc.Sho,    pb.Ana(1)};
        out.put("(17I4)", v);
        // The value -2 of Ipr announces an extra heading and file name. They stand directly after
        // the flag line of their pattern, so with several patterns they fall between two flag
        // lines.
        if (pb.Ipr(1) == -2)
            write_spr_name(out, 1,
                           "!  File name (or filecode) of the *.spr file containing profile "
                           "points information");
        return;
    }
    out.line("!Mat Zid NLI Rpa Sym Sho");
    out.put("(6i4)", rc.Mat, rc.Zid, rc.NLI, Written_Rpa(), rc.Sym, rc.Sho);
    out.line("!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana");
    for (int p = 1; p <= npatt(); ++p) {
        const std::vector<std::int32_t> v = {pb.Ipr(p), pb.Ppl(p), pb.Ioc(p), pb.Ls1(p),
                                             pb.Ls2(p), pb.Ls3(p), pb.Prf(p), pb.Ins(p),
                                             pb.Hkl(p), pb.Fou(p), pb.Ana(p)};
        out.put("(11i4,a,i2)", v, "  !-> Patt#:", p);
        if (pb.Ipr(p) == -2)
            write_spr_name(out, p,
                           "!  File name of the *.spr file containing profile points information");
    }
}

// ---------------------------------------------------------------------------------------------
// Instrument records

void write_directive_lines(Zid_Text& out, int p) {
    // Both kinds of instrument record end with these lines. A pattern may have either directive,
    // both or neither; the separator line goes with the vary directive alone.
    const auto& pb = Pattern_Block;
    if (pb.Vary_Flag(p)) {
        out.line("!");
        out.line_trimmed(pb.Vary_Line(p));
    }
    if (pb.Fix_Flag(p)) out.line_trimmed(pb.Fix_Line(p));
}

void write_constant_wavelength_record(Zid_Text& out, int p) {
    // Held as non-const because the signs are written back into the engine's own values and stay
    // there after the record is out. Taking the magnitude first keeps a second call from turning
    // them positive again: a ratio of 0.5 with its flag set becomes -0.5, and stays -0.5 next
    // time.
    auto& pb = Pattern_Block;
    // The file gives Ratio and muR with their signs; the engine keeps magnitudes and flags.
    if (pb.Ratio_Negative(p) == 1) pb.Lambda_Weights(2, p) = -std::abs(pb.Lambda_Weights(2, p));
    // This record has no column for Iabscor, so option 4 is carried by the minus sign of the first
    // muR. The time-of-flight record writes Iabscor itself and needs no such sign.
    if (pb.Iabscor(p) == 4) pb.muR(1, p) = -std::abs(pb.muR(1, p));
    out.put("(a,a,i2)", "! Lambda1  Lambda2    Ratio",
            "    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt#", p);
    out.put("(2f9.6,f9.5,f9.3,3f8.4,f8.2,1x,f9.4,f8.4)", pb.Lambda(1, p), pb.Lambda(2, p),
            pb.Lambda_Weights(2, p), pb.Bkpos(p), pb.Wdt(p), pb.Cthm(p), pb.muR(1, p), pb.AsyLim(p),
            pb.Rpolarz(p), pb.muR(2, p));
    write_directive_lines(out, p);
    out.line("!");
}

void write_time_of_flight_record(Zid_Text& out, int p) {
    const auto& pb = Pattern_Block;
    out.put("(a,i3)", "!  Bkpos        Wdt    Iabscor for Pattern#", p);
    out.put("(f12.3,f8.2,i6)", pb.Bkpos(p), pb.Wdt(p), pb.Iabscor(p));
    write_directive_lines(out, p);
}

// Writes six values from consecutive slots starting at the given one, without their codes. The
// callers rely on their slot ranges being contiguous in steps of six.
void write_six(Zid_Text& out, int p, int first) {
    std::vector<float> v(6);
    for (int k = 0; k < 6; ++k) v[k] = gv(first + k, p);
    out.put("(6f12.5)", v);
}

void write_incident_spectrum(Zid_Text& out, int p) {
    const auto& pb = Pattern_Block;
    // The option doubles as a count: 0 writes nothing, 1 means Chebychev coefficients, 2 a
    // histogram file, and another positive number is the number of histogram points. So 25 gives
    // 25 lines of wavelength, flux and code.
    const int kind = pb.Inc_Spect(p);
    if (kind == 0) return;
    if (kind == 1) {
        out.line("!");
        out.line("! Chebychev coefficients for modelling the incident spectrum (up to 60 values) ");
        out.line("! Codes are hidden, for refining use: VARY flux_n (max: VARY flux_60)");
        out.line("!   Lambda_min     Lambda_max    Lambda_norm");
        out.put("(3f15.5)", pb.Lambda_min(p), pb.Lambda_max(p), pb.Lambda_norm(p));
        out.line("!");
        // The starts run 1, 7, 13 up to 55, which makes ten lines of six and covers coefficients 1
        // to 60.
        for (int k = 1; k <= 55; k += 6) write_six(out, p, Laue_Flux_Slot(k));
        return;
    }
    if (kind == 2) {
        out.line("! The incident spectrum is fixed and stored in the file below");
        out.line("W_HISTOGRAM  " + std::string(quarnel::Trimmed(pb.Flux_Histogram_File(p))));
        out.line("!");
        return;
    }
    // The histogram wavelengths are held in the background position array of the pattern and the
    // fluxes in the spectrum slots, so the number of lines is held to the smaller of the two
    // capacities.
    out.line("!");
    out.line("! Histogram coefficients for interpolating the incident spectrum ");
    out.line("!    Wavelength         Flux             Code");
    // The fluxes take the sixty spectrum slots.
    for (int i = 1; i <= std::min({kind, 60, IBACP}); ++i)
        out.put("(2f15.5,f15.2)", pb.Bkg_Pos(i, p), gr(Laue_Flux_Slot(i), p),
                gc(Laue_Flux_Slot(i), p));
}

// The two models use the same slots with different layouts, so the slots mean nothing without
// Abs_Model. Model 1 takes 1 to 4 for the exponential terms, 5 to 16 for the horizontal and 17 to
// 28 for the vertical coefficients; model 2 takes 1 to 6. Other model numbers write nothing.
void write_absorption(Zid_Text& out, int p) {
    switch (Pattern_Block.Abs_Model(p)) {
        case 1:
            out.line("!");
            out.line("! Coefficients for modelling the absorption correction");
            out.line("! A, B, C, D coefficients (exponential) and codes");
            out.put("(4f12.5)", gr(Laue_Abs_Slot(1), p), gr(Laue_Abs_Slot(2), p),
                    gr(Laue_Abs_Slot(3), p), gr(Laue_Abs_Slot(4), p));
            out.put("(4f12.2)", gc(Laue_Abs_Slot(1), p), gc(Laue_Abs_Slot(2), p),
                    gc(Laue_Abs_Slot(3), p), gc(Laue_Abs_Slot(4), p));
            out.line("! Absorption Chebychev coefficients for horizontal variable ");
            out.line("! Codes are hidden, for refining use: VARY abs_n (max: VARY abs_12)");
            write_six(out, p, Laue_Abs_Slot(5));
            write_six(out, p, Laue_Abs_Slot(11));
            out.line("! Absorption Chebychev coefficients for vertical variable ");
            write_six(out, p, Laue_Abs_Slot(17));
            write_six(out, p, Laue_Abs_Slot(23));
            out.line("!");
            break;
        case 2: {
            out.line("!");
            out.line("! Absorption Coefficients for pseudo-spherical correction ");
            write_six(out, p, Laue_Abs_Slot(1));
            std::vector<float> c(6);
            // Model 2 writes its codes out, unlike the Chebychev coefficients of model 1, so they
            // are gathered from the same six slots in the same order as the values above them.
            for (int k = 0; k < 6; ++k) c[k] = gc(Laue_Abs_Slot(1 + k), p);
            out.put("(6f12.2)", c);
            break;
        }
        default:
            break;
    }
}

void write_single_crystal_block(Zid_Text& out, int p) {
    const auto& pb = Pattern_Block;
    // The test picks the heading text and nothing else: the record below has the same seven fields
    // in both cases. One nonzero option among the three is enough for the Laue heading.
    if (pb.Inc_Spect(p) == 0 && pb.Abs_Model(p) == 0 && pb.Det_Eff(p) == 0) {
        out.line("!   Information about Monochromatic multiphasic single crystals");
        out.line(
            "! SXtal_Sets  Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    "
            "Delta(SinT/Lamb)");
    } else {
        out.line("!   Information about Laue patterns");
        out.line(
            "! Laue_Sets   Inc_Spect. Abs_Model  Det_Eff  SinTheta/L(min)   SinTheta/L(max)    "
            "Delta(SinT/Lamb)");
    }
    out.put("(4i10,3f17.5)", pb.Num_Sets(p), pb.Inc_Spect(p), pb.Abs_Model(p), pb.Det_Eff(p),
            pb.Thmin(p), pb.Thmax(p), pb.Delta_SinT_Lamb(p));
    out.line("!   List of Intensity files:");
    // The loop is held to the capacity of the name table, so a larger set count cannot read beyond
    // it.
    const int sets = std::min<int>(pb.Num_Sets(p), Max_Intensity_Sets);
    for (int k = 1; k <= sets; ++k)
        out.line("     " + std::string(quarnel::Trimmed(pb.Intensity_File_Names(k, p))));
    // The shared directive writer is not used here because the separators differ: this block also
    // puts one after the fix directive.
    if (pb.Vary_Flag(p)) {
        out.line("!");
        out.line_trimmed(pb.Vary_Line(p));
    }
    if (pb.Fix_Flag(p)) {
        out.line_trimmed(pb.Fix_Line(p));
        out.line("!");
    }
    write_incident_spectrum(out, p);
    write_absorption(out, p);
    if (pb.Det_Eff(p) == 1) {
        out.line("!");
        out.line(
            "! Detector Efficiency correction coefficients ... (codes hidden, use VARY eff_n)");
        // For jobs 0 and 2 this adds a remark about the first coefficient. The twelve coefficients
        // that follow are written in the same way for the other jobs.
        if (pb.Job(p) == 0 || pb.Job(p) == 2)
            out.line("! The First coefficient is the synchrotron polarisation: rho ");
        write_six(out, p, Laue_DEff_Slot(1));
        write_six(out, p, Laue_DEff_Slot(7));
    }
}

// ---------------------------------------------------------------------------------------------
// Cycle and background records

// The range record of every kind of pattern has PSD and Sent0 after the range, which the reader
// takes; those of a time-of-flight or energy-dispersive pattern, which its peaks do not use, are
// written back where the file gave them.
bool detector_terms_given(int p) {
    // One nonzero term is enough to bring out both, because the fields are read by position: PSD 0
    // with Sent0 35 writes 0.000 and then 35.000. With both exactly zero the range record ends
    // after its third number.
    return Pattern_Block.PSD(p) != 0.0f || Pattern_Block.Sent0(p) != 0.0f;
}

void write_cycle_record_one_pattern(Zid_Text& out) {
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    constexpr std::string_view cycle = "!NCY  Eps  R_at  R_an  R_pr  R_gl";
    // The kind of pattern sets the heading and the number format of the range; the six cycle and
    // relaxation values in front are the same in all four cases. Steps for kinds 0 and 2 have six
    // decimals, while a time-of-flight range uses four throughout.
    switch (pb.Uni(1)) {
        case 0:
            out.line(std::string(cycle) + "     Thmin       Step       Thmax    PSD    Sent0");
            out.put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)", rc.NCY, rc.Eps, rc.R_at, rc.R_an,
                    rc.R_pr, rc.R_gl, pb.Thmin(1), pb.Step(1), pb.Thmax(1), pb.PSD(1), pb.Sent0(1));
            break;
        case 1:
            out.line(std::string(cycle) + "    TOF-min      <Step>       TOF-max ");
            if (detector_terms_given(1))
                out.put("(I3,1X,5(F5.2,1X),3f12.4,2F8.3)", rc.NCY, rc.Eps, rc.R_at, rc.R_an,
                        rc.R_pr, rc.R_gl, pb.Thmin(1), pb.Step(1), pb.Thmax(1), pb.PSD(1),
                        pb.Sent0(1));
            else
                out.put("(I3,1X,5(F5.2,1X),3f12.4)", rc.NCY, rc.Eps, rc.R_at, rc.R_an, rc.R_pr,
                        rc.R_gl, pb.Thmin(1), pb.Step(1), pb.Thmax(1));
            break;
        case 2:
            out.line(std::string(cycle) + "      Emin       <Step>       Emax    ");
            if (detector_terms_given(1))
                out.put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4,2F8.3)", rc.NCY, rc.Eps, rc.R_at,
                        rc.R_an, rc.R_pr, rc.R_gl, pb.Thmin(1), pb.Step(1), pb.Thmax(1), pb.PSD(1),
                        pb.Sent0(1));
            else
                out.put("(I3,1X,5(F5.2,1X),f11.4,f11.6,f11.4)", rc.NCY, rc.Eps, rc.R_at, rc.R_an,
                        rc.R_pr, rc.R_gl, pb.Thmin(1), pb.Step(1), pb.Thmax(1));
            break;
        case 10:
            // Kind 10 has no range here: its limits are written by the single-crystal block in the
            // instrument records. Six values are passed, although the format has room for three
            // more.
            out.line(cycle);
            out.put("(I3,1X,5(F5.2,1X),3f12.4)", rc.NCY, rc.Eps, rc.R_at, rc.R_an, rc.R_pr,
                    rc.R_gl);
            break;
        default:
            break;
    }
}

void write_cycle_records_multi_pattern(Zid_Text& out) {
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    out.line("!NCY  Eps  R_at  R_an  R_pr  R_gl");
    out.put("(i3,1x,5(f5.2,1x))", rc.NCY, rc.Eps, rc.R_at, rc.R_an, rc.R_pr, rc.R_gl);
    for (int p = 1; p <= npatt(); ++p) {
        // Integrated-intensity patterns have no range record, and neither has a pattern of kind
        // 10, which falls through to the default case. The pattern number in each heading
        // therefore shows which range is meant, as numbers may be missing.
        if (pb.Int_Flag(p)) continue;
        switch (pb.Uni(p)) {
            case 0:
                out.put("(a,i2)",
                        "!     Thmin       Step       Thmax    PSD    Sent0  -> Patt#:", p);
                out.put("(f11.4,f11.6,f11.4,2f8.3)", pb.Thmin(p), pb.Step(p), pb.Thmax(p),
                        pb.PSD(p), pb.Sent0(p));
                break;
            case 1:
                out.put("(a,i2)", "!    TOF-min      <Step>       TOF-max  -> Patt#:", p);
                if (detector_terms_given(p))
                    out.put("(3f12.4,2f8.3)", pb.Thmin(p), pb.Step(p), pb.Thmax(p), pb.PSD(p),
                            pb.Sent0(p));
                else
                    out.put("(3f12.4)", pb.Thmin(p), pb.Step(p), pb.Thmax(p));
                break;
            case 2:
                out.put("(a,i2)", "!      Emin      <Step>       Emax    -> Patt#:", p);
                if (detector_terms_given(p))
                    out.put("(f11.4,f11.6,f11.4,2f8.3)", pb.Thmin(p), pb.Step(p), pb.Thmax(p),
                            pb.PSD(p), pb.Sent0(p));
                else
                    out.put("(f11.4,f11.6,f11.4)", pb.Thmin(p), pb.Step(p), pb.Thmax(p));
                break;
            default:
                break;
        }
    }
}

// Points and regions of a pattern of integrated intensities are not read back: the reader
// skips them for such a pattern, so they are not written either.
void write_background_points_and_regions(Zid_Text& out, int p) {
    const auto& pb = Pattern_Block;
    if (pb.Int_Flag(p)) return;
    const int nba = signed_nba(p);
    // These two ranges of Nba mean a list of points, and the values from -5 to 1 are left to the
    // coefficient records further on. Nba 12 gives twelve lines with position, background and
    // code; Nba -20 gives twenty lines with position and background and no code.
    if (nba < -5 || nba >= 2) {
        out.put("(a,i3)", "!2Theta/TOF/E(Kev)   Background  for Pattern#", p);
        // The magnitude is the number of points, held to the capacity of the position array. Point
        // i has its background in slot i - 1, since the background slots count from 0 and the
        // positions from 1.
        const int n = std::min(std::abs(nba), IBACP);
        for (int i = 1; i <= n; ++i) {
            if (nba < -5)
                out.put("(2(1x,f14.4))", pb.Bkg_Pos(i, p), gr(Background_Slot(i - 1), p));
            else
                out.put("(2(1x,f14.4),f14.2)", pb.Bkg_Pos(i, p), gr(Background_Slot(i - 1), p),
                        gc(Background_Slot(i - 1), p));
        }
        out.line("! ");
    }
    // Excluded regions do not depend on the kind of background, so they are written for patterns
    // without a point list too. A count of zero writes no heading either.
    if (pb.Nex(p) >= 1) {
        out.put("(a,i3)", "! Excluded regions (LowT  HighT) for Pattern#", p);
        for (int r = 1; r <= std::min<int>(pb.Nex(p), IEXCL); ++r)
            out.put("(2f12.2)", pb.Excl_Low(r, p), pb.Excl_High(r, p));
        out.line("! ");
    }
}

void write_scattering_factors(Zid_Text& out, int p) {
    const auto& pb = Pattern_Block;
    // The sign of Nsc chooses the form and its magnitude the number of entries: -2 gives two
    // entries with tables of x and y, and 2 gives two entries with, where the type and job call
    // for it, nine coefficients.
    const int nsc = pb.Nsc(p);
    if (nsc == 0) return;
    out.put("(a,i3)", "! Additional scattering factors for Pattern#", p);
    const int job = pb.Job(p);
    for (int j = 1; j <= std::min(std::abs(nsc), N_SPE); ++j) {
        const int type = pb.Scatt_Type(j, p);
        out.put("(a,1x,f10.5,1x,f10.5,i4)", quarnel::Padded(pb.Scatt_Name(j, p), 4),
                pb.Scatt_Value1(j, p), pb.Scatt_Value2(j, p), type);
        if (nsc < 0) {
            const int count = std::min<int>(pb.Scatt_Table_Count(j, p), N_FORM);
            for (int i = 1; i <= count; ++i)
                out.put("(f8.3,1x,f12.5)", pb.Scatt_Table_X(i, j, p), pb.Scatt_Table_Y(i, j, p));
            // A table has no count in front of it, so the -100.0 line marks its end. It is left
            // out for type 0 when the job is 1, -1, 3 or -3, and is written even after an empty
            // table otherwise.
            if (!(type == 0 && (std::abs(job) == 1 || std::abs(job) == 3))) out.line("  -100.0");
        } else {
            // Decides whether a line of nine numbers follows the entry. Type 2 has none; type 0
            // has one for jobs 0, 2, 4 and -4; other types have one whatever the job. So type 0
            // with job 1 writes its name line alone, while type 0 with job 0 adds the nine.
            const bool coefficients =
                !(type == 2 || (type == 0 && job != 0 && job != 2 && job != 4 && job != -4));
            if (coefficients) {
                std::vector<float> c(9);
                // The coefficients are held in the first nine y places of the entry's table. The
                // same storage therefore means table points or coefficients depending on the sign
                // of Nsc.
                for (int i = 0; i < 9; ++i) c[i] = pb.Scatt_Table_Y(i + 1, j, p);
                out.put("(8(f12.5,1x),f12.5)", c);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Global parameters of a powder pattern

// The zero record of time-of-flight and energy patterns ends at 2ThetaBank, so that MORE would
// read back as 0 and the microabsorption and background-profile records after it would be read
// as something else: when MORE is set, the fixed code of 2ThetaBank and MORE close the line.
void write_zero_record_with_more(Zid_Text& out, std::string_view value_format, int p) {
    const auto& pb = Pattern_Block;
    // The caller's format is spliced into the repeated group: "F10.3" gives
    // "(3(F10.3,f8.2),f10.3,i4)", three pairs of value and code before the bank angle.
    // Time-of-flight and energy patterns thus share one routine with different decimals.
    const std::string f(value_format);
    if (pb.MORE(p) == 0)
        out.put("(3(" + f + ",f8.2),f10.3,i4)", gr(global_slot::Zero, p), gc(global_slot::Zero, p),
                gr(global_slot::SyCos, p), gc(global_slot::SyCos, p), gr(global_slot::SySin, p),
                gc(global_slot::SySin, p), gr(global_slot::Lambda, p));
    else
        out.put("(3(" + f + ",f8.2),f10.3,f8.2,i4)", gr(global_slot::Zero, p),
                gc(global_slot::Zero, p), gr(global_slot::SyCos, p), gc(global_slot::SyCos, p),
                gr(global_slot::SySin, p), gc(global_slot::SySin, p), gr(global_slot::Lambda, p),
                0.0f, pb.MORE(p));
}

// The same four slots serve three kinds of pattern. Zero, SyCos, SySin and Lambda are written
// under those names for kind 0, as Zero, Dtt1, Dtt2 and 2ThetaBank for time of flight, and as
// Zero, StE1, StE2 and 2ThetaBank for energy.
void write_zero_record(Zid_Text& out, int p) {
    auto& pb = Pattern_Block;
    const auto& ir = Instrument_Resolution;
    switch (pb.Uni(p)) {
        case 0:
            out.put("(a,a,i2)", "!  Zero    Code    SyCos    Code   SySin",
                    "    Code  Lambda     Code MORE ->Patt#", p);
            out.put("(3(F9.5,f7.1),f9.6,f8.2,i4)", gr(global_slot::Zero, p),
                    gc(global_slot::Zero, p), gr(global_slot::SyCos, p), gc(global_slot::SyCos, p),
                    gr(global_slot::SySin, p), gc(global_slot::SySin, p),
                    gr(global_slot::Lambda, p), gc(global_slot::Lambda, p), pb.MORE(p));
            break;
        case 1:
            // The bank angle has to be copied into the Lambda slot before the record is written,
            // because the shared record writer takes its last value from that slot. The copy
            // replaces what the slot held and stays in the engine after the write.
            Global_Params.Global_Param_Values(global_slot::Lambda, p) = pb.TwoTheta_Bank(p);
            // With these resolution options the slots hold shifts from the values of the
            // instrument file. The sums go out on a line that begins with "!", for the reader's
            // information: an instrument Dtt1 of 7000 with a shift of 2.5 shows 7002.5 there,
            // while the record below holds the 2.5.
            if (pb.Res(p) == 5) {
                out.line(
                    "!    Zero_i+SHF    Dtt1_i+SHF    Dtt2_i+SHF    TwoThetaBank (Only shifts are "
                    "refined)");
                out.put("(a,4f14.5)", "!", ir.Zero_i(p) + gv(global_slot::Zero, p),
                        ir.Dtt1_i(p) + gv(global_slot::SyCos, p),
                        ir.Dtt2_i(p) + gv(global_slot::SySin, p), ir.TwoThetaBank(p));
            } else if (pb.Res(p) == 6) {
                out.line("! Zero_i+SHF      Dtt1_i+SHF     TwoThetaBank (Only shifts are refined)");
                out.put("(a,3f14.5)", "!", ir.Zero_i(p) + gv(global_slot::Zero, p),
                        ir.Dtt1_i(p) + gv(global_slot::SyCos, p), ir.TwoThetaBank(p));
            }
            out.put("(a,a,i2)", "!    Zero    Code      Dtt1    Code",
                    "      Dtt2    Code   2ThetaBank  -> Patt#", p);
            write_zero_record_with_more(out, "F10.3", p);
            // Profile 10 adds a second set of five parameters for the time-of-flight scale. The
            // sums on the "!" line are shown for resolution option 6, though option 5 shows them
            // for the first set as well.
            if (pb.Npr(p) == 10) {
                if (pb.Res(p) == 6) {
                    out.line(
                        "! Zerot_i+SHF    Dtt1t_i+SHF    Dtt2t_i+SHF   xcross_i+SHF   "
                        "wcross_i+SHF");
                    out.put("(a,5f14.5)", "!", ir.Zerot_i(p) + gv(global_slot::Ztherm, p),
                            ir.Dtt1t_i(p) + gv(global_slot::Dtt1t, p),
                            ir.Dtt2t_i(p) + gv(global_slot::Dtt2t, p),
                            ir.xcross_i(p) + gv(global_slot::Xcross, p),
                            ir.wcross_i(p) + gv(global_slot::Wcross, p));
                }
                out.line("!   Zerot/Code    Dtt1t/Code    Dtt2t/Code    x-cross/Code   Width/Code");
                // The slash in the format breaks the record in two, so the five values must come
                // first in the list and their five codes after them in the same order.
                out.put("(5f14.4,/,5f14.2)", gr(global_slot::Ztherm, p), gr(global_slot::Dtt1t, p),
                        gr(global_slot::Dtt2t, p), gr(global_slot::Xcross, p),
                        gr(global_slot::Wcross, p), gc(global_slot::Ztherm, p),
                        gc(global_slot::Dtt1t, p), gc(global_slot::Dtt2t, p),
                        gc(global_slot::Xcross, p), gc(global_slot::Wcross, p));
            }
            break;
        case 2:
            // As for time of flight, the bank angle goes through the Lambda slot. The heading with
            // the shifted values appears here for every nonzero resolution option.
            Global_Params.Global_Param_Values(global_slot::Lambda, p) = pb.TwoTheta_Bank(p);
            if (pb.Res(p) != 0) {
                out.line(
                    "!    Zero_i+SHF    StE1_i+SHF    StE2_i+SHF    TwoThetaBank (Only shifts are "
                    "refined)");
                out.put("(a,4f14.5)", "!", ir.Zero_i(p) + gv(global_slot::Zero, p),
                        ir.Dtt1_i(p) + gv(global_slot::SyCos, p),
                        ir.Dtt2_i(p) + gv(global_slot::SySin, p), ir.TwoThetaBank(p));
            }
            out.put("(a,a,i2)", "!    Zero    Code      StE1    Code",
                    "      StE2    Code    2ThetaBank  -> Patt#", p);
            write_zero_record_with_more(out, "F10.5", p);
            break;
        default:
            break;
    }
}

void write_background_profiles(Zid_Text& out, int p) {
    const auto& pb = Pattern_Block;
    // The limited count is the one written to the file and used for both vectors, so the number on
    // the line agrees with the values behind it, and a negative count is treated as 0.
    const int n = std::clamp<int>(pb.Bkg_Profile_Count(p), 0, Max_Bkg_Profiles);
    out.line("!");
    out.put("(a,i3)",
            "! Number and coefficients of profiles contributing to background of Pattern#", p);
    std::vector<Refined_Value> v(n);
    std::vector<float> c(n);
    for (int k = 1; k <= n; ++k) {
        v[k - 1] = gr(Background_Profile_Slot(k), p);
        c[k - 1] = gc(Background_Profile_Slot(k), p);
    }
    // The count takes four columns on the value line, and the code line below skips four, so that
    // each code stands under its value.
    out.put("(i4,10f12.4)", n, v);
    out.put("(4x,10f12.4)", c);
    // The first file code stands for the whole set: if it is blank, no list of files is written.
    // Testing n first keeps the codes from being looked at when there are no profiles.
    if (n == 0 || quarnel::Trimmed(pb.Bkg_Profile_File_Codes(1, p)).empty()) return;
    out.line("! Codes of files containing additional background profiles");
    std::string codes = "    ";
    for (int k = 1; k <= n; ++k)
        codes += "  " + std::string(quarnel::Trimmed(pb.Bkg_Profile_File_Codes(k, p)));
    out.line(codes);
}

// Writes six consecutive slots as two lines, the values and then their codes. Longer backgrounds
// are made by calling this with starts six slots apart.
void write_coefficient_block(Zid_Text& out, int p, int first) {
    std::vector<Refined_Value> v(6);
    std::vector<float> c(6);
    for (int k = 0; k < 6; ++k) {
        v[k] = gr(first + k, p);
        c[k] = gc(first + k, p);
    }
    out.put("(6f12.3,/,6f12.2)", v, c);
}

void write_background_coefficients(Zid_Text& out, int p) {
    const int nba = signed_nba(p);
    constexpr std::string_view heading = "!   Background coefficients/codes  for Pattern#";
    auto head = [&](std::string_view description) { out.put("(a,i3,a)", heading, p, description); };
    // Covers the kinds of background given by coefficients. Kind -2 has its window record written
    // by the caller, and the point lists have already gone out with the cycle records, so these
    // reach the default case and add nothing.
    switch (nba) {
        case 0:
            head("  (Polynomial of 6th degree)");
            write_coefficient_block(out, p, Background_Slot(0));
            break;
        case -1:
            head("  (Debye-like + Polynomial of 6th degree)");
            write_coefficient_block(out, p, Background_Slot(0));
            out.put("(a,i3)", "!  Additional background coefficients/codes for Pattern#", p);
            // This kind uses slots 0 to 5 for the polynomial and 12 to 23 for the additional
            // terms, and leaves 6 to 11 unwritten. Kind -3 does use 6 to 11, so the two layouts
            // cannot be merged into one loop.
            write_coefficient_block(out, p, Background_Slot(12));
            write_coefficient_block(out, p, Background_Slot(18));
            break;
        case -3:
            head("  (Polynomial of 9th degree + terms 1/T, 1/T^2, and 1/T^3)");
            write_coefficient_block(out, p, Background_Slot(0));
            write_coefficient_block(out, p, Background_Slot(6));
            break;
        case -4:
            out.line("!");
            head("  (Fourier cosine series, up to 18 coefficients)");
            // Three blocks starting at 0, 6 and 12 give the 18 coefficients. The Chebychev case
            // below runs one block further, to 18, for its 24.
            for (int first = Background_Slot(0); first <= Background_Slot(12); first += 6)
                write_coefficient_block(out, p, first);
            break;
        case -5:
            out.line("!");
            head("  (Chebychev polynomials, up to 24 coefficients)");
            for (int first = Background_Slot(0); first <= Background_Slot(18); first += 6)
                write_coefficient_block(out, p, first);
            break;
        case 1:
            out.put("(a,i3)", "!   Background Tranf_coefficients/codes for Pattern#", p);
            out.put("(4f14.5,/,4f14.5)", gr(Background_Slot(0), p), gr(Background_Slot(1), p),
                    gr(Background_Slot(2), p), gr(Background_Slot(3), p), gc(Background_Slot(0), p),
                    gc(Background_Slot(1), p), gc(Background_Slot(2), p),
                    gc(Background_Slot(3), p));
            break;
        default:
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

void Prepare_Job_Values() {
    auto& pb = Pattern_Block;
    for (int p = 1; p <= npatt(); ++p) pb.Nba(p) = signed_nba(p);
    // If the job asked for automatic codes but the file will say 0, the count of refined
    // parameters is set to 0 as well. A job that never asked for them keeps its count.
    if (Written_Aut() == 0 && Run_Controls.Aut_Flag) Run_Controls.Num_Refined_Params = 0;
}

int Written_Opt() {
    return Run_Controls.Opt_Flag ? 1 : 0;
}

// Automatic codes are kept in the file unless some phase with Jbt 2 has Irf 0 in some pattern; one
// such pair turns the flag off for the whole job. With Irf 2 in pattern 1 and 0 in pattern 2 for
// such a phase, the result is 0. The engine's own flag is not changed.
int Written_Aut() {
    if (!Run_Controls.Aut_Flag) return 0;
    for (int n = 1; n <= Phase_Flags.Nph; ++n) {
        if (Phase_Flags.Jbt(n) != 2) continue;
        for (int p = 1; p <= npatt(); ++p)
            if (Pattern_Block.Irf(n, p) == 0) return 0;
    }
    return 1;
}

// The engine's state -3 goes back to the file as -2; other values pass unchanged. Both layouts of
// the output flags call this, so they agree.
int Written_Rpa() {
    return Run_Controls.Rpa == -3 ? -2 : Run_Controls.Rpa;
}

// The order of the records is the order in the file: job flags, resolution files, output flags. In
// sequential mode 1 of a multi-pattern sequence a call also advances the stored data-file names,
// so it should be made once per written file.
void Write_Job_Records(Zid_Text& out, const Writer_State& state) {
    if (state.one_pattern)
        write_one_pattern_job(out);
    else
        write_multi_pattern_job(out);
    out.line("!");
    for (int p = 1; p <= npatt(); ++p) {
        // The file name is given just for patterns with a nonzero resolution option, so the number
        // of names in the file follows from the Res flags written before them.
        if (Pattern_Block.Res(p) == 0) continue;
        out.put("(a,i3)", "!  Resolution file for Pattern# ", p);
        out.line(std::string(quarnel::Trimmed(Resolution_File_Names(p))));
    }
    write_output_flags(out, state.one_pattern);
    out.line("!");
}

void Write_Instrument_Records(Zid_Text& out) {
    const auto& pb = Pattern_Block;
    const int cry = Run_Controls.Cry;
    for (int p = 1; p <= npatt(); ++p) {
        const int uni = pb.Uni(p);
        // Patterns of integrated intensities have no instrument record, with the exception of kind
        // 10, whose block is written whatever the value of Cry. The remaining kinds get a record
        // when Cry is 0, and a kind other than 1 or 2 takes the constant-wavelength form.
        if (pb.Int_Flag(p) && uni != 10) continue;
        if (uni == 10) {
            write_single_crystal_block(out, p);
        } else if (cry != 0) {
            continue;
        } else if (uni == 1 || uni == 2) {
            write_time_of_flight_record(out, p);
        } else {
            write_constant_wavelength_record(out, p);
        }
    }
}

void Write_Cycle_And_Background_Records(Zid_Text& out, const Writer_State& state) {
    if (state.one_pattern)
        write_cycle_record_one_pattern(out);
    else
        write_cycle_records_multi_pattern(out);
    out.line("!");
    // Points and excluded regions depend on Cry being 0, but the scattering factors after them do
    // not: they are written for each pattern that has a nonzero Nsc, those of integrated
    // intensities included.
    if (Run_Controls.Cry == 0)
        for (int p = 1; p <= npatt(); ++p) write_background_points_and_regions(out, p);
    for (int p = 1; p <= npatt(); ++p) write_scattering_factors(out, p);
    out.line("!");
    out.put("(i8,a)", Run_Controls.Num_Refined_Params, "    !Number of refined parameters");
}

void Write_Pattern_Global_Records(Zid_Text& out) {
    if (Run_Controls.Cry != 0) return;
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= npatt(); ++p) {
        if (pb.Int_Flag(p)) continue;
        out.line("!");
        write_zero_record(out, p);
        const int more = pb.MORE(p);
        // MORE works as a choice of two optional records: 1 brings the microabsorption line, 2 the
        // background profiles, and 3 both, in this order. They follow the zero record, which
        // carries the MORE value that announces them.
        if (more == 1 || more == 3) {
            out.line("!");
            out.put("(a,i3)", "! Microabsorption coefficients for Pattern#", p);
            out.line("!   P0    Cod_P0    Cp   Cod_Cp     Tau  Cod_Tau");
            out.put("(3(f8.4,f8.2))", gr(global_slot::P0_mabs, p), gc(global_slot::P0_mabs, p),
                    gr(global_slot::Cp_mabs, p), gc(global_slot::Cp_mabs, p),
                    gr(global_slot::Tau_mabs, p), gc(global_slot::Tau_mabs, p));
        }
        if (more == 2 || more == 3) write_background_profiles(out, p);
        // Kind -2 has a single number, the filtering window, in place of coefficients. The call
        // after it finds no case for -2 and writes nothing more for the pattern.
        if (signed_nba(p) == -2) {
            out.line("!");
            out.put("(f10.2,a,i3)", pb.Fourier_Filtering_Window(p),
                    "    Window for Fourier filtering for Pattern#", p);
        }
        write_background_coefficients(out, p);
    }
}

}  // namespace engine::zid_out
