#include "symmetry/symmetry_record.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel {

void Clear_Symmetry_Error() {
    Symmetry_Error_State.Clear();
}

void Set_Symmetry_Error(std::string_view message) {
    Symmetry_Error_State.Set(message);
}

// Field by field, so that the texts keep their storage: a record is reset by every group
// construction, and its 26 x 48 point texts are longer than a string holds in place. A field
// added to the record changes its size: give it its cleared value here too.
static_assert(sizeof(SpaceGroup_Record) == 42584, "Reset_SpaceGroup clears every field by name");
void Reset_SpaceGroup(SpaceGroup_Record& Spg) {
    Spg.Number = 0;
    for (std::string* text :
         {&Spg.HM_Symbol, &Spg.Hall_Symbol, &Spg.Gen_Hall_Symbol, &Spg.Crystal_System,
          &Spg.Laue_Class, &Spg.Point_Group, &Spg.Setting_Choice, &Spg.Setting_Type,
          &Spg.Lattice_Type, &Spg.Lattice_Symbol, &Spg.Bravais_Lattice, &Spg.Centre_Text})
        text->clear();
    Spg.Hexagonal = false;
    Spg.Num_Lattice_Points = 0;
    Spg.Centring_Vectors.release();
    Spg.Centring = 0;
    Spg.Centre_Position = Vec3{};
    Spg.Num_Reduced_Ops = 0;
    Spg.Multiplicity = 0;
    Spg.Num_Generators = 0;
    Spg.Operators.release();
    Spg.Operator_Texts.release();
    Spg.Wyckoff_Info.Num_Sites = 0;
    // The library's writers fill a site's texts in order and count them, so the texts in use
    // are the counted ones and those a program wrote on past the count, up to the first blank:
    // scanning all 1248 texts of every record cost a sixth of a group's construction. A count
    // out of range is no count, and then the whole site is cleared.
    for (Wyckoff_Site_Record& site : Spg.Wyckoff_Info.Sites) {
        const bool counted = site.Num_Points >= 0 && site.Num_Points <= Max_Site_Points;
        for (int p = 1; p <= Max_Site_Points; ++p) {
            std::string& point = site.Point_Texts(p);
            if (point.empty() && counted && p > site.Num_Points) break;
            point.clear();
        }
        site.Multiplicity = 0;
        site.Site_Symbol.clear();
        site.Num_Points = 0;
        site.Origin_Text.clear();
    }
    Spg.Asym_Unit = Mat<float, 3, 2>{};
}

void Reset_SpaceGroup(NonConv_SpaceGroup_Record& SpgN) {
    SpgN = NonConv_SpaceGroup_Record{};
}

namespace {

// Appends the fields of the block in its byte order.
class Block_Writer {
  public:
    void Int(std::int32_t v) { Word(static_cast<std::uint32_t>(v)); }
    void Real(float v) { Word(std::bit_cast<std::uint32_t>(v)); }
    void Text(std::string_view s, std::size_t n) {
        const std::size_t k = std::min(s.size(), n);
        bytes_.insert(bytes_.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k));
        bytes_.insert(bytes_.end(), n - k, static_cast<unsigned char>(' '));
    }
    void Vector(const Vec3& v) {
        for (int i = 1; i <= 3; ++i) Real(v(i));
    }
    std::vector<unsigned char> Take() { return std::move(bytes_); }

  private:
    void Word(std::uint32_t w) {
        for (int b = 0; b < 4; ++b) bytes_.push_back(static_cast<unsigned char>(w >> (8 * b)));
    }
    std::vector<unsigned char> bytes_;
};

// Takes the fields of a block in order, from bytes in memory or straight from a stream unit;
// every taker returns false once the bytes run out.
class Block_Reader {
  public:
    explicit Block_Reader(std::span<const unsigned char> bytes) : bytes_(bytes) {}
    explicit Block_Reader(int unit) : unit_(unit) {}

