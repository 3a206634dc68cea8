#pragma once
// The engine's arrays sized at run time from the dimension file: the groups
// `Engine_Parameter_Arrays`, `Engine_Overlap_Arrays`, `Engine_Reflection_Arrays` and
// `Engine_Point_Arrays`, the running total of the engine's array memory, and their allocation
// and release.
//
// Every array is a `Run_Array`, declared once in its group with its row of the allocation
// table (which fixes the order of allocation and release), its extents in terms of the
// dimensions (P points, R reflections, Q parameters, O overlaps, N patterns), the bytes each
// element counts in `Array_Memory_Total` and stores, and the reset step that zeroes it. The
// pattern is the last index of every per-pattern array.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Allocated_Bytes`: `Array_Memory_Total`
// - `BK_PROF`: `Point_Arrays.Bkg_Profiles`
// - `Sum_Of_Variances`, `Counting_Time` (reader scratch): locals of the readers; the counting
//   times of code 11 sit in `Point_Arrays.BK`
// - the weighting record (f, a, b, c) of Iwg 3: `Point_Arrays.WGHT(n).Coefficients` (6), (1), (2),
//   (3)
// - `Mode_Table` (`Nm`, `Atm`, `Irrep`, `Coeff`, `V`): `Mode_Arrays.Mode_Nm`, `Mode_Atm`,
//   `Mode_Irrep`, `Mode_Coeff`, `Mode_V`
// - `DERSTO`(slot, parameter): `Overlap_Arrays.DERSTO`(parameter, slot): a reflection's terms lie
//   together

#include <algorithm>
#include <array>
#include <complex>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/engine_dimensions.h"
#include "engine/storage/fixed_block.h"
#include "numerics/array.h"

namespace engine {

// The size of the engine's fixed arrays, where `Array_Memory_Total` starts.
constexpr std::int64_t Fixed_Array_Memory = 97726916;
// The engine's approximate array memory in bytes: the fixed arrays plus the counted size of
// every run-time array now allocated. Held in 64 bits so that large dimensions cannot wrap it.
inline std::int64_t Array_Memory_Total = Fixed_Array_Memory;

// What an extent of a run-time array is made of.
enum class Extent_Kind {
    Fixed,          // the given value
    Points,         // MaxPOINT
    Reflections,    // MaxREFLX
    Params,         // MaxPARAM
    Overlaps,       // MaxOVERL
    Patterns,       // Number_of_Patterns
    Patterns_Min2,  // max(2, Number_of_Patterns)
    Pattern_Limit,  // NPATT, whatever the job's count
};

struct Extent {
    Extent_Kind kind = Extent_Kind::Fixed;
    int value = 0;  // for Extent_Kind::Fixed
    int lo = 1;     // lower bound

    constexpr Extent(Extent_Kind k, int lower = 1) : kind(k), lo(lower) {}
    constexpr Extent(int n) : value(n) {}  // NOLINT: a constant extent reads as a number
};

// The extent a rule gives with the present dimensions (below 1 taken as 0).
int Extent_Value(const Extent& rule);

// Bytes of one element: as counted in Array_Memory_Total and as the allocation size check takes
// them (logicals are counted as 1 byte and stored as 4).
struct Element_Widths {
    int counted = 4;
    int stored = 4;
};

// Arrays of the pattern operations keep at least two pattern columns (Y and VAR).
enum class Column_Rule { Plain, At_Least_Two };

// The type-independent face of a run-time array.
class Run_Array_Base {
  public:
    Run_Array_Base(const Run_Array_Base&) = delete;
    Run_Array_Base& operator=(const Run_Array_Base&) = delete;

    int row() const { return row_; }  // 0 for an array that the allocation table does not hold
    std::string_view name() const { return name_; }
    Reset_Step step() const { return step_; }
    Column_Rule column_rule() const { return column_rule_; }
    const Element_Widths& widths() const { return widths_; }
    virtual int rank() const = 0;
    virtual Extent extent_rule(int dim) const = 0;

    // Whether the array is allocated (possibly with no elements), as the allocation sees it.
    bool is_allocated() const { return allocated_; }
    // The pattern is the last dimension and the pattern operations re-allocate it.
    bool per_pattern() const;
    // The bytes the array adds to Array_Memory_Total with its present extents.
    std::int64_t counted_bytes() const;

