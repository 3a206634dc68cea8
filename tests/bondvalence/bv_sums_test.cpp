// Bond-valence sums, distortions and instability indices against values worked out by hand
// from the structures' geometry, the listing and the summary file against lines written out
// by hand, and the costs of a structure optimiser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bondvalence/bond_valence_sums.h"
#include "bv_test_support.h"

namespace {

using namespace quarnel;
using namespace bv_test;

// The expected values use this one softness, 0.37, which the user lines of the structures repeat
// as B0. The valence is 1 at d = d0 and falls with distance: d0 1.815 and d 1.965 give
// exp(-0.405), about 0.667.
double Bv(double d0, double d) {
    return std::exp((d0 - d) / 0.37);
}

// One input of Prepare: the cell, the group symbol, the multiplicity of the general position, the
// ions, the user lines that fix d0 and B0, and the largest distance of the neighbour search. The
// user lines must carry the same d0 values as the hand sums in the tests.
struct Structure {
    const char* name;
    Params cell;
    const char* group;
    int multiplicity;
    std::vector<Ion> ions;
    std::vector<std::string> user;
    float dmax;
};

// Occupancies are site fractions of the general multiplicity, as the structure files give them.
const Structure& Rutile() {
    // A function-local static lives to the end of the program, so callers may keep the returned
    // reference, as the Case table of the first test does.
    static const Structure s{
        "rutile",
        {4.5937, 4.5937, 2.9587, 90, 90, 90},
        "P 42/m n m",
        16,
        {{"Ti1", "Ti", 4, 0, 0, 0, 2, 2.0f / 16}, {"O1", "O", -2, 0.3048, 0.3048, 0, 4, 4.0f / 16}},
        {"TI+4 O-2 1.815 0.37"},
        3.2f};
    return s;
}

const Structure& Rock_Salt() {
    static const Structure s{
        "NaCl",
        {5.6402, 5.6402, 5.6402, 90, 90, 90},
        "F m -3 m",
        192,
        {{"Na1", "Na", 1, 0, 0, 0, 4, 4.0f / 192}, {"Cl1", "Cl", -1, 0.5, 0.5, 0.5, 4, 4.0f / 192}},
        {"NA+1 CL-1 2.15 0.37"},
        3.2f};
    return s;
}

const Structure& Perovskite() {
    static const Structure s{"SrTiO3",
                             {3.905, 3.905, 3.905, 90, 90, 90},
                             "P m -3 m",
                             48,
                             {{"Sr1", "Sr", 2, 0, 0, 0, 1, 1.0f / 48},
                              {"Ti1", "Ti", 4, 0.5, 0.5, 0.5, 1, 1.0f / 48},
                              {"O1", "O", -2, 0.5, 0.5, 0, 3, 3.0f / 48}},
                             {"TI+4 O-2 1.815 0.37", "SR+2 O-2 2.118 0.37"},
                             3.2f};
    return s;
}

// Holds only part of what a calculation reads. The coordination arrays and the pair parameters are
// shared state outside this record, so a Prepared matches them only until another structure is
// prepared.
struct Prepared {
    Bv_Config_List_Record config;
    Cell_Type cell;
    SpaceGroup_Record group;
};

// The three steps go from record to arrays to parameters: Make_Config builds the species list,
// Fill_Coordination fills the shared neighbour arrays up to dmax, and Set_User_Pairs lays the
// structure's own d0 and B0 over the table values.
Prepared Prepare(const Structure& s) {
    Prepared p{Make_Config(s.ions, s.multiplicity, 20.0f), Make_Cell(s.cell), Make_Group(s.group)};
    Fill_Coordination(p.config, p.cell, p.group, s.dmax);
    Set_User_Pairs(p.config, s.user);
    return p;
}

// What the listing says of each atom and of the structure.
struct Listed {
    // The maps are keyed by atom label, and an atom without a given line has no entry, so the
    // tests' at() throws instead of comparing with a silent zero.
    std::map<std::string, double> sum, distortion, r2, single;
    std::map<std::string, int> coordination;
    // In the order of the listing: the old index, then GII(a), GII(b) and GII(c), the same order
    // that Hand_Indices fills.
    double gii[4] = {0, 0, 0, 0};
};

// The tag must occur in the line, which the callers check first. stod skips the leading blanks and
// stops at the first character that is not part of the number, so "4.069(  0)" gives 4.069.
double Number_After(const std::string& line, const std::string& tag) {
    return std::stod(line.substr(line.find(tag) + tag.size()));
}

// Works as a small state machine: a heading sets the current atom, and the values on later lines
// go to that atom until the next heading.
Listed Parse(const std::vector<std::string>& lines) {
    Listed out;
    std::string atom;
    int index = 0;
    for (const std::string& l : lines) {
        const std::string head = " => Bond-valence and coordination of atom: ";
        // The label stands in a field of four characters, padded with blanks that must go before
        // it can serve as a key.
        if (l.rfind(head, 0) == 0) atom = std::string(Trimmed(l.substr(head.size(), 4)));
        if (l.find("Sums:") != std::string::npos) out.sum[atom] = Number_After(l, "Sums:");
        if (l.find("Distortion:") != std::string::npos)
            out.distortion[atom] = Number_After(l, "Distortion:");
        if (l.find("(r2):") != std::string::npos) out.r2[atom] = Number_After(l, "(r2):");
        if (l.find("bond-valence S=") != std::string::npos)
            out.single[atom] = Number_After(l, "bond-valence S=");
        // The line also holds "Eff.Coor. number:" further on; the search takes the first
        // "number:", which is the integer count.
        if (l.find(" Coordination number:") == 0)
            out.coordination[atom] = static_cast<int>(Number_After(l, "number:"));
        // The two blanks after the arrow keep the atom headings out, as those have one. The
        // formulas contain equals signs themselves, so the tag is the whole line up to its last
        // one, and the value is what follows.
        if (l.find(" =>  ") == 0 && l.find("GII") != std::string::npos && index < 4)
            out.gii[index++] = Number_After(l, l.substr(0, l.rfind('=') + 1));
    }
    return out;
}

// Passes no user lines, so the calculation uses the pair parameters that are already set. The
// listing is closed before it is read back, and the summary file that the run leaves beside it is
// removed.
Listed Run_BVS(const Prepared& p, const std::string& name,
               std::vector<std::string>* lines = nullptr) {
    Listing listing(name);
    const std::string code = Scratch(name);
    Calc_BVS(p.config, listing.unit, {}, {}, code);
    EXPECT_FALSE(BondValence_Error) << BondValence_Error_Text;
    const std::vector<std::string> text = listing.Close_Lines();
    std::filesystem::remove(code + "_sum.bvs");
    if (lines) *lines = text;
    return Parse(text);
}

// The indices by hand: the deviations r1, multiplicities and occupancies of the atoms.
void Hand_Indices(const std::vector<double>& r1, const std::vector<double>& q,
                  const std::vector<int>& mult, double gii[4]) {
    // The first index counts each listed atom once; the other three weight it by its multiplicity
    // and divide by the atoms in the cell. For the perovskite, deviations of 0.109, 0.138 and
    // 0.082 with multiplicities 1, 1 and 3 give 11.21 for the first and 9.88 for the second.
    double s1 = 0, sa = 0, sb = 0, sc = 0, n_cell = 0;
    for (std::size_t i = 0; i < r1.size(); ++i) {
        s1 += r1[i] * r1[i];
        sa += mult[i] * std::fabs(r1[i]);
        // The charge of an anion is negative; fabs over the quotient keeps its share positive.
        sb += mult[i] * std::fabs(r1[i] / q[i]) * 100;
        sc += mult[i] * r1[i] * r1[i];
        n_cell += mult[i];
    }
    gii[0] = 100 * std::sqrt(s1 / static_cast<double>(r1.size()));
    gii[1] = 100 * sa / n_cell;
    gii[2] = sb / n_cell;
    gii[3] = 100 * std::sqrt(sc / n_cell);
}

TEST(BvSums, HandValuesOfThreeStructures) {
    // Rutile: Ti-O 4 x d1 and 2 x d2; every O has two Ti at d1 and one at d2.
    const double a = 4.5937, c = 2.9587, x = 0.3048;
    // The shorter bond runs in both the basal diagonal and half of c, the longer one lies in the
    // basal plane: 1.9485 and 1.9801 for these cell values.
    const double d1 = std::sqrt(2 * std::pow((0.5 - x) * a, 2) + c * c / 4),
                 d2 = x * a * std::sqrt(2.0);
    const double ti = 4 * Bv(1.815, d1) + 2 * Bv(1.815, d2), o = 2 * Bv(1.815, d1) + Bv(1.815, d2);
    // Rock salt: six neighbours at a/2. Perovskite: Ti six O at a/2, Sr twelve at a/sqrt(2).
    const double nacl = 6 * std::exp((2.15 - 5.6402 / 2) / 0.37);
    // Each oxygen has two Ti and four Sr around it, hence its coordination of 6 and its sum of 2 x
    // 0.690 + 4 x 0.176 = 2.08.
    const double st = 6 * Bv(1.815, 3.905 / 2), ss = 12 * Bv(2.118, 3.905 / std::sqrt(2.0)),
                 so = 2 * Bv(1.815, 3.905 / 2) + 4 * Bv(2.118, 3.905 / std::sqrt(2.0));
    struct Case {
        const Structure& s;
        std::map<std::string, double> sum;     // by hand
        std::map<std::string, double> quoted;  // as the literature quotes them
        std::map<std::string, int> coordination;
    };
    const std::vector<Case> cases = {
        {Rutile(),
         {{"Ti1", ti}, {"O1", o}},
         {{"Ti1", 4.07}, {"O1", 2.03}},
         {{"Ti1", 6}, {"O1", 3}}},
        {Rock_Salt(),
         {{"Na1", nacl}, {"Cl1", nacl}},
         {{"Na1", 0.981}, {"Cl1", 0.981}},
         {{"Na1", 6}, {"Cl1", 6}}},
        {Perovskite(),
         {{"Sr1", ss}, {"Ti1", st}, {"O1", so}},
         {{"Sr1", 2.11}, {"Ti1", 4.14}, {"O1", 2.08}},
         {{"Sr1", 12}, {"Ti1", 6}, {"O1", 6}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.s.name);
        // Must stay inside the loop, directly before the run, because each Prepare overwrites the
        // shared arrays of the structure before it.
        const Prepared p = Prepare(k.s);
        const Listed got = Run_BVS(p, std::string("sums_") + k.s.name);
        for (const auto& [atom, v] : k.sum) {
            // The listing prints three decimals, so rounding alone can cost 5e-4. Most quoted
            // values have two decimals, which asks for the wider 5e-3 on the next line.
            EXPECT_NEAR(got.sum.at(atom), v, 6e-4) << atom;
            EXPECT_NEAR(got.sum.at(atom), k.quoted.at(atom), 5.1e-3) << atom;
            EXPECT_EQ(got.coordination.at(atom), k.coordination.at(atom)) << atom;
        }
    }

    // The perovskite's indices from the deviations of its three atoms (multiplicities 1, 1, 3).
    const Prepared p = Prepare(Perovskite());
    const Listed got = Run_BVS(p, "gii_SrTiO3");
    double gii[4];
    // The deviations are taken from the size of the charge, so oxygen uses so - 2 although its
    // charge is -2. The three vectors must list the atoms in the same order.
    Hand_Indices({ss - 2, st - 4, so - 2}, {2, 4, -2}, {1, 1, 3}, gii);
    for (int n = 0; n < 4; ++n) EXPECT_NEAR(got.gii[n], gii[n], 6e-3) << n;
    // The octahedron of Ti is regular: no distortion, equal bond valences.
    EXPECT_EQ(got.distortion.at("Ti1"), 0.0);
    EXPECT_NEAR(got.r2.at("Ti1"), 0.0, 1e-9);
    // With six equal bonds the valence 4 splits into 4/6 = 0.667 each, as printed to three
    // decimals.
    EXPECT_NEAR(got.single.at("Ti1"), 0.667, 1e-9);

    // The costs on the same arrays, every atom bonded: GII(a) and GII(c).
    Bv_Config_List_Record config = p.config;
    // The repulsion starts at -1, a value no sum of positive terms can give, so a run that leaves
    // it untouched fails below.
    float mean = 0, rms = 0, repulsion = -1;
    Calc_Bvs_Cost(config, mean, &repulsion);
    Calc_Bvs_Cost(config, rms, nullptr, true);
    EXPECT_NEAR(mean, gii[1], 2e-3);
    EXPECT_NEAR(rms, gii[3], 2e-3);
    // The third free value receives the effective coordination, 12 for Sr and 6 for Ti.
    EXPECT_FLOAT_EQ(config.Atom(1).Free_Values(3), 12.0f);
    EXPECT_FLOAT_EQ(config.Atom(2).Free_Values(3), 6.0f);
    // Like-charged neighbours within 3.2: Sr-Ti at 3.382 is beyond, O-O at 2.761 (8 per O).
    const double oo = 3.905 / std::sqrt(2.0), radii = 2 * 1.40;
    // Each close O-O contact adds (0.8 x 2.80 / 2.761)^18, about 0.023, so eight give about 0.185.
    // The oxygen's multiplicity of 3 does not enter.
    EXPECT_NEAR(repulsion, 8 * std::pow(0.8 * radii / oo, 18), 1e-4 * repulsion);
}

// Formats the hand-worked indices with the field width of the listing, so that whole lines can be
// compared as text.
std::string F(const char* format, double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, v);
    return buffer;
}

TEST(BvSums, ListingAndSummaryFileOfRutile) {
    const Prepared p = Prepare(Rutile());
    std::vector<std::string> lines;
    const std::string code = Scratch("rutile_listing");
    Listing listing("rutile_listing_out");
    const std::vector<std::string> user = Rutile().user;
    Calc_BVS(p.config, listing.unit, 1, user, code);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    lines = listing.Close_Lines();

    const std::vector<std::string> head = {
        "",
        "  ------------------------------------------------",
        "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}",
        "  ------------------------------------------------",
        "",
        " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
        "   (read from external conditions)",
        "",
        "   Type  1: TI+4 with type  2: O-2  d0= 1.815    B0= 0.370   => Reference: Unknown",
        "   Cation (Eff. radius): TI+4( 0.605)      Anion  (Eff. radius): O-2 ( 1.400)",
        "",
        "",
        "",
        "    -------------------------------------------------------------------",
        " => Bond-valence and coordination of atom: Ti1  occupancy:  1.000(  0)",
        "    -------------------------------------------------------------------",
        ""};
    // A fatal check, because the comparisons below index the heading and the six bond lines
    // directly.
    ASSERT_GE(lines.size(), head.size() + 6);
    for (std::size_t n = 0; n < head.size(); ++n) EXPECT_EQ(lines[n], head[n]) << n;
    // The six bonds of Ti, in the search's order: four at 1.9485 (valence 0.697), two at
    // 1.9801 (0.640).
    std::multiset<std::string> bonds(lines.begin() + head.size(), lines.begin() + head.size() + 6);
    EXPECT_EQ(bonds.count(" (Ti1 )-(O1  ) :  1.9485(   0)   0.697(  0)"), 4u);
    EXPECT_EQ(bonds.count(" (Ti1 )-(O1  ) :  1.9801(   0)   0.640(  0)"), 2u);
    // The figures follow from the bonds: the mean distance is (4 x 1.9485 + 2 x 1.9801) / 6 =
    // 1.9590, and the predicted one is 1.815 - 0.37 ln(4/6) = 1.9650, where six equal bonds would
    // sum to 4.
    const std::vector<std::string> tail = {
        "",
        " Coordination number:     6      Eff.Coor. number:  6.00  for atom: Ti1 ",
        " Average distance  :  1.9590(   0)  Distortion:     0.580 xE-04",
        " Predicted distance:  1.9650        Single bond-valence S= 0.667",
        "                                      Valence:    4.000",
        "                                         Sums:    4.069(  0)",
        " Deviation from the Valence Sum Rule (r1,%dev):   0.069   1.715",
        " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ",
        " Deviation from the Equal Valence Rule    (r2):   0.027",
        " {r2=<sij-<sij>>rms}"};
    for (std::size_t n = 0; n < tail.size(); ++n)
        EXPECT_EQ(lines[head.size() + 6 + n], tail[n]) << n;

    // The indices by hand, as the listing's last four lines and the summary's.
    const double a = 4.5937, c = 2.9587, x = 0.3048;
    const double d1 = std::sqrt(2 * std::pow((0.5 - x) * a, 2) + c * c / 4),
                 d2 = x * a * std::sqrt(2.0);
    const double ti = 4 * Bv(1.815, d1) + 2 * Bv(1.815, d2), o = 2 * Bv(1.815, d1) + Bv(1.815, d2);
    double gii[4];
    // Every oxygen sum is half the titanium sum, so both atoms deviate by the same 1.7 percent,
    // and GII(b) equals that percentage.
    Hand_Indices({ti - 4, o - 2}, {4, -2}, {2, 4}, gii);
    const std::vector<std::string> indices = {
        " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =" +
            F("%7.2f", gii[0]) + " /100",
        " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =" +
            F("%7.2f", gii[1]) + " /100",
        " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =" +
            F("%7.2f", gii[2]) + " %",
        " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}=" +
            F("%7.2f", gii[3]) + " /100"};
    // Counted from the end, since the block of O1 lies between the lines checked above and the
    // indices.
    for (std::size_t n = 0; n < 4; ++n) EXPECT_EQ(lines[lines.size() - 4 + n], indices[n]);

    const std::vector<std::string> summary = File_Lines(code + "_sum.bvs");
    // Oxygen's two short bonds and one long one have the same 2:1 ratio as those of titanium, so
    // both rows show the same mean distance and distortion. The valence column keeps the sign of
    // the charge, the sum does not.
    std::vector<std::string> expected = {
        "  Subroutine Calc_BVS (QMT-VPD, version: March-2005)",
        "  Title: Summary of Bond-Valence calculations for file: " + code + ".qkf",
        "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)",
        "    Ti1       6.00  1.9590(   0)         0.580       4.000       4.069(  0)",
        "    O1        3.00  1.9590(   0)         0.580      -2.000       2.034(  0)"};
    expected.insert(expected.end(), indices.begin(), indices.end());
    EXPECT_EQ(summary, expected);
    std::filesystem::remove(code + "_sum.bvs");
}

TEST(BvSums, SummaryWithoutFileCode) {
    const Prepared p = Prepare(Rock_Salt());
    const std::filesystem::path home = std::filesystem::current_path();
    const std::filesystem::path dir = quarnel::test_support::Scratch_Path("bvs_dir");
    std::filesystem::create_directories(dir);
    // Without a file code the summary goes to summary.bvs in the working directory, so the test
    // moves into a scratch directory of its own.
    std::filesystem::current_path(dir);
    Listing listing("nocode_out");
    Calc_BVS(p.config, listing.unit);
    listing.Close_Lines();
    const std::vector<std::string> summary = File_Lines("summary.bvs");
    // The relative file name must be read before this step, and the old directory must be back
    // before the fatal check, which could otherwise leave the later tests in the wrong place.
    std::filesystem::current_path(home);
    ASSERT_GE(summary.size(), 2u);
    EXPECT_EQ(summary[1], "  Title: Summary of Bond-Valence calculations ");
    std::filesystem::remove_all(dir);
}

TEST(BvSums, PairsWithoutParametersAndUnusableInputs) {
    // d0 of 0 marks a pair without parameters: its bonds are warned about, not summed.
    Prepared p = Prepare(Rock_Salt());
    // Comes after Prepare, whose own user line would otherwise put the d0 of 2.15 back.
    Set_Bvs_User_Params(p.config, 1, std::vector<std::string>{"NA+1 CL-1 0 0.37"});
    std::vector<std::string> lines;
    Listing listing("noparams_out");
    Calc_BVS(p.config, listing.unit, {}, {}, Scratch("noparams"));
    lines = listing.Close_Lines();
    std::filesystem::remove(Scratch("noparams") + "_sum.bvs");
    EXPECT_FALSE(BondValence_Error);
    int warned = 0;
    for (const std::string& l : lines) {
        if (l ==
            " (Na1 )-(Cl1 ) :  2.8201  => Warning!! no bond-valence parameters for the pair "
            "NA+1-CL-1: bond not counted")
            ++warned;
        EXPECT_EQ(l.find("Sums:"), std::string::npos);
        EXPECT_EQ(l.find("nan"), std::string::npos);
    }
    // Only the bonds listed from the Na side match the text, one for each of its six Cl neighbours
    // at 5.6402 / 2 = 2.8201.
    EXPECT_EQ(warned, 6);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "  => Warning!! atom: Na1                  is non-coordinated"),
              lines.end());

    struct Case {
        const char* name;
        // A plain function pointer is enough, as the lambdas capture nothing. The first case
        // spoils the shared pair parameters, the others the record itself.
        void (*spoil)(Bv_Config_List_Record&);
        std::string message;
    };
    const std::vector<Case> cases = {
        {"zero B0",
         [](Bv_Config_List_Record& c) {
             Set_Bvs_User_Params(c, 1, std::vector<std::string>{"NA+1 CL-1 2.15 0"});
         },
         " B0 is zero for the pair NA+1-CL-1: no bond valence can be calculated"},
        {"no atoms", [](Bv_Config_List_Record& c) { c.Num_Atoms = 0; },
         " The number of atoms is zero: no bond-valence sums"},
        {"empty cell", [](Bv_Config_List_Record& c) { c.N_Atoms_UCell = 0; },
         " N_Atoms_UCell is zero: the bond-valence deviations cannot be normalised"},
        {"no species", [](Bv_Config_List_Record& c) { c.Atom(2).Indices(1) = 0; },
         "The atom Cl1 is not in the Species Table"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Prepared anew for each case, which also clears the error flag and undoes the zero B0
        // that the first case leaves in the shared parameters.
        Prepared q = Prepare(Rock_Salt());
        k.spoil(q.config);
        const std::string code = Scratch(std::string("spoilt_") + k.name);
        Listing out(std::string("spoilt_out_") + k.name);
        Calc_BVS(q.config, out.unit, {}, {}, code);
        EXPECT_TRUE(BondValence_Error);
        EXPECT_EQ(BondValence_Error_Text, k.message);
        // An unusable input must be detected before any output: the listing stays empty and no
        // summary file appears.
        EXPECT_TRUE(out.Close_Lines().empty());
        EXPECT_FALSE(std::filesystem::exists(code + "_sum.bvs"));
        float cost = -1;
        // Cleared so that the flag tested below can come only from the cost routine. That routine
        // must also overwrite the -1 with zero.
        Clear_BondValence_Error();
        Calc_Bvs_Cost(q.config, cost);
        EXPECT_TRUE(BondValence_Error);
        EXPECT_EQ(cost, 0.0f);
    }

    // A user line that names a missing ion: the listing goes on, the flag stays for the caller.
    Listing out("userline_out");
    Calc_BVS(p.config, out.unit, 1, std::vector<std::string>{"K+1 CL-1 2.1 0.37"},
             Scratch("userline"));
    EXPECT_TRUE(BondValence_Error);
    EXPECT_EQ(BondValence_Error_Text, "The given Cation or Anion cannot be found in the atom list");
    EXPECT_FALSE(out.Close_Lines().empty());
    std::filesystem::remove(Scratch("userline") + "_sum.bvs");
}

