/*
 * Checks the stored form of atom lists byte by byte, how they read back, and the error state that
 * damaged input leaves. Lists built by sample_list go through write_list to a scratch file, whose
 * bytes are decoded by local helpers or read back with read_list and compared field by field.
 * Tests of damaged input put their own bytes in the file first. The tests share one unit number,
 * so a unit is closed before the file is inspected or opened again. Atoms_Error and its text
 * outlive a call and are cleared before checks that depend on them.
 */
#include "crystal/atom_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"

using namespace quarnel;
namespace rt = quarnel::runtime;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Little-endian reads of the file's bytes, independent of the code under test.
std::uint32_t word_at(const Bytes& b, std::size_t off) {
    // Each byte is widened to 32 bits before its shift; left alone it would be promoted to int,
    // where 0xFE shifted by 24 does not fit. There is no bounds check, so the size of b has to be
    // established first.
    return std::uint32_t{b[off]} | std::uint32_t{b[off + 1]} << 8 |
           std::uint32_t{b[off + 2]} << 16 | std::uint32_t{b[off + 3]} << 24;
}
int int_at(const Bytes& b, std::size_t off) {
    // Words above 0x7FFFFFFF wrap to negative values: the bytes FF FF FF FF read as -1.
    return static_cast<int>(word_at(b, off));
}
float real_at(const Bytes& b, std::size_t off) {
    // The bits are reinterpreted, not converted: 0x3F800000 gives 1.0f, where a plain cast would
    // give about 1.07e9.
    return std::bit_cast<float>(word_at(b, off));
}
std::string text_at(const Bytes& b, std::size_t off, std::size_t n) {
    return std::string(b.begin() + off, b.begin() + off + n);
}

// An atom whose every field holds a value derived from k, so that fields cannot be confused.
Atom_Record sample_atom(int k) {
    Atom_Record a;
    a.Label = "Fe" + std::to_string(k) + "_site_long_label";  // 19 characters for k < 10
    a.Chem_Symbol = "Fe";
    a.Scatt_Symbol = "FE3+";
    a.Wyckoff_Letter = "b";
    // Odd atoms are active and even ones are not, so a list of two covers both stored forms of the
    // flag.
    a.Active = k % 2 == 1;
    a.Atomic_Number = 26;
    a.Mult = 4 * k;
    for (int i = 1; i <= 3; ++i) {
        // The whole part tells the atom and the decimal tells the axis: k = 1 gives about 1.1, 1.2
        // and 1.3. The codes follow the same pattern with 11, 12 and 13, so a swapped axis or a
        // neighbour's value shows up.
        a.Position(i) = 0.1f * i + k;
        a.Position_Std(i) = 0.001f * i;
        a.Position_Mult(i) = -1.0f * i;
        a.Position_Code(i) = 10 * k + i;
    }
    a.Occ = 0.5f;
    a.Occ_Std = 0.01f;
    a.Occ_Mult = 0.25f;
    a.Occ_Code = 7;
    a.Biso = 1.25f + k;
    a.Biso_Std = 0.05f;
    a.Biso_Mult = 1.0f;
    a.Biso_Code = 8;
    a.Aniso_Type = "u_ij";
    a.Thermal_Type = "aniso";
    for (int i = 1; i <= 6; ++i) {
        a.Aniso(i) = 0.01f * i;
        a.Aniso_Std(i) = 0.0001f * i;
        a.Aniso_Mult(i) = 0.5f * i;
        a.Aniso_Code(i) = 100 + i;
    }
    a.Uequiv = 0.02f;
    a.Charge = -2.0f;
    a.Moment = 4.5f;
    for (int i = 1; i <= 5; ++i) a.Indices(i) = -i;
    a.Free_Count = 3;
    for (int i = 1; i <= 25; ++i) {
        a.Free_Values(i) = 1000.0f + i;
        a.Free_Mult(i) = 2000.0f + i;
        a.Free_Code(i) = 3000 + i;
    }
    // The text has 25 characters for k = 1. It must stay within the 40 that the block stores, and
    // the label within 20, or the comparison after reading back would fail.
    a.Info = "information text number " + std::to_string(k);
    return a;
}