    // Allocates with the given extents (lower bounds from the rule); false when the array is
    // still allocated, the size exceeds 2^32 - 1 bytes or the memory cannot be had.
    virtual bool allocate(const std::vector<int>& extents) = 0;
    virtual void release() = 0;
    virtual std::vector<int> current_extents() const = 0;
    // Gives every element its start value (zero, blank or the record's defaults).
    virtual void reset() = 0;

    // Re-allocation with a new last extent, in two stages so that a group of arrays changes
    // together or not at all: `prepare` builds the new array beside the old one, column k
    // taking old column column_map[k - 1] (0: none, the column keeps its start value);
    // `commit` puts it in place, `discard` drops it.
    virtual bool prepare_columns(int new_last, const std::vector<int>& column_map) = 0;
    virtual void commit_columns() = 0;
    virtual void discard_columns() = 0;
    // Copies pattern column `from` onto column `to` (both within the last extent).
    virtual void copy_column(int from, int to) = 0;
    // Moves columns src..src+count-1 onto dst..dst+count-1 (overlapping runs allowed).
    virtual void move_columns(int src, int dst, int count) = 0;

  protected:
    Run_Array_Base(int row, std::string_view name, Element_Widths widths, Reset_Step step,
                   Column_Rule rule);
    ~Run_Array_Base() = default;
    // Whether an array of these extents fits within the size limit of one allocation, each
    // element taking the table's stored width or the bytes it holds in memory, the larger.
    bool size_fits(const std::vector<int>& extents, std::size_t element_bytes) const;
    bool allocated_ = false;

  private:
    int row_;
    std::string_view name_;
    Element_Widths widths_;
    Reset_Step step_;
    Column_Rule column_rule_;
};

// Every run-time array, ordered by its row of the allocation table (row 0 last).
const std::vector<Run_Array_Base*>& Run_Arrays();

template <class T, int Rank>
class Run_Array : public quarnel::Array<T, Rank>, public Run_Array_Base {
  public:
    using Array_Type = quarnel::Array<T, Rank>;

    Run_Array(int row, std::string_view name, const std::array<Extent, Rank>& rules,
              Element_Widths widths, Reset_Step step, Column_Rule rule = Column_Rule::Plain)
        : Run_Array_Base(row, name, widths, step, rule), rules_(rules) {}

    int rank() const override { return Rank; }
    Extent extent_rule(int dim) const override { return rules_[dim - 1]; }

    bool allocate(const std::vector<int>& extents) override {
        if (allocated_ || !size_fits(extents, sizeof(T))) return false;
        try {
            static_cast<Array_Type&>(*this) = Array_Type(bounds_of(extents));
        } catch (const std::bad_alloc&) {
            return false;
        }
        allocated_ = true;
        return true;
    }
    void release() override {
        this->Array_Type::release();
        pending_.release();
        allocated_ = false;
    }
    std::vector<int> current_extents() const override {
        std::vector<int> e(Rank);
        for (int r = 1; r <= Rank; ++r) e[r - 1] = this->extent(r);
        return e;
    }
    void reset() override { this->fill(T{}); }

    bool prepare_columns(int new_last, const std::vector<int>& column_map) override {
        std::vector<int> e = current_extents();
        if (!allocated_) {
            for (int r = 0; r < Rank - 1; ++r) e[r] = Extent_Value(rules_[r]);
        }
        e[Rank - 1] = new_last;
        if (!size_fits(e, sizeof(T))) return false;
        try {
            pending_ = Array_Type(bounds_of(e));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!allocated_) return true;
        const std::size_t column = column_size();
        for (int k = 1; k <= new_last; ++k) {
            const int from = k <= static_cast<int>(column_map.size()) ? column_map[k - 1] : 0;
            if (from < 1 || from > this->extent(Rank)) continue;
            const T* src = this->data() + (from - 1) * column;
            std::copy(src, src + column, pending_.data() + (k - 1) * column);
        }
        return true;
    }
    void commit_columns() override {
        static_cast<Array_Type&>(*this) = std::move(pending_);
        pending_ = Array_Type();
        allocated_ = true;
    }
    void discard_columns() override { pending_ = Array_Type(); }
    void copy_column(int from, int to) override { this->copy_slab(Rank, from, to); }
    void move_columns(int src, int dst, int count) override {
        if (src == dst || count <= 0) return;
        const std::size_t column = column_size();
        T* base = this->data();
        const int lo = this->lbound(Rank);
        T* from = base + (src - lo) * column;
        T* to = base + (dst - lo) * column;
        if (dst < src) {
            std::move(from, from + count * column, to);
        } else {
            std::move_backward(from, from + count * column, to + count * column);
        }
    }