    bool Int(std::int32_t& v) {
        std::uint32_t w;
        if (!Word(w)) return false;
        v = static_cast<std::int32_t>(w);
        return true;
    }
    bool Real(float& v) {
        std::uint32_t w;
        if (!Word(w)) return false;
        v = std::bit_cast<float>(w);
        return true;
    }
    bool Text(std::string& s, std::size_t n) {
        const unsigned char* p = Take(n);
        if (!p) return false;
        Set_Text(s, std::string_view(reinterpret_cast<const char*>(p), n), n);
        return true;
    }
    bool Vector(Vec3& v) { return Real(v(1)) && Real(v(2)) && Real(v(3)); }
    // Bytes a count may still claim: what is left in memory, or for a unit the most that any
    // group's block can hold, so that a damaged count allocates nothing absurd.
    std::size_t Remaining() const { return unit_ >= 0 ? Stream_Limit : bytes_.size() - pos_; }

  private:
    static constexpr std::size_t Stream_Limit = 192 * (36 + 12 + Operator_Text_Length);

    const unsigned char* Take(std::size_t n) {
        if (unit_ >= 0) {
            buffer_.resize(n);
            if (runtime::Read_Stream(unit_, buffer_.data(), n) != runtime::IO_OK) return nullptr;
            return buffer_.data();
        }
        if (Remaining() < n) return nullptr;
        const unsigned char* p = bytes_.data() + pos_;
        pos_ += n;
        return p;
    }
    bool Word(std::uint32_t& w) {
        const unsigned char* p = Take(4);
        if (!p) return false;
        w = 0;
        for (int b = 0; b < 4; ++b) w |= std::uint32_t{p[b]} << (8 * b);
        return true;
    }
    std::span<const unsigned char> bytes_;
    std::size_t pos_ = 0;
    int unit_ = -1;
    std::vector<unsigned char> buffer_;
};

constexpr std::size_t Operator_Entry_Bytes = 36 + 12 + Operator_Text_Length;

bool Read_Header(Block_Reader& in, SpaceGroup_Record& Spg) {
    std::int32_t hexagonal = 0;
    bool ok = in.Int(Spg.Number) && in.Text(Spg.HM_Symbol, Spg_HM_Symbol_Length) &&
              in.Text(Spg.Hall_Symbol, Spg_Hall_Symbol_Length) &&
              in.Text(Spg.Crystal_System, Spg_Crystal_System_Length) &&
              in.Text(Spg.Laue_Class, Spg_Laue_Class_Length) &&
              in.Text(Spg.Point_Group, Spg_Point_Group_Length) &&
              in.Text(Spg.Setting_Choice, Spg_Setting_Choice_Length) &&
              in.Text(Spg.Setting_Type, Spg_Setting_Type_Length) && in.Int(hexagonal);
    if (!ok) return false;
    // Writers set every bit of a true logical; only the lowest one is significant.
    Spg.Hexagonal = (hexagonal & 1) != 0;
    return in.Text(Spg.Lattice_Type, Spg_Lattice_Type_Length) &&
           in.Text(Spg.Lattice_Symbol, Spg_Lattice_Symbol_Length) && in.Int(Spg.Num_Lattice_Points);
}

bool Read_Centring_To_Generators(Block_Reader& in, SpaceGroup_Record& Spg) {
    const int n = std::max(Spg.Num_Lattice_Points, 0);
    if (static_cast<std::size_t>(n) > in.Remaining() / 12) return false;
    Spg.Centring_Vectors.resize(n);
    for (int j = 1; j <= n; ++j)
        if (!in.Vector(Spg.Centring_Vectors(j))) return false;
    return in.Text(Spg.Bravais_Lattice, Spg_Bravais_Lattice_Length) &&
           in.Text(Spg.Centre_Text, Spg_Centre_Text_Length) && in.Int(Spg.Centring) &&
           in.Vector(Spg.Centre_Position) && in.Int(Spg.Num_Reduced_Ops) &&
           in.Int(Spg.Multiplicity) && in.Int(Spg.Num_Generators);
}

bool Read_Operators(Block_Reader& in, SpaceGroup_Record& Spg) {
    // Storage for no more entries than the bytes can carry, so that a damaged count allocates
    // nothing absurd; a block that ends inside the list keeps the entries read before.
    const int m = std::max(Spg.Multiplicity, 0);
    const int stored =
        static_cast<int>(std::min<std::size_t>(m, in.Remaining() / Operator_Entry_Bytes));
    Spg.Operators.resize(stored);
    Spg.Operator_Texts.resize(stored);
    for (int k = 1; k <= stored; ++k) {
        Sym_Operator_Record& op = Spg.Operators(k);
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) in.Int(op.Rotation(i, j));
        in.Vector(op.Translation);
        in.Text(Spg.Operator_Texts(k), Operator_Text_Length);
    }
    return stored == m;
}

