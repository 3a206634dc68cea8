// The parameter limits of a job, with the limits on cell parameters turned into limits on the
// reciprocal-metric terms the refinement varies; the settings of a Monte Carlo search or a
// simulated annealing; the names and starting values of the varied parameters; and the end of
// the preliminary calculations.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_services.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Prints the limits of the listed parameters, turns those on cell lengths and angles into limits
// on reciprocal-metric terms, and closes the preliminary stage with the search settings and the
// table of varied parameters. Report_Limits_And_Names drives it all: it lists the limits as given,
// lets Convert_Cell_Limits overwrite them in Parameter_Arrays, and lists them again only if a cell
// was converted. The helpers find a cell parameter by comparing the numbers in the limit list with
// those in slots 6 to 11 of each phase. Order matters because VLIM1 and VLIM2 hold direct values
// before the conversion and reciprocal terms after it.
int npatt() {
    return Dimensions.Number_of_Patterns;
}

// Guards each subscript into VLIM1 and VLIM2, which count from 1. The numbers come from the limit
// list and may be 0 or too large, so they are tested before use.
bool parameter_index(int n) {
    return n >= 1 && n <= Parameter_Arrays.VLIM1.size();
}

int cell_number(int f, int slot, int p) {
    return Phase_Pattern_Params.Phase_Param_Numbers(f, slot, p);
}

// Whether cell slot s (6 to 11) of phase f in pattern p is cell parameter n. Equal axes share a
// number and take the same limits; the gamma term of a hexagonal cell follows a's number only
// because its metric term equals a's, so a's limits are no angles.
bool is_cell_parameter(int f, int s, int p, int n) {
    if (n == 0 || cell_number(f, s, p) != n) return false;
    // Slots 9 to 11 are the angles. With number 7 in slots 6, 7 and 11, slot 11 is refused here,
    // so limits of 4 to 5 on a never become a gamma of 4 to 5 degrees.
    if (s >= 9)
        for (int length = 6; length <= 8; ++length)
            if (cell_number(f, length, p) == n) return false;
    return true;
}

// The reciprocal-metric term that cell slot s (6 to 11) refines: G*11, G*22, G*33 and, as the
// cell slots hold them, 2 G*23, 2 G*13, 2 G*12.
float metric_term(const quarnel::Cell_Type& cell, int slot) {
    const auto& g = cell.GR;
    switch (slot) {
        case 6:
            return g(1, 1);
        case 7:
            return g(2, 2);
        case 8:
            return g(3, 3);
        case 9:
            return 2.0f * g(2, 3);
        case 10:
            return 2.0f * g(1, 3);
        default:
            return 2.0f * g(1, 2);
    }
}

void limits_list() {
    const auto& pa = Parameter_Arrays;
    List_Whole_F("(/,a,/)", " => The following parameter limits have been read:");
    for (int i = 1; i <= Run_Controls.Nre; ++i) {
        const int n = pa.ILI(i);
        // Limits are stored by parameter number, but the step and boundary condition by position i
        // in the list. A number outside the arrays is therefore still listed, with limits shown as
        // 0.
        const bool ok = parameter_index(n);
        List_Whole_F("(a,i4,a,2f10.4,a,f10.4,i5)", "  -> Parameter no.: ", n,
                     " Limits: ", ok ? pa.VLIM1(n) : 0.0f, ok ? pa.VLIM2(n) : 0.0f,
                     " Step for SA & BoundaryCond: ", pa.DVX(i), pa.JPOUT(i));
    }
}

void modified_limits() {
    const auto& pa = Parameter_Arrays;
    for (int p = 1; p <= npatt(); ++p)
        for (int f = 1; f <= Phase_Flags.Nph; ++f)
            for (int i = 1; i <= Run_Controls.Nre; ++i)
                for (int s = 6; s <= 11; ++s) {
                    const int n = pa.ILI(i);
                    if (n == 0 || n != cell_number(f, s, p) || !parameter_index(n)) continue;
                    List_Whole_F("(a,i4,a,2f12.5)",
                                 "  -> Modified internal limit for cell parameter no.: ", n,
                                 " Limits: ", pa.VLIM1(n), pa.VLIM2(n));
                }
}

