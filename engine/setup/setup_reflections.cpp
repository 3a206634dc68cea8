// The reflections of each phase in each pattern, generated or read by the phase's reflection
// source, the initial reflection list, and the scattering set-up of the phase in the patterns
// it contributes to.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crystal/reflection_records.h"
#include "engine/data/integrated_file.h"
#include "engine/data/set_reflections.h"
#include "engine/data/sxtal_generation.h"
#include "engine/io/run_io.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_services.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "engine/structure/fast_structure_factor.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "scattering/scattering_tables_dispersion.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

// Prepares one phase for calculation in each pattern it contributes to. Set_Up_Phase_Scattering
// copies the working widths and cell terms, obtains the reflections, lists them, fixes the plot
// range, loads the scattering tables, and only then forms what depends on those tables.
// Reflections live in arrays shared by all phases of a pattern, stacked in phase order, so the
// position of a phase follows from the counts of the phases before it. Phases must therefore be
// set up in rising order. Combinations that cannot be handled end in a stop warning, and for
// integrated data with generated single-crystal reflections also in a thrown Run_Stop.
void Stop_Without_Integrated_Data() {
    Show_Stop_Warning(
        " Integrated intensities, Laue and single-crystal data cannot be used by this engine ", 1);
    throw Run_Stop(" Integrated intensities cannot be used ");
}

// Chooses the source of the reflections. Cry 4 generates them for a single crystal whatever Irf
// says; otherwise Irf of 0 or -1 generates them, 1 and plus or minus 2 and 3 read a reflection
// file, and plus or minus 4 reads intensities. Other values get a warning and no reflections.
void Obtain_Phase_Reflections(int f, int p) {
    const auto& pb = Pattern_Block;
    if (Run_Controls.Cry == 4) {
        // This call throws, so nothing below runs for such a pattern.
        if (pb.Uni(p) == 10) Stop_Without_Integrated_Data();
        float ub[9];
        const bool given = Phase_Flags.UB_Given(1);
        // The matrix is laid out by columns: element (r, c) goes to 3 * (c - 1) + r - 1, so (2, 3)
        // lands at index 7. It is filled in either case, and a null pointer tells the generator
        // that no orientation was given.
        for (int c = 1; c <= 3; ++c)
            for (int r = 1; r <= 3; ++r) ub[3 * (c - 1) + r - 1] = Phase_Flags.UB_Matrix(1, r, c);
        Generate_Sxtal_Reflections(p, f, given ? ub : nullptr);
        return;
    }
    const int irf = pb.Irf(f, p);
    // Generating and reading a reflection file are skipped unless this flag is 1. Integrated
    // intensities below are read regardless of it.
    const bool refined = pb.Pattern_Flags(p) == 1;
    if (irf == 0 || irf == -1) {
        if (!refined) return;
        Write_Message_Num(" => Generating reflections for pattern: ", p, 0.0f, 1);
        Write_Message_Num("                          Phase number: ", f, 0.0f, 1);
        Generate_Reflections(p, Dimensions.MaxREFLX, f);
    } else if (std::abs(irf) == 3 || std::abs(irf) == 2 || irf == 1) {
        if (!refined) return;
        Write_Message_Num(" => Reading reflections for pattern: ", p, 0.0f, 1);
        Write_Message_Num("                       Phase number: ", f, 0.0f, 1);
        Read_Reflection_File(p, Dimensions.MaxREFLX, f);
    } else if (std::abs(irf) == 4) {
        // Uni 10 holds raw Laue intensities, which have a reader of their own.
        if (pb.Uni(p) == 10)
            Read_Laue_Raw_Intensities(p, f);
        else
            Read_Integrated_Intensities(p, f);
    } else {
        Show_Stop_Warning(" Illegal IRF value ", 1);
    }
}

namespace {

// The reflections of phase f in pattern p: numbers first..last of the pattern's list.
void phase_reflection_range(int f, int p, int& first, int& last) {
    // The running total through phase f is the number of its last reflection. With counts of 120
    // and 80, phase 2 has last = 200 and first = 200 - 80 + 1 = 121. A count of 0 gives first =
    // last + 1, so loops over the range do nothing.
    last = 0;
    for (int g = 1; g <= f; ++g) last += Pattern_Block.Phase_Refl_Count(g, p);
    first = last - Pattern_Block.Phase_Refl_Count(f, p) + 1;
}

}  // namespace

