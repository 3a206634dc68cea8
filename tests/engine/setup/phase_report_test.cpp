// The head of a phase section: heading, structure-plot file, the phase in each pattern (data
// kind, model description, magnetic domains and their file, profile function), the counts, and
// the propagation vectors with their equivalence to their opposites.

#include "engine/setup/phase_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/setup/phase_steps.h"
#include "setup_job.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
using namespace setup_test;
using Lines = std::vector<std::string>;

// Provides a phase that is complete enough for Write_Phase_Section to run, and cuts its output
// down to the part under test. SetUp fills the tables once; a test with several cases calls
// Prepare(1) and Fill again before each further run, changes single entries, and takes the lines
// from Head. The propagation vector tests build on the same phase.
class Phase_Head : public Setup_Job {
  protected:
    void SetUp() override {
        Setup_Job::SetUp();
        Fill();
    }
    // One triclinic phase in one pattern.
    void Fill() {
        // Kept apart from SetUp so that it can be repeated after Prepare(1) without running the
        // whole setup of the base class.
        Phase_Flags.Nph = 1;
        Phase_Flags.Phase_Name(1) = "A phase";
        Phase_Flags.Space_Group_Symbol(1) = "P -1";
        // Has to come before the next line, which copies the number of reduced operators out of
        // the record filled here.
        quarnel::Set_SpaceGroup("P -1", Phase_Flags.Phase_SpaceGroup(1));
        Phase_Flags.Nsym(1) = Phase_Flags.Phase_SpaceGroup(1).Num_Reduced_Ops;
        Pattern_Block.Job(1) = 1;
        // A contribution of 1 puts the phase into the pattern. With 0, as in the heading test, the
        // lines of the pattern are not written.
        Pattern_Block.Phase_Contribution(1, 1) = 1;
        // Equal to the Job of the pattern, so no line about a different job appears; the profile
        // function test changes it to -1 to get that line.
        Pattern_Block.Jtyp(1, 1) = 1;
        Pattern_Block.Phase_Npr(1, 1) = 7;
        Pattern_Block.Irf(1, 1) = 2;
    }
    // The lines of the phase section up to "Data for PHASE" (a phase of integrated intensities
    // stops the run at its reflections).
    Lines Head() {
        // The section runs inside Stop_Message because it may end in a stop. The listing written
        // up to that point is still there to be read.
        Stop_Message([] { Write_Phase_Section(1); });
        const Lines listing = Listing();
        const int end = Find_Line(listing, " =>-------> Data for PHASE: 1");
        // The + 1 keeps the marker line itself as the last entry, which the tests count on when
        // they compare or trim the end.
        return Lines(listing.begin(), listing.begin() + end + 1);
    }
};

TEST_F(Phase_Head, HeadingWithTheNameCutAtSeventyCharacters) {
    // Five characters more than the 70 that are kept; the six blanks in front of the name do not
    // count towards the limit.
    Phase_Flags.Phase_Name(1) = std::string(75, 'N');
    // Leaves out the pattern lines, so the blank and the marker follow directly on the closing
    // rule.
    Pattern_Block.Phase_Contribution(1, 1) = 0;
    const Lines rule = {" " + std::string(80, '-')};
    EXPECT_EQ(Head(), (Lines{rule[0], " => Phase  No. 1", "      " + std::string(70, 'N'), rule[0],
                             "", " =>-------> Data for PHASE: 1"}));
}

