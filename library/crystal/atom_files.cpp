/*
 * Stores an atom list on a stream unit and reads it back, as a four-byte count followed by one
 * block of Atom_Block_Bytes per atom, little-endian whatever the machine. Block_Writer and
 * Block_Reader offer the same field calls, so transfer_atom_block serves both directions. Writing
 * stops at the first failed write. Reading tests a large count against the file size before it
 * allocates, tests the position after each block, and clears ok on failure.
 */
#include "crystal/atom_files.h"

#include <array>
#include <bit>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "crystal/structure_checks.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

namespace rt = quarnel::runtime;

using Atom_Block = std::array<unsigned char, Atom_Block_Bytes>;

// A count this large is believed only when the file is long enough to hold its atoms, so that
// a damaged count cannot claim the memory of millions of atoms.
constexpr std::int64_t Max_Unchecked_Atom_Count = 100000;

// Packs fields one after the other, little-endian.
class Block_Writer {
  public:
    // No bound is checked: the caller's buffer must hold all that is put into it, four bytes for a
    // count, Atom_Block_Bytes for an atom.
    explicit Block_Writer(unsigned char* out) : out_(out) {}

    void word(std::uint32_t w) {
        // Lowest byte first, by shifts rather than by copying memory: 258 becomes 2, 1, 0, 0 on
        // any machine.
        for (int k = 0; k < 4; ++k) out_[pos_++] = static_cast<unsigned char>(w >> (8 * k));
    }
    void integer(int v) { word(static_cast<std::uint32_t>(v)); }
    void real(float v) { word(std::bit_cast<std::uint32_t>(v)); }
    void logical(bool v) { word(v ? 0xFFFFFFFFu : 0u); }
    void text(const std::string& s, std::size_t width) {
        // No length is stored in front of a text: the reader finds the next field only because the
        // width is fixed.
        std::string p = Padded(s, width);
        for (char c : p) out_[pos_++] = static_cast<unsigned char>(c);
    }
    template <class V>
    void reals(const V& v) {
        for (float x : v) real(x);
    }
    template <class V>
    void integers(const V& v) {
        for (int x : v) integer(x);
    }
    std::size_t size() const { return pos_; }

  private:
    unsigned char* out_;
    std::size_t pos_ = 0;
};

// Unpacks fields in order from the bytes that were read; from the first field that the bytes
// do not hold completely on, nothing more is stored.
class Block_Reader {
  public:
    Block_Reader(const unsigned char* in, std::size_t available) : in_(in), left_(available) {}

    bool word(std::uint32_t& w) {
        if (!take(4)) return false;
        w = 0;
        for (int k = 0; k < 4; ++k) w |= std::uint32_t{in_[pos_ - 4 + k]} << (8 * k);
        return true;
    }
    void integer(int& v) {
        std::uint32_t w;
        if (word(w)) v = static_cast<int>(w);
    }
    void real(float& v) {
        std::uint32_t w;
        if (word(w)) v = std::bit_cast<float>(w);
    }
    // Any value with its lowest bit set is true.
    void logical(bool& v) {
        std::uint32_t w;
        if (word(w)) v = (w & 1u) != 0;
    }
    void text(std::string& s, std::size_t width) {
        if (!take(width)) return;
        std::string_view raw(reinterpret_cast<const char*>(in_ + pos_ - width), width);
        Set_Text(s, raw, width);
    }
    template <class V>
    void reals(V& v) {
        for (float& x : v) real(x);
    }
    template <class V>
    void integers(V& v) {
        for (int& x : v) integer(x);
    }

