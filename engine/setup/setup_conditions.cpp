// The head of the listing: the data files and their shares, the title, the conditions of each
// pattern with the description blocks chosen by its codes, the global linear restraints, and the
// headers of the symmetry and run-summary files.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/setup/setup_files.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_services.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// The numerical peak shapes are read once per run, by the first pattern that uses them.
bool shapes_read = false;
// The axial-divergence tables are set up once per process.
bool axial_tables_ready = false;

// Describe_Profile_Function comes here for functions 7 and 12, and Ready_Axial_Asym_Tables gives
// other files a way in, so several patterns may ask for the tables. The flag makes each call after
// the first return at once.
void ready_axial_tables() {
    if (axial_tables_ready) return;
    Init_Axial_Asym_Tables();
    axial_tables_ready = true;
}

// Cry switches the whole run to integrated intensities, while Int_Flag does so for one pattern.
// With Cry = 0 and Int_Flag(p) set, the pattern counts as integrated here but still goes through
// pattern_description, which stops after its weights.
bool integrated(int p) {
    return Run_Controls.Cry != 0 || Pattern_Block.Int_Flag(p);
}

// The sign of the job code separates variants of one radiation: 1 and -1 are both neutrons, and -1
// adds the time-of-flight line. Codes 2 and 3 write nothing here, because
// Describe_Calculation_And_Geometry writes their lines later.
void data_kind_heading(int p) {
    auto& pb = Pattern_Block;
    const int job = pb.Job(p);
    switch (job) {
        case 0:
            List_And_Sum(
                integrated(p)
                    ? " => Refinement/Calculation of X-ray integrated intensity data (Laue or "
                      "Monochromatic)"
                    : " => Global Refinement of X-ray powder diffraction data");
            // This flag is more than a by-product of the heading:
            // Describe_Calculation_And_Geometry tests it before it writes the geometry line, so
            // for job 0 this function has to run first.
            pb.Xray_Flag(p) = 1;
            if (pb.Uni(p) == 2) List_And_Sum(" => Energy Dispersive X-ray data");
            break;
        case 1:
        case -1:
            List_And_Sum(integrated(p)
                             ? " => Refinement/Calculation of Neutron integrated intensity(Laue "
                               "or monochromatic) data or Flipping Ratios"
                             : " => Global Refinement of neutron powder data ");
            if (job < 0) List_And_Sum(" => Neutron Time-Of-Flight data");
            break;
        case 4:
        case -4:
            List_And_Sum(Run_Controls.Cry != 0
                             ? " => Refinement/Calculation of Electron Diffraction integrated "
                               "intensity data"
                             : " => Global Refinement of Electron diffraction data ");
            if (job < 0) List_And_Sum(" => Calculation of Electron Diffraction structure factors");
            break;
        default:
            break;
    }
}

// The coefficients are stored in the order a, b, c, d, e, f. The profile formula has no c or e, so
// elements 3 and 5 are skipped and the four columns show elements 1, 2, 4 and 6.
void shelx_profile_weights(int p) {
    const auto& w = Point_Arrays.WGHT(p).Coefficients;
    List(" => SHELX-like weights: w = 1 / [ variance(yobs) + (a*P)^2 + b*P + d ]");
    List("    with P = f*max(0,yobs)+(1-f)*ycal");
    List_F("(/,a)", "    User=gigen weighting coefficients:   a        b        d        f");
    List_F("(a,4f9.4)", "    WGHT                            ", w(1), w(2), w(4), w(6));
}

