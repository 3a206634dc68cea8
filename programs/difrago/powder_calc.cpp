// The pattern calculation: the model (the structure, or a supercell of randomly shifted atoms),
// the reflections and their structure factors, the profile sum, the data file and the listing.
#include <chrono>
#include <cmath>
#include <complex>
#include <optional>

#include "crystal/atom_listing.h"
#include "crystal/cell_files.h"
#include "crystal/reflection_generation.h"
#include "crystal/structure_checks.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/random_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_digits.h"
#include "powder_job.h"
#include "powder_profiles.h"
#include "sfactors/structure_factors.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_report.h"

namespace difrago {

namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

// Holds a seed for one run only: seed_generator takes it and clears it, so the next supercell is
// seeded from the clocks again unless Set_Supercell_Seed is called first.
std::optional<unsigned long long> fixed_seed;

// Gathers 64 bits, either the fixed seed or a mix of two clocks, and gives them to the random
// generator as two 32-bit halves. Generate_Supercell_Atoms calls it once per supercell, before the
// first draw.
void seed_generator() {
    unsigned long long s = 0;
    if (fixed_seed) {
        s = *fixed_seed;
        fixed_seed.reset();
    } else {
        // The steady clock's count is shifted up 17 bits before the exclusive or, so that its
        // fast-changing low bits do not fall on those of the system clock.
        s = static_cast<unsigned long long>(
                std::chrono::system_clock::now().time_since_epoch().count()) ^
            static_cast<unsigned long long>(
                std::chrono::steady_clock::now().time_since_epoch().count() << 17);
    }
    // Low half first, then high half. Swapping them would make a given fixed seed produce a
    // different set of atoms.
    rt::Uniform_Seed seed{static_cast<std::int32_t>(s & 0xffffffffULL),
                          static_cast<std::int32_t>(s >> 32)};
    rt::Put_Uniform_Seed(seed);
}

// Shows the message and marks the command as failed, but does not leave the caller: each use must
// be followed by its own return of false.
void fail(std::string_view message) {
    quarnel::Report_Error(message);
    Powder_Job.Command_State = 1;
}

// Opens a file for writing in place of any old one of that name and returns its unit, or -1 when
// no unit is free or the open fails. The caller owns the unit and must close it.
int open_new(const std::string& path) {
    const int u = rt::First_Free_Unit();
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (u < 0 || rt::Open_Unit(u, path, o) != rt::IO_OK) return -1;
    return u;
}

// Whether a field fw.d holds the value whatever its sign: finite, and of fewer digits before the
// point than the field leaves beside a sign and the decimals.
bool Fits_Field(float x, int w, int d) {
    // Two places are set aside for the sign and the point: f14.5 leaves 14 - 5 - 2 = 7 digits, so
    // values must stay below 1e7, and f16.4 leaves 10. The finite test turns away NaN and
    // infinity.
    return std::isfinite(x) && std::fabs(double(x)) < std::pow(10.0, w - d - 2);
}

// A reflection this close to 2theta = 180 degrees has no usable width or Lorentz factor.
constexpr float Min_Cos_Theta = 1.0e-3f;

}  // namespace

// Makes the next supercell repeatable: with the same seed and the same job, the draws come in the
// same order and give the same atoms.
void Set_Supercell_Seed(unsigned long long seed) {
    fixed_seed = seed;
}