bool Read_Wyckoff(Block_Reader& in, SpaceGroup_Record& Spg) {
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i)
            if (!in.Real(Spg.Asym_Unit(i, j))) return false;
    std::int32_t sites = 0;
    if (!in.Int(sites)) return false;
    if (sites > Max_Wyckoff_Sites) return false;
    Spg.Wyckoff_Info.Num_Sites = sites;
    for (int k = 1; k <= sites; ++k) {
        Wyckoff_Site_Record& site = Spg.Wyckoff_Info.Sites(k);
        std::int32_t points = 0;
        if (!in.Int(points) || points > Max_Site_Points) return false;
        site.Num_Points = points;
        if (!in.Text(site.Origin_Text, Origin_Text_Length)) return false;
        for (int p = 1; p <= points; ++p)
            if (!in.Text(site.Point_Texts(p), Point_Text_Length)) return false;
    }
    return true;
}

}  // namespace

std::vector<unsigned char> Encode_SpaceGroup_Block(const SpaceGroup_Record& Spg) {
    Block_Writer out;
    out.Int(Spg.Number);
    out.Text(Spg.HM_Symbol, Spg_HM_Symbol_Length);
    out.Text(Spg.Hall_Symbol, Spg_Hall_Symbol_Length);
    out.Text(Spg.Crystal_System, Spg_Crystal_System_Length);
    out.Text(Spg.Laue_Class, Spg_Laue_Class_Length);
    out.Text(Spg.Point_Group, Spg_Point_Group_Length);
    out.Text(Spg.Setting_Choice, Spg_Setting_Choice_Length);
    out.Text(Spg.Setting_Type, Spg_Setting_Type_Length);
    out.Int(Spg.Hexagonal ? -1 : 0);
    out.Text(Spg.Lattice_Type, Spg_Lattice_Type_Length);
    out.Text(Spg.Lattice_Symbol, Spg_Lattice_Symbol_Length);
    // Exactly as many vectors and operators as the counts announce, zero for entries that the
    // arrays lack, so that the block stays readable whatever the record holds.
    const int n = std::max(Spg.Num_Lattice_Points, 0);
    out.Int(n);
    for (int j = 1; j <= n; ++j)
        out.Vector(j <= Spg.Centring_Vectors.size() ? Spg.Centring_Vectors(j) : Vec3{});
    out.Text(Spg.Bravais_Lattice, Spg_Bravais_Lattice_Length);
    out.Text(Spg.Centre_Text, Spg_Centre_Text_Length);
    out.Int(Spg.Centring);
    out.Vector(Spg.Centre_Position);
    out.Int(Spg.Num_Reduced_Ops);
    const int m = std::max(Spg.Multiplicity, 0);
    out.Int(m);
    out.Int(Spg.Num_Generators);
    for (int k = 1; k <= m; ++k) {
        const Sym_Operator_Record op =
            k <= Spg.Operators.size() ? Spg.Operators(k) : Sym_Operator_Record{};
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) out.Int(op.Rotation(i, j));
        out.Vector(op.Translation);
        out.Text(k <= Spg.Operator_Texts.size() ? std::string_view(Spg.Operator_Texts(k)) : "",
                 Operator_Text_Length);
    }
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i) out.Real(Spg.Asym_Unit(i, j));
    const int sites = std::clamp(Spg.Wyckoff_Info.Num_Sites, 0, Max_Wyckoff_Sites);
    out.Int(sites);
    for (int k = 1; k <= sites; ++k) {
        const Wyckoff_Site_Record& site = Spg.Wyckoff_Info.Sites(k);
        const int points = std::clamp(site.Num_Points, 0, Max_Site_Points);
        out.Int(points);
        out.Text(site.Origin_Text, Origin_Text_Length);
        for (int p = 1; p <= points; ++p) out.Text(site.Point_Texts(p), Point_Text_Length);
    }
    return out.Take();
}

namespace {

bool Read_Block(Block_Reader& in, SpaceGroup_Record& Spg) {
    return Read_Header(in, Spg) && Read_Centring_To_Generators(in, Spg) &&
           Read_Operators(in, Spg) && Read_Wyckoff(in, Spg);
}

}  // namespace

