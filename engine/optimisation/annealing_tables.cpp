/*
 * Prepares the numbers a global search reads again and again, and ties each searched parameter to
 * the model slots that carry it. Building the table stores two form factors per atom and
 * reflection in VAR, highest reflection first, and the lookup relies on that same row order. The
 * parameter routines walk atoms, then phase parameters, then domain populations; the first slot
 * met with a number leads, and the setter makes later ones follow it. Gathering and setting both
 * use IANA as a scratch mark, so neither can count on marks left there earlier.
 */
#include "engine/optimisation/annealing_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/data/integrated_file.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/structure_common.h"

namespace engine {

Reciprocal_Metric Phase_Reciprocal_Metric(int pat, int ph) {
    Reciprocal_Metric m;
    // Relies on the six metric terms lying in consecutive phase slots from Cell_A on, in the order
    // in which Metric_S2 reads them.
    for (int k = 0; k < 6; ++k)
        m.t[k] = Phase_Pattern_Params.Phase_Param_Values(ph, phase_slot::Cell_A + k, pat);
    return m;
}

float Metric_S2(const Reciprocal_Metric& m, float h, float k, float l) {
    const float* t = m.t;
    // The factor 0.25 turns 1/d^2 into (sin(theta)/lambda)^2 by Bragg's law. With A = B = C =
    // 0.0625 and indices 2 0 0, 1/d^2 is 0.25 and the result 0.0625.
    return 0.25f * (t[0] * h * h + t[1] * k * k + t[2] * l * l + t[3] * k * l + t[4] * h * l +
                    t[5] * h * k);
}

void Slot_Indices(int pat, int ph, int r, float (&H)[3]) {
    int h = 0, k = 0, l = 0;
    Unpack_Integrated_Code(Reflection_Arrays.IREFS(r, pat), h, k, l);
    H[0] = float(h);
    H[1] = float(k);
    H[2] = float(l);
    // IHKL numbers the propagation vector from 1; a value outside 1 .. N_EQ leaves the integer
    // indices as they are.
    const int iv = Reflection_Arrays.IHKL(r, pat);
    if (iv >= 1 && iv <= N_EQ)
        for (int a = 0; a < 3; ++a) H[a] += Phase_Flags.Kvec_Values(ph, a + 1, iv);
}

void Build_Atom_Reflection_Tables(int pat, int ph, int offset, int last, int first,
                                  const Reciprocal_Metric& metric) {
    const int Nat = Phase_Flags.Nat(ph);
    // The product is formed in 64 bits so that a large phase cannot wrap round and slip under the
    // limit; an empty range counts as zero rows.
    const long long needed = static_cast<long long>(std::max(last - first + 1, 0)) * Nat;
    if (needed > Dimensions.MaxPOINT) {
        // The message takes an int, so a count beyond the largest one is shown as that largest
        // value.
        Write_Message_Num("W A R N I N G: Number of atoms x Reflections too big!: NATM x NREF =",
                          static_cast<int>(std::min<long long>(needed, 2147483647LL)), 0.0f, 1);
        Show_Stop_Warning(
            " To overcome this problem increase MaxPOINT above NATM x NREF in marlinde.dim", 1);
        return;
    }
    if (last < first) return;
    auto& var = Point_Arrays.VAR;
    const auto& ra = Reflection_Arrays;
    const Integrated_Phase_Data& d = Int_Data(ph, pat);
    int j = 0;
    for (int r = last; r >= first; --r) {
        float H[3];
        Slot_Indices(pat, ph, r, H);
        const float s2 = Metric_S2(metric, H[0], H[1], H[2]);
        // With Jtyp -1 every reflection brings its own wavelength; otherwise the single wavelength
        // of the data set serves them all.
        const float lambda = Pattern_Block.Jtyp(ph, pat) == -1
                                 ? ra.REFS(r, refs_column::integrated::Wavelength, pat)
                                 : d.Lambda;
        Calc_Sxtal_Extinction(pat, r, ph, quarnel::Vec3{{H[0], H[1], H[2]}}, s2, lambda);
        for (int k = 1; k <= Nat; ++k) {
            // The row advances for every atom, even one without a species, because the lookup
            // computes the row from r and k and would otherwise read a neighbour's factor.
            ++j;
            const int iat = offset + k;
            const int sp = Atom_Arrays.Atom_Species(iat, pat);
            if (sp <= 0) {
                var(j, 1) = 0.0f;
            } else {
                float f = 0.0f, fpp = 0.0f;
                sf::Nuclear_Scattering_Factor(pat, ph, sp, s2, f, fpp);
                var(j, 1) = f;
            }
            const int msp = Atom_Arrays.Atom_Mag_Species(iat, pat);
            // An atom without a magnetic form factor scatters no magnetic neutrons, as in the
            // refinement's own structure factors; a value left from another table would.
            var(j, 2) = msp != 0 ? sf::Magnetic_Atom_Form_Factor(pat, msp, s2) : 0.0f;
        }
    }
}

float Table_Scattering_Factor(int last, int r, int Nat, int k) {
    // With last = 10 and Nat = 3, atom 2 of reflection 9 is in row (10 - 9) * 3 + 2 = 5. Both last
    // and Nat must be those the table was built with.
    return Point_Arrays.VAR((last - r) * Nat + k, 1);
}

Mag_Domain_Set_Record* Phase_Domain_Set(int ph) {
    const int set = Phase_Flags.Mag_Domain_Set(ph);
    if (set < 1 || set > Max_Mag_Domain_Sets) return nullptr;
    return &Phase_Flags.Mag_Domain_Sets(set);
}

namespace {

int domain_count(const Mag_Domain_Set_Record* ds) {
    return ds ? std::clamp(ds->Domain_Count, 0, Max_Mag_Domains) : 0;
}

// The first place of parameter m goes to position m, each further one to the next free position
// after n. With n = 3 and parameters 1 and 2 in two atom slots each, the positions filled are 1,
// 4, 2, 5. False means this table has no room for the next position.
bool put(std::vector<int>& table, int& next, int m, bool first, int code) {
    if (first) {
        table[m] = code;
        return true;
    }
    ++next;
    if (next >= static_cast<int>(table.size())) return false;
    table[next] = code;
    return true;
}

bool refuse_overflow() {
    Show_Stop_Warning(" Too many places carry the searched parameters: the location tables of "
                      "the search are full",
                      0);
    return false;
}

}  // namespace

bool Locate_Parameter_Slots(int pat, int ph, int Nat, int offset, int n,
                            Parameter_Location_Tables& loc) {
    loc.n = n;
    std::fill(loc.atom.begin(), loc.atom.end(), 0);
    std::fill(loc.phase.begin(), loc.phase.end(), 0);
    std::fill(loc.domain.begin(), loc.domain.end(), 0);
    loc.count.assign(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);
    // Position m must exist in whichever table receives the first occurrence, so the smallest of
    // the three bounds n.
    const int largest = std::min({loc.atom.size(), loc.phase.size(), loc.domain.size()}) - 1;
    if (n > largest) return refuse_overflow();
    int next = n;
    const auto& pp = Phase_Pattern_Params;
    for (int m = 1; m <= n; ++m) {
        const int v = Parameter_Arrays.ILI(m);
        int c = 0;
        for (int a = offset + 1; a <= offset + Nat; ++a)
            for (int s = 1; s <= NAT_P; ++s)
                if (Atom_Arrays.xl_Number(a, s) == v) {
                    // Atom 12, slot 7 gives 787, and 787 / 65 = 12 with remainder 7. The code can
                    // be split again only while slot numbers stay below 65.
                    if (!put(loc.atom, next, m, c == 0, 65 * a + s)) return refuse_overflow();
                    ++c;
                }
        // A match among the atoms ends the search for this parameter, so its places all lie in one
        // table and the sign of the count can tell which kind it is.
        if (c > 0) {
            loc.count[m] = c;
            continue;
        }
        for (int s = 1; s <= MPAR; ++s)
            if (pp.Phase_Param_Numbers(ph, s, pat) == v) {
                if (!put(loc.phase, next, m, c == 0, s)) return refuse_overflow();
                ++c;
            }
        if (c > 0) {
            loc.count[m] = -c;
            continue;
        }
        const Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph);
        const int D = domain_count(ds);
        for (int d = 1; d <= D; ++d)
            for (int w = 1; w <= 2; ++w)
                if (static_cast<int>(ds->Population_Numbers(w, d)) == v) {
                    // Codes up to D mean a first population, higher ones a second: with D = 4, the
                    // second population of domain 3 is stored as 7.
                    if (!put(loc.domain, next, m, c == 0, w == 1 ? d : d + D))
                        return refuse_overflow();
                    ++c;
                }
        loc.count[m] = -c;
    }
    return true;
}