// Two ions filled into the coordination arrays by hand: a cation A and an anion B of
// multiplicity 4, d0 1.0 and B0 0.37, A seeing B at the distance of valence sa, B seeing A at
// that of sb, and like-charged neighbours at the given fractions of their radius sum.
Bv_Config_List_Record Hand_Config(double sa, double sb, std::vector<double> like_fraction = {}) {
    // The third ion is a second cation, there to give A a like-charged neighbour. Three ions of
    // multiplicity 4 make a cell content of 12.
    Bv_Config_List_Record config = Make_Config(
        {{"A", "Na", 1, 0, 0, 0, 4}, {"B", "Cl", -1, 0.5, 0, 0, 4}, {"C", "Na", 1, 0, 0.5, 0, 4}});
    Set_Bvs_Pair_Params(config);
    Set_Bvs_User_Params(config, 1, std::vector<std::string>{"NA+1 CL-1 1.0 0.37"});
    Atom_List_Record atoms = Atoms_Of(config);
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, 1, 2.0f, slots);
    Coordination_Record& ca = Coordination_Arrays;
    // Appends to the neighbour list of atom i. The slots count from 1, which relies on the counts
    // being zero after the allocation.
    auto add = [&](int i, int j, double d) {
        const int k = ++ca.Neighbour_Count(i);
        ca.Neighbour_Atom(k, i) = j;
        ca.Neighbour_Distance(k, i) = static_cast<float>(d);
    };
    // The valence formula solved for d: 1.2 gives 0.9325 and 0.8 gives 1.0826. A and B see each
    // other at different distances, which no real structure allows, so that their deviations can
    // be chosen separately.
    add(1, 2, 1.0 - 0.37 * std::log(sa));
    add(2, 1, 1.0 - 0.37 * std::log(sb));
    const double radii = 2 * 0.95;
    for (double f : like_fraction) {
        // Entered from both sides, as a real neighbour search would, so the expected repulsions
        // carry a factor of 2.
        add(1, 3, f * radii);
        add(3, 1, f * radii);
    }
    return config;
}