// Here the six elements are shown: c shapes the factor q and e scales the sin(theta)/lambda term.
// The value f shares P between observation and calculation: with f = 1/3, Fo^2 = 90 and Fc^2 = 60,
// P is 30 + 40 = 70. A negative Fo^2 counts as zero in P.
void shelx_integrated_weights(int p) {
    const auto& w = Point_Arrays.WGHT(p).Coefficients;
    List(
        " => SHELX-like weights: w = q / [ variance(Fo^2) + (a*P)^2 + b*P + d + "
        "e*sin(theta)/Lambda ]");
    List("    with P = f*max(0,Fo^2)+(1-f)*Fc^2");
    List("    q=exp[c*(sin(theta)/lambda)^2] if c is positive");
    List("    q=1-exp[c*(sin(theta)/lambda)^2] if c is negative");
    List_F(
        "(/,a)",
        "    User=gigen weighting coefficients:   a        b        c        d        e        f");
    List_F("(a,6f9.4)", "    WGHT                            ", w(1), w(2), w(3), w(4), w(5), w(6));
}

// The same Iwg code can name a different scheme for integrated data and for a profile: code 2 is
// unit weights for a profile but a modified variance for reflections. An unlisted code is
// described as conventional weights, as 0 is. Only the description is written; no weight is
// computed here.
void weighting_scheme(int p) {
    const bool integ = integrated(p);
    switch (Pattern_Block.Iwg(p)) {
        case 0:
            List(" => Conventional weights: w=1.0/Variance(yobs)");
            break;
        case 1:
            List(integ ? " => Same weights for all reflections will be applied, using average "
                         "variance"
                       : " => Maximum Likelihood weighting scheme ( w=1/(calculated variance) )");
            break;
        case 2:
            // By the listed formula, a variance of 4 with GobsH = GcalH = 30 gains 0.2*(30+60)/3 =
            // 6, so the weight drops from 0.25 to 0.1.
            List(integ ? " => Modified weights: w(H)=1.0/(Variance(GobsH)+0.2*(GobsH+2GcalH)/3)"
                       : " => Unit weights will be applied");
            break;
        case 3:
            if (integ)
                shelx_integrated_weights(p);
            else
                shelx_profile_weights(p);
            break;
        default:
            List(" => Conventional weights: w=1.0/Variance(yobs)");
            break;
    }
}

// Write_Pattern_Conditions calls this only when Cry is 0. The blocks called from here do more than
// write text: the geometry block can set Xray_Flag, the background block can set Ppl, and the
// profile block can set up the axial tables. Removing or moving a call therefore changes state as
// well as the listing.
void pattern_description(int p) {
    const auto& pb = Pattern_Block;
    Describe_Calculation_And_Geometry(p);
    List_F("(a,/)", " => Title:" + std::string(Listed_Title()));
    // The size of Nsc is listed as the count, so -3 appears as 3. The run summary writes the same
    // field with its sign.
    List_F("(a,i4,/,a,i4,/,a,i4)", " => Number of phases: ", Phase_Flags.Nph,
           " => Number of excluded regions: ", pb.Nex(p),
           " => Number of scattering factors supplied: ", std::abs(pb.Nsc(p)));
    Describe_Preferred_Orientation(p);
    weighting_scheme(p);
    // For a pattern of integrated intensities the description ends with the weights. The state
    // that the later blocks change, Ppl = 2 for Fourier filtering and the axial tables, is then
    // left alone as well.
    if (pb.Int_Flag(p)) return;
    List(" => Asymmetry correction as in J.Appl.Cryst. 26,128(1993)");
    Describe_Background_Model(p);
    List_And_Sum_F("(a,i4,a)", " => The ", pb.Npr(p), "th default profile function was selected");
    Describe_Profile_Function(p);
}

// The seven lines that describe the axial-divergence asymmetry of the profile functions 7 and
// 12, with the published sources of the formulation and of the method.
void axial_divergence_lines() {
    List("    This function is convoluted with asymmetry due to axial ");
    List("    divergence as formulated by: ");
    List("    C.J. van Laar and W.B. Yelon, J. Appl. Cryst. 17, 47-54 (1984)");
    List("    and using the method of:");
    List("    L.W. Finger, D.E. Cox and A.P. Jephcoat, J. Appl. Cryst. 27, 892-900 (1994)");
    List("    The calculation is adapted from the authors' own profile routine, published in:");
    List("    L.W. Finger, D.E. Cox and A.P. Jephcoat, J. Appl. Cryst. 27, 892-900 (1994)");
}

}  // namespace

