/*
 * Checks how a space-group record is cleared, turned into a block of bytes and back, and filled
 * from the record type with real-valued rotations. A sample record with distinctive values feeds
 * most tests. Its encoded bytes are read at fixed offsets to pin the layout, sent through a file
 * unit, and cut or altered to see that decoding refuses them. The block leaves out some fields, so
 * equal blocks do not prove equal records, and those fields are checked separately.
 */
#include "symmetry/symmetry_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "numerics/runtime_units.h"
#include "support/scratch_files.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {
namespace {

// An R-centred group record with eight operators and two Wyckoff sites, every field non-trivial.
SpaceGroup_Record Sample_Record() {
    SpaceGroup_Record g;
    g.Number = 148;
    g.HM_Symbol = "R -3";
    g.Hall_Symbol = "-R 3";
    // This text is not part of the block, so it must be empty after a record is read back.
    g.Gen_Hall_Symbol = "kept in memory only";
    g.Crystal_System = "Trigonal";
    g.Laue_Class = "-3";
    g.Point_Group = "-3";
    g.Setting_Choice = "H";
    g.Setting_Type = "IT (Generated from Hermann-Mauguin symbol)";
    g.Hexagonal = true;
    g.Lattice_Type = "R";
    g.Lattice_Symbol = "hR";
    g.Num_Lattice_Points = 3;
    // The first vector is left alone and stands for the origin; the layout test expects zero at
    // its offset.
    g.Centring_Vectors.resize(3);
    g.Centring_Vectors(2) = Vec3{{2.0f / 3, 1.0f / 3, 1.0f / 3}};
    g.Centring_Vectors(3) = Vec3{{1.0f / 3, 2.0f / 3, 2.0f / 3}};
    g.Bravais_Lattice = "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+";
    g.Centre_Text = "Centric (-1 at origin)";
    g.Centring = 2;
    g.Centre_Position = Vec3{{0.25f, -0.5f, 0.125f}};
    // These three counts differ from one another, so fields written in the wrong order would show
    // in the offset checks. They are not meant to agree as the counts of a real group.
    g.Num_Reduced_Ops = 3;
    g.Multiplicity = 8;
    g.Num_Generators = 2;
    g.Operators.resize(8);
    g.Operator_Texts.resize(8);
    for (int k = 1; k <= 8; ++k) {
        // Elements run from -1 to 1 and the matrices are not symmetric. For k = 2, R(2,1) is
        // (2+2+2) % 3 - 1 = -1 while R(1,2) is (1+4+2) % 3 - 1 = 0, so a row-by-row layout would
        // be noticed.
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) g.Operators(k).Rotation(i, j) = (i + 2 * j + k) % 3 - 1;
        g.Operators(k).Translation = Vec3{{k / 12.0f, -k / 8.0f, 0.5f}};
        g.Operator_Texts(k) = "op" + std::to_string(k) + ",y,z";
    }
    // Each row is one axis with its lower and upper limit. The block stores this by columns, all
    // lower limits first.
    g.Asym_Unit = Mat<float, 3, 2>::from_rows({{0, 0.5f}, {0.125f, 1}, {0, 1.0f / 3}});
    g.Wyckoff_Info.Num_Sites = 2;
    // The multiplicity and symbol of a site are not stored in the block and read back as 0 and
    // empty.
    g.Wyckoff_Info.Sites(1).Multiplicity = 18;
    g.Wyckoff_Info.Sites(1).Site_Symbol = "1";
    g.Wyckoff_Info.Sites(1).Num_Points = 2;
    g.Wyckoff_Info.Sites(1).Origin_Text = "origin";
    g.Wyckoff_Info.Sites(1).Point_Texts(1) = "x,y,z";
    g.Wyckoff_Info.Sites(1).Point_Texts(2) = "-y,x-y,z";
    g.Wyckoff_Info.Sites(1).Point_Texts(3) = "beyond Num_Points, not stored";
    g.Wyckoff_Info.Sites(2).Num_Points = 1;
    g.Wyckoff_Info.Sites(2).Point_Texts(1) = "0,0,1/2";
    return g;
}