// Fills the list with one atom per image per subcell, each shifted at random inside a box around
// its ideal place. The three input arrays are indexed from 1 to images and describe a single
// subcell; half_box is in fractions of that subcell, while the positions stored are fractions of
// the whole supercell.
void Generate_Supercell_Atoms(const quarnel::Array<std::string, 1>& symbols,
                              const quarnel::Array<quarnel::Vec3, 1>& positions,
                              const quarnel::Array<float, 1>& biso, int images,
                              const quarnel::IVec3& dims, const quarnel::Vec3& half_box,
                              quarnel::Atom_List_Record& atoms) {
    const int total = dims(1) * dims(2) * dims(3) * images;
    quarnel::Allocate_Atom_List(total, atoms);
    seed_generator();
    int n = 0;
    for (int i = 0; i < dims(1); ++i)
        for (int j = 0; j < dims(2); ++j)
            for (int k = 0; k < dims(3); ++k)
                for (int m = 1; m <= images; ++m) {
                    // Three separate declarators are evaluated left to right, so the draws go to
                    // x, y and z in a fixed order. Calls placed directly in a function's argument
                    // list would not have that guarantee, and a fixed seed could then give other
                    // atoms.
                    const float r1 = rt::Uniform_Random(), r2 = rt::Uniform_Random(),
                                r3 = rt::Uniform_Random();
                    quarnel::Atom_Record& a = atoms.Atoms(++n);
                    const std::string chem(Trimmed(symbols(m)));
                    // The three subcell indices, counted from 0, take two digits each: Fe in
                    // subcell 1, 2, 3 becomes Fe_010203. Images of the same element in one subcell
                    // share this label, so it cannot serve as a unique key.
                    a.Label = chem + "_" + rt::Format_Text("(3i2.2)", i, j, k);
                    a.Chem_Symbol = chem;
                    a.Scatt_Symbol = chem;
                    const quarnel::Vec3& x = positions(m);
                    // The factor 2r - 1 turns a draw from 0 to 1 into a shift from -1 to 1 half
                    // boxes. With i = 1, x = 0.25, r = 0.75, a half box of 0.02 and 4 subcells,
                    // the result is (1 + 0.25 + 0.01) / 4 = 0.315. Nothing is wrapped back, so an
                    // atom near a face may lie slightly outside 0 to 1.
                    a.Position = quarnel::Vec3{
                        (float(i) + x(1) + (2.0f * r1 - 1.0f) * half_box(1)) / float(dims(1)),
                        (float(j) + x(2) + (2.0f * r2 - 1.0f) * half_box(2)) / float(dims(2)),
                        (float(k) + x(3) + (2.0f * r3 - 1.0f) * half_box(3)) / float(dims(3))};
                    a.Occ = 1.0f;
                    a.Biso = biso(m);
                }
    atoms.Atom_Count = n;
}