void search_settings() {
    const auto& rc = Run_Controls;
    // Only the size of Cry selects the kind of search, so 2 and -2 print the same block. Any size
    // other than 2 or 3 prints nothing.
    if (std::abs(rc.Cry) == 2) {
        List_Whole_F("(/,a,i7,a,i4,a)", "  => A number of ", rc.NCyclM,
                     " random configurations will be tested on ", rc.Num_Ref, " observations");
        List_Whole_F("(a,i3,a)", "     The best ", rc.Nsolu, " solutions will be printed");
        if (rc.Nscalef != 0) List("     The scale factor will be calculated automatically");
        return;
    }
    if (std::abs(rc.Cry) != 3) return;
    List_Whole_F("(/,a,/)", "  => SIMULATED ANNELING PARAMETERS    ");
    List_Whole_F("(a,f9.5)", "  => The Initial temperature for SA is    :", rc.T_ini);
    List_Whole_F("(a,f9.3)", "  => The annealing parameter        is    :", rc.Anneal);
    List_Whole_F("(a,f9.5)", "  => The minimun accepted conf.(%)  is    :", rc.Accept);
    List_Whole_F("(a,i9)", "  => The maximum number of temperatures is:", rc.NumTemps);
    List(rc.InitConf == 0 ? "  => The initial configuration is selected at random"
                          : "  => The initial configuration is read from ZID file");
    List_Whole_F("(a,i7,a,i4,a)", "  => A number of ", rc.NCyclM,
                 " cycles/temperature will be performed on ", rc.Num_Ref, " observations");
    List_Whole_F("(a,i7,a)", "  => A number of ", rc.NumThCyc,
                 " thermalization cycles will be performed before taking averages");
    List_Whole_F("(a,i3,a)", "     The best ", rc.Nsolu, " solutions will be printed");
    if (rc.ISwap != 0) List("  => Swaping of coordinates are allowed in this SAn run");
    if (rc.Var_Real_Imag != 0) {
        std::string line = " => Coefficients allowed to switch Real/Imaginary:";
        // The count given by the job may exceed the coefficients stored, so the smaller of the two
        // bounds the loop.
        const int n = std::min(rc.Var_Real_Imag, rc.Real_Imag_Switch_Coeffs.size());
        for (int k = 1; k <= n; ++k) line += Listing_Text("(i4)", rc.Real_Imag_Switch_Coeffs(k));
        List(line);
    }
    List(rc.Nscalef != 0 ? "     The scale factor will be calculated automatically"
                         : "     The scale factor is fixed (or in the parameter set)");
    List(rc.NAlgor == 0 ? "     The Corana Algorithm is selected (variable steps)"
                        : "     The steps in parameter space are fixed by user");
}

// A global search lists the names of phase 1 without their phase: the text before the last
// "_ph1", its first eight characters right-adjusted.
void short_search_names() {
    auto& names = Parameter_Arrays.NAMPAR;
    for (int n = 1; n <= Run_Controls.Num_Refined_Params; ++n) {
        const std::string& name = names(n);
        const std::size_t at = name.rfind("_ph1");
        if (at == std::string::npos) continue;
        // For "X_Fe1_ph1" the text before the suffix is "X_Fe1"; it is padded to eight characters,
        // trimmed to five and given three leading blanks. Names without the suffix were passed
        // over above and stay as they are.
        const std::string head = quarnel::Padded(name.substr(0, at), 8);
        const std::string_view kept = quarnel::Trimmed(head);
        names(n) = std::string(8 - kept.size(), ' ') + std::string(kept);
    }
}

// The starting values of varied cell parameters are the direct cell values.
void cell_starting_values() {
    auto& valx = Parameter_Arrays.VALX;
    for (int p = 1; p <= npatt(); ++p)
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            const int laue = Phase_Flags.Laue(f);
            const bool hexagonal = laue >= 8 && laue <= 12;
            for (int s = 6; s <= 11; ++s) {
                // In these Laue classes b equals a and the gamma slot carries a's number. Since
                // slots are visited in rising order, letting slot 11 through would replace the
                // starting value of a by the angle gamma.
                if (hexagonal && s != 6 && s != 8) continue;
                const int n = cell_number(f, s, p);
                if (n < 1 || n > Run_Controls.Num_Refined_Params || n > valx.ubound(1)) continue;
                // Slot 6 maps to entry 1 of the saved cell and slot 11 to entry 6. Values must
                // still be direct lengths and angles here, as they are printed next to the names.
                valx(n) = Pattern_Block.Saved_Cell(f, s - 5, p);
            }
        }
}

void varied_parameter_names() {
    const auto& rc = Run_Controls;
    // The name table may be shorter than the number of refined parameters; the smaller count keeps
    // both the naming and the listing loop inside it.
    const int npar = std::min(rc.Num_Refined_Params, Parameter_Arrays.NAMPAR.size());
    Get_Param_Name(npar);
    if (rc.Cry != 0) short_search_names();
    const std::string dashes(62, '-');
    List_F("(/,5x,a)", dashes);
    List_F("(5x,a)", " SYMBOLIC NAMES AND INITIAL VALUES OF PARAMETERS TO BE VARIED:");
    List_F("(5x,a,/)", dashes);
    // This has to come before the loop below, which prints VALX; otherwise the table would not
    // show the direct cell values set here.
    cell_starting_values();
    for (int n = 1; n <= npar; ++n) {
        const std::string_view name = quarnel::Trimmed(Parameter_Arrays.NAMPAR(n));
        // Right-adjusts the name in 20 columns so that the values line up: a name of 5 characters
        // gets 15 blanks, and a longer one keeps its first 20.
        const std::string adjusted = name.size() >= 20
                                         ? std::string(name.substr(0, 20))
                                         : std::string(20 - name.size(), ' ') + std::string(name);
        List_F("(5x,a,i4,a,a,e18.8)", " ->  Parameter number ", n,
               "   -> Symbolic Name: ", adjusted, Parameter_Arrays.VALX(n));
    }
}

}  // namespace