// Prints the list only when Ls1 is exactly 1. Header and row format are chosen together from two
// questions: whether the peak shape is 7, and whether the phase has propagation vectors. A change
// to one must be matched in the other and in the arguments passed below.
void List_Initial_Reflections(int f, int p) {
    const auto& pb = Pattern_Block;
    if (pb.Ls1(p) != 1) return;
    int first = 0, last = 0;
    phase_reflection_range(f, p, first, last);
    if (last < first) return;
    const bool tch = pb.Phase_Npr(f, p) == 7;
    const bool vectors = Phase_Flags.Nvk(f) != 0;
    std::string_view header, row;
    if (!tch && !vectors) {
        header =
            "1No.  Code    H   K   L   Mult       Hw     2theta/TOF       L-factor    d-spacing    "
            "  "
            "TOF_alpha      TOF_Beta";
        row = "(1x,2i4,3x,3i4,i6,2f12.3,4f14.4)";
    } else if (!tch) {
        header =
            "(1No.  Code    H   K   L  IVK    Mult      Hw      2theta/TOF       L-factor    "
            "d-spacing      TOF_alpha      TOF_Beta";
        row = "(1x,2i4,3x,3i4,i6,i5,2f12.3,4f14.4)";
    } else if (!vectors) {
        header =
            "1No.  Code    H   K   L   Mult      Hw    2theta/TOF       L-factor       HWL       "
            "HWG     ETA ";
        row = "(1x,2i4,3x,3i4,i6,2f12.3,f14.4,3f8.3)";
    } else {
        header =
            "1No.  Code    H   K   L  IVK    Mult     Hw     2theta/TOF       L-factor       HwL   "
            "    HwG     ETA ";
        row = "(1x,2i4,3x,3i4,i5,i6,2f12.3,f14.4,3f8.3)";
    }
    const auto& ra = Reflection_Arrays;
    for (int j = first; j <= last; ++j) {
        // Pages are counted in the numbering of the pattern, not of the phase, so the header comes
        // before entries 1, 61, 121 and so on.
        if ((j - 1) % 60 == 0) List_F("(a,/)", header);
        // One integer packs h, k and l, each as a byte raised by 128, with a three-bit code above
        // them. For (1, 0, -2) and code 0 the bytes are 129, 128 and 126, giving 8487038. Indices
        // can thus range from -128 to 127. The sign of the stored word is not part of the packing
        // and is dropped first.
        const std::uint32_t word = static_cast<std::uint32_t>(std::abs(ra.IREFS(j, p)));
        const int code = static_cast<int>((word >> 24) & 7u);
        const int h = static_cast<int>((word >> 16) & 0xFFu) - 128;
        const int k = static_cast<int>((word >> 8) & 0xFFu) - 128;
        const int l = static_cast<int>(word & 0xFFu) - 128;
        const float r1 = ra.REFS(j, refs_column::profile::FWHM, p),
                    r2 = ra.REFS(j, refs_column::profile::Position, p),
                    r3 = ra.REFS(j, refs_column::profile::Intensity_Factor, p);
        const float r4 = ra.REFS(j, refs_column::profile::D_Spacing, p),
                    r5 = ra.REFS(j, refs_column::profile::Alpha, p),
                    r6 = ra.REFS(j, refs_column::profile::Beta, p);
        // The vector number is an extra integer that only the two formats for propagation vectors
        // have room for.
        if (vectors)
            List_F(row, j, code, h, k, l, ra.IHKL(j, p), ra.MLT(j, p), r1, r2, r3, r4, r5, r6);
        else
            List_F(row, j, code, h, k, l, ra.MLT(j, p), r1, r2, r3, r4, r5, r6);
    }
}