  private:
    // Elements of one pattern column (counted in size_t: a one-byte array may hold more
    // elements than an int counts).
    std::size_t column_size() const {
        std::size_t n = 1;
        for (int r = 1; r < Rank; ++r) n *= static_cast<std::size_t>(this->extent(r));
        return this->extent(Rank) > 0 ? n : 0;
    }
    std::array<quarnel::Bounds, Rank> bounds_of(const std::vector<int>& extents) const {
        std::array<quarnel::Bounds, Rank> b;
        for (int r = 0; r < Rank; ++r) {
            b[r] = quarnel::Bounds{rules_[r].lo, rules_[r].lo + extents[r] - 1};
        }
        return b;
    }

    std::array<Extent, Rank> rules_;
    Array_Type pending_;
};

// The extents that the allocation gives an array with the present dimensions.
std::vector<int> Allocation_Extents(const Run_Array_Base& a);

// One weighting-scheme record per pattern, carried in the control file as "WGHT " followed by
// the six coefficients and "refine" or "fixed" for a pattern whose Iwg is 3.
struct WGHT_Record {
    bool Refine = false;
    quarnel::Vec<float, 6> Coefficients{{0.2f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f / 3.0f}};
};

// The shorthands of the allocation table, for the group declarations below.
struct Run_Array_Group {
    static constexpr Extent P{Extent_Kind::Points};
    static constexpr Extent R{Extent_Kind::Reflections};
    static constexpr Extent Q{Extent_Kind::Params};
    static constexpr Extent Q0{Extent_Kind::Params, 0};  // (0:Q)
    static constexpr Extent O{Extent_Kind::Overlaps};
    static constexpr Extent N{Extent_Kind::Patterns};
    static constexpr Extent N2{Extent_Kind::Patterns_Min2};
    static constexpr Extent NPATT_Columns{Extent_Kind::Pattern_Limit};
    static constexpr Element_Widths Word{4, 4};
    static constexpr Element_Widths Logical{1, 4};
    static constexpr Reset_Step S5 = Reset_Step::Parameters_Texts;
};

struct Engine_Parameter_Arrays : Run_Array_Group {
    Run_Array<std::string, 1> NAMPAR{1, "NAMPAR", {Q}, {20, 20}, S5};
    Run_Array<std::int32_t, 1> ILI{2, "ILI", {Q}, Word, S5};
    Run_Array<std::int32_t, 1> NUMPAR{3, "NUMPAR", {Q}, Word, S5};
    Run_Array<std::int32_t, 1> JPOUT{4, "JPOUT", {Q}, Word, S5};
    Run_Array<std::int32_t, 1> IANA{5, "IANA", {Q}, Word, S5};
    Run_Array<float, 1> SHF{6, "SHF", {Q}, Word, S5};
    Run_Array<float, 1> VLIM1{7, "VLIM1", {Q}, Word, S5};
    Run_Array<float, 1> VLIM2{8, "VLIM2", {Q}, Word, S5};
    Run_Array<bool, 1> VL_Ch{9, "VL_Ch", {Q}, Logical, S5};
    Run_Array<float, 1> DERIV{10, "DERIV", {Q}, Word, S5};
    Run_Array<float, 1> VX{11, "VX", {Q}, Word, S5};
    Run_Array<float, 1> DVX{12, "DVX", {Q}, Word, S5};
    Run_Array<float, 1> VALX{13, "VALX", {Q0}, Word, S5};
    Run_Array<float, 1> SVALX{14, "SVALX", {Q0}, Word, S5};
    Run_Array<float, 2> RJAC{15, "RJAC", {Q, Q}, Word, S5};
    Run_Array<float, 2> SOLUC{20, "SOLUC", {Q, NSOL}, Word, Reset_Step::Kept};
};

struct Engine_Overlap_Arrays : Run_Array_Group {
    Run_Array<float, 1> TANN{16, "TANN", {O}, Word, Reset_Step::Kept};
    Run_Array<float, 1> TANN2{17, "TANN2", {O}, Word, Reset_Step::Kept};
    Run_Array<float, 1> HSS{18, "HSS", {O}, Word, Reset_Step::Kept};
    // Parameter first: the terms of one slot's reflection lie together, as the point loops read
    // them (a slot's row of the table is the column DERSTO(., slot)).
    Run_Array<float, 2> DERSTO{19, "DERSTO", {Q, O}, Word, Reset_Step::Kept};
};

// The columns of REFS(reflection, column, pattern). What a column holds depends on the kind of
// data, so each kind names its columns in a namespace of its own; a name that two kinds share
// names the same column with the same meaning.
namespace refs_column {
// Profile patterns.
namespace profile {
inline constexpr int FWHM = 1;  // the total width H (the Gaussian width of other peaks)
// The peak position before the zero and displacement terms, in the pattern's abscissa (2theta,
// time of flight, energy, Q or 1/d): the key of the list's order.
inline constexpr int Position = 2;
// The factor LP with the layer factor, the satellite weight and the multiplicity.
inline constexpr int Intensity_Factor = 3;
// d; the constant-wavelength entries of the list hold sin^2 theta here until the first cycle.
inline constexpr int D_Spacing = 4;
inline constexpr int Alpha = 5, Beta = 6;  // the time-of-flight rise and decay constants
}  // namespace profile

// Integrated intensities of single crystals, read from the intensity file.
namespace integrated {
inline constexpr int Path_Factor = 1;                     // the extinction path factor x0
inline constexpr int Extinction_A = 2, Extinction_B = 3;  // the Becker-Coppens coefficients
inline constexpr int Sin_Theta_Lambda = 4;
inline constexpr int Wavelength = 5;  // the reflection's own (Jtyp -1)
inline constexpr int TOF_Factor = 6;  // the time-of-flight factor of the extinction (Jtyp -1)
}  // namespace integrated

// Flipping ratios: the extinction terms of integrated intensities, and the nuclear structure
// factor given with the data, F_N' and F_N''.
namespace flipping {
using integrated::Extinction_A;
using integrated::Extinction_B;
using integrated::Path_Factor;
using integrated::Sin_Theta_Lambda;
inline constexpr int Nuclear_Re = 5, Nuclear_Im = 6;
}  // namespace flipping

// Powder clusters of integrated intensities.
namespace cluster {
inline constexpr int Correction = 1;  // the cluster's whole correction
using integrated::Sin_Theta_Lambda;
}  // namespace cluster

// The observations of the sets of monochromatic crystals and Laue photographs (data type 10).
namespace set {
inline constexpr int Inv_Sin2_Theta = 3;
using integrated::Sin_Theta_Lambda;
using integrated::Wavelength;  // the observation's own
}  // namespace set

// Single-crystal reflections generated for a simulation.
namespace generated {
inline constexpr int Two_Theta = 2;
using integrated::Sin_Theta_Lambda;
}  // namespace generated
}  // namespace refs_column

struct Engine_Reflection_Arrays : Run_Array_Group {
    Run_Array<bool, 2> SPEC_REF{21, "SPEC_REF", {R, N}, Logical, Reset_Step::Phase_Pattern};
    Run_Array<std::int32_t, 2> IREFS{22, "IREFS", {R, N}, Word, S5};
    Run_Array<std::string, 2> extraSXinfo{23, "extraSXinfo", {R, N}, {60, 60}, S5};
    Run_Array<std::int32_t, 2> MLT{25, "MLT", {R, N}, Word, S5};
    Run_Array<std::int32_t, 2> ICOD{26, "ICOD", {R, N}, Word, S5};
    Run_Array<std::int32_t, 2> IHKL{27, "IHKL", {R, N}, Word, S5};
    Run_Array<std::int8_t, 2> Code_ph{28, "Code_ph", {R, NPATT_Columns}, {1, 1}, S5};
    Run_Array<float, 2> FF{29, "FF", {R, N}, Word, S5};
    Run_Array<float, 2> FHASEN{30, "FHASEN", {R, N}, Word, S5};
    Run_Array<float, 2> HALFL{31, "HALFL", {R, N}, Word, S5};
    Run_Array<float, 2> HALFG{32, "HALFG", {R, N}, Word, S5};
    Run_Array<float, 2> GAM{33, "GAM", {R, N}, Word, S5};
    Run_Array<float, 2> GGI{34, "GGI", {R, N}, Word, S5};
    Run_Array<float, 2> CCI{35, "CCI", {R, N}, Word, S5};
    Run_Array<float, 2> ALFI{36, "ALFI", {R, N}, Word, S5};
    Run_Array<float, 2> BETI{37, "BETI", {R, N}, Word, S5};
    Run_Array<float, 2> SL_I{38, "SL_I", {R, N}, Word, S5};
    Run_Array<float, 2> DL_I{39, "DL_I", {R, N}, Word, S5};
    Run_Array<float, 2> ASFA{40, "ASFA", {R, N}, Word, S5};
    Run_Array<float, 2> BSFA{41, "BSFA", {R, N}, Word, S5};
    Run_Array<float, 2> FOBS{42, "FOBS", {R, N}, Word, S5};
    Run_Array<float, 2> SIGM{43, "SIGM", {R, N}, Word, S5};
    Run_Array<float, 2> CORR{44, "CORR", {R, N}, Word, S5};
    Run_Array<float, 3> REFS{45, "REFS", {R, 6, N}, Word, S5};
    // The part of REFS Intensity_Factor that does not follow the refined parameters (the layer
    // factor, the satellite weight, or the F^2 a reflection file gives), so that the cycles form
    // column 3 again from the reflection's intensity factor at its present place; 0 keeps column 3
    // as the list was built. Allocated with the table's arrays, which do not count it.
    Run_Array<float, 2> Intensity_Weight{0, "Intensity_Weight", {R, N}, Word, S5};
    Run_Array<std::complex<float>, 2> Mhv{46, "Mhv", {3, R}, {4, 8}, S5};
};

struct Engine_Point_Arrays : Run_Array_Group {
    Run_Array<WGHT_Record, 1> WGHT{24, "WGHT", {N}, {25, 28}, Reset_Step::Kept};
    Run_Array<float, 2> TXV{47, "TXV", {P, N}, Word, S5};
    Run_Array<float, 2> Y{48, "Y", {P, N}, Word, S5, Column_Rule::At_Least_Two};
    Run_Array<float, 2> VAR{49, "VAR", {P, N2}, Word, S5, Column_Rule::At_Least_Two};
    Run_Array<float, 2> YC{50, "YC", {P, N}, Word, S5};
    Run_Array<float, 2> BK{51, "BK", {P, N}, Word, S5};
    Run_Array<std::int32_t, 2> KR{52, "KR", {P, N}, Word, S5};
    Run_Array<std::int32_t, 2> IWW{53, "IWW", {P, N}, Word, S5};
    // The incident spectrum of Laue patterns given as a histogram file (point, pattern): wavelength
    // and flux, allocated by the run set-up with the line count of the first such file.
    Run_Array<float, 2> Histogram_Lambda{0, "Histogram_Lambda", {P, N}, Word, S5};
    Run_Array<float, 2> Histogram_Flux{0, "Histogram_Flux", {P, N}, Word, S5};
    // Additional background profiles (point, profile, pattern), allocated by the run set-up for
    // the patterns that have them; the allocation table does not hold it.
    Run_Array<float, 3> Bkg_Profiles{0, "Bkg_Profiles", {P, Max_Bkg_Profiles, N}, Word, S5};
};

// The table of polarisation vectors of the symmetry modes, (record, phase) in parallel arrays:
// the mode's number, the atom's label (6 characters), the irreducible representation (12
// characters), the coefficient and the vector (component, record, phase). Allocated by the
// atom-record reader of the first mode phase of a job, with that phase's number of vector
// records and one column per phase.
struct Engine_Mode_Arrays : Run_Array_Group {
    Run_Array<std::int32_t, 2> Mode_Nm{0, "Mode_Nm", {1, NPHT}, Word, S5};
    Run_Array<std::string, 2> Mode_Atm{0, "Mode_Atm", {1, NPHT}, {6, 6}, S5};
    Run_Array<std::string, 2> Mode_Irrep{0, "Mode_Irrep", {1, NPHT}, {12, 12}, S5};
    Run_Array<float, 2> Mode_Coeff{0, "Mode_Coeff", {1, NPHT}, Word, S5};
    Run_Array<float, 3> Mode_V{0, "Mode_V", {3, 1, NPHT}, Word, S5};
};

// Defined in run_arrays.cpp.
extern Engine_Parameter_Arrays Parameter_Arrays;
extern Engine_Overlap_Arrays Overlap_Arrays;
extern Engine_Reflection_Arrays Reflection_Arrays;
extern Engine_Point_Arrays Point_Arrays;
extern Engine_Mode_Arrays Mode_Arrays;

// Allocates the 53 arrays of the table in table order with the present Engine_Dimensions and
// adds their counted sizes to Array_Memory_Total; a failure ends the run through
// Report_Allocation_Error.
void Allocate_Refinement_Arrays();
// Replaces Y by an array of (MaxPOINT, 2), for the simulated annealing.
void Allocate_SimAnneal_Array();
// Releases every allocated array of the table (WGHT last) and subtracts its counted size.
void Deallocate_Refinement_Arrays();
// Writes the three failure lines, releases every array and stops the run (Run_Stop).
void Report_Allocation_Error(std::string_view name, std::int64_t total);

// The abscissae between which a reflection adds to the points of its pattern: its window as the
// windows of the profile sums were made (Set_Contributing_Reflections), so that a calculation in
// given windows is one function of the parameters (a window that moved with the reflection's
// position and widths would make the sum jump wherever its edge crossed a point).
struct Reflection_Window {
    float Low = 0.0f, High = 0.0f;
    // Whether the asymmetry corrections applied to the reflection when the window was made (its
    // position within AsyLim; -1: none held), and the quadrature order of its axial-divergence
    // asymmetry then (0: none held, the geometry's own). Held with the window, so that the
    // profile does not jump where the position crosses the limit or the asymmetry's extent
    // crosses from one order to the next.
    int Asym = -1;
    int Asym_Order = 0;
};
// Of each pattern, by reflection (entry j - 1 for reflection j): empty while none was made.
// Derived from the job, not a part of it: the arrays' allocation and release and the deletion of
// a pattern forget them; a copied pattern takes its source's; a new order of the reflections
// moves them with the reflections.
inline std::array<std::vector<Reflection_Window>, NPATT + 1> Reflection_Windows;
// Of each pattern, the phases whose reflections the generation made from their cells (and not a
// file, a set-up of the tests' own or an earlier job): those whose lists the cycles may make
// again where the refined cell changes them. Forgotten and copied with the windows.
inline std::array<std::vector<int>, NPATT + 1> Generated_Phase_Lists;

// A reflection's corrected peak position as the profile sums last took it, in double precision
// as a single and the digits below its last place (T + T_Low).
struct Kept_Peak_Position {
    float T = 0.0f, T_Low = 0.0f;
};
// Of each pattern, by reflection as above; kept by the sums and forgotten with the windows.
inline std::array<std::vector<Kept_Peak_Position>, NPATT + 1> Kept_Peak_Positions;
// Keeps the position T of the reflection, formed in double precision, as a single and the digits
// below its last place, and gives that pair (the sums' T and T_Low).
Kept_Peak_Position Keep_Peak_Position(int refl, int pat, double T);
// The kept position of the reflection where it is the one at `T`, the position calculated now
// in single precision (within a few of its last places); {T, 0} where none is.
Kept_Peak_Position Kept_Peak_Position_At(int refl, int pat, float T);

// Forgets the windows and the positions (0: of every pattern).
void Forget_Reflection_Records(int pattern = 0);
// Pattern `target` takes the windows and positions of pattern `source`.
void Copy_Reflection_Records(int source, int target);

}  // namespace engine