// A leading COMM, matched in capitals only, is dropped and the text after it is kept as it stands:
// "COMM Sample A" gives " Sample A" with its blank. A title shorter than four characters cannot
// match, so substr(4) never starts past the end. The result is a view, which the callers in this
// file copy into a string before they join or format it.
std::string_view Listed_Title() {
    const std::string_view title = quarnel::Trimmed(Run_Controls.Job_Title);
    if (title.substr(0, 4) == "COMM") return title.substr(4);
    return title;
}

void Write_Data_File_Lines() {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        std::string name(quarnel::Trimmed(Run_File_Names(p)));
        // A blank name becomes a single space and the extension is added in either case, so a
        // pattern without a name still gets its line and its share.
        if (name.empty()) name = " ";
        name += quarnel::Trimmed(Data_File_Extensions(p));
        // The t40 item starts the contribution text at column 40, which lines up the shares of
        // patterns whose names differ in length.
        const std::string line = Message_Line("(a,a,t40,a,f7.4)", " => DAT file code: ", name,
                                              " -> Relative contribution:", pb.W_PAT(p));
        List_And_Sum(line);
    }
}

void Write_Title_Line() {
    // The title goes to the summary alone here. The listing receives it from pattern_description,
    // once for each pattern described there.
    Sum(" => Title:" + std::string(Listed_Title()));
}

// Files are read and Background_From_File is set before the first line about the pattern is
// written. data_kind_heading must then run before pattern_description, because it sets the
// Xray_Flag that the geometry block tests.
void Write_Pattern_Conditions(int p) {
    auto& pb = Pattern_Block;
    if (pb.Npr(p) == 8 && !shapes_read) {
        Read_Numerical_Profile();
        shapes_read = true;
    }
    if (pb.Cor(p) != 0) Read_Intensity_Corrections(p);
    const int nba = pb.Nba(p);
    const bool negative = pb.Nba_Sign(p) < 0;
    // Nba holds the size of the background code and Nba_Sign its sign, so both are needed. Code 1
    // means a file, but -1 means Debye-like and polynomial functions. Codes -2 and -3 also take
    // the background from a file, whereas 2 and 3 are counts of points to interpolate between.
    // Describe_Background_Model splits the codes in the same way, so the two must be changed
    // together.
    pb.Background_From_File(p) = (nba == 1 && !negative) || ((nba == 2 || nba == 3) && negative);
    List_And_Sum_F("(/,a,i3,/)", " ==> CONDITIONS OF THIS RUN FOR PATTERN No.:", p);
    data_kind_heading(p);
    if (pb.Cor(p) != 0) List_And_Sum(" => Intensities corrections in file *.cor");
    // With Cry set, the pattern gets no geometry, weighting, background or profile text, and the
    // state changes made by those blocks do not happen either.
    if (Run_Controls.Cry == 0) pattern_description(p);
}

void Write_Linear_Restraints() {
    const auto& rc = Run_Controls;
    List_F("(/,a,/)", " ==>  GLOBAL LINEAR RESTRAINTS");
    // The count is listed as given, while the loop below stops at N_LINC entries, so the heading
    // can announce more restraints than are written out.
    List_F("(a,i2,a)", " =>  A set of ", rc.NLI, " linear restraints have been provided:");
    for (int k = 1; k <= std::min(rc.NLI, N_LINC); ++k) {
        const auto& r = rc.Linear_Restraints(k);
        // The limit keeps the loop within ten terms and turns a negative count into none. The line
        // below still shows N_Terms as it was given.
        const int m = std::clamp(r.N_Terms, 0, 10);
        List_F("(a,a,a,i3,a)", "    Restraint named: ", quarnel::Padded(r.Identifier, 8), " with ",
               r.N_Terms, " coefficients");
        // The coefficients and the parameter numbers as given, each whole.
        std::string terms;
        // Each term brings its own trailing "+". Coefficients 1 and -1 on parameters 3 and 5 give
        // "1.0000 * Par(  3) + -1.0000 * Par(  5) +"; a negative coefficient keeps its sign after
        // the plus.
        for (int j = 1; j <= m; ++j)
            terms +=
                rt::Format_Text_Whole("(f8.4,a,i3,a)", r.Coeff(j), " * Par(", r.Param(j), ") +");
        terms = std::string(quarnel::Trimmed(terms));
        // The expression ends with an arrow in place of its last "+".
        if (!terms.empty()) {
            // The last "+" is overwritten and ">" added, so the example ends in "Par(  5) ->"
            // ahead of the value. The test for empty text matters because back() must not be
            // called on a restraint with no terms.
            terms.back() = '-';
            terms += '>';
        }
        List_Whole_F("(a,f10.5,a,f10.5)", terms, r.Value, "+/-", r.Sigma);
    }
}