// Floats are compared exactly, because the file holds their bit patterns and nothing is rounded on
// the way. Wyckoff_Letter is left out on purpose: the block has no place for it, so the sample's
// "b" comes back as ".".
void expect_same_atom(const Atom_Record& a, const Atom_Record& b) {
    EXPECT_EQ(a.Label, b.Label);
    EXPECT_EQ(a.Chem_Symbol, b.Chem_Symbol);
    EXPECT_EQ(a.Scatt_Symbol, b.Scatt_Symbol);
    EXPECT_EQ(a.Active, b.Active);
    EXPECT_EQ(a.Atomic_Number, b.Atomic_Number);
    EXPECT_EQ(a.Mult, b.Mult);
    EXPECT_EQ(a.Position, b.Position);
    EXPECT_EQ(a.Position_Std, b.Position_Std);
    EXPECT_EQ(a.Position_Mult, b.Position_Mult);
    EXPECT_EQ(a.Position_Code, b.Position_Code);
    EXPECT_EQ(a.Occ, b.Occ);
    EXPECT_EQ(a.Occ_Std, b.Occ_Std);
    EXPECT_EQ(a.Occ_Mult, b.Occ_Mult);
    EXPECT_EQ(a.Occ_Code, b.Occ_Code);
    EXPECT_EQ(a.Biso, b.Biso);
    EXPECT_EQ(a.Biso_Std, b.Biso_Std);
    EXPECT_EQ(a.Biso_Mult, b.Biso_Mult);
    EXPECT_EQ(a.Biso_Code, b.Biso_Code);
    EXPECT_EQ(a.Aniso_Type, b.Aniso_Type);
    EXPECT_EQ(a.Thermal_Type, b.Thermal_Type);
    EXPECT_EQ(a.Aniso, b.Aniso);
    EXPECT_EQ(a.Aniso_Std, b.Aniso_Std);
    EXPECT_EQ(a.Uequiv, b.Uequiv);
    EXPECT_EQ(a.Aniso_Mult, b.Aniso_Mult);
    EXPECT_EQ(a.Aniso_Code, b.Aniso_Code);
    EXPECT_EQ(a.Charge, b.Charge);
    EXPECT_EQ(a.Moment, b.Moment);
    EXPECT_EQ(a.Indices, b.Indices);
    EXPECT_EQ(a.Free_Count, b.Free_Count);
    EXPECT_EQ(a.Free_Values, b.Free_Values);
    EXPECT_EQ(a.Free_Mult, b.Free_Mult);
    EXPECT_EQ(a.Free_Code, b.Free_Code);
    EXPECT_EQ(a.Info, b.Info);
}

Atom_List_Record sample_list(int n) {
    Atom_List_Record list;
    // Sizes the array and sets the count that is later written in front of the atoms; it has to
    // come before the fill, which indexes from 1.
    Allocate_Atom_List(n, list);
    for (int i = 1; i <= n; ++i) list.Atoms(i) = sample_atom(i);
    return list;
}

// Unformatted stream access puts the values in the file back to back, with no record marks or line
// ends. The byte offsets in these tests depend on that.
constexpr rt::Open_Options stream_access{.form = rt::File_Form::Unformatted,
                                         .access = rt::File_Access::Stream};
constexpr int unit = 21;