void Gather_Parameter_Values(int pat, int ph, int offset, int Nat) {
    auto& pa = Parameter_Arrays;
    const int maxp = pa.IANA.extent(1);
    for (int i = 1; i <= maxp; ++i) pa.IANA(i) = 0;
    auto take = [&](int v, float value) {
        // Numbers below 1 belong to no parameter. The mark lets only the first slot supply the
        // value, since later ones may hold it scaled or offset.
        if (v < 1 || v > maxp || pa.IANA(v) != 0) return;
        pa.DVX(v) = value;
        pa.IANA(v) = 1;
    };
    for (int a = offset + 1; a <= offset + Nat; ++a)
        for (int s = 1; s <= NAT_P; ++s) take(Atom_Arrays.xl_Number(a, s), Atom_Arrays.xl(a, s));
    const auto& pp = Phase_Pattern_Params;
    for (int s = 1; s <= MPAR; ++s)
        take(pp.Phase_Param_Numbers(ph, s, pat), pp.Phase_Param_Values(ph, s, pat));
    if (const Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph))
        for (int d = 1; d <= domain_count(ds); ++d)
            for (int w = 1; w <= 2; ++w)
                take(static_cast<int>(ds->Population_Numbers(w, d)), ds->Populations(w, d));
}

void Set_Parameter_Value(int pat, int ph, int offset, int Nat, int v, float x) {
    auto& pa = Parameter_Arrays;
    if (v < 1 || v > pa.IANA.extent(1)) return;
    bool first = true;
    float shift = 0.0f;
    // The first slot takes x outright, its own multiplier unused, and its old value is kept in
    // DERIV. If it goes from 0.20 to 0.25, a later slot at 0.80 with multiplier -1 goes to 0.75.
    auto apply = [&](float& value, float multiplier) {
        if (first) {
            pa.DERIV(v) = value;
            shift = x - value;
            pa.SHF(v) = shift;
            pa.IANA(v) = 1;
            value = x;
            first = false;
        } else {
            value += multiplier * shift;
        }
    };
    // Stays 0 when no slot carries v, in which case DERIV and SHF keep their former contents.
    pa.IANA(v) = 0;
    for (int a = offset + 1; a <= offset + Nat; ++a)
        for (int s = 1; s <= NAT_P; ++s)
            if (Atom_Arrays.xl_Number(a, s) == v) apply(Atom_Arrays.xl(a, s), Atom_Arrays.xl_Code(a, s));
    auto& pp = Phase_Pattern_Params;
    for (int s = 1; s <= MPAR; ++s)
        if (pp.Phase_Param_Numbers(ph, s, pat) == v)
            apply(pp.Phase_Param_Values(ph, s, pat), pp.Phase_Param_Codes(ph, s, pat));
    if (Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph))
        for (int d = 1; d <= domain_count(ds); ++d)
            for (int w = 1; w <= 2; ++w)
                if (static_cast<int>(ds->Population_Numbers(w, d)) == v)
                    apply(ds->Populations(w, d), ds->Population_Codes(w, d));
}

}  // namespace engine
