// valoria on structures written here: the start and the keywords, the run's files and closing
// lines, bond-valence sums, distances and angles against a reference worked out with gemmi and
// numpy (make_valoria_reference.py), both maps against the formulas evaluated here, the VESTA
// project and the VDIST sections.
#include "valoria.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <iomanip>
#include <map>
#include <random>
#include <sstream>

#include "bondvalence/bond_valence_core.h"
#include "bondvalence/bond_valence_params.h"
#include "geometry/geometry_coordination.h"
#include "numerics/runtime_format.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"
#include "valoria_test_support.h"

namespace {

using namespace valoria_test;
namespace fs = std::filesystem;
using valoria::Settings;

// The keyword reader takes its lines from an array counted from 1, so line i comes from lines[i -
// 1]. The array has at least one element even for empty text, while Number_Of_Lines then stays 0,
// so a reader must go by the count and not by the array's size.
quarnel::File_Lines Lines_Of(const std::string& text) {
    quarnel::File_Lines f;
    std::vector<std::string> lines = console_test::Console_Capture::split_lines(text);
    f.Number_Of_Lines = static_cast<int>(lines.size());
    f.Lines = quarnel::Array<std::string, 1>(std::max(f.Number_Of_Lines, 1));
    for (int i = 1; i <= f.Number_Of_Lines; ++i) f.Lines(i) = lines[std::size_t(i - 1)];
    return f;
}

// The cut is made once, at the very end of the argument, and for a lower-case .qkf or .cif alone.
// So "a.cif.qkf" keeps its inner ".cif", "x.QKF" and "x.qkfs" stay whole, and a dot in a directory
// name such as "run.2/x.qkf" plays no part.
TEST(Valoria_Start, CodeIsTheArgumentCutBeforeItsExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"test.qkf", "test"},       {"test.cif", "test"},       {"test", "test"},
        {"a.cif.qkf", "a.cif"},     {"run.2/x.qkf", "run.2/x"}, {"x.QKF", "x.QKF"},
        {"a.b/c.d/x", "a.b/c.d/x"}, {"job.v2.cif", "job.v2"},   {"x.qkfs", "x.qkfs"},
    };
    for (const auto& [argument, code] : cases)
        EXPECT_EQ(valoria::Code_From_Argument(argument), code) << argument;
}

