#include "runs/tvsk_pdf.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "formats/formats_qkf_write.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "plot/tvsk_graphics.h"
#include "runs/tvsk_runs.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace tervisk {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

// What the dialog remembers from one opening to the next while the program runs.
struct Pdf_Dialog_State {
    std::string cell_text, group_text, atoms_text;
    // Rmin, Rmax, step, Qmax, Qbroad, Qdamp, linear and quadratic sharpening.
    std::array<float, 8> parameters{0.5f, 20.0f, 0.01f, 30.0f, 0.02f, 0.012f, 0.1f, 0.2f};
    std::string output_name = "PDF_QKF_File.qkf";
    int radiation = 1;
    std::string import_name;
    // The file the structure was read from (a QKF file) or last saved to, absolute: the one a
    // save replaces without asking.
    std::string own_file;
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    // The cell and atoms panels as fill_structure_panels put them: a panel the user left alone
    // gives back the structure whole (its digits and standard deviations), not as its text
    // shows it cut to a few decimals.
    std::string cell_put, atoms_put;
};

Pdf_Dialog_State& state() {
    static Pdf_Dialog_State s;
    return s;
}

// The cell's label, by which its refusals name it.
constexpr const char* Cell_Label = "Cell parameters (a b c alpha beta gamma)";

// Fields of the eight parameters, in the order of the state's array.
constexpr int Parameter_Fields[8] = {1689, 1691, 1693, 1695, 1699, 1697, 1703, 1705};

// The values of a panel or of a line of the file, each in its field, one that is too wide for
// it written whole and apart from the one before: a cell edge of 2147483647 was shown as
// asterisks, and read back as no cell.
template <class... Values>
std::string fixed(int width, int decimals, Values... v) {
    return rt::Format_Text_Whole("(" + std::to_string(sizeof...(v)) + "F" + std::to_string(width) +
                                     "." + std::to_string(decimals) + ")",
                                 static_cast<float>(v)...);
}

void fill_structure_panels() {
    Pdf_Dialog_State& s = state();
    s.cell_text.clear();
    s.cell_text = rt::Format_Text_Whole(
        "(3F12.5,3F10.4)", static_cast<float>(s.cell.Lengths(1)),
        static_cast<float>(s.cell.Lengths(2)), static_cast<float>(s.cell.Lengths(3)),
        static_cast<float>(s.cell.Angles(1)), static_cast<float>(s.cell.Angles(2)),
        static_cast<float>(s.cell.Angles(3)));
    s.group_text = s.group.HM_Symbol;
    s.atoms_text.clear();
    const std::string crlf = "\r\n";
    for (int i = 1; i <= s.atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = s.atoms.Atoms(i);
        std::string chem = a.Chem_Symbol.substr(0, 2);
        chem.resize(2, ' ');
        s.atoms_text += "Atom " + std::string(quarnel::Trimmed(a.Label)) + "  " + chem + "  ";
        s.atoms_text +=
            fixed(9, 5, a.Position(1), a.Position(2), a.Position(3), a.Biso, a.Occ) + crlf;
        if (quarnel::Trimmed(a.Thermal_Type) == "aniso") {
            const std::string kind = a.Aniso_Type == "u_ij" ? "U_ij" : a.Aniso_Type == "b_ij" ? "B_ij" : "beta";
            s.atoms_text += kind + "    ";
            s.atoms_text += fixed(12, 6, a.Aniso(1), a.Aniso(2), a.Aniso(3), a.Aniso(4), a.Aniso(5),
                                  a.Aniso(6));
            s.atoms_text += crlf;
        }
    }
    s.cell_put = std::string(quarnel::Trimmed_Both(s.cell_text));
    s.atoms_put = std::string(quarnel::Trimmed_Both(s.atoms_text, " \t\r\n"));
    winkit::Dlg_Put_Text(1709, std::string(quarnel::Trimmed(s.cell_text)));
    winkit::Dlg_Put_Text(1373, std::string(quarnel::Trimmed(s.group_text)));
    winkit::Dlg_Put_Text(1687, std::string(quarnel::Trimmed(s.atoms_text)));
}

