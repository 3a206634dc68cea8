/*
 * Runs VARY, FIX and EQUAL directives over magnetic atoms and domain populations, then carries the
 * refined parameters back into them and prints the report. Magnetic_Job holds the items, while the
 * parameter vector and the error state are global, so each test resets the parser before it builds
 * a job. Successive Read calls on one job build on each other: a later line sees the codes set by
 * the earlier ones. An atom is refined on its last propagation vector, number Num_Kvec.
 */
#include "refcodes/refcodes_magnetic.h"

#include <gtest/gtest.h>

#include "refcodes/parser_state.h"
#include "support/console_files.h"

namespace quarnel {
namespace {

using refcodes::Magnetic_Atom_List_Record;
using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// Three atoms and two domains whose values tell their own indices. The Cartesian real part of atom
// i, component j, vector k is i + 0.1j + 0.01k, so 1.21 is y of Fe1 on vector 1. The spherical one
// is 10i + j + 0.1k, so 21.2 is the first component of Fe2 on vector 2. Imaginary parts are the
// same with a minus sign.
struct Magnetic_Job {
    Magnetic_Atom_List_Record atoms;
    Magnetic_Domain_Record domains;
    Magnetic_Job() {
        const char* labels[] = {"Fe1", "Fe2", "Mn1234x"};
        atoms.Atom_Count = 3;
        atoms.Atoms.resize(3);
        for (int i = 1; i <= 3; ++i) {
            auto& a = atoms.Atoms(i);
            a.Label = labels[i - 1];
            a.Num_Kvec = i == 2 ? 2 : 1;
            for (int j = 1; j <= 3; ++j)
                for (int k = 1; k <= 2; ++k) {
                    a.Fourier_Re(j, k) = 1.0f * i + 0.1f * j + 0.01f * k;
                    a.Fourier_Im(j, k) = -1.0f * i - 0.1f * j - 0.01f * k;
                    a.Fourier_Re_Sph(j, k) = 10.0f * i + j + 0.1f * k;
                    a.Fourier_Im_Sph(j, k) = -10.0f * i - j - 0.1f * k;
                }
            // Coefficients and phase are filled only for the last vector, the one the directives
            // work on. Coefficient 2 is 1.0.
            for (int c = 1; c <= 12; ++c) a.Basis_Coeff(c, a.Num_Kvec) = 0.5f * c;
            a.Mag_Phase(a.Num_Kvec) = 0.25f;
        }
        domains.N_Domains = 2;
        domains.Chirality = true;
        // The first index picks one of two labels of a domain, the second the domain: dom2b is (2,
        // 2), and its population code sits at the same indices.
        domains.Domain_Label(1, 1) = "dom1";
        domains.Domain_Label(2, 1) = "dom1b";
        domains.Domain_Label(1, 2) = "dom2";
        domains.Domain_Label(2, 2) = "dom2b";
        domains.Population(1, 1) = 0.6f;
        domains.Population(1, 2) = 0.4f;
    }
    void Read(std::initializer_list<std::string> texts) {
        const File_Lines lines = Lines(texts);
        Read_Magnetic_Directives(lines, 1, lines.Number_Of_Lines, atoms, domains);
    }
};

TEST(MagneticDirectives, VaryComponentsByOptionAndByCodeName) {
    Reset_Parser(40);
    Magnetic_Job job;
    // The repeated line finds its three components already refined and adds no entry.
    job.Read({"vary rxyz Fe1", "vary rxyz Fe1"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Refinable, 3);
    EXPECT_EQ(Param_Name(1), "Rx_Fe1");
    EXPECT_EQ(Param_Name(3), "Rz_Fe1");
    EXPECT_FLOAT_EQ(Param_Value(2), 1.0f + 0.2f + 0.01f);
    EXPECT_EQ(Param_Atom(3), 1);
    // Fe2 works on its second propagation vector.
    job.Read({"vary RXYZ Fe1 ixyz Fe2 -1 1 0.05 1", "vary Rm_Fe2 0 5 0.1", "vary C2_Fe1 2.5"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    ASSERT_EQ(Num_Refinable, 8);
    EXPECT_EQ(Param_Name(4), "Ix_Fe2");
    EXPECT_FLOAT_EQ(Param_Value(4), -2.0f - 0.1f - 0.02f);
    EXPECT_FLOAT_EQ(Param_Bounds(1, 4), -1);
    EXPECT_FLOAT_EQ(Param_Bounds(3, 6), 0.05f);
    EXPECT_EQ(Param_Boundary(6), 1);
    EXPECT_EQ(Param_Name(7), "Rm_Fe2");
    EXPECT_FLOAT_EQ(Param_Value(7), 20.0f + 1 + 0.2f);
    EXPECT_FLOAT_EQ(Param_Bounds(2, 7), 5);
    EXPECT_EQ(job.atoms.Atoms(2).Fourier_Re_Code(1, 2), 7);
    EXPECT_EQ(job.atoms.Atoms(2).Fourier_Re_Code(1, 1), 0);
    EXPECT_EQ(Param_Name(8), "C2_Fe1");
    EXPECT_FLOAT_EQ(Param_Bounds(1, 8), 2.5f);
    EXPECT_FLOAT_EQ(Param_Bounds(2, 8), 2.5f);
    // The spherical modulus shares the code of the first real component.
    job.Read({"fix Rx_Fe2", " vary Iz_Fe1", "!vary Iz_Fe1"});
    // Fixing Rx_Fe2 releases entry 7, made as Rm_Fe2, and C2_Fe1 drops from 8 to 7. The line that
    // starts with a blank and the one that starts with an exclamation mark are both passed over,
    // so Iz_Fe1 stays fixed.
    EXPECT_EQ(Num_Refinable, 7);
    EXPECT_EQ(job.atoms.Atoms(2).Fourier_Re_Code(1, 2), 0);
    EXPECT_EQ(job.atoms.Atoms(1).Basis_Coeff_Code(2, 1), 7);
}

TEST(MagneticDirectives, DomainsAndTheirEqualRelation) {
    Reset_Parser(40);
    Magnetic_Job job;
    // The moments take 1 to 3 and the populations 4 to 6 in the order named, whatever the case of
    // the label. EQUAL then releases dom2b, number 5, and dom2 moves down from 6 to 5.
    job.Read({"vary rxyz Fe1", "vary magd Dom1 dom2b dom2", "EQUAL dom1 dom2b 0.5"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Num_Refinable, 5);
    EXPECT_EQ(Param_Name(4), "dom1");
    EXPECT_FLOAT_EQ(Param_Value(4), 0.6f);
    // No numbers were given, so these are the limits a population gets by default. Atom number 0
    // marks a parameter that belongs to no atom.
    EXPECT_FLOAT_EQ(Param_Bounds(2, 4), 1.0f);
    EXPECT_FLOAT_EQ(Param_Bounds(3, 4), 0.01f);
    EXPECT_EQ(Param_Boundary(4), 1);
    EXPECT_EQ(Param_Atom(4), 0);
    EXPECT_EQ(Param_Name(5), "dom2");
    EXPECT_EQ(job.domains.Population_Code(2, 2), 4);
    EXPECT_EQ(job.domains.Population_Mult(2, 2), 0.5f);
    EXPECT_EQ(Num_Constraints, 1);
    // A release renumbers the moments and the populations that share the vector.
    job.Read({"fix rxyz Fe1"});
    EXPECT_EQ(Num_Refinable, 2);
    EXPECT_EQ(job.domains.Population_Code(1, 1), 1);
    EXPECT_EQ(job.domains.Population_Code(1, 2), 2);
    EXPECT_EQ(Param_Name(1), "dom1");
}

TEST(MagneticDirectives, EqualReleasesTheTargetAndRenumbers) {
    Reset_Parser(40);
    Magnetic_Job job;
    // The first name is the father, the next one the target. Rx_Fe2 gives up entry 4 and takes
    // code 1 with multiplier -1; Ry_Fe2 then falls from 5 to 4 and the phase from 7 to 6.
    job.Read({"vary rxyz Fe1 Fe2", "vary MagPh_Fe1", "equal Rx_Fe1 Rx_Fe2 -1"});
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    EXPECT_EQ(Num_Refinable, 6);
    EXPECT_EQ(Num_Constraints, 1);
    const auto& fe2 = job.atoms.Atoms(2);
    EXPECT_EQ(fe2.Fourier_Re_Code(1, 2), 1);
    EXPECT_EQ(fe2.Fourier_Re_Mult(1, 2), -1.0f);
    EXPECT_EQ(fe2.Fourier_Re_Code(2, 2), 4);
    EXPECT_EQ(job.atoms.Atoms(1).Mag_Phase_Code(1), 6);
    EXPECT_EQ(Param_Name(6), "MagPh_Fe1");
}

// Each line must leave its exact message, the single entry made beforehand and no constraint. That
// entry, Rx_Fe1, gives the EQUAL cases a valid father, so those with a bad second name get as far
// as that name. Mn1234x is the label of the third atom, yet its seven characters are not matched.
TEST(MagneticDirectives, RefusedLines) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"equal Rx_Fe1", "EQUAL keyword needs two labels: Rx_Fe1"},
        {"equal Fe1 Rx_Fe2", "The name Fe1 does not fit any known code-name of Quarnel"},
        {"equal C10_Fe1 Rx_Fe2", "Incompatible Code-name for parameter name: C10_Fe1"},
        {"equal Ry_Fe2 Rx_Fe1", "No refinable parameter was selected for Ry_Fe2"},
        {"equal Rx_Fe1 Fe2", "No Quarnel code-name was found for Fe2"},
        {"equal Rx_Fe1 Q_Fe2", "Code-name not found for Q_Fe2"},
        {"vary rxyz Mn1234x", " Atom label not found for Mn1234x"},
        {"vary Q_Fe1", "Code-name not found for Q_Fe1"},
        {"vary Fe1", "Option not defined"},
        {"vary C10_Fe1", "Option Not defined by this type of variables"},
        {"fix C10_Fe1", "Option not defined for this type of variable"},
        {"vary rxyz 1 2 3 4 5", "Only numbers in 1 2 3 4 5"},
    };
    for (const Case& c : cases) {
        Reset_Parser(40);
        Magnetic_Job job;
        job.Read({"vary Rx_Fe1"});
        job.Read({c.line});
        EXPECT_TRUE(Code_Parser_Error) << c.line;
        EXPECT_EQ(Code_Parser_Error_Text, c.message);
        EXPECT_EQ(Num_Refinable, 1) << c.line;
        EXPECT_EQ(Num_Constraints, 0) << c.line;
    }
}

TEST(MagneticDirectives, ApplyInEitherFrameAndReport) {
    Reset_Parser(40);
    Magnetic_Job job;
    job.Read({"vary Rx_Fe1 Iy_Fe1 C2_Fe1", "vary magd dom2"});
    ASSERT_EQ(Num_Refinable, 4);
    // Different shifts and deviations per entry show which one reached which item: Rx_Fe1 is 1,
    // Iy_Fe1 2, C2_Fe1 3 and dom2 4.
    for (int n = 1; n <= 4; ++n) {
        Param_Shift(n) = 0.5f * n;
        Param_Std(n) = 0.01f * n;
    }
    Magnetic_Symmetry_Record spherical{"Spherical_Frame"};
    auto& fe1 = job.atoms.Atoms(1);
    // Without a mode argument the shifts are added to the present values. The frame name decides
    // which set of components receives them: here 11.1 becomes 11.6 and the Cartesian 1.11 stays.
    Apply_State_To_Atoms(job.atoms, spherical, job.domains);
    EXPECT_FALSE(Code_Parser_Error);
    EXPECT_FLOAT_EQ(fe1.Fourier_Re_Sph(1, 1), 11.1f + 0.5f);
    EXPECT_FLOAT_EQ(fe1.Fourier_Re(1, 1), 1.11f);
    EXPECT_FLOAT_EQ(fe1.Fourier_Im_Sph(2, 1), -12.1f + 1.0f);
    EXPECT_FLOAT_EQ(fe1.Fourier_Re_Sph_Std(1, 1), 0.01f);
    EXPECT_FLOAT_EQ(fe1.Basis_Coeff(2, 1), 1.0f + 1.5f);
    // The sum 2.4 is stored as it is; applying a shift does not cut it to a bound.
    EXPECT_FLOAT_EQ(job.domains.Population(1, 2), 0.4f + 2.0f);
    EXPECT_FLOAT_EQ(job.domains.Population_Std(1, 2), 0.04f);
    Param_Value(1) = 3.0f;
    // Mode v copies the vector's value in place of adding a shift. With a default symmetry record
    // it goes to the Cartesian component, and the spherical one keeps its 11.6.
    Apply_State_To_Atoms(job.atoms, Magnetic_Symmetry_Record{}, job.domains, "v");
    EXPECT_FLOAT_EQ(fe1.Fourier_Re(1, 1), 3.0f);
    EXPECT_FLOAT_EQ(fe1.Fourier_Re_Sph(1, 1), 11.6f);
    // Another mode: no value, only the deviations of phases, coefficients and populations.
    fe1.Fourier_Re_Std(1, 1) = 9.0f;
    Param_Std(3) = 0.07f;
    Apply_State_To_Atoms(job.atoms, Magnetic_Symmetry_Record{}, job.domains, "x");
    EXPECT_FLOAT_EQ(fe1.Fourier_Re_Std(1, 1), 9.0f);
    EXPECT_FLOAT_EQ(fe1.Basis_Coeff_Std(2, 1), 0.07f);
    console_test::Console_Capture out;
    Write_Refinable_Parameters(job.atoms, job.domains, spherical);
    const std::vector<std::string> lines = out.lines();
    ASSERT_EQ(lines.size(), 9u);
    // The report names components by the frame: entry 1, made as Rx_Fe1, is listed as Rm_Fe1, and
    // Iy_Fe1 as Iphi_Fe1.
    EXPECT_EQ(lines[5].substr(0, 10), "    Rm_Fe1");
    EXPECT_EQ(lines[6].substr(0, 12), "    Iphi_Fe1");
    EXPECT_EQ(lines[7].substr(0, 10), "    C2_Fe1");
    EXPECT_EQ(lines[8].substr(0, 8), "    dom2");
    EXPECT_EQ(lines[8].substr(26, 4), "dom2");
}

}  // namespace
}  // namespace quarnel
