/*
 * Writes the stacking model and the data derived from it as a readable listing on an output unit.
 * DUMP controls the order: header, layers with their atoms, average composition, stacking,
 * transitions, calculation and, for a refinement, the experimental settings. The helpers read the
 * shared globals of the core and change none of them, so the set-up has to be finished before DUMP
 * runs. They share a Listing that carries the unit number, and Write_Layers also hands back the
 * amounts from which DUMP works out the average composition. A few messages go to the console
 * instead of the listing.
 */
#include "stacking_dump.h"

#include <cmath>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stacking_core.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// An A40 field: the text right-aligned in 40 columns.
std::string Right_Aligned(std::string_view text, std::size_t width) {
    // Text of the full width or longer keeps its first width characters and loses the rest.
    // "Number of layers = " has 19 characters, so at width 40 it gets 21 blanks in front, which
    // lines up the equals signs of the counts in the header.
    return text.size() >= width ? std::string(text.substr(0, width))
                                : std::string(width - text.size(), ' ') + std::string(text);
}

// Binds the output helpers to one unit number. It neither opens nor closes the unit, so the caller
// must have it ready for writing and remains responsible for it.
class Listing {
  public:
    explicit Listing(int unit) : unit_(unit) {}
    // Takes finished text without a format, which suits free text such as the title and rows that
    // were built beforehand.
    void line(std::string_view text) const { rt::Write_Line(unit_, text); }
    // A value too wide for its field (a profile width or a size the job gives) is written in
    // the width it needs rather than as asterisks.
    template <class... Args>
    void put(std::string_view format, const Args&... items) const {
        rt::Write_Formatted_Whole(unit_, format, items...);
    }
    // Sends two blanks through a format with a leading blank, whereas line("") passes an empty
    // text.
    void blank() const { put("(1x,a)", "  "); }

  private:
    int unit_;
};

// An unknown code gives an empty name here and no message; the console error for it comes from
// Write_Scattering_Data, when an atom is listed.
const char* Radiation_Name(int radiation) {
    switch (radiation) {
        case Radiation_X_Ray:
            return "X-RAY";
        case Radiation_Neutron:
            return "NEUTRON";
        case Radiation_Electron:
            return "ELECTRON";
        default:
            return "";
    }
}

// A kind without a case of its own is named NONE, the same as Broadening_None.
const char* Broadening_Name(int kind) {
    switch (kind) {
        case Broadening_Gaussian:
            return "GAUSSIAN";
        case Broadening_Lorentzian:
            return "LORENTZIAN";
        case Broadening_Pseudo_Voigt:
            return "PSEUDO-VOIGT";
        default:
            return "NONE";
    }
}