struct Import_Button {
    int id;
    const char* title;
    const char* filter;
    const char* mode;
    const char* kind;
};
constexpr Import_Button Imports[] = {
    {1452, "Import a CIF to a QKF file", "Select a CIF file (*.cif)|*.cif|", "CIF", "CIF"},
    {1681, "Import a QKF file", "Select a QKF file (*.qkf)|*.qkf|", "QKF", "QKF"},
    {1685, "Import a ZID file", "Select a ZID file (*.zid)|*.zid|", "ZID", "ZID"},
    {1686, "Import a SHELX file", "Select a SHELX file (*.res,*.inp)|*.res;*.inp|", "SHX", "SHELX"},
};

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const fs::path a = fs::absolute(path, ec);
    return ec ? path : a.lexically_normal().string();
}

void import_structure(const Import_Button& b) {
    Pdf_Dialog_State& s = state();
    winkit::File_Dialog d;
    d.title = b.title;
    d.filter = b.filter;
    d.initial = s.import_name;
    const auto chosen = winkit::Open_File_Dialog(d);
    if (!chosen || quarnel::Trimmed(*chosen).empty()) return;
    s.import_name = std::string(quarnel::Trimmed(*chosen));
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::Load_Crystal_Structure(s.import_name, cell, group, atoms, b.mode);
    if (quarnel::Format_Error || atoms.Atom_Count < 1) {
        if (quarnel::Format_Error && !quarnel::Trimmed(quarnel::Format_Error_Text).empty())
            Show_Error(std::string(quarnel::Trimmed(quarnel::Format_Error_Text)));
        else
            Show_Error(std::string("The number of atoms is zero!, Check the ") + b.kind + " file");
        return;
    }
    s.cell = cell;
    s.group = group;
    s.atoms = atoms;
    s.own_file = std::string(b.mode) == "QKF" ? absolute_path(s.import_name) : std::string();
    fill_structure_panels();
}

// The atom lines of the panel. Lines may end with a carriage return and a line feed or with a
// line feed alone; the text after the last line break is a line too (a typed last atom is not
// lost for want of a final line break).
std::vector<std::string> panel_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size() && lines.size() < 400) {
        const std::size_t lf = text.find('\n', start);
        std::string l = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // A tab, a form feed, a vertical tab or a no-break space pasted into the panel parts
        // an atom's words as a blank does.
        quarnel::frontend::Blank_Tabs(l);
        if (!quarnel::Trimmed(l).empty()) lines.push_back(l);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    return lines;
}

// Whether a panel shows the text put there: line ends and the blanks around it aside.
bool Same_Panel_Text(std::string a, std::string b) {
    for (std::string* t : {&a, &b}) {
        t->erase(std::remove(t->begin(), t->end(), '\r'), t->end());
        *t = std::string(quarnel::Trimmed_Both(*t, " \t\n"));
    }
    return a == b;
}