// Builds two cells for each phase, one from all lower and one from all upper limits, and takes the
// new limits from their reciprocal metrics. The result is written over the direct limits, so it
// must run once per set of limits read: a second call would take reciprocal terms for lengths and
// angles. Returns true if at least one phase was converted.
bool Convert_Cell_Limits() {
    auto& pa = Parameter_Arrays;
    auto& pf = Phase_Flags;
    bool converted = false;
    for (int p = 1; p <= npatt(); ++p) {
        if (Pattern_Block.Pattern_Flags(p) == 0) continue;
        for (int f = 1; f <= pf.Nph; ++f) {
            quarnel::Vec3 low_lengths{}, low_angles{}, high_lengths{}, high_angles{};
            float low[6], high[6];
            // Both cells start as the current cell, so a parameter without limits keeps its
            // present value in each and the two remain complete cells.
            for (int k = 0; k < 6; ++k) low[k] = high[k] = Pattern_Block.Saved_Cell(f, k + 1, p);
            bool limited = false;
            // Reading is finished for all slots before anything is written back. Where a, b and c
            // share a number, writing during this loop would hand slot 7 a reciprocal term in
            // place of a length.
            for (int k = 1; k <= Run_Controls.Nre; ++k)
                for (int s = 6; s <= 11; ++s) {
                    const int n = pa.ILI(k);
                    if (!is_cell_parameter(f, s, p, n) || !parameter_index(n)) continue;
                    limited = true;
                    low[s - 6] = pa.VLIM1(n);
                    high[s - 6] = pa.VLIM2(n);
                }
            // Every phase is examined: the limits of a later phase count as well.
            if (!limited) continue;
            for (int k = 0; k < 3; ++k) {
                low_lengths(k + 1) = low[k];
                low_angles(k + 1) = low[k + 3];
                high_lengths(k + 1) = high[k];
                high_angles(k + 1) = high[k + 3];
            }
            quarnel::Cell_Type low_cell, high_cell;
            // The error flag is shared state, so it is cleared first; an error left by an earlier
            // cell would otherwise reject this phase.
            quarnel::Clear_Metrics_Error();
            quarnel::Setup_Cell_Metrics(low_lengths, low_angles, low_cell, "A");
            quarnel::Setup_Cell_Metrics(high_lengths, high_angles, high_cell, "A");
            if (quarnel::Metrics_Error) {
                Write_Message_Num(" => Limits on the cell of phase give no cell; phase:", f, 0.0f,
                                  1);
                // The limits of this phase stay as read, nothing is stored for it, and the next
                // phase is tried.
                continue;
            }
            converted = true;
            for (int k = 1; k <= Run_Controls.Nre; ++k)
                for (int s = 6; s <= 11; ++s) {
                    const int n = pa.ILI(k);
                    if (!is_cell_parameter(f, s, p, n) || !parameter_index(n)) continue;
                    // A larger cell has the smaller reciprocal terms. The first slot of a shared
                    // number names the term the refinement varies.
                    const float a = metric_term(high_cell, s), b = metric_term(low_cell, s);
                    // For a right-angled cell with a limited to 4 and 5, the terms are 1/25 = 0.04
                    // from the high cell and 1/16 = 0.0625 from the low one, giving limits 0.04
                    // and 0.0625. Angle terms can change in either direction, so the order is
                    // settled by min and max.
                    pa.VLIM1(n) = std::min(a, b);
                    pa.VLIM2(n) = std::max(a, b);
                    break;
                }
            for (int k = 0; k < 6; ++k) {
                // Keeps the direct limits, which VLIM1 and VLIM2 no longer hold. Lower limits go
                // to the odd columns and upper ones to the even: c, with k = 2, takes columns 5
                // and 6.
                pf.Cell_Limit_Table(f, 2 * k + 1) = low[k];
                pf.Cell_Limit_Table(f, 2 * k + 2) = high[k];
            }
            pf.Cell_Limit_Stored(f) = true;
        }
    }
    return converted;
}

void Report_Limits_And_Names() {
    if (Run_Controls.Nre != 0) {
        limits_list();
        // The list above must be printed first, while the arrays still hold the limits as read.
        if (Convert_Cell_Limits()) modified_limits();
    }
    search_settings();
    if (Run_Controls.Num_Refined_Params >= 1) varied_parameter_names();
    List("  ");
    Write_Message(" => End of preliminary calculations !");
}

}  // namespace engine