namespace {

float phase_value(int f, int slot, int p) {
    return Phase_Pattern_Params.Phase_Param_Values(f, slot, p);
}

// Copies the phase's parameters into work fields that each phase overwrites in turn. It has to run
// before the reflections are obtained, or the fields would still describe the previous phase.
void working_widths(int f, int p) {
    auto& pb = Pattern_Block;
    // The second U, V and W stand in three consecutive slots from here.
    const int second = Width_Slot(2, p);
    pb.Work_U(1, p) = phase_value(f, phase_slot::U, p);
    pb.Work_V(1, p) = phase_value(f, phase_slot::V, p);
    pb.Work_W(1, p) = phase_value(f, phase_slot::W, p);
    pb.Work_U(2, p) = phase_value(f, second, p);
    pb.Work_V(2, p) = phase_value(f, second + 1, p);
    pb.Work_W(2, p) = phase_value(f, second + 2, p);
    // Work_X and Work_Y are written only for peak shape 7; for other shapes they keep what they
    // held.
    if (pb.Phase_Npr(f, p) == 7) {
        pb.Work_X(p) = phase_value(f, phase_slot::X, p);
        pb.Work_Y(p) = phase_value(f, phase_slot::Y, p);
    }
    auto& g = Run_Controls.Work_Metric;
    // Cleared first because only the diagonal and the three terms above it are filled; the terms
    // below stay at zero.
    g = {};
    g(1, 1) = phase_value(f, phase_slot::Cell_A, p);
    g(2, 2) = phase_value(f, phase_slot::Cell_B, p);
    g(3, 3) = phase_value(f, phase_slot::Cell_C, p);
    g(2, 3) = phase_value(f, phase_slot::Cell_D, p);
    g(1, 3) = phase_value(f, phase_slot::Cell_E, p);
    g(1, 2) = phase_value(f, phase_slot::Cell_F, p);
}

// The plot range within the data range, excluded ends taken off.
void plot_range(int p) {
    auto& pb = Pattern_Block;
    float lo = pb.Thmin(p), hi = pb.Thmax(p);
    // Limits the count to the IEXCL regions that are considered.
    const int nex = std::min(pb.Nex(p), IEXCL);
    if (nex >= 1) {
        // Only the first and last regions are examined, so they must be in rising order. With data
        // from 5 to 120 and regions 0 to 10 and 110 to 130, the first covers the start and the
        // last covers the end, leaving 10 to 110.
        if (pb.Excl_Low(1, p) <= pb.Thmin(p) && pb.Excl_High(1, p) > pb.Thmin(p))
            lo = pb.Excl_High(1, p);
        if (pb.Excl_Low(nex, p) < pb.Thmax(p) && pb.Excl_High(nex, p) >= pb.Thmax(p))
            hi = pb.Excl_Low(nex, p);
    }
    // A plot range narrower than one hundredth of the upper data limit counts as not given. With
    // Thmax at 120, a span under 1.2, including an unset 0 to 0, is replaced by the whole usable
    // range.
    if (0.01f * pb.Thmax(p) > pb.Plot_End(p) - pb.Plot_Start(p)) {
        pb.Plot_Start(p) = lo;
        pb.Plot_End(p) = hi;
    }
    // A range that was given is trimmed to the usable one; a start or end of zero or less is also
    // replaced.
    if (pb.Plot_Start(p) <= 0.0f || pb.Plot_Start(p) < lo) pb.Plot_Start(p) = lo;
    if (pb.Plot_End(p) <= 0.0f || pb.Plot_End(p) > hi) pb.Plot_End(p) = hi;
}

// Compares the first four characters only, so padding or a suffix after them does not matter. MPOL
// counts only when the caller asks for it.
bool is_model_type(std::string_view type, bool with_mpol) {
    const std::string_view t = type.substr(0, 4);
    return t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP" ||
           (with_mpol && t == "MPOL");
}

void initial_form_factors(int f, int p) {
    int offset = 0;
    // Atoms of all phases share one list. With 3 and 5 atoms in the first two phases, those of
    // phase 3 begin at number 9.
    for (int g = 1; g < f; ++g) offset += Phase_Flags.Nat(g);
    const auto& aa = Atom_Arrays;
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
        const std::string_view type = aa.Atom_Type(i);
        if (!is_model_type(type, true)) continue;
        List_F("(/,4a)",
               " => Initial magnetic form-factor for atom: ", quarnel::Padded(aa.Atom_Label(i), 6),
               "  ", quarnel::Padded(type, 4));
        List_F("(a,/)",
               "    100 values starting at sinTheta/Lambda=0.01 and ending at sinTheta/Lambda=1.00 "
               "(step=0.01): ");
        // A density model is not spherical: its values are listed for scattering along the
        // local z axis of the atom.
        const quarnel::Vec3 local_z{{0.0f, 0.0f, 1.0f}};
        const bool mpol = type.substr(0, 4) == "MPOL";
        float values[100];
        for (int k = 1; k <= 100; ++k) {
            // Computed from k each time rather than summed, so rounding does not build up over the
            // 100 steps. Both functions below take the square of s.
            const float s = 0.01f * static_cast<float>(k);
            float value = 0.0f, second = 0.0f;
            // MPOL goes to the magnetic form factor with its species number negated; the other
            // model types go to the density model. The second result is required by the calls but
            // not listed.
            if (mpol)
                Calc_Magnetic_Form_Factor(p, -aa.Atom_Mag_Species(i, p), i, s * s, value, second);
            else
                Calc_Spin_Density_Model(p, i, s * s, local_z, value, second);
            values[k - 1] = value;
        }
        List_F("(10f12.5)", values);
    }
}

