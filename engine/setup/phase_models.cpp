// The size and strain broadening models and the hkl-dependent peak-shift model of a phase in a
// pattern: what each model number means, with its parameters, axes and hkl conditions.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

using Block = std::vector<std::string_view>;

// Shared closing line of the description blocks for size models 15 to 22.
constexpr std::string_view Harmonics_Source =
    "    (symmetrised harmonics: M. Jarvinen, J. Appl. Cryst. 26, 525-531 (1993))";

// Maps a size model number to its descriptive text. The blocks are function-local statics, built
// on the first call, so the returned reference stays valid for the rest of the run. A number
// without a text gets the empty block, which lets callers write the result without testing it.
const Block& size_block(int m) {
    static const Block none;
    // One text serves the models -9 to -2. They differ in how many hkl conditions they carry, and
    // those are listed separately by List_Size_Strain_Models.
    static const Block antiphase = {
        " =>  Broadening of Bragg reflections according to the expressions: ",
        "     HL(size) =  SZ * (0.360/pi^2)*Lambda/CosTheta   (TwoTheta space)",
        "     HL(size) =  SZ * (2.0/pi) d^5* Dtt1 *1.E-03     (T.O.F.   space)",
        "     HL(size) =  SZ * 0.5* Dtt1/d        *1.E-03     (Energy   space)",
        "     SZ is the refined parameter for reflections with hkl satisfying the ",
        "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
        "     The presence of this type of broadening is typical of antiphase domains ",
        ""};
    // The position in this array is the model number minus one, so an entry inserted in the middle
    // would shift the text of every later model. New entries belong at the end, together with a
    // wider range in the test below.
    static const Block blocks[] = {
        // 1 .. 22
        {" => Platelet-like size effect: Lorentzian FWHM",
         "    modeled as HL*cos(theta)=Y + e cos(Phi), Y is the isotropic part",
         "    e is the anisotropic component and Phi=[hkl]^[uvw]"},
        {" => Only 00L reflections are broadened by size"},
        {" => Only 0K0 reflections are broadened by size"},
        {" => Only H00 reflections are broadened by size"},
        {" => Only HK0 reflections are broadened by size"},
        {" => Only H0L reflections are broadened by size"},
        {" => Only 0KL reflections are broadened by size"},
        {" => Only satellites are broadened by size effects"},
        {" => Only h=2n+1,k=2m+1 are broadened by size effects"},
        {" => Only (H0L) wiht H+L=2n are broadened by size effects"},
        {" => Only (HKL) with H<>K are broadened by size effects"},
        {" => Only (HKL) with h=2n+1 are broadened by size effects"},
        {" => Only (HKL) with h=2n, k=2n+1 are broadened by size effects"},
        {" => Only (HKL) with h=2n+1 or k=2m+1 and l=2n+1 are broadened by size effects"},
        {" => Lorentzian broadening for Monoclinic with b-axis up to",
         "    4th-order (Laue class: 2/m, only lorentzian comp.)",
         "    Ylm's: Y00,Y22+,Y22-,Y20,Y44+,Y44-,Y42+,Y42-,Y40", Harmonics_Source},
        {" => Trigonal Anisotropic Broadening using Spherical Harmonics up",
         "    to 6-th order (Laue class: -3 m, hexagonal setting, only lorentzian comp.) ",
         "    Ylm's up to 6th order:  Y00,Y20,Y40,Y43-,Y60,Y63-,Y66+ ", Harmonics_Source},
        {" => Cubic Anisotropic Broadening using Cubic Harmonics up",
         "    to 8-th order (only lorentzian comp.) ",
         "    Klm's up to 8th order:  K00, K41, K61, K62, K81 ",
         "    K62 =0 for Laue class m -3 m (SPG:207-230)      ",
         "    No restrictions for Laue class m -3  (SPG:195-206)", Harmonics_Source},
        {" => Orthorhombic Anisotropic Broadening using Spherical Harmonics up",
         "    to 4-th order (Laue class: mmm, SPG:16-74, only lorentzian comp.)",
         "    Ylm's up to 4th order: Y00,Y20,Y22+,Y40,Y42+,Y44+ ", Harmonics_Source},
        {" => Hexagonal Anisotropic Broadening using Spherical Harmonics up",
         "    to 6-th order (only lorentzian comp.) ",
         "    Ylm's up to 6th order:  Y00, Y20, Y40, Y60, Y66+, Y66- ",
         "    Y66- =0 for Laue class 6/mmm (SPG:177-194)      ",
         "    No restrictions for Laue class 6/m  (SPG:168-176)", Harmonics_Source},
        {" => Trigonal Anisotropic Broadening using Spherical Harmonics up to 4-th order",
         "    (Laue class -3, SPG: 143-148, hexagonal setting, only lorentzian comp.) ",
         "    Ylm's up to 4th order:  Y00, Y20, Y40, Y43-, Y43+  ", Harmonics_Source},
        {" => Tetragonal Anisotropic Broadening using Spherical Harmonics up",
         "    to 6-th order (only lorentzian comp.) ",
         "    Ylm's up to 6th order:  Y00, Y20, Y40, Y44+, Y44-, Y60, Y64+, Y64-",
         "    Y44-=0 & Y64=0 for Laue class 4/mmm (SPG:89-142)      ",
         "    No restrictions for Laue class 4/m  (SPG:75-88)", Harmonics_Source},
        {" => Triclinic Anisotropic Broadening using Spherical Harmonics up",
         "    to 2-th order (only lorentzian comp.) ",
         "    Ylm s up to 2th order:  Y00, Y20, Y21+, Y21-, Y22+, Y22- ", Harmonics_Source},
    };
    // Counterpart of the platelet text in the first entry above: the anisotropic part follows
    // sin(Phi) instead of cos(Phi), and the model number is -1 instead of 1.
    static const Block needle = {
        " => Needle-like size effect: Lorentzian FWHM",
        "    modeled as HL*cos(theta)=Y + e sin(Phi), Y is the isotropic part",
        "    e is the anisotropic component AND phi=[hkl]^[uvw]"};
    static const Block cu3au = {
        " => Only (HKL) of the same parity are free from broadening effects (Cu3Au-Antiphase "
        "Domains) "};
    // Model 17 reads blocks[16], the cubic harmonics. The range test has to match the length of
    // the array, since the index itself is not checked.
    if (m >= 1 && m <= 22) return blocks[m - 1];
    if (m == -1) return needle;
    // Model -1 has been taken by the needle text already, so this range starts at -2. The values
    // -10 to -13 match no test and fall through to the empty block.
    if (m >= -9 && m <= -2) return antiphase;
    if (m == -14) return cu3au;
    return none;
}

