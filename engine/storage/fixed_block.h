#pragma once
// The machinery behind the engine's fixed blocks.
//
// A fixed block is a struct of table members, each an `Array` of fixed extents that lives on the
// heap for the whole program. A member is declared once, in its block, with its name, its
// dimensions and the step of the job reset that gives it its default:
//
//     Member<float, 2> Lambda{this, "Lambda", {2, Per_Pattern}, Step_Pattern};
//
// The declaration registers the member with its block, so the job reset and the pattern and
// phase operations reach it without a list of their own: a dimension marked `Per_Pattern`
// moves with the patterns, `Per_Phase` with the phases and `Per_Atom` with the atoms of a
// phase. Scalars of a block are plain fields of small structs, one per reset step, that the
// block inherits; their default member initialisers are their defaults.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/storage/engine_limits.h"
#include "numerics/array.h"

namespace engine {

// The six steps of the job reset, in the order they run; `Kept` members are never reset.
enum class Reset_Step {
    Kept = 0,
    General = 1,           // Reset_General_Values
    Pattern = 2,           // Reset_Pattern_Defaults
    Phase_Table = 3,       // Reset_Phase_Table_Defaults
    Phase_Pattern = 4,     // Reset_Phase_Pattern_Defaults
    Parameters_Texts = 5,  // Reset_Parameters_And_Texts
    Run_Work = 6,          // Reset_Run_Work_Values
};

// What a dimension of a member counts, for the pattern, phase and atom operations.
enum class Dim_Role { None, Pattern, Phase, Atom };

// One dimension of a fixed member: inclusive bounds and its role. An integer n stands for 1..n.
struct Dim {
    int lo = 1;
    int hi = 0;
    Dim_Role role = Dim_Role::None;

    constexpr Dim(int n) : hi(n) {}  // NOLINT: an extent reads as a dimension
    constexpr Dim(int lo_, int hi_, Dim_Role role_ = Dim_Role::None)
        : lo(lo_), hi(hi_), role(role_) {}
};

inline constexpr Dim Per_Pattern{1, NPATT, Dim_Role::Pattern};
inline constexpr Dim Per_Phase{1, NPHT, Dim_Role::Phase};
inline constexpr Dim Per_Atom{1, NATS, Dim_Role::Atom};

class Fixed_Block;

// The type-independent face of a member, through which the reset and the table operations
// work. Dimension numbers count from 1; 0 means the member has no such dimension.
class Fixed_Member {
  public:
    Fixed_Member(const Fixed_Member&) = delete;
    Fixed_Member& operator=(const Fixed_Member&) = delete;

    std::string_view name() const { return name_; }
    Reset_Step step() const { return step_; }
    int dim_of(Dim_Role role) const;
    const Fixed_Block& block() const { return *block_; }

    // Gives every element the member's default.
    virtual void reset() = 0;
    // Copies the slab at index `from` of dimension `dim` onto the slab at index `to`.
    virtual void copy_index(int dim, int from, int to) = 0;
    // Moves the slabs src..src+count-1 of dimension `dim` onto dst..dst+count-1, reading each
    // source slab before it can be overwritten, so the two runs may overlap.
    virtual void move_indices(int dim, int src, int dst, int count) = 0;
    // A copy of every element as it stands, and what puts the copy back: an editor keeps the
    // job as it was when the values of a dialog are refused or cancelled.
    virtual std::function<void()> kept_copy() = 0;

  protected:
    Fixed_Member(Fixed_Block* block, std::string_view name, Reset_Step step);
    ~Fixed_Member() = default;
    std::vector<Dim_Role> roles_;

  private:
    Fixed_Block* block_;
    std::string_view name_;
    Reset_Step step_;
};

// Base of every fixed block: its name and its members in declaration order. Blocks are
// singletons, created before main and never copied.
class Fixed_Block {
  public:
    explicit Fixed_Block(std::string_view name);
    Fixed_Block(const Fixed_Block&) = delete;
    Fixed_Block& operator=(const Fixed_Block&) = delete;

    // Shorthands of the reset steps for the member declarations.
    static constexpr Reset_Step Not_Reset = Reset_Step::Kept;
    static constexpr Reset_Step Step_General = Reset_Step::General;
    static constexpr Reset_Step Step_Pattern = Reset_Step::Pattern;
    static constexpr Reset_Step Step_Phase_Table = Reset_Step::Phase_Table;
    static constexpr Reset_Step Step_Phase_Pattern = Reset_Step::Phase_Pattern;
    static constexpr Reset_Step Step_Texts = Reset_Step::Parameters_Texts;
    static constexpr Reset_Step Step_Work = Reset_Step::Run_Work;

    std::string_view name() const { return name_; }
    const std::vector<Fixed_Member*>& members() const { return members_; }
    // Gives the block's scalars of one reset step their defaults.
    virtual void reset_scalars(Reset_Step step) = 0;

  protected:
    ~Fixed_Block() = default;

  private:
    friend class Fixed_Member;
    std::string_view name_;
    std::vector<Fixed_Member*> members_;
};

// Every fixed block of the program, in the order of their creation.
const std::vector<Fixed_Block*>& Fixed_Blocks();

template <class T, int Rank>
class Member : public quarnel::Array<T, Rank>, public Fixed_Member {
  public:
    using Array_Type = quarnel::Array<T, Rank>;

    Member(Fixed_Block* block, std::string_view name, const std::array<Dim, Rank>& dims,
           Reset_Step step, const T& default_value = T{})
        : Array_Type(bounds_of(dims)), Fixed_Member(block, name, step), default_(default_value) {
        for (const Dim& d : dims) roles_.push_back(d.role);
        if constexpr (std::is_arithmetic_v<T>) {
            if (default_ != T{}) this->fill(default_);
        }
    }

    const T& default_value() const { return default_; }

    void reset() override { this->fill(default_); }
    void copy_index(int dim, int from, int to) override { this->copy_slab(dim, from, to); }
    std::function<void()> kept_copy() override {
        auto copy = std::make_shared<std::vector<T>>(this->begin(), this->end());
        return [this, copy] { std::copy(copy->begin(), copy->end(), this->begin()); };
    }
    void move_indices(int dim, int src, int dst, int count) override {
        if (src == dst || count <= 0) return;
        if (dst < src) {
            for (int k = 0; k < count; ++k) this->copy_slab(dim, src + k, dst + k);
        } else {
            for (int k = count - 1; k >= 0; --k) this->copy_slab(dim, src + k, dst + k);
        }
    }

  private:
    static std::array<quarnel::Bounds, Rank> bounds_of(const std::array<Dim, Rank>& dims) {
        std::array<quarnel::Bounds, Rank> b;
        for (int r = 0; r < Rank; ++r) b[r] = quarnel::Bounds{dims[r].lo, dims[r].hi};
        return b;
    }

    T default_;
};

}  // namespace engine
