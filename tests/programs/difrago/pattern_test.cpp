// The pattern calculation without a window: the template job (SrTiO3) against hand-derived
// structure factors, peak positions and Lorentz factors, the data file's layout, the supercell
// against the sub cell, and the loss of intensity of uniformly shifted atoms.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <map>

#include "powder_job.h"
#include "powder_profiles.h"
#include "scattering/scattering_tables_elements.h"
#include "support/console_files.h"
#include "winkit/winkit.h"

namespace {

using namespace difrago;
using console_test::File_Lines;
using console_test::Scratch_Directory;
using console_test::Write_File;

struct Boxes {
    std::vector<winkit::Message_Box> seen;
    Boxes() {
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            seen.push_back(b);
            return 1;
        });
    }
    ~Boxes() { winkit::Set_Message_Box_Responder(nullptr); }
};

void Load_Template(const std::string& name = "SrTiO3_Template.qkf") {
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    ASSERT_TRUE(Write_Template_Keywords(name));
    Powder_Job.Input_File = name;
    Read_Job_File();
    ASSERT_EQ(Powder_Job.Command_State, 0);
}

float scattering_length(const char* symbol) {
    float b = 0.0f;
    quarnel::Lookup_Scattering_Length(symbol, b);
    return b;
}

// F(hkl) of SrTiO3 in P m -3 m (Sr 1/2 1/2 1/2, Ti 0 0 0, O 1/2 0 0 and its two images).
double SrTiO3_F(int h, int k, int l, double s2) {
    const double sr = scattering_length("Sr") * std::exp(-0.44 * s2);
    const double ti = scattering_length("Ti") * std::exp(-0.34 * s2);
    const double o = scattering_length("O") * std::exp(-0.53 * s2);
    auto sign = [](int n) { return n % 2 == 0 ? 1.0 : -1.0; };
    return sr * sign(h + k + l) + ti + o * (sign(h) + sign(k) + sign(l));
}

TEST(Powder_Pattern, TemplateJobPointsFileLayoutAndListing) {
    Scratch_Directory dir;
    Boxes boxes;
    Load_Template();
    EXPECT_EQ(Powder_Job.Code, "SrTiO3_Template");
    EXPECT_EQ(Powder_Job.Output_File, "SrTiO3_Template_powcalc.dat");
    EXPECT_EQ(Powder_Job.Calc.Radiation, 1);
    ASSERT_TRUE(Calculate_Powder_Pattern());
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_EQ(Powder_Job.Pattern.npts, 2781);
    // Every independent reflection of m-3m up to sin(75)/1.56: 0 < h2 + k2 + l2 <= 23, h >= k
    // >= l >= 0, counted by hand (23 of them).
    EXPECT_EQ(Powder_Job.Reflections.Count, 23);
    const auto lines = File_Lines("SrTiO3_Template_powcalc.dat");
    ASSERT_EQ(lines.size(), 2u + 348u);
    EXPECT_EQ(lines[0].substr(0, 1), "!");
    EXPECT_NE(lines[0].find("Powder diffraction pattern calculation for SrTiO3"), std::string::npos);
    EXPECT_EQ(lines[1], "    1.0000    0.0500  140.0000");
    EXPECT_EQ(lines[2].size(), 8u * 16u);
    EXPECT_EQ(lines.back().size(), 5u * 16u);
    // The background is added in the file, not in the pattern.
    EXPECT_NEAR(std::stof(lines[2].substr(0, 16)), Powder_Job.Pattern.ycalc(1) + 20.0f, 1e-3);
    const auto listing = File_Lines("SrTiO3_Template.powder");
    ASSERT_GT(listing.size(), 20u);
    EXPECT_EQ(listing[2], "              ------ PROGRAM: POWDER PATTERN CALCULATION  ------");
    bool neutron_line = false;
    for (const auto& l : listing) neutron_line |= l == " => CALCULATION OF NEUTRON POWDER DIFFRACTION PATTERN";
    EXPECT_TRUE(neutron_line);
}