// Same scheme as size_block: the entry at index s - 1 describes strain model s, and the returned
// reference points to static storage. The order of the entries is tied to the callers as well,
// because List_Size_Strain_Models prints an axis for model 7, the uniaxial strain, by its number.
const Block& strain_block(int s) {
    static const Block none;
    static const Block blocks[] = {
        {" => Orth. strain in a tetragonal lattice ",
         "    Gaussian FWHM=2.0*P*e*ABS(H*H-K*K)/(a*a)/SQ",
         "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Strain along a-axis ", "    Gaussian FWHM=2.0*P*e*H*H/(a*a)/SQ",
         "         P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Strain along [110] in a monoclinic P112/m lattice ",
         "    Gaussian FWHM=P*e*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
         "               P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Strain along [1,1,0] and [1,-1,0] in a P112/m lattice ",
         "    Gaussian FWHM^2= D1^2 + D2^2,  where:",
         "      D1=P*e1*{(H+K)/(a*cos(gam/2))}^2/(2.SQ)",
         "      D2=P*e2*{(H-K)/(b*sin(gam/2))}^2/(2.SQ)",
         "      P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Strain along a and/or b in an orthorrombic lattice ",
         "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
         "       +2.corr(ab).sx.sy.(h/a)**2.(k/b)**2}/SQ.SQ ,  where:",
         "    the refined parameters are: sx,sy and corr(ab)",
         "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Strain along a, b and c in an orthorrombic lattice ",
         "    with corr(a,b) = corr(a,c) = -1 and corr(b,c)=0",
         "    Gaussian FWHM^2= 4.P^2.{sx**2.(h/a)**4 + sy**2.(k/b)**4 +",
         "       +sz**2.(l/c)**4}/SQ.SQ ,  where:", "    the refined parameters are: sx,sy and sz",
         "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Uniaxial strain along a direction [S1,S2,S3] ", "    Gaussian FWHM= P.E.cos(Phi)",
         "    where E is the refined parameter and Phi=[hkl]^[S1,S2,S3]",
         "    P = 180/pi*sqrt(8 Ln2) 1.E-03 tan(theta)", ""},
        {" => Strain adapted for hexagonal lattices   ",
         "    3 strain parameters corresponding to: ",
         "    Saa=Sigma(A), Scc=Sigma(C) and Cac=Correl(A,C)",
         "  ->    SQ = A (h^2+k^2+hk) + C l^2 = A m^2 + C l^2",
         "  -> Var(SQ)= Saa^2 m^4 + Scc^2 l^4 + 2 Saa Scc Cac m^2 l^2 ",
         " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}", ""},
        {" => Strain adapted for compounds LaNi5-like. Formula by:  ",
         "    (the published anisotropic-strain formula for LaNi5-type compounds)",
         "    Four param.: Gaussian FWHM=Sqrt(Sumj[S(j)]) tan(theta)",
         "    -> S(1) =                                   x   Par(1)",
         "    -> S(2) =  l^4             /(h^2+k^2+l^2)   x   Par(2)",
         "    -> S(3) = (h^2 k^2+k^2 l^2)/(h^2+k^2+l^2)   x   Par(3)",
         "    -> S(4) =  h^2 k^2         /(h^2+k^2+l^2)   x   Par(4)", ""},
        {" => Strain adapted for Orthogonal lattices   ",
         "    6 strain parameters corresponding to :",
         "    Saa=Sigma(A), Sbb, Scc, Cab, Cac and Cbc=Correl(B,C) ",
         "  ->     SQ = A h^2+ B k^2 + C l^2 ",
         "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + ",
         "              2 Saa Sbb Cab h^2 k^2 +", "              2 Saa Scc Cac h^2 l^2 +",
         "              2 Sbb Scc Cbc k^2 l^2 ",
         " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}", ""},
        {" => Strain in Monoclinic lattices (001-> 2-fold axis)",
         "    8 strain parameters corresponding to :",
         "    Saa=Sigma(A), Sbb, Scc, Sdd, Cab, Cac, Cbc, Ccd=Corr(C,D)",
         "  ->     SQ = A h^2+ B k^2 + C l^2  + D hk ",
         "  -> Var(SQ)= Saa^2 h^4 + Sbb^2 k^4 + Scc^2 l^4 + (Sdd hk)^2+",
         "              2 Saa Sbb Cab h^2 k^2 +", "              2 Saa Scc Cac h^2 l^2 +",
         "              2 Sbb Scc Cbc k^2 l^2 ", "              2 Scc Sdd Ccd h k l^2 ",
         " FW^2= Var(SQ)(P/SQ)^2 {P=180/pi*sqrt(8Ln2) 1.E-03 tan(theta)}", ""},
    };
    // The limit 11 is the number of entries above and has to grow with them. Zero, negative and
    // larger numbers give the empty block, so nothing is written for them.
    return s >= 1 && s <= 11 ? blocks[s - 1] : none;
}