// Gives each test a scratch directory of its own, and helpers that open and close the unit around
// a single transfer.
class AtomFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep tests apart when several processes run them at the
        // same time.
        dir = fs::temp_directory_path() /
              ("marlinde_atoms_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        file = (dir / "atoms.bin").string();
        // The error state is global, so a failure provoked by an earlier test in this process
        // would otherwise still be set here.
        Clear_Atoms_Error();
    }
    void TearDown() override {
        // Units come first: a test that stopped at a failed ASSERT may have left one open on a
        // file in the directory removed next.
        rt::Close_All_Units();
        fs::remove_all(dir);
    }

    // The unit is closed before returning, so file_bytes and file_size see the complete output. A
    // failed open ends only this helper, not the calling test.
    void write_list(const Atom_List_Record& list) {
        ASSERT_EQ(rt::Open_Unit(unit, file, stream_access), rt::IO_OK);
        Write_Atom_List_Record(list, unit);
        rt::Close_Unit(unit);
    }
    Bytes file_bytes() const {
        // Stream buffer iterators take the raw bytes, whereas formatted extraction would skip
        // those that look like white space. A file that cannot be opened gives an empty vector.
        std::ifstream in(file, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Truncation matters when the new content is shorter than the old, as no tail of the earlier
    // bytes may remain. The stream closes on return, so the data is in the file before a unit
    // opens it.
    void put_bytes(const Bytes& b) const {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    bool read_list(Atom_List_Record& list) {
        // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
        // function that returns bool.
        EXPECT_EQ(rt::Open_Unit(unit, file, stream_access), rt::IO_OK);
        bool ok = false;
        Read_Atom_List_Record(list, unit, ok);
        rt::Close_Unit(unit);
        return ok;
    }

    fs::path dir;
    std::string file;
};

}  // namespace

TEST_F(AtomFiles, BlockLayoutFollowsTheByteTable) {
    Atom_List_Record list = sample_list(2);
    list.Atoms(2).Label = "Mn";
    list.Atoms(2).Info.clear();
    write_list(list);
    EXPECT_FALSE(Atoms_Error);
    Bytes b = file_bytes();
    // A count of 4 bytes and two blocks of 599 make 1202. The test stops here on another size,
    // since the reads below index the bytes unchecked.
    ASSERT_EQ(b.size(), 1202u);
    EXPECT_EQ(int_at(b, 0), 2);

    const std::size_t a = 4;  // first atom block
    EXPECT_EQ(text_at(b, a + 0, 20), "Fe1_site_long_label ");
    EXPECT_EQ(text_at(b, a + 20, 2), "Fe");
    EXPECT_EQ(text_at(b, a + 22, 4), "FE3+");
    EXPECT_EQ(word_at(b, a + 26), 0xFFFFFFFFu);  // active
    EXPECT_EQ(int_at(b, a + 30), 26);
    EXPECT_EQ(int_at(b, a + 34), 4);
    EXPECT_EQ(real_at(b, a + 38), 1.1f);
    // Arrays are probed at their ends: the deviations start at 38 + 12 = 50, so the third one is
    // at 58. Checking first or last elements fixes both the start and the length of an array.
    EXPECT_EQ(real_at(b, a + 58), 0.003f);
    EXPECT_EQ(real_at(b, a + 70), -3.0f);
    EXPECT_EQ(int_at(b, a + 74), 11);
    EXPECT_EQ(int_at(b, a + 82), 13);
    EXPECT_EQ(real_at(b, a + 86), 0.5f);
    EXPECT_EQ(real_at(b, a + 94), 0.25f);
    EXPECT_EQ(int_at(b, a + 98), 7);
    EXPECT_EQ(real_at(b, a + 102), 2.25f);
    EXPECT_EQ(int_at(b, a + 114), 8);
    EXPECT_EQ(text_at(b, a + 118, 4), "u_ij");
    EXPECT_EQ(text_at(b, a + 122, 5), "aniso");
    // The 4 and 5 characters of the two type names end at 127, so the numbers from here on lie at
    // odd offsets; padding for alignment would break the layout.
    EXPECT_EQ(real_at(b, a + 127), 0.01f);
    EXPECT_EQ(real_at(b, a + 147), 0.06f);
    EXPECT_EQ(real_at(b, a + 151), 0.0001f);
    // Uequiv stands between the deviations and the multipliers of the tensor, not after the whole
    // tensor group.
    EXPECT_EQ(real_at(b, a + 175), 0.02f);
    EXPECT_EQ(real_at(b, a + 179), 0.5f);
    EXPECT_EQ(int_at(b, a + 203), 101);
    EXPECT_EQ(int_at(b, a + 223), 106);
    EXPECT_EQ(real_at(b, a + 227), -2.0f);
    EXPECT_EQ(real_at(b, a + 231), 4.5f);
    EXPECT_EQ(int_at(b, a + 235), -1);
    EXPECT_EQ(int_at(b, a + 251), -5);
    EXPECT_EQ(int_at(b, a + 255), 3);
    EXPECT_EQ(real_at(b, a + 259), 1001.0f);
    EXPECT_EQ(real_at(b, a + 355), 1025.0f);
    EXPECT_EQ(real_at(b, a + 359), 2001.0f);
    EXPECT_EQ(int_at(b, a + 459), 3001);
    EXPECT_EQ(int_at(b, a + 555), 3025);
    EXPECT_EQ(text_at(b, a + 559, 40), "information text number 1               ");

    const std::size_t c = 4 + 599;  // second atom block: inactive, short label, blank info
    EXPECT_EQ(text_at(b, c + 0, 20), std::string("Mn") + std::string(18, ' '));
    EXPECT_EQ(word_at(b, c + 26), 0u);
    EXPECT_EQ(int_at(b, c + 34), 8);
    EXPECT_EQ(text_at(b, c + 559, 40), std::string(40, ' '));
}

TEST_F(AtomFiles, ListsReadBackFieldForField) {
    Atom_List_Record list = sample_list(2);
    write_list(list);
    Atom_List_Record back;
    ASSERT_TRUE(read_list(back));
    ASSERT_EQ(back.Atom_Count, 2);
    ASSERT_EQ(back.Atoms.size(), 2);
    for (int i = 1; i <= 2; ++i) {
        expect_same_atom(back.Atoms(i), list.Atoms(i));
        EXPECT_EQ(back.Atoms(i).Wyckoff_Letter, ".");  // not part of the block
    }
    EXPECT_FALSE(Atoms_Error);
}

TEST_F(AtomFiles, BlocksFollowEachOtherOnOneUnit) {
    Atom_List_Record first = sample_list(1), second = sample_list(3);
    ASSERT_EQ(rt::Open_Unit(unit, file, stream_access), rt::IO_OK);
    Write_Atom_List_Record(first, unit);
    Write_Atom_List_Record(second, unit);
    rt::Close_Unit(unit);
    // The second count follows the first list directly: 4 + 599 + 4 + 1797 = 2404 bytes.
    EXPECT_EQ(fs::file_size(file), 4u + 599u + 4u + 3u * 599u);

    ASSERT_EQ(rt::Open_Unit(unit, file, stream_access), rt::IO_OK);
    Atom_List_Record a, b;
    bool ok = false;
    Read_Atom_List_Record(a, unit, ok);
    EXPECT_TRUE(ok);
    // Reading goes on where the first list ended, so the unit must stay open between the calls.
    Read_Atom_List_Record(b, unit, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(b.Atom_Count, 3);
    expect_same_atom(b.Atoms(3), second.Atoms(3));
    // Nothing is left: a third read finds no count.
    Atom_List_Record c;
    Read_Atom_List_Record(c, unit, ok);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Atoms_Error);
}

// An atom whose coordinates no calculation can take (not finite, or beyond 1000 in magnitude)
// is a damaged block: the read fails and names the atom, the atoms before it read. The bounds
// themselves are read.
TEST_F(AtomFiles, CoordinatesNoCalculationCanTakeAreADamagedBlock) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        float x;
        bool ok;
    } cases[] = {{1000.0f, true}, {-1000.0f, true}, {1000.5f, false}, {-2e30f, false},
                 {inf, false},    {-inf, false},    {nan, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Atom_List_Record list = sample_list(3);
        // Only the third coordinate is changed, so a check that looked at the first one alone
        // would not pass.
        list.Atoms(2).Position(3) = c.x;
        write_list(list);
        Atom_List_Record back;
        // Cleared after the write and on each pass, so that the text checked below comes from this
        // read.
        Clear_Atoms_Error();
        EXPECT_EQ(read_list(back), c.ok);
        if (c.ok) continue;
        const std::string said =
            "Damaged atom list: atom 2 of 3, a coordinate is not a finite number of at most 1000 "
            "in magnitude, in " +
            file;
        EXPECT_EQ(Atoms_Error_Text, said);
        expect_same_atom(back.Atoms(1), list.Atoms(1));
    }
}