void Decode_SpaceGroup_Block(std::span<const unsigned char> Block, SpaceGroup_Record& Spg,
                             bool& Ok) {
    Reset_SpaceGroup(Spg);
    Block_Reader in(Block);
    Ok = Read_Block(in, Spg);
}

void Write_SpaceGroup_Record(const SpaceGroup_Record& Spg, int Unit) {
    const std::vector<unsigned char> block = Encode_SpaceGroup_Block(Spg);
    runtime::Write_Stream(Unit, block.data(), block.size());
}

void Read_SpaceGroup_Record(SpaceGroup_Record& Spg, int Unit, bool& Ok) {
    Reset_SpaceGroup(Spg);
    Block_Reader in(Unit);
    Ok = Read_Block(in, Spg);
}

namespace {

// A rotation element of the variant that is neither close to 0 nor at least 0.995 in magnitude
// cannot stand for an integer one.
bool Is_Fractional_Element(float x) {
    const float scaled = 100.0f * std::abs(x);
    return scaled > 0.5f && scaled < 99.5f;
}

}  // namespace

void Copy_SpgN_To_Spg(const NonConv_SpaceGroup_Record& SpgN, SpaceGroup_Record& Spg) {
    Reset_SpaceGroup(Spg);
    Clear_Symmetry_Error();
    const int m = std::min(SpgN.Multiplicity, SpgN.Operators.size());
    for (int k = 1; k <= m; ++k)
        for (float x : SpgN.Operators(k).Rotation.m)
            if (Is_Fractional_Element(x)) {
                Set_Symmetry_Error("No copy was possible for SpgN to Spg ");
                return;
            }

    Spg.Number = SpgN.Number;
    Spg.HM_Symbol = SpgN.HM_Symbol;
    Spg.Hall_Symbol = SpgN.Hall_Symbol;
    Spg.Gen_Hall_Symbol = SpgN.Gen_Hall_Symbol;
    Spg.Crystal_System = SpgN.Crystal_System;
    Spg.Laue_Class = SpgN.Laue_Class;
    Spg.Point_Group = SpgN.Point_Group;
    Spg.Setting_Choice = SpgN.Setting_Choice;
    Spg.Setting_Type = SpgN.Setting_Type;
    Spg.Lattice_Type = SpgN.Lattice_Type;
    Spg.Lattice_Symbol = SpgN.Lattice_Symbol;
    Spg.Num_Lattice_Points = SpgN.Num_Lattice_Points;

    // A variant holding fewer vectors than it counts gives zero columns for the missing ones.
    if (SpgN.Centring_Vectors.allocated()) {
        const int n = std::max(SpgN.Num_Lattice_Points, 0);
        Spg.Centring_Vectors.resize(n);
        for (int j = 1; j <= std::min(n, SpgN.Centring_Vectors.size()); ++j)
            Spg.Centring_Vectors(j) = SpgN.Centring_Vectors(j);
    }

    Spg.Bravais_Lattice = SpgN.Bravais_Lattice;
    Spg.Centre_Text = SpgN.Centre_Text;
    Spg.Centring = SpgN.Centring;
    Spg.Centre_Position = SpgN.Centre_Position;
    Spg.Num_Reduced_Ops = SpgN.Num_Reduced_Ops;
    Spg.Multiplicity = SpgN.Multiplicity;
    Spg.Num_Generators = SpgN.Num_Generators;

    const int total = std::max(SpgN.Multiplicity, 0);
    if (SpgN.Operator_Texts.allocated()) {
        Spg.Operator_Texts.resize(total);
        for (int k = 1; k <= std::min(total, SpgN.Operator_Texts.size()); ++k)
            Spg.Operator_Texts(k) = SpgN.Operator_Texts(k);
    }
    Spg.Operators.resize(total);
    for (int k = 1; k <= std::min(total, SpgN.Operators.size()); ++k) {
        const Real_Sym_Operator_Record& from = SpgN.Operators(k);
        Sym_Operator_Record& to = Spg.Operators(k);
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i)
                to.Rotation(i, j) = static_cast<int>(std::round(from.Rotation(i, j)));
        to.Translation = from.Translation;
    }
}

}  // namespace quarnel