// Builds the 2theta axis, then adds each reflection's pseudo-Voigt peak to the points around it.
// Mult, Sinthl and Fc of the reflections and the Scale of the block must be set beforehand. The
// background is not part of the sum.
void Sum_Pattern_Profiles(const Powder_Calc_Block& c,
                          const quarnel::Reflection_List_Record& reflections,
                          quarnel::Diffraction_Pattern& pattern) {
    // The record is replaced whole, so nothing of an earlier run remains under a sum that only
    // ever adds to ycalc.
    pattern = quarnel::Diffraction_Pattern{};
    const double points = Pattern_Point_Count(c);
    // The count is tested while still a double, because converting one too large for an int is
    // undefined. A NaN fails both comparisons and gives an empty pattern, as an out-of-range count
    // does.
    const int npts = points >= 1.0 && points <= Max_Pattern_Points ? static_cast<int>(points) : 0;
    quarnel::Allocate_Pattern_Arrays(pattern, npts);
    pattern.title = quarnel::Fixed_Text(
        std::string(Trimmed(c.Title)) + " " +
            rt::Format_Text("(a,f7.4,2f7.1)", " => lambda,Ls,Gs: ", c.Lambda, c.Lorentz_Size,
                            c.Gauss_Size),
        quarnel::Pattern_Title_Length);
    pattern.scat_var = "2-Theta";
    pattern.legend_y = "Calculated Pattern";
    pattern.xmin = c.Two_Theta_Min;
    pattern.xmax = c.Two_Theta_Max;
    pattern.step = c.Two_Theta_Step;
    pattern.constant_step = true;
    pattern.wavelengths(1) = c.Lambda;
    // Each abscissa is computed from the start rather than from its neighbour, so rounding errors
    // do not pile up along a long pattern.
    for (int i = 1; i <= npts; ++i) pattern.x(i) = c.Two_Theta_Min + float(i - 1) * c.Two_Theta_Step;
    pattern.ycalc_given = true;

    // Multiplying by 180/pi gives size broadening in degrees, the unit of the 2theta axis. A
    // wavelength of 1.54 and a size of 1000 give 88.24 / 1000, about 0.088 degrees before the
    // division by cos(theta).
    const double cw = static_cast<double>(c.Lambda) * 57.29577951308232;
    const float cg = static_cast<float>(cw / c.Gauss_Size);
    const float cl = static_cast<float>(cw / c.Lorentz_Size);
    for (int r = 1; r <= reflections.Count; ++r) {
        const quarnel::Reflection_Record& ref = reflections.Reflections(r);
        const float sint = ref.Sinthl * c.Lambda;
        // Rounding can bring sint just above 1 for a reflection at the limit. The absolute value
        // then yields a tiny cosine instead of NaN, and the next test drops the reflection.
        const float cost = std::sqrt(std::fabs(1.0f - sint * sint));
        // The test on sint keeps zero out of the divisor of the intensity below.
        if (cost < Min_Cos_Theta || sint <= 0.0f) continue;
        const float tant = sint / cost;
        const float tth = 2.0f * quarnel::Arcsin_Deg(sint);
        // Gaussian contributions add as squares: the instrument's U, V, W polynomial in tan(theta)
        // plus the size term. A negative V can pull the sum below zero, as U = 0.1, V = -0.4, W =
        // 0.1 at tan = 1 gives -0.2, hence the clamp before the root.
        const float hg2 = c.U * tant * tant + c.V * tant + c.W + cg * cg / (cost * cost);
        const float HG = std::sqrt(std::max(hg2, 0.0f));
        // Lorentzian widths add directly, not as squares: size over cos(theta) plus X times
        // tan(theta).
        const float HL = cl / cost + c.X * tant;
        float H = 0.0f, eta = 0.0f;
        TCH_Width_And_Mixing(HG, HL, H, eta);
        // Written as a negation so that a NaN width is skipped along with zero and negative ones.
        if (!(H > 0.0f)) continue;
        // The reach of a peak grows with eta in steps, as multiples of its width H. With eta =
        // 0.5, n is 5 and the factor 45, so a peak of H = 0.1 is summed over 4.5 degrees on either
        // side. A shorter reach is quicker but cuts the tails.
        const long n = std::lround(10.0f * eta);
        const float range = (n <= 2 ? 25.0f : n <= 5 ? 45.0f : n <= 7 ? 60.0f : 90.0f) * H;
        // Clamping both ends keeps j inside the arrays for peaks near or beyond the limits of the
        // pattern. With no points, last is at most 0 and first at least 1, so the loop does not
        // run.
        const int first = std::max(1, quarnel::Find_Bracket_Index(pattern.x, npts, tth - range));
        const int last = std::min(npts, quarnel::Find_Bracket_Index(pattern.x, npts, tth + range));
        // The multiplicity stands for the equivalents that share this one list entry. The angular
        // part is the Lorentz factor 1 / (2 sin^2 cos): at sint = 0.5 it is 0.5 / (0.866 * 0.25),
        // about 2.31.
        const float intensity = float(ref.Mult) * c.Scale * ref.Fc * ref.Fc * 0.5f /
                                (cost * sint * sint);
        const float par[2] = {H, eta};
        for (int j = first; j <= last; ++j)
            pattern.ycalc(j) += intensity * Calc_Pseudo_Voigt(pattern.x(j) - tth, par);
    }
}

