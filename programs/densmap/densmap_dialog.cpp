// The "Input Data" dialog: the job's pages as groups of one form, filled from the job (or from
// the pages' initial values for a new job) and read back on OK; a page that cannot be read
// reports why and the dialog is shown again.
#include <sstream>

#include "densmap.h"
#include "messages/messages.h"
#include "numerics/runtime_format.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit.h"

namespace densmap {

namespace rt = quarnel::runtime;

namespace {

using winkit::Dialog_Field;
using winkit::Field_Kind;

enum Field_Id : int {
    Title_Field = 1001,
    Code_Field = 1028,
    Work_Field = 1078,
    Listing_Field = 1049,
    Binary_Field = 1063,
    Cell_Fields = 1040,  // 1040..1045
    Group_Field = 1020,
    Atom_Mode_None = 1003,
    Atom_Mode_File = 1004,
    Atom_Mode_List = 1005,
    Atom_File_Field = 1006,
    Atom_Count_Field = 1268,
    Atom_List_Field = 1007,
    Kind_Field = 1016,
    F000_Field = 1014,
    Scale_Field = 1015,
    Grid_User_Field = 1024,
    Grid_Fields = 1025,  // 1025..1027
    Reflection_Field = 1050,
    Column_Fields = 1130,  // 1130..1138, in the order h, k, l, fo, fc, si, ph, a, b
    Smin_Field = 1077,
    Smax_Field = 1149,
    Sigma_Field = 1150,
    Peaks_Active_Field = 1031,
    Peaks_Number_Field = 1030,
    List_Atoms_Field = 1064,
    List_Geometry_Field = 1118,
    Dmin_Field = 1119,
    Dmax_Field = 1122,
    Dangle_Field = 1126,
};

Dialog_Field Make(int id, Field_Kind kind, const std::string& text) {
    Dialog_Field f;
    f.id = id, f.kind = kind, f.text = text;
    return f;
}
Dialog_Field Group(const std::string& title) {
    return Make(0, Field_Kind::Group, title);
}
Dialog_Field Edit(int id, const std::string& label, const std::string& value) {
    Dialog_Field f = Make(id, Field_Kind::Edit, label);
    f.value = value;
    return f;
}
Dialog_Field Integer(int id, const std::string& label, int value, int lo, int hi) {
    Dialog_Field f = Make(id, Field_Kind::Integer, label);
    f.number = value, f.minimum = lo, f.maximum = hi;
    return f;
}
Dialog_Field Browse(int target, const std::string& filter, const std::string& title) {
    Dialog_Field f = Make(0, Field_Kind::Browse, "Browse");
    f.browse = {filter,
                Trim(Program.Work_Dir).empty() ? std::string()
                                               : Trim(Program.Work_Dir) + Program.Path_Separator,
                title};
    f.browse_target = target;
    return f;
}
Dialog_Field Check(int id, const std::string& label, bool on) {
    Dialog_Field f = Make(id, Field_Kind::Check, label);
    f.checked = on;
    return f;
}
std::string Real(float v, const char* format = "(f10.4)") {
    return Trim(rt::Format_Text(format, v));
}

// The atom list as its field shows it: one atom a group, "label x y z occ" separated by ";".
std::string Atom_Text(const quarnel::Atom_List_Record& list) {
    std::string t;
    for (int i = 1; i <= list.Atom_Count; ++i) {
        const auto& a = list.Atoms(i);
        if (!t.empty()) t += "; ";
        t += Trim(a.Label.substr(0, std::min<std::size_t>(4, a.Label.size()))) + " " +
             Real(a.Position(1)) + " " + Real(a.Position(2)) + " " + Real(a.Position(3)) + " " +
             Real(a.Occ) + " " + Real(a.Biso);
    }
    return t;
}

winkit::Form_Dialog Build_Form(bool initial) {
    const Fourier_Map_Input& in = Input;
    const Map_Program_State& p = Program;
    const auto& c = Map.cell;
    winkit::Form_Dialog d;
    d.title = "Input Data";
    auto& f = d.fields;
    f.push_back(Group("Title"));
    f.push_back(Edit(Title_Field, "Title:", initial ? "" : Trim(in.Input_Title)));
    f.push_back(Group("Data Files"));
    f.push_back(Edit(Code_Field, "Codefile:", initial ? "" : Trim(p.Job_Code)));
    f.push_back(Edit(Work_Field, "Work Directory:", Trim(p.Work_Dir)));
    f.push_back(Edit(Listing_Field, "Output file:", initial ? "" : Trim(p.Listing_File)));
    f.push_back(Check(Binary_Field, "Binary file", initial ? false : in.Binary_Output));
    f.push_back(Group("Cell Parameters"));
    const char* cell_labels[6] = {"a:", "b:", "c:", "alpha:", "beta:", "gamma:"};
    for (int i = 0; i < 6; ++i) {
        const float v =
            initial ? (i < 3 ? 0.0f : 90.0f) : (i < 3 ? c.Lengths(i + 1) : c.Angles(i - 3 + 1));
        f.push_back(Edit(Cell_Fields + i, cell_labels[i], Real(v)));
    }
    f.push_back(Group("Space Group"));
    f.push_back(Edit(Group_Field, "Number on International Tables, Hermann-Mauguin or Hall Symbol:",
                     initial ? "" : Trim(in.Spgr_Symbol)));
    f.push_back(Group("Atoms List"));
    const bool file = !initial && !Trim(p.Atom_File).empty();
    const bool list = !initial && !file && in.Input_Atoms.Atom_Count > 0;
    f.push_back(Check(Atom_Mode_File, "Atoms in a file", file));
    f.push_back(Edit(Atom_File_Field, "Atoms file:", file ? Trim(p.Atom_File) : ""));
    f.push_back(Browse(Atom_File_Field, "Fourier Atoms File|*.atm|", "Load Atoms File"));
    f.push_back(Check(Atom_Mode_List, "Atoms list", list));
    f.push_back(Integer(Atom_Count_Field, "Number of Atoms:", list ? in.Input_Atoms.Atom_Count : 0,
                        0, Max_Input_Atoms));
    f.push_back(Edit(Atom_List_Field,
                     "Atoms (label x y z occ biso; ...):", list ? Atom_Text(in.Input_Atoms) : ""));
    f.push_back(Group("Fourier Calculations"));
    f.push_back(Integer(Kind_Field,
                        "Synthesis (1 Fobs, 2 Fcal, 3 Fo-Fc, 4 Fobs Patterson, 5 Fcal "
                        "Patterson, 6 A,B User defined):",
                        initial || in.Map_Kind < 1 ? 1 : in.Map_Kind, 1, 6));
    f.push_back(Edit(F000_Field, "F000:", Real(initial ? 0.0f : in.F000)));
    f.push_back(Edit(Scale_Field, "Scale:", Real(initial ? 1.0f : in.Scale_Factor)));
    const bool user_grid =
        !initial && in.Grid_Points[0] > 0 && in.Grid_Points[1] > 0 && in.Grid_Points[2] > 0;
    f.push_back(
        Check(Grid_User_Field, "Grid Dimensions: User defined (else Automatic)", user_grid));
    const char* grid_labels[3] = {"Nx:", "Ny:", "Nz:"};
    for (int i = 0; i < 3; ++i)
        f.push_back(
            Integer(Grid_Fields + i, grid_labels[i], user_grid ? in.Grid_Points[i] : 0, 0, 1000));
    f.push_back(Group("Reflections"));
    f.push_back(Edit(Reflection_Field, "Reflection file:", initial ? "" : Trim(p.Reflection_File)));
    f.push_back(
        Browse(Reflection_Field, "Fourier Reflections File|*.fou|", "Load Reflections File"));
    const char* column_labels[9] = {"h", "k", "l", "Fo", "Fc", "SFo", "Ph", "A", "B"};
    const int column_initial[9] = {1, 2, 3, 4, 5, 6, 7, 0, 0};
    const bool columns_set =
        !initial && std::any_of(in.Column_Positions.begin(), in.Column_Positions.end(),
                                [](int v) { return v != 0; });
    for (int i = 0; i < 9; ++i)
        f.push_back(Integer(Column_Fields + i, column_labels[i],
                            columns_set ? in.Column_Positions[i] : column_initial[i], 0, 10));
    f.push_back(Edit(Smin_Field, "S min:", Real(initial ? 0.0f : in.S_Min)));
    f.push_back(Edit(Smax_Field, "S max:", Real(initial ? 0.0f : in.S_Max)));
    f.push_back(Edit(Sigma_Field, "Sigma:", Real(initial ? 0.0f : in.Sigma_Cut)));
    f.push_back(Group("Search Peaks"));
    f.push_back(Check(Peaks_Active_Field, "Active search procedure", !initial && in.Peaks_Active));
    f.push_back(Integer(Peaks_Number_Field,
                        "Numer of peaks to found:", initial ? 0 : in.Peaks_Number, 0, 100000));
    f.push_back(Group("Output Information"));
    f.push_back(Check(List_Atoms_Field, "List atoms on Unit cell",
                      !initial && (in.List_Option == 1 || in.List_Option == 3)));
    f.push_back(
        Check(List_Geometry_Field, "Geometric Calculations", !initial && in.List_Option >= 2));
    f.push_back(Edit(Dmin_Field, "d min (A) :", Real(initial ? 0.0f : in.Dist_Min)));
    f.push_back(Edit(Dmax_Field, "d max (A) :", Real(initial ? 0.0f : in.Dist_Max)));
    f.push_back(Edit(Dangle_Field, "For interatomic angles  : d max (A) :",
                     Real(initial ? 0.0f : in.Angle_Dist_Max)));
    return d;
}

bool Read_Real(winkit::Form_Dialog& d, int id, float& value) {
    const std::string t = Trim(winkit::Find_Field(d, id)->value);
    char* end = nullptr;
    const float v = std::strtof(t.c_str(), &end);
    if (t.empty() || *end != '\0') return false;
    value = v;
    return true;
}

// Reads the pages into the job; the first page that cannot be read gives its message.
bool Read_Form(winkit::Form_Dialog& d) {
    Fourier_Map_Input& in = Input;
    Map_Program_State& p = Program;
    auto field = [&](int id) { return winkit::Find_Field(d, id); };
    const std::string title = Trim(field(Title_Field)->value);
    in.Input_Title = title.empty() ? Default_Title : title.substr(0, 80);

    p.Job_Code = Trim(field(Code_Field)->value);
    p.Work_Dir = Trim(field(Work_Field)->value);
    p.Listing_File = Trim(field(Listing_Field)->value);
    in.Binary_Output = field(Binary_Field)->checked;
    if (p.Job_Code.empty()) {
        quarnel::Report_Error("Some fields are undefined on Data File Dialog");
        return false;
    }
    quarnel::Vec3 lengths{}, angles{};
    for (int i = 0; i < 6; ++i) {
        float v = 0;
        if (!Read_Real(d, Cell_Fields + i, v)) {
            quarnel::Report_Error("Some fields are undefined on Cell parameters");
            return false;
        }
        (i < 3 ? lengths(i + 1) : angles(i - 2)) = v;
    }
    Map.cell.Lengths = lengths;
    Map.cell.Angles = angles;
    // A number, a Hermann-Mauguin or a Hall symbol: the job keeps the table's Hermann-Mauguin
    // symbol of the group it names.
    in.Spgr_Symbol.clear();
    const std::string choice = Trim(field(Group_Field)->value);
    if (!choice.empty()) {
        quarnel::SpaceGroup_Record group;
        quarnel::Set_SpaceGroup(choice, group);
        if (!quarnel::Symmetry_Error) in.Spgr_Symbol = Trim(group.HM_Symbol);
        quarnel::Symmetry_Error = false;
    }
    for (char& c : in.Spgr_Symbol)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (in.Spgr_Symbol.empty()) {
        quarnel::Report_Error("The SpaceGroup Information is undefined");
        return false;
    }

    p.Atom_File.clear();
    if (field(Atom_Mode_File)->checked) {
        p.Atom_File = Trim(field(Atom_File_Field)->value);
    } else if (field(Atom_Mode_List)->checked) {
        std::vector<quarnel::Atom_Record> atoms;
        std::stringstream all(field(Atom_List_Field)->value);
        std::string one;
        while (std::getline(all, one, ';')) {
            std::istringstream w(one);
            std::string label;
            float v[5] = {0, 0, 0, 0, 0};
            if (!(w >> label)) continue;
            int n = 0;
            while (n < 5 && w >> v[n]) ++n;
            if (n < 3) {
                quarnel::Report_Error("Some fields are undefined on Atoms List: " + label);
                return false;
            }
            quarnel::Atom_Record a;
            quarnel::Init_Atom_Site(a);
            a.Label = label.substr(0, std::min<std::size_t>(4, label.size()));
            quarnel::Extract_Chem_Symbol(a.Label, a.Chem_Symbol);
            for (int k = 0; k < 3; ++k) a.Position(k + 1) = v[k];
            a.Occ = v[3];
            a.Biso = v[4];
            atoms.push_back(a);
        }
        // The grid holds 800 rows: a longer list is refused, never written past the grid.
        if (atoms.size() > static_cast<std::size_t>(Max_Input_Atoms) ||
            field(Atom_Count_Field)->number > Max_Input_Atoms) {
            quarnel::Report_Error("The atoms list holds at most 800 atoms");
            return false;
        }
        quarnel::Allocate_Atom_List(static_cast<int>(atoms.size()), in.Input_Atoms);
        in.Input_Atoms.Atom_Count = static_cast<int>(atoms.size());
        for (std::size_t i = 0; i < atoms.size(); ++i)
            in.Input_Atoms.Atoms(static_cast<int>(i) + 1) = atoms[i];
    } else {
        in.Input_Atoms.Atom_Count = 0;
    }

    float f000 = 0, scale = 1;
    if (!Read_Real(d, F000_Field, f000) || !Read_Real(d, Scale_Field, scale)) {
        quarnel::Report_Error("Some fields on Fourier FFT are undefined");
        return false;
    }
    in.Map_Kind = field(Kind_Field)->number;
    in.F000 = f000, in.Scale_Factor = scale;
    in.Grid_Points = {};
    if (field(Grid_User_Field)->checked)
        for (int i = 0; i < 3; ++i) in.Grid_Points[i] = field(Grid_Fields + i)->number;

    p.Reflection_File = Trim(field(Reflection_Field)->value);
    if (p.Reflection_File.empty()) {
        quarnel::Report_Error("You need select a reflection file");
        return false;
    }
    float s[3];
    if (!Read_Real(d, Smin_Field, s[0]) || !Read_Real(d, Smax_Field, s[1]) ||
        !Read_Real(d, Sigma_Field, s[2])) {
        quarnel::Report_Error("Some fields are undefined on Reflections Information");
        return false;
    }
    in.S_Min = s[0], in.S_Max = s[1], in.Sigma_Cut = s[2];
    for (int i = 0; i < 9; ++i) in.Column_Positions[i] = field(Column_Fields + i)->number;

    in.Peaks_Active = field(Peaks_Active_Field)->checked;
    in.Peaks_Number = in.Peaks_Active ? field(Peaks_Number_Field)->number : 0;

    in.List_Option =
        (field(List_Atoms_Field)->checked ? 1 : 0) + (field(List_Geometry_Field)->checked ? 2 : 0);
    if (field(List_Geometry_Field)->checked) {
        float dv[3];
        if (!Read_Real(d, Dmin_Field, dv[0]) || !Read_Real(d, Dmax_Field, dv[1]) ||
            !Read_Real(d, Dangle_Field, dv[2])) {
            quarnel::Report_Error("Some fields are undefined on List Information");
            return false;
        }
        in.Dist_Min = dv[0], in.Dist_Max = dv[1], in.Angle_Dist_Max = dv[2];
    }
    return true;
}

}  // namespace

void Run_Input_Dialog(int page) {
    Map_Program_State& p = Program;
    winkit::Form_Dialog d = Build_Form(page == 0);
    while (true) {
        p.Error_Flag = false;
        if (!winkit::Show_Form_Dialog(d)) {
            p.Input_Cancelled = true;
            return;
        }
        if (Read_Form(d)) break;
    }
    p.Input_Cancelled = false;
    if (page != 0) {
        p.Input_Modified = true;
        for (int id : {Cmd_Fourier_Program, Cmd_Save, Cmd_Print})
            winkit::Set_Menu_Enabled(id, true);
        if (page != Page_Title) winkit::Set_Menu_Enabled(Cmd_Plot, false);
    }
}

}  // namespace densmap
