// The .smb files of irrevo's windowed front end: the lines written for each kind of job, with
// the layouts irrevo reads, the lines read back, the problems of files written by hand, and a
// written file run through irrevo.
#include <filesystem>

#include "irrevo_test_support.h"
#include "smb_file.h"

namespace {

using namespace irrevo_test;
using wirrevo::Irreps_Job_Data;

Irreps_Job_Data Job(const std::string& group, std::vector<std::pair<std::string, std::array<float, 3>>> atoms,
                    bool sublattices = false) {
    Irreps_Job_Data job;
    wirrevo::Clear_Irreps_Data(job);
    job.Title = "  test job ";
    job.Space_Group_Text = group;
    job.K_Vector = {0.5f, 0.0f, 0.25f};
    job.BZ_Label = "X";
    job.Explicit_Sublattices = sublattices;
    job.Atom_Count = static_cast<int>(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) job.Atoms[i] = {atoms[i].first, atoms[i].second};
    return job;
}

std::vector<std::string> Lines(const Irreps_Job_Data& job) {
    auto lines = wirrevo::Smb_Head_Lines(job);
    for (const auto& l : wirrevo::Smb_Tail_Lines(job)) lines.push_back(l);
    return lines;
}

TEST(WirrevoSmb, WrittenLinesHaveTheLayoutsIrrevoReads) {
    Irreps_Job_Data job = Job("P 4/m m m", {{"Fe", {0.125f, 0.25f, 0.0f}}});
    EXPECT_EQ(Lines(job), (std::vector<std::string>{
                              "TITLE test job", "SPGR  P 4/m m m",
                              "KVEC   0.5000  0.0000  0.2500 X ", "BASIR",
                              "ATOM Fe   Fe    0.12500  0.25000  0.00000"}));
    job.Space_Group_Text = "x,y,z;-x,-y,z";
    job.Polar = 0;
    job.Atoms_In_Cell = true;
    const auto lines = Lines(job);
    EXPECT_EQ(lines[1], "GEN  x,y,z;-x,-y,z");
    EXPECT_EQ(lines[3], "BASIR AXIAL CEL");
    job.Polar = 1;
    EXPECT_EQ(Lines(job)[3], "BASIR CEL");

    // Sublattices: contiguous atoms of one name form a group; a name met again opens another.
    const std::array<float, 3> a{0.1f, 0.2f, 0.3f}, b{0.5f, 0.5f, 0.5f}, c{0.0f, 0.0f, 0.75f};
    EXPECT_EQ(Smb_Tail_Lines(Job("P 1", {{"Fe_1", a}, {"Fe_2", b}, {"O_1", c}}, true)),
              (std::vector<std::string>{"KVEC   0.5000  0.0000  0.2500 X ", "BASIR",
                                        "SUBL Fe       2", "At     0.10000  0.20000  0.30000",
                                        "At     0.50000  0.50000  0.50000", "SUBL O        1",
                                        "At     0.00000  0.00000  0.75000"}));
    const auto three = Smb_Tail_Lines(Job("P 1", {{"Fe_1", a}, {"O_1", b}, {"Fe_2", c}}, true));
    EXPECT_EQ(std::count_if(three.begin(), three.end(),
                            [](const std::string& l) { return l.starts_with("SUBL"); }),
              3);
    EXPECT_EQ(three[4], "SUBL O        1");
}

TEST(WirrevoSmb, LinesReadBackAndTheCasesOfHandWrittenFiles) {
    const std::array<float, 3> a{0.1f, 0.2f, 0.3f}, b{0.5f, 0.5f, 0.5f}, c{0.0f, 0.0f, 0.75f};
    Irreps_Job_Data written = Job("P 4/m m m", {{"Fe_1", a}, {"Fe_2", b}, {"O_1", c}}, true);
    written.Polar = 0;
    Irreps_Job_Data job;
    std::vector<std::string> notes;
    std::string refusal;
    EXPECT_TRUE(wirrevo::Read_Smb_Lines(job, Lines(written), "job.smb", notes, refusal));
    EXPECT_TRUE(notes.empty());
    EXPECT_TRUE(refusal.empty());
    EXPECT_EQ(job.Title, "test job");
    EXPECT_EQ(job.Space_Group_Text, "P 4/m m m");
    EXPECT_EQ(job.BZ_Label, "X");
    EXPECT_EQ(job.K_Vector, written.K_Vector);
    EXPECT_EQ(job.Polar, 0);
    EXPECT_TRUE(job.Explicit_Sublattices);
    ASSERT_EQ(job.Atom_Count, 3);
    EXPECT_EQ(job.Atoms[0].label, "Fe_1");
    EXPECT_EQ(job.Atoms[1].label, "Fe_2");
    EXPECT_EQ(job.Atoms[2].label, "O_1");
    EXPECT_EQ(job.Atoms[2].x, c);

    // Lines without their numbers refuse the file, naming it and the line; the job stays as it
    // was (polar 9, k (9, 9, 9)).
    struct Case {
        std::vector<std::string> lines;
        int atoms, polar;
        std::array<float, 3> k;
        std::size_t notes;
        const char* refused;  // the start of the refusal, or nullptr
    } cases[] = {
        // two numbers
        {{"basir axial", "atom Cu1 Cu 0.1 0.2"}, 0, 9, {9, 9, 9}, 0, "hand.smb, line 2: the ATOM"},
        // a KVEC line without a label loses its last number to the label
        {{"KVEC 0.5 0 0"}, 0, 9, {9, 9, 9}, 0, "hand.smb, line 1: the KVEC"},
        {{"KVEC 0.5 0 0 X", "  BASIR AXIAL", "FULL_GROUP_IR"}, 0, 0, {0.5f, 0, 0}, 0, nullptr},
        // the key without regard to case, "AXIAL" with it
        {{"basir axial"}, 0, 1, {9, 9, 9}, 0, nullptr},
        // more atoms than the store holds: ten kept, one note
        {std::vector<std::string>(12, "ATOM Fe Fe 0 0 0"), 10, 9, {9, 9, 9}, 1, nullptr},
        // a sublattice with an atom line without three coordinates, or announcing more atoms
        // than follow
        {{"SUBL Mn 3", "At   0 0 0", "At   0.5 0.5"}, 0, 9, {9, 9, 9}, 0,
         "hand.smb, line 3: an atom of the sublattice Mn needs three coordinates"},
        {{"SUBL Mn 3", "At   0 0 0"}, 0, 9, {9, 9, 9}, 0,
         "hand.smb, line 2: the sublattice Mn announces 3 atoms; the file ends after 1"},
        // a label of the sublattice longer than four characters is cut, with a note
        {{"SUBL Mn2 1", "At   0 0 0"}, 1, 9, {9, 9, 9}, 1, nullptr},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.lines[0]);
        Irreps_Job_Data j;
        j.Polar = 9;
        j.K_Vector = {9, 9, 9};
        std::vector<std::string> n;
        std::string why;
        EXPECT_EQ(wirrevo::Read_Smb_Lines(j, t.lines, "hand.smb", n, why), t.refused == nullptr);
        if (t.refused) {
            EXPECT_TRUE(why.starts_with(t.refused)) << why;
        } else {
            EXPECT_TRUE(why.empty()) << why;
        }
        EXPECT_EQ(j.Atom_Count, t.atoms);
        EXPECT_EQ(j.Polar, t.polar);
        EXPECT_EQ(j.K_Vector, t.k);
        ASSERT_EQ(n.size(), t.refused ? 0u : t.notes);
        for (const std::string& note : n) EXPECT_TRUE(note.starts_with("hand.smb, line ")) << note;
    }
}

// A job written by the front end is read by irrevo: the Mn site of P n m a at the zone centre.
TEST(WirrevoSmb, AWrittenFileRunsThroughIrrevo) {
    Scratch_Directory dir;
    Irreps_Job_Data job = Job("P n m a", {{"Mn", {0.0f, 0.0f, 0.5f}}});
    job.K_Vector = {0, 0, 0};
    job.BZ_Label = "GM";
    std::string message;
    ASSERT_TRUE(wirrevo::Write_Smb_File(job, "mn.smb", message)) << message;
    Console_Capture capture;
    EXPECT_EQ(irrevo::Run_Irrevo({"mn"}), 0);
    EXPECT_TRUE(std::filesystem::exists("mn.zbk"));
    EXPECT_FALSE(Read_Blocks("mn.mld").empty());
    // A directory that does not exist cannot take the file: a message, no success.
    EXPECT_FALSE(wirrevo::Write_Smb_File(job, "no/such/dir/mn.smb", message));
    EXPECT_NE(message.find("no/such/dir/mn.smb"), std::string::npos);
}

}  // namespace