// Assembles four bytes with the lowest first, whatever the byte order of the machine. Bytes 148,
// 0, 0, 0 give 148, and four bytes of 0xff give -1. The shifts work on unsigned values so that the
// top byte cannot overflow a signed int. The caller must make sure that offset + 4 lies within the
// block.
std::int32_t Int_At(const std::vector<unsigned char>& b, std::size_t offset) {
    std::uint32_t w = 0;
    for (int k = 0; k < 4; ++k) w |= std::uint32_t{b[offset + k]} << (8 * k);
    return static_cast<std::int32_t>(w);
}

// Copies the bit pattern instead of converting the number; memcpy is the well-defined way to do
// this.
float Real_At(const std::vector<unsigned char>& b, std::size_t offset) {
    std::uint32_t w = static_cast<std::uint32_t>(Int_At(b, offset));
    float x;
    std::memcpy(&x, &w, 4);
    return x;
}

// Returns all n characters, including the blanks that pad a text field, so expected values must
// carry the padding too.
std::string Text_At(const std::vector<unsigned char>& b, std::size_t offset, std::size_t n) {
    return std::string(b.begin() + offset, b.begin() + offset + n);
}

TEST(SpaceGroupRecord, ClearedStateOfBothRecords) {
    SpaceGroup_Record g = Sample_Record();
    Reset_SpaceGroup(g);
    EXPECT_EQ(g.Number, 0);
    EXPECT_TRUE(g.HM_Symbol.empty());
    EXPECT_FALSE(g.Hexagonal);
    EXPECT_EQ(g.Num_Lattice_Points, 0);
    EXPECT_FALSE(g.Centring_Vectors.allocated());
    EXPECT_FALSE(g.Operators.allocated());
    EXPECT_FALSE(g.Operator_Texts.allocated());
    EXPECT_EQ(g.Wyckoff_Info, Wyckoff_Record{});
    EXPECT_EQ(g.Asym_Unit, (Mat<float, 3, 2>{}));
    // Every field, the texts outside the block among them, as a new record holds it.
    EXPECT_EQ(Encode_SpaceGroup_Block(g), Encode_SpaceGroup_Block(SpaceGroup_Record{}));
    for (const std::string* text : {&g.Gen_Hall_Symbol, &g.Setting_Type, &g.Lattice_Symbol,
                                    &g.Bravais_Lattice, &g.Centre_Text})
        EXPECT_TRUE(text->empty()) << *text;
    // A complete group with its Wyckoff positions, reset.
    Set_SpaceGroup("F d -3 m:1", g);
    // Without any sites the reset that follows would have nothing to clear and the comparison
    // would prove little.
    ASSERT_GT(g.Wyckoff_Info.Num_Sites, 0);
    Reset_SpaceGroup(g);
    EXPECT_EQ(g.Wyckoff_Info, Wyckoff_Record{});
    EXPECT_EQ(Encode_SpaceGroup_Block(g), Encode_SpaceGroup_Block(SpaceGroup_Record{}));
    // Texts written on past a site's count, and texts under a count out of range (as a damaged
    // block leaves them), are cleared too.
    for (const int count : {0, 3, -1, Max_Site_Points + 1}) {
        // The last site slot is used while Num_Sites is 0, and texts are written past counts 0 and
        // 3. A reset that stopped at either count would leave text behind. For the counts out of
        // range the very last text slot is filled as well.
        Wyckoff_Site_Record& site = g.Wyckoff_Info.Sites(Max_Wyckoff_Sites);
        site.Num_Points = count;
        for (int p = 1; p <= 5; ++p) site.Point_Texts(p) = "x,y,z";
        site.Point_Texts(Max_Site_Points) = count < 0 || count > Max_Site_Points ? "0,0,0" : "";
        Reset_SpaceGroup(g);
        EXPECT_EQ(g.Wyckoff_Info, Wyckoff_Record{}) << count;
    }

    NonConv_SpaceGroup_Record n;
    n.Num_Lattice_Points = 4;
    n.Multiplicity = 3;
    Reset_SpaceGroup(n);
    // A cleared record of this type keeps one lattice point, whereas the other type goes to 0.
    EXPECT_EQ(n.Num_Lattice_Points, 1);
    EXPECT_EQ(n.Multiplicity, 0);
}