TEST(Powder_Pattern, PeakPositionsAndAreasFollowStructureFactorsAndLorentzFactor) {
    Scratch_Directory dir;
    Boxes boxes;
    Load_Template();
    ASSERT_TRUE(Calculate_Powder_Pattern());
    const Powder_Calc_Block& c = Powder_Job.Calc;
    const quarnel::Diffraction_Pattern& p = Powder_Job.Pattern;
    const double a = 3.9, volume = a * a * a, lambda = c.Lambda;
    struct Peak {
        int h, k, l, m;
    };
    // Multiplicities of m-3m counted by hand.
    // Strong peaks only: next to the weak ones (110, 210, 211) the tails of strong neighbours
    // are a visible part of the area.
    const Peak peaks[] = {{1, 0, 0, 6}, {1, 1, 1, 8}, {2, 0, 0, 6}, {2, 2, 0, 12}, {3, 1, 1, 24}};
    for (const Peak& pk : peaks) {
        SCOPED_TRACE(std::to_string(pk.h) + std::to_string(pk.k) + std::to_string(pk.l));
        const double n2 = pk.h * pk.h + pk.k * pk.k + pk.l * pk.l;
        const double d = a / std::sqrt(n2), s = 0.5 / d;
        const double sint = lambda / (2.0 * d), cost = std::sqrt(1.0 - sint * sint);
        const double tth = 2.0 * std::asin(sint) * 180.0 / M_PI;
        // The template gives each atom its site multiplicity as occupancy, and the structure-
        // factor module sums every atom over all 48 operators: 48 times one cell's content.
        const double F = 48.0 * SrTiO3_F(pk.h, pk.k, pk.l, s * s);
        const double area = pk.m * F * F / volume * 0.5 / (cost * sint * sint);
        // Width and mixing of the peak, from the instrument and size parameters.
        const double tant = sint / cost, cw = lambda * 180.0 / M_PI;
        const double HG = std::sqrt(c.U * tant * tant + c.V * tant + c.W +
                                    std::pow(cw / c.Gauss_Size, 2) / (cost * cost));
        const double HL = cw / c.Lorentz_Size / cost + c.X * tant;
        float H = 0, eta = 0;
        TCH_Width_And_Mixing(float(HG), float(HL), H, eta);
        const double half = 8.0 * H;
        // The share of a pseudo-Voigt within +-half of its centre.
        const double inside = (1.0 - eta) * std::erf(2.0 * std::sqrt(std::log(2.0)) * half / H) +
                              eta * 2.0 / M_PI * std::atan(2.0 * half / H);
        double sum = 0.0;
        for (int i = 1; i <= p.npts; ++i)
            if (std::fabs(p.x(i) - tth) <= half) sum += p.ycalc(i);
        EXPECT_NEAR(sum * c.Two_Theta_Step / (area * inside), 1.0, 0.005);
        // The centre: the shift of a pseudo-Voigt of this width that fits the core best.
        const float par[2] = {H, eta};
        auto misfit = [&](double centre) {
            double num = 0.0, den = 0.0, yy = 0.0;
            for (int i = 1; i <= p.npts; ++i) {
                const double dx = p.x(i) - centre;
                if (std::fabs(dx) > 2.0 * H) continue;
                const double m = Calc_Pseudo_Voigt(float(dx), par);
                num += m * p.ycalc(i), den += m * m, yy += double(p.ycalc(i)) * p.ycalc(i);
            }
            return yy - num * num / den;
        };
        double lo = tth - 0.01, hi = tth + 0.01;
        for (int it = 0; it < 60; ++it) {
            const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
            (misfit(m1) < misfit(m2) ? hi : lo) = misfit(m1) < misfit(m2) ? m2 : m1;
        }
        EXPECT_NEAR(0.5 * (lo + hi), tth, 1e-4);
    }
}

// SrTiO3 as a CIF: the loader gives each atom its site fraction, so the sub cell and the
// supercell in P 1 count the same atoms.
const char* SrTiO3_CIF =
    "data_srtio3\n_cell_length_a 3.9\n_cell_length_b 3.9\n_cell_length_c 3.9\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'P m -3 m'\n"
    "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
    "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_B_iso_or_equiv\n"
    "Sr Sr 0.5 0.5 0.5 0.44\nTi Ti 0 0 0 0.34\nO O 0.5 0 0 0.53\n";