TEST(BvCosts, ExamplesByHand) {
    // Deviations +0.2 and -0.2 on multiplicity 4, a cell content of 12 with the third atom,
    // which has no neighbour (deviation -1).
    Bv_Config_List_Record config = Hand_Config(1.2, 0.8);
    ASSERT_FLOAT_EQ(config.N_Atoms_UCell, 12.0f);
    float cost = 0, repulsion = 0;
    Calc_Bvs_Cost(config, cost);
    EXPECT_NEAR(cost, 100 * (4 * 0.2 + 4 * 0.2 + 4 * 1.0) / 12, 1e-4);
    Calc_Bvs_Cost(config, cost, nullptr, true);
    // The sum is (0.16 + 0.16 + 4) / 12 = 0.36, so the cost is 60; the mean form above gives
    // 46.67.
    EXPECT_NEAR(cost, 100 * std::sqrt((4 * 0.04 + 4 * 0.04 + 4 * 1.0) / 12), 1e-4);
    EXPECT_FLOAT_EQ(config.Atom(1).Free_Values(3), 1.0f);

    // The atom marked in its fifth free value counts only as a neighbour of the others.
    config.Atom(3).Free_Values(5) = 1.0f;
    Calc_Bvs_Cost(config, cost);
    EXPECT_NEAR(cost, 100 * (4 * 0.2 + 4 * 0.2) / 12, 1e-4);
    Calc_Bvs_Cost(config, cost, nullptr, true);
    EXPECT_NEAR(cost, 100 * std::sqrt((4 * 0.04 + 4 * 0.04) / 12), 1e-4);

    // Repulsion of two cations at 0.8 and 0.7 times their radius sum, once from each side.
    for (double f : {0.8, 0.7}) {
        Bv_Config_List_Record c = Hand_Config(1.2, 0.8, {f});
        Calc_Bvs_Cost(c, cost, &repulsion);
        // At 0.8 of the radius sum each side adds exactly 1, in total 2; at 0.7 the total is about
        // 22.1.
        EXPECT_NEAR(repulsion, 2 * std::pow(0.8 / f, 18), 1e-4) << f;
        float cost2 = 0, repulsion2 = 0;
        Calc_Bvs_Repulsion_Cost(c, cost2, repulsion2);
        const double d = f * 1.9;
        // This routine adds 1/d and takes the power of the full radius sum, without the factor
        // 0.8. For f = 0.8 that is 2 x (0.658 + 55.5), about 112.3.
        EXPECT_NEAR(repulsion2, 2 * (1.0 / d + std::pow(1 / f, 18)), 1e-4 * repulsion2) << f;
        // The like-charged neighbour adds no valence, so this part equals the cost without
        // repulsion.
        EXPECT_NEAR(cost2, 100 * (4 * 0.2 + 4 * 0.2 + 4 * 1.0) / 12, 1e-4);
    }
}

