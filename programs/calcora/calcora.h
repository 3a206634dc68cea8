// calcora: a crystallographic calculator answering questions through nested console menus
// (space groups, reflections, geometry in the metric of a cell). Every menu and option is a
// procedure without arguments; the dialogue steps below are shared by all of them.
//
// End of input at any prompt ends the program: the reading step raises Input_Ended, every loop
// leaves at once, and the principal menu writes its close message.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "frontend/program_options.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_record.h"

namespace calcora {

// ---------------------------------------------------------------------------------------------
// Program-level state.

inline constexpr quarnel::frontend::Program_Description Program{
    "calcora", "",
    "Usage: calcora\n"
    "       calcora --help | --version\n"
    "\n"
    "A crystallographic calculator: space groups, reflections, atomistics, chemical information\n"
    "and geometry, through menus on the console (an argument the launcher gives, such as a\n"
    "structure file, is not read). The end of the console input ends the program.\n"
    "\n"
    "Reads:  the structure and reflection files named in the menus\n"
    "Writes: symoper.dat (the operators of a space group, when asked) and the reflection\n"
    "        lists named in the menus\n"
    "\n"
    "The exit status is 0 after a session and 1 when an output could not be written.\n"};

inline bool Input_Ended = false;
// The largest magnitude of an integer answer (indices, counts): the listings write them in three
// or four columns, and the searches over planes and lattice vectors grow with them.
constexpr int Max_Integer_Answer = 999;
// The most lattice vectors of a plane that options [9] and [10] try: their searches go over
// pairs and sets of them.
constexpr int Max_Plane_Candidates = 2500;
// The most combinations of a theta-1 pair with a theta-3 pair that option [10] tries: a long
// distance with a wide tolerance matches a large share of all pairs, and the search goes over
// every combination of them.
constexpr long long Max_Edge_Combinations = 1000000;
// The most planes option [11] tries for its zone.
constexpr double Max_Zone_Planes = 2.0e6;
// Set by main when the console is a terminal: only then is the screen cleared.
inline bool Terminal_Console = false;

// The structure loaded in the Atomistics menu.
struct Current_Structure_Record {
    quarnel::Cell_Type Cell;
    quarnel::SpaceGroup_Record Group;
    quarnel::Atom_List_Record Atoms;
    bool Loaded = false;
    // In double: the sums of charges of any size the files hold stay finite.
    double Positive_Charge = 0.0;  // sum of multiplicity x charge over atoms above 0.01
    double Negative_Charge = 0.0;  // sum of multiplicity x |charge| over the others
};
inline Current_Structure_Record Current_Structure;

// The current cell of the geometry options.
inline quarnel::Cell_Type Current_Cell;
inline bool Cell_Given = false;
inline std::string Cartesian_Frame_Choice = "C";

// ---------------------------------------------------------------------------------------------
// The listings. Every number calcora writes is a typed answer or a value computed from one, and
// no answer is bounded to its listing's field: a line whose numbers fit their fields keeps its
// columns, and one with a number too wide for its field is written whole (each such number after
// a blank) rather than as asterisks.

// Whether every number of the items fits its field of the format and stands apart from the one
// before it: a field too narrow for its number is the only place where the fixed and the whole
// texts differ in asterisks, and one that a number fills against the digits before it the only
// place where the whole text has a blank more before a number without a sign.
template <class... Args>
bool Listing_Fits(std::string_view format, const Args&... items) {
    std::string fixed;
    quarnel::runtime::Format_Text_Checked(fixed, format, items...);
    const std::string whole = quarnel::runtime::Format_Text_Whole(format, items...);
    if (std::count(fixed.begin(), fixed.end(), '*') != std::count(whole.begin(), whole.end(), '*'))
        return false;
    return fixed == whole || !quarnel::runtime::Runs_Together(fixed, whole);
}

template <class... Args>
std::string Listing_Text(std::string_view format, const Args&... items) {
    return Listing_Fits(format, items...) ? quarnel::runtime::Format_Text(format, items...)
                                          : quarnel::runtime::Format_Text_Whole(format, items...);
}

// Writes the listing's line (or lines, at a '/' of the format) on a numbered unit; the iostat.
template <class... Args>
int Write_Listing(int unit, std::string_view format, const Args&... items) {
    return Listing_Fits(format, items...)
               ? quarnel::runtime::Write_Formatted(unit, format, items...)
               : quarnel::runtime::Write_Formatted_Whole(unit, format, items...);
}

// ---------------------------------------------------------------------------------------------
// Dialogue steps.

// Clears the terminal with an ANSI sequence when the console is one; writes nothing otherwise.
void Clear_Screen();
// " ", the banner, " ", the title, the underline, " ", " ".
void Show_Title_Block(std::string_view title, std::string_view underline,
                      std::string_view banner = "     calcora ");
void Write_Line(std::string_view line);
void Write_Prompt(std::string_view prompt);
// " " then the message, then one line of input.
void Pause();

// Reads one answer line cut to `width` characters, trailing blanks dropped. False at end of input
// (Input_Ended is then set and `answer` is empty).
bool Read_Answer(std::string& answer, std::size_t width);
// True when the answer holds only blanks.
bool Is_Blank(std::string_view text);

// The menu answer of two characters: "" for an empty answer (or end of input), else the answer
// without leading blanks.
std::string Read_Menu_Option(std::string_view prompt = " OPTION: ", std::size_t width = 2);
bool Read_Yes_No(std::string_view prompt);

// Reads `count` numbers in free format from the next non-empty line. False when the line does not
// hold `count` numbers (finite reals, integers within Max_Integer_Answer) or the input has
// ended.
bool Read_Reals(std::span<float> values);
bool Read_Integers(std::span<int> values);
// Reads exactly `count` values from `line` (blanks or commas between them).
bool Parse_Reals(std::string_view line, std::span<float> values);
bool Parse_Integers(std::string_view line, std::span<int> values);
// The number of values of an answer: its words between blanks, tabs or commas.
int Answer_Word_Count(std::string_view line);

// Whether the cell's metric holds in single precision: every tensor element and both volumes
// finite and the volumes above zero. A cell of edges near 1e13 or 1e-13 Angstrom passes the
// library's checks but gives infinite or vanishing volumes, and every value measured in it would
// be Infinity or NaN.
bool Metric_Holds(const quarnel::Cell_Type& cell);
// The message of a cell whose metric does not hold.
inline constexpr std::string_view Metric_Not_Held =
    " => The cell's volume or its reciprocal cannot be computed: edges too long or too short";

// The longest vector, in angstrom or reciprocal angstrom, that the geometry options measure in
// the current cell: their lengths multiply and their components' products add up in single
// precision, which holds them to about 3.4e38.
constexpr float Max_Vector_Length = 1.0e18f;
// The message of a vector beyond it, after the prompt's retry message.
inline constexpr std::string_view Vector_Too_Long =
    " => The vector is too long for the metric of the cell (at most 1E+18 in its lengths)";

// The geometry options measure in the metric of the current cell: without one they write
// " -> The unit cell must be given first !", pause and return true.
bool Refuse_Without_Cell();

// One answer line of an option's pass: blank (or the end of input) leaves the option; values
// that cannot be read give the error line, a pause and a new pass.
enum class Answer { Read, Exit, Retry };
template <class T, std::size_t N>
Answer Ask_Line(std::string_view prompt, std::array<T, N>& values, std::string_view error) {
    Write_Prompt(prompt);
    std::string line;
    if (!Read_Answer(line, 80) || Is_Blank(line)) return Answer::Exit;
    bool ok = false;
    if constexpr (std::is_same_v<T, int>)
        ok = Parse_Integers(std::string(quarnel::Trimmed_Left(line, quarnel::Blanks_And_Tabs)),
                            values);
    else
        ok =
            Parse_Reals(std::string(quarnel::Trimmed_Left(line, quarnel::Blanks_And_Tabs)), values);
    if (ok) return Answer::Read;
    Write_Line(error);
    Pause();
    return Answer::Retry;
}

enum class Group_Answer { Built, Empty, Rejected };
// The space-group question: prompt, answer of `width` characters, the group built from it. A
// rejected text shows the library's message and pauses.
Group_Answer Read_Space_Group(quarnel::SpaceGroup_Record& spg,
                              std::string_view prompt = " Space Group (HM/Hall/Num): ",
                              std::size_t width = 20);

// The prompts of one generator dialogue.
struct Generator_Prompts {
    std::string_view yes_no = " Generators from International Tables ?(Y/[N]): ";
    std::string_view symbol = " Give the space group symbol: ";
    std::size_t symbol_width = 30;
    std::string_view count = " Give the number of generators (max 10): ";
};
enum class Generators_Answer { Given, Zero, Table_Failed };
// The generator dialogue: from the table or typed. Gen holds the texts 1..n.
Generators_Answer Read_Generators(const Generator_Prompts& prompts,
                                  quarnel::Array<std::string, 1>& gen, int& n);
// Cuts a list separated by ";" into at most `max_texts` texts of `width` characters.
int Split_Generator_List(std::string_view list, std::size_t width, int max_texts,
                         quarnel::Array<std::string, 1>& gen);
// Builds the group from generators ("gen" mode); shows the library message and pauses on error.
bool Build_From_Generators(const quarnel::Array<std::string, 1>& gen, int n,
                           quarnel::SpaceGroup_Record& spg);

// ---------------------------------------------------------------------------------------------
// Program and menus.

void Main_Cryst_Calculator();
void Space_Groups_Menu();
void Reflections_Menu();
void Geometry_Menu();
void Chemical_Information_Menu();
void Atomistics_Menu();

// Angle in degrees between two Cartesian vectors; 0 after a message for a zero vector.
float Angle_Between_Vectors(const quarnel::Vec3& u, const quarnel::Vec3& v);

// Space-group options.
void Show_Space_Group_Info();
void List_Symmetry_Operators();
void Build_Group_From_Generators();
void Hall_Symbol_From_Generators();
void Compare_Two_Groups();
void Show_Laue_And_Point_Group();
void Show_Operator_Symbols();
void Convert_Group_Conventions();
void Build_NonConventional_Group();
void Transform_Group_Basis();

// Reflection options.
void Show_Reciprocal_Asu();
void Put_Reflections_In_Asu();
void Check_Systematic_Absence();
void List_Equivalent_Reflections();
void Write_Unique_Reflections();
void Show_Reflection_Multiplicity();

// Geometry options.
void Enter_Current_Cell();
void Calc_Zone_Axis_Of_Planes();
void Calc_Angle_Direct_Directions();
void Calc_Angle_Reciprocal_Directions();
void Calc_Angle_Reciprocal_Direct();
void Calc_Unit_Reciprocal_Of_Direct();
void Calc_Unit_Direct_Of_Reciprocal();
void Change_Cell_Basis();
void List_Planes_At_Zone_Axis();
void Calc_Frame_From_Euler();
void List_Zone_Planes_Angles();
void Index_Trapezoid_Edges();

// The primitive lattice vectors of one plane, each with its components in the plane's Cartesian
// frame (x along the first basis vector, z normal to the plane) and its length.
struct Plane_Vector_Entry {
    quarnel::IVec3 Indices{};
    quarnel::Vec3 Cartesian{};
    float Length = 0.0f;
};
struct Plane_Vector_List {
    std::vector<Plane_Vector_Entry> Entries;  // entry k of the list is Entries[k - 1]
};

// The matrix taking the lattice components of a vector of the plane spanned by a1 and a2 to its
// components in the plane's Cartesian frame. With `mode` the vectors are direct-lattice vectors
// (metric GD), without it reciprocal ones (metric GR).
quarnel::Mat3 Calc_Plane_Frame(const quarnel::Vec3& a1, const quarnel::Vec3& a2,
                               const quarnel::Cell_Type& cell,
                               std::optional<std::string_view> mode = std::nullopt);
// Every primitive vector i1 a1 + i2 a2 of the box |i1| <= N1, |i2| <= N2 not longer than the
// limit: d for direct vectors (with `mode`), 1/d for reciprocal ones (d is then a minimum
// d-spacing). Each direction appears in both senses, entry k opposite entry n + 1 - k. False,
// with an empty list, when the box would hold more than Max_Plane_Candidates vectors (or d is
// no length): the searches over the list would not end.
bool List_Plane_Lattice_Vectors(const quarnel::IVec3& a1, const quarnel::IVec3& a2, float d,
                                const quarnel::Cell_Type& cell, Plane_Vector_List& list,
                                std::optional<std::string_view> mode = std::nullopt);
// Angle in degrees between two Cartesian vectors of the given lengths (cosine clamped to [-1, 1]).
float Calc_Cartesian_Angle(const quarnel::Vec3& u, const quarnel::Vec3& v, float norm_u,
                           float norm_v);

}  // namespace calcora