void Reset_Condition_State() {
    // The next run must read its own peak shapes, so this flag is cleared. The axial flag is left
    // set, since those tables serve the whole process.
    shapes_read = false;
}

// ---------------------------------------------------------------------------------------------
// Description blocks

void Describe_Calculation_And_Geometry(int p) {
    auto& pb = Pattern_Block;
    // Job 2 is a calculated X-ray pattern. data_kind_heading sets no flag for it, so the flag is
    // set here, before the geometry test that depends on it.
    if (pb.Job(p) == 2) {
        pb.Xray_Flag(p) = 1;
        List(" => Pattern calculation, X-ray");
    }
    // The geometry line is written only for patterns flagged as X-ray, whatever Ilo holds for the
    // others. An Ilo code outside -2 to 3 adds no line.
    if (pb.Xray_Flag(p) == 1) {
        switch (pb.Ilo(p)) {
            case 0:
                List_And_Sum("    Bragg-Brentano(X-rays) or Debye-Scherrer geometry(Neutrons)");
                break;
            case -1:
                List_And_Sum("    Lorentz-Polarisation not applied: profile LP-corrected");
                break;
            case 1:
                List_And_Sum("    Flat plate with PSD");
                break;
            case 2:
                List_And_Sum("    Transmission Geometry (Flat Sample)");
                break;
            case -2:
                List_And_Sum("    Debye-Scherrer Geometry (X-rays)");
                break;
            case 3:
                List_And_Sum("    Synchrotron Debye-Scherrer Geometry");
                break;
            default:
                break;
        }
    }
    // Only units 1 to 4 are named. Any other code, such as the 10 of integrated-intensity sets,
    // passes without a line.
    switch (pb.Uni(p)) {
        case 1:
            List_And_Sum(" => Abcisa variable is T.O.F. in microsecs");
            break;
        case 2:
            List_And_Sum(" => Abcisa variable is Energy in Kev");
            break;
        case 3:
            List_And_Sum(" => Abcisa variable is Q in recipr. Angstr");
            break;
        case 4:
            List_And_Sum(" => Abcisa variable is S in recipr. Angstr");
            break;
        default:
            break;
    }
    // The sign is dropped so that -1 and -4 are judged like 1 and 4. A code of 5 or -5 reaches the
    // stop warning, but only after the lines above have been written.
    const int job = std::abs(pb.Job(p));
    if (job == 3) List(" => Pattern calculation, Neutrons");
    if (job > 4) Show_Stop_Warning(" Invalid JOBTYP ", 1);
}

void Describe_Preferred_Orientation(int p) {
    switch (Pattern_Block.Nor(p)) {
        case 1:
            List(" => March-Dollase model for preferred orientation");
            break;
        case 2:
            List(" => Multi-axial March-Dollase model for preferred orientation");
            break;
        case 3:
            List(" => Multi-axial March-Dollase-Wright model for preferred orientation");
            break;
        default:
            break;
    }
}

