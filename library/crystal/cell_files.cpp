/*
 * Prints a crystal cell as a readable report and stores or restores it as a compact binary block.
 * Writing and reading walk the same list of fields, so both sides agree on the layout, with the
 * frame letter as the last byte. Derived matrices and volumes are restored from the block as
 * stored, not computed again, and a record read back is accepted only if it is complete and its
 * lengths and angles pass `Cell_Number_Fault`.
 */
#include "crystal/cell_files.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "crystal/structure_checks.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

// Writes the lowest byte first whatever the byte order of the machine: 1.0 is 0x3F800000 and
// becomes 00 00 80 3F. `p` is a reference and moves on by four, so successive calls fill the block
// without gaps.
void Put_Real(float x, unsigned char*& p) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, 4);
    for (int k = 0; k < 4; ++k) *p++ = static_cast<unsigned char>(bits >> (8 * k));
}

// The inverse of `Put_Real`. It does not check the range, so the caller must know that four bytes
// remain.
float Get_Real(const unsigned char*& p) {
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k) bits |= static_cast<std::uint32_t>(*p++) << (8 * k);
    float x;
    std::memcpy(&x, &bits, 4);
    return x;
}

// A run of reals of the record, one item of the block.
struct Item {
    // Points into the record it was made from and owns nothing, so it must not outlive that
    // record.
    float* reals;
    int count;
};

// The real items of the block in order; the frame letter follows them.
std::array<Item, 14> Items(Cell_Type& c) {
    return {{{c.Lengths.data(), 3},
             {c.Angles.data(), 3},
             {c.Lengths_Std.data(), 3},
             {c.Angles_Std.data(), 3},
             {c.Rec_Lengths.data(), 3},
             {c.Rec_Angles.data(), 3},
             {c.GD.data(), 9},
             {c.GR.data(), 9},
             {c.Cr_Orth_cel.data(), 9},
             {c.Orth_Cr_cel.data(), 9},
             {c.BL_M.data(), 9},
             {c.BL_Minv.data(), 9},
             {&c.Volume, 1},
             {&c.Rec_Volume, 1}}};
}

void Write_Lines(int unit, std::initializer_list<std::string_view> lines) {
    for (std::string_view line : lines) runtime::Write_Line(unit, line);
}

// Row i of two matrices side by side, each in its own fixed format.
void Write_Matrix_Row(int unit, const char* format, const Mat3& left, const Mat3& right, int i) {
    runtime::Write_Formatted_Whole(unit, format, left(i, 1), left(i, 2), left(i, 3), right(i, 1),
                                   right(i, 2), right(i, 3));
}

}  // namespace

namespace cell_detail {

Cell_Block Pack_Cell_Block(const Cell_Type& cell) {
    Cell_Block block{};
    unsigned char* p = block.data();
    // `Items` hands out writable pointers, so it needs a record that is not const; the copy is
    // only read.
    Cell_Type copy = cell;
    for (const Item& item : Items(copy))
        for (int k = 0; k < item.count; ++k) Put_Real(item.reals[k], p);
    *p = static_cast<unsigned char>(cell.Cartesian_Letter.empty() ? ' ' : cell.Cartesian_Letter[0]);
    return block;
}

// The size is checked before each item, and bytes beyond the letter are ignored. The cell is
// filled as the bytes are read, so a failure can leave it partly overwritten: with 100 bytes the
// first six items take 72, GD needs 36 more, and the result is false with those six replaced.
bool Unpack_Cell_Block(const unsigned char* bytes, std::size_t size, Cell_Type& cell) {
    const unsigned char* p = bytes;
    const unsigned char* end = bytes + size;
    for (const Item& item : Items(cell)) {
        if (end - p < 4 * item.count) return false;
        for (int k = 0; k < item.count; ++k) item.reals[k] = Get_Real(p);
    }
    if (end - p < 1) return false;
    const char letter = static_cast<char>(*p);
    // A blank stands for an empty letter, matching what `Pack_Cell_Block` writes for one.
    cell.Cartesian_Letter = letter == ' ' ? std::string() : std::string(1, letter);
    return true;
}

}  // namespace cell_detail