TEST(BvCosts, PartialRefillGivesTheCostOfAFullFill) {
    const Structure& s = Rutile();
    Prepared p = Prepare(s);
    Atom_List_Record atoms = Atoms_Of(p.config);
    int slots = 0;
    Allocate_Coordination_Arrays(atoms, p.group.Multiplicity, s.dmax, slots);
    Fill_Coordination_Arrays(slots, s.dmax, p.cell, p.group, atoms);
    // Move the oxygen off its special position, in two steps.
    for (Vec3 to : {Vec3{{0.29f, 0.31f, 0.02f}}, Vec3{{0.27f, 0.33f, 0.05f}}}) {
        // The fill routines read the atom list and the cost routine reads the configuration, so
        // both get the new position.
        atoms.Atoms(2).Position = to;
        p.config.Atom(2).Position = to;
        Fill_Coordination_Partial(2, slots, s.dmax, p.cell, p.group, atoms);
        float partial = 0, full = 0, rep_partial = 0, rep_full = 0;
        Calc_Bvs_Cost(p.config, partial, &rep_partial);
        // Replaces the partly refilled arrays, so the partial cost must be taken before this. The
        // next move then starts from a full fill.
        Fill_Coordination_Arrays(slots, s.dmax, p.cell, p.group, atoms);
        Calc_Bvs_Cost(p.config, full, &rep_full);
        EXPECT_FLOAT_EQ(partial, full);
        EXPECT_FLOAT_EQ(rep_partial, rep_full);
        // Rules out that the two costs agree merely because both are zero.
        EXPECT_GT(full, 0.0f);
    }
}