TEST(Powder_Pattern, SupercellWithoutDisplacementGivesTheSubcellPattern) {
    Scratch_Directory dir;
    Boxes boxes;
    Write_File("srtio3.cif", SrTiO3_CIF);
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Input_File = "srtio3.cif";
    Powder_Job.Code = "srtio3";
    Read_Job_File();
    ASSERT_EQ(Powder_Job.Command_State, 0);
    ASSERT_EQ(Powder_Job.Atoms.Atom_Count, 3);
    Powder_Job.Output_File = "srtio3_powcalc.dat";
    Powder_Job.Calc.Two_Theta_Max = 80.0f;
    ASSERT_TRUE(Calculate_Powder_Pattern());
    const quarnel::Diffraction_Pattern sub = Powder_Job.Pattern;
    Powder_Job.Supercell_On = true;
    Powder_Job.Supercell_Dims = quarnel::IVec3{2, 2, 2};
    Powder_Job.Box_Side = 0.0f;
    ASSERT_TRUE(Calculate_Powder_Pattern());
    EXPECT_EQ(Powder_Job.Work_Atoms.Atom_Count, 8 * 5);
    EXPECT_EQ(Powder_Job.Work_Atoms.Atoms(1).Occ, 1.0f);
    const quarnel::Diffraction_Pattern& super = Powder_Job.Pattern;
    ASSERT_EQ(super.npts, sub.npts);
    // |F|^2 grows with the square of the number of cells, the scale falls with their volume:
    // the same pattern, eight times as strong.
    float peak = 0.0f;
    for (int i = 1; i <= sub.npts; ++i) peak = std::max(peak, sub.ycalc(i));
    for (int i = 1; i <= sub.npts; ++i)
        ASSERT_NEAR(super.ycalc(i), 8.0f * sub.ycalc(i), 2e-4f * 8.0f * peak) << i;
}

TEST(Powder_Pattern, SupercellLabelsAndImages) {
    Scratch_Directory dir;
    Boxes boxes;
    Write_File("sr.qkf",
               "Title  one Sr in F m -3 m\nCell 6.0 6.0 6.0 90 90 90\nSpgr F m -3 m\n"
               "Jobtype   X-rays\nLambda 1.5406\nPattern 10.0 0.05 40.0\n"
               "SupCel    2   2   2    Y\nRandomB 0.0\nAtom Sr Sr 0 0 0 0.5 0.5\n");
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Input_File = "sr";
    Read_Job_File();
    ASSERT_EQ(Powder_Job.Command_State, 0);
    EXPECT_EQ(Powder_Job.Input_File, "sr.qkf");
    EXPECT_TRUE(Powder_Job.Supercell_On);
    EXPECT_TRUE(Powder_Job.Save_Atom_List);
    EXPECT_EQ(Powder_Job.Calc.Radiation, 0);
    Powder_Job.Output_File = "sr_powcalc.dat";
    Powder_Job.Code = "sr";
    ASSERT_TRUE(Calculate_Powder_Pattern());
    const quarnel::Atom_List_Record& w = Powder_Job.Work_Atoms;
    ASSERT_EQ(w.Atom_Count, 32);
    EXPECT_EQ(w.Atoms(1).Label, "Sr_000000");
    EXPECT_EQ(w.Atoms(32).Label, "Sr_010101");
    EXPECT_EQ(w.Atoms(32).Occ, 1.0f);
    // Without displacement each atom sits on its image in the supercell: (i + x) / 2.
    for (int n = 1; n <= 32; ++n)
        for (int k = 1; k <= 3; ++k) {
            const float f = w.Atoms(n).Position(k) * 2.0f;
            EXPECT_NEAR(f * 2.0f, std::round(f * 2.0f), 1e-5f);
        }
}

TEST(Powder_Pattern, UniformShiftsLowerSubcellReflectionsBySincSquared) {
    Scratch_Directory dir;
    Boxes boxes;
    Load_Template();
    Powder_Job.Calc.Two_Theta_Max = 50.0f;
    Powder_Job.Supercell_On = true;
    Powder_Job.Supercell_Dims = quarnel::IVec3{6, 6, 6};
    Powder_Job.Box_Side = 0.0f;
    ASSERT_TRUE(Calculate_Powder_Pattern());
    auto family_f2 = [](int h) {
        // (6h 0 0) and its two images, whichever sign the list keeps.
        std::map<std::array<int, 3>, float> f2;
        const quarnel::Reflection_List_Record& r = Powder_Job.Reflections;
        for (int i = 1; i <= r.Count; ++i) {
            const auto& x = r.Reflections(i);
            f2[{std::abs(x.Hkl(1)), std::abs(x.Hkl(2)), std::abs(x.Hkl(3))}] = x.Fc * x.Fc;
        }
        const int H = 6 * h;
        return (f2[{H, 0, 0}] + f2[{0, H, 0}] + f2[{0, 0, H}]) / 3.0f;
    };
    const float ideal1 = family_f2(1), ideal2 = family_f2(2);
    ASSERT_GT(ideal1, 0.0f);
    const float s = 1.0f;
    Powder_Job.Box_Side = s;
    Set_Supercell_Seed(20261229);
    ASSERT_TRUE(Calculate_Powder_Pattern());
    for (int h : {1, 2}) {
        const double x = M_PI * h * s / 3.9;
        const double expected = std::pow(std::sin(x) / x, 2);
        const double ratio = family_f2(h) / (h == 1 ? ideal1 : ideal2);
        // About 3 % (h = 1) and 6 % (h = 2) scatter of 1080 random shifts.
        EXPECT_NEAR(ratio / expected, 1.0, h == 1 ? 0.08 : 0.16) << h;
    }
}