// The dispersion column of X-ray or electron integrated intensities: the first anode whose
// K-alpha1 lies below the file's wavelength plus 0.1 angstrom (6 when none does).
int integrated_anode(int f, int p) {
    const int jtyp = std::abs(Pattern_Block.Jtyp(f, p));
    // Jobs other than 0, 2 and 4 in magnitude keep the index already chosen for the pattern.
    if (jtyp != 0 && jtyp != 2 && jtyp != 4) return Pattern_Block.Disp_Wavelength_Index(p);
    const float lambda = Int_Data(f, p).Lambda;
    for (int k = 0; k < 5; ++k)
        if (quarnel::Anode_Wavelengths[k].K_Alpha1 < lambda + 0.1f) return k + 1;
    // The caller caps this at 5, the last column.
    return 6;
}

// The starting intensities of a profile-matching phase that keeps its atoms: the squared
// structure factors of its model. They need the phase's scattering tables, so they are formed
// once the tables are loaded, not when the reflections are generated.
void model_intensities(int f, int p) {
    const auto& pf = Phase_Flags;
    auto& ra = Reflection_Arrays;
    int first = 0, last = 0;
    phase_reflection_range(f, p, first, last);
    const int offset = Atom_Offset(f);
    for (int j = first; j <= last; ++j) {
        // The same packing as in the listing. The remainder by 256 discards the code bits that sit
        // above h.
        const std::int32_t word = ra.IREFS(j, p) < 0 ? -ra.IREFS(j, p) : ra.IREFS(j, p);
        quarnel::Vec3 x{{static_cast<float>((word / 65536) % 256 - 128),
                         static_cast<float>((word / 256) % 256 - 128),
                         static_cast<float>(word % 256 - 128)}};
        // 0 stands for a reflection without a propagation vector. For a positive number the vector
        // is added to the indices: (1, 0, 0) with (0.5, 0, 0) becomes (1.5, 0, 0).
        const int ivk = std::clamp(ra.IHKL(j, p), 0, N_EQ);
        if (ivk > 0)
            for (int m = 1; m <= 3; ++m) x(m) += pf.Kvec_Values(f, m, ivk);
        // (sin(theta)/lambda)^2 from the phase's cell: the entry's own columns hold the peak's
        // terms of its pattern (sin^2 theta at constant wavelength), not the spacing.
        const float s = quarnel::Calc_Sinthl_Real(x, pf.Phase_Cell(f));
        float F2 = 0.0f;
        Calc_Crystal_SF_Fast(p, j, f, pf.SF_Operator_Count(f), pf.Nat(f), offset,
                             pf.Centric_Code(f), x(1), x(2), x(3), s * s, F2);
        ra.FF(j, p) = F2;
    }
}

}  // namespace

// The order inside the loop matters: widths before reflections, tables before the quantities
// calculated from them, and multiplicities last.
void Set_Up_Phase_Scattering(int f) {
    const auto& pb = Pattern_Block;
    const int jbt = std::abs(Phase_Flags.Jbt(f));
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (pb.Phase_Contribution(f, p) == 0) continue;
        working_widths(f, p);
        Obtain_Phase_Reflections(f, p);
        // Integrated intensities fill the arrays from the top down and carry no peaks.
        const bool integrated = std::abs(pb.Irf(f, p)) == 4;
        if (!integrated) List_Initial_Reflections(f, p);
        plot_range(p);
        const int anode =
            std::min(integrated ? integrated_anode(f, p) : pb.Disp_Wavelength_Index(p), 5);
        // No tables are loaded when Jbt is 3 in magnitude, nor for a profile-matching phase
        // without atoms, which has no model to calculate from.
        if (jbt != 3 && !(jbt == 2 && Phase_Flags.Nat(f) == 0))
            Load_Scatt_Tables(p, f, Phase_Flags.Nat(f), std::abs(pb.Nsc(p)), anode,
                              std::abs(pb.Jtyp(f, p)));
        // Needs the tables loaded just above. It applies only to generated reflections, so
        // intensities that come from a file are not replaced by those of the model.
        if (jbt == 2 && Phase_Flags.Nat(f) > 0 && (pb.Irf(f, p) == 0 || pb.Irf(f, p) == -1))
            model_intensities(f, p);
        initial_form_factors(f, p);
        int first = 0, last = 0;
        phase_reflection_range(f, p, first, last);
        auto& ra = Reflection_Arrays;
        // Multiplicity goes in after the listing, which therefore shows the factor without it: 0.5
        // with multiplicity 8 is listed as 0.5 and stored as 4. The product is made in place, so
        // repeating it on the same entries would count the multiplicity twice. Integrated
        // intensities are left out.
        for (int j = first; j <= last && !integrated; ++j) {
            const float m = static_cast<float>(ra.MLT(j, p));
            ra.REFS(j, refs_column::profile::Intensity_Factor, p) *= m;
            ra.Intensity_Weight(j, p) *= m;
        }
    }
}

}  // namespace engine