// The code is read in three steps: zero is a refined polynomial, a non-negative sign means a file
// or linear interpolation, and a negative sign selects a model by number. Beyond the named models
// the number is a count of points again: 20 means linear interpolation between 20 points, and -20
// means cubic splines through 20 points.
void Describe_Background_Model(int p) {
    auto& pb = Pattern_Block;
    const int nba = pb.Nba(p);
    if (nba == 0) {
        List(" => Background refined by polynomial function");
        return;
    }
    if (pb.Nba_Sign(p) >= 0) {
        if (nba == 1)
            List(" => Background read from file");
        else
            List_F("(a,i4,a)", " => Background linearly interpolated between the ", nba,
                   " points given");
        return;
    }
    switch (nba) {
        case 1:
            List(" => Background refined by Debye-like and Polynomial functions");
            break;
        case 2:
            List(" => Background adjusted by Fourier filtering ");
            // Describing the filter also sets the pattern's Ppl to 2, replacing whatever it held.
            // A run summary header written after this shows the new value in its IPL column.
            pb.Ppl(p) = 2;
            break;
        case 3:
            List(" => Background adjusted by 12-terms polynomial function ");
            break;
        case 4:
            List(" => Background adjusted by 12/18-terms cosine Fourier series ");
            break;
        case 5:
            List(" => Background adjusted by 24-terms Chebychev polynomials ");
            break;
        default:
            List_F("(a,i4,a)", " => Background interpolated by cubic splines between the ", nba,
                   " points given");
            break;
    }
}

// A function number without a case here adds nothing to the line that pattern_description has just
// written with the number.
void Describe_Profile_Function(int p) {
    switch (Pattern_Block.Npr(p)) {
        case 4:
            List(" => Tripled pseudo-Voigt function (ETA unique)");
            // The three weights X, 1-X-Y and Y add up to 1, so splitting the peak into copies at
            // -D, 0 and +D keeps its total area.
            List("      p4(x) = X*pV(x-D) + (1-X-Y)*pV(x) + Y*pV(x+D) ");
            List("          D = Shp1*tan(theta)      ");
            List("      pV(x) = ETA*L(x)+(1-ETA)*G(x)");
            break;
        case 5:
            List(" => Pseudo-Voigt function (ETA variable)");
            List("                 X-parameter correspond to: ETA=ETA0+X*2theta");
            List("                       pV(x)= ETA*L(x)+(1-ETA)*G(x)");
            break;
        case 6:
            List(" => Normalized Pearson VII (m exponent variable)");
            List("                 X and Y parameters correspond to:");
            // As listed, X = 0.1 and Y = 0.01 at 2theta = 50 add 100*0.1/50 = 0.2 and
            // 10000*0.01/2500 = 0.04 to m0. Both terms fade as the angle grows.
            List("                m=m0+100*X/2theta+10000*Y/2theta**2 ");
            break;
        case 7:
            if (Pattern_Block.Uni(p) == 1) {
                List(" => T-C-H Pseudo-Voigt function for Time-of-flight");
                List("    This function is supposedly appropriate for pulse-shaping TOF machines ");
            } else {
                List(" => T-C-H Pseudo-Voigt function ");
                axial_divergence_lines();
            }
            List("");
            // This stands after both branches, so the tables are set up for time-of-flight data
            // too, although that text does not mention axial divergence.
            ready_axial_tables();
            break;
        case 8:
            List(" => Numerical profile provided by user in file GLOBAL.SHP");
            break;
        case 9:
        case 10:
            List(" => T.O.F Profile Function #1 ");
            List("    Decay double Exponential convoluted with pseudo-Voigt:");
            List("    Omega(DT) = (1-eta)N {Exp(u).Erfc(y)+ Exp(v).Erfc(z)} +  ");
            List("                2N eta/pi{-Im[Exp(p)E1(p)]-Im[Exp(q)E1(q)]}  ");
            break;
        case 11:
            List(" => Split pseudo-Voigt function ");
            List("    For x<=0 eta and FWHM (H) are different than for x>0");
            // At x = 0 both L and G are 1, so either side gives 4/N and the two halves meet
            // without a step. N/4 is the summed area of the two halves, which makes the whole
            // function integrate to 1.
            List("     x<=0    pV(x)= {ETAl*L(x,Hl)+(1-ETAl)*G(x,Hl)}/(N/4)");
            List("     x>0     pV(x)= {ETAr*L(x,Hr)+(1-ETAr)*G(x,Hr)}/(N/4)");
            List("   L(x,H)=1/{1+4*(x/H)^2};  G(x,H)= exp{-4Ln2*(x/H)^2}");
            List("   N ={Hl*((pi-a)*ETAl+a)+Hr*((pi-a)*ETAr+a)}; a=sqrt(pi/Ln2)");
            break;
        case 12:
            List(" => Pseudo-Voigt function (ETA variable)");
            List("                 X-parameter correspond to: ETA=ETA0+X*2theta");
            List("                       pV(x)= ETA*L(x)+(1-ETA)*G(x)");
            axial_divergence_lines();
            List("");
            ready_axial_tables();
            break;
        case 13:
            List(" => T.O.F Profile Function #3 ");
            List("    Ikeda-Carpenter function convoluted with pseudo-Voigt:");
            List("    Omega(DT) =  (1+delta(t)*R) <*> TCH-Pseudo-Voigt  ");
            break;
        default:
            break;
    }
}