// Builds the structure from the panels (a panel the user left alone giving back the structure
// it shows); false with a message.
bool structure_from_panels(std::string& message) {
    Pdf_Dialog_State& s = state();
    quarnel::Cell_Type cell;
    if (!s.cell_put.empty() && Same_Panel_Text(s.cell_text, s.cell_put)) {
        cell = s.cell;
    } else {
        // Six numbers in free format, each read whole, and nothing after them.
        std::array<float, 6> v{};
        if (const std::string fault = winkit::Field_Numbers_Refusal(s.cell_text, Cell_Label, v);
            !fault.empty()) {
            message = "The cell needs six numbers: a, b, c, alpha, beta, gamma" +
                      std::string(1, CR) + fault;
            return false;
        }
        quarnel::Vec3 lengths{}, angles{};
        for (int i = 1; i <= 3; ++i) {
            lengths(i) = v[static_cast<std::size_t>(i - 1)];
            angles(i) = v[static_cast<std::size_t>(i + 2)];
        }
        quarnel::Metrics_Error_State.Clear();
        quarnel::Setup_Cell_Metrics(lengths, angles, cell);
        if (quarnel::Metrics_Error) {
            message = "Wrong cell parameters: " +
                      std::string(quarnel::Trimmed(quarnel::Metrics_Error_Text));
            return false;
        }
    }
    quarnel::SpaceGroup_Record group;
    quarnel::Symmetry_Error_State.Clear();
    quarnel::Set_SpaceGroup(std::string(quarnel::Trimmed(s.group_text)), group);
    if (quarnel::Symmetry_Error || quarnel::Trimmed(s.group_text).empty()) {
        message = "Wrong space group \"" + std::string(quarnel::Trimmed(s.group_text)) +
                  "\": " + std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text));
        return false;
    }
    quarnel::Atom_List_Record atoms;
    if (!s.atoms_put.empty() && Same_Panel_Text(s.atoms_text, s.atoms_put) &&
        Same_Panel_Text(s.group_text, s.group.HM_Symbol)) {
        s.cell = cell;
        s.group = group;
        return true;
    }
    const std::vector<std::string> lines = panel_lines(s.atoms_text);
    int count = 0;
    for (const std::string& l : lines)
        if (quarnel::Upper_Case(quarnel::Trimmed_Left(l).substr(0, 4)) == "ATOM") ++count;
    int alloc = 0;
    quarnel::Allocate_Atom_List(count, atoms, &alloc);
    quarnel::Clear_Format_Error();
    if (alloc == 0 && count > 0 && !lines.empty()) {
        quarnel::Array<std::string, 1> array(static_cast<int>(lines.size()));
        for (int i = 1; i <= array.size(); ++i) array(i) = lines[static_cast<std::size_t>(i - 1)];
        quarnel::Get_QKF_Atoms(array, 1, array.size(), atoms);
    }
    if (alloc != 0 || count == 0 || quarnel::Format_Error) {
        message = "Error reading the atoms panel!";
        return false;
    }
    s.cell = cell;
    s.group = group;
    s.atoms = atoms;
    return true;
}

bool write_qkf(const std::string& name, bool imported, std::string& message) {
    Pdf_Dialog_State& s = state();
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (unit < 1 || rt::Open_Unit(unit, name, how) != rt::IO_OK) {
        message = "Unable to write the QKF file " + name;
        return false;
    }
    rt::Write_Line(unit, imported ? "Title   QKF-file imported from file:" +
                                        std::string(quarnel::Trimmed(s.import_name))
                                  : std::string("Title   QKF-file created by Tervisk-2006:"));
    quarnel::Clear_Format_Error();
    quarnel::Write_QKF(unit, s.cell, s.group, s.atoms);
    const auto& p = s.parameters;
    rt::Write_Line(unit, "!           Rmin    Rstep     Rmax ");
    rt::Write_Line(unit, "PDF_RANGE " + fixed(9, 4, p[0], p[2], p[1]));
    rt::Write_Line(unit, "QMAX  " + fixed(9, 4, p[3]));
    rt::Write_Line(unit, "DAMP  " + fixed(9, 4, p[5]));
    rt::Write_Line(unit, "BROAD " + fixed(9, 4, p[4]));
    rt::Write_Line(unit, "DELTAS" + fixed(9, 4, p[6], p[7]));
    rt::Write_Line(unit, std::string("JOBTYPE ") + (s.radiation == 2 ? "X-rays" : "Neutrons"));
    rt::Close_Unit(unit);
    if (quarnel::Format_Error) {
        message = std::string(quarnel::Trimmed(quarnel::Format_Error_Text));
        return false;
    }
    return true;
}

}  // namespace

