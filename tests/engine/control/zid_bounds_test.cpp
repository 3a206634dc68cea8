// Every bound the control-file reader sets on a value, in one table: the value, what is taken,
// the reason (what the value means, or the fixed table it fills), and the value a real job of
// each kind gives it: constant-wavelength X-rays (the fluoroapatite) and neutrons (the garnet),
// neutron time of flight (the NAC frame), energy-dispersive X-rays, single-crystal intensities (a
// monochromatic set and Laue sets) and a magnetic structure (LaMnO3). Each job is read and its
// values are those of the table, within the bounds; no bound comes from the width of a field of an
// output, which writes every value it takes whole (the extremes check of marl's control files runs
// each field at its edges).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/storage/atom_slots.h"
#include "engine/storage/engine_limits.h"
#include "patterns/pattern_formats.h"
#include "zid_field_rows.h"

namespace {

using namespace zid_rows;
using engine::Atom_Arrays;

// The enumerators serve as indexes: Jobs and the `real` column of every row in Bounds() are laid
// out in this order, and Kinds, being last, is their number, seven. A new kind goes before Kinds
// and needs a job at the same place in Jobs and one more text in each `real`. A `real` list left
// short ends in a null pointer, which cannot be compared with the text of Range_Text.
enum Kind { Xray, Neutron, Time_Of_Flight, Energy, Single_Crystal, Laue, Magnetic, Kinds };

// One control file and the data files it names. The test adds each of those files with empty text,
// so only the names matter here, not the measured points.
struct Job_Of_Kind {
    fs::path control;
    std::vector<std::string> files;  // the files it names
};

// Defined ahead of Jobs on purpose: objects of one source file are initialised in the order they
// are written, and Jobs builds two of its paths from this one.
const fs::path Tests_Dir = fs::path(TEST_DATA_DIR) / "..";

// Indexed by Kind, so the order of the rows is fixed by the enum. The Laue job names three data
// files and each of the others one; a name missing here would not be put in the folder the job is
// read in.
const std::array<Job_Of_Kind, Kinds> Jobs = {{
    {fs::path(EXAMPLES_DIR) / "fap" / "fap.zid", {"FAP.XRA"}},
    {fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid", {"garnet.raw"}},
    {fs::path(EXAMPLES_DIR) / "nac" / "nac_tof2.zid", {"PG3_22049.xye"}},
    {fs::path(TEST_DATA_DIR) / "zid" / "energy_nacl.zid", {"nacl.dat"}},
    {Tests_Dir / "intensities" / "sxtal_neutron" / "sxtal.zid", {"sxtal.int"}},
    {Tests_Dir / "intensities" / "laue_sets" / "laue.zid", {"set1.dat", "set2.dat", "set3.dat"}},
    {fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid", {"LaMnO3_50k.gsas"}},
}};

// Like Phases() and Atoms(), this looks at the engine's global tables, so it describes whichever
// job was read last and has a meaning only after a reading.
int Patterns() {
    return engine::Dimensions.Number_of_Patterns;
}
// The upper limit of the phase loops below; phases are numbered from 1, so a job with none gives
// empty loops.
int Phases() {
    return Phase_Flags.Nph;
}
// The atoms of all phases share one numbering, so the sum of the phases' Nat is also the number of
// the last atom. For the magnetic job the two phases together give 5, the figure in its row.
int Atoms() {
    int n = 0;
    for (int f = 1; f <= Phases(); ++f) n += Phase_Flags.Nat(f);
    return n;
}

using Values = std::vector<double>;

// The value of every pattern, phase or atom of the job read.
Values Of_Patterns(const std::function<double(int)>& v) {
    // Indexes run from 1 to the count inclusive, as the engine's tables expect. Whatever type the
    // callback reads, integer or single precision, is widened to double so that one type serves
    // the whole table.
    Values out;
    for (int t = 1; t <= Patterns(); ++t) out.push_back(v(t));
    return out;
}
Values Of_Phases(const std::function<double(int)>& v) {
    // Same shape as Of_Patterns, over phases. Rows that also depend on a pattern fix it at 1
    // inside their callback.
    Values out;
    for (int f = 1; f <= Phases(); ++f) out.push_back(v(f));
    return out;
}
Values Of_Atoms(const std::function<double(int)>& v) {
    // Runs through the atoms without regard to their phase; rows that need the phase as well keep
    // their own running first atom instead.
    Values out;
    for (int a = 1; a <= Atoms(); ++a) out.push_back(v(a));
    return out;
}
// The phases given by their operators (Isy not 0).
Values Of_Operator_Phases(const std::function<double(int)>& v) {
    // Any Isy other than 0 counts, negative ones included. A job whose phases all have Isy 0
    // yields no values, which Range_Text turns into the empty text of its column.
    Values out;
    for (int f = 1; f <= Phases(); ++f)
        if (Phase_Flags.Isy(f) != 0) out.push_back(v(f));
    return out;
}
// The patterns whose instrument records the reader takes: not single-crystal intensities.
Values Of_Powder_Patterns(const std::function<double(int)>& v) {
    // Cry belongs to the whole job while Int_Flag belongs to one pattern, so a job with Cry other
    // than 0 gives an empty list whatever its patterns are. That is why the single-crystal and
    // Laue columns, both with Cry 1, are empty in the rows built on this.
    Values out;
    for (int t = 1; t <= Patterns(); ++t)
        if (!Pattern_Block.Int_Flag(t) && Run_Controls.Cry == 0) out.push_back(v(t));
    return out;
}

// The mean of the eigenvalues of B = 4 A beta A' of an atom with betas, its isotropic equivalent:
// the bound holds its least and largest eigenvalue, between which the mean lies.
double Equivalent_B(int atom, int phase) {
    namespace as = engine::atom_slot;
    // Turns a pair of matrix indexes into the atom's slot. The tensor is symmetric and stored as
    // six numbers, so B12 stands at both (0,1) and (1,0); the sum below meets each off-diagonal
    // term twice and must not double it again.
    static constexpr int slot[3][3] = {
        {as::B11, as::B12, as::B13}, {as::B12, as::B22, as::B23}, {as::B13, as::B23, as::B33}};
    const auto& cell = Phase_Flags.Phase_Cell(phase);
    // The trace of a matrix is the sum of its eigenvalues, so no eigenvalue has to be computed.
    // Only the diagonal elements of A beta A' are summed: for row i, the sum over k and l of
    // A(i,k) beta(k,l) A(i,l).
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            for (int l = 0; l < 3; ++l)
                trace += 4.0 * cell.Cr_Orth_cel(i + 1, k + 1) * Atom_Arrays.xl(atom, slot[k][l]) *
                         cell.Cr_Orth_cel(i + 1, l + 1);
    // A third of the trace is the mean of the three eigenvalues. If A were diagonal with elements
    // p, q and r, the result would be 4/3 (p² B11 + q² B22 + r² B33).
    return trace / 3.0;
}

// One row of the table, filled by position, so the order of the fields is part of every row. The
// tests use `value`, the range, `of_job` and `real`; `taken` and `reason` are words for the reader
// that nothing compares with the numbers, so a changed bound has to be changed in both places.
struct Bound {
    const char* value;  // as the refusal names it
    const char* taken;
    const char* reason;
    // Both ends are inside the range. It can be wider than what `taken` says: Uni has 0 to 10
    // here, though only 0 to 4 and 10 are listed as taken.
    double low, high;                     // the range taken (a value outside it is refused)
    // Called after a job has been read, since it fetches its numbers from the engine's tables at
    // that moment. An empty list passes the range checks without a comparison.
    std::function<Values()> of_job;       // the job's values (none: the job has no such value)
    std::array<const char*, Kinds> real;  // the job's least and largest as "%.6g" ("" for none)
};

// Infinity where there is no limit on a side: every number passes the comparison with it, yet a
// NaN still fails, because no comparison with a NaN holds.
const double Any = HUGE_VAL;

// The rows keep functions rather than values, so one table serves all the jobs: each call of
// `of_job` sees the job read last. The limits, in contrast, are fixed when the table is built.
const std::vector<Bound>& Bounds() {
    namespace as = engine::atom_slot;
    // A local static is built at the first call and kept for the rest of the process, whichever
    // test makes that call.
    static const std::vector<Bound> bounds = {
        {"Number of patterns",
         "1 to 80",
         "the table of patterns the engine is built with",
         1,
         engine::NPATT,
         [] { return Values{double(Patterns())}; },
         {"1", "1", "1", "1", "1", "1", "1"}},
        {"The flag of pattern",
         "0 or 1",
         "1 refines the pattern, 0 excludes it",
         0,
         1,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Pattern_Flags(t); }); },
         {"1", "1", "1", "1", "1", "1", "1"}},
        {"Number of phases",
         "0 to 16",
         "the table of phases",
         0,
         engine::NPHT,
         [] { return Values{double(Phases())}; },
         {"1", "1", "2", "1", "1", "1", "2"}},
        {"Cry",
         "-4 to 4",
         "the kinds of refinement: powder, intensities and the searches",
         -4,
         4,
         [] { return Values{double(Run_Controls.Cry)}; },
         {"0", "0", "0", "0", "1", "1", "0"}},
        {"Opt",
         "0 or 1",
         "the routine optimisations allowed (1) or not (0)",
         0,
         1,
         [] { return Values{double(Run_Controls.Opt_Flag)}; },
         {"0", "1", "0", "0", "0", "0", "0"}},
        {"Aut",
         "0 or 1",
         "the codes numbered by the run (1) or as given (0)",
         0,
         1,
         [] { return Values{double(Run_Controls.Aut_Flag)}; },
         {"0", "0", "0", "0", "0", "1", "0"}},
        {"The contribution",
         "0 or 1",
         "the phase contributes to the pattern (1) or not (0)",
         0,
         1,
         [] {
             // One value for each pair of phase and pattern. Their order is of no importance, as
             // only the least and the largest are compared.
             Values out;
             for (int f = 1; f <= Phases(); ++f)
                 for (int t = 1; t <= Patterns(); ++t)
                     out.push_back(Pattern_Block.Phase_Contribution(f, t));
             return out;
         },
         {"1", "1", "1", "1", "1", "1", "1"}},
        {"The basis coefficient",
         "0 or 1",
         "a coefficient of the basis functions is real (0) or imaginary (1)",
         0,
         1,
         [] {
             // Only phases with Isy -2 contribute, N_Bas coefficients each. None of the seven jobs
             // has such a phase, so all columns are empty and the row is there for its bound and
             // its name.
             Values out;
             for (int f = 1; f <= Phases(); ++f)
                 if (Phase_Flags.Isy(f) == -2)
                     for (int k = 1; k <= Phase_Flags.N_Bas(f); ++k)
                         out.push_back(Phase_Flags.Basis_Coeff_Kind(f, k));
             return out;
         },
         {"", "", "", "", "", "", ""}},
        {"Job",
         "-4 to 4",
         "X-rays, neutrons and electrons, refined or calculated",
         -4,
         4,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Job(t); }); },
         {"0", "1", "-1", "2", "1", "1", "1"}},
        {"Nor",
         "0 to 3; 0 to 2 in time of flight; 0 or 1 in energy dispersion",
         "the preferred-orientation models each scattering variable has",
         0,
         3,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Nor(t); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"Uni",
         "0 to 4 or 10",
         "the scattering variables",
         0,
         10,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Uni(t); }); },
         {"0", "0", "1", "2", "0", "10", "0"}},
        {"Cor",
         "0, 1 or 2",
         "no correction, a table or a function of the intensities",
         0,
         2,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Cor(t); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"Ste",
         "any; what the data file holds must keep two points",
         "the thinning factor of the counts",
         -Any,
         Any,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Ste(t); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"Number of backg. points/pattern",
         "-277 to 277 (Nba)",
         "the table of background points",
         -engine::IBACP,
         engine::IBACP,
         [] {
             // The table keeps the sign of the count apart from the count, so the two are joined
             // again to be held against a range that reaches below zero: an Nba of 9 with a
             // negative sign is compared as -9.
             return Of_Patterns([](int t) {
                 return Pattern_Block.Nba(t) * (Pattern_Block.Nba_Sign(t) < 0 ? -1 : 1);
             });
         },
         {"9", "0", "0", "0", "0", "0", "0"}},
        {"Number of excl. regions/pattern",
         "0 to 30 (Nex)",
         "the table of excluded regions",
         0,
         engine::IEXCL,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Nex(t); }); },
         {"1", "0", "0", "0", "0", "0", "2"}},
        {"Number of additional scattering factors",
         "-16 to 16 (Nsc)",
         "the table of scattering species",
         -engine::N_SPE,
         engine::N_SPE,
         [] { return Of_Patterns([](int t) { return Pattern_Block.Nsc(t); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"Ins",
         "a code of a format of data files",
         "the readers of data files",
         0,
         100,
         [] {
             // The range 0 to 100 alone would let through codes that belong to no format, so each
             // code is also looked up among the known ones. The check is an EXPECT because an
             // ASSERT returns without a value, which a function that yields a number cannot do.
             return Of_Powder_Patterns([](int t) {
                 EXPECT_TRUE(quarnel::Known_Instrument_Code(Pattern_Block.Ins(t)));
                 return Pattern_Block.Ins(t);
             });
         },
         {"12", "12", "10", "10", "", "", "12"}},
        {"Wavelengths",
         "at least 0.000005 A",
         "below it no radiation's (some 0.02 A of electrons is the shortest used), and a tiny "
         "one gives infinite reciprocal distances",
         0.000005,
         Any,
         [] {
             // The identity callback makes Of_Powder_Patterns return the pattern numbers
             // themselves; they come back as doubles, which hold small integers exactly, so the
             // cast to int is exact too. Uni 1 and 2, time of flight and energy dispersion, are
             // left out, hence their empty columns.
             Values out;
             for (const double t : Of_Powder_Patterns([](int t) { return t; }))
                 if (Pattern_Block.Uni(int(t)) != 1 && Pattern_Block.Uni(int(t)) != 2)
                     out.push_back(Pattern_Block.Lambda(1, int(t)));
             return out;
         },
         {"1.5405", "1.909", "", "", "", "", "1.5403"}},
        {"Bkpos",
         "any",
         "the origin of the background polynomial, in the pattern's variable",
         -Any,
         Any,
         [] { return Of_Powder_Patterns([](int t) { return Pattern_Block.Bkpos(t); }); },
         {"70", "90", "116800", "30", "", "", "81"}},
        // Read on the records of time of flight and energy dispersion; the wavelengths' record
        // gives it by the sign of muR.
        {"Iabscor",
         "0 to 4",
         "the absorption corrections",
         0,
         4,
         [] {
             // The counterpart of the wavelength row: the same list of patterns, but only those
             // with Uni 1 or 2 are kept, so a job fills one of the two rows and not the other.
             Values out;
             for (const double t : Of_Powder_Patterns([](int t) { return t; }))
                 if (Pattern_Block.Uni(int(t)) == 1 || Pattern_Block.Uni(int(t)) == 2)
                     out.push_back(Pattern_Block.Iabscor(int(t)));
             return out;
         },
         {"", "", "0", "0", "", "", ""}},
        {"Number of linear restraints",
         "0 to 30 (NLI)",
         "the table of linear restraints",
         0,
         engine::N_LINC,
         [] { return Values{double(Run_Controls.NLI)}; },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"SinTheta/L(max)",
         "at most 5 (a d-spacing of 0.1 A)",
         "the sphere that holds the reflections any crystal diffracts",
         -Any,
         5,
         [] {
             // Only patterns with Uni 10 are taken, which among these jobs is the Laue one. As d =
             // 1/(2s), the limit of 5 is a spacing of 0.1 A, and the 0.46 of that job is about
             // 1.09 A.
             Values out;
             for (int t = 1; t <= Patterns(); ++t)
                 if (Pattern_Block.Uni(t) == 10) out.push_back(Pattern_Block.Thmax(t));
             return out;
         },
         {"", "", "", "", "", "0.46", ""}},
        {"Number of cycles (NCY)",
         "0 or more (0 is one cycle)",
         "a count of cycles; a negative one is none",
         0,
         Any,
         [] { return Values{double(Run_Controls.NCY)}; },
         {"50", "50", "40", "50", "20", "20", "50"}},
        {"Number of refined parameters",
         "0 to MaxPARAM",
         "the parameter tables of the run",
         0,
         // The table is built once, whenever its first test runs: the standard dimension the
         // jobs are read with, not the one a job read before left behind.
         double(engine::Standard_MaxPARAM),
         [] { return Values{double(Run_Controls.Num_Refined_Params)}; },
         {"35", "23", "44", "0", "11", "0", "30"}},
        {"Number of atoms of phase",
         "0 to 830 over all phases",
         "the table of atoms",
         0,
         engine::NATS,
         [] { return Values{double(Atoms())}; },
         {"7", "6", "8", "2", "3", "3", "5"}},
        {"Irf",
         "-4 to 4",
         "the sources of a phase's reflections",
         -4,
         4,
         [] { return Of_Phases([](int f) { return Pattern_Block.Irf(f, 1); }); },
         {"0", "0", "0", "0", "4", "4", "0"}},
        {"Npr",
         "the profile functions each kind of data computes",
         "the peak shapes of constant wavelength, time of flight and energy dispersion",
         0,
         13,
         [] {
             // A phase's own profile function counts when it is not 0; otherwise the one of
             // pattern 1 stands in. A phase with 0 in a pattern whose Npr is 7 is therefore listed
             // as 7.
             return Of_Phases([](int f) {
                 return Pattern_Block.Phase_Npr(f, 1) != 0 ? Pattern_Block.Phase_Npr(f, 1)
                                                           : Pattern_Block.Npr(1);
             });
         },
         {"7", "5", "9", "11", "0", "0", "7"}},
        {"Dis",
         "0 or more",
         "a count of distance restraints",
         0,
         Any,
         [] { return Of_Phases([](int f) { return Phase_Flags.Dis(f); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"Nvk",
         "-384 to 384",
         "the table of propagation vectors (the sign marks -k)",
         -engine::N_EQ,
         engine::N_EQ,
         [] { return Of_Phases([](int f) { return Phase_Flags.Nvk(f); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"The preferred orientation vector",
         "a squared length single precision holds",
         "the run normalises the direction by its length",
         -1.8e19,
         1.8e19,
         [] {
             // The three components of each phase's first direction in pattern 1, pooled. The
             // limit comes from squaring: 1.8e19 squared is 3.24e38, just under the largest
             // single-precision number, about 3.40e38.
             Values out;
             for (int f = 1; f <= Phases(); ++f)
                 for (int i = 1; i <= 3; ++i)
                     out.push_back(Pattern_Block.Pref_Directions(f, i, 1, 1));
             return out;
         },
         {"0..1", "0..1", "0..1", "0..1", "0..1", "0..1", "0..1"}},
        {"The count",
         "0 or more (of angle or moment restraints)",
         "a count",
         0,
         Any,
         [] { return Of_Phases([](int f) { return Phase_Flags.Soft_Moment_Count(f); }); },
         {"0", "0", "0", "0", "0", "0", "0"}},
        // The symmetry of a phase given by its operators (Isy not 0); the others take theirs
        // from the symbol.
        {"Cen",
         "0, 1 or 2",
         "no centre, a centre at the origin, one elsewhere",
         0,
         2,
         [] { return Of_Operator_Phases([](int f) { return Phase_Flags.Cen(f); }); },
         {"", "", "", "", "", "", "1"}},
        {"Laue",
         "0 to 14",
         "the Laue classes",
         0,
         14,
         [] { return Of_Operator_Phases([](int f) { return Phase_Flags.Laue(f); }); },
         {"", "", "", "", "", "", "3"}},
        {"MagMat",
         "within the moment matrices a phase's operators hold",
         "the matrices of the moments (negative: of displacements)",
         -engine::NMAGM,
         engine::NMAGM,
         [] { return Of_Operator_Phases([](int f) { return Phase_Flags.MagMat(f); }); },
         {"", "", "", "", "", "", "1"}},
        {"a coordinate",
         "finite, at most 1000 in magnitude",
         "single precision keeps the fraction of a coordinate up to 1000 to 1e-4, within the "
         "tolerances of the lattice and distance tests",
         -1000,
         1000,
         [] {
             // All three coordinates of all atoms go into one list, so the range in a column may
             // take its ends from different axes and different atoms.
             Values out;
             for (const int slot : {as::X, as::Y, as::Z})
                 for (const double x : Of_Atoms([slot](int a) { return Atom_Arrays.xl(a, slot); }))
                     out.push_back(x);
             return out;
         },
         {"0..0.9926", "-0.03..0.375", "0..0.46652", "0..0.5", "0.054..0.765", "0.05..0.765",
          "-0.00784..0.72484"}},
        {"a Biso",
         "-10 to 1000 A^2",
         "a Debye-Waller factor that single precision holds",
         -10,
         1000,
         [] { return Of_Atoms([](int a) { return Atom_Arrays.xl(a, as::Biso); }); },
         {"0.3141..1.0935", "0.7896", "0..0.67113", "0.9..1.2", "0.6..0.7", "0.5..0.8",
          "0.1705..0.2969"}},
        {"an occupancy",
         "at most 1000 in magnitude",
         "sums of scattering that single precision "
         "holds",
         -1000,
         1000,
         [] { return Of_Atoms([](int a) { return Atom_Arrays.xl(a, as::Occ); }); },
         {"0.16667..1", "0.08333..1", "0.0208333..1", "0.0208333", "1", "1", "0.5..1"}},
        {"its betas make a B",
         "-10 to 1000 A^2 in every direction",
         "as a Biso",
         -10,
         1000,
         [] {
             // `first` is the number of the phase's first atom in the common numbering. The loop
             // adds Nat(f) before it raises f, and that order matters: with 3 and 2 atoms the
             // phases cover 1 to 3 and 4 to 5. The phase is needed because the cell enters
             // Equivalent_B.
             Values out;
             for (int f = 1, first = 1; f <= Phases(); first += Phase_Flags.Nat(f), ++f)
                 for (int a = first; a < first + Phase_Flags.Nat(f); ++a)
                     if (Atom_Arrays.xl(a, as::B11) != 0.0f) out.push_back(Equivalent_B(a, f));
             return out;
         },
         {"", "", "0.615813..2.01348", "", "", "", ""}},
        {"The set of moment matrices (Mag)",
         "0 to 8",
         "the moment matrices of an operator",
         0,
         engine::NMAGM,
         [] {
             // Only atoms of phases with Jbt 1 or -1 are listed, so `first` must still move past
             // the atoms of the other phases to stay in step with the common numbering.
             Values out;
             for (int f = 1, first = 1; f <= Phases(); first += Phase_Flags.Nat(f), ++f)
                 if (Phase_Flags.Jbt(f) == 1 || Phase_Flags.Jbt(f) == -1)
                     for (int a = first; a < first + Phase_Flags.Nat(f); ++a)
                         out.push_back(Atom_Arrays.Mag(a));
             return out;
         },
         {"", "", "", "", "", "", "1"}},
        {"Propagation vector number",
         "0 to 384 (an atom's Vek)",
         "the table of propagation vectors",
         0,
         engine::N_EQ,
         [] {
             // Walks the same phases and atoms as the Mag row. The 0 in the magnetic column is a
             // value that was read, unlike the empty text of the other columns, which says there
             // was no atom to ask.
             Values out;
             for (int f = 1, first = 1; f <= Phases(); first += Phase_Flags.Nat(f), ++f)
                 if (Phase_Flags.Jbt(f) == 1 || Phase_Flags.Jbt(f) == -1)
                     for (int a = first; a < first + Phase_Flags.Nat(f); ++a)
                         out.push_back(Atom_Arrays.Vek(a));
             return out;
         },
         {"", "", "", "", "", "", "0"}},
        {"an angle of a rigid group",
         "finite in degrees and in radians, at most 5.9e36",
         "the angle in degrees and in radians (times 180/pi) a single-precision number",
         -5.9e36,
         5.9e36,
         [] { return Values{}; },
         {"", "", "", "", "", "", ""}},
        {"A size parameter",
         "at most 1e15 in magnitude",
         "its square enters every peak's width",
         -1e15,
         1e15,
         [] {
             // Read for pattern 1 only, one number for each phase.
             return Of_Phases([](int f) {
                 return engine::Phase_Pattern_Params.Phase_Param_Values(
                     f, engine::phase_slot::GauSiz, 1);
             });
         },
         {"0", "0", "0", "0", "0", "0", "0"}},
        {"The cell",
         "edges of at least 0.0001 A, a metric and a volume single precision holds",
         "a crystal's cell, whose distances and density are numbers",
         0.0001,
         1.8e19,
         [] {
             // The edges a, b and c of every phase in one list; the angles are not part of this
             // row. A cubic cell such as the garnet's therefore shows a single number, 12.19.
             Values out;
             for (int f = 1; f <= Phases(); ++f)
                 for (int i = 1; i <= 3; ++i) out.push_back(Phase_Flags.Phase_Cell(f).Lengths(i));
             return out;
         },
         {"6.88587..9.37172", "12.19", "5.46462..10.2512", "5.6402", "5.1..7.3", "5.1..7.3",
          "5.53544..7.67381"}},
    };
    return bounds;
}

// The least and largest of the values, as the table gives them.
std::string Range_Text(Values v) {
    // Needed before the search for the extremes, which on an empty list would return the end
    // iterator, and that must not be dereferenced. The empty text is also what `real` holds for a
    // job without such a value.
    if (v.empty()) return "";
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    // Room enough for any two numbers: "%.6g" writes at most 13 characters, as in -1.23456e+308,
    // so two of them with the dots and the closing zero need 29.
    char text[64];
    // The test is on the full values, not on their six printed digits, so two values that differ
    // only further down print as a range with equal ends, such as 0.1..0.1.
    if (*lo == *hi)
        std::snprintf(text, sizeof text, "%.6g", *lo);
    else
        std::snprintf(text, sizeof text, "%.6g..%.6g", *lo, *hi);
    return text;
}

// Each job of each kind is read; every value the table bounds is the table's and lies within
// its bound.
TEST(Zid_Bounds, TheRealJobOfEveryKindIsReadWithinEveryBound) {
    // The jobs run one after another in the same process, so each reading must also replace what
    // the job before it left in the engine's tables.
    for (int k = 0; k < Kinds; ++k) {
        const Job_Of_Kind& job = Jobs[static_cast<std::size_t>(k)];
        SCOPED_TRACE(job.control.string());
        Job_Folder folder;
        // The data files exist but are empty; they have to be in the folder before the reading
        // starts.
        for (const std::string& f : job.files) folder.Add(f, "");
        const Job_Folder::Reading read = folder.Read(Read_File(job.control));
        // An ASSERT, because after a failed reading the tables would not hold this job's values
        // and every row below would report a misleading difference. It ends the whole test, so the
        // kinds that follow are not tried.
        ASSERT_EQ(read.code, 0) << Joined_Lines(read);
        for (const Bound& b : Bounds()) {
            SCOPED_TRACE(b.value);
            // Fetched once for both checks, the range and the text, so they judge the same
            // numbers.
            const Values v = b.of_job();
            for (const double x : v) {
                EXPECT_GE(x, b.low);
                EXPECT_LE(x, b.high);
            }
            // Catches what the range cannot: a value read wrongly but still within its bound, a
            // value that is absent, or one that turns up in a column meant to be empty.
            EXPECT_EQ(Range_Text(v), b.real[static_cast<std::size_t>(k)]);
        }
    }
}

// The time-of-flight origin that a real pattern needs, 116800 microseconds (the middle of its
// range), is read as it is given, whatever the width of the listing's field for it.
TEST(Zid_Bounds, TheTimeOfFlightJobIsReadWithItsBackgroundOrigin) {
    Job_Folder folder;
    folder.Add("PG3_22049.xye", "");
    const Job_Folder::Reading read =
        folder.Read(Read_File(fs::path(EXAMPLES_DIR) / "nac" / "nac_tof2.zid"));
    ASSERT_EQ(read.code, 0) << Joined_Lines(read);
    // Exact equality is right here, since whole numbers of this size are held exactly in single
    // precision.
    EXPECT_EQ(Pattern_Block.Bkpos(1), 116800.0f);
    EXPECT_EQ(Pattern_Block.Wdt(1), 20.0f);
}

// No bound of the reader comes from an output's field: no value is held to an edit descriptor,
// and no refusal speaks of a field. Every choice the reader holds (Selector_Held) has its row in
// the table, so that a new one is listed with its reason and the real values.
TEST(Zid_Bounds, EveryBoundOfTheReaderIsInTheTableAndNoneIsAFieldsWidth) {
    // Leads from the test data up to the engine's sources, so this test needs the source tree at
    // the place known when it was built, not just the test program.
    const fs::path control = fs::path(TEST_DATA_DIR) / ".." / ".." / ".." / "engine" / "control";
    std::set<std::string> names;
    // A set of the row names, for the lookup of each choice found in the sources.
    for (const Bound& b : Bounds()) names.insert(b.value);
    // The name of the value, the literal's words before " of" (the pattern or phase it belongs to).
    const std::regex held(R"re(Selector_Held\(\s*"([^"]*)")re");
    // Counted so that the test cannot pass by finding nothing: a pattern that no longer matches
    // the sources would otherwise skip every check in silence.
    int files = 0, choices = 0;
    for (const auto& entry : fs::directory_iterator(control)) {
        // Only the directory itself is walked, not its subdirectories, and files of other kinds
        // are passed over.
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h") continue;
        ++files;
        // Kept in a named variable because the regex iterators point into it and must not outlive
        // it.
        const std::string text = Read_File(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        // This and the two searches below are plain text searches, so a comment containing one of
        // these phrases fails the test just as code would.
        EXPECT_EQ(text.find("Fields_Hold"), std::string::npos);
        EXPECT_EQ(text.find("field in the listing"), std::string::npos);
        EXPECT_EQ(text.find("fields can hold"), std::string::npos);
        for (std::sregex_iterator m(text.begin(), text.end(), held), end; m != end; ++m) {
            const std::string literal = (*m)[1];
            // A literal without " of" is kept whole, because substr then gets npos as its length;
            // "Job of pattern" would become "Job". The name that results cannot contain " of", so
            // the row of a held choice must be named without it to be found.
            const std::string name = literal.substr(0, literal.find(" of"));
            ++choices;
            // Checked in one direction: each choice in the sources needs a row, whereas a row
            // without a choice is accepted, as many bounds are not choices.
            EXPECT_TRUE(names.count(name)) << name;
        }
    }
    // Floors, not exact counts, so files and choices can be added freely; at least 21 files and 11
    // choices have to be seen.
    EXPECT_GT(files, 20);
    EXPECT_GT(choices, 10);
}

}  // namespace