TEST(SpaceGroupRecord, ErrorStateKeepsMessagesWhole) {
    // The message must come back uncut at 200 characters, and clearing must empty the text along
    // with the flag.
    Set_Symmetry_Error(std::string(200, 'e'));
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, std::string(200, 'e'));
    Clear_Symmetry_Error();
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_TRUE(Symmetry_Error_Text.empty());
}

TEST(SpaceGroupBlock, LayoutFollowsTheFieldTable) {
    const SpaceGroup_Record g = Sample_Record();
    const std::vector<unsigned char> b = Encode_SpaceGroup_Block(g);
    const std::size_t n = 3, m = 8;
    // Header, vectors, counts, operators; then Asym_Unit (24), Num_Sites (4) and the two sites.
    const std::size_t before_asu = 327 + 12 * n + 98 * m;
    EXPECT_EQ(before_asu, 327u + 36u + 8u * 98u);
    // A site takes 4 bytes for its point count, 40 for the origin text and 40 for each stored
    // point. The sites with 2 and 1 points take 124 and 84 bytes, so the block has 1383.
    EXPECT_EQ(b.size(), before_asu + 24 + 4 + (4 + 40 + 2 * 40) + (4 + 40 + 40));

    EXPECT_EQ(Int_At(b, 0), 148);
    EXPECT_EQ(Text_At(b, 4, 20), "R -3                ");
    EXPECT_EQ(Text_At(b, 24, 16), "-R 3            ");
    EXPECT_EQ(Text_At(b, 40, 12), "Trigonal    ");
    EXPECT_EQ(Text_At(b, 62, 5), "H    ");
    EXPECT_EQ(Int_At(b, 157), -1);  // true: every bit set
    // One character of lattice type is followed directly by the two characters of the lattice
    // symbol.
    EXPECT_EQ(Text_At(b, 161, 3), "RhR");
    EXPECT_EQ(Int_At(b, 164), 3);
    EXPECT_EQ(Real_At(b, 168), 0.0f);
    EXPECT_EQ(Real_At(b, 168 + 12), 2.0f / 3);
    EXPECT_EQ(Real_At(b, 168 + 12 * 2 + 8), 2.0f / 3);
    // Fields behind the centring vectors shift by 12 bytes per vector, so their offsets contain 12
    // * n from here on.
    EXPECT_EQ(Text_At(b, 168 + 12 * n, 5), "  R: ");
    EXPECT_EQ(Text_At(b, 219 + 12 * n, 22), "Centric (-1 at origin)");
    EXPECT_EQ(Int_At(b, 299 + 12 * n), 2);
    EXPECT_EQ(Real_At(b, 303 + 12 * n + 4), -0.5f);
    EXPECT_EQ(Int_At(b, 315 + 12 * n), 3);
    EXPECT_EQ(Int_At(b, 319 + 12 * n), 8);
    EXPECT_EQ(Int_At(b, 323 + 12 * n), 2);
    // Operator 2: rotation by columns, R(1,1), R(2,1), R(3,1), R(1,2), ...
    const std::size_t op2 = 327 + 12 * n + 98;
    const Sym_Operator_Record& o = g.Operators(2);
    EXPECT_EQ(Int_At(b, op2), o.Rotation(1, 1));
    EXPECT_EQ(Int_At(b, op2 + 4), o.Rotation(2, 1));
    EXPECT_EQ(Int_At(b, op2 + 12), o.Rotation(1, 2));
    EXPECT_EQ(Int_At(b, op2 + 32), o.Rotation(3, 3));
    EXPECT_EQ(Real_At(b, op2 + 36 + 4), -2 / 8.0f);
    // The seven characters of the text are padded with 43 blanks to the field width of 50.
    EXPECT_EQ(Text_At(b, op2 + 48, 50), std::string("op2,y,z") + std::string(43, ' '));
    // Asym_Unit: lower x, y, z, then upper x, y, z.
    EXPECT_EQ(Real_At(b, before_asu + 4), 0.125f);
    EXPECT_EQ(Real_At(b, before_asu + 12), 0.5f);
    EXPECT_EQ(Int_At(b, before_asu + 24), 2);
    EXPECT_EQ(Int_At(b, before_asu + 28), 2);
    EXPECT_EQ(Text_At(b, before_asu + 32, 6), "origin");
    // The first site starts at +28 with its count, then the origin text at +32 and the points from
    // +72. The second point is one 40-byte text further on.
    EXPECT_EQ(Text_At(b, before_asu + 72 + 40, 8), "-y,x-y,z");
}