// Unlike data_kind_heading, this writes text only and sets no X-ray flag. Kinds other than 0, 1,
// -1 and 4 leave no line.
void Describe_Phase_Data_Kind(int jtyp) {
    switch (jtyp) {
        case 0:
            List_And_Sum("    X-ray diffraction data");
            break;
        case 1:
            List_And_Sum("    Neutron diffraction data");
            break;
        case -1:
            List_And_Sum("    Neutron T.O.F. diffraction data");
            break;
        case 4:
            List_And_Sum("    Electron diffraction data");
            break;
        default:
            break;
    }
}

void Ready_Axial_Asym_Tables() {
    // The helper is private to this file, so this is the way in for other callers. Repeated calls
    // cost only the flag test.
    ready_axial_tables();
}

// ---------------------------------------------------------------------------------------------
// Symmetry and run-summary files

void Open_Side_Files() {
    // Both files must be opened before Write_Side_File_Headers writes to their units. A file that
    // cannot be opened stops the run inside the helper. A Sym above 1 opens the symmetry file,
    // though only Sym = 1 gets the title header.
    if (Run_Controls.Sym > 0) Open_Run_File_Or_Stop(3, 1);
    if (Run_Controls.Rpa > 0) Open_Run_File_Or_Stop(4, 1);
}