// Writes one listing line per entry; an empty block writes nothing, which is how unknown model
// numbers pass silently.
void write_block(const Block& block) {
    for (const std::string_view line : block) List(line);
}

// Values (nf11.6) and codewords (nf11.4) of `count` slots from `first`.
void coefficient_rows(int f, int p, int first, int count) {
    // Builds both rows in one pass over the same slots. Values and codes use fields of equal
    // width, 11 characters, so each codeword stands under its value and under the column names
    // that the caller wrote just before.
    const auto& pp = Phase_Pattern_Params;
    std::string values, codes;
    // The slots run from first to first + count - 1: a start of 57 with a count of 3 lists 57, 58
    // and 59.
    for (int s = first; s < first + count; ++s) {
        Append_Field(values, Listing_Text("(f11.6)", pp.Phase_Param_Values(f, s, p)));
        Append_Field(codes, Listing_Text("(f11.4)", pp.Phase_Param_Codes(f, s, p)));
    }
    List(values);
    List(codes);
}

// Lists the refined harmonic coefficients of a size model together with their codewords. The model
// number m must lie between 15 and 22, because it indexes the tables directly; the caller makes
// that check.
void harmonic_table(int f, int p, int m) {
    // One table per harmonic model. The column names and the counts must agree, since a count
    // decides how many slots are printed under its line of names. A second line is used where the
    // coefficients do not fit on one, and a second_count of zero means there is none.
    struct Table {
        std::string_view lattice, names;
        int count;
        std::string_view second;
        int second_count;
    };
    // Entries follow the model numbers from 15 upwards, in the same lattice order as the harmonic
    // entries of size_block, so the two lists have to be changed together.
    static const Table tables[] = {
        {"    broadening for a monoclinic lattice (b-unique)",
         "    Y00        Y22+        Y22-       Y20         Y44+      Y44-", 6,
         "    Y42+       Y42-        Y40", 3},
        {"    broadening for a trigonal lattice (hexagonal setting)",
         "    Y00        Y20         Y40        Y43-        Y60       Y63       Y66+",
         7,
         {},
         0},
        {"    broadening for a cubic lattice",
         "    K00        K41         K61        K62         K81 ",
         5,
         {},
         0},
        {"    broadening for an orthorhombic lattice ",
         "    Y00        Y20         Y22+       Y40         Y42+      Y44+",
         6,
         {},
         0},
        {"    broadening for a hexagonal lattice ",
         "    Y00        Y20         Y40        Y60         Y66+      Y66-",
         6,
         {},
         0},
        {"    broadening for a trigonal lattice (hexagonal setting)",
         "    Y00        Y20         Y40        Y43+        Y43- ",
         5,
         {},
         0},
        {"    broadening for a tetragonal lattice ",
         "    Y00        Y20         Y40        Y44+        Y44-      Y60", 6,
         "    Y64+       Y64-", 2},
        {"    broadening for a triclinic lattice ",
         "    Y00        Y20         Y21+       Y21-        Y22+      Y22-",
         6,
         {},
         0},
    };
    // Model 15 takes the first entry, the monoclinic one, and model 22 the eighth and last, the
    // triclinic one.
    const Table& t = tables[m - 15];
    // Only model 17 is expanded in cubic harmonics, with the K names; the other seven use the Y
    // names.
    List(m == 17 ? " => Coefficients of Cubic Harmonics for anisotropic size "
                 : " => Coefficients of Spherical Harmonics for anisotropic size ");
    List(t.lattice);
    List(t.names);
    // The coefficients of all these models start at parameter slot 51, so the same slots change
    // their meaning with the model number.
    coefficient_rows(f, p, 51, t.count);
    if (t.second_count > 0) {
        List(t.second);
        // The second row carries on where the first stopped. For the monoclinic table the first
        // row covers slots 51 to 56 and this one 57 to 59, nine coefficients in all.
        coefficient_rows(f, p, 51 + t.count, t.second_count);
    }
}

}  // namespace