// Besides the record this reads Atom_Type_Count and Existence_Probabilities, which the set-up
// derives; before the set-up they would still hold their starting values.
void Write_Header(const Listing& out, std::string_view infile) {
    const auto& M = Stacking_Core_Data;
    const std::string rule = " " + std::string(69, '-');
    out.line("");
    out.line(rule);
    out.line(" Writing input data parameter read in file " + std::string(quarnel::Trimmed(infile)));
    out.line(rule);
    out.line("");
    out.line("TITLE:");
    out.line(std::string(quarnel::Trimmed(M.Title)));
    out.put("(1x,a,i4)", Right_Aligned("Number of layers = ", 40), M.Layer_Type_Count);
    out.put("(1x,a,i4)", Right_Aligned("Number of unique layers = ", 40), M.Unique_Layer_Count);
    out.put("(1x,a,i4)", Right_Aligned("Number of different atom types = ", 40), Atom_Type_Count);
    // The angle is held in radians and turned into degrees only for printing: pi/2 appears as
    // 90.00. The record itself keeps radians.
    out.put("(a,3f12.6,f12.2)", " cell_a,      cell_b,      cell_c,      cell_gamma ", M.cell_a,
            M.cell_b, M.cell_c, M.cell_gamma * M.Rad_To_Deg);
    // A width of 10000 Angstroms or more gets no line of its own. With a = 500 and b = 20000, only
    // the width along a is listed.
    if (M.Finite_Width) {
        if (M.Layer_Width_a < 10000.0) {
            out.put("(1x,'layer characteristic ',a,' = ',f9.2,' Angstroms')", "width along a",
                    M.Layer_Width_a);
            if (M.Layer_Width_b < 10000.0)
                out.put("(1x,'layer characteristic ',a,' = ',f9.2,' Angstroms')", "width along b",
                        M.Layer_Width_b);
        }
    } else {
        out.put("(1x,a)", "Layers are to be treated as having infinite lateral width.");
        Write_Console(" => Layers are to be treated as having infinite lateral width.");
    }
    out.put("(1x,2a)", "radiation type = ", Padded(Radiation_Name(M.Radiation_Type), 80));
    out.put("(1x,a,3g12.5)", "Wavelength lambda = ", M.lambda1, M.lambda2, M.ratio);
    out.put("(1x,2a)",
            "Diffraction point group symmetry specified = ", Padded(M.Point_Group_Symbol, 12));
    // The tolerance is listed only while the symmetry code is unknown. It is held as a fraction
    // and printed as a percentage, so the default 0.01 appears as 1 %.
    if (M.Symmetry_Code == Symmetry_Unknown)
        out.put("(1x,a,g12.5,a)", "Tolerance on intensities in symmetry evaluation = +/-",
                100.0 * M.Symmetry_Tolerance, " %");
    out.put("(1x,2a)", "Instrumental broadening to be simulated = ",
            Padded(Broadening_Name(M.Broadening_Kind), 80));
    // The number of values must match the heading above them: the pseudo-Voigt shape uses six
    // parameters, the Gaussian and Lorentzian shapes only u, v and w. Without broadening neither
    // these lines nor the one about the origin appear.
    if (M.Broadening_Kind == Broadening_Pseudo_Voigt) {
        out.put("(1x,a)",
                "Pseudo-Voigt parameters:   u,       v,       w,       x,      Dg,          Dl");
        out.put("(21x,4(2x,f7.3),2(4x,f9.3))", M.u, M.v, M.w, M.x, M.Dg, M.Dl);
    } else if (M.Broadening_Kind == Broadening_Gaussian ||
               M.Broadening_Kind == Broadening_Lorentzian) {
        out.put("(1x,a)", M.Broadening_Kind == Broadening_Gaussian
                              ? "Gaussian parameters:      u,       v,       w"
                              : "Lorentzian parameters:    u,       v,       w");
        out.put("(21x,3(2x,f7.3))", M.u, M.v, M.w);
    }
    if (M.Broadening_Kind != Broadening_None)
        out.put("(1x,a)", M.Trim_Origin ? "  Intensity near origin will be ignored"
                                        : "  Intensity near origin will be included");
    out.blank();
    // Several layer types may refer to the same unique layer. The atoms are listed later once per
    // unique layer, so this table is what links a type to its atoms.
    for (int i = 1; i <= M.Layer_Type_Count; ++i) {
        out.put("(1x,a,i4,a,i4)", "LAYER ", i, " is equivalent to fundamental LAYER ",
                M.Unique_Layer_Of(i));
        out.put("(1x,a,3g12.5)", "   Existence probability = ", Existence_Probabilities(i));
    }
    out.blank();
}

// Writes the scattering data of atom type t, which is a 1-based column of the coefficient tables
// and must lie within 1 to Max_Atom_Types, since it is used as an index without a check here.
// X-ray and electron radiation share the same nine coefficients; electrons add the atomic number.
void Write_Scattering_Data(const Listing& out, int t) {
    switch (Stacking_Core_Data.Radiation_Type) {
        case Radiation_X_Ray:
        case Radiation_Electron: {
            const bool electron = Stacking_Core_Data.Radiation_Type == Radiation_Electron;
            out.put("(1x,a)", electron ? "Electron scattering factor data Ai, Bi and Z"
                                       : "X-ray scattering factor data Ai, Bi");
            const auto& c = Xray_Coefficients;
            // The nine coefficients are split over two records, five and then four, with the
            // atomic number closing the second one for electrons.
            out.put("(5g13.5)", c(1, t), c(2, t), c(3, t), c(4, t), c(5, t));
            if (electron)
                out.put("(4g13.5,i4)", c(6, t), c(7, t), c(8, t), c(9, t), Atomic_Numbers(t));
            else
                out.put("(4g13.5)", c(6, t), c(7, t), c(8, t), c(9, t));
            break;
        }
        case Radiation_Neutron:
            out.put("(1x,a)", "Neutron scattering factor data");
            out.put("(g13.5)", Neutron_Lengths(t));
            break;
        default:
            // The error does not stop the listing: the caller goes on with the next atom, and the
            // message is given again for each atom listed.
            Write_Console(" ERROR: Illegal radiation type in DUMP");
    }
}