// A value too wide for its field (the volume of a cell of long edges, the reciprocal of a very
// short one) is written in the width it needs, after a blank, rather than as asterisks; every
// value that fits keeps its columns.
void Print_Cell_Metrics(const Cell_Type& cell, std::optional<int> unit) {
    const int lun = unit.value_or(runtime::Console_Output_Unit);
    const Vec3& d = cell.Lengths;
    const Vec3& a = cell.Angles;
    const Vec3& rd = cell.Rec_Lengths;
    const Vec3& ra = cell.Rec_Angles;
    // Chooses only the wording of the frame line, by the same letters that select the A frame in
    // `Calc_Crystal_To_Orthonormal`; the matrices are printed as stored.
    const bool a_frame = !cell.Cartesian_Letter.empty() &&
                         (cell.Cartesian_Letter[0] == 'A' || cell.Cartesian_Letter[0] == 'a');

    Write_Lines(lun, {"", "        Metric information:", "        -------------------", "",
                      " => Direct cell parameters:", ""});
    runtime::Write_Formatted_Whole(lun, "(3(a,f12.4))", "         a = ", d(1), "      b = ", d(2),
                                   "      c = ", d(3));
    runtime::Write_Formatted_Whole(lun, "(3(a,f12.3))", "     alpha = ", a(1), "   beta = ", a(2),
                                   "  gamma = ", a(3));
    runtime::Write_Formatted_Whole(lun, "(a,f12.4)",
                                   "                        Direct Cell Volume = ", cell.Volume);
    Write_Lines(lun, {"", " => Reciprocal cell parameters:", ""});
    runtime::Write_Formatted_Whole(lun, "(3(a,f12.6))", "         a*= ", rd(1), "      b*= ", rd(2),
                                   "      c*= ", rd(3));
    runtime::Write_Formatted_Whole(lun, "(3(a,f12.3))", "     alpha*= ", ra(1), "   beta*= ", ra(2),
                                   "  gamma*= ", ra(3));
    runtime::Write_Formatted_Whole(
        lun, "(a,f12.8)", "                    Reciprocal Cell Volume = ", cell.Rec_Volume);
    Write_Lines(lun, {"", " => Direct and Reciprocal Metric Tensors:", "",
                      "                   GD                                       GR"});
    // One format covers both halves of the row. The reciprocal tensor gets six decimals against
    // four because its elements are small when the edges are long: an edge of 10 gives 100 in GD
    // and 0.01 in GR.
    for (int i = 1; i <= 3; ++i) Write_Matrix_Row(lun, "(3f12.4,6x,3f12.6)", cell.GD, cell.GR, i);
    Write_Lines(
        lun, {"",
              a_frame ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "
                      : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ",
              "", "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix",
              "              Cr_Orth_cel                               Orth_Cr_cel  "});
    for (int i = 1; i <= 3; ++i)
        Write_Matrix_Row(lun, "(3f12.4,6x,3f12.6)", cell.Cr_Orth_cel, cell.Orth_Cr_cel, i);
    Write_Lines(lun, {"",
                      "     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy "
                      "B-matrix",
                      "                BL_M                                      BL_Minv  "});
    // The precision changes sides here, since BL_M holds reciprocal lengths and its inverse direct
    // ones.
    for (int i = 1; i <= 3; ++i)
        Write_Matrix_Row(lun, "(3f12.6,6x,3f12.4)", cell.BL_M, cell.BL_Minv, i);
}

// Only the bare bytes of the block go out, with no length or marker before them, so a reader has
// to be positioned at the start of the block.
void Write_Cell_Record(const Cell_Type& cell, int unit) {
    const cell_detail::Cell_Block block = cell_detail::Pack_Cell_Block(cell);
    runtime::Write_Stream(unit, block.data(), block.size());
}

void Read_Cell_Record(Cell_Type& cell, int unit, bool& ok) {
    cell_detail::Cell_Block block{};
    std::size_t got = 0;
    runtime::Read_Stream(unit, block.data(), block.size(), &got);
    // `got` carries the number of bytes read, so a short read is caught while unpacking rather
    // than taken as zeros. The parameters are tested only after a full unpack. When `ok` is false
    // the cell may already have changed and must not be used.
    ok = cell_detail::Unpack_Cell_Block(block.data(), got, cell) &&
         Cell_Number_Fault(cell.Lengths, cell.Angles).empty();
}

}  // namespace quarnel