TEST(SpaceGroupBlock, FalseLogicalAndUnallocatedVectors) {
    SpaceGroup_Record g;
    const std::vector<unsigned char> b = Encode_SpaceGroup_Block(g);
    EXPECT_EQ(Int_At(b, 157), 0);
    EXPECT_EQ(Int_At(b, 164), 0);
    EXPECT_EQ(b.size(), 327u + 24u + 4u);  // no vector, operator or site bytes
    SpaceGroup_Record back;
    bool ok = false;
    Decode_SpaceGroup_Block(b, back, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.Centring_Vectors.size(), 0);
    EXPECT_EQ(back.Multiplicity, 0);
}

TEST(SpaceGroupBlock, HexagonalReadFromTheLowestBit) {
    std::vector<unsigned char> b = Encode_SpaceGroup_Block(SpaceGroup_Record{});
    // Byte 157 is the lowest byte of the logical. The value 3 has its lowest bit set and reads as
    // true, while 2 is non-zero but even and reads as false.
    b[157] = 3;  // any odd value is true
    SpaceGroup_Record g;
    bool ok = false;
    Decode_SpaceGroup_Block(b, g, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(g.Hexagonal);
    b[157] = 2;
    Decode_SpaceGroup_Block(b, g, ok);
    EXPECT_FALSE(g.Hexagonal);
}

TEST(SpaceGroupBlock, WrittenAndReadBackThroughAUnit) {
    const std::filesystem::path path = test_support::Scratch_Path("spg_block_test.bin");
    const int unit = runtime::First_Free_Unit();
    runtime::Open_Options options;
    options.status = runtime::File_Status::Replace;
    options.form = runtime::File_Form::Unformatted;
    options.access = runtime::File_Access::Stream;
    ASSERT_EQ(runtime::Open_Unit(unit, path.string(), options), runtime::IO_OK);
    const SpaceGroup_Record g = Sample_Record();
    Write_SpaceGroup_Record(g, unit);
    Write_SpaceGroup_Record(SpaceGroup_Record{}, unit);
    // The blocks follow each other with no framing.
    runtime::Flush_Unit(unit);
    EXPECT_EQ(
        std::filesystem::file_size(path),
        Encode_SpaceGroup_Block(g).size() + Encode_SpaceGroup_Block(SpaceGroup_Record{}).size());
    ASSERT_EQ(runtime::Rewind_Unit(unit), runtime::IO_OK);

    // The target starts out full instead of empty. Values that the block does not carry must
    // therefore be cleared by the read itself, which the checks marked "not stored" rely on.
    SpaceGroup_Record back = Sample_Record();
    bool ok = false;
    Read_SpaceGroup_Record(back, unit, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(back.Number, g.Number);
    EXPECT_EQ(back.HM_Symbol, g.HM_Symbol);
    EXPECT_EQ(back.Setting_Type, g.Setting_Type);
    EXPECT_TRUE(back.Hexagonal);
    EXPECT_EQ(back.Lattice_Symbol, g.Lattice_Symbol);
    ASSERT_EQ(back.Centring_Vectors.size(), 3);
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(back.Centring_Vectors(j), g.Centring_Vectors(j));
    EXPECT_EQ(back.Bravais_Lattice, g.Bravais_Lattice);
    EXPECT_EQ(back.Centre_Position, g.Centre_Position);
    EXPECT_EQ(back.Num_Reduced_Ops, 3);
    EXPECT_EQ(back.Num_Generators, 2);
    ASSERT_EQ(back.Operators.size(), 8);
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(back.Operators(k), g.Operators(k));
        EXPECT_EQ(back.Operator_Texts(k), g.Operator_Texts(k));
    }
    EXPECT_EQ(back.Asym_Unit, g.Asym_Unit);
    EXPECT_TRUE(back.Gen_Hall_Symbol.empty());  // not stored
    const Wyckoff_Site_Record& s1 = back.Wyckoff_Info.Sites(1);
    EXPECT_EQ(back.Wyckoff_Info.Num_Sites, 2);
    EXPECT_EQ(s1.Multiplicity, 0);  // not stored
    EXPECT_TRUE(s1.Site_Symbol.empty());
    EXPECT_EQ(s1.Origin_Text, "origin");
    EXPECT_EQ(s1.Point_Texts(2), "-y,x-y,z");
    EXPECT_TRUE(s1.Point_Texts(3).empty());
    EXPECT_EQ(back.Wyckoff_Info.Sites(2).Point_Texts(1), "0,0,1/2");

    // The encoded block of what was read equals the block that was written.
    EXPECT_EQ(Encode_SpaceGroup_Block(back), Encode_SpaceGroup_Block(g));

    // The second block is the empty record, which overwrites everything read before. It ends
    // exactly at the end of the file, so the third read finds nothing and reports failure.
    Read_SpaceGroup_Record(back, unit, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back.Number, 0);
    Read_SpaceGroup_Record(back, unit, ok);  // end of file
    EXPECT_FALSE(ok);
    runtime::Close_Unit(unit, true);
}

TEST(SpaceGroupBlock, ShortOrDamagedBlocksAreRefused) {
    const std::vector<unsigned char> full = Encode_SpaceGroup_Block(Sample_Record());
    SpaceGroup_Record g;
    bool ok = true;

    // Ends inside operator 4: the three operators before it are kept.
    const std::size_t cut = 327 + 36 + 3 * 98 + 40;
    Decode_SpaceGroup_Block(std::span(full).first(cut), g, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(g.Multiplicity, 8);
    ASSERT_EQ(g.Operators.size(), 3);
    EXPECT_EQ(g.Operator_Texts(3), "op3,y,z");
    EXPECT_EQ(g.Centring_Vectors.size(), 3);

    // The lengths end before the block starts, inside the header, inside the first centring
    // vector, which begins at 168, and one byte short of the end. A braced list needs one common
    // type, hence the suffix ul beside size().
    for (std::size_t len : {0ul, 100ul, 170ul, full.size() - 1}) {
        Decode_SpaceGroup_Block(std::span(full).first(len), g, ok);
        EXPECT_FALSE(ok) << len;
    }

    // Counts the record cannot hold, or the bytes cannot carry.
    std::vector<unsigned char> bad = full;
    // The four bytes form 0x7fffffff, the largest 32-bit count. It must be refused before any
    // array of that size is set up, and vectors left in g by the earlier decodes must be gone.
    bad[164] = 0xff, bad[165] = 0xff, bad[166] = 0xff, bad[167] = 0x7f;
    Decode_SpaceGroup_Block(bad, g, ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(g.Centring_Vectors.allocated());
    bad = full;
    const std::size_t sites_at = 327 + 36 + 8 * 98 + 24;
    // Only the lowest byte changes, so the site count goes from 2 to 27. The next case restores
    // the block and raises the point count of the first site from 2 to 49.
    bad[sites_at] = 27;
    Decode_SpaceGroup_Block(bad, g, ok);
    EXPECT_FALSE(ok);
    bad = full;
    bad[sites_at + 4] = 49;
    Decode_SpaceGroup_Block(bad, g, ok);
    EXPECT_FALSE(ok);
}

// The argument becomes R(3,3) of the second operator, so each test can choose whether the matrix
// can be turned into integers. The remaining elements stay the same.
NonConv_SpaceGroup_Record Sample_Variant(float element) {
    NonConv_SpaceGroup_Record n;
    n.Number = 15;
    n.HM_Symbol = "C 1 2/c 1";
    n.Lattice_Type = "C";
    n.Num_Lattice_Points = 2;
    n.Centring_Vectors.resize(2);
    n.Centring_Vectors(2) = Vec3{{0.5f, 0.5f, 0}};
    n.Multiplicity = 2;
    n.Num_Reduced_Ops = 2;
    n.Operators.resize(2);
    n.Operators(1).Rotation = Mat3::identity();
    n.Operators(2).Rotation = Mat3::from_rows({{-1.0f, 0.0001f, 0}, {0, 1.5f, 0}, {0, 0, element}});
    n.Operators(2).Translation = Vec3{{0, 0, 0.25f}};
    n.Operator_Texts.resize(2);
    n.Operator_Texts(1) = "x,y,z";
    n.Operator_Texts(2) = "-x,y,-z+1/4";
    return n;
}

TEST(CopySpgNToSpg, RoundsRotationsAndCopiesFields) {
    SpaceGroup_Record g = Sample_Record();
    Copy_SpgN_To_Spg(Sample_Variant(-1.0f), g);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(g.Number, 15);
    EXPECT_EQ(g.HM_Symbol, "C 1 2/c 1");
    EXPECT_EQ(g.Num_Lattice_Points, 2);
    EXPECT_EQ(g.Centring_Vectors(2), (Vec3{{0.5f, 0.5f, 0}}));
    ASSERT_EQ(g.Operators.size(), 2);
    // The small 0.0001 becomes 0 and 1.5 becomes 2.
    EXPECT_EQ(g.Operators(2).Rotation, IMat3::from_rows({{-1, 0, 0}, {0, 2, 0}, {0, 0, -1}}));
    EXPECT_EQ(g.Operators(2).Translation(3), 0.25f);
    EXPECT_EQ(g.Operator_Texts(2), "-x,y,-z+1/4");
    // Fields the variant does not have keep their cleared values.
    EXPECT_FALSE(g.Hexagonal);
    EXPECT_EQ(g.Wyckoff_Info.Num_Sites, 0);
    EXPECT_EQ(g.Asym_Unit, (Mat<float, 3, 2>{}));
}

TEST(CopySpgNToSpg, FractionalElementRefusesTheCopy) {
    SpaceGroup_Record g = Sample_Record();
    // The limit lies between 0.004 and 0.006 from a whole number: -0.006 is too far from 0 and
    // 0.994 too far from 1, while 0.004 is accepted below.
    for (float bad : {0.5f, -0.006f, 0.994f}) {
        Copy_SpgN_To_Spg(Sample_Variant(bad), g);
        EXPECT_TRUE(Symmetry_Error) << bad;
        EXPECT_EQ(Symmetry_Error_Text, "No copy was possible for SpgN to Spg");
        // A refused copy leaves the target cleared, not with its previous contents or half of the
        // new ones.
        EXPECT_EQ(g.Num_Lattice_Points, 0);
        EXPECT_EQ(g.Number, 0);
        EXPECT_FALSE(g.Operators.allocated());
    }
    // The flag is still set from the loop, so this call must also clear it.
    Copy_SpgN_To_Spg(Sample_Variant(0.004f), g);
    EXPECT_FALSE(Symmetry_Error);
}

TEST(CopySpgNToSpg, MissingTextsAndVectorsStayMissing) {
    NonConv_SpaceGroup_Record n = Sample_Variant(1.0f);
    // Arrays that the source does not have are left unallocated in the copy. The lattice point
    // count is copied regardless and stays 2, so it does not prove that the vectors exist.
    n.Operator_Texts.release();
    n.Centring_Vectors.release();
    SpaceGroup_Record g;
    Copy_SpgN_To_Spg(n, g);
    EXPECT_EQ(g.Operators.size(), 2);
    EXPECT_FALSE(g.Operator_Texts.allocated());
    EXPECT_FALSE(g.Centring_Vectors.allocated());
    EXPECT_EQ(g.Num_Lattice_Points, 2);
}

}  // namespace
}  // namespace quarnel