// The second argument of Run_Program is the text typed at the prompt; without a first argument the
// program asks for the code. The cases stand in blocks of their own but share one directory, so
// the check for an empty directory has to come first, before a case writes its input.
TEST(Valoria_Start, PromptAnswersMissingFilesAndLoaderErrors) {
    console_test::Scratch_Directory dir;
    {
        // An empty answer ends the run at once, as a run that did not happen, and leaves no file.
        const Run_Result r = Run_Program({}, "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.console, " => Code of the file xx.qkf(cif) (give xx): "));
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
    {
        // A typed code keeps its extension.
        Write_File("sample.qkf", NaCl_Qkf(""));
        // A code from the command line loses its extension, a typed one does not: "sample.qkf" is
        // looked for as "sample.qkf.qkf". The run therefore fails although sample.qkf is there.
        const Run_Result r = Run_Program({}, "sample.qkf\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.console, " File: sample.qkf.qkf (or .cif) does not exist!"));
        EXPECT_FALSE(fs::exists("sample.qkf.bvs"));
    }
    {
        const Run_Result r = Run_Program({"none"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Has_Line(r.console, " File: none.qkf (or .cif) does not exist!"));
    }
    {
        // The text has no Cell line, so the loader fails. The console must then close with an
        // empty line and the error line, and bad.bvs must not exist: the input is read before the
        // listing is created.
        Write_File("bad.qkf", "Title no cell\nSpgr P 1\nAtom Na1 Na+1 0 0 0\n");
        const Run_Result r = Run_Program({"bad"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.console.back(), " => PROGRAM VALORIA finished in error!");
        EXPECT_EQ(r.console[r.console.size() - 2], "");
        EXPECT_FALSE(fs::exists("bad.bvs"));
    }
    {
        Write_File("empty.qkf", "");
        const Run_Result r = Run_Program({"empty"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.console, "contains nothing"));
    }
}

// Both files exist and the argument even names the .cif, which is cut to the code "sample". The
// keyword file is then tried first, so the DMAX line and the Spgr line of the .qkf are the ones
// used.
TEST(Valoria_Start, BannerAndQkfBeforeCif) {
    console_test::Scratch_Directory dir;
    Write_File("sample.qkf", NaCl_Qkf("DMAX 3.0 0\n"));
    Write_File("sample.cif", "data_x\n");
    const Run_Result r = Run_Program({"sample.cif"});
    EXPECT_EQ(r.status, 0);
    const std::vector<std::string> expected_banner = {
        "",
        "",
        "                      ==============================",
        "                      ====== PROGRAM VALORIA ======",
        "                      ==============================",
        "    ***********************************************************************",
        "    * Distances, angles and Bond-Valence Sums from  *.qkf or *.cif files  *",
        "    *     Calculation of BVS and Bond-Valence Energy Landscape maps       *",
        "    ***********************************************************************",
        "                     (Version: January 2015)",
        "",
        ""};
    // A short console would make the loop below index past its end, so this check is fatal where
    // those in the loop are not.
    ASSERT_GE(r.console.size(), expected_banner.size());
    for (std::size_t i = 0; i < expected_banner.size(); ++i)
        EXPECT_EQ(r.console[i], expected_banner[i]) << i;
    // The listing repeats the content of the .qkf, and sample_gen.cif is written for such an
    // input. QKF_file.qkf is the product of a CIF input, so its absence shows that sample.cif was
    // not read.
    const auto listing = File_Lines("sample.bvs");
    EXPECT_TRUE(Has_Line(listing, " => Content of the input file: "));
    EXPECT_TRUE(Has_Line(listing, "          Spgr F m -3 m"));
    EXPECT_TRUE(fs::exists("sample_gen.cif"));
    EXPECT_FALSE(fs::exists("QKF_file.qkf"));
}

// Each keyword line alone (or a few together), and the settings it leaves.
TEST(Valoria_Keywords, EachKeywordAndItsFallbacks) {
    // A check is a plain function pointer, which works because the lambdas capture nothing and
    // read the global Settings. The table also fixes what is ignored: a keyword with blanks before
    // it, and a DMAX with one value, leave the defaults 3.2 and 0.0. A TOL that is zero, negative
    // or not a number gives 30.
    struct Case {
        const char* lines;
        bool (*check)();
    } cases[] = {
        {"dmax 2.5 1.8", [] { return Settings.dmax == 2.5f && Settings.dangl == 1.8f; }},
        {"  DMAX 2.5 1.8", [] { return Settings.dmax == 3.2f && Settings.dangl == 0.0f; }},
        {"DMAX 2.5", [] { return Settings.dmax == 3.2f && Settings.dangl == 0.0f; }},
        {"DMAX 2.8 2.0\nDMAX 2.6 1.5",
         [] { return Settings.dmax == 2.6f && Settings.dangl == 1.5f; }},
        {"TOL 12.5", [] { return Settings.tolerance == 12.5f; }},
        {"TOL 0", [] { return Settings.tolerance == 30.0f; }},
        {"TOL -4", [] { return Settings.tolerance == 30.0f; }},
        {"TOL many", [] { return Settings.tolerance == 30.0f; }},
        {"TITL Mixed Case Title", [] { return Settings.title == "MIXED CASE TITLE"; }},
        {"MAP 10 12 14 LI+1 6.0",
         [] {
             // The ion "LI+1" is split into symbol LI and charge +1. With no sixth value delta
             // stays 0, and a MAP line by itself also turns on the soft parameters.
             const auto& s = Settings;
             return s.bvs_map && !s.bvel_map && s.na == 10 && s.nb == 12 && s.nc == 14 &&
                    s.test_ion == "LI+1" && s.test_symbol == "LI" && s.test_charge == 1.0f &&
                    s.drmax == 6.0f && s.delta == 0.0f && s.soft;
         }},
        {"bvel 8 8 9 o-2 5.0 0.3",
         [] {
             // Keyword and ion may be in lower case: "o-2" is stored as "O-2" and split into O and
             // -2. Unlike MAP, a BVEL line leaves soft off.
             const auto& s = Settings;
             return s.bvel_map && !s.bvs_map && s.nc == 9 && s.test_ion == "O-2" &&
                    s.test_symbol == "O" && s.test_charge == -2.0f && s.delta == 0.3f && !s.soft;
         }},
        {"MAP 10 10 10 LI+1 5 0.2\nBVEL 8 8 8 NA+1 4",
         [] {
             // The later line replaces the kind of map, the grid, the ion and the radius, but it
             // has no delta of its own, so the 0.2 of the MAP line stays in force.
             const auto& s = Settings;
             return s.bvel_map && !s.bvs_map && s.na == 8 && s.test_ion == "NA+1" &&
                    s.drmax == 4.0f && s.delta == 0.2f;
         }},
        {"MAP nothing readable",
         [] {
             // A MAP line whose values cannot be read still asks for a map, on the default grid of
             // 32 x 32 x 32 with radius 4.0 and an empty ion. The bare "MAP" further down behaves
             // alike, while "MAPS" is not taken for the keyword.
             const auto& s = Settings;
             return s.bvs_map && s.na == 32 && s.nb == 32 && s.nc == 32 && s.drmax == 4.0f &&
                    s.test_ion.empty();
         }},
        {"MAPS 1 2 3 LI+1 4", [] { return !Settings.bvs_map && !Settings.bvel_map; }},
        {"MAP", [] { return Settings.bvs_map && Settings.na == 32; }},
        {"BVELPAR LI+1 O-2 5.0 1.17 5.5 0.99 1.94 1.94",
         [] {
             // BVELPAR begins with the letters of BVEL, so the test makes sure that it switches on
             // neither map. The line is stored without its keyword, for the pair parameters to be
             // read from it later.
             return Settings.user_bvel && !Settings.bvel_map && !Settings.bvs_map &&
                    Settings.bvelpar_lines.size() == 1 &&
                    Settings.bvelpar_lines[0] == "LI+1 O-2 5.0 1.17 5.5 0.99 1.94 1.94";
         }},
        {"BVPARM fe+3 o-2 1.76 0.37",
         [] {
             // The longer word BVPARM counts as BVPAR and is dropped whole, with its M. The rest
             // is kept in upper case, so "fe+3 o-2" becomes "FE+3 O-2".
             return Settings.user_bvs && Settings.bvpar_lines.size() == 1 &&
                    Settings.bvpar_lines[0] == "FE+3 O-2 1.76 0.37";
         }},
        {"QVS_CMD conn Fe O 0.0 2.4\nqvs_cmd Poly Fe",
         [] {
             // Viewer commands keep the case in which they were written, unlike the parameter
             // lines, and they are stored in the order of the file.
             return Settings.qvs_commands ==
                    std::vector<std::string>{"conn Fe O 0.0 2.4", "Poly Fe"};
         }},
        {"OUTMAP", [] { return Settings.map_output && !Settings.map_dens_layout; }},
        {"outmap dens", [] { return Settings.map_output && Settings.map_dens_layout; }},
        {"DISTANCE\nRESTRAINTS\nVDIST\nSOFTBVS",
         [] {
             // These switches take no value. In the next case the same DISTANCE has no effect
             // behind an exclamation mark or a leading blank, so a keyword counts from the first
             // column.
             return Settings.distances && Settings.restraints && Settings.bond_distributions &&
                    Settings.soft;
         }},
        {"! DISTANCE\n DISTANCE\nTITLE x", [] { return !Settings.distances; }},
    };
    for (const Case& c : cases) {
        // Settings is a global that the reader adds to, so without a fresh record the keywords of
        // one case would still be set in the next and the checks for defaults would fail.
        Settings = valoria::Valoria_Settings{};
        Settings.code = "job";
        std::string error;
        // Lines that are unreadable or out of range are not errors: the reader returns true for
        // each of these cases and leaves or restores a default.
        EXPECT_TRUE(valoria::Read_Valoria_Keywords(Lines_Of(c.lines), error)) << c.lines;
        EXPECT_TRUE(c.check()) << c.lines;
    }
}

TEST(Valoria_Keywords, SixteenLinesOfAListEndTheRunBeforeAnyFile) {
    console_test::Scratch_Directory dir;
    for (const std::string key : {"BVPAR", "BVELPAR", "QVS_CMD"}) {
        std::string lines;
        // The same values follow all three keywords, though they mean nothing as a viewer command.
        // The number of lines is what ends the run here, not their content.
        for (int i = 0; i < 16; ++i) lines += key + " TI+4 O-2 1.8 0.37 1 1 1 1\n";
        Write_File("many.qkf", Rutile_Qkf(lines));
        const Run_Result r = Run_Program({"many"});
        EXPECT_EQ(r.status, 1) << key;
        EXPECT_TRUE(Has_Line(r.console, " => More than 15 " + key + " lines: line 21 of many.qkf"))
            << key;
        EXPECT_EQ(r.console.back(), " => PROGRAM VALORIA finished in error!");
        EXPECT_FALSE(fs::exists("many.bvs"));
        EXPECT_FALSE(fs::exists("many_gen.cif"));
    }
}

// The reference: neighbours, central angles and sums of each structure.
struct Reference_Atom {
    // One central atom of the reference file: its expected sum, its neighbours by label and
    // distance, and the angles at it. The angles are bare values without the labels of their end
    // atoms, so they can be compared only as a sorted list.
    std::string label;
    double bvs = 0;
    std::vector<Distance_Entry> neighbours;
    std::vector<double> angles;
};

// The file is read line by line according to its first word. A "structure" line sets the key for
// the atoms that follow, and "nb" and "angle" lines go to the last atom read. The order structure,
// atom, nb or angle is therefore required, since back() on an empty list is undefined. A file that
// cannot be opened gives an empty map, which the caller's count of structures catches.
std::map<std::string, std::vector<Reference_Atom>> Read_Reference() {
    std::map<std::string, std::vector<Reference_Atom>> out;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/valoria_reference.txt");
    std::string word, structure;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        s >> word;
        if (word == "structure") {
            s >> structure;
        } else if (word == "atom") {
            Reference_Atom a;
            s >> a.label >> a.bvs;
            out[structure].push_back(a);
        } else if (word == "nb") {
            Distance_Entry e;
            s >> e.label >> e.d;
            out[structure].back().neighbours.push_back(e);
        } else if (word == "angle") {
            double a;
            s >> a;
            out[structure].back().angles.push_back(a);
        }
    }
    return out;
}

// The sums from the coordination arrays the run left and the pair parameters it set, in full
// precision: occupancy x exp((d0 - d) / B0) over the bonded neighbours of opposite charge.
std::map<std::string, double> Sums_Of_The_Run() {
    // What is read here are globals filled by the latest Run_Program, so the function must be
    // called after a run and before the next one. The configuration itself is built anew from a
    // copy of the run's atoms.
    quarnel::Bv_Config_List_Record config;
    const quarnel::Atom_List_Record& atoms = valoria::Structure.atoms;
    quarnel::Allocate_Bv_Config_List(atoms.Atom_Count, config);
    for (int i = 1; i <= atoms.Atom_Count; ++i) config.Atom(i) = atoms.Atoms(i);
    // This call supplies the species numbers, radii and tolerance used in the loop. The numbers
    // must agree with those of the run, because they index the run's tables Bvs_Pair_D0 and
    // Bvs_Pair_B.
    quarnel::Build_Species_List(config, valoria::Structure.group.Multiplicity,
                                valoria::Settings.tolerance);
    const auto& c = quarnel::Coordination_Arrays;
    std::map<std::string, double> sums;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const auto& a = config.Atom(i);
        double v = 0;
        for (int k = 1; k <= c.Neighbour_Count(i); ++k) {
            const auto& b = config.Atom(c.Neighbour_Atom(k, i));
            // Pairs whose charges have the same sign add nothing. A charge of zero falls on the
            // side of the anions in this comparison.
            if ((a.Charge > 0) == (b.Charge > 0)) continue;
            const int sa = a.Indices(1), sb = b.Indices(1);
            // The bonding limit is the sum of the two radii widened by the tolerance in percent:
            // 30 gives 1.3 times the sum and 100 gives twice the sum. A neighbour found within
            // dmax but beyond this limit is not bonded.
            const double limit =
                (config.Radius(sa) + config.Radius(sb)) * (1.0 + config.Tolerance / 100.0);
            const double d = c.Neighbour_Distance(k, i);
            if (d > limit) continue;
            // The weight is the occupancy of the neighbour, not of the central atom. A
            // half-occupied neighbour at d = d0 thus adds 0.5 instead of 1.
            v += b.Free_Values(1) *
                 std::exp((quarnel::Bvs_Pair_D0(sa, sb) - d) / quarnel::Bvs_Pair_B(sa, sb));
        }
        // The label is the key, so the atoms of a structure need distinct labels; a repeated one
        // would overwrite the earlier sum.
        sums[a.Label] = v;
    }
    return sums;
}

// Each structure is run once and then checked twice: from the numbers printed in the listing, and
// from the arrays still in memory, which allow a tighter limit on the sums.
TEST(Valoria_Sums, SumsDistancesAndAnglesAgreeWithTheReference) {
    console_test::Scratch_Directory dir;
    const auto reference = Read_Reference();
    // Three structures are expected, one for each job below. This also stops the test if the
    // reference file was not found, since the map is then empty.
    ASSERT_EQ(reference.size(), 3u);
    // A tolerance of 100 % makes the bonding limit lie beyond dmax for every pair.
    const std::pair<const char*, std::string> jobs[] = {
        {"nacl", NaCl_Qkf("DISTANCE\nDMAX 3.0 3.0\nTOL 100\n")},
        {"fap", Fap_Qkf("DISTANCE\nDMAX 3.0 2.6\nTOL 100\n")},
        {"garnet", Garnet_Qkf("DISTANCE\nDMAX 2.6 0.0\nTOL 100\n")},
    };
    for (const auto& [name, qkf] : jobs) {
        SCOPED_TRACE(name);
        Write_File(std::string(name) + ".qkf", qkf);
        const Run_Result r = Run_Program({name});
        ASSERT_EQ(r.status, 0);
        const Listing_Geometry g = Read_Listing(File_Lines(std::string(name) + ".bvs"));
        // Taken directly after the run, since the next Run_Program replaces the global arrays it
        // reads.
        const std::map<std::string, double> run_sums = Sums_Of_The_Run();
        for (const Reference_Atom& a : reference.at(name)) {
            SCOPED_TRACE(a.label);
            // An atom without listed neighbours has no entry. An empty list stands in for it, so
            // that the comparison of sizes reports the difference instead of at() throwing.
            auto listed = g.distances.count(a.label) ? g.distances.at(a.label)
                                                     : std::vector<Distance_Entry>{};
            auto want = a.neighbours;
            // Symmetry gives many neighbours at equal distances, and the rounding of the listing
            // or of the reference could order them differently. Distances within 2e-5 of each
            // other count as equal and are ordered by label, so both lists pair up the same atoms.
            auto order = [](const Distance_Entry& x, const Distance_Entry& y) {
                return std::fabs(x.d - y.d) > 2e-5 ? x.d < y.d : x.label < y.label;
            };
            std::sort(listed.begin(), listed.end(), order);
            std::sort(want.begin(), want.end(), order);
            // The loop below indexes both lists with one counter, so a difference in length has to
            // end the test here.
            ASSERT_EQ(listed.size(), want.size());
            for (std::size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(listed[k].label, want[k].label) << k;
                EXPECT_NEAR(listed[k].d, want[k].d, 1e-4) << k;
            }
            auto angles = g.angles.count(a.label) ? g.angles.at(a.label) : std::vector<double>{};
            auto want_angles = a.angles;
            // Angles are matched by value alone: both lists are sorted, and the k-th of one is
            // compared with the k-th of the other.
            std::sort(angles.begin(), angles.end());
            std::sort(want_angles.begin(), want_angles.end());
            ASSERT_EQ(angles.size(), want_angles.size());
            for (std::size_t k = 0; k < angles.size(); ++k)
                EXPECT_NEAR(angles[k], want_angles[k], 1e-3) << k;
            // The label must be there before at() is called on it, as at() throws for a missing
            // key.
            ASSERT_TRUE(g.sums.count(a.label));
            EXPECT_NEAR(g.sums.at(a.label), a.bvs, 5.001e-4);  // listed with three decimals
            // This sum has not been through the rounding to three decimals, so it is held to 1e-4
            // where the listed one gets half a unit of its last digit.
            EXPECT_NEAR(run_sums.at(a.label), a.bvs, 1e-4);
        }
        EXPECT_TRUE(fs::exists(std::string(name) + "_sum.bvs"));
    }
}

// Anglesite PbSO4 (P n m a, M = 8) with Pb half occupied (0.5 x 4/8) and written first or
// last: every sum is the same, and that of S is the sum over its four nearest O, found here by
// trying every operator and cell translation, of exp((1.624 - d) / 0.37) (S+6 with O-2).
TEST(Valoria_Sums, PartlyOccupiedFirstSiteScalesNoOtherSite) {
    console_test::Scratch_Directory dir;
    const std::string head = "Title anglesite\nCell 8.482 5.398 6.959 90 90 90\nSpgr P n m a\n";
    const std::string pb = "Atom PB1 Pb+2 0.1879 0.25 0.1670 1.0 0.25\n";
    // The last number of an atom line is the occupancy as m / M. S1, O1 and O2 lie on the mirror
    // at y = 0.25 with m = 4, so a full site is 4/8 = 0.5; O3 is in a general position, 8/8 = 1.0.
    const std::string rest =
        "Atom S1 S+6 0.0633 0.25 0.6842 0.5 0.5\n"
        "Atom O1 O-2 0.9083 0.25 0.5953 1.0 0.5\n"
        "Atom O2 O-2 0.1939 0.25 0.5437 1.0 0.5\n"
        "Atom O3 O-2 0.0812 0.0272 0.8086 1.0 1.0\n";
    const std::string tail = "DISTANCE\nDMAX 3.3 0\n";
    // The two files differ in the place of the Pb line alone. If occupancies were scaled by the
    // first atom, the half-occupied Pb in front would change the sums of the others.
    Write_File("first.qkf", head + pb + rest + tail);
    Write_File("last.qkf", head + rest + pb + tail);
    ASSERT_EQ(Run_Program({"first"}).status, 0);
    ASSERT_EQ(Run_Program({"last"}).status, 0);
    const auto first = Read_Listing(File_Lines("first.bvs")).sums;
    const auto last = Read_Listing(File_Lines("last.bvs")).sums;
    ASSERT_EQ(first.size(), 5u);
    // Both sums are printed with three decimals, in steps of 0.001. A limit of just over 0.0005
    // therefore demands the same printed number in both listings.
    for (const auto& [label, sum] : first) EXPECT_NEAR(last.at(label), sum, 5.001e-4) << label;

    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup("P n m a", g);
    ASSERT_EQ(g.Multiplicity, 8);
    const double cell[3] = {8.482, 5.398, 6.959};
    const double sulphur[3] = {0.0633, 0.25, 0.6842};
    const double oxygens[3][3] = {
        {0.9083, 0.25, 0.5953}, {0.1939, 0.25, 0.5437}, {0.0812, 0.0272, 0.8086}};
    // The distinct images of the O sites in the cell (two operators map a site on the mirror
    // onto itself), then every translation of each.
    std::vector<std::array<double, 3>> images;
    // An image is the operator's rotation applied to the site plus its translation, brought into
    // the cell by subtracting the floor, so that equal images get equal coordinates and can be
    // recognised. The program's matrices count from 1, the arrays here from 0.
    for (const auto& o : oxygens)
        for (int k = 1; k <= g.Multiplicity; ++k) {
            const auto& op = g.Operators(k);
            std::array<double, 3> image{};
            for (int i = 0; i < 3; ++i) {
                image[i] = op.Translation(i + 1);
                for (int j = 0; j < 3; ++j) image[i] += op.Rotation(i + 1, j + 1) * o[j];
                image[i] -= std::floor(image[i]);
            }
            // The images are compared by the sum of the absolute differences of their coordinates.
            // Without this, the sites on the mirror would be entered twice and their terms in the
            // sum by hand would double.
            const bool seen = std::any_of(images.begin(), images.end(), [&](const auto& p) {
                return std::fabs(p[0] - image[0]) + std::fabs(p[1] - image[1]) +
                           std::fabs(p[2] - image[2]) <
                       1e-6;
            });
            if (!seen) images.push_back(image);
        }
    ASSERT_EQ(images.size(), 16u);  // 4 + 4 + 8
    std::vector<double> d;
    // Image and sulphur both lie in the cell, so translations of -1, 0 and 1 along each axis reach
    // the nearest copies. That makes 16 x 27 = 432 distances.
    for (const auto& image : images)
        for (int ta = -1; ta <= 1; ++ta)
            for (int tb = -1; tb <= 1; ++tb)
                for (int tc = -1; tc <= 1; ++tc) {
                    const int t[3] = {ta, tb, tc};
                    double r2 = 0;
                    for (int i = 0; i < 3; ++i) {
                        // The cell angles are 90 degrees, so a fractional difference times its
                        // cell edge is a Cartesian component and the squares simply add up.
                        const double dx = (image[i] + t[i] - sulphur[i]) * cell[i];
                        r2 += dx * dx;
                    }
                    d.push_back(std::sqrt(r2));
                }
    std::sort(d.begin(), d.end());
    double hand = 0;
    // The four oxygens are fully occupied, so their terms enter with weight 1.
    for (int k = 0; k < 4; ++k) hand += std::exp((1.624 - d[std::size_t(k)]) / 0.37);
    ASSERT_LT(d[3], 1.6);
    // The gap between the fourth distance, below 1.6, and the fifth, above 2.5, makes the choice
    // of four neighbours unambiguous. It also matters to the program: an oxygen at 2.5 would add
    // exp((1.624 - 2.5) / 0.37), about 0.094, far more than the limit of the next check allows.
    ASSERT_GT(d[4], 2.5);
    EXPECT_NEAR(first.at("S1"), hand, 5.001e-4);
}

// Keyword files written by hand with Occ 1.0 on special positions (calcora's nacl.qkf and
// polar.qkf): occupancy x M / m puts 48 (rock salt) or 8 and 4 (the perovskite) atoms on each
// point of a site, which a warning names for each atom; the sites are taken at the scale of the
// first one, as a keyword file's occupancies are read. The sums of rock salt are then
// 6 exp((2.15 - 2.82) / 0.37) for Na+ and Cl- (d = a / 2), and that of Ti in the perovskite the
// sum over its six O, the four O2 of half the first site's scale.
TEST(Valoria_Sums, FullOccupanciesWrittenOnSpecialPositionsGiveFullSitesAndAWarning) {
    console_test::Scratch_Directory dir;
    // The keyword files of another program's test data are copied under their own names, so the
    // runs use them unchanged and write their results beside the copies.
    for (const char* name : {"nacl.qkf", "polar.qkf"})
        fs::copy_file(fs::path(TEST_DATA_DIR) / ".." / "calcora" / name, name);
    // The number of atoms per point is occupancy x M / m: 1.0 x 192 / 4 = 48 for Na1, and 1.0 x 8
    // / 2 = 4 for O2 of the perovskite. Divided by the 8 of the first site, O2 comes out with
    // occupancy 4 / 8 = 0.5.
    const struct {
        const char* code;
        std::vector<std::pair<std::string, std::string>> per_point;  // atom, "48.000 of 4 (192)"
        std::map<std::string, double> occupancy;
    } jobs[] = {
        {"nacl",
         {{"Na1", "4 (of 192): 48.000"}, {"Cl1", "4 (of 192): 48.000"}},
         {{"Na1", 1.0}, {"Cl1", 1.0}}},
        {"polar",
         {{"Ba1", "1 (of 8): 8.000"},
          {"Ti1", "1 (of 8): 8.000"},
          {"O1", "1 (of 8): 8.000"},
          {"O2", "2 (of 8): 4.000"}},
         {{"Ba1", 1.0}, {"Ti1", 1.0}, {"O1", 1.0}, {"O2", 0.5}}},
    };
    std::map<std::string, std::map<std::string, double>> sums;
    for (const auto& job : jobs) {
        SCOPED_TRACE(job.code);
        const Run_Result r = Run_Program({job.code});
        ASSERT_EQ(r.status, 0);
        const auto listing = File_Lines(std::string(job.code) + ".bvs");
        for (const auto& [atom, said] : job.per_point) {
            const std::string warning = " => Warning: atom " + atom +
                                        " has occupancy 1.00000 on a site of multiplicity " + said +
                                        " atoms on each point of the site";
            // The warning must be on the console and in the listing with identical text, and for
            // each atom of the job.
            EXPECT_TRUE(Has_Line(r.console, warning)) << warning;
            EXPECT_TRUE(Has_Line(listing, warning)) << warning;
        }
        for (const auto& [atom, occupancy] : job.occupancy) {
            // The label is padded to four characters to match the listing's column. The
            // subtraction is unsigned, so a label added to the table must have no more than four
            // characters.
            std::ostringstream line;
            line << " => Bond-valence and coordination of atom: " << atom
                 << std::string(4 - atom.size(), ' ') << " occupancy:  " << std::fixed
                 << std::setprecision(3) << occupancy << "(  0)";
            EXPECT_TRUE(Has_Line(listing, line.str())) << line.str();
        }
        sums[job.code] = Read_Listing(listing).sums;
    }
    // With numbers: (2.15 - 2.82) / 0.37 = -1.811, whose exponential is 0.1635, and six such bonds
    // give about 0.981. Sums formed with 48 atoms on each point would be 48 times this.
    const double na_cl = 6.0 * std::exp((2.15 - 2.82) / 0.37);
    EXPECT_NEAR(sums["nacl"].at("Na1"), na_cl, 5.001e-4);
    EXPECT_NEAR(sums["nacl"].at("Cl1"), na_cl, 5.001e-4);
    // Ti at (1/2, 1/2, 0.52) of a = 4.0, c = 4.1: O1 at 0.52 c and 0.48 c, four O2 at
    // sqrt(2^2 + (0.02 c)^2); d0 1.815 and b 0.37 of Ti4+ with O2-.
    auto s = [](double d) { return std::exp((1.815 - d) / 0.37); };
    // The two O1 terms are about 0.425 and 0.661. The four O2 at 2.0017 count with half occupancy
    // and give together 1.208, so Ti comes to about 2.293.
    const double ti = s(0.52 * 4.1) + s(0.48 * 4.1) + 4 * 0.5 * s(std::hypot(2.0, 0.02 * 4.1));
    EXPECT_NEAR(sums["polar"].at("Ti1"), ti, 5.001e-4);

    // Occupancies of m / M put one atom on each point: no warning.
    Write_File("mm.qkf", NaCl_Qkf(""));
    // The counterpart to the two runs above: the same kind of structure, with occupancies that
    // already contain m / M, must not bring up the warning.
    const Run_Result r = Run_Program({"mm"});
    ASSERT_EQ(r.status, 0);
    EXPECT_FALSE(Contains(r.console, "Warning: atom"));
}

TEST(Valoria_Run, ListingSequenceAndConsoleOfASumsRun) {
    console_test::Scratch_Directory dir;
    Write_File("rutile.qkf", Rutile_Qkf("DISTANCE\nDMAX 2.5 0\n"));
    const Run_Result r = Run_Program({"rutile"});
    ASSERT_EQ(r.status, 0);
    const auto listing = File_Lines("rutile.bvs");
    // Neutral: 4 x 0.125 - 2 x 0.25.
    EXPECT_TRUE(
        Has_Line(listing, " => Weighted positive charge of the asymmetric unit:     0.5000"));
    EXPECT_TRUE(
        Has_Line(listing, " => Weighted negative charge of the asymmetric unit:    -0.5000"));
    EXPECT_TRUE(
        Has_Line(listing, " => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"));
    // The summary is shown on the console from the file itself, before the closing lines.
    const auto summary = File_Lines("rutile_sum.bvs");
    // std::search finds an empty sequence at once at the beginning, so with an empty summary the
    // check below would pass without testing anything.
    ASSERT_FALSE(summary.empty());
    // The summary has to appear in the console as one unbroken block, line for line as in its
    // file.
    auto at = std::search(r.console.begin(), r.console.end(), summary.begin(), summary.end());
    EXPECT_NE(at, r.console.end());
    const std::vector<std::string> closing = {"", " => Normal End of: PROGRAM VALORIA ",
                                              " => Global results in File: rutile.bvs",
                                              " => Summary of BVS in File: rutile_sum.bvs"};
    auto end = std::search(r.console.begin(), r.console.end(), closing.begin(), closing.end());
    EXPECT_NE(end, r.console.end());
    // Both are iterators into the same console, so this comparison fixes the order: the summary
    // first, the closing lines after it.
    EXPECT_GT(end, at);
    // The time differs from run to run, so just the beginning and the end of the line are checked.
    // rfind with position 0 matches at the start of the string or not at all.
    EXPECT_EQ(r.console.back().rfind(" => CPU-time: ", 0), 0u);
    EXPECT_EQ(r.console.back().substr(r.console.back().size() - 8), " seconds");
    EXPECT_EQ(listing[listing.size() - 3], "");
    EXPECT_EQ(listing[listing.size() - 2], " => Normal End of: PROGRAM VALORIA ");
    // The time is written to both places from one value, so the two last lines must agree exactly.
    EXPECT_EQ(listing.back(), r.console.back());
    EXPECT_TRUE(Has_Line(listing, " => Summary of BVS in File: rutile_sum.bvs"));
    // A project for the viewer belongs to a map run and the restraints file to the RESTRAINTS
    // keyword; this input has neither.
    EXPECT_FALSE(fs::exists("rutile_str.vesta"));
    EXPECT_FALSE(fs::exists("QRNL_Restraints.tpcr"));
}

TEST(Valoria_Run, ElectroNeutralityLimitAndRestraints) {
    console_test::Scratch_Directory dir;
    const std::pair<const char*, const char*> cases[] = {
        {"0.9", " => Electro-neutrality satisfied (q <= 0.1), total charge:     0.1000"},
        {"1.1", " => Electro-neutrality satisfied (q <= 0.1), total charge:    -0.1000"},
        {"0.85",
         " => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge:     0.1500"},
    };
    for (const auto& [occ, line] : cases) {
        Write_File("q.qkf", std::string("Cell 5 5 5 90 90 90\nSpgr P 1\n"
                                        "Atom Na1 Na+1 0 0 0 0.5 1.0\n"
                                        "Atom Cl1 Cl-1 0.5 0.5 0.5 0.5 ") +
                                occ + "\nRESTRAINTS\n");
        Run_Program({"q"});
        EXPECT_TRUE(Has_Line(File_Lines("q.bvs"), line)) << occ;
        // The restraints file is expected in all three cases, so a structure that is not neutral
        // still gets it.
        EXPECT_TRUE(fs::exists("QRNL_Restraints.tpcr"));
    }
}

TEST(Valoria_Run, CifInputWritesAKeywordFileAndListsDistances) {
    console_test::Scratch_Directory dir;
    // A CIF can hold no keywords, so the run works on defaults. Distances are listed even though
    // no DISTANCE was given, and the charges come from type symbols such as "Na1+".
    Write_File("salt.cif",
               "data_salt\n"
               "_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
               "_symmetry_space_group_name_H-M 'F m -3 m'\n"
               "loop_\n_atom_type_symbol\n_atom_type_oxidation_number\nNa1+ 1\nCl1- -1\n"
               "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
               "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
               "Na1 Na1+ 0 0 0 1\nCl1 Cl1- 0.5 0.5 0.5 1\n");
    const Run_Result r = Run_Program({"salt"});
    const auto listing = File_Lines("salt.bvs");
    EXPECT_TRUE(Has_Line(listing, " => Data obtained from CIF file: salt.cif"));
    EXPECT_TRUE(Has_Line(r.console, " => A QKF-file has been generated from CIF -> QKF_file.qkf"));
    EXPECT_TRUE(Has_Line(r.console, "    This file may be used to add instructions for VALORIA"));
    // The generated file has a fixed name, not one made from the code, so a later CIF run in the
    // same directory writes to the same file.
    const auto qkf = File_Lines("QKF_file.qkf");
    ASSERT_FALSE(qkf.empty());
    EXPECT_EQ(qkf[0], "Title  QKF-file generated from CIF file: salt.cif");
    EXPECT_TRUE(Contains(qkf, "Spgr"));
    // The CIF written from the structure belongs to keyword-file input, as the run of sample.qkf
    // above shows; with a CIF as input it is left out.
    EXPECT_FALSE(fs::exists("salt_gen.cif"));
    EXPECT_TRUE(Contains(listing, "Distances less than"));
    // The summary is never shown for a CIF input.
    EXPECT_FALSE(Contains(r.console, "Subroutine Calc_BVS"));
    // The atom types give the charges: the sums are formed.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(
        Has_Line(listing, " => Electro-neutrality satisfied (q <= 0.1), total charge:     0.0000"));
    EXPECT_TRUE(fs::exists("salt_sum.bvs"));

    // Type symbols without charges give none: no sums, the reason in the listing, and the run
    // ends normally with its distances.
    Write_File("plain.cif",
               "data_plain\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
               "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
               "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
               "_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
    // The same structure with "Na" and "Cl" as type symbols. Missing charges are a message and not
    // a failure, so the status is 0 and the summary file is what is absent.
    const Run_Result plain = Run_Program({"plain"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(Contains(File_Lines("plain.bvs"), "Distances less than"));
    EXPECT_TRUE(
        Has_Line(File_Lines("plain.bvs"),
                 " => Bond-Valence calculations impossible: ionic charges must be provided!"));
    EXPECT_FALSE(fs::exists("plain_sum.bvs"));
}

// Operators whose translations a file writes beyond the cell: the listing's generalised Hall
// symbol names the elements of the operators reduced to the cell, written whole, where 46341/2
// filled its field with asterisks and 9999/2 was cut to "4999.".
TEST(Valoria_Run, OperatorTranslationsBeyondTheCellAreListedReducedToIt) {
    console_test::Scratch_Directory dir;
    // Reduced to the cell, 46341/2 = 23170.5 and 9999/2 = 4999.5 both become 1/2. For the twofold
    // axis this is the screw part (0,1/2,0). In the third case the operator is an inversion with
    // translation 1/2 along z, whose centre lies at half of that, hence (0,0,1/4).
    const struct {
        const char* op;
        const char* symbol;
    } cases[] = {
        {"-x,46341/2+y,-z", " => Generalized Hall Symbol: P 2(0,1/2,0)"},
        {"-x,9999/2+y,-z", " => Generalized Hall Symbol: P 2(0,1/2,0)"},
        {"-x,-y,9999/2-z", " => Generalized Hall Symbol: P -1(0,0,1/4)"},
    };
    for (const auto& c : cases) {
        // The operator under test is the second of the loop, after the identity. The file gives no
        // space-group name, so the group can come from the operators alone.
        Write_File("mono.cif",
                   "data_mono\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n"
                   "_cell_angle_beta 90\nloop_\n_symmetry_equiv_pos_as_xyz\nx,y,z\n" +
                       std::string(c.op) +
                       "\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                       "_atom_site_fract_y\n_atom_site_fract_z\nNa1 Na1+ 0.1 0.2 0.3\n"
                       "Cl1 Cl1- 0.3 0.1 0.2\n");
        const Run_Result r = Run_Program({"mono"});
        EXPECT_EQ(r.status, 0) << c.op;
        EXPECT_TRUE(Has_Line(File_Lines("mono.bvs"), c.symbol)) << c.op;
    }
}

// CaF2 with every site half occupied, a split-site model: the CIF's occupancies are chemical,
// so each bond-valence sum is half the full structure's (each neighbour counts by its
// occupancy), where a list read as written at one scale would give the full sums.
TEST(Valoria_Run, EquallyPartialSitesHalveTheBondValenceSums) {
    console_test::Scratch_Directory dir;
    const std::string head =
        "data_caf2\n_cell_length_a 5.4626\n_cell_length_b 5.4626\n_cell_length_c 5.4626\n"
        "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
        "_atom_site_occupancy\n";
    // Writes a CIF with the same occupancy for both atoms, runs it and returns the sums of Ca1 and
    // F1 from the summary file. The code names the files, so the two calls do not overwrite each
    // other.
    auto sums = [&](const char* code, const char* occupancy) {
        Write_File(std::string(code) + ".cif", head + "Ca1 Ca2+ 0 0 0 " + occupancy +
                                                   "\nF1 F1- 0.25 0.25 0.25 " + occupancy + "\n");
        const Run_Result r = Run_Program({code});
        EXPECT_EQ(r.status, 0);
        std::map<std::string, double> bvs;
        for (const std::string& line : File_Lines(std::string(code) + "_sum.bvs")) {
            // "Ca1  8.00  2.3654(   0)  0.000  2.000  1.944(  0)": the sum is the last value
            // with an uncertainty.
            std::istringstream words(line);
            std::string label, word, sum;
            words >> label;
            // Reading by blanks splits "1.944(  0)" into "1.944(" and "0)". Only the first part
            // holds a bracket, so the last word kept in the example is "1.944(", cut at the
            // bracket below to give 1.944.
            while (words >> word)
                if (word.find('(') != std::string::npos) sum = word;
            // Heading lines and other text are passed over because their first word is neither
            // label. The test for an empty word keeps std::stod from throwing on a line without an
            // uncertainty.
            if ((label == "Ca1" || label == "F1") && !sum.empty())
                bvs[label] = std::stod(sum.substr(0, sum.find('(')));
        }
        return bvs;
    };
    const std::map<std::string, double> full = sums("full", "1.0");
    const std::map<std::string, double> half = sums("half", "0.5");
    ASSERT_EQ(full.size(), 2u);
    ASSERT_EQ(half.size(), 2u);
    for (const auto& [label, sum] : full) {
        SCOPED_TRACE(label);
        // Two sums of zero would satisfy the check of the half as well, so the full sum must first
        // have a sensible size.
        EXPECT_GT(sum, 0.9);
        // The sums are written with three decimals.
        EXPECT_NEAR(half.at(label), 0.5 * sum, 0.0011);
    }
}

// Without charges the run lists the distances and writes the structure's CIF, keeps the reason
// in the listing and on the console, and ends normally; a map, which needs the charges, is
// refused.
TEST(Valoria_Run, MissingChargesEndTheRunNormallyWithDistancesAndTheCif) {
    console_test::Scratch_Directory dir;
    // Ti1 has the bare symbol "Ti" while O1 keeps its charge, so one atom without a charge is
    // enough to rule out the sums.
    const std::string no_charge =
        "Title x\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
        "Atom Ti1 Ti 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\n";
    {
        Write_File("nq.qkf", no_charge + "DISTANCE\n");
        const Run_Result r = Run_Program({"nq"});
        EXPECT_EQ(r.status, 0);
        const auto listing = File_Lines("nq.bvs");
        EXPECT_TRUE(Has_Line(
            listing, " => Bond-Valence calculations impossible: ionic charges must be provided!"));
        EXPECT_TRUE(
            Has_Line(r.console,
                     " => Bond-Valence calculations impossible: ionic charges must be provided!"));
        // The balance of charges is skipped as well, since it would need the missing charge. The
        // distances and the generated CIF do not depend on it and are still written.
        EXPECT_FALSE(Contains(listing, "Weighted positive charge"));
        EXPECT_TRUE(Contains(listing, "Distances less than"));
        EXPECT_TRUE(Has_Line(r.console, " => Normal End of: PROGRAM VALORIA "));
        EXPECT_FALSE(Has_Line(r.console, " => PROGRAM VALORIA finished in error!"));
        EXPECT_TRUE(Contains(File_Lines("nq_gen.cif"), "_atom_site_fract_x"));
        EXPECT_FALSE(Contains(r.console, "Summary of BVS"));
        EXPECT_FALSE(fs::exists("nq_sum.bvs"));
    }
    {
        // The same structure with a map instead of distances. Here the charges are indispensable,
        // so the run ends with status 1 and leaves neither a grid nor a viewer project behind.
        Write_File("nm.qkf", no_charge + "MAP 8 8 8 LI+1 4.0\n");
        const Run_Result r = Run_Program({"nm"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.console, "    Species on list: "));
        EXPECT_FALSE(fs::exists("nm_str.vesta"));
        EXPECT_FALSE(fs::exists("nm_bvs.pgrid"));
    }
}

// Cell atoms of Li2O with full symmetry, evaluated here at grid points.
struct Li2O_Cell {
    // A second, independent way to the map values: the oxygens of one cell are generated once and
    // Sum then goes over their copies directly. The oxygen sits at the origin, so the rotation of
    // an operator leaves it there and its translation alone is the image.
    quarnel::SpaceGroup_Record group;
    std::vector<std::array<double, 3>> oxygens;
    Li2O_Cell() {
        quarnel::Set_SpaceGroup("F m -3 m", group);
        for (int j = 1; j <= group.Multiplicity; ++j) {
            std::array<double, 3> p{};
            for (int r = 0; r < 3; ++r) {
                p[r] = group.Operators(j).Translation(r + 1);
                // The small addition sends a translation that is a rounding error below 1 to about
                // 0 rather than leaving it near 1, where it would count as a site of its own.
                p[r] -= std::floor(p[r] + 1e-9);
            }
            bool seen = false;
            for (const auto& q : oxygens)
                seen = seen ||
                       (std::fabs(q[0] - p[0]) + std::fabs(q[1] - p[1]) + std::fabs(q[2] - p[2]) <
                        1e-6);
            // The 192 operators lead to just four different points, those of the face-centred
            // lattice; without this test every oxygen would be counted 48 times.
            if (!seen) oxygens.push_back(p);
        }
    }
    // Sum of f(d) over the oxide images within the cut-off of the fractional point x.
    template <class F>
    double Sum(const std::array<double, 3>& x, double a, double cutoff, F f) const {
        // Three cells to each side are enough for the cut-offs used here. Point and oxygen both
        // lie in the cell, so a copy four cells away is more than 3 x 4.619 = 13.9 from the point,
        // well beyond 5.0. A larger cut-off or a smaller cell would need this range checked again.
        double s = 0;
        for (const auto& o : oxygens)
            for (int i = -3; i <= 3; ++i)
                for (int j = -3; j <= 3; ++j)
                    for (int k = -3; k <= 3; ++k) {
                        const double dx = (o[0] + i - x[0]) * a, dy = (o[1] + j - x[1]) * a,
                                     dz = (o[2] + k - x[2]) * a;
                        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
                        // A copy exactly at the cut-off is included. A grid point on an oxygen has
                        // d = 0, which is raised to 1e-4 before f is called.
                        if (d <= cutoff) s += f(std::max(d, 1e-4));
                    }
        return s;
    }
};

// Checks that the text map and the binary grid hold the same numbers in the same order, since both
// are compared by one running index. The limit is relative for values above 1 and absolute below.
// A fatal check in here leaves this helper but not the calling test.
void Expect_Grid_Matches_Text_Map(const Grid_File& g, const std::string& map) {
    int n[3] = {0, 0, 0};
    const std::vector<double> text = Text_Map_Values(File_Lines(map), n);
    EXPECT_EQ(n[0], g.n[0]);
    EXPECT_EQ(n[1], g.n[1]);
    EXPECT_EQ(n[2], g.n[2]);
    ASSERT_EQ(text.size(), g.v.size());
    for (std::size_t p = 0; p < text.size(); ++p)
        ASSERT_NEAR(text[p], g.v[p], 1e-4 * std::max(1.0, std::fabs(text[p]))) << p;
}

TEST(Valoria_Maps, BondValenceSumMapAtRandomPoints) {
    console_test::Scratch_Directory dir;
    Write_File("li.qkf", Li2O_Qkf("QVS_CMD CONN Li O 0.0 2.2\nMAP 20 20 20 Li+1 4.0\n"));
    const Run_Result r = Run_Program({"li"});
    ASSERT_EQ(r.status, 0);
    // A map run writes the text map, the grid, the viewer project and the CIF that the project
    // imports. The summary of sums is missing, as no sums are listed in such a run.
    for (const char* file : {"li.map", "li_bvs.pgrid", "li_str.vesta", "li_gen.cif"})
        EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_FALSE(fs::exists("li_sum.bvs"));
    EXPECT_TRUE(Has_Line(r.console, " => Bond Valence Map in File: li.map"));
    EXPECT_TRUE(Has_Line(r.console, " => VESTA File: li_str.vesta"));
    const Grid_File g = Read_Grid("li_bvs.pgrid");
    ASSERT_EQ(g.n[0], 20);
    ASSERT_EQ(g.n[1], 20);
    ASSERT_EQ(g.n[2], 20);
    // 20 x 20 x 20 points.
    EXPECT_EQ(g.count, 8000);
    EXPECT_EQ(g.head[0], 3);
    EXPECT_NEAR(g.cell[0], 4.619f, 1e-5);
    EXPECT_NEAR(g.cell[5], 90.0f, 1e-5);
    // The soft parameters of Li+ - O2- (the softBV set): R0 1.17096, b 0.516.
    const Li2O_Cell cell;
    // The fixed seed gives the same points at each run with a given standard library, so a failure
    // can be repeated. The 100 points may include repeats.
    std::mt19937 random(20150101);
    std::uniform_int_distribution<int> index(0, 19);
    for (int p = 0; p < 100; ++p) {
        const int i = index(random), j = index(random), k = index(random);
        // Grid index i stands for the fraction i / 20, so the first point is the origin and the
        // face at 1 is not repeated. The radius 4.0 is the one on the MAP line and must be changed
        // together with it.
        const double want = cell.Sum({i / 20.0, j / 20.0, k / 20.0}, 4.619, 4.0,
                                     [](double d) { return std::exp((1.17096 - d) / 0.516); });
        // Close to an oxygen the sum is large, up to exp(1.17096 / 0.516), about 9.7, from a
        // single bond. The limit therefore grows with the value once this exceeds 1.
        EXPECT_NEAR(g.at(i, j, k), want, 1e-4 * std::max(1.0, want)) << i << " " << j << " " << k;
    }
    Expect_Grid_Matches_Text_Map(g, "li.map");
}

TEST(Valoria_Maps, EnergyLandscapeAtRandomPointsAndItsFiles) {
    console_test::Scratch_Directory dir;
    // The delta of 0.5 brings the volume lines into the listing. OUTMAP asks for the text map
    // beside the grid, and DENS chooses its layout.
    Write_File("le.qkf", Li2O_Qkf("BVEL 16 16 16 LI+1 5.0 0.5\nOUTMAP DENS\n"));
    const Run_Result r = Run_Program({"le"});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(Has_Line(r.console, " => Bond Valence Energy Landscape in File: le_bvel.pgrid"));
    EXPECT_TRUE(Has_Line(r.console, " => Bond Valence Energy Landscape in File: le.map"));
    EXPECT_FALSE(fs::exists("le_bvs.pgrid"));
    EXPECT_FALSE(fs::exists("le_sum.bvs"));
    const auto listing = File_Lines("le.bvs");
    EXPECT_TRUE(Has_Line(listing, "       Calculation of Bond-Valence Energy Landscape Map"));
    EXPECT_TRUE(Has_Line(listing, "   Type  1: LI+1 with type  2: O-2 "));
    EXPECT_TRUE(Has_Line(listing, "    D0  =  0.98816       Rmin =  1.94001  Alpha =  1.93798"));
    EXPECT_TRUE(Has_Line(listing, " => Value of Delta (for volume calculation) :    0.5000 eV"));
    EXPECT_TRUE(Contains(listing, " => Number of pixels with Emin < Energy < Emin+Delta: "));
    // The energy-landscape row of Li+ - O2-: D0 0.98816 eV, Rmin 1.94001, alpha 1.937984.
    const Grid_File g = Read_Grid("le_bvel.pgrid");
    ASSERT_EQ(g.v.size(), 16u * 16 * 16);
    const Li2O_Cell cell;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> index(0, 15);
    double emin = 1e30;
    // The minimum is taken over the whole grid, not over the random points, because the listing
    // reports it for the full map.
    for (float v : g.v) emin = std::min(emin, double(v));
    for (int p = 0; p < 100; ++p) {
        const int i = index(random), j = index(random), k = index(random);
        const double want = cell.Sum({i / 16.0, j / 16.0, k / 16.0}, 4.619, 5.0, [](double d) {
            // The Morse form D0 ((exp(-alpha (d - Rmin)) - 1)^2 - 1): at d = Rmin the bracket is 0
            // and the energy is -D0 = -0.98816, and at large d it rises towards 0. Near an oxygen
            // it climbs steeply, to roughly 1700 at d = 0, so the comparison uses a relative limit
            // for large values.
            const double e = std::exp(-1.937984 * (d - 1.94001)) - 1.0;
            return 0.98816 * (e * e - 1.0);
        });
        EXPECT_NEAR(g.at(i, j, k), want, 2e-4 * std::max(1.0, std::fabs(want)))
            << i << " " << j << " " << k;
    }
    // The number goes through the same kind of format as the listing, four decimals in a field of
    // ten, so the line can be compared as text. The grid holds single precision, hence the
    // conversion back to float.
    const std::string emin_line =
        " => Minum Energy (in eV):" + quarnel::runtime::Format_Text("(f10.4)", float(emin));
    EXPECT_TRUE(Has_Line(listing, emin_line));
    // With DENS the text map holds only the density-map block.
    const auto map = File_Lines("le.map");
    ASSERT_FALSE(map.empty());
    Expect_Grid_Matches_Text_Map(g, "le.map");
}

TEST(Valoria_Maps, WithBothMapLinesTheLastOneIsComputed) {
    // The map lines do not add up: one map is computed, that of the later line. Both orders are
    // run, which excludes the possibility that one kind simply has precedence.
    console_test::Scratch_Directory dir;
    Write_File("both.qkf", Li2O_Qkf("MAP 8 8 8 LI+1 4.0\nBVEL 8 8 8 LI+1 5.0\n"));
    const Run_Result r = Run_Program({"both"});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(fs::exists("both_bvel.pgrid"));
    EXPECT_FALSE(fs::exists("both_bvs.pgrid"));
    const auto vesta = File_Lines("both_str.vesta");
    // The project must point to the grid that was really written, so it follows the same choice.
    EXPECT_TRUE(Has_Line(vesta, "+1.000000E+000 both_bvel.pgrid"));
    Write_File("back.qkf", Li2O_Qkf("BVEL 8 8 8 LI+1 5.0\nMAP 8 8 8 LI+1 4.0\n"));
    EXPECT_EQ(Run_Program({"back"}).status, 0);
    EXPECT_TRUE(fs::exists("back_bvs.pgrid"));
    EXPECT_FALSE(fs::exists("back_bvel.pgrid"));
    // A map run without its text map names only the grid it wrote.
    Write_File("plain.qkf", Li2O_Qkf("BVEL 8 8 8 LI+1 5.0\n"));
    const Run_Result p = Run_Program({"plain"});
    EXPECT_FALSE(fs::exists("plain.map"));
    EXPECT_FALSE(Contains(p.console, "plain.map"));
    EXPECT_FALSE(Contains(p.console, "_bvel.map"));
}

TEST(Valoria_Maps, SmallDeltasWriteNoVolumeLines) {
    console_test::Scratch_Directory dir;
    // With a delta of 0.001 the listing gives the cut-off but no line about delta or volume; with
    // 0.2, in the second run, they appear.
    Write_File("d1.qkf", Li2O_Qkf("MAP 8 8 8 LI+1 4.0 0.001\n"));
    ASSERT_EQ(Run_Program({"d1"}).status, 0);
    auto listing = File_Lines("d1.bvs");
    EXPECT_TRUE(Has_Line(listing, " => Global distance cutoff:    4.0000 angstroms"));
    EXPECT_FALSE(Contains(listing, " => Delta (Output for valence +/- delta):"));
    EXPECT_FALSE(Contains(listing, "Available volume"));
    Write_File("d2.qkf", Li2O_Qkf("MAP 8 8 8 LI+1 4.0 0.2\n"));
    ASSERT_EQ(Run_Program({"d2"}).status, 0);
    listing = File_Lines("d2.bvs");
    EXPECT_TRUE(
        Has_Line(listing, " => Delta (Output for valence +/- delta):    0.2000 valence units"));
    EXPECT_TRUE(Contains(listing, " => Volume  fraction for ion mobility in the unit cell:"));
    // For an energy map 0.01 is likewise too small, and both the volume lines and the minimum
    // energy are left out, whereas the delta of 0.5 in the earlier test brought them in.
    Write_File("e1.qkf", Li2O_Qkf("BVEL 8 8 8 LI+1 5.0 0.01\n"));
    ASSERT_EQ(Run_Program({"e1"}).status, 0);
    listing = File_Lines("e1.bvs");
    EXPECT_FALSE(Contains(listing, "Value of Delta"));
    EXPECT_FALSE(Contains(listing, "Minum Energy"));
    EXPECT_FALSE(Contains(listing, "Number of pixels"));
}

// The VESTA project from the settings alone.
std::vector<std::string> Project(const std::vector<std::string>& commands, bool bvs = true,
                                 int atoms = 4) {
    // Starts from fresh settings, so commands of an earlier call cannot remain, and writes the
    // project without a run of the program. The grid is named after the kind of map, and the first
    // four characters of the title are cut: "ABCDMY TITLE" appears as "MY TITLE".
    Settings = valoria::Valoria_Settings{};
    Settings.code = "p";
    Settings.title = "ABCDMY TITLE";
    Settings.bvs_map = bvs;
    Settings.bvel_map = !bvs;
    Settings.qvs_commands = commands;
    valoria::Write_BV_VESTA_Project(Settings, atoms);
    return File_Lines("p_str.vesta");
}

TEST(Valoria_Vesta, ProjectLinesFromTheViewerCommands) {
    console_test::Scratch_Directory dir;
    // These 14 lines come before the bounds, so the indices used further down are 14 for the
    // bounds, 16 for SBOND and 17 for the first bond.
    const std::vector<std::string> head = {"#VESTA_FORMAT_VERSION 3.1.9",
                                           " ",
                                           " ",
                                           "CRYSTAL",
                                           "TITLE",
                                           "  MY TITLE",
                                           " ",
                                           "IMPORT_STRUCTURE",
                                           "p_gen.cif",
                                           " ",
                                           "IMPORT_DENSITY 1",
                                           "+1.000000E+000 p_bvs.pgrid",
                                           " ",
                                           "BOUND"};
    const std::string default_bound = "    -0.1      1.1      -0.1      1.1      -0.1     1.1 ";
    const std::vector<std::string> tail = {" ", "STYLE", "MODEL   2  1  0", "SURFS   0  1  1",
                                           "SECTS  96  0"};
    {
        auto lines = Project({});
        std::vector<std::string> want = head;
        // Without commands the default bounds stand, the bond list consists of its closing line of
        // zeros, and polyhedra are off.
        want.insert(want.end(), {default_bound, "  0   0   0   0  0", "SBOND", "  0 0 0 0"});
        want.insert(want.end(), tail.begin(), tail.end());
        want.push_back("POLYS  0");
        EXPECT_EQ(lines, want);
    }
    {
        auto lines =
            Project({"CONN Si O 0.0 2.0", "POLY Si", "box 0 1 0 1 0 2", "BOX -1 2"}, false);
        EXPECT_EQ(lines[11], "+1.000000E+000 p_bvel.pgrid");
        // What follows the letters BOX is copied as text, with its leading blank. The second BOX
        // has two values and does not replace the first.
        EXPECT_EQ(lines[14], " 0 1 0 1 0 2");
        // The third figure after the distances is 1 because a POLY command names Si, the first
        // species of this bond.
        EXPECT_EQ(lines[17], "  1  Si     O 0.0 2.0  0  1  1  0  1");
        EXPECT_EQ(lines[18], "  0 0 0 0");
        EXPECT_EQ(lines.back(), "POLYS  1");
    }
    {
        auto lines = Project({"BOX   ", "CONN O Si 0.0 2.2", "conn Ti O 0 2.1 polyhedra", "poly O",
                              "unboxed 0 1 0 1 0 1"});
        // The first BOX has no values, which gives the default bounds, and the "unboxed" command
        // further on is not used in its place.
        EXPECT_EQ(lines[14], default_bound);
        // Bonds are numbered among themselves: the command before this one is a BOX and takes no
        // number. "poly O" is in lower case and comes later in the list, yet it still applies to
        // this bond.
        EXPECT_EQ(lines[17], "  1  O      Si 0.0 2.2  0  1  1  0  1");
        // A command with both CONN and POLY is a bond only.
        EXPECT_EQ(lines[18], "  2  Ti     O 0 2.1 polyhedra  0  1  0  0  1");
        EXPECT_EQ(lines.back(), "POLYS  1");
    }
    {
        // A BOX inside a longer word still gives the bounds.
        auto lines = Project({"unboxed 0 1 0 1 0 1"});
        EXPECT_EQ(lines[14], "ed 0 1 0 1 0 1");
    }
}

TEST(Valoria_Vdist, GroupingComparesWithTheFirstOfEachGroup) {
    using G = std::vector<std::pair<int, float>>;
    EXPECT_EQ(valoria::Group_Distances({2.0000f, 2.0008f}), (G{{2, 2.0000f}}));
    // The third distance is just 0.0008 from the second but 0.0016 from the first. Since the first
    // is the measure, it opens a new group; comparing neighbours would have chained all three into
    // one.
    EXPECT_EQ(valoria::Group_Distances({2.0000f, 2.0008f, 2.0016f}),
              (G{{2, 2.0000f}, {1, 2.0016f}}));
    EXPECT_EQ(valoria::Group_Distances({1.5f}), (G{{1, 1.5f}}));
    EXPECT_TRUE(valoria::Group_Distances({}).empty());
}

TEST(Valoria_Vdist, RegularOctahedronOfAPerovskite) {
    console_test::Scratch_Directory dir;
    // Cubic perovskite, a = 3.9: Ti at the centre of a regular octahedron with d = a/2.
    Write_File("sto.qkf",
               "Title perovskite\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\n"
               "Atom Sr1 Sr+2 0 0 0 0.5 0.0208333\n"
               "Atom Ti1 Ti+4 0.5 0.5 0.5 0.4 0.0208333\n"
               "Atom O1 O-2 0.5 0.5 0 0.6 0.0625\nVDIST\nDMAX 2.9 0\n");
    // Sums are formed as usual and VDIST adds its sections to the listing. The limit of 2.9 lies
    // above both kinds of contact used here, 1.95 for Ti - O and 2.7577 for Sr - O.
    const Run_Result r = Run_Program({"sto"});
    ASSERT_EQ(r.status, 0);
    const auto listing = File_Lines("sto.bvs");
    EXPECT_TRUE(Has_Line(listing, "  {--- BONDS DISTRIBUTIONS (UP TO  2.900 ) ---}"));
    EXPECT_TRUE(Has_Line(listing, " Bond type: TI - O       Num:    6"));
    // The number of equal distances and their common value: six at 3.9 / 2 = 1.95.
    EXPECT_TRUE(Has_Line(listing, "     6                  1.9500"));
    // Sr-O and its reverse are listed from the atoms of each species: 12 at a / sqrt(2).
    EXPECT_TRUE(Has_Line(listing, " Bond type: SR - O       Num:   12"));
    EXPECT_TRUE(Has_Line(listing, " Bond type: O  - SR      Num:    4"));
    EXPECT_TRUE(Has_Line(listing, "    12                  2.7577"));
    // The listing has a section for each central atom, so the checks below must start from the
    // heading of Ti1.
    auto ti = std::find_if(listing.begin(), listing.end(), [](const std::string& l) {
        return l.rfind(" Central Atom (Fract. & Cartesian Coord.): Ti1", 0) == 0;
    });
    ASSERT_NE(ti, listing.end());
    // A regular octahedron with centre-to-vertex distance d has the volume 4 d^3 / 3; with d =
    // 1.95 this is about 9.8865.
    const double d = 1.95, volume = 4.0 * d * d * d / 3.0;
    // Finds the first line from the Ti1 heading onwards that begins with the text, and reads the
    // one number after it. The text must match the listing blank for blank. If it is not found the
    // failure names it, and the returned -1 also misses every expected value, none of which is
    // negative.
    auto value = [&](const std::string& text) {
        for (auto l = ti; l != listing.end(); ++l)
            if (l->rfind(text, 0) == 0) return std::stod(l->substr(text.size()));
        ADD_FAILURE() << text;
        return -1.0;
    };
    EXPECT_NEAR(value(" Coordination number: "), 6, 0);
    EXPECT_NEAR(value(" Polyhedron volume: "), volume, 1e-3);
    EXPECT_NEAR(value(" Volume of  coordination Polyhedron: "), volume, 1e-3);
    // The polyhedron is already regular, so its idealised form has the same volume and the
    // discrepancy below is zero.
    EXPECT_NEAR(value(" Volume of the idealized Polyhedron: "), volume, 1e-3);
    EXPECT_NEAR(value(" Volume   discrepancy factor (v%)  : "), 0.0, 1e-3);
    EXPECT_NEAR(value(" Average distance from Centroid: "), d, 1e-4);
    // The six vertices are symmetric about Ti, so their centroid falls on the atom. The
    // eccentricities and asphericities below are then 0 and the sphericities 1.
    EXPECT_NEAR(value(" Distance of the central atom to Centroid: "), 0.0, 1e-3);
    EXPECT_NEAR(value(" Linear eccentricity: "), 0.0, 1e-3);
    EXPECT_NEAR(value(" Linear  asphericity: "), 0.0, 1e-3);
    EXPECT_NEAR(value(" Linear   sphericity: "), 1.0, 1e-3);
    EXPECT_NEAR(value(" Volume eccentricity: "), 0.0, 1e-3);
    EXPECT_NEAR(value(" Volume  asphericity: "), 0.0, 1e-3);
    EXPECT_NEAR(value(" Volume   sphericity: "), 1.0, 1e-3);
    // The line holds several coordinates, but the helper reads one number, so this checks the
    // first of them.
    EXPECT_NEAR(value(" Centroid   coordinates: "), 0.5, 1e-4);
    // The row of one vertex: label, its fractions, the operator and translation, its place in
    // the polyhedron, Cartesian position and distance, by columns.
    const auto row = std::find_if(ti, listing.end(),
                                  [](const std::string& l) { return l.rfind("   O1 ", 0) == 0; });
    ASSERT_NE(row, listing.end());
    // Three fields of eight characters from column 9 on: the fractions of the oxygen as given in
    // the input, not those of the vertex it was moved to.
    EXPECT_EQ(row->substr(9, 24), "  0.5000  0.5000  0.0000");
    // The last field of ten characters is the distance of the vertex from Ti.
    EXPECT_EQ(row->substr(row->size() - 10), "    1.9500");
}

}  // namespace