void Prepare_PDF_QKF(std::string& name, bool& run) {
    name.clear();
    run = false;
    bool imported = false;
    using winkit::Dialog_Control_Kind;
    using winkit::Make_Control;
    winkit::Dialog_Resource r;
    r.number = 184;
    r.title = "Preparation of a QKF file appropriate for paircurve";
    int row = 0;
    for (const Import_Button& b : Imports)
        r.controls.push_back(Make_Control(b.id, Dialog_Control_Kind::Button,
                                          b.id == 1452 ? "Import Cif" : b.id == 1681 ? "Import QKF"
                                          : b.id == 1685 ? "Import ZID" : "Import SHELX",
                                          row, (b.id == 1452 ? 0 : b.id == 1681 ? 1 : b.id == 1685 ? 2 : 3)));
    ++row;
    // Each field beside its label (an edit's own text would stand in it as typed text), by
    // which a refusal names it.
    const auto labelled = [&](int id, Dialog_Control_Kind kind, const char* label, int at,
                              int column, int span) {
        r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, label, at, column));
        r.controls.push_back(Make_Control(id, kind, "", at, column + 1, 1, span));
    };
    labelled(1709, Dialog_Control_Kind::Edit, "Cell parameters (a b c alpha beta gamma)", row++, 0,
             3);
    labelled(1373, Dialog_Control_Kind::Edit, "Space Group:", row++, 0, 3);
    auto n = Make_Control(1700, Dialog_Control_Kind::Radio, "Neutrons", row, 0);
    n.group = 1;
    auto x = Make_Control(1701, Dialog_Control_Kind::Radio, "X-rays", row, 1);
    x.group = 1;
    r.controls.push_back(n);
    r.controls.push_back(x);
    r.controls.push_back(Make_Control(1708, Dialog_Control_Kind::Button, "Run paircurve", row++, 3));
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label,
                                      "Atoms window.        Enter atom strings as:     Label     "
                                      "Species       x/a     y/b     z/c     Biso    Occ",
                                      row++, 0, 1, 4));
    r.controls.push_back(Make_Control(1687, Dialog_Control_Kind::Text_Area, "", row++, 0, 4, 4));
    row += 3;
    const char* labels[8] = {"Rmin", "Rmax", "step", "Qmax", "Qbroad", "Qdamp",
                             "Linear correlation sharpening coefficient",
                             "Quadratic correlation sharpening coefficient"};
    for (int i = 0; i < 8; ++i)
        labelled(Parameter_Fields[i], Dialog_Control_Kind::Real, labels[i], row + i / 2,
                 2 * (i % 2), 1);
    row += 4;
    labelled(1707, Dialog_Control_Kind::Edit, "Name of the output QKF file", row++, 0, 3);
    r.controls.push_back(Make_Control(1706, Dialog_Control_Kind::Button, "Save QKF", row, 2));
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Cancel", row, 3));
    Pdf_Dialog_State& s = state();
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        const bool saved_before = !quarnel::Trimmed(s.cell_text).empty() &&
                                  !quarnel::Trimmed(s.group_text).empty() &&
                                  !quarnel::Trimmed(s.atoms_text).empty();
        static const char* defaults[8] = {"0.5000", "20.0000", "0.0100", "30.0000", "0.0200", "0.0120", "0.1000", "0.2000"};
        if (saved_before) {
            fill_structure_panels();
            for (int i = 0; i < 8; ++i)
                winkit::Dlg_Put_Real(Parameter_Fields[i], s.parameters[static_cast<std::size_t>(i)],
                                     "(F10.4)");
            winkit::Dlg_Put_Text(1707, s.output_name);
        } else {
            for (int i = 0; i < 8; ++i) winkit::Dlg_Put_Text(Parameter_Fields[i], defaults[i]);
            winkit::Dlg_Put_Text(1707, "PDF_QKF_File.qkf");
        }
        winkit::Dlg_Put_Check(s.radiation == 2 ? 1701 : 1700, true);
    };
    h.button = [&](int button) {
        if (button == 2) return true;
        for (const Import_Button& b : Imports)
            if (button == b.id) {
                import_structure(b);
                imported = true;
                return false;
            }
        if (button != 1706 && button != 1708) return false;
        // What the dialog holds is taken only with the file saved: a value refused on the way
        // (a parameter, the cell, the group, the atoms, the name) leaves it all as it was.
        const Pdf_Dialog_State before = s;
        const auto refuse = [&](const std::string& message) {
            s = before;
            if (!message.empty()) Show_Error(message);
            return false;
        };
        // Every parameter read before any is kept: a damaged one the kit refuses, naming the
        // field; an empty one is said here.
        std::array<float, 8> read{};
        for (int i = 0; i < 8; ++i) {
            winkit::Dlg_Get_Real(Parameter_Fields[i], read[static_cast<std::size_t>(i)]);
            if (winkit::Dlg_Last_Error() != 0) {
                if (quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Parameter_Fields[i])).empty())
                    Show_Error(std::string("No number is given in the field ") + labels[i]);
                return false;
            }
        }
        s.parameters = read;
        // The name and the panels' texts whole: a name cut at a fixed width writes another
        // file, and a number cut at a column another value.
        s.output_name = std::string(quarnel::Trimmed(winkit::Dlg_Get_Text(1707)));
        s.radiation = winkit::Dlg_Get_Check(1701) ? 2 : 1;
        s.cell_text = winkit::Dlg_Get_Text(1709);
        s.group_text = winkit::Dlg_Get_Text(1373);
        s.atoms_text = winkit::Dlg_Get_Text(1687);
        std::string message;
        if (!structure_from_panels(message)) return refuse(message);
        if (s.output_name.empty()) return refuse("Give the name of the output QKF file");
        // Another job's file at the name is replaced only on the user's word; No asks for
        // another name, and a cancelled choice leaves the dialog open and the file as it was.
        const auto target = winkit::Save_Target(
            s.output_name, s.own_file, {"QKF file|*.qkf|", s.output_name, "Save QKF"}, ".qkf",
            imported ? quarnel::frontend::File_Name_Part(s.import_name) : std::string());
        if (!target) return refuse("");
        if (*target != s.output_name) {
            s.output_name = *target;
            winkit::Dlg_Put_Text(1707, s.output_name);
        }
        if (!write_qkf(s.output_name, imported, message)) return refuse(message);
        s.own_file = absolute_path(s.output_name);
        name = s.output_name;
        run = button == 1708;
        return true;
    };
    winkit::Run_Dialog(r, h);
}

