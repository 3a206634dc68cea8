#pragma once
// symora: a window for symmetry calculations. A space group is built from a symbol, a number
// or generators, optionally moved to another setting, and reported on (operators and their
// symbols, Wyckoff positions, extinction conditions, the orbit of a point); a cell's metrics
// are computed beside it. The reports are texts built here without a window; symora_window
// puts them into the form.

#include <string>
#include <string_view>

#include "crystal/cell_core.h"
#include "numerics/math_core.h"
#include "symmetry/symmetry_record.h"

namespace symora {

// Which operators the general information and the operator symbols list.
enum class Operator_Choice { Full_List, Reduced_Set, No_Centring };

struct Symmetry_Window_State {
    quarnel::SpaceGroup_Record Current_Group;
    quarnel::SpaceGroup_Record Transformed_Group;
    quarnel::Cell_Type Current_Cell;
    quarnel::Cell_Type Transformed_Cell;
    quarnel::Mat3 Setting_Matrix{};
    quarnel::Vec3 Origin_Shift{};
    // The report area is a text field of the windowing kit, whose lines end in a line feed.
    std::string Line_End = "\n";
    std::string OS_Tag = "UNIX";
    std::string Report_Text;
    Operator_Choice Choice = Operator_Choice::Full_List;
};

Symmetry_Window_State& State();

// Report texts are cut at this length.
inline constexpr std::size_t Report_Limit = 65500;

// Appends a line as the reports do: the text so far and the line without trailing blanks,
// then the line end.
void Append_Line(std::string& text, std::string_view line, std::string_view line_end);

// The number of operators listed for the choice.
int Listed_Operators(const quarnel::SpaceGroup_Record& group, Operator_Choice choice);

// The general information's report-area text: the setting and the centring vectors.
std::string Group_Setting_Text(const quarnel::SpaceGroup_Record& group, std::string_view line_end);
// Each report's text; the operator, Wyckoff and orbit reports also print their lines on the
// standard output.
std::string Operator_Symbols_Text(const quarnel::SpaceGroup_Record& group, Operator_Choice choice,
                                  std::string_view line_end);
std::string Cell_Metrics_Text(const quarnel::Cell_Type& cell, std::string_view line_end);
std::string Wyckoff_Positions_Text(const quarnel::SpaceGroup_Record& group,
                                   std::string_view line_end);
std::string Extinction_Conditions_Text(const quarnel::SpaceGroup_Record& group,
                                       std::string_view line_end);
std::string Atom_Orbit_Text(const quarnel::SpaceGroup_Record& group, const quarnel::Vec3& point,
                            std::string_view line_end);

// The window: form 102 with its buttons; returns when the window is closed.
enum Symmetry_Control {
    Symbol_Field = 1008, Go_Button = 1009, Setting_Field = 1043, Generators_Button = 1004,
    Generators_Field = 1037, Number_Field = 1023, HM_Field = 1026, Hall_Field = 1027,
    General_Symbol_Field = 1044, System_Field = 1005, Laue_Field = 1029, Point_Group_Field = 1030,
    Lattice_Field = 1031, Reduced_Field = 1024, Multiplicity_Field = 1025, Centre_Field = 1028,
    Axes_Field = 1045, Angles_Field = 1048, Full_List_Radio = 1032, Reduced_Set_Radio = 1046,
    No_Centring_Radio = 1047, Operator_Grid = 1034, Metrics_Button = 1051,
    Symbols_Button = 1006, Wyckoff_Button = 1002, Extinctions_Button = 1039,
    Orbit_Button = 1040, Point_Field = 1042, Report_Area = 1036,
};

void Open_Symmetry_Window();
void Handle_Symmetry_Button(int id);
int Main_Symmetry_Window(int argc, char** argv);

}  // namespace symora