TEST(Powder_Pattern, RefusedRangesAndReflectionsAtBackscattering) {
    Scratch_Directory dir;
    Boxes boxes;
    Load_Template();
    struct Range {
        float min, step, max;
    };
    for (const Range r : {Range{10, 0.05f, 10}, Range{20, 0.05f, 10}, Range{1, 0, 140},
                          Range{1, -0.1f, 140}}) {
        Powder_Job.Calc.Two_Theta_Min = r.min;
        Powder_Job.Calc.Two_Theta_Step = r.step;
        Powder_Job.Calc.Two_Theta_Max = r.max;
        boxes.seen.clear();
        EXPECT_FALSE(Calculate_Powder_Pattern());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].title, "Error Message");
        EXPECT_FALSE(std::filesystem::exists("SrTiO3_Template_powcalc.dat"));
        Powder_Job.Command_State = 0;
    }
    // Up to 179.9 degrees, sin(theta) / lambda reaches 1 / lambda, where cos(theta) is 0.
    Powder_Job.Calc.Two_Theta_Min = 100.0f;
    Powder_Job.Calc.Two_Theta_Step = 0.05f;
    Powder_Job.Calc.Two_Theta_Max = 179.9f;
    Powder_Job.Calc.Lambda = 3.9f;  // 2theta of (200) is exactly 180 degrees
    ASSERT_TRUE(Calculate_Powder_Pattern());
    for (int i = 1; i <= Powder_Job.Pattern.npts; ++i)
        ASSERT_TRUE(std::isfinite(Powder_Job.Pattern.ycalc(i))) << i;
}

// Numbers that no pattern calculation can take, whether the form or a file gave them: a range
// of more points than a pattern takes (8e8 points for a step of 1e-7, a count beyond an int for
// 1e-45), an atom coordinate beyond 1000 cells, a supercell box that throws the atoms that far.
// Each is refused with its message, and the data file and listing of the run before stay byte
// for byte.
TEST(Powder_Pattern, NumbersNoCalculationCanTakeLeaveTheEarlierFiles) {
    Scratch_Directory dir;
    Boxes boxes;
    Load_Template();
    ASSERT_TRUE(Calculate_Powder_Pattern());
    const std::string data = console_test::Read_File("SrTiO3_Template_powcalc.dat");
    const std::string listing = console_test::Read_File("SrTiO3_Template.powder");
    ASSERT_FALSE(data.empty());
    const Powder_Job_Record good = Powder_Job;
    const struct {
        const char* what;
        std::function<void(Powder_Job_Record&)> change;
        std::string message;
    } cases[] = {
        {"step 1e-7", [](auto& j) { j.Calc.Two_Theta_Step = 1.0e-7f; },
         "The 2Theta range over its step gives more than 1000000 points!"},
        {"step 1e-45", [](auto& j) { j.Calc.Two_Theta_Step = 1.0e-45f; },
         "The 2Theta range over its step gives more than 1000000 points!"},
        {"coordinate 2147483648", [](auto& j) { j.Atoms.Atoms(1).Position(1) = 2147483648.0f; },
         "Atom Sr: a coordinate is not a finite number of at most 1000 in magnitude"},
        {"supercell box 1e30",
         [](auto& j) {
             j.Supercell_On = true;
             j.Supercell_Dims = quarnel::IVec3{1, 1, 1};
             j.Box_Side = 1.0e30f;
         },
         "The box side 1e+30 of the supercell shifts its atoms by more than a hundred cell "
         "edges"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Powder_Job = good;
        c.change(Powder_Job);
        boxes.seen.clear();
        EXPECT_FALSE(Calculate_Powder_Pattern());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_NE(boxes.seen[0].text.find(c.message), std::string::npos) << boxes.seen[0].text;
        EXPECT_EQ(Powder_Job.Command_State, 1);
        EXPECT_TRUE(console_test::Read_File("SrTiO3_Template_powcalc.dat") == data);
        EXPECT_TRUE(console_test::Read_File("SrTiO3_Template.powder") == listing);
    }
}

TEST(Powder_Pattern, TitleSizesAndBlankCode) {
    Scratch_Directory dir;
    Boxes boxes;
    Load_Template();
    Powder_Job.Calc.Title = std::string(139, 'T') + "E";
    Powder_Job.Calc.Two_Theta_Max = 30.0f;
    Powder_Job.Code.clear();
    ASSERT_TRUE(Calculate_Powder_Pattern());
    // 140 characters, a blank, " => lambda,Ls,Gs: " and 3 numbers of 7: the 180 of the record.
    EXPECT_EQ(Powder_Job.Pattern.title.size(), 180u);
    EXPECT_EQ(Powder_Job.Pattern.title.substr(140), "  => lambda,Ls,Gs:  1.5600 4900.0 4900.0");
    EXPECT_TRUE(std::filesystem::exists(".powder"));
    Powder_Job.Calc.Title = "short";
    Powder_Job.Calc.Lorentz_Size = 100000.0f;
    ASSERT_TRUE(Calculate_Powder_Pattern());
    // A size too wide for its field is written whole.
    EXPECT_EQ(File_Lines(Powder_Job.Output_File)[0],
              "!short  => lambda,Ls,Gs:  1.5600 100000.0 4900.0");
}

}  // namespace

