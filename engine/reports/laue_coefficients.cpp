// Anisotropic shift (D2_hkl, D4_hkl) and strain (S_hkl) coefficients by Laue class: the names of
// the coefficients of each class, their slots and the layouts of their lines.

#include <string>

#include "engine/io/listing_fields.h"
#include "engine/reports/microstructure_report.h"
#include "engine/storage/engine_limits.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// A run of consecutive coefficient slots printed on one line. With first 64 and count 3 it covers
// slots 64, 65 and 66. The names in the header follow slot order, and the repeat number in the
// listing layout must equal count, because nothing checks the texts against the numbers.
struct Coefficient_Group {
    const char* header;
    const char* header_2;  // the second text of a header written with (a,a), else null
    int first, count;
    const char* listing;  // layout of the listing's value line (triples)
    // Null in the shift tables, whose lines go to the listing only; each strain group has to
    // supply it, since the summary prints it without a test.
    const char* summary;  // layout of the summary's two lines (values, then deviations)
};

// One Laue class: the groups of its coefficients, in the order of their lines.
struct Laue_List {
    // Number of groups in use. The remaining elements of the array are zero-filled and have a null
    // header, so loops must stop at n and not at 3.
    int n;
    Coefficient_Group groups[3];
};

// Heading shared by the classes that use all of slots 70 to 74 in this order; their further D4
// coefficients continue at slot 75.
const char* const D4_5 =
    " =>        D4_400                   D4_040                   D4_004          "
    "         D4_220                     D4_202 ";

// Indexed by the row numbers chosen in Write_Laue_Shift_Lines, so a row inserted or moved here
// must be matched there. D2 coefficients start at slot 64 and D4 at slot 70, but the meaning of a
// slot depends on the class: slot 71 is D4_220 in the first row, D4_004 in the second and D4_040
// in the fifth.
const Laue_List Shift_Lists[] = {
    {2,
     {{" =>        D2_200", nullptr, 64, 1, "(1x,1(3f8.4,1x))", nullptr},
      {" =>        D4_400                   D4_220", nullptr, 70, 2, "(1x,2(3f8.4,1x))", nullptr}}},
    {2,
     {{" =>        D2_200              D2_002", nullptr, 64, 2, "(1x,2(3f8.4,1x))", nullptr},
      {" =>        D4_400                   D4_004                   D4_112", nullptr, 70, 3,
       "(1x,3(3f8.4,1x))", nullptr}}},
    {2,
     {{" =>        D2_200              D2_002", nullptr, 64, 2, "(1x,2(3f8.4,1x))", nullptr},
      {" =>        D4_400                   D4_004                   D4_112                    "
       "D4_211 ",
       nullptr, 70, 4, "(1x,4(3f8.4,1x))", nullptr}}},
    {2,
     {{" =>        D2_200              D2_002", nullptr, 64, 2, "(1x,2(3f8.4,1x))", nullptr},
      {" =>        D4_400                   D4_004                   D4_220                     "
       "D4_202 ",
       nullptr, 70, 4, "(1x,4(3f8.4,1x))", nullptr}}},
    {3,
     {{" =>        D2_200              D2_020              D2_002", nullptr, 64, 3,
       "(1x,3(3f8.4,1x))", nullptr},
      {D4_5, nullptr, 70, 5, "(1x,5(3f8.4,1x))", nullptr},
      {" =>        D4_022                 ", nullptr, 75, 1, "(1x,1(3f8.4,1x))", nullptr}}},
    {3,
     {{" =>        D2_200              D2_020              D2_002              D2_101", nullptr, 64,
       4, "(1x,4(3f8.4,1x))", nullptr},
      {D4_5, nullptr, 70, 5, "(1x,5(3f8.4,1x))", nullptr},
      {" =>        D4_022                   D4_121                   D4_301                   "
       "D4_103",
       nullptr, 75, 4, "(1x,4(3f8.4,1x))", nullptr}}},
    {3,
     {{" =>        D2_200              D2_020              D2_002              D2_110", nullptr, 64,
       4, "(1x,4(3f8.4,1x))", nullptr},
      {D4_5, nullptr, 70, 5, "(1x,5(3f8.4,1x))", nullptr},
      {" =>        D4_022                   D4_112                   D4_310                   "
       "D4_130",
       nullptr, 75, 4, "(1x,4(3f8.4,1x))", nullptr}}},
};