namespace {

// The switches of the control file as they were given, each written whole: a value too wide
// for its column (a count the run takes of any size) widens it rather than turn to asterisks.
template <class... Args>
void Whole_F(int unit, std::string_view format, const Args&... items) {
    rt::Write_Formatted_Whole(unit, format, items...);
}

// Each REM line names the columns of the rows below it. GLB1, OUT1 and OUT2 each head two
// different blocks, so a row can be understood only from its nearest REM line. A column changed in
// a row needs the same change in that REM line.
void run_summary_header() {
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    const int npatt = Dimensions.Number_of_Patterns;
    const int u = Run_Summary_File;
    Line_F(u, "(a,a)", "TITL ", std::string(Listed_Title()));
    Line_F(u, "(a,a)", "FILES => ZID-file : ", std::string(quarnel::Trimmed(Run_File_Names(0))));
    std::vector<std::string> names;
    // Names are padded to one fixed width, so the name of each pattern starts at a predictable
    // column of the DAT-files line.
    for (int p = 1; p <= npatt; ++p)
        names.push_back(quarnel::Padded(Run_File_Names(p), Run_File_Name_Length));
    Line_F(u, "(a,20a)", "FILES => DAT-files: ", names);
    Line_F(u, "(a,a)", "DATE & TIME ", quarnel::Padded(Date_Time_Text, Date_Time_Text_Length));
    Line_F(u, "(a)", "REM   NPHASE    IDUM   IASG    NRELL   ICRYG ");
    Whole_F(u, "(a,5(i5,3x))", "GLB1 ", Phase_Flags.Nph, rc.Dum, rc.Ias, rc.Nre, rc.Cry);
    Line_F(u, "(a)", "REM   JOBTYP   NPROF  NBCKGD   NEXCRG   NSCAT   NORI");
    for (int p = 1; p <= npatt; ++p)
        Whole_F(u, "(a,6(i5,3x))", "GLB1 ", pb.Job(p), pb.Npr(p), pb.Nba(p), pb.Nex(p), pb.Nsc(p),
                pb.Nor(p));
    Line_F(u, "(a)", "REM    IWGT    ILOR   IRESO    ISTEP    IXUNIT  ICORR ");
    for (int p = 1; p <= npatt; ++p)
        Whole_F(u, "(a,6(i5,3x))", "GLB2 ", pb.Iwg(p), pb.Ilo(p), pb.Res(p), pb.Ste(p), pb.Uni(p),
                pb.Cor(p));
    Line_F(u, "(a,a)", "REM  ", " IOT   IPL   IPC   MAT   NXT  lst1  lst2  lst3  NLIN  PL_PRF");
    // These rows mix values of the pattern with values of the run: Mat, Zid and NLI are repeated
    // for each pattern, as Rpa, Sym and Sho are in the OUT2 rows below.
    for (int p = 1; p <= npatt; ++p)
        Whole_F(u, "(a,10(i4,2x))", "OUT1 ", pb.Ipr(p), pb.Ppl(p), pb.Ioc(p), rc.Mat, rc.Zid,
                pb.Ls1(p), pb.Ls2(p), pb.Ls3(p), rc.NLI, pb.Prf(p));
    Line_F(u, "(a,a)", "REM  ", " instr  JCIL  JSY  jlkh  jfou ISHOR ianaly");
    for (int p = 1; p <= npatt; ++p)
        Whole_F(u, "(a,7(i4,2x))", "OUT2 ", pb.Ins(p), rc.Rpa, rc.Sym, pb.Hkl(p), pb.Fou(p), rc.Sho,
                pb.Ana(p));
    Line_F(u, "(a)", "REM    MAT   NXT   NLIN  JCIL  JSY  ISHOR ");
    // From here the 17 switches of the two mixed blocks are written again, sorted by scope: six
    // for the run once, then six and five for each pattern. A switch added to the mixed rows
    // belongs in one of these as well.
    Whole_F(u, "(a,6(i4,2x))", "OUT1 ", rc.Mat, rc.Zid, rc.NLI, rc.Rpa, rc.Sym, rc.Sho);
    Line_F(u, "(a)", "REM    IOT   IPL   IPC  LST1  LST2  LST3  ");
    for (int p = 1; p <= npatt; ++p)
        Whole_F(u, "(a,10(i4,2x))", "OUT2 ", pb.Ipr(p), pb.Ppl(p), pb.Ioc(p), pb.Ls1(p), pb.Ls2(p),
                pb.Ls3(p));
    Line_F(u, "(a)", "REM  PL_PRF INSTR  JLKH JFOU  IANALY");
    for (int p = 1; p <= npatt; ++p)
        Whole_F(u, "(a,10(i4,2x))", "OUT3 ", pb.Prf(p), pb.Ins(p), pb.Hkl(p), pb.Fou(p), pb.Ana(p));
}

}  // namespace

void Write_Side_File_Headers() {
    List_F("(/,a,/)", " ==> INPUT/OUTPUT OPTIONS:");
    // The options heading goes to the listing in any case, while the two side files are written
    // only when their switches ask for it.
    if (Run_Controls.Sym == 1) Line_F(Symmetry_File, "(1x,a)", std::string(Listed_Title()));
    if (Run_Controls.Rpa > 0) run_summary_header();
}

}  // namespace engine