// Gives code outside this file access to the size texts; a number without a text writes nothing.
void Describe_Size_Model(int m) {
    write_block(size_block(m));
}

// The same access for the strain texts, with the same silence for numbers outside 1 to 11.
void Describe_Strain_Model(int s) {
    write_block(strain_block(s));
}

// Writes the size part first and then the strain part for phase f. The model numbers, axes and hkl
// conditions belong to the phase alone, while the refined values and codewords are also taken per
// pattern p. A model number of zero skips its part altogether.
void List_Size_Strain_Models(int f, int p) {
    const auto& pf = Phase_Flags;
    const auto& pp = Phase_Pattern_Params;
    const int m = pf.Size_Model(f);
    if (m != 0) {
        List_F("(a,i2,a,/)", " => The ", m, "th model for size is used");
        Describe_Size_Model(m);
        // The sign separates variants of a model, so the tests below use either the absolute value
        // or the signed number, depending on whether both variants share the same data.
        const int a = std::abs(m);
        // Platelet (1) and needle (-1) use the same stored vector, hence one line for both.
        if (a == 1) {
            List_F("(a,3f8.4,/)", " => Platelet(1) or Needle(-1) axis: ", pf.Platelet_Vector(f, 1),
                   pf.Platelet_Vector(f, 2), pf.Platelet_Vector(f, 3));
        } else if (m >= -9 && m <= -2) {
            List(
                " => Size-Broadening hkl-conditions and corresponding size parameter (p=1000/D): ");
            // The absolute model number is also the number of conditions: -3 lists three of them.
            // The cap keeps the index inside the condition arrays, whatever the model number asks
            // for.
            for (int j = 1; j <= std::min(a, Max_Size_Conditions); ++j) {
                // The indices 1 to 5 are n1 to n5 of the condition n1.H + n2.K + n3.L = n4.n + n5.
                // The values 1, 0, 0, 2, 1 therefore select reflections with odd H.
                const auto n = [&](int k) { return pf.Size_Condition_Values(f, k, j); };
                // Each condition has its own size parameter in consecutive slots. The minus one
                // compensates for j starting at 1, so the first condition uses LorSiz itself and
                // the third LorSiz + 2.
                List_F("(3x,5(f6.2,a),a,f12.5,a,f10.3,a,3i3)", n(1), " H + ", n(2), " K + ", n(3),
                       " L = ", n(4), " n +/- ", n(5), " ; ",
                       "   Size-param:", pp.Phase_Param_Values(f, phase_slot::LorSiz - 1 + j, p),
                       "  Code: ", pp.Phase_Param_Codes(f, phase_slot::LorSiz - 1 + j, p),
                       "  Additional condition:", pf.Size_Condition_Indices(f, 1, j),
                       pf.Size_Condition_Indices(f, 2, j), pf.Size_Condition_Indices(f, 3, j));
            }
        } else if (a >= 15 && a <= 22) {
            // The absolute value is passed, which satisfies the 15 to 22 range that harmonic_table
            // relies on for its index.
            harmonic_table(f, p, a);
        }
    }
    const int s = pf.Strain_Model(f);
    // The numbered strain model is described only while Str is zero; with any other Str this part
    // is left out even if a model number is set.
    if (pf.Str(f) == 0 && s != 0) {
        List_F("(a,i2,a,/)", " => The ", s, "th model for strain is used");
        Describe_Strain_Model(s);
        // Model 7 is the uniaxial strain, the one strain text that refers to a direction
        // [S1,S2,S3], so its axis is printed here.
        if (s == 7)
            List_F("(a,3f8.4,/)", " => Microstrain axis: ", pf.Strain_Axial_Vector(f, 1),
                   pf.Strain_Axial_Vector(f, 2), pf.Strain_Axial_Vector(f, 3));
    }
}

