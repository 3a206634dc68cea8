// Table set-up of the structure-factor module: allocation, the symmetry tables and the
// scattering factors of each radiation with their listings.
#include <algorithm>
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_dispersion.h"
#include "scattering/scattering_tables_elements.h"
#include "sfactors/structure_factors.h"
#include "sfactors/structure_factors_detail.h"

namespace quarnel {

using runtime::Write_Formatted;
using runtime::Write_Line;

namespace sf_detail {

// Skips leading blanks, keeps three characters and puts them in capitals, so " xray" gives "XRA"
// and "nuclear" gives "NUC". Absent text means X-rays, but an empty text stays empty and is
// reported by the callers as an unknown mode.
std::string Table_Mode(std::optional<std::string_view> mode) {
    if (!mode) return "XRA";
    std::string_view m = *mode;
    while (!m.empty() && m.front() == ' ') m.remove_prefix(1);
    return Upper_Case(m.substr(0, 3));
}

// The text must match exactly, in small letters; any other thermal type is treated as isotropic.
bool Is_Aniso(const Atom_Record& atom) {
    return atom.Thermal_Type == "aniso";
}

int Num_Ops(const SpaceGroup_Record& group) {
    return std::max(group.Num_Reduced_Ops, 0);
}

// The sums run over the reduced operators alone; a centre at the origin doubles them and each
// lattice point repeats them. A centred group with four lattice points therefore gets 2 * 4 = 8.
float Centring_Factor(const SpaceGroup_Record& group) {
    float k = group.Centring == 2 ? 2.0f : 1.0f;
    if (group.Num_Lattice_Points > 1) k *= static_cast<float>(group.Num_Lattice_Points);
    return k;
}

// Cuts or fills to an exact length, as the table look-ups and listing columns expect: length 2
// turns "O" into "O " and "Fe3" into "Fe".
std::string Padded(std::string_view text, std::size_t length) {
    std::string s(text.substr(0, std::min(text.size(), length)));
    s.resize(length, ' ');
    return s;
}

// Maps each atom to its table row and to a species number counted in order of first appearance. If
// three atoms have rows 12, 7 and 12, Distinct becomes {12, 7}, First_Atom {1, 2} and Species {0,
// 1, 2, 1}. Slot zero of Row and Species is unused, so atom numbers index directly. The factor
// table must be loaded before the call.
Species_Search Search_Xray_Species(const Atom_List_Record& atoms) {
    Species_Search found;
    const int n = std::max(atoms.Atom_Count, 0);
    found.Row.assign(static_cast<std::size_t>(n) + 1, 0);
    found.Species.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        const std::string key =
            Padded(Lower_Case(atoms.Atoms(i).Scatt_Symbol), Scatt_Symbol_Length);
        const int row = Find_Xray_Factor_Row(key);
        found.Row[static_cast<std::size_t>(i)] = row;
        // Row zero means that the symbol is not tabulated. The search goes on, so Missing ends as
        // the last such symbol, and callers test it before using any row.
        if (row == 0) {
            found.Missing = key;
            continue;
        }
        const std::size_t place = static_cast<std::size_t>(
            std::find(found.Distinct.begin(), found.Distinct.end(), row) - found.Distinct.begin());
        if (place == found.Distinct.size()) {
            found.Distinct.push_back(row);
            found.First_Atom.push_back(i);
        }
        found.Species[static_cast<std::size_t>(i)] = static_cast<int>(place) + 1;
    }
    return found;
}

// Writes f' and f'' for atoms whose element is in the dispersion table. Other atoms, and all of
// them when no column suits the wavelength, keep what the arrays held, so these must be sized and
// zeroed beforehand.
void Set_Dispersion(const Atom_List_Record& atoms, float lambda, Array<float, 1>& fp,
                    Array<float, 1>& fpp) {
    Load_Dispersion_Table();
    const int column = Nearest_Dispersion_Column(lambda);
    if (column > 0) {
        for (int i = 1; i <= std::max(atoms.Atom_Count, 0); ++i) {
            const int row = Find_Dispersion_Row(Padded(atoms.Atoms(i).Chem_Symbol, 2));
            if (row == 0) continue;
            fp(i) = Dispersion_Table(row).Dfp(column);
            fpp(i) = Dispersion_Table(row).Dfpp(column);
        }
    }
    Free_Dispersion_Table();
}

void Write_Xray_Heading(int unit) {
    Write_Line(unit, "");
    Write_Line(unit, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
    Write_Line(unit, "  ===================================================");
    Write_Line(unit, "");
}

// Without a wavelength no tube line is chosen and no dispersion applied: no default wavelength
// stands in for it, so the listing does not name one.
void Write_Missed_Lambda(int unit) {
    Write_Line(unit, "  Missed lambda, anomalous dipersion corrections not applied   ");
}

void Write_Species_Count(int unit, int n) {
    Write_Formatted(unit, "(a,i3)", "   Number of chemically different species: ", n);
}

// Prints one line per distinct table row. The dispersion values come from the first atom of the
// species, which stands for the rest because they depend on the element and the wavelength. The
// factor table must still be loaded, and fp and fpp are listed before any centring multiplier.
void Write_Xray_Coefficients(int unit, const Atom_List_Record& atoms, const Species_Search& found,
                             const Array<float, 1>& fp, const Array<float, 1>& fpp) {
    Write_Line(unit, "");
    Write_Line(unit, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
    Write_Line(unit, "");
    Write_Species_Count(unit, static_cast<int>(found.Distinct.size()));
    Write_Line(unit, "");
    Write_Line(unit,
               "   Atom     a1       b1       a2       b2       a3       b3       a4       b4    "
               "    c      Dfp     Dfpp");
    for (std::size_t k = 0; k < found.Distinct.size(); ++k) {
        const Xray_Factor_Entry& row = Xray_Factor_Table(found.Distinct[k]);
        const int first = found.First_Atom[k];
        // Eleven numbers follow the symbol: four pairs of a and b, the constant c, and the two
        // corrections.
        Write_Formatted(unit, "(5x,a,11f9.5)", Padded(atoms.Atoms(first).Chem_Symbol, 2), row.A(1),
                        row.B(1), row.A(2), row.B(2), row.A(3), row.B(3), row.A(4), row.B(4), row.C,
                        fp(first), fpp(first));
    }
    for (int k = 0; k < 3; ++k) Write_Line(unit, "");
}

void Write_Electron_Listing(int unit, const Atom_List_Record& atoms, const Species_Search& found) {
    Write_Line(unit, "");
    Write_Line(unit,
               "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS (For Electron Diffraction)");
    Write_Line(unit,
               "  ==============================================================================");
    Write_Line(unit, "");
    Write_Line(unit, "");
    Write_Line(unit,
               "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  and Atomic Number ");
    Write_Line(unit, "");
    Write_Species_Count(unit, static_cast<int>(found.Distinct.size()));
    Write_Line(unit, "");
    Write_Line(unit,
               "   Atom     a1       b1       a2       b2       a3       b3       a4       b4    "
               "    c       Z");
    for (std::size_t k = 0; k < found.Distinct.size(); ++k) {
        const Xray_Factor_Entry& row = Xray_Factor_Table(found.Distinct[k]);
        // Nine real numbers, the four pairs and c, are followed by the integer Z, which the
        // electron factor needs besides the X-ray coefficients.
        Write_Formatted(unit, "(5x,a,9f9.5,i7)",
                        Padded(atoms.Atoms(found.First_Atom[k]).Chem_Symbol, 2), row.A(1), row.B(1),
                        row.A(2), row.B(2), row.A(3), row.B(3), row.A(4), row.B(4), row.C, row.Z);
    }
    for (int k = 0; k < 3; ++k) Write_Line(unit, "");
}

// Derives the electron factor from the X-ray fit; s2 is the square of Sinthl, and a and b must
// each point to four consecutive coefficients. Below Smallest_S2 the limit replaces the quotient,
// which would divide by zero at the origin: a sum of a times b equal to 100 gives 2.3934.
float Mott_Bethe(float z, const float* a, const float* b, float c, float fp, float s2) {
    // 0.023934 (Z - f0(s)) / s^2 has no value at s = 0; its limit there, with the constant
    // Z - f0(0) of the fit left out (zero for a neutral atom), is 0.023934 sum(a b).
    if (s2 < Smallest_S2) {
        float sum = 0.0f;
        for (int m = 0; m < 4; ++m) sum += a[m] * b[m];
        return 0.023934f * sum;
    }
    float sum = 0.0f;
    for (int m = 0; m < 4; ++m) sum += a[m] * std::exp(-b[m] * s2);
    return ((z - c) - fp - sum) * 0.023934f / s2;
}

}  // namespace sf_detail

namespace sd = sf_detail;

namespace sf_detail {

void Fit_Table(Array<float, 1>& table, int n) {
    // A table that already has the right size keeps its contents, so values set earlier survive.
    // The test of allocated() covers zero atoms, where an unallocated table may report the same
    // size.
    if (table.size() != n || !table.allocated()) table.resize(std::max(n, 0));
}

}  // namespace sf_detail

namespace {

// Releases, reallocates and zeroes a table; false, with the module's error, when the memory
// cannot be had.
template <class T, class... I>
bool Allocate_Table(Array<T, sizeof...(I)>& table, std::string_view message, I... extents) {
    // The old memory is given back first, so that it is available for the new table and a failed
    // resize leaves no table of an earlier list behind.
    table.release();
    try {
        // The number of extents fixes the rank of the array, and negative extents are taken as
        // zero.
        table.resize(std::max(static_cast<int>(extents), 0)...);
    } catch (const std::bad_alloc&) {
        // Memory can run out in two ways: the allocator refuses, or the size exceeds what the
        // container accepts. Both become the module's error instead of leaving as exceptions.
        StructureFactor_Error_State.Set(message);
        return false;
    } catch (const std::length_error&) {
        StructureFactor_Error_State.Set(message);
        return false;
    }
    return true;
}

// A filler called on its own finds its tables at the sizes of this list: tables of another list
// are replaced by zeros of the right sizes.

void Scale(Array<float, 2>& table, float factor) {
    for (float& v : table) v *= factor;
}
void Scale(Array<float, 1>& table, float factor) {
    for (float& v : table) v *= factor;
}

}  // namespace

void Init_SF_Tables(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                    const SpaceGroup_Record& group, std::optional<std::string_view> mode,
                    std::optional<float> lambda, std::optional<int> unit) {
    // Clears the error first, as success is judged by it at the end. Each allocation stops the
    // set-up when it fails, so Fill_SF_Tables runs on a complete and zeroed set or not at all.
    StructureFactor_Error = false;
    const int natoms = std::max(atoms.Atom_Count, 0);
    const int nref = std::max(reflections.Count, 0);
    const int nops = sd::Num_Ops(group);
    if (!Allocate_Table(AF0, "Error on memory for AF0", natoms, nref)) return;
    if (!Allocate_Table(AFP, "Error on memory for AFP", natoms)) return;
    if (!Allocate_Table(AFPP, "Error on memory for AFPP", natoms)) return;
    if (!Allocate_Table(HR, "Error on memory for HR", nops, nref)) return;
    if (!Allocate_Table(HTR, "Error on memory for HTR", nops, nref)) return;
    if (!Allocate_Table(TH, "Error on memory for TH", natoms, nref)) return;
    if (!Allocate_Table(Aj, "Error in Memory for Aj(h)", natoms, nref)) return;
    if (!Allocate_Table(Bj, "Error in Memory for Bj(h)", natoms, nref)) return;
    Fill_SF_Tables(reflections, atoms, group, mode, lambda, unit);
    // From here Calc_SF_Reflection_List skips the set-up. TH, Aj and Bj are still zero at this
    // point; they are filled when structure factors are calculated.
    if (!StructureFactor_Error) SF_Tables_Ready = true;
}

void Init_SF_Tables_With_TH(const Reflection_List_Record& reflections,
                            const Atom_List_Record& atoms, const SpaceGroup_Record& group,
                            std::optional<std::string_view> mode, std::optional<float> lambda,
                            std::optional<int> unit) {
    Init_SF_Tables(reflections, atoms, group, mode, lambda, unit);
    // A table that could not be allocated is not touched.
    if (TH.rows() != std::max(atoms.Atom_Count, 0) || TH.cols() != std::max(reflections.Count, 0))
        return;
    Calc_TH_Table(reflections, atoms);
}

void Fill_SF_Tables(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                    const SpaceGroup_Record& group, std::optional<std::string_view> mode,
                    std::optional<float> lambda, std::optional<int> unit) {
    const std::string m = sd::Table_Mode(mode);
    // The rotated indices depend on the group and the reflections alone, so they are the same for
    // each radiation and come before the choice of mode.
    Calc_HR_HTR_Tables(reflections, group);
    const bool centre = group.Centring == 2;
    const bool lattice = group.Num_Lattice_Points > 1;
    const float points = static_cast<float>(group.Num_Lattice_Points);
    // The scaling has to follow the filling, since the fillers write plain values per atom. It
    // puts the centring multiplier into the tables once, so the kernels need not know of it.
    if (m == "XRA") {
        Fill_AF0_Xrays(reflections, atoms, lambda, unit);
        // AFP is left unscaled because f' has already been added into AF0 and is multiplied there;
        // AFPP enters the sums on its own and needs its own factor.
        if (centre) Scale(AF0, 2.0f), Scale(AFPP, 2.0f);
        if (lattice) Scale(AF0, points), Scale(AFPP, points);
    } else if (m == "ELE") {
        Fill_AF0_Electrons(reflections, atoms, unit);
        if (centre) Scale(AF0, 2.0f), AFPP.fill(0.0f);
        if (lattice) Scale(AF0, points), AFPP.fill(0.0f);
    } else if (m == "NUC" || m == "NEU") {
        Fill_AFP_Neutrons(atoms, unit);
        if (centre) Scale(AFP, 2.0f);
        if (lattice) Scale(AFP, points);
    } else {
        // Left alone, the tables would be zero and look computed.
        StructureFactor_Error_State.Set("Unknown radiation mode for the structure factors: " +
                                        std::string(mode.value_or("")));
    }
}

void Fill_AF0_Xrays(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                    std::optional<float> lambda, std::optional<int> unit) {
    StructureFactor_Error = false;
    sd::Fit_Table(AF0, std::max(atoms.Atom_Count, 0), std::max(reflections.Count, 0));
    sd::Fit_Table(AFP, std::max(atoms.Atom_Count, 0));
    sd::Fit_Table(AFPP, std::max(atoms.Atom_Count, 0));
    // The factor table stays loaded through the search, the sums and the listing, all of which
    // read its rows, and is freed at the end on either outcome.
    Load_Xray_Factor_Table();
    const sd::Species_Search found = sd::Search_Xray_Species(atoms);
    if (unit) sd::Write_Xray_Heading(*unit);
    if (!lambda) {
        if (unit) sd::Write_Missed_Lambda(*unit);
    } else {
        // Must come before AF0 is filled, because f' is added into each entry there.
        sd::Set_Dispersion(atoms, *lambda, AFP, AFPP);
    }
    if (!found.Missing.empty()) {
        StructureFactor_Error_State.Set("The Species " + found.Missing + " was not found");
    } else {
        const int natoms = std::max(atoms.Atom_Count, 0);
        // The form factor of each distinct row once per reflection, then one copy per atom.
        std::vector<float> f0(found.Distinct.size());
        for (int r = 1; r <= std::max(reflections.Count, 0); ++r) {
            const float s = reflections.Reflections(r).Sinthl;
            for (std::size_t k = 0; k < found.Distinct.size(); ++k) {
                const Xray_Factor_Entry& row = Xray_Factor_Table(found.Distinct[k]);
                float sum = 0.0f;
                for (int m = 1; m <= 4; ++m) sum += row.A(m) * std::exp(-row.B(m) * s * s);
                f0[k] = sum;
            }
            for (int i = 1; i <= natoms; ++i) {
                const Xray_Factor_Entry& row =
                    Xray_Factor_Table(found.Row[static_cast<std::size_t>(i)]);
                // Reached when no symbol is missing, so each atom has a valid row and a species
                // number of at least one.
                AF0(i, r) =
                    row.C + AFP(i) +
                    f0[static_cast<std::size_t>(found.Species[static_cast<std::size_t>(i)] - 1)];
            }
        }
    }
    if (unit) sd::Write_Xray_Coefficients(*unit, atoms, found, AFP, AFPP);
    Free_Xray_Factor_Table();
}

void Fill_AF0_Electrons(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                        std::optional<int> unit) {
    StructureFactor_Error = false;
    sd::Fit_Table(AF0, std::max(atoms.Atom_Count, 0), std::max(reflections.Count, 0));
    sd::Fit_Table(AFP, std::max(atoms.Atom_Count, 0));
    Load_Xray_Factor_Table();
    // Electrons use the X-ray rows as well, because the electron factor is worked out from Z and
    // the X-ray form factor.
    const sd::Species_Search found = sd::Search_Xray_Species(atoms);
    if (!found.Missing.empty()) {
        StructureFactor_Error_State.Set("The Species " + found.Missing + " was not found");
    } else {
        const int natoms = std::max(atoms.Atom_Count, 0);
        for (int r = 1; r <= std::max(reflections.Count, 0); ++r) {
            const float s = reflections.Reflections(r).Sinthl;
            for (int i = 1; i <= natoms; ++i) {
                const Xray_Factor_Entry& row =
                    Xray_Factor_Table(found.Row[static_cast<std::size_t>(i)]);
                // The addresses of the first A and B hand over all four coefficients of the row,
                // and s * s is the squared Sinthl that the function expects.
                AF0(i, r) = sd::Mott_Bethe(static_cast<float>(row.Z), &row.A(1), &row.B(1), row.C,
                                           AFP(i), s * s);
            }
        }
    }
    if (unit) sd::Write_Electron_Listing(*unit, atoms, found);
    Free_Xray_Factor_Table();
}

void Fill_AFP_Neutrons(const Atom_List_Record& atoms, std::optional<int> unit) {
    StructureFactor_Error = false;
    sd::Fit_Table(AFP, std::max(atoms.Atom_Count, 0));
    Load_Element_Table();
    std::vector<std::string> symbols;
    std::vector<float> lengths;
    for (int i = 1; i <= std::max(atoms.Atom_Count, 0); ++i) {
        // The element key is built in a fixed shape, cut to two characters, put in capitals and
        // filled to four: "Fe" becomes "FE  ".
        const std::string symbol =
            sd::Padded(Upper_Case(sd::Padded(atoms.Atoms(i).Chem_Symbol, 2)), 4);
        float b = 0.0f;
        Lookup_Scattering_Length(symbol, b);
        // A length this close to zero counts as not found, b having started at zero. The first
        // such atom ends the filling, so later atoms are not set and no listing is written, but
        // the element table is freed before the return.
        if (std::fabs(b) < 0.0001f) {
            StructureFactor_Error_State.Set("The Fermi Length of Species " + symbol +
                                            " was not found");
            Free_Element_Table();
            return;
        }
        AFP(i) = b;
        bool known = false;
        // Keeps one listing entry per element in order of first appearance; the per-atom values in
        // AFP do not depend on it.
        for (const std::string& s : symbols) known = known || s == symbol;
        if (!known) {
            symbols.push_back(symbol);
            lengths.push_back(b);
        }
    }
    if (unit) {
        const int u = *unit;
        Write_Line(u, "");
        Write_Line(u, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
        Write_Line(u, "  ===================================================");
        Write_Line(u, "");
        Write_Line(u, "  FERMI LENGTHS ");
        sd::Write_Species_Count(u, static_cast<int>(symbols.size()));
        Write_Line(u, "");
        Write_Line(u, "   Atom     Fermi Length [10^(-12) cm]");
        for (std::size_t k = 0; k < symbols.size(); ++k)
            Write_Formatted(u, "(5x,a,f15.6)", symbols[k], lengths[k]);
        for (int k = 0; k < 3; ++k) Write_Line(u, "");
    }
    Free_Element_Table();
}

void Calc_HR_HTR_Tables(const Reflection_List_Record& reflections, const SpaceGroup_Record& group) {
    const int nops = sd::Num_Ops(group);
    // Without operators the tables are left as they are.
    if (nops < 1) return;
    sd::Fit_Table(HR, nops, std::max(reflections.Count, 0));
    sd::Fit_Table(HTR, nops, std::max(reflections.Count, 0));
    for (int r = 1; r <= std::max(reflections.Count, 0); ++r) {
        const IVec3& h = reflections.Reflections(r).Hkl;
        for (int j = 1; j <= nops; ++j) {
            const Sym_Operator_Record& op = group.Operators(j);
            // Rotating the indices once per operator saves rotating each atom's position. The
            // translation phase is the product of the original indices with the translation, in
            // cycles: indices 1 0 1 and translation 0.5, 0, 0.5 give 1.0, a whole turn that leaves
            // the phase unchanged.
            HR(j, r) = Rotate_Reflection(h, op.Rotation);
            HTR(j, r) = (op.Translation(1) * static_cast<float>(h(1)) +
                         op.Translation(2) * static_cast<float>(h(2))) +
                        op.Translation(3) * static_cast<float>(h(3));
        }
    }
}

}  // namespace quarnel
