// The symmetry of a phase whose operators the control file gives, as the listing shows it: the
// head, one line per operator with its symbol, rotation part and translation in the family of
// its Laue class, the moment matrices of a magnetic phase, the basis vectors and the kinds of
// the coefficients of basis functions, and what the time reversal of the centre says.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup/phase_report.h"
#include "setup_job.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

class Operators_From_File : public Setup_Job {
  protected:
    struct Op {
        int code;
        float t[3];
    };
    // Phase 1 of kind jbt with operators of its own (Isy isy), Laue class laue.
    static void Phase(int jbt, int isy, int laue, int cen, int magmat, const std::vector<Op>& ops) {
        auto& pf = Phase_Flags;
        pf.Nph = 1;
        pf.Jbt(1) = jbt;
        pf.Isy(1) = isy;
        pf.Laue(1) = laue;
        pf.Cen(1) = cen;
        pf.MagMat(1) = magmat;
        pf.Nsym(1) = static_cast<int>(ops.size());
        for (int k = 1; k <= pf.Nsym(1); ++k) {
            pf.Phase_Op_Rotation(1, k) = ops[k - 1].code;
            for (int i = 1; i <= 3; ++i) pf.Phase_Op_Translation(1, i, k) = ops[k - 1].t[i - 1];
        }
    }
    Lines Listed() {
        List_Phase_Symmetry(1, 7);
        return Listing();
    }
    static Lines Head(int numspg, int nmagr, int nsym, const std::string& treated) {
        char counts[64], multiplicity[80];
        std::snprintf(counts, sizeof counts, "  => NUMSPG:%3d NMAGR:%3d", numspg, nmagr);
        std::snprintf(multiplicity, sizeof multiplicity,
                      " -> The multiplicity of the general position is:%4d", nsym);
        return {"",
                " => Symmetry operators read from file",
                "",
                counts,
                "",
                multiplicity,
                " -> The structure is treated as" + treated,
                "",
                "  No.  IT   Symmetry symbol    Rotation part     Associated Translation"};
    }
};

// The cubic family: the ten-character rotation texts right-justified in fourteen columns.
TEST_F(Operators_From_File, ANuclearPhaseListsItsOperatorsInTheCubicFamily) {
    Phase(0, 1, 3, 1, 0, {{2, {0, 0, 0}}, {-2, {0.5f, 0, 0.5f}}, {5, {0, 0.25f, 0.75f}}});
    Lines want = Head(3, 0, 3, " non-centrosymmetric");
    want.insert(want.end(),
                {"   1: ( 2)   2 ( 0, 0, z) -->     (-x,-y, z) + {  0.0000  0.0000  0.0000}",
                 "   2: (26)   m ( x, y, 0) -->     ( x, y,-z) + {  0.5000  0.0000  0.5000}",
                 "   3: ( 5)  3+ ( x, x, x) -->     ( z, x, y) + {  0.0000  0.2500  0.7500}"});
    EXPECT_EQ(Listed(), want);
}

// The hexagonal family (Laue classes 8 to 12): codes from 25 on, fourteen-character rotation
// texts (a lone x stands at the left of its field, as in "-Dx   " of the matrices), and moment
// matrices in nineteen columns with their phases; the time reversal of the
// centre says the magnetic structure is not centrosymmetric.
TEST_F(Operators_From_File, AMagneticPhaseListsItsMomentMatricesInTheHexagonalFamily) {
    Phase(1, -1, 11, 2, 1, {{29, {0, 0, 0}}, {-28, {0, 0, 0.5f}}});
    auto& pf = Phase_Flags;
    pf.Mag_Op_Rotation(1, 1, 1) = 27;
    pf.Mag_Op_Phase(1, 1, 1) = 0.25f;
    pf.Mag_Op_Rotation(1, 1, 2) = 27;
    pf.Mag_Op_Phase(1, 1, 2) = -0.5f;
    pf.Phase_Op_Time_Reversal(1, 3) = -1;
    Lines want = Head(11, 1, 2, " centrosymmetric    ");
    want.insert(want.end(),
                {"   1: ( 5)  6- ( 0, 0, z) --> (   y,-x+y, z) + {  0.0000  0.0000  0.0000}",
                 "      ( 1): (-Mx+My,-Mx   , Mz) MPhas:       0.2500",
                 "   2: (16)   m ( x, y, 0) --> ( x  ,   y,-z) + {  0.0000  0.0000  0.5000}",
                 "      ( 1): (-Mx+My,-Mx   , Mz) MPhas:      -0.5000", "",
                 " => The magnetic structure is non-centrosymmetric", ""});
    EXPECT_EQ(Listed(), want);
}

// Basis functions: six vectors a line, the rest on a second line after 26 blanks, the
// imaginary parts when the representation is complex, then the kind of each coefficient.
TEST_F(Operators_From_File, BasisFunctionsListTheirVectorsSixALineAndTheKindsOfTheirCoefficients) {
    Phase(1, -2, 3, 2, -1, {{2, {0, 0, 0}}});
    auto& pf = Phase_Flags;
    pf.N_Bas(1) = 8;
    for (int j = 1; j <= 8; ++j) {
        pf.Basis_Real(1, j, 1, 1) = 0.125f * j;
        pf.Basis_Imag(3, j, 1, 1) = -0.5f;
        pf.Basis_Coeff_Kind(1, j) = j % 2;
    }
    pf.Phase_Op_Time_Reversal(1, 2) = 1;
    const auto vector = [](const std::string& x, const std::string& z) {
        return "(" + x + "  0.0000" + z + ") ";
    };
    std::string real = "   Basis Vectors (Real) : ", real2(26, ' ');
    std::string imag = "   Basis Vectors (Imag) : ", imag2(26, ' ');
    const char* x[8] = {"  0.1250", "  0.2500", "  0.3750", "  0.5000",
                        "  0.6250", "  0.7500", "  0.8750", "  1.0000"};
    for (int j = 0; j < 8; ++j) {
        (j < 6 ? real : real2) += vector(x[j], "  0.0000");
        (j < 6 ? imag : imag2) += vector("  0.0000", " -0.5000");
    }
    Lines want = Head(3, -1, 1, " centrosymmetric    ");
    want.insert(want.end(),
                {"   1: ( 2)   2 ( 0, 0, z) -->     (-x,-y, z) + {  0.0000  0.0000  0.0000}", real,
                 real2, imag, imag2, "",
                 " => Real(0)-Imaginary(1) indicators of basis functions coefficients",
                 "      C1:1,  C2:0,  C3:1,  C4:0,  C5:1,  C6:0,  C7:1,  C8:0,", "",
                 " => The magnetic structure is centrosymmetric", ""});
    EXPECT_EQ(Listed(), want);
}

}  // namespace
