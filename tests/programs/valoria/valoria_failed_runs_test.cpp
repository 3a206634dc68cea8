// Runs that fail: after a good run of a job in a folder whose path holds dots, every kind of bad
// input of valoria ends with status 1 and its message, and leaves every output of the good run
// as it was; every number of the keywords that cannot be used is refused at once, naming its
// line, and makes no file.
#include <filesystem>

#include "support/failed_runs.h"
#include "valoria_test_support.h"

namespace {

using namespace valoria_test;
using console_test::Write_File;

bool Console_Has(const Run_Result& r, const std::string& part) {
    for (const std::string& l : r.console)
        if (l.find(part) != std::string::npos) return true;
    return false;
}

TEST(Valoria_Failed_Runs, BadInputLeavesTheOutputsOfAGoodRun) {
    failed_runs::Dotted_Folder folder;
    const std::string sums = Rutile_Qkf("DISTANCE\n");
    const std::string map = Rutile_Qkf("MAP 8 8 8 LI+1 4.0 0.2\n");
    const struct {
        std::string good, bad, message;
    } cases[] = {
        // A cell without atoms: the run of real use.
        {sums, "Title rutile\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n",
         " => The structure has no atoms to work on"},
        {sums, "", "job.qkf"},
        {sums, "Title rutile\nCell 4.5937 4.5937\n", "job.qkf"},
        {sums, Rutile_Qkf("Atom Zr1 Zr+4 1e30 0 0 0.4 0.1\n"),
         "Atom Zr1: a coordinate is not a finite number of at most 1000 in magnitude"},
        {sums, Rutile_Qkf("DMAX 0 0\n"), "line 6 of job.qkf: DMAX 0 0"},
        {sums, Rutile_Qkf("DMAX 200000 0\n"), "line 6 of job.qkf: DMAX 200000 0"},
        {sums, Rutile_Qkf("TOL NaN\n"), "TOL needs a finite tolerance"},
        {sums, Rutile_Qkf("Atom Xq1 Xq+2 0.1 0.2 0.3 0.4 0.5\n"),
         "    Setting Table: Cation not found on the internal list: XQ+2"},
        {map, Rutile_Qkf("MAP 8 8 0 LI+1 4.0 0.2\n"), "The grid divisions of the map"},
        {map, Rutile_Qkf("MAP 300 300 300 LI+1 4.0\n"), "at most 16777216 points"},
        {map, Rutile_Qkf("MAP 256 256 256 LI+1 40.0\n"),
         "give fewer divisions or a smaller cutoff"},
        {map, Rutile_Qkf("BVEL 8 8 8 LI+1 -4.0\n"), "The distance cutoff of the map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove(entry.path());
        Write_File("job.qkf", c.good);
        ASSERT_EQ(Run_Program({"job"}).status, 0);
        const auto before = failed_runs::Snapshot();
        ASSERT_GE(before.size(), 3u);
        Write_File("job.qkf", c.bad);
        const failed_runs::Cpu_Stopwatch clock;
        const Run_Result r = Run_Program({"job"});
        EXPECT_LT(clock.seconds(), 1.0);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Console_Has(r, c.message));
        EXPECT_EQ(failed_runs::Changed_Outputs(before, "job.qkf"), std::vector<std::string>{});
    }
}

// A number of the structure read in part, in a keyword file or a CIF (a second point, a letter, a
// word, text after the uncertainty): status 1, the file and line named, every output of a good
// run as it was. Before, the digits before the fault were taken (an atom moved off its site) or
// the cell edge took its default of 1.
TEST(Valoria_Failed_Runs, NumbersReadInPartAreRefusedWithTheirFileAndLine) {
    failed_runs::Dotted_Folder folder;
    const std::string cif_head =
        "data_nacl\n_cell_length_a {a}\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
        "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
        "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
        "_atom_site_fract_z\n";
    auto cif = [&](const std::string& a, const std::string& x) {
        std::string text = cif_head;
        text.replace(text.find("{a}"), 3, a);
        return text + "Na1 Na1+ " + x + " 0 0\nCl1 Cl1- 0.5 0.5 0.5\n";
    };
    const struct {
        const char* input;  // job.qkf or job.cif
        std::string good, bad, said;
    } cases[] = {
        {"job.qkf", Rutile_Qkf("DISTANCE\n"), Rutile_Qkf("Atom Zr1 Zr+4 0.1.5 0 0 0.4 0.1\n"),
         "The word 0.1.5 in line 6 of job.qkf is not a number"},
        {"job.qkf", Rutile_Qkf("DISTANCE\n"),
         "Title rutile\nCell 4.5937 4.5937 2.9587 90 90 90..5\nSpgr P 42/m n m\n"
         "Atom Ti1 Ti+4 0 0 0 0.4 0.125\n",
         "The word 90..5 in line 2 of job.qkf is not a number"},
        {"job.cif", cif("5.6402", "0"), cif("5.6402", "0.7x2484(18)"),
         "The word 0.7x2484(18) in line 12 of job.cif is not a number"},
        {"job.cif", cif("5.6402", "0"), cif("5.6402", "0l.50000"),
         "The word 0l.50000 in line 12 of job.cif is not a number"},
        {"job.cif", cif("5.6402", "0"), cif("5.7327x", "0"),
         "The word 5.7327x in line 2 of job.cif is not a number"},
        {"job.cif", cif("5.6402", "0"), cif("abc", "0"),
         "The word abc in line 2 of job.cif is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        for (const auto& entry : std::filesystem::directory_iterator("."))
            std::filesystem::remove(entry.path());
        Write_File(c.input, c.good);
        ASSERT_EQ(Run_Program({"job"}).status, 0);
        const auto before = failed_runs::Snapshot();
        ASSERT_GE(before.size(), 3u);
        Write_File(c.input, c.bad);
        const Run_Result r = Run_Program({"job"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Console_Has(r, c.said));
        EXPECT_EQ(failed_runs::Changed_Outputs(before, c.input), std::vector<std::string>{});
    }
}

// A tag of the atom loop with a character glued to it that no data name holds (a byte-order
// mark, a line separator): the run stops with status 1 naming the line, where the column was
// dropped without a word (every U_iso read as 0, the labels made Atom1, Atom2), and every output
// of a good run stays as it was.
TEST(Valoria_Failed_Runs, CifTagsHoldingAForeignCharacterAreRefusedWithTheirLine) {
    failed_runs::Dotted_Folder folder;
    const std::string head =
        "data_nacl\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
        "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n";
    const std::string rows = "Na1 Na1+ 0 0 0 0.0125\nCl1 Cl1- 0.5 0.5 0.5 0.0150\n";
    const std::vector<std::string> tags = {"_atom_site_label",   "_atom_site_type_symbol",
                                           "_atom_site_fract_x", "_atom_site_fract_y",
                                           "_atom_site_fract_z", "_atom_site_U_iso_or_equiv"};
    auto cif = [&](std::size_t spoilt, const std::string& glued) {
        std::string text = head;
        for (std::size_t t = 0; t < tags.size(); ++t)
            text += tags[t] + (t == spoilt ? glued : std::string()) + "\n";
        return text + rows;
    };
    for (const std::size_t spoilt : {std::size_t(0), std::size_t(5)})
        for (const std::string glued : {"\xEF\xBB\xBF", "\xE2\x80\xA8"}) {
            const std::string bad = cif(spoilt, glued);
            SCOPED_TRACE(bad);
            for (const auto& entry : std::filesystem::directory_iterator("."))
                std::filesystem::remove(entry.path());
            Write_File("job.cif", cif(99, ""));
            ASSERT_EQ(Run_Program({"job"}).status, 0);
            const auto before = failed_runs::Snapshot();
            Write_File("job.cif", bad);
            const Run_Result r = Run_Program({"job"});
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Console_Has(r, "The data name in line " + std::to_string(7 + spoilt) +
                                           " of job.cif holds a character that no data name "
                                           "holds (the byte 0x" +
                                           (glued[0] == '\xEF' ? "EF" : "E2") + " at column " +
                                           std::to_string(tags[spoilt].size() + 1) + ")"));
            EXPECT_EQ(failed_runs::Changed_Outputs(before, "job.cif"), std::vector<std::string>{});
        }
}

// Every numeric field of valoria's own keywords, with a number that cannot be used in its place:
// status 1 within a second, the line named, no file made. (Words that are no numbers fall back
// to the defaults, and a TOL below 0.001 is 30, as the keywords are documented; a map line
// whose grid is no number falls back to one without a test ion, which is refused.)
TEST(Valoria_Failed_Runs, NumbersThatCannotBeUsedAreRefused) {
    failed_runs::Dotted_Folder folder;
    const struct {
        std::string line;
        std::vector<std::string> also;  // 0 and negatives where they make no sense
    } fields[] = {
        {"DMAX {} 0", {"0", "-1"}},
        {"DMAX 3 {}", {"-1"}},
        {"TOL {}", {}},
        {"MAP {} 8 8 LI+1 4.0 0.2", {"0", "-1"}},
        {"MAP 8 {} 8 LI+1 4.0 0.2", {"0", "-1"}},
        {"MAP 8 8 {} LI+1 4.0 0.2", {"0", "-1"}},
        {"MAP 8 8 8 LI+1 {} 0.2", {"0", "-1"}},
        {"MAP 8 8 8 LI+1 4.0 {}", {"-1"}},
        {"BVEL 8 8 8 LI+1 {}", {"0", "-1"}},
        {"BVEL {} 8 8 LI+1 4.0", {"0", "-1"}},
    };
    for (const auto& f : fields) {
        std::vector<std::string> values = failed_runs::Non_Finite;
        values.insert(values.end(), failed_runs::Beyond_Int.begin(), failed_runs::Beyond_Int.end());
        values.insert(values.end(), f.also.begin(), f.also.end());
        for (const auto& v : values) {
            std::string line = f.line;
            line.replace(line.find("{}"), 2, v);
            SCOPED_TRACE(line);
            for (const auto& entry : std::filesystem::directory_iterator("."))
                std::filesystem::remove(entry.path());
            Write_File("job.qkf", Rutile_Qkf(line + "\n"));
            const failed_runs::Cpu_Stopwatch clock;
            const Run_Result r = Run_Program({"job"});
            EXPECT_LT(clock.seconds(), 1.0);
            // A distance for angles or a tolerance of 2147483648 is a number the run can hold
            // and work with.
            if (v == "2147483648" && r.status == 0) continue;
            if (f.line.rfind("TOL", 0) == 0 && v == "-2147483649") continue;  // 30, as documented
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(Console_Has(r, "line 6 of job.qkf: " + line));
            EXPECT_EQ(failed_runs::Snapshot().size(), 1u);  // job.qkf alone
        }
    }
}

}  // namespace