TEST_F(Phase_Head, ModelLinesOfEachKindOfPhaseAndTheirSummaryTwins) {
    // The summary is not a copy of the listing: it adds the phase number, joins or shortens the
    // helix lines and drops others. The modulated description of 15, for example, and the input
    // data line of -2 stand only in the listing, so a case carries both texts.
    const struct {
        int jbt, hel, layer, irf;
        Lines listing, summary;
    } cases[] = {
        {0,
         0,
         2,
         2,
         {" => Crystal Structure Refinement",
          " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional "},
         {" => Crystal Structure Refinement for phase: 1",
          " => Layered structure along b: y-coordinates in Angstroms trasformed to fractional for "
          "phase: 1"}},
        {-1,
         2,
         0,
         2,
         {" => Magnetic Structure Refinement (Spherical)",
          " => Multi Helical structure described in real space",
          "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be refined "
          "simultaneously)",
          "    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}",
          "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame "
          "(u,v,w)",
          "    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix"},
         {" => Magnetic Structure Refinement (Spherical) for phase: 1",
          " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, Phase  "
          "1"}},
        {15,
         0,
         0,
         2,
         {" => Modulated structure description",
          " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement"},
         {" => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement for phase: 1"}},
        {-10,
         1,
         0,
         -4,
         {" => Integrated intensities or Flipping Ratios as observations for phase:  1",
          "    Partial Structure Factors, Fp=A+iB, read from file",
          " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement",
          " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0",
          "    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )"},
         {" => Integrated intensities or Flipping Ratios as observations for phase:  1",
          "    Partial Structure Factors, Fp=A+iB, read from file",
          " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement for phase: "
          "1",
          " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0 1"}},
        {-2,
         0,
         0,
         0,
         {" => Profile Matching (fixed scale)", " => Input data if irf=2: F(H)^2"},
         {" => Profile Matching (fixed scale) for phase: 1"}},
        {6,
         0,
         0,
         3,
         {" => Structural model: Structure refinement in terms of amplitudes of symmetry modes",
          " => Reflection list & partial structure factors read from file"},
         {" => Structure refinement in terms of amplitudes of symmetry modes for phase: 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.jbt);
        Prepare(1);
        Fill();
        Phase_Flags.Jbt(1) = c.jbt;
        Phase_Flags.Hel(1) = c.hel;
        Phase_Flags.Layer_Kind(1) = c.layer;
        // Set to 1 beforehand so that the reset can be seen: only the case with Irf = -4 turns it
        // to 0.
        Phase_Flags.Str(1) = 1;
        Pattern_Block.Irf(1, 1) = c.irf;
        // Starts at 1 for the same reason; of the six cases only the profile matching one, -2,
        // clears it.
        Run_Controls.Profile_Matching_Flag = 1;
        const Lines head = Head();
        // Four heading lines and three closing lines make seven. With fewer, the range taken below
        // would have its end before its start.
        ASSERT_GE(head.size(), 7u);
        Lines expected = {" =>-------> Pattern#  1"};
        expected.insert(expected.end(), c.listing.begin(), c.listing.end());
        // Skips the rule, phase number, name and second rule at the front, and three closing
        // lines, the last of them the marker that Head keeps.
        EXPECT_EQ(Lines(head.begin() + 4, head.end() - 3), expected);
        Lines summary = {" =>-------> Pattern#  1"};
        summary.insert(summary.end(), c.summary.begin(), c.summary.end());
        const Lines written = Summary();
        // The summary goes on after the description, so only its beginning is compared; the size
        // is checked first to keep that range inside the vector.
        ASSERT_GE(written.size(), summary.size());
        EXPECT_EQ(Lines(written.begin(), written.begin() + summary.size()), summary);
        // The sign of Irf does not matter here: -4 has the absolute value 4 and gives 0, while 0,
        // 2 and 3 leave the 1 in place.
        EXPECT_EQ(Phase_Flags.Str(1), std::abs(c.irf) == 4 ? 0 : 1);
        EXPECT_EQ(Run_Controls.Profile_Matching_Flag, std::abs(c.jbt) == 2 ? 0 : 1);
    }
}

TEST_F(Phase_Head, OwnProfileFunctionStructurePlotAndDataKindOfThePhase) {
    Phase_Flags.Jbt(1) = 1;
    Phase_Flags.More(1) = 1;
    Phase_Flags.Jvi(1) = -11;
    // Differs from the Job of 1 that Fill gave the pattern, which brings the line about a
    // different job and, below it, the kind of data that -1 stands for.
    Pattern_Block.Jtyp(1, 1) = -1;
    // The pattern uses function 5 and the phase 7, so the choice of the phase gets a line of its
    // own.
    Pattern_Block.Npr(1) = 5;
    // Sets the third component only; it returns as 0 0 1 in the preferred orientation line.
    Pattern_Block.Pref_Directions(1, 3, 1, 1) = 1.0f;
    const Lines head = Head();
    EXPECT_EQ(Lines(head.begin() + 4, head.end()),
              (Lines{" => Clusters of overlapped reflections is output for phase: 1",
                     " =>-------> Pattern#  1", " => Different job for phase: 1",
                     "    Neutron T.O.F. diffraction data", " => Magnetic Structure Refinement",
                     " => The    7th profile function was selected for phase no.  1",
                     " => Preferred orientation vector:   0.0000  0.0000  1.0000", "",
                     " =>-------> Data for PHASE: 1"}));
}

TEST_F(Phase_Head, CountsOfMagneticAndOtherPhases) {
    Phase_Flags.Jbt(1) = 5;
    Phase_Flags.Dis(1) = 2;
    Phase_Flags.Soft_Moment_Count(1) = 3;
    // An angle count that must not show: for this magnetic phase the line after the distances
    // gives the 3 moment constraints, not the 7.
    Phase_Flags.Ang(1) = 7;
    // Called directly and not through Head, because the counts come after the marker line at which
    // Head cuts.
    Write_Phase_Section(1);
    EXPECT_GE(Find_Block(Listing(), {" => Number of atoms:    0",
                                     " => Number   of   distance    constraints:    2",
                                     " => Number of magnetic moment constraints:    3"}),
              0);
}

TEST_F(Phase_Head, MagneticDomainsWithAndWithoutChiralityAndTheirContributionFile) {
    // Two domains, the identity and the inversion (shifted by a/2), each of population 1/2.
    const auto domains = [](bool chirality) -> Mag_Domain_Set_Record& {
        Phase_Flags.Jbt(1) = 1;
        Phase_Flags.Mag_Domain_Set(1) = 1;
        auto& set = Phase_Flags.Mag_Domain_Sets(1);
        // Clears what an earlier call left, so that fields not set here, such as the populations
        // of the second chirality, are empty.
        set = {};
        set.Domain_Count = 2;
        set.Chirality = chirality;
        // Exactly one of the two flags is on in each run: the first case shows the translations,
        // the second the chirality columns.
        set.Translation = !chirality;
        for (int d = 1; d <= 2; ++d) {
            // Only the diagonal is written; the other elements keep the zeros of the cleared
            // record. The signs give the identity for d = 1 and the inversion for d = 2.
            for (int i = 1; i <= 3; ++i) set.Operators(d)(i, i) = d == 1 ? 1 : -1;
            set.Populations(1, d) = 0.5f;
            // Gives 11 for the first domain and 21 for the second, so a code in the text names its
            // domain.
            set.Population_Codes(1, d) = 10.0f * d + 1.0f;
            // Zero for the first domain and 0.5 along the first axis for the second, which is the
            // 0.5000 behind the row -1 0 0 in the file.
            set.Translations(d)(1) = 0.5f * (d - 1);
        }
        Pattern_Block.Hkl(1) = 10;
        return set;
    };
    domains(false);
    const Lines head = Head();
    // The listing has the bare 3 x 3 matrix, whereas the contribution file below adds the
    // translation as a fourth column.
    EXPECT_GE(
        Find_Block(head, {" => Magnetic Domains read for phase: 1",
                          "      Matrix of Magnetic Domain #: 1 -> Population:       0.5000  "
                          "Code:     11.0000",
                          "                       1   0   0", "                       0   1   0",
                          "                       0   0   1"}),
        0);
    EXPECT_GE(Find_Line(Summary(), " => Magnetic Domains read for phase: 1"), 0);
    const std::string rule = "  " + std::string(85, '=');
    // Comparing the whole file also fixes the order: title, the two domains with their matrices,
    // then the table header. A label such as D: 1 fills ten columns, one field for each domain.
    EXPECT_EQ(Lines_Of(30, "job_mdom.hkl"),
              (Lines{" => Contributions to the square of Magnetic interaction vector of Magnetic "
                     "Domains for phase: 1",
                     " => Calculations displayed only for the first cycle",
                     "      Matrix of Magnetic Domain #: 1 -> Population:       0.5000  Code:     "
                     "11.0000",
                     "                       1   0   0  0.0000",
                     "                       0   1   0  "
                     "0.0000",
                     "                       0   0   1  0.0000",
                     "      Matrix of Magnetic Domain #: 2 -> Population:       0.5000  Code:     "
                     "21.0000",
                     "                      -1   0   0  0.5000",
                     "                       0  -1   0  "
                     "0.0000",
                     "                       0   0  -1  0.0000", "   ", rule,
                     "  = h      k      l      F2mag                  F2-for each domain           "
                     "         =",
                     rule, std::string(31, ' ') + "      D: 1      D: 2"}));

    // Chirality doubles the populations and the labels.
    Prepare(1);
    Fill();
    // Only the first domain gets a second population. Its second code was not set, so the line
    // ends with 0.0000 while the populations read 0.5000 and 0.2500.
    domains(true).Populations(2, 1) = 0.25f;
    const Lines chiral = Head();
    EXPECT_GE(Find_Block(chiral, {"    Chirality domains are included for this phase",
                                  "      Matrix of Magnetic Domain #: 1 -> Populations:       "
                                  "0.5000      0.2500  Codes:     11.0000      0.0000"}),
              0);
    // The labels of the plain domains come first and those of their chiral partners after them, so
    // two domains give four columns in the order D 1, D 2, Ch 1, Ch 2.
    EXPECT_EQ(Lines_Of(30, "job_mdom.hkl").back(),
              std::string(31, ' ') + "      D: 1      D: 2     Ch: 1     Ch: 2");
}

// Builds on Phase_Head because the comparison of k with -k needs a phase with its space group
// filled in, here P -1.
class Propagation_Vectors : public Phase_Head {
  protected:
    // Stores the list as given. With the sign "Y" the caller passes the already doubled list, the
    // vectors first and then their opposites in the same order, since nothing is added here.
    void Vectors(const std::vector<quarnel::Vec3>& k, const char* sign) {
        Phase_Flags.Nvk(1) = static_cast<int>(k.size());
        Phase_Flags.Nvk_Sign(1) = sign;
        for (int j = 1; j <= Phase_Flags.Nvk(1); ++j)
            for (int c = 1; c <= 3; ++c) Phase_Flags.Kvec_Values(1, c, j) = k[j - 1](c);
        // One code on the third component of the first vector, to show that codes are printed
        // under the right vector and component.
        Phase_Flags.Kvec_Codes(1, 3, 1) = 21.0f;
    }
};

// The second half holds the opposites of the first: of those only the ones equivalent to their
// own opposite are not used; a first-half vector equivalent to its opposite stays in use.
TEST_F(Propagation_Vectors, AugmentedListMarksTheSecondHalfEqualToItsOpposite) {
    // Vectors 3 and 4 are the opposites of 1 and 2. The difference between 4 and 2 is (-1, 0, 0),
    // a whole lattice step, so they are equivalent; that between 3 and 1 is (0, 0, -0.6), so both
    // are needed.
    Vectors(
        {{{0.0f, 0.0f, 0.3f}}, {{0.5f, 0.0f, 0.0f}}, {{0.0f, 0.0f, -0.3f}}, {{-0.5f, 0.0f, 0.0f}}},
        "Y");
    Report_Propagation_Vectors(1);
    EXPECT_EQ(Listing(),
              (Lines{"", " => The list of [K] vectors has been augmented with [-K]", "", "",
                     " => Number of propagation vectors [K]+[-K] =   4 -> The effective number may "
                     "be lower if some Ks are equivalent to -K",
                     " => Vector [K]:   1  0.0000  0.0000  0.3000",
                     "          Code:   1    0.00    0.00   21.00",
                     " => Vector [K]:   2  0.5000  0.0000  0.0000",
                     "          Code:   2    0.00    0.00    0.00",
                     " => Vector [K]:   3  0.0000  0.0000 -0.3000",
                     "          Code:   3    0.00    0.00    0.00",
                     " => Vector [K]:   4 -0.5000  0.0000  0.0000 -> Not used (eq. to a previous "
                     "k-vector)",
                     "          Code:   4    0.00    0.00    0.00"}));
    EXPECT_EQ(Phase_Flags.K_Minus_K_Flag(1, 1), 0);
    // The flag is 1 for both members of the pair 2 and 4, although only vector 4 carries the note.
    // The flag records the equivalence to the opposite, not whether the vector is used.
    EXPECT_EQ(Phase_Flags.K_Minus_K_Flag(1, 2), 1);
    EXPECT_EQ(Phase_Flags.K_Minus_K_Flag(1, 3), 0);
    EXPECT_EQ(Phase_Flags.K_Minus_K_Flag(1, 4), 1);
}

TEST_F(Propagation_Vectors, PlainListMarksNothing) {
    // The second vector is again equivalent to its opposite, but in a list with the sign "N" there
    // is no second half and its line must end without the note.
    Vectors({{{0.0f, 0.0f, 0.3f}}, {{0.5f, 0.0f, 0.0f}}, {{0.13f, 0.0f, 0.0f}}}, "N");
    Report_Propagation_Vectors(1);
    const Lines listing = Listing();
    EXPECT_EQ(Lines(listing.begin(), listing.begin() + 2),
              (Lines{"", " => Number of propagation vectors [K] =   3"}));
    // Entries 0 and 1 are the blank and the count, and a vector takes two lines, so the second
    // vector stands at 2 + 2 = 4.
    EXPECT_EQ(listing[4], " => Vector [K]:   2  0.5000  0.0000  0.0000");
    EXPECT_EQ(Phase_Flags.K_Minus_K_Flag(1, 3), 0);
    // A single vector of an augmented list is its own second half.
    Prepare(1);
    Fill();
    Vectors({{{0.5f, 0.0f, 0.0f}}}, "Y");
    Report_Propagation_Vectors(1);
    // In an augmented list five lines come before the first vector: a blank, the message, two
    // blanks and the count. That puts it at entry 5.
    EXPECT_EQ(Listing()[5],
              " => Vector [K]:   1  0.5000  0.0000  0.0000 -> Not used (eq. to a "
              "previous k-vector)");
}

}  // namespace

namespace {

// Fills the constraint tables of phase 1 for List_Soft_Constraints. The tests set the counts in
// Phase_Flags themselves, as Distance writes a row but does not raise the count.
class Soft_Constraint_Listing : public Setup_Job {
  protected:
    // Row i joins atom a to atom b, and code and t are the operator and translation applied to b.
    // The distance 1.95 and its error 0.01 are fixed, since the tests vary only the operation.
    static void Distance(int i, const char* a, const char* b, int code, quarnel::Vec3 t) {
        auto& sc = Soft_Constraints;
        sc.Dist_Atom_Names(1, i, 1) = a;
        sc.Dist_Atom_Names(1, i, 2) = b;
        sc.Dist_ITnum(1, i) = code;
        for (int k = 1; k <= 3; ++k) sc.Dist_Translation(1, i, k) = t(k);
        sc.Dist_Value(1, i) = 1.95f;
        sc.Dist_Sigma(1, i) = 0.01f;
    }
};

TEST_F(Soft_Constraint_Listing, OperatorLinesTakeTheEntryOfTheirFamily) {
    // Codes 1 and -2 belong to one family, where a negative code adds 24: -2 gives 24 + 2 = 26.
    // Codes 26 and -26 belong to the other, where 24 is taken off and a negative code adds 12: 26
    // gives 2 and -26 gives 12 + 2 = 14. The codes 0 and 40 have no entry, so they keep their own
    // number with a blank operator, and the translation is still printed.
    const struct {
        int code;
        std::string line;
    } cases[] = {
        {1, "     ( 1)     ( x, y, z) + {  0.5000  0.5000  0.0000}"},
        {-2, "     (26)     ( x, y,-z) + {  0.5000  0.5000  0.0000}"},
        {26, "     ( 2) (  -y, x-y, z) + {  0.5000  0.5000  0.0000}"},
        {-26, "     (14) (   y,-x+y,-z) + {  0.5000  0.5000  0.0000}"},
        {0, "     ( 0)                + {  0.5000  0.5000  0.0000}"},
        {40, "     (40)                + {  0.5000  0.5000  0.0000}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        Prepare(1);
        Phase_Flags.Dis(1) = 1;
        Distance(1, "Fe1", "O2", c.code, {{0.5f, 0.5f, 0.0f}});
        List_Soft_Constraints(1);
        // Six lines come before the operator: a blank, the title, a blank, the distance, the
        // sentence about the operation and the column heading.
        EXPECT_EQ(Listing().at(6), c.line);
    }
}

TEST_F(Soft_Constraint_Listing, DistancesAnglesAndMomentsInTheListingAndTheSummary) {
    auto& pf = Phase_Flags;
    auto& sc = Soft_Constraints;
    pf.Dis(1) = 1;
    pf.Ang(1) = 1;
    pf.Soft_Moment_Count(1) = 1;
    Distance(1, "Fe1", "O2", 1, {{0.0f, 0.0f, 1.0f}});
    sc.Angle_Atom_Names(1, 1, 1) = "O1";
    sc.Angle_Atom_Names(1, 1, 2) = "Fe1";
    sc.Angle_Atom_Names(1, 1, 3) = "O2";
    // An angle has two operators, for its second and third atom. The codes are taken from the two
    // families on purpose: 2 stays 2, while 27 becomes 27 - 24 = 3 with a hexagonal rotation part.
    sc.Angle_ITnum(1, 1, 1) = 2;
    sc.Angle_ITnum(1, 1, 2) = 27;
    // The third index is the component and the fourth the operator, so -1.0000 appears first on
    // the line of the third atom and the line of the second atom keeps zeros.
    sc.Angle_Translation(1, 1, 1, 2) = -1.0f;
    sc.Angle_Value(1, 1) = 109.5f;
    sc.Angle_Sigma(1, 1) = 0.5f;
    sc.Moment_Id(1, 1) = "Fe";
    sc.Moment_Value(1, 1) = 4.5f;
    sc.Moment_Sigma(1, 1) = 0.05f;
    List_Soft_Constraints(1);
    const std::string distance =
        "    Distance between Fe1  and O2   is   1.95000 with standard error:   0.01000";
    const std::string angle =
        "    Angle between atoms O1  , Fe1  and O2   is 109.50000 with standard error:   0.50000";
    const std::string moment = "    Moment of Fe is    4.500 with standard error:  0.05000";
    const std::string heading = "    ITnum  Rotation part       Associated Translation";
    // The blocks come in the order distances, angles, moments, with a blank line closing each of
    // them. Moments have no operator and therefore no table of operations.
    EXPECT_EQ(Listing(),
              (Lines{"",
                     " => Constraints on distances for phase  1",
                     "",
                     distance,
                     " -> The following operation will be applied to the second atom:",
                     heading,
                     "     ( 1)     ( x, y, z) + {  0.0000  0.0000  1.0000}",
                     "",
                     " => Constraints on angles for phase  1",
                     "",
                     angle,
                     " -> The following operation will be applied to the second and third atoms:",
                     heading,
                     "     ( 2)     (-x,-y, z) + {  0.0000  0.0000  0.0000}",
                     "     ( 3) (-x+y,-x  , z) + { -1.0000  0.0000  0.0000}",
                     "",
                     " => Constraints on magnetic moments for phase  1",
                     "",
                     moment,
                     ""}));
    const std::string details = "    (See output file *.OUT for symmetry details)";
    // The summary repeats the constraint lines word for word but replaces the operator tables by a
    // reference to the listing. The moment gets no such reference, and a single blank line ends
    // the whole.
    EXPECT_EQ(Summary(), (Lines{" => Constraints on distances for phase  1", distance, details,
                                " => Constraints on angles for phase  1", angle, details,
                                " => Constraints on magnetic moments for phase  1", moment, ""}));
}

}  // namespace