// A CIF whose atoms are anisotropic, with U_iso_or_equiv: the job takes B = 8 pi^2 U_iso_or_equiv
// (the isotropic model's displacement of each atom), and its pattern lies below the one of B = 0
// at every point, by the Debye-Waller factor exp(-2 B s^2) of each reflection.
TEST(Powder_Pattern, An_Anisotropic_CIF_Atom_Takes_Its_Equivalent_B) {
    Scratch_Directory dir;
    Boxes boxes;
    Write_File("nacl.cif",
               "data_nacl\n_cell_length_a 5.6402(1)\n_cell_length_b 5.6402(1)\n"
               "_cell_length_c 5.6402(1)\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
               "_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n"
               "_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
               "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n"
               "_atom_site_adp_type\nNa1 Na 0 0 0 0.0213(4) Uani\nCl1 Cl 0.5 0.5 0.5 0.0187(2) Uani\n"
               "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
               "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
               "_atom_site_aniso_U_23\nNa1 0.0213 0.0213 0.0213 0 0 0\n"
               "Cl1 0.0187 0.0187 0.0187 0 0 0\n");
    Powder_Job = Powder_Job_Record{};
    Set_Default_Job();
    Powder_Job.Input_File = "nacl.cif";
    Powder_Job.Code = "nacl";
    Powder_Job.Output_File = "nacl_powcalc.dat";
    Read_Job_File();
    ASSERT_EQ(Powder_Job.Command_State, 0);
    ASSERT_EQ(Powder_Job.Atoms.Atom_Count, 2);
    const double eight_pi2 = 8.0 * std::acos(-1.0) * std::acos(-1.0);
    EXPECT_NEAR(Powder_Job.Atoms.Atoms(1).Biso, eight_pi2 * 0.0213, 1e-4);
    EXPECT_NEAR(Powder_Job.Atoms.Atoms(2).Biso, eight_pi2 * 0.0187, 1e-4);
    ASSERT_TRUE(Calculate_Powder_Pattern()) << (boxes.seen.empty() ? "" : boxes.seen[0].text);
    const quarnel::Diffraction_Pattern with_b = Powder_Job.Pattern;
    for (int i = 1; i <= Powder_Job.Atoms.Atom_Count; ++i) Powder_Job.Atoms.Atoms(i).Biso = 0.0f;
    ASSERT_TRUE(Calculate_Powder_Pattern());
    const quarnel::Diffraction_Pattern& without = Powder_Job.Pattern;
    ASSERT_EQ(with_b.npts, without.npts);
    double sum_b = 0, sum_0 = 0;
    for (int i = 1; i <= with_b.npts; ++i) {
        EXPECT_LE(with_b.ycalc(i), without.ycalc(i) * (1 + 1e-5) + 1e-6) << i;
        sum_b += with_b.ycalc(i);
        sum_0 += without.ycalc(i);
    }
    EXPECT_LT(sum_b, 0.9 * sum_0);
    EXPECT_TRUE(boxes.seen.empty());
}