// The triclinic shifts have four groups; kept apart from the table of three.
const Coefficient_Group Triclinic_Shifts[4] = {
    {" =>        D2_200              D2_020              D2_002              D2_011              "
     "D2_101              D2_110",
     nullptr, 64, 6, "(1x,6(3f7.3,1x))", nullptr},
    {D4_5, nullptr, 70, 5, "(1x,5(3f8.4,1x))", nullptr},
    {" =>        D4_022                   D4_211                   D4_121                   "
     "D4_112                     D4_310",
     nullptr, 75, 5, "(1x,5(3f8.4,1x))", nullptr},
    {" =>        D4_301                   D4_130                   D4_103                   "
     "D4_013                     D4_031",
     nullptr, 80, 5, "(1x,5(3f8.4,1x))", nullptr},
};

// Rows follow the numbers set in Write_Laue_Strain_Lines. Slots start at 18 and groups continue
// without a gap: the triclinic class uses 18 to 22, 23 to 27 and 28 to 32. The mmm class puts six
// coefficients on one line, so its S_022 is still slot 23, the same slot that opens the second
// group of the monoclinic and triclinic classes.
const Laue_List Strain_Lists[] = {
    // m3, m3m
    {1,
     {{" =>             S_400                        S_220", nullptr, 18, 2, "(1x,2(3f12.6,1x))",
       " =>    S_400       S_220"}}},
    // -3 H to 6/mmm
    {1,
     {{" =>             S_400                        S_004                        S_112", nullptr,
       18, 3, "(1x,3(3f12.6,1x))", " =>    S_400       S_004       S_112"}}},
    // -3 R, -3m R
    {1,
     {{" =>             S_400                        S_004                        S_112       "
       "                 S_211",
       nullptr, 18, 4, "(1x,4(3f12.6,1x))", " =>    S_400       S_004       S_112       S_211"}}},
    // 4/m, 4/mmm
    {1,
     {{" =>             S_400                        S_004                        S_220       "
       "                 S_202",
       nullptr, 18, 4, "(1x,4(3f12.6,1x))", " =>    S_400       S_004       S_220       S_202"}}},
    // mmm
    {1,
     {{" =>            S_400                       S_040                       S_004          "
       "             S_220                         ",
       "S_202                       S_022", 18, 6, "(1x,6(3f12.6,1x))",
       " =>    S_400       S_040       S_004       S_220       S_202       S_022"}}},
    // 2/m, unique axis b
    {2,
     {{" =>           S_400                      S_040                      S_004              "
       "        S_220                      S_202 ",
       nullptr, 18, 5, "(1x,5(3f12.6,1x))",
       " =>    S_400       S_040       S_004       S_220       S_202 "},
      {" =>           S_022                      S_121                      S_301              "
       "        S_103",
       nullptr, 23, 4, "(1x,4(3f12.6,1x))", " =>    S_022       S_121       S_301       S_103"}}},
    // 2/m, unique axis c
    {2,
     {{" =>           S_400                      S_040                      S_004              "
       "        S_220                        S_202 ",
       nullptr, 18, 5, "(1x,5(3f12.6,1x))",
       " =>    S_400       S_040       S_004       S_220       S_202 "},
      {" =>           S_022                      S_112                      S_310              "
       "        S_130",
       nullptr, 23, 4, "(1x,4(3f12.6,1x))", " =>    S_022       S_112       S_310       S_130"}}},
    // -1
    {3,
     {{" =>           S_400                      S_040                      S_004              "
       "        S_220                        S_202 ",
       nullptr, 18, 5, "(1x,5(3f12.6,1x))",
       " =>    S_400       S_040       S_004       S_220       S_202 "},
      {" =>           S_022                      S_211                      S_121              "
       "        S_112                        S_310",
       nullptr, 23, 5, "(1x,5(3f12.6,1x))",
       " =>    S_022       S_211       S_121       S_112       S_310"},
      {" =>           S_301                      S_130                      S_103              "
       "        S_013                        S_031",
       nullptr, 28, 5, "(1x,5(3f12.6,1x))",
       " =>    S_301       S_130       S_103       S_013       S_031"}}},
};

// Collects three figures for each slot, slot by slot and not column by column: first 70 with count
// 2 gives V, D and S of 70, then V, D and S of 71. This matches the 3f groups of the layouts.
void write_triples(const Profile_Context& c, const Coefficient_Group& g) {
    if (g.header_2)
        Write_Listing(7, "(a,a)", g.header, g.header_2);
    else
        Write_Listing(7, "(a)", g.header);
    Figures t;
    for (int k = 0; k < g.count; ++k) {
        const int s = g.first + k;
        t.add(c.V(s), c.D(s), c.S(s));
    }
    Write_Listing(7, g.listing, t);
}

}  // namespace