namespace {

// Writes the title behind an exclamation mark, the range, then the intensities eight to a line.
// The abscissas are not written, so a reader must rebuild them from the range line. False means
// the file could not be opened or closed.
bool write_data_file(const Powder_Job_Record& j) {
    const int u = open_new(j.Output_File);
    if (u < 0) return false;
    const quarnel::Diffraction_Pattern& p = j.Pattern;
    rt::Write_Line(u, "!" + std::string(Trimmed(p.title)));
    // The order is minimum, step, maximum, with the step in the middle.
    rt::Write_Formatted(u, "(3f10.4)", j.Calc.Two_Theta_Min, j.Calc.Two_Theta_Step,
                        j.Calc.Two_Theta_Max);
    std::vector<float> y(static_cast<std::size_t>(p.npts));
    // The background is added to a copy, leaving the pattern in the job free of it. The range
    // check in Calculate_Powder_Pattern adds it too, so that it tests the number written here.
    for (int i = 1; i <= p.npts; ++i) y[std::size_t(i - 1)] = p.ycalc(i) + j.Calc.Background;
    if (!y.empty()) rt::Write_Formatted(u, "(8f16.4)", y);
    return rt::Close_Unit(u) == rt::IO_OK;
}

// Writes the listing from what the calculation left in the job: Work_Atoms, Reflections and, for a
// supercell, Super_Cell must already be filled.
bool write_listing(const Powder_Job_Record& j) {
    const int u = open_new(std::string(Trimmed(j.Code)) + ".powder");
    if (u < 0) return false;
    const Powder_Calc_Block& c = j.Calc;
    rt::Write_Formatted(u, "(/,/,6(a,/))",
                        "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------",
                        "                     ---- Version 0.1 April-2009----",
                        "    ***********************************************************************",
                        "    * Calculates powder diffraction patterns from a *.QKF or a *.CIF file *",
                        "    ***********************************************************************",
                        "                            (QMT- April 2009 )");
    for (const std::string& warning : j.Unread_Lines) rt::Write_Line(u, warning);
    quarnel::Print_Cell_Metrics(j.Cell, u);
    quarnel::Print_SpaceGroup_Info(j.Group, u);
    if (j.Supercell_On) {
        // Half the box side over each cell length repeats the half box used to shift the atoms: a
        // side of 0.2 on a length of 10 prints 0.01.
        const float h = 0.5f * j.Box_Side;
        rt::Write_Line(u, "");
        rt::Write_Line(u, " -- SUPERCELL Calculations, atoms randomly generated around ideal positions");
        rt::Write_Line(u, " -- The Effective Space Group after atom ramdomization is 'P 1' ");
        rt::Write_Formatted(u, "(a,f8.4)", " -- Box side for atom generation in angstroms: ",
                            j.Box_Side);
        rt::Write_Formatted(u, "(a,i3,2(a,i3))", "    Tilecraft : ", j.Supercell_Dims(1), " x ",
                            j.Supercell_Dims(2), " x ", j.Supercell_Dims(3));
        rt::Write_Formatted(u, "(a,3f9.5)",
                            "    Fractional (Subcell) Box Values for atom generation: ",
                            h / j.Cell.Lengths(1), h / j.Cell.Lengths(2), h / j.Cell.Lengths(3));
        quarnel::Print_Cell_Metrics(j.Super_Cell, u);
        rt::Write_Line(u, "");
        rt::Write_Line(u, "    THE LIST OF RAMDOMLY GENERATED ATOMS IS GIVEN BELOW .... ");
    }
    // Work_Atoms is the model actually calculated: the job's own atoms, or the shifted ones
    // announced by the supercell heading above.
    quarnel::Print_Atom_List(j.Work_Atoms, std::nullopt, u);
    rt::Write_Line(u, " ");
    rt::Write_Line(u, " ");
    rt::Write_Line(u, "");
    rt::Write_Line(u, c.Radiation == 1 ? " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN"
                                       : " => CALCULATION OF X-RAY POWDER DIFFRACTION PATTERN ");
    rt::Write_Formatted(u, "(a,4f10.5)", " => Resolution parameters UVWX: ", c.U, c.V, c.W, c.X);
    rt::Write_Formatted(u, "(a,f10.5)", " => Lambda: ", c.Lambda);
    rt::Write_Formatted(u, "(a,f10.5,a)", " => Background level: ", c.Background, " counts");
    rt::Write_Formatted(u, "(a,2f10.2)", " => Lorentzian and Gaussian sizes: ", c.Lorentz_Size,
                        c.Gauss_Size);
    rt::Write_Formatted(u, "(a,3f10.5)", " => 2Theta range and step: ", c.Two_Theta_Min,
                        c.Two_Theta_Step, c.Two_Theta_Max);
    rt::Write_Formatted(u, "(a,f10.5)",
                        " => Maximum sin(Theta)/Lambda (for generating reflections): ", c.Stl_Max);
    if (j.Save_Reflection_List)
        quarnel::Write_SF_List(u, j.Reflections, c.Radiation == 1 ? "NUC" : "XRA");
    return rt::Close_Unit(u) == rt::IO_OK;
}

}  // namespace

