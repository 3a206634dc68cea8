// Every numeric field of the files calcora reads, in one table: the structure file the
// atomistics menu loads, QKF or CIF (cell, atoms). calcora answers its menus and goes on: a
// file with a damaged number is refused with the file and the line, the structure loaded
// before stays, and no file of the folder changes; each valid form is read as its plain value.
// (The menus' typed answers are read through one parser, which the failed-runs test checks.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calcora_test_support.h"
#include "support/number_inventory.h"

namespace {

namespace inv = number_inventory;
using inv::Field;

// The atomistics menu, its reading of a structure file, and out of both menus: status 0 when
// the file was read, 1 when it was refused.
inv::Outcome Load(const std::string& file) {
    inv::Outcome o;
    o.said = calcora_test::Run_Calcora("3\n2\n" + file + "\n\n\n0\n0\n\n");
    o.status = o.said.find(" => File: " + file + " successfully read!") != std::string::npos &&
                       calcora::Current_Structure.Loaded
                   ? 0
                   : 1;
    return o;
}

const auto& Atoms() {
    return calcora::Current_Structure.Atoms;
}

TEST(Calcora_Number_Inventory, EveryNumericFieldOfAStructureFileIsReadWholeOrRefused) {
    const auto edge = [](double v) { return v > 0; };
    const std::vector<number_forms::Valid> edges = {
        {"5.64(2)", 5.64, true}, {"5.", 5.0, false}, {"5.64E0", 5.64, false}, {"-.5", -0.5, false}};
    inv::Program qkf;
    qkf.job = {{"job.qkf", console_test::Read_File(std::string(TEST_DATA_DIR) + "/nacl.qkf")}};
    qkf.run = [] { return Load("job.qkf"); };
    inv::Check_Inventory(qkf,
                         {{"job.qkf", "CELL {} 5.64 5.64 90 90 90", "5.64", inv::Uncertainty,
                           [] { return calcora::Current_Structure.Cell.Lengths(1); }, edge, edges},
                          {"job.qkf", "ATOM Cl1 Cl1- 0.5 {} 0.5 0.5 1.0", "0.5", inv::Uncertainty,
                           [] { return Atoms().Atoms(2).Position(2); }},
                          {"job.qkf", "ATOM Cl1 Cl1- 0.5 0.5 0.5 {} 1.0", "0.5", inv::Uncertainty,
                           [] { return Atoms().Atoms(2).Biso; }}});
    inv::Program cif;
    cif.job = {{"job.cif",
                "data_nacl\n_cell_length_a 5.64\n_cell_length_b 5.64\n_cell_length_c 5.64\n"
                "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
                "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
                "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                "_atom_site_fract_z\nNa1 Na1+ 0 0 0\nCl1 Cl1- 0.5 0.5 0.5\n"}};
    cif.run = [] { return Load("job.cif"); };
    inv::Check_Inventory(cif,
                         {{"job.cif", "_cell_length_b {}", "5.64", inv::Uncertainty,
                           [] { return calcora::Current_Structure.Cell.Lengths(2); }, edge, edges},
                          {"job.cif", "Cl1 Cl1- 0.5 0.5 {}", "0.5", inv::Uncertainty,
                           [] { return Atoms().Atoms(2).Position(3); }}});
}

// One answer of a dialogue: the session typed before it and after it (to the end of the
// program), and what the program says when it refuses it. A prompt that asks again silently an
// answer it cannot use (`answered`: what it writes of an answer it takes) names what was asked
// by asking it again. A tolerance that cannot be read counts as one degree (`designed`).
struct Dialogue {
    std::string before, answer, after;
    std::vector<std::string> refusals = {};
    std::string answered = "";
    bool designed = false;
};

// The session as a file of answers, one a line, typed into the menus: status 1 when the
// dialogue refused the answer, 0 when it went on; the outputs are the files the session wrote.
inv::Program Session(const Dialogue& d) {
    inv::Program p;
    p.job = {{"answers.txt", d.before + d.answer + "\n" + d.after}};
    const auto refused = [d](const std::string& said) {
        for (const std::string& r : d.refusals)
            if (said.find(r) != std::string::npos) return true;
        return !d.answered.empty() && said.find(d.answered) == std::string::npos;
    };
    p.run = [refused] {
        inv::Outcome o;
        o.said = calcora_test::Run_Calcora(console_test::Read_File("answers.txt"));
        o.status = refused(o.said) ? 1 : 0;
        return o;
    };
    p.names = [refused](const std::string& said, const std::string&, int) { return refused(said); };
    return p;
}

// Every number of every answer of the menus at the largest and smallest values its parser
// takes and just beyond: a dialogue that goes on writes every value of its screens and files
// whole and finite, and one that refuses the answer says what was asked.
TEST(Calcora_Number_Inventory, EveryAnswerAtItsExtremesGoesOnOrIsRefused) {
    const std::string index = " -> Error in the indices";
    const std::string zero = " -> One of the directions is [0 0 0]";
    const std::string zero_one = " -> The directions is [0 0 0]";
    const std::string cell = " -> Error in the unit cell parameters";
    const std::string geometry = "5\n1\n1\nc\n";
    const std::string monoclinic = geometry + "5 6 7 90 100 90\n\n0\n";
    // The face options find their planes and edges in a cube.
    const std::string cubic = geometry + "5 5 5 90 90 90\n\n0\n";
    const std::string back = "\n\n0\n0\n\n";
    // Each option of the geometry menu that measures in the cell, once.
    const std::string tour =
        "3\n1 2 0\n0 1 1\n\n\n4\n1 2 0\n0 1 1\n\n\n5\n1 2 0\n0 1 1\n\n\n6\n1 2 0\n\n\n7\n1 2 "
        "0\n\n\n"
        "8\n2a+b,c,-b\n\n\n2\n1 0 0\n0 1 0\n\n\n";
    std::vector<Dialogue> dialogues = {
        {geometry, "5 6 7 90 100 90", "\n0\n" + tour + "0\n0\n\n", {cell}},
        {monoclinic + "2\n", "1 0 0", "0 1 0\n" + back, {index}},
        {monoclinic + "2\n1 0 0\n", "0 1 1", back, {index}},
        {cubic + "9\n", "0 0 1", "2\n90\n90.5\n0.5\n2.4\n" + back, {index}},
        {cubic + "9\n0 0 1\n", "2", "90\n90.5\n0.5\n2.4\n" + back, {" -> Error in n_angles"}},
        {cubic + "9\n0 0 1\n2\n",
         "90",
         "90.5\n0.5\n2.4\n" + back,
         {" -> Error in the special angle"}},
        {cubic + "9\n0 0 1\n2\n90\n90.5\n", "0.5", "2.4\n" + back, {}, "", true},
        {cubic + "9\n0 0 1\n2\n90\n90.5\n0.5\n",
         "2.4",
         back,
         {" -> Error in dmin", " -> The plane would hold more than"}},
        {cubic + "10\n", "0 0 1", "45\n135\n90\n8\n2\n" + back, {index}},
        {cubic + "10\n0 0 1\n", "45", "135\n90\n8\n2\n" + back, {" -> Error in the angle"}},
        {cubic + "10\n0 0 1\n45\n135\n90\n",
         "8",
         "2\n" + back,
         {" -> Error in n_max", " -> The plane would hold more than",
          " -> The search would try more than"}},
        {cubic + "10\n0 0 1\n45\n135\n90\n8\n", "2", back, {}, "", true},
        {monoclinic + "11\n", "1 0 0", "0 0 1\n0 180\n2\n" + back, {index}},
        {monoclinic + "11\n1 0 0\n", "0 0 1", "0 180\n2\n" + back, {index}},
        {monoclinic + "11\n1 0 0\n0 0 1\n", "0 180", "2\n" + back, {" -> Error in ang1-ang2"}},
        {monoclinic + "11\n1 0 0\n0 0 1\n0 180\n",
         "2",
         back,
         {" -> Error in dmin", " -> The search would try more than"}},
        {monoclinic + "12\n", "10 20 30", "1 2 3\n\n" + back, {" -> Error in the angles"}},
        {monoclinic + "12\n10 20 30\n",
         "1 2 3",
         "\n" + back,
         {" -> Error in the components", zero_one}},
        {"2\n5\nP 1\n", "5 6 7 90 100 90", "0.1 0.3\nlist.txt\n0 0\n0\n0\n\n", {cell}},
        {"2\n5\nP 1\n5 6 7 90 100 90\n",
         "0.1 0.3",
         "list.txt\n0 0\n0\n0\n\n",
         {" -> Error in the limits"}},
        {"2\n1\nP 4/m m m\n\n", "-2 1 3", "\n\n0\n0\n\n", {}, " Input reflection: "},
        {"2\n2\nP 21/c\n", "1 2 3 45", "\n0 0 0 0\n0\n0\n\n", {index}},
        {"2\n3\nP 21/c\n", "1 2 3", "\n0 0 0\n0\n0\n\n", {index}},
        {"2\n4\nP -1\n", "1 2 3 400", "\n0 0 0 0\n0\n0\n\n", {index}},
        {"2\n6\nP 21/c\n", "1 2 3", "\n0 0 0\n0\n0\n\n", {index}},
        {"3\n1\nP 21/c\n", "0.1 0.2 0.3", "\n\n\n0\n0\n\n", {}, " Multiplicity: "},
        {"1\n3\nn\n",
         "2",
         "-x,y+1/2,-z+1/2\n-x,-y,-z\n\n\n\n0\n0\n\n",
         {" -> Error in the number of generators"}},
    };
    // The directions of options [3] to [7]: two of [3], [4], [5], one of [6] and [7].
    for (const char* option : {"3", "4", "5"}) {
        dialogues.push_back({monoclinic + option + "\n", "1 2 3", "0 1 1\n" + back, {index, zero}});
        dialogues.push_back({monoclinic + option + "\n1 2 3\n", "0 1 1", back, {index, zero}});
    }
    for (const char* option : {"6", "7"})
        dialogues.push_back({monoclinic + option + "\n", "1 2 3", back, {index, zero_one}});
    for (const Dialogue& d : dialogues) {
        SCOPED_TRACE(d.before + "[" + d.answer + "]");
        const inv::Program p = Session(d);
        std::vector<Field> fields;
        for (Field f : inv::Every_Number(p, "answers.txt")) {
            if (number_fields::Written(f.line, f.good) != d.answer) continue;
            // A tolerance beyond single precision is no number: it counts as one degree.
            if (d.designed)
                f.extremes.taken = {"-3.4e38", "3.4e38", "-1.2e-38", "1.2e-38", "-1e-39", "1e-39",
                                    "-1e15",   "1e15",   "1e-30",    "-3.5e38", "3.5e38"};
            fields.push_back(f);
        }
        ASSERT_FALSE(fields.empty()) << d.answer;
        inv::Check_Extremes(p, fields);
    }
}

// Every number of a structure file at its extremes, loaded and then shown and used for the
// ionic polarisation: a file that loads gives every value of both screens whole and finite, and
// one that cannot be used is refused with its file and line.
TEST(Calcora_Number_Inventory, EveryNumberOfAStructureFileAtItsExtremesIsUsedOrRefused) {
    const auto loaded = [](const std::string& file) {
        inv::Outcome o;
        o.said = calcora_test::Run_Calcora("3\n2\n" + file + "\n\n3\n\n\n\n4\n\n0\n0\n\n");
        o.status =
            o.said.find(" => File: " + file + " successfully read!") != std::string::npos ? 0 : 1;
        return o;
    };
    inv::Program qkf;
    qkf.job = {{"job.qkf", console_test::Read_File(std::string(TEST_DATA_DIR) + "/polar.qkf")}};
    qkf.run = [loaded] { return loaded("job.qkf"); };
    std::vector<Field> fields;
    for (const Field& f : inv::Every_Number(qkf, "job.qkf"))
        if (!f.line.starts_with("TITLE") && !f.line.starts_with("SPGR")) fields.push_back(f);
    inv::Check_Extremes(qkf, fields);
    inv::Program cif;
    cif.job = {{"job.cif",
                "data_polar\n_cell_length_a 4.0\n_cell_length_b 4.0(1)\n_cell_length_c 4.1\n"
                "_cell_angle_alpha 90\n_cell_angle_beta 90.0\n_cell_angle_gamma 90.00\n"
                "_symmetry_space_group_name_H-M 'P 4 m m'\nloop_\n_atom_site_label\n"
                "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
                "_atom_site_fract_z\n_atom_site_occupancy\nBa1 Ba2+ 0 0 0 1\n"
                "Ti1 Ti4+ 0.5 0.5 0.52 1.0\nO1 O2- 0.5 0.5 0.0 1\nO2 O2- 0.5 0.0 0.5 1\n"}};
    cif.run = [loaded] { return loaded("job.cif"); };
    fields.clear();
    for (const Field& f : inv::Every_Number(cif, "job.cif"))
        if (!f.line.starts_with("_symmetry")) fields.push_back(f);
    inv::Check_Extremes(cif, fields);
}

}  // namespace