// Lists each unique layer in two passes over its atoms: the first sums the composition, the second
// writes the atoms with their scattering data. The sums are added to crystal, which the caller
// must pass in zeroed.
void Write_Layers(const Listing& out, Vec<double, Max_Atom_Types>& crystal) {
    const auto& M = Stacking_Core_Data;
    for (int u = 1; u <= M.Unique_Layer_Count; ++u) {
        const bool centro = M.Layer_Symmetry(u) == Layer_Centrosymmetric;
        out.put("(1x,a,i4)", "fundamental LAYER ", u);
        out.put("(1x,2a)", "symmetry = ", Padded(centro ? "CENTROSYMMETRIC" : "NONE", 80));
        out.put("(1x,a)", "LAYER composition is:");
        Vec<double, Max_Atom_Types> layer{};
        // Largest type index met in this layer; it ends the composition list. A layer with atoms
        // of types 1 and 3 gets three lines, with 0.00 for type 2.
        int highest = 0;
        for (int m = 1; m <= M.Layer_Atom_Count(u); ++m) {
            const int t = Atom_Type_Index(m, u);
            // An index outside the table, such as 0, is left out of the sum because layer has only
            // Max_Atom_Types entries.
            if (t < 1 || t > Max_Atom_Types) continue;
            // In a centrosymmetric layer each listed atom counts twice, once for itself and once
            // for its inverted partner. Two atoms of one type with occupancies 1.0 and 0.5 then
            // give 2.0 + 1.0 = 3.00; without the centre they give 1.50.
            layer(t) += (centro ? 2.0 : 1.0) * M.Atom_Occupancy(m, u);
            highest = std::max(highest, t);
        }
        for (int t = 1; t <= Max_Atom_Types; ++t)
            crystal(t) += Existence_Probabilities(u) * layer(t);
        for (int t = 1; t <= highest; ++t)
            out.put("(23x,2a,f7.2)", Atom_Type_Names(t), ":", layer(t));
        out.blank();
        for (int m = 1; m <= M.Layer_Atom_Count(u); ++m) {
            out.blank();
            out.put("(1x,a,i3,a,i2,3a)", "ATOM number", M.Atom_Number(m, u), " in layer", u,
                    " is '", M.Atom_Name(m, u), "'");
            out.put("(4x,'x_rel',8x,'y_rel',8x,'z_rel',10x,'DW',10x,'Occ')");
            out.put("(1x,5g13.5)", M.Atom_Position(1, m, u), M.Atom_Position(2, m, u),
                    M.Atom_Position(3, m, u), M.Atom_B(m, u), M.Atom_Occupancy(m, u));
            Write_Scattering_Data(out, Atom_Type_Index(m, u));
        }
        out.blank();
    }
}