// Describes the shift model of phase f and lists its parameters for pattern p. It is more than a
// listing step: for the models -10 to -2 it also recounts Shift_Zero_Conditions, which is why
// Phase_Flags is bound without const.
void Report_Peak_Shift_Model(int f, int p) {
    auto& pf = Phase_Flags;
    const auto& pp = Phase_Pattern_Params;
    const int mods = pf.ModS(f);
    // Leaves before anything is written or counted, so Shift_Zero_Conditions keeps its earlier
    // value for a phase without a shift model.
    if (mods == 0) return;
    List_F("(/,a,i2,a,/)", " => The ", mods, "th model for hkl-dependent Shift is used");
    // Both signs share this text; the sign of the model number chooses between the cosine law (1)
    // and the sine law (-1).
    static const Block uniaxial = {" => Uniaxial shifts along a direction [S1,S2,S3] ",
                                   "     Shift of Bragg reflections of the form: ",
                                   "             Shv = Shift1 * cos(Phi)    (Ishif= 1)",
                                   "          or Shv = Shift1 * sin(Phi)    (Ishif=-1)",
                                   "     Where Phi is the angle: between [hkl] and [S1,S2,S3]",
                                   ""};
    static const Block coefficients = {" =>  Shift of Bragg reflections of the form (Ishif= 2): ",
                                       "        Shv = coeff(hkl) * Shift1 * tan(theta)  ",
                                       "     Where coeff(hkl) is a user-given coefficient for each",
                                       "     reflection read in CODFILn.hkl", ""};
    static const Block selective = {
        " =>  Shifts of Bragg reflections according to the expressions: ",
        "        Shv =  Shift(i) * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
        "        Shv = -Shift(i) * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
        "        Shv =  Shift(i) * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
        "     Shift(i) is the refined parameter for reflections with hkl satisfying the ",
        "     conditions given below, of the form: n1.H+n2.K+n3.L = n4. n + n5",
        "     The presence of this type of shifts is typical of stacking and twin faults ",
        ""};
    // The count 6 + 15 in the text is the number of distinct products of h, k and l of degree two
    // and of degree four.
    static const Block general = {
        " =>  Shifts of Bragg reflections according to the expressions: ",
        "        Shv =  Shift * 2.0*d^2*tan(theta)*1.E-02   (TwoTheta space)",
        "        Shv = -Shift * d^3* Dtt1         *1.E-02   (T.O.F.   space)",
        "        Shv =  Shift * 0.5* Dtt1/d       *1.E-02   (Energy   space)",
        "     Shift is calculated according to a general expression of the form:",
        "     Shift = SUM(H+K+L=2){ D2_HKL h^H k^K l^L } + SUM(H+K+L=4){ D4_HKL h^H k^K l^L}",
        "     The refined parameters are the coefficients of the quadratic, D2_HKL,",
        "     and quartic, D4_HKL, forms. A maximum of 21 (6+15) parameters are refinable ",
        ""};
    // The ranges do not overlap, so the order of the tests is free. A number outside all of them,
    // such as 3 or -11, gets the message in the last branch, and the function still goes on to
    // list the parameters.
    if (mods == 1 || mods == -1)
        write_block(uniaxial);
    else if (mods == 2)
        write_block(coefficients);
    else if (mods >= -10 && mods <= -2)
        write_block(selective);
    else if ((mods >= 101 && mods <= 114) || mods == -102)
        write_block(general);
    else
        List_F("(a,i3)", " ==> Sorry, no shift model available! ", mods);
    // The three general shift parameters and, below them, their codewords are written for every
    // nonzero model, in fields of the same width so that the columns line up.
    List_F("(/,a,3f10.5)",
           " => Shift parameters: ", pp.Phase_Param_Values(f, phase_slot::Shift1, p),
           pp.Phase_Param_Values(f, phase_slot::Shift2, p),
           pp.Phase_Param_Values(f, phase_slot::Shift3, p));
    List_F("(a,3f10.5,/)", "              Codes : ", pp.Phase_Param_Codes(f, phase_slot::Shift1, p),
           pp.Phase_Param_Codes(f, phase_slot::Shift2, p),
           pp.Phase_Param_Codes(f, phase_slot::Shift3, p));
    // The uniaxial models are the ones that need a direction, and 1 and -1 read it from the same
    // place.
    if (std::abs(mods) == 1)
        List_F("(a,3f8.4,/)", " => Shift-cos(1) or Shift-sin(-1) axis: ", pf.Shift_Axis(f, 1),
               pf.Shift_Axis(f, 2), pf.Shift_Axis(f, 3));
    // The same range as the one that selected the text on conditional shifts above; the two tests
    // have to stay alike, since that text announces the conditions listed here.
    if (mods >= -10 && mods <= -2) {
        List(" => Shift conditions and shift parameters");
        // The count is built up in the loop, so it has to start from zero each time or repeated
        // calls for the same phase would add up.
        pf.Shift_Zero_Conditions(f) = 0;
        // As with the size models, the number of conditions is the negated model number: -4 lists
        // four, capped by the length of the arrays.
        for (int i = 1; i <= std::min(-mods, Max_Shift_Conditions); ++i) {
            const auto n = [&](int k) { return pf.Shift_Conditions(f, k, i); };
            // A condition whose H, K and L coefficients are all zero does not depend on the
            // reflection indices. Such conditions are counted for the phase but still listed like
            // the others.
            if (n(1) == 0 && n(2) == 0 && n(3) == 0) ++pf.Shift_Zero_Conditions(f);
            // Condition i pairs with slot Shf1 - 1 + i, so the first one uses Shf1 itself. The
            // five coefficients are written as integers here, unlike those of the size conditions,
            // which have two decimals.
            List_F("(1(3x,5(i3,a),a,f12.5,a,f10.3))", n(1), "H + ", n(2), "K + ", n(3),
                   "L = ", n(4), "n +/- ", n(5), " ; ",
                   "   Shift-param:", pp.Phase_Param_Values(f, phase_slot::Shf1 - 1 + i, p),
                   "  Code: ", pp.Phase_Param_Codes(f, phase_slot::Shf1 - 1 + i, p));
        }
    }
}

}  // namespace engine