TEST(BvCosts, BondingLimitOfTheTolerance) {
    // Na+1 and Cl-1 radii 0.95 and 1.67: the limit is 2.62 (1 + t), t = 0.2 for tolerances not
    // above 0.1 percent; the effective coordination tells which neighbours were bonded.
    struct Case {
        float tolerance;
        double inside, outside;
    };
    // The distances bracket the limit: 2.62 x 1.2 = 3.144 lies between 3.14 and 3.15, and 2.62 x
    // 1.1 = 2.882 between 2.88 and 2.89.
    for (const Case& c : {Case{20.0f, 3.14, 3.15}, Case{0.0f, 3.14, 3.15}, Case{0.05f, 3.14, 3.15},
                          Case{10.0f, 2.88, 2.89}}) {
        Bv_Config_List_Record config = Hand_Config(1.2, 0.8);
        config.Tolerance = c.tolerance;
        Coordination_Record& ca = Coordination_Arrays;
        // The third ion starts without neighbours and gets B twice, once on each side of the
        // limit.
        ca.Neighbour_Count(3) = 2;
        ca.Neighbour_Atom(1, 3) = 2;
        ca.Neighbour_Distance(1, 3) = static_cast<float>(c.inside);
        ca.Neighbour_Atom(2, 3) = 2;
        ca.Neighbour_Distance(2, 3) = static_cast<float>(c.outside);
        float cost = 0;
        Calc_Bvs_Cost(config, cost);
        // A value of 2 would mean a limit that is too wide, 0 one that is too narrow.
        EXPECT_FLOAT_EQ(config.Atom(3).Free_Values(3), 1.0f) << c.tolerance;
    }
}

}  // namespace