TEST_F(AtomFiles, EmptyListIsACountOfZero) {
    Atom_List_Record empty;
    Allocate_Atom_List(0, empty);
    write_list(empty);
    EXPECT_EQ(file_bytes(), (Bytes{0, 0, 0, 0}));

    // Reading it keeps an earlier array in place.
    Atom_List_Record list = sample_list(2);
    // A count of zero succeeds but leaves the array alone: two atoms remain beside Atom_Count 0,
    // and the second still has Mult 4 * 2 = 8. Users must go by the count, not by the array size.
    ASSERT_TRUE(read_list(list));
    EXPECT_EQ(list.Atom_Count, 0);
    ASSERT_EQ(list.Atoms.size(), 2);
    EXPECT_EQ(list.Atoms(2).Mult, 8);
}

TEST_F(AtomFiles, NegativeCountGivesAnEmptyArray) {
    put_bytes({0xFE, 0xFF, 0xFF, 0xFF});  // -2
    Atom_List_Record list = sample_list(2);
    // Unlike zero, a negative count releases the earlier array, yet the read still reports success
    // and keeps -2 as the count.
    EXPECT_TRUE(read_list(list));
    EXPECT_EQ(list.Atom_Count, -2);
    EXPECT_EQ(list.Atoms.size(), 0);

    // Written back, the negative count is the whole block.
    write_list(list);
    EXPECT_EQ(file_bytes(), (Bytes{0xFE, 0xFF, 0xFF, 0xFF}));
}