// Checks the job, builds the model, generates the reflections, computes their structure factors,
// sums the profiles and writes both files. Every failure goes through fail and returns false. The
// job's own Atoms, Cell and Group are only read, so a second run starts from the ideal structure
// again.
bool Calculate_Powder_Pattern() {
    Powder_Job_Record& j = Powder_Job;
    Powder_Calc_Block& c = j.Calc;
    if (const std::string fault = Instrument_Range_Fault(c); !fault.empty()) {
        fail(fault);
        return false;
    }
    if (j.Atoms.Atom_Count <= 0) {
        fail("No atoms was defined!");
        return false;
    }
    if (j.Group.Multiplicity <= 0) {
        fail("The space group could not be built: " + std::string(Trimmed(j.Group.HM_Symbol)));
        return false;
    }
    // Negated so that a NaN volume is refused as well as a zero or negative one.
    if (!(j.Cell.Volume > 0.0f)) {
        fail("Problems reading cell parameters!");
        return false;
    }
    // Stl_Max must be current from here on: it sets the room for reflections, the limit of their
    // generation and the scattering bound used in the error message.
    Update_Stl_Max();
    // Whatever gave them (a file, the form, a job changed in between), numbers that give no
    // pattern a file can hold are refused before anything is built.
    if (const std::string fault = Job_Number_Fault(j); !fault.empty()) {
        fail(fault);
        return false;
    }
    // These two pointers choose the model for everything below. The supercell branch moves both of
    // them; changing one alone would pair a cell with the wrong symmetry.
    const quarnel::Cell_Type* cell = &j.Cell;
    const quarnel::SpaceGroup_Record* group = &j.Group;
    if (j.Supercell_On) {
        const quarnel::IVec3& d = j.Supercell_Dims;
        if (d(1) < 1 || d(2) < 1 || d(3) < 1) {
            fail("Problem reading the Tilecraft dimensions!");
            return false;
        }
        const float h = 0.5f * j.Box_Side;
        // The box side is a length, so each axis needs its own fraction to keep the box equally
        // wide along all three.
        const quarnel::Vec3 half_box{h / j.Cell.Lengths(1), h / j.Cell.Lengths(2),
                                     h / j.Cell.Lengths(3)};
        quarnel::Setup_Cell_Metrics(
            quarnel::Vec3{j.Cell.Lengths(1) * float(d(1)), j.Cell.Lengths(2) * float(d(2)),
                          j.Cell.Lengths(3) * float(d(3))},
            j.Cell.Angles, j.Super_Cell);
        // An orbit has at most as many points as the group's multiplicity, so this is an upper
        // limit: 3 atoms in a group of 192 need room for 576. Atoms on special positions give
        // fewer, and images counts the entries really used.
        const int room = j.Atoms.Atom_Count * j.Group.Multiplicity;
        quarnel::Array<std::string, 1> symbols(room);
        quarnel::Array<quarnel::Vec3, 1> positions(room);
        quarnel::Array<float, 1> biso(room);
        int images = 0;
        quarnel::Array<quarnel::Vec3, 1> orbit;
        for (int i = 1; i <= j.Atoms.Atom_Count; ++i) {
            const quarnel::Atom_Record& a = j.Atoms.Atoms(i);
            int mult = 0;
            quarnel::Generate_Orbit(a.Position, j.Group, mult, orbit);
            for (int m = 1; m <= mult && images < room; ++m) {
                ++images;
                symbols(images) = a.Chem_Symbol;
                positions(images) = orbit(m);
                biso(images) = a.Biso;
            }
        }
        // Random shifts break the symmetry, and all images are now listed one by one. Applying the
        // original group again would count them repeatedly.
        quarnel::Set_SpaceGroup("P 1", j.P1_Group);
        Generate_Supercell_Atoms(symbols, positions, biso, images, d, half_box, j.Work_Atoms);
        cell = &j.Super_Cell;
        group = &j.P1_Group;
    } else {
        int status = 0;
        quarnel::Allocate_Atom_List(j.Atoms.Atom_Count, j.Work_Atoms, &status);
        // The copy below writes to every index up to the job's atom count, so both the status and
        // the size of the new list are checked first.
        if (status != 0 || j.Work_Atoms.Atom_Count != j.Atoms.Atom_Count) {
            fail("Error allocating the atom list");
            return false;
        }
        // The model is isotropic, as the form shows it: an anisotropic atom of a file enters
        // with its B (a CIF's 8 pi^2 U_iso_or_equiv), its tensor left out.
        for (int i = 1; i <= j.Atoms.Atom_Count; ++i) {
            j.Work_Atoms.Atoms(i) = j.Atoms.Atoms(i);
            j.Work_Atoms.Atoms(i).Thermal_Type = "isotr";
        }
    }
    // A coordinate no structure factor can take (the phases become whole turns of an int), from
    // the job or from a supercell's random shifts.
    if (const std::string fault = quarnel::Structure_Number_Fault(*cell, j.Work_Atoms);
        !fault.empty()) {
        fail(fault);
        return false;
    }
    // The estimate divided by the group's multiplicity falls short for high symmetry, where
    // reflections on axes and planes have fewer equivalents, and a full list drops reflections
    // without a word: the list gets room for every lattice point of the sphere.
    int nref = quarnel::Estimate_Reflection_Count(c.Stl_Max, cell->Volume);
    quarnel::Gen_Reflection_List_Alloc(*cell, *group, true, 0.0f, c.Stl_Max, "s", nref,
                                       j.Reflections);
    const bool neutrons = c.Radiation == 1;
    // The scattering tables are prepared from Work_Atoms, so this must follow the building of the
    // model and precede the loop over reflections. Only the X-ray case needs the wavelength.
    if (neutrons)
        quarnel::Init_SF_Single_HKL(j.Work_Atoms, "NUC");
    else
        quarnel::Init_SF_Single_HKL(j.Work_Atoms, "XRA", c.Lambda);
    if (quarnel::StructureFactor_Error) {
        fail(quarnel::StructureFactor_Error_Text);
        return false;
    }
    for (int r = 1; r <= j.Reflections.Count; ++r) {
        quarnel::Reflection_Record& ref = j.Reflections.Reflections(r);
        float f2 = 0.0f;
        std::complex<float> F;
        quarnel::Calc_SF_Single_HKL("P", neutrons ? "N" : "X", ref.Hkl, ref.Sinthl * ref.Sinthl,
                                    j.Work_Atoms, *group, f2, nullptr, &F);
        // Sum_Pattern_Profiles reads Fc, so this loop has to finish first. A NaN here is not
        // caught at once but by the field check before writing.
        ref.Fc = std::sqrt(f2);
        ref.F_Real = F.real();
        ref.F_Imag = F.imag();
        ref.Phase = quarnel::Arctan2_Deg(F.imag(), F.real());
    }
    if (quarnel::StructureFactor_Error) {
        fail(quarnel::StructureFactor_Error_Text);
        return false;
    }
    // The scale is set anew on each run from the chosen cell, replacing whatever the block held.
    c.Scale = cell->Rec_Volume;
    Sum_Pattern_Profiles(c, j.Reflections, j.Pattern);
    if (quarnel::DiffPattern_Error) {
        fail(quarnel::DiffPattern_Error_Text);
        return false;
    }
    // Structure factors or intensities beyond the fields that write them (the reflection list's
    // f14.3 of |F|^2, the pattern file's f16.4), or beyond the range of a real (an occupancy of
    // 1e30, a Biso of -100 with a short wavelength) would be written as asterisks or NaN: the
    // pattern is refused, and no file is written.
    // Named with the job file's lines of what gives it: the atom of the largest scattering
    // bound (its occupancy times its Debye-Waller factor at the largest sin(theta)/lambda),
    // and for an intensity the widths too.
    int largest = 0;
    // Starting below zero lets the first atom win even with an occupancy of 0. On a tie the
    // earlier atom is kept.
    double bound = -1.0;
    for (int i = 1; i <= j.Atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = j.Atoms.Atoms(i);
        // A negative Biso makes the exponent positive; capping it at 700 keeps the exponential
        // within a double, which overflows near 710. The job's own atoms are used because their
        // labels are those found in the job file.
        const double b = std::fabs(double(a.Occ)) *
                         std::exp(std::min(-double(a.Biso) * c.Stl_Max * c.Stl_Max, 700.0));
        if (!(b <= bound)) bound = b, largest = i;
    }
    // Composes the refusal and always returns false, so the checks below can return its result
    // directly. Line places are added only if the job has source lines. For a file name without a
    // slash, rfind gives npos, and adding 1 wraps to 0, which keeps the whole name.
    const auto beyond = [&](const std::string& what, const std::string& field, bool widths) {
        std::string places;
        if (!j.Source.Lines.empty()) {
            std::vector<std::string> keys = {"SUPCEL"};
            if (widths) keys.insert(keys.end(), {"UVWX", "SIZE_LG"});
            places = Lines_Of_Keys(
                j.Source.Lines, keys,
                largest > 0 ? std::string(Trimmed(j.Atoms.Atoms(largest).Label)) : "");
        }
        fail("The calculated " + what + " is beyond what the field " + field +
             " of its file holds: an occupancy, a Biso, a width or a supercell of the job gives "
             "structure factors no file can hold; nothing was written" +
             (places.empty() ? std::string()
                             : " (the file " + j.Source.File.substr(j.Source.File.rfind('/') + 1) +
                                   places + ")"));
        return false;
    };
    for (int r = 1; r <= j.Reflections.Count; ++r) {
        const quarnel::Reflection_Record& ref = j.Reflections.Reflections(r);
        // The square sets the tightest limit: f14.3 holds values below 1e9, so an Fc above about
        // 31623 is refused although f14.5 alone would take it. The test is made whether or not the
        // reflection list is to be saved.
        if (!Fits_Field(ref.Fc, 14, 5) || !Fits_Field(ref.F_Real, 14, 5) ||
            !Fits_Field(ref.F_Imag, 14, 5) || !Fits_Field(ref.Fc * ref.Fc, 14, 3))
            return beyond("structure factor of reflection " +
                              std::string(quarnel::Trimmed_Both(
                                  rt::Format_Text("(3i4)", ref.Hkl(1), ref.Hkl(2), ref.Hkl(3)))),
                          "f14.5 or f14.3", false);
    }
    for (int i = 1; i <= j.Pattern.npts; ++i)
        if (!Fits_Field(j.Pattern.ycalc(i) + c.Background, 16, 4))
            return beyond("intensity at 2Theta " + quarnel::Shortest_Number_Text(j.Pattern.x(i)),
                          "f16.4", true);
    // The data file is complete before the listing is begun, so a failure of the listing leaves
    // the new data file in place.
    if (!write_data_file(j)) {
        fail("Error writing the file: " + j.Output_File);
        return false;
    }
    if (!write_listing(j)) {
        fail("Error writing the file: " + std::string(Trimmed(j.Code)) + ".powder");
        return false;
    }
    return true;
}

}  // namespace difrago