// Finds the table row for the class code and writes its groups in order. For example, mods 110
// selects row 1, which prints slots 64 and 65 on one line and 70 to 72 on the next. Codes 102 and
// -102 read the same slots under different names: slot 67 is D2_101 for the first and D2_110 for
// the second.
void Write_Laue_Shift_Lines(const Profile_Context& c, int mods) {
    if (!c.listing) return;
    // Handled ahead of the table because its four groups do not fit the three that a Laue_List
    // holds.
    if (mods == 101) {
        for (const auto& g : Triclinic_Shifts) write_triples(c, g);
        return;
    }
    int row = -1;
    if (mods == 113 || mods == 114)
        row = 0;
    else if (mods >= 108 && mods <= 112)
        row = 1;
    else if (mods == 106 || mods == 107)
        row = 2;
    else if (mods == 104 || mods == 105)
        row = 3;
    else if (mods == 103)
        row = 4;
    else if (mods == 102)
        row = 5;
    else if (mods == -102)
        row = 6;
    // A code that matched no class leaves row at -1 and writes nothing; the test must stay ahead
    // of the table lookup.
    if (row < 0) return;
    for (int k = 0; k < Shift_Lists[row].n; ++k) write_triples(c, Shift_Lists[row].groups[k]);
}

// Works like the shift lines, with class codes lower by 100 in magnitude: 13 here stands beside
// 113 there, and -2 beside -102. The triclinic class, model 1, has three groups and so takes an
// ordinary row, the eighth. The listing and the summary are written independently, each under its
// own flag.
void Write_Laue_Strain_Lines(const Profile_Context& c, int model) {
    if (c.listing) Write_Listing(7, "(/,a,/)", " => Generalized S_HKL strain parameters:");
    if (c.final) Write_Listing(8, "(/,a,/)", " => Generalized S_HKL strain parameters ==>");
    int row = -1;
    if (model == 13 || model == 14)
        row = 0;
    else if (model >= 8 && model <= 12)
        row = 1;
    else if (model == 6 || model == 7)
        row = 2;
    else if (model == 4 || model == 5)
        row = 3;
    else if (model == 3)
        row = 4;
    else if (model == 2)
        row = 5;
    else if (model == -2)
        row = 6;
    else if (model == 1)
        row = 7;
    // The section headings are already out at this point, so an unmatched model leaves a heading
    // with no lines under it.
    if (row < 0) return;
    const Laue_List& list = Strain_Lists[row];
    if (c.listing)
        for (int k = 0; k < list.n; ++k) write_triples(c, list.groups[k]);
    if (!c.final) return;
    for (int k = 0; k < list.n; ++k) {
        const Coefficient_Group& g = list.groups[k];
        // Six is the largest count in the strain table, reached by the mmm class; a longer group
        // would need a larger buffer. Elements past count stay unset, which is why only a span of
        // the first count elements is passed on.
        float v[6];
        Figures ss;
        // The comma joins two actions in one loop body, so v and ss are filled from the same slot
        // on each pass.
        for (int i = 0; i < g.count; ++i) v[i] = c.V(g.first + i), ss.add(c.S(g.first + i));
        const std::span<const float> vs(v, g.count);
        const std::string n = std::to_string(g.count);
        // The repeat number comes from the group: a count of 4 gives "(4f12.6)" for both lines.
        // The deviations start from a copy of the values' layout, so either can then be changed
        // alone.
        std::string values = "(" + n + "f12.6)", sigmas = values;
        // The triclinic class prints the deviations of its first group and the values of its
        // second with five decimals.
        if (row == 7 && k == 0) sigmas = "(5f12.5)";
        // Both fixed layouts rely on the triclinic groups having five coefficients; a change of
        // count there must be carried over to them.
        if (row == 7 && k == 1) values = "(5f12.5)";
        Write_Listing(8, "(a)", g.summary);
        Write_Listing(8, values, vs);
        Write_Listing(8, sigmas, ss);
        // Builds its own layout, so these records keep six decimals even where the summary uses
        // five. One GSTR and SIGM pair is written per group, which makes three pairs for the
        // triclinic class. The early return above limits them to the final report.
        if (c.rpa())
            Write_Listing(2, "(a," + n + "f12.6,/,a," + n + "f12.6)", "GSTR ", vs, "SIGM ", ss);
    }
}

}  // namespace engine