TEST_F(AtomFiles, ActiveIsReadFromTheLowestBit) {
    write_list(sample_list(1));
    Bytes b = file_bytes();
    // Offset in the file, not in the block: 4 bytes of count and 26 bytes into the atom give 30.
    const std::size_t at = 4 + 26;
    struct Case {
        Bytes word;
        bool active;
    };
    // 0xFFFFFFFE and 0x80000000 are not zero but have a clear lowest bit, so they read as
    // inactive; a test for "not zero" would fail on both.
    for (const Case& c : {Case{{1, 0, 0, 0}, true}, Case{{0xFE, 0xFF, 0xFF, 0xFF}, false},
                          Case{{0, 0, 0, 0x80}, false}, Case{{0xFF, 0xFF, 0xFF, 0xFF}, true}}) {
        std::copy(c.word.begin(), c.word.end(), b.begin() + at);
        put_bytes(b);
        Atom_List_Record list;
        ASSERT_TRUE(read_list(list));
        EXPECT_EQ(list.Atoms(1).Active, c.active) << int{c.word[0]};
    }
}

TEST_F(AtomFiles, FileEndingInsideTheThirdAtom) {
    write_list(sample_list(5));
    Bytes b = file_bytes();
    // Cut in the middle of the occupancy of atom 3 (bytes 86-89 of its block).
    b.resize(4 + 2 * 599 + 88);
    put_bytes(b);
    Atom_List_Record list;
    EXPECT_FALSE(read_list(list));
    EXPECT_EQ(list.Atom_Count, 5);
    ASSERT_EQ(list.Atoms.size(), 5);
    expect_same_atom(list.Atoms(1), sample_atom(1));
    expect_same_atom(list.Atoms(2), sample_atom(2));

    const Atom_Record& partial = list.Atoms(3);
    const Atom_Record full = sample_atom(3);
    EXPECT_EQ(partial.Label, full.Label);
    EXPECT_EQ(partial.Mult, 12);
    EXPECT_EQ(partial.Position, full.Position);
    EXPECT_EQ(partial.Position_Code, full.Position_Code);
    // Fields before the cut are kept, while this one and those after it hold the values of a fresh
    // record, not half a number.
    EXPECT_EQ(partial.Occ, 0.0f);  // the field that failed
    EXPECT_EQ(partial.Biso, 0.0f);
    EXPECT_EQ(partial.Thermal_Type, "isotr");
    EXPECT_EQ(partial.Info, "None");

    // The array has the full length the count asked for, and atoms that were not reached stay at
    // their defaults.
    EXPECT_EQ(list.Atoms(4).Label, "");
    EXPECT_EQ(list.Atoms(5).Info, "None");
    EXPECT_TRUE(Atoms_Error);
    EXPECT_NE(Atoms_Error_Text.find("atoms.bin"), std::string::npos) << Atoms_Error_Text;
    EXPECT_NE(Atoms_Error_Text.find("atom 3 of 5"), std::string::npos) << Atoms_Error_Text;
}

TEST_F(AtomFiles, DamagedOrMissingCounts) {
    struct Case {
        Bytes content;
        const char* what;
    };
    // No byte, part of a count, and a count far beyond what the file can hold.
    for (const Case& c : {Case{{}, "empty"}, Case{{7, 0}, "short"},
                          Case{{0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, "huge"}}) {
        Clear_Atoms_Error();
        put_bytes(c.content);
        Atom_List_Record list = sample_list(1);
        EXPECT_FALSE(read_list(list)) << c.what;
        EXPECT_TRUE(Atoms_Error) << c.what;
        EXPECT_NE(Atoms_Error_Text.find("atoms.bin"), std::string::npos) << Atoms_Error_Text;
    }
    // The huge count: the list is left empty.
    Atom_List_Record list = sample_list(1);
    read_list(list);
    EXPECT_EQ(list.Atom_Count, 0);
    EXPECT_EQ(list.Atoms.size(), 0);
}

TEST_F(AtomFiles, UnitsThatCannotTransfer) {
    Atom_List_Record list = sample_list(1);
    // Starts as true so that the read has to set it to false itself.
    bool ok = true;
    Read_Atom_List_Record(list, 77, ok);  // not open
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Atoms_Error);
    Clear_Atoms_Error();
    // A formatted unit is not a stream.
    ASSERT_EQ(rt::Open_Unit(unit, file), rt::IO_OK);
    Write_Atom_List_Record(list, unit);
    EXPECT_TRUE(Atoms_Error);
    rt::Close_Unit(unit);
    EXPECT_EQ(fs::file_size(file), 0u);
}

TEST_F(AtomFiles, FreedListWritesNothing) {
    Atom_List_Record list = sample_list(2);
    // The count now promises two atoms that the array no longer holds. The write has to notice
    // this before its first byte, as even a lone count would leave a file that cannot be read.
    Free_Atom_List(list);  // the count stays 2
    write_list(list);
    EXPECT_TRUE(Atoms_Error);
    EXPECT_EQ(fs::file_size(file), 0u);
}