  private:
    bool take(std::size_t n) {
        // The failure lasts. With 3 bytes left a four-byte number fails; without the flag a
        // two-character text after it would fit and take bytes that belong to the number.
        if (failed_ || left_ < n) {
            failed_ = true;
            return false;
        }
        left_ -= n;
        pos_ += n;
        return true;
    }
    const unsigned char* in_;
    std::size_t left_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

// One routine lists the fields in block order for both directions, so they cannot disagree.
template <class Io, class Atom>
void transfer_atom_block(Io& io, Atom& a) {
    // The order and widths here are the file format. Adding, moving or resizing a field changes
    // both directions at once, but blocks written before would then be misread, and the total has
    // to match Atom_Block_Bytes because blocks are written whole.
    io.text(a.Label, Atom_Label_Length);
    io.text(a.Chem_Symbol, Chem_Symbol_Length);
    io.text(a.Scatt_Symbol, Scatt_Symbol_Length);
    io.logical(a.Active);
    io.integer(a.Atomic_Number);
    io.integer(a.Mult);
    io.reals(a.Position);
    io.reals(a.Position_Std);
    io.reals(a.Position_Mult);
    io.integers(a.Position_Code);
    io.real(a.Occ);
    io.real(a.Occ_Std);
    io.real(a.Occ_Mult);
    io.integer(a.Occ_Code);
    io.real(a.Biso);
    io.real(a.Biso_Std);
    io.real(a.Biso_Mult);
    io.integer(a.Biso_Code);
    io.text(a.Aniso_Type, Aniso_Type_Length);
    io.text(a.Thermal_Type, Thermal_Type_Length);
    io.reals(a.Aniso);
    io.reals(a.Aniso_Std);
    io.real(a.Uequiv);
    io.reals(a.Aniso_Mult);
    io.integers(a.Aniso_Code);
    io.real(a.Charge);
    io.real(a.Moment);
    io.integers(a.Indices);
    io.integer(a.Free_Count);
    io.reals(a.Free_Values);
    io.reals(a.Free_Mult);
    io.integers(a.Free_Code);
    io.text(a.Info, Atom_Info_Length);
}

std::string file_of(int unit) {
    std::string name = rt::Unit_File_Name(unit);
    return name.empty() ? "unit " + std::to_string(unit) : name;
}

// Bytes of the file open on the unit, or -1 when that cannot be told.
std::int64_t file_bytes(int unit) {
    // The error_code form reports failure without throwing, so a unit without a named file or with
    // a vanished one yields -1.
    std::error_code ec;
    auto n = std::filesystem::file_size(rt::Unit_File_Name(unit), ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}

bool count_fits_file(int count, int unit) {
    // Smaller counts pass untested, since the reading loop finds a short file by itself.
    if (count <= Max_Unchecked_Atom_Count) return true;
    std::int64_t bytes = file_bytes(unit);
    // An unknown size lets the count pass. The product is formed in 64 bits, as a count near 2^31
    // times the block size overflows 32.
    return bytes < 0 || static_cast<std::int64_t>(count) * std::int64_t{Atom_Block_Bytes} <= bytes;
}

}  // namespace

void Write_Atom_List_Record(const Atom_List_Record& atoms, int unit) {
    // Checked before the count goes out, so a refused list leaves the stream untouched.
    if (atoms.Atom_Count > atoms.Atoms.size()) {
        Set_Atoms_Error("Atom list of " + std::to_string(atoms.Atom_Count) + " atoms holds only " +
                        std::to_string(atoms.Atoms.size()) + ": nothing written to " +
                        file_of(unit));
        return;
    }
    std::array<unsigned char, 4> count;
    Block_Writer(count.data()).integer(atoms.Atom_Count);
    if (rt::Write_Stream(unit, count.data(), count.size()) != rt::IO_OK) {
        Set_Atoms_Error("Atom list not written: " + rt::IO_Message);
        return;
    }
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        Atom_Block block;
        Block_Writer w(block.data());
        transfer_atom_block(w, atoms.Atoms(i));
        if (rt::Write_Stream(unit, block.data(), block.size()) != rt::IO_OK) {
            Set_Atoms_Error("Atom " + std::to_string(i) +
                            " of the list not written: " + rt::IO_Message);
            return;
        }
    }
}

void Read_Atom_List_Record(Atom_List_Record& atoms, int unit, bool& ok) {
    ok = true;
    std::array<unsigned char, 4> head;
    std::size_t got = 0;
    int status = rt::Read_Stream(unit, head.data(), head.size(), &got);
    if (status != rt::IO_OK) {
        ok = false;
        Set_Atoms_Error("No atom count in " + file_of(unit) + ": " +
                        (status == rt::IO_End ? std::string("end of file") : rt::IO_Message));
        return;
    }
    Block_Reader(head.data(), got).integer(atoms.Atom_Count);
    const int count = atoms.Atom_Count;
    // An empty list ends here with ok true and Atom_Count 0; the atoms array keeps what it held.
    if (count == 0) return;
    // Released before the size check, so a damaged count leaves an empty list and not old atoms.
    atoms.Atoms.release();
    if (!count_fits_file(count, unit)) {
        atoms.Atom_Count = 0;
        ok = false;
        Set_Atoms_Error("Damaged atom list in " + file_of(unit) + ": " + std::to_string(count) +
                        " atoms are more than the file can hold");
        return;
    }
    int alloc_status;
    Allocate_Atom_List(count, atoms, &alloc_status);
    if (alloc_status != 0) {
        ok = false;
        return;
    }
    for (int i = 1; i <= count; ++i) {
        Atom_Block block;
        status = rt::Read_Stream(unit, block.data(), block.size(), &got);
        Block_Reader r(block.data(), got);
        // Unpacked before the status is looked at: when the file ends inside an atom, the fields
        // that arrived whole are kept and the rest stay as they were.
        transfer_atom_block(r, atoms.Atoms(i));
        if (status != rt::IO_OK) {
            ok = false;
            Set_Atoms_Error("Atom list in " + file_of(unit) + " ends inside atom " +
                            std::to_string(i) + " of " + std::to_string(count));
            return;
        }
        // A block of full length can still hold damaged bytes; an empty text means that no fault
        // was found in the position. On a fault reading stops with this atom stored and the later
        // ones unread.
        if (const std::string fault = Position_Number_Fault(atoms.Atoms(i).Position);
            !fault.empty()) {
            ok = false;
            // The file comes last, where a cut of the message shortens it.
            Set_Atoms_Error("Damaged atom list: atom " + std::to_string(i) + " of " +
                            std::to_string(count) + ", " + fault + ", in " + file_of(unit));
            return;
        }
    }
}

}  // namespace quarnel