// Recursive stacking takes precedence when both flags are set, and nothing is written when neither
// is. The sequence itself is listed only for explicit stacking.
void Write_Stacking(const Listing& out) {
    const auto& M = Stacking_Core_Data;
    // The layer count is held as a float, so it is rounded before use as an integer: 49.6 becomes
    // 50.
    const int N = Nearest_Int(M.l_cnt);
    if (M.Recursive_Stacking) {
        out.put("(1x,'Stacking is to be treated ',a,' by LAYREX.')", "RECURSIVELY");
        if (M.Infinite_Stacking)
            out.put("(1x,'Number of layers along the fault direction is ',a)", "INFINITE");
        else
            out.put("(1x,'There are ',i5,' layers along the fault direction')", N);
    } else if (M.Explicit_Stacking) {
        if (M.Random_Sequence)
            out.put("(1x,a)", "Sequencing is defined RANDOMLY by LAYREX.");
        else if (M.Semirandom_Sequence)
            out.put("(1x,a)", "Sequencing is defined SEMIRANDOMLY by LAYREX.");
        else
            out.put("(1x,a)", "Sequencing is defined EXPLICITLY by the user.");
        out.put("(1x,a,i4,a)", "Sequence for ", N, " layers is:");
        // The cap keeps the loops inside Layer_Sequence. Rows hold up to 25 layers in three
        // columns each: 60 layers give rows for 1 to 25, 26 to 50 and 51 to 60. A count of zero or
        // less gives no rows.
        const int n = std::min(N, Max_Sequence_Layers);
        for (int first = 1; first <= n; first += 25) {
            std::string row = " ";
            for (int p = first; p <= std::min(n, first + 24); ++p)
                row += rt::Format_Text("(i3)", M.Layer_Sequence(p));
            out.line(row);
        }
    }
}

// Writes two tables with one block per preceding layer i and one row per following layer j. The
// arrays are indexed the other way round, so the row labelled 1 2 shows Transition_Probability(2,
// 1). Swapping the indices would list the reverse transitions under the wrong labels.
void Write_Transitions(const Listing& out) {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    out.blank();
    out.blank();
    out.put("(1x,a)", "TRANSITIONS");
    out.put("(1x,a)", "Layer stacking probabilities and stacking vectors.");
    out.put("(1x,a)", "  i  j |   alpha_ij      Rx_ij        Ry_ij        Rz_ij");
    out.put("(1x,a)", "  -----|-------------------------------------------------");
    for (int i = 1; i <= n; ++i) {
        out.put("(1x,a)", "       |");
        for (int j = 1; j <= n; ++j)
            out.put("(1x,2i3,' |',4(1x,g12.5))", i, j, M.Transition_Probability(j, i),
                    M.Stacking_Vector(1, j, i), M.Stacking_Vector(2, j, i),
                    M.Stacking_Vector(3, j, i));
    }
    out.blank();
    out.put("(1x,a)", "Anisotropic Layer stacking 'UNCERTAINTY' FACTORS.");
    out.put("(1x,a)", "  i  j |     C11      C22      C33      C12      C13      C23");
    out.put("(1x,a)", "  -----|-------------------------------------------------------");
    for (int i = 1; i <= n; ++i) {
        out.put("(1x,a)", "       |");
        for (int j = 1; j <= n; ++j) {
            // The first index runs in the order of the heading, C11, C22, C33, C12, C13, C23.
            // Common_Uncertainty_Factors swaps the last two, so its positions cannot be used here.
            const auto& C = M.Uncertainty_Factors;
            out.put("(1x,2i3,' |',6(1x,f8.3))", i, j, C(1, j, i), C(2, j, i), C(3, j, i),
                    C(4, j, i), C(5, j, i), C(6, j, i));
        }
    }
}