void Run_PDF_Program(std::string name, std::function<void(int status)> done) {
    const auto fail = [&done] {
        if (done) done(-1);
    };
    // The program works on the bare name in the file's own directory.
    const std::size_t sep = name.find_last_of(std::string("/") + Setup().Separator);
    if (sep != std::string::npos) {
        std::error_code ec;
        fs::current_path(name.substr(0, sep), ec);
        if (ec) {
            Show_Error("Unable to work in the directory " + name.substr(0, sep) + ": " + ec.message());
            return fail();
        }
        name = name.substr(sep + 1);
    }
    if (quarnel::frontend::File_Extension(name).empty() || quarnel::Trimmed(name).empty()) {
        Show_Error("The QKF file " + name + " has no extension: no PRF file to read after the run");
        return fail();
    }
    const std::string prf = quarnel::frontend::With_Extension(name, ".prf");
    Started_Command c{Program_Path(11), {std::string(quarnel::Trimmed(name))}};
    Run_And_Load(With_Prefix(Command_Prefix_Setting(), c), {prf}, std::move(done));
}

bool Pair_Distribution_Command(int command) {
    std::string name;
    if (command == 40213) {
        bool run = false;
        Prepare_PDF_QKF(name, run);
        if (!run) return true;
    } else if (command == 40207) {
        winkit::File_Dialog d;
        d.title = "Run paircurve program";
        d.filter = "Select a QKF file (*.qkf)|*.qkf|";
        const auto chosen = winkit::Open_File_Dialog(d);
        if (!chosen || quarnel::Trimmed(*chosen).empty()) return true;
        name = std::string(quarnel::Trimmed(*chosen));
    } else {
        return false;
    }
    Run_PDF_Program(name, [](int status) { Show_Run_Result(status); });
    return true;
}

}  // namespace tervisk