// Returns false for a calculation kind other than 0, 3 or 4. By then the CALCULATION heading is
// already in the listing, and the error goes to the console only.
bool Write_Calculation(const Listing& out) {
    const auto& M = Stacking_Core_Data;
    out.blank();
    out.blank();
    out.put("(a)", " CALCULATION  ");
    switch (M.Calculation_Kind) {
        case 0:
            out.put("(a)", " SIMULATION");
            // Any simulation kind other than 3 is listed as a selected-area pattern.
            if (M.Simulation_Kind == 3) {
                out.put("(a)",
                        " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and "
                        "Background Level");
                out.put("(a,3f10.4,a,g14.5,a,f10.4)", "POWDER", M.th2_min, M.th2_max, M.d_theta,
                        "    ScaleF ", M.Scale_Factor, "   Bckg_Level ", M.Background_Level);
            } else {
                out.put(
                    "(a)",
                    " !Selected Area Diffraction Pattern:: i_plane, l_upper, loglin, brightness");
                out.put("(a,i7,f11.4,i7,f10.4)", "SADP", M.i_plane, M.l_upper, M.loglin,
                        M.brightness);
            }
            return true;
        case 3:
            out.put("(2a)", " LOCAL_OPTIMIZER   ", Padded(M.Optimizer_Name, 20));
            out.put("(a,i4)", " MXFUN  ", M.MXFUN);
            out.put("(a,f10.4)", " EPS  ", M.EPS);
            out.put("(a,i2)", " IOUT  ", M.IOUT);
            out.put("(a,f10.7)", " ACC  ", M.ACC);
            return true;
        case 4:
            out.put("(a)", " LMA");
            // BOXP is listed only when its flag is set; the other settings of this kind are
            // written in any case.
            if (M.LMA_Box) out.put("(a,f5.2)", " BOXP    ", M.BOXP);
            out.put("(a,i4)", " CORRMAX    ", M.CORRMAX);
            out.put("(a,i4)", " MAXFUN     ", M.MAXFUN);
            out.put("(a,f10.4)", " TOL     ", M.TOL);
            out.put("(a,i2)", " Nprint     ", M.Nprint);
            return true;
        default:
            Write_Console(" ERROR writing *.dmp file: Problem with calculation section");
            return false;
    }
}

// DUMP calls this for the two refinement kinds only, since a simulation has no observed pattern to
// describe.
void Write_Experimental(const Listing& out) {
    const auto& M = Stacking_Core_Data;
    out.put("(a)", "  ");
    out.put("(a)", " EXPERIMENTAL");
    out.put("(2a)", " FILE  ", M.Observed_Pattern_File);
    if (M.Excluded_Region_Count != 0) {
        out.put("(a,i2)", " EXCLUDED_REGIONS  ", M.Excluded_Region_Count);
        // Both limits are needed: the count is held apart from the vector, and reading past the
        // vector's end would be undefined. With a count of 3 and two stored regions, two lines
        // follow. This vector is indexed from 0, unlike the core's 1-based arrays.
        for (int r = 0;
             r < M.Excluded_Region_Count && r < static_cast<int>(M.Excluded_Regions.size()); ++r)
            out.put("(2f10.4)", M.Excluded_Regions[r][0], M.Excluded_Regions[r][1]);
    }
    // The name is cut to 20 characters; a shorter or empty one passes through unchanged.
    out.put("(2a)", " FFORMAT  ", M.Pattern_Format_Name.substr(0, 20));
}

}  // namespace

// The unit must accept output before the call. Nothing is returned, so a caller learns of an
// illegal radiation type or calculation kind only from the console messages.
void DUMP(std::string_view infile, int unit) {
    const auto& M = Stacking_Core_Data;
    const Listing out(unit);
    Write_Header(out, infile);
    // Starts at zero because Write_Layers adds to it layer by layer.
    Vec<double, Max_Atom_Types> crystal{};
    Write_Layers(out, crystal);
    if (!M.Explicit_Stacking) {
        // Dividing by the total turns the amounts into fractions that add up to 1: amounts of 2
        // and 6 are listed as 0.2500 and 0.7500. With explicit stacking this part is skipped and
        // the sums go unused.
        double total = 0.0;
        for (int t = 1; t <= Atom_Type_Count; ++t) total += crystal(t);
        out.blank();
        out.put("(1x,a)", "Average crystal composition is:");
        // An empty crystal has no composition to divide by: its types show 0.
        for (int t = 1; t <= Atom_Type_Count; ++t)
            out.put("(23x,2a,f7.4)", Atom_Type_Names(t), ":",
                    total > 0.0 ? crystal(t) / total : 0.0);
        out.blank();
    }
    out.blank();
    out.put("(1x,a)", "STACKING");
    Write_Stacking(out);
    Write_Transitions(out);
    const bool known = Write_Calculation(out);
    out.blank();
    out.blank();
    // A simulation ends after its CALCULATION part, and so does a listing whose calculation kind
    // was refused.
    if (known && (M.Calculation_Kind == 3 || M.Calculation_Kind == 4)) Write_Experimental(out);
}

}  // namespace layrex
