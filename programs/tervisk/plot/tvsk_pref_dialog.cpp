// The preferences dialog: eight pages over the preferences record, Apply, Exit, and saving and
// loading the preferences file.

#include "plot/tvsk_pref_dialog.h"

#include <filesystem>
#include <map>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_quickview.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace {

using Kind = winkit::Dialog_Control_Kind;

// A control of a page with what it shows when the dialog opens.
struct Field {
    int id = 0;
    Kind kind = Kind::Edit;
    std::string label;
    std::string text;  // Edit, Label
    int value = 0;     // Integer, Combo (entry from 1), Colour (r + 256 g + 65536 b)
    int minimum = 0, maximum = 99999;  // Integer
    bool checked = false;              // Check
    std::vector<std::string> entries;  // Combo
    // The state when the dialog opens or is refilled by put; later switches are made by changed()
    // on the control itself.
    bool enabled = true;
};

// A page is known by its index in the vector that pages_of builds. Profiles_Page and
// Preferences_First_Page rely on that order, while the dialog's tabs count the same pages from 1.
struct Page {
    std::string title;
    std::vector<Field> fields;
};

constexpr int Tabs = 1000;
constexpr int Profiles_Page = 4;  // index of the page of the curves

// The records keep the position in these lists, counted from 1, as the font, style or position
// itself. Reordering or inserting an entry would therefore change the meaning of stored
// preferences.
const std::vector<std::string> Fonts = {"Courier", "Helvetica/Arial", "Times Roman", "Symbol"};
const std::vector<std::string> Styles = {"Normal", "Bold",  "Italic", "Underline", "Opaque",
                                         "B+I",    "B+I+U", "I+U",    "B+U"};
const std::vector<std::string> Horizontal = {"-none-", "Left", "Centre", "Right"};
const std::vector<std::string> Vertical = {" -none-",   "Top/Vert",  "Top/Rot-",  "Top/Rot+",
                                           "Cent/Vert", "Cent/Rot-", "Cent/Rot+", "Bott/Vert",
                                           "Bott/Rot-", "Bott/Rot+"};
const std::vector<std::string> Legends = {"No legend", "In left", "In right", "Out right"};
// Here the stored line style is the entry less 2, so -None- is -1 and Solid is 0. The PRF list
// below has no such first entry and its stored style is the entry less 1.
const std::vector<std::string> Curve_Lines = {"-None-", "Solid", "Dotted", "Dashed", "DotDash", "DotDotDash"};
const std::vector<std::string> Prf_Lines = {"Solid", "Dotted", "Dashed", "DotDash"};
const std::vector<std::string> Pitches = {"1", "2", "3", "4", "5"};
const std::vector<std::string> Markers = {"-none-",  "circle",  "custom1", "custom2",
                                          "custom3", "custom4", "custom5", "custom6"};
const std::vector<std::string> Contour_Types = {"Line base - fine", "Line base - gross",
                                                "Fill base - granulated", "Fill base - smooth",
                                                "Fill custom - granulated"};
// Entry e stands for 4 * e levels, which is how pages_of, apply, changed and page_button convert
// it.
const std::vector<std::string> Granularities = {"    4", "    8", "   12", "   16", "   20"};
const std::vector<std::string> Surface_Types = {"Graduated contouring, smooth shading",
                                                "Uniform colour", "Graduated colour", "Variable"};

// Controls of the pages, by kind.
Field edit(int id, const std::string& label, const std::string& text) {
    Field c;
    c.id = id;
    c.kind = Kind::Edit;
    c.label = label;
    c.text = std::string(quarnel::Trimmed(text));
    return c;
}
Field integer(int id, const std::string& label, int v, int lo, int hi) {
    Field c;
    c.id = id;
    c.kind = Kind::Integer;
    c.label = label;
    c.value = v;
    c.minimum = lo;
    c.maximum = hi;
    return c;
}
Field check(int id, const std::string& label, bool on) {
    Field c;
    c.id = id;
    c.kind = Kind::Check;
    c.label = label;
    c.checked = on;
    return c;
}
// A stored value outside the list shows as its first or last entry, so a stored 9 with five
// entries shows entry 5. The list must hold at least one text, as std::clamp needs its low bound
// not above its high one.
Field choice(int id, const std::string& label, const std::vector<std::string>& entries, int entry) {
    Field c;
    c.id = id;
    c.kind = Kind::Combo;
    c.label = label;
    c.entries = entries;
    c.value = std::clamp(entry, 1, static_cast<int>(entries.size()));
    return c;
}
Field colour(int id, const std::string& label, int v) {
    Field c;
    c.id = id;
    c.kind = Kind::Colour;
    c.label = label;
    c.value = v;
    return c;
}
Field label(int id, const std::string& l, const std::string& text) {
    Field c;
    c.id = id;
    c.kind = Kind::Label;
    c.label = l;
    c.text = text;
    return c;
}

// Control numbers of the curve rows: line colour, style, pitch, marker colour, type, size, match.
const int Curve_Controls[12][7] = {
    {1107, 1108, 1109, 1110, 1213, 1082, 1114}, {1115, 1205, 1209, 1116, 1214, 1089, 1117},
    {1118, 1206, 1210, 1119, 1215, 1094, 1120}, {1121, 1122, 1123, 1124, 1216, 1097, 1125},
    {1126, 1207, 1211, 1127, 1217, 1106, 1128}, {1129, 1208, 1212, 1130, 1131, 1132, 1133},
    {1134, 1135, 1136, 1137, 1218, 1138, 1141}, {1142, 1144, 1145, 1182, 1148, 1149, 1150},
    {1151, 1153, 1154, 1146, 1157, 1158, 1159}, {1160, 1162, 1163, 1155, 1166, 1167, 1168},
    {1169, 1171, 1172, 1164, 1175, 1176, 1177}, {1178, 1180, 1181, 1173, 1184, 1185, 1186}};
const int Level_Colours = 1444;  // 1444..1463

// Builds the pages from the record p, leaving it untouched; the PRF page also reads the profile
// store. Each control number used here must be the one that apply, changed and page_button use for
// the same setting. The text, scale and curve arrays are used from index 1, while the colour
// arrays and the contour palette start at 0.
std::vector<Page> pages_of(const Plot_Preferences& p) {
    std::vector<Page> pages(8);
    Page& env = pages[0];
    env = {"Environment", {}};
    env.fields = {edit(1232, "Path Marlinde", p.Suite_Path),
                  edit(1563, "Marlinde exe", p.Engine_Exe),
                  check(1235, "Always save context", p.Always_Save_Context),
                  edit(1233, "Text editor", p.Text_Editor),
                  check(1236, "Use internal text editor", p.Use_Internal_Editor),
                  edit(1234, "Web navigator", p.Web_Browser),
                  edit(1387, "PDF reader", p.PDF_Reader), edit(1389, "CIF viewer", p.CIF_Viewer),
                  edit(1391, "PS viewer", p.PS_Viewer), edit(1645, "Compression", p.Compressor),
                  edit(1576, "Prefix command for invoking console programs", p.Console_Prefix),
                  // The file keeps the window's size in five columns.
                  integer(1701, "Window width", p.MainWin_Width, 100, 99999),
                  integer(1702, "Window height", p.MainWin_Height, 100, 99999)};
    // Index 3 is the text editor field, so a field inserted ahead of it in the list above must
    // move this index too.
    env.fields[3].enabled = !p.Use_Internal_Editor;
    Page& g2 = pages[1];
    g2 = {"Graphic 2D", {}};
    // Texts 1 to 4 are the title, the X label, the Y label and the legend; scales 1 and 2 are X
    // and Y. apply writes them back in the same order.
    const Text_Setting &tt = p.G2D_Text[1], &tx = p.G2D_Text[2], &ty = p.G2D_Text[3], &tl = p.G2D_Text[4];
    const Scale_Setting &sx = p.G2D_Scale[1], &sy = p.G2D_Scale[2];
    g2.fields = {colour(1059, "Background", p.G2D_Background),
                 colour(1060, "Foreground", p.G2D_Foreground),
                 edit(1301, "Single", p.Title_Single),
                 edit(1283, "Multi", p.Title_Multi),
                 colour(1078, "Title colour", tt.Colour),
                 choice(1080, "Title position", Horizontal, tt.Position),
                 choice(1079, "Title font", Fonts, tt.Font),
                 choice(1081, "Title style", Styles, tt.Style),
                 integer(1088, "Title size", tt.Size, 10, 60),
                 colour(1084, "Label X colour", tx.Colour),
                 choice(1085, "Label X position", Horizontal, tx.Position),
                 choice(1086, "Label X font", Fonts, tx.Font),
                 choice(1087, "Label X style", Styles, tx.Style),
                 integer(1296, "Label X size", tx.Size, 1, 40),
                 colour(1090, "Label Y colour", ty.Colour),
                 choice(1091, "Label Y position", Vertical, ty.Position),
                 choice(1092, "Label Y font", Fonts, ty.Font),
                 choice(1093, "Label Y style", Styles, ty.Style),
                 integer(1298, "Label Y size", ty.Size, 1, 40),
                 choice(1302, "Legend position", Legends, tl.Position),
                 choice(1303, "Legend font", Fonts, tl.Font),
                 choice(1295, "Legend style", Styles, tl.Style),
                 integer(1297, "Legend size", tl.Size, 1, 30),
                 colour(1096, "Scale X colour", sx.Colour),
                 choice(1294, "Scale X font", Fonts, sx.Font),
                 choice(1099, "Scale X style", Styles, sx.Style),
                 integer(1100, "Scale X size", sx.Size, 1, 30),
                 colour(1102, "Scale Y colour", sy.Colour),
                 choice(1104, "Scale Y font", Fonts, sy.Font),
                 choice(1105, "Scale Y style", Styles, sy.Style),
                 integer(1304, "Scale Y size", sy.Size, 1, 30)};
    pages[2] = {"Graphic 3D",
                {edit(1284, "Title", p.G3D_Title), colour(1074, "Background", p.G3D_Background)}};
    pages[3] = {
        "Graphic 3D Surf",
        {edit(1287, "Title", p.Surf_Title), choice(1222, "Type graph", Surface_Types, p.Surf_Type),
         colour(1065, "Background", p.Surf_Colours[0]), colour(1066, "Lattice", p.Surf_Colours[1]),
         colour(1067, "Minimun Z", p.Surf_Colours[2]),
         colour(1068, "Maximum Z", p.Surf_Colours[3])}};
    Page& curves = pages[4];
    curves = {"Profiles Data", {}};
    // Each curve adds exactly seven fields in the order of its Curve_Controls row. place relies on
    // this to find the row and column of a field from its position alone.
    for (int k = 0; k < 12; ++k) {
        const Curve_Style& c = p.Curve[static_cast<std::size_t>(k + 1)];
        const int* id = Curve_Controls[k];
        const std::string n = std::to_string(k + 1) + " ";
        curves.fields.push_back(colour(id[0], n + "line colour", c.Line_Colour));
        // The added 2 turns the stored style into a list entry: -1 is entry 1, -None-, and 0 is
        // entry 2, Solid.
        curves.fields.push_back(choice(id[1], n + "line style", Curve_Lines, c.Line_Style + 2));
        curves.fields.push_back(choice(id[2], n + "pitch", Pitches, c.Line_Pitch));
        // A curve without a line has no pitch to choose; changed() keeps the same rule while the
        // dialog is open.
        curves.fields.back().enabled = c.Line_Style != -1;
        curves.fields.push_back(
            colour(id[3], n + "marker colour", c.Match_Colour ? c.Line_Colour : c.Marker_Colour));
        curves.fields.back().enabled = !c.Match_Colour;
        curves.fields.push_back(choice(id[4], n + "marker type", Markers, c.Marker_Type));
        curves.fields.push_back(integer(id[5], n + "marker size", c.Marker_Size, 1, 30));
        curves.fields.push_back(check(id[6], n + "match colour", c.Match_Colour));
    }
    // The leading dashes are a neutral entry that shifts the others by one, so entry 2 of these
    // lists is entry 1 of the list of a single curve. changed() takes the one off again.
    std::vector<std::string> all_lines = {"------"}, all_pitches = {"---"}, all_markers = {"--------"};
    all_lines.insert(all_lines.end(), Curve_Lines.begin(), Curve_Lines.end());
    all_pitches.insert(all_pitches.end(), Pitches.begin(), Pitches.end());
    all_markers.insert(all_markers.end(), Markers.begin(), Markers.end());
    curves.fields.push_back(choice(1189, "All line style", all_lines, 1));
    curves.fields.push_back(choice(1190, "All pitch", all_pitches, 1));
    curves.fields.push_back(choice(1193, "All marker", all_markers, 1));
    Page& prf = pages[5];
    prf = {"Profile PRF", {}};
    const Profile_Store& st = Store();
    // The active number is checked against the list first, because it indexes st.Extras below.
    const bool loaded = st.PRF_Loaded && st.ProfilePRFactive >= 1 && st.ProfilePRFactive <= st.nperfiles;
    // The profile number is shown as the curve style it falls on, since the styles repeat after
    // twelve: profile 12 shows 12, 13 shows 1 and 14 shows 2.
    prf.fields = {
        label(1240, "Profile # :",
              loaded ? std::to_string((st.ProfilePRFactive - 1) % 12 + 1) : std::string("---")),
        label(1241, "Filename :",
              loaded ? std::string(quarnel::Trimmed(st.Extras[st.ProfilePRFactive].filename))
                     : "--- No file PRF loaded --"),
        colour(1256, "Reflexions colour", p.PRF_Refl_Colour),
        choice(1253, "Reflexions pitch", Pitches, p.PRF_Refl_Pitch),
        check(1260, "Enable Live mode  Reflexions", p.PRF_Live_Reflections),
        colour(1255, "Ycalc colour", p.PRF_Calc_Colour),
        choice(1243, "Ycalc line style", Prf_Lines, p.PRF_Calc_Line_Style + 1),
        choice(1242, "Ycalc pitch", Pitches, p.PRF_Calc_Pitch),
        choice(1244, "Ycalc marker", Markers, p.PRF_Calc_Marker_Type),
        integer(1194, "Ycalc marker size", p.PRF_Calc_Marker_Size, 1, 30),
        colour(1254, "Ydif colour", p.PRF_Diff_Colour),
        choice(1249, "Ydif line style", Prf_Lines, p.PRF_Diff_Line_Style + 1),
        choice(1248, "Ydif pitch", Pitches, p.PRF_Diff_Pitch),
        choice(1247, "Ydif marker", Markers, p.PRF_Diff_Marker_Type),
        integer(1245, "Ydif marker size", p.PRF_Diff_Marker_Size, 1, 30),
        check(1394, "Show exclude regions", p.Show_Excluded),
        colour(1398, "Exclude regions colour", p.Excluded_Colour),
        check(1396, "Match color with foreground", p.Excluded_Match),
        check(1395, "Ignore exclude region at sides", p.Ignore_Excl_At_Sides),
        check(1397, "Hide negative values", p.Hide_Negative)};
    pages[6] = {
        "QuickView PRF",
        {colour(1071, "Background", p.QV_Background), colour(1072, "Foreground", p.QV_Foreground)}};
    Page& contour = pages[7];
    contour = {"Graph 2D contour", {}};
    // The stored number of levels becomes a list entry from 1 to 5. The division drops a
    // remainder, so 10 becomes entry 2, which apply stores as 8.
    const int granularity = std::clamp(p.Contour_Granularity, 4, 20) / 4;
    contour.fields = {edit(1286, "Title", p.Contour_Title),
                      choice(1281, "Type graph", Contour_Types, p.Contour_Type),
                      colour(1277, "Background", p.Contour_Colours[0]),
                      colour(1278, "Foreground", p.Contour_Colours[1]),
                      colour(1279, "Minimun Z", p.Contour_Colours[2]),
                      colour(1280, "Maximum Z", p.Contour_Colours[3]),
                      choice(1442, "Granularity", Granularities, granularity),
                      integer(1484, "# Levels", std::clamp(p.Contour_Levels, 3, 50), 3, 50)};
    for (int l = 0; l < 20; ++l) {
        contour.fields.push_back(colour(Level_Colours + l, "Level " + std::to_string(l + 1),
                                        p.Contour_Palette[static_cast<std::size_t>(l)]));
        // Only the levels in use can be edited: with entry 3 the first twelve colours are enabled
        // and the last eight are not.
        contour.fields.back().enabled = l < 4 * granularity;
    }
    return pages;
}

// The kinds of the dialog's controls, for reading each as what it holds.
std::map<int, Kind>& kinds() {
    // The map outlives the dialog, so resource_of empties and refills it for each opening. value()
    // depends on it.
    static std::map<int, Kind> k;
    return k;
}

// A page's fields one below the other, thirteen to a column, each beside its label; the page of
// the curves is a table of one row per curve, with the choices for all curves below it.
void place(winkit::Dialog_Resource& r, int page, const Page& fields_of) {
    const std::vector<Field>& fields = fields_of.fields;
    // Puts a control on the current page of the tabs; tab pages count from 1, the index page from
    // 0.
    const auto add = [&](winkit::Dialog_Control c) {
        c.tab = Tabs;
        c.page = page + 1;
        r.controls.push_back(std::move(c));
    };
    // Makes the control without its value, which put() fills in once the dialog is open. Only a
    // check box may carry its label as its own text; the other kinds get an empty text here and
    // are named by a heading or a label beside them.
    const auto control_of = [](const Field& f, bool with_text, int row, int column) {
        winkit::Dialog_Control c = winkit::Make_Control(
            f.id, f.kind, f.kind == Kind::Check && with_text ? f.label : std::string(), row,
            column);
        c.items = f.entries;
        if (f.kind == Kind::Integer) {
            c.minimum = f.minimum;
            c.maximum = f.maximum;
        }
        return c;
    };
    if (page == Profiles_Page) {
        const char* headings[] = {"Line colour", "Line style",  "Pitch",       "Marker colour",
                                  "Marker type", "Marker size", "Match colour"};
        for (int k = 0; k < 7; ++k)
            add(winkit::Make_Control(0, Kind::Label, headings[k], 0, k + 1));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const int n = static_cast<int>(i);
            // The first 84 fields are 12 curves of 7. Field 8 is in row 2, column 2, the line
            // style of the second curve; row 0 holds the headings and column 0 the curve numbers.
            if (n < 84) {
                if (n % 7 == 0)
                    add(winkit::Make_Control(0, Kind::Label, std::to_string(n / 7 + 1), n / 7 + 1,
                                             0));
                add(control_of(fields[i], false, n / 7 + 1, n % 7 + 1));
            } else {
                // All line styles, all pitches, all markers: under the columns they set.
                const int columns[] = {2, 3, 5};
                // Fields 84, 85 and 86 go to columns 2, 3 and 5, below line style, pitch and
                // marker type.
                add(control_of(fields[i], false, 13, columns[std::min(n - 84, 2)]));
            }
        }
        add(winkit::Make_Control(0, Kind::Label, "All curves", 13, 0));
        return;
    }
    constexpr int Rows = 13;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        // Each column of fields takes two grid columns, one for labels and one for controls. Field
        // 14 is thus in row 1, with its label in column 2 and its control in column 3.
        const int row = static_cast<int>(i) % Rows, column = 2 * (static_cast<int>(i) / Rows);
        if (f.kind != Kind::Check) add(winkit::Make_Control(0, Kind::Label, f.label, row, column));
        add(control_of(f, true, row, column + 1));
    }
}

// Lays out the tabs, the pages and the buttons, and records the kind of every field on the way. It
// has to run before the dialog opens, since value() looks the kinds up in that record.
winkit::Dialog_Resource resource_of(const std::vector<Page>& pages) {
    winkit::Dialog_Resource r{115, "Preferences", {}};
    auto tabs = winkit::Make_Control(Tabs, Kind::Tabs, "", 0, 0, 1, 4);
    for (const Page& page : pages) tabs.items.push_back(page.title);
    r.controls.push_back(tabs);
    kinds().clear();
    for (std::size_t k = 0; k < pages.size(); ++k) {
        place(r, static_cast<int>(k), pages[k]);
        for (const Field& f : pages[k].fields) kinds()[f.id] = f.kind;
    }
    const std::pair<int, const char*> buttons[] = {{1, "Apply"},
                                                   {2, "Exit"},
                                                   {1076, "Save global preferences"},
                                                   {1321, "Save local pref."},
                                                   {1393, "Load local pref."},
                                                   {1188, "Same color (lines)"},
                                                   {1192, "Same color (markers)"},
                                                   {1506, "Palette A"}};
    // Eight buttons in two rows of four, below the tabs in row 0.
    for (int k = 0; k < 8; ++k)
        r.controls.push_back(winkit::Make_Control(buttons[k].first, Kind::Button, buttons[k].second,
                                                  1 + k / 4, k % 4));
    return r;
}

// Puts the pages' values into the open dialog.
void put(const std::vector<Page>& pages) {
    for (const Page& page : pages)
        for (const Field& f : page.fields) {
            switch (f.kind) {
                case Kind::Edit:
                case Kind::Label:
                    winkit::Dlg_Put_Text(f.id, f.text);
                    break;
                case Kind::Check:
                    winkit::Dlg_Put_Check(f.id, f.checked);
                    break;
                case Kind::Combo:
                    winkit::Dlg_Put_Combo(f.id, f.value);
                    break;
                // Integers and colours both travel as a plain integer.
                default:
                    winkit::Dlg_Put_Integer(f.id, f.value);
                    break;
            }
            winkit::Dlg_Enable(f.id, f.enabled);
        }
}

// What a control of the open dialog holds: a choice's entry, a number or a colour.
int value(int id) {
    return kinds()[id] == Kind::Combo ? winkit::Dlg_Get_Combo(id) : winkit::Dlg_Get_Integer(id);
}

// Copies the controls into the shared preferences record and then redraws from it; it writes no
// file. It undoes the conversions made by pages_of, so a change to an offset or factor in one
// needs its counterpart in the other.
void apply() {
    Plot_Preferences& p = Pref();
    const auto v = value;
    const auto t = [](int id) { return winkit::Dlg_Get_Text(id); };
    const auto on = [](int id) { return winkit::Dlg_Get_Check(id); };
    for (int k = 0; k < 12; ++k) {
        Curve_Style& c = p.Curve[static_cast<std::size_t>(k + 1)];
        const int* id = Curve_Controls[k];
        c.Line_Colour = v(id[0]);
        // Entry 1, -None-, goes back to -1 and entry 2, Solid, to 0.
        c.Line_Style = v(id[1]) - 2;
        c.Line_Pitch = v(id[2]);
        c.Match_Colour = on(id[6]);
        // With match on, the marker takes the line colour just read, whatever its disabled control
        // shows. The line colour and the check box must therefore be read first.
        c.Marker_Colour = c.Match_Colour ? c.Line_Colour : v(id[3]);
        c.Marker_Type = v(id[4]);
        c.Marker_Size = v(id[5]);
    }
    p.Title_Multi = t(1283);
    // An empty single title is stored as one blank.
    p.Title_Single = t(1301).empty() ? " " : t(1301);
    p.G2D_Background = v(1059);
    p.G2D_Foreground = v(1060);
    // The braces fill the members in their order of declaration: colour, position, font, style,
    // size. The calls must keep that order, which is not the order of the control numbers.
    p.G2D_Text[1] = {v(1078), v(1080), v(1079), v(1081), v(1088)};
    p.G2D_Text[2] = {v(1084), v(1085), v(1086), v(1087), v(1296)};
    p.G2D_Text[3] = {v(1090), v(1091), v(1092), v(1093), v(1298)};
    // The legend has no colour control on its page, so its colour is stored as 0.
    p.G2D_Text[4] = {0, v(1302), v(1303), v(1295), v(1297)};
    // The format is not on the page, so the present one is carried over into the new setting.
    p.G2D_Scale[1] = {p.G2D_Scale[1].Format, v(1096), v(1294), v(1099), v(1100)};
    p.G2D_Scale[2] = {p.G2D_Scale[2].Format, v(1102), v(1104), v(1105), v(1304)};
    p.PRF_Calc_Marker_Type = v(1244);
    p.PRF_Calc_Marker_Size = v(1194);
    p.PRF_Diff_Marker_Type = v(1247);
    p.PRF_Diff_Marker_Size = v(1245);
    p.PRF_Calc_Colour = v(1255);
    p.PRF_Diff_Colour = v(1254);
    p.PRF_Refl_Colour = v(1256);
    p.PRF_Calc_Line_Style = v(1243) - 1;
    p.PRF_Diff_Line_Style = v(1249) - 1;
    p.PRF_Calc_Pitch = v(1242);
    p.PRF_Diff_Pitch = v(1248);
    p.PRF_Refl_Pitch = v(1253);
    p.PRF_Live_Reflections = on(1260);
    p.Show_Excluded = on(1394);
    p.Excluded_Match = on(1396);
    p.Ignore_Excl_At_Sides = on(1395);
    p.Hide_Negative = on(1397);
    // Depends on the foreground having been stored above: with match on, the regions take the new
    // foreground and not the one from before Apply.
    p.Excluded_Colour = p.Excluded_Match ? p.G2D_Foreground : v(1398);
    p.QV_Background = v(1071);
    p.QV_Foreground = v(1072);
    p.G3D_Title = t(1284);
    p.G3D_Background = v(1074);
    p.Contour_Title = t(1286);
    // Relies on the four controls being numbered in a row, 1277 to 1280, in the order background,
    // foreground, minimum, maximum. The surface colours below do the same from 1065.
    for (int k = 0; k < 4; ++k) p.Contour_Colours[static_cast<std::size_t>(k)] = v(1277 + k);
    p.Contour_Type = v(1281);
    // Entry 1 is stored as 4 levels and entry 5 as 20.
    p.Contour_Granularity = 4 * v(1442);
    // All twenty colours are stored, also those disabled by a smaller granularity, so they are
    // still there when it is raised again.
    for (int l = 0; l < 20; ++l) p.Contour_Palette[static_cast<std::size_t>(l)] = v(Level_Colours + l);
    p.Contour_Levels = v(1484);
    p.Surf_Title = t(1287);
    p.Surf_Type = v(1222);
    for (int k = 0; k < 4; ++k) p.Surf_Colours[static_cast<std::size_t>(k)] = v(1065 + k);
    // The paths and programs whole: one cut at a fixed width names another.
    p.Suite_Path = t(1232);
    p.Engine_Exe = t(1563);
    p.Always_Save_Context = on(1235);
    p.Use_Internal_Editor = on(1236);
    p.Text_Editor = t(1233);
    p.Web_Browser = t(1234);
    p.PDF_Reader = t(1387);
    p.CIF_Viewer = t(1389);
    p.PS_Viewer = t(1391);
    p.Compressor = t(1645);
    p.Console_Prefix = t(1576);
    // The file holds the size in five columns: a value beyond them is refused, not written.
    const int w = v(1701), h = v(1702);
    // A width of 123456 or 50 leaves the earlier width in place, and each of the two sizes is
    // judged on its own.
    if (w >= 100 && w <= 99999) p.MainWin_Width = w;
    if (h >= 100 && h <= 99999) p.MainWin_Height = h;
    if (quarnel::Trimmed(Graph().Graph_Mode) != "graph_2dcontour") {
        Calc_Profiles_Limits();
        Redraw_Graph();
    }
    // The quick view is redrawn only when it is open and its index is at least 1, and then over
    // the limits in Full_View.
    const Quick_View_State& q = Quick_View();
    if (Store().QuickView_Open && q.Index >= 1)
        Draw_Quick_View_Plot(q.Full_View[0], q.Full_View[1], q.Full_View[2], q.Full_View[3]);
}

// Palette A: the level colours of each granularity, levels from 1 up.
std::vector<int> palette_a(int granularity) {
    const std::vector<int> base = {RGB(255, 255, 255), RGB(255, 255, 162), RGB(255, 255, 0),
                                   RGB(212, 255, 0),   RGB(150, 255, 0),   RGB(0, 255, 0),
                                   RGB(0, 192, 64),    RGB(0, 128, 128)};
    std::vector<int> sixteen = base;
    for (int c : {RGB(200, 193, 255), RGB(0, 169, 255), RGB(0, 0, 255), RGB(100, 0, 115),
                  RGB(170, 0, 153), RGB(255, 0, 137), RGB(100, 0, 115), RGB(255, 0, 0)})
        sixteen.push_back(c);
    switch (granularity) {
        case 4: return {RGB(255, 255, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 0, 0)};
        case 8:
            return {RGB(255, 255, 192), RGB(255, 255, 0), RGB(192, 255, 0), RGB(0, 255, 0),
                    RGB(0, 128, 128),   RGB(0, 0, 255),   RGB(128, 0, 128), RGB(255, 0, 0)};
        case 12: {
            std::vector<int> v = base;
            for (int c : {RGB(0, 0, 255), RGB(64, 0, 192), RGB(128, 0, 128), RGB(255, 0, 0)}) v.push_back(c);
            return v;
        }
        case 16: return sixteen;
        case 20: {
            std::vector<int> v(sixteen.begin(), sixteen.begin() + 15);
            for (int c : {RGB(255, 0, 0), RGB(170, 0, 153), RGB(255, 0, 137), RGB(100, 0, 115), RGB(255, 0, 0)})
                v.push_back(c);
            return v;
        }
        default: return {};
    }
}

// The reactions of the pages to a changed choice or check box.
void changed(int id) {
    using winkit::Dlg_Enable;
    using winkit::Dlg_Get_Check;
    for (const int* row : Curve_Controls) {
        // Entry 1 of a curve's line style is -None-, which leaves the pitch without use.
        if (id == row[1]) Dlg_Enable(row[2], value(row[1]) != 1);
        if (id == row[6]) {
            Dlg_Enable(row[3], !Dlg_Get_Check(row[6]));
            // The disabled marker colour shows the line colour as it stands in the dialog, applied
            // or not.
            if (Dlg_Get_Check(row[6])) winkit::Dlg_Put_Integer(row[3], value(row[0]));
        }
    }
    // Entry 1 is the neutral one and asks for nothing. Entry 2, -None-, sets entry 1 in every
    // curve and turns their pitches off; entry 3, Solid, sets entry 2.
    if (id == 1189 && value(1189) > 1) {
        const int style = value(1189);
        for (const int* row : Curve_Controls) {
            winkit::Dlg_Put_Combo(row[1], style - 1);
            Dlg_Enable(row[2], style != 2);
        }
        Dlg_Enable(1190, style != 2);
        // Back to the neutral entry, so that the same style can be chosen again and another call
        // for this control finds nothing to do. It comes last because the steps above work from
        // the chosen entry; the pitch and marker choices below follow the same order, reading
        // their value inside the loop.
        winkit::Dlg_Put_Combo(1189, 1);
    }
    if (id == 1190 && value(1190) > 1) {
        for (const int* row : Curve_Controls) winkit::Dlg_Put_Combo(row[2], value(1190) - 1);
        winkit::Dlg_Put_Combo(1190, 1);
    }
    if (id == 1193 && value(1193) > 1) {
        for (const int* row : Curve_Controls) winkit::Dlg_Put_Combo(row[4], value(1193) - 1);
        winkit::Dlg_Put_Combo(1193, 1);
    }
    if (id == 1396) {
        Dlg_Enable(1398, !Dlg_Get_Check(1396));
        // The colour comes from the foreground control on the Graphic 2D page, so it can be one
        // that is not applied yet.
        if (Dlg_Get_Check(1396)) winkit::Dlg_Put_Integer(1398, value(1060));
    }
    // Follows the granularity at once: entry 2 leaves levels 1 to 8 enabled and disables the other
    // twelve.
    if (id == 1442)
        for (int l = 0; l < 20; ++l) Dlg_Enable(Level_Colours + l, l < 4 * value(1442));
}

// "Same color" of the lines and of the markers, and "Palette A".
void page_button(int id) {
    if (id == 1188) {
        // The first curve's line colour goes to all twelve, and also to the marker colour of each
        // curve that matches its line.
        const int colour = value(Curve_Controls[0][0]);
        for (const int* row : Curve_Controls) {
            winkit::Dlg_Put_Integer(row[0], colour);
            if (winkit::Dlg_Get_Check(row[6])) winkit::Dlg_Put_Integer(row[3], colour);
        }
    } else if (id == 1192) {
        // Markers that match their line keep that colour, and the others take the marker colour of
        // the first curve. The first row is let through in either case, where it merely gets its
        // own colour back.
        const int colour = value(Curve_Controls[0][3]);
        for (const int* row : Curve_Controls)
            if (row == Curve_Controls[0] || !winkit::Dlg_Get_Check(row[6]))
                winkit::Dlg_Put_Integer(row[3], colour);
    } else if (id == 1506) {
        // The palette is sized by the granularity chosen in the dialog, so colours beyond its
        // levels stay as they are.
        const std::vector<int> colours = palette_a(4 * value(1442));
        for (std::size_t l = 0; l < colours.size(); ++l)
            winkit::Dlg_Put_Integer(Level_Colours + static_cast<int>(l), colours[l]);
    }
}

// Replaces the shared record with the preferences file of the current directory, refills the pages
// and redraws the graph. Page edits that were not applied are lost. Without the file, the record,
// the pages and the graph stay as they were.
void load_local() {
    namespace fs = std::filesystem;
    // With the error code passed in, these calls report a failure through it and do not throw; a
    // path that cannot be examined counts as not found.
    std::error_code ec;
    const fs::path file = fs::current_path(ec) / Setup().Preferences_File;
    if (!fs::exists(file, ec)) {
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1,
                            "ERROR: Local preferences file not found", "Loading preferences file");
        return;
    }
    std::string message;
    if (!Read_Preferences(file.string(), message)) {
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Stop, 1,
                            "ERROR: Reading local preferences file." + std::string(1, CR) +
                                std::string(quarnel::Trimmed(message)) +
                                "The preferences default will be restore",
                            "Loading preferences file");
        // A failed read may have left the record partly changed, so it is set to the defaults
        // before the pages are filled from it.
        Set_Default_Preferences();
    }
    // The pages show what was read; the page in sight and the pages switched off stay.
    put(pages_of(Pref()));
    Redraw_Graph();
}

}  // namespace

// Gives an index from 0 into the pages of pages_of. An open quick view comes before the graph's
// mode; for single and multi plots a loaded PRF leads to its own page, 5, and otherwise to Graphic
// 2D, 1. A mode not listed here opens the Environment page.
int Preferences_First_Page(bool quick_view_open) {
    if (quick_view_open) return 6;
    const std::string mode(quarnel::Trimmed(Graph().Graph_Mode));
    if (mode == "none") return 0;
    if (mode == "single" || mode == "multi") return Store().PRF_Loaded ? 5 : 1;
    if (mode == "graph2dcontour" || mode == "graph_2dcontour") return 7;
    if (mode == "graph3d") return 2;
    if (mode == "graph3dsurf") return 3;
    return 0;
}

// The dialog works on its own copy of the values: pages_of reads the record, put fills the
// controls, changed and page_button alter them, and only apply brings them back. Leaving by Exit
// therefore keeps what was last applied or loaded and drops later edits.
void Edit_Preferences() {
    const std::vector<Page> pages = pages_of(Pref());
    const std::string mode(quarnel::Trimmed(Graph().Graph_Mode));
    const bool no_profiles = mode == "graph2dcontour" || mode == "graph_2dcontour" ||
                             mode == "graph3d" || mode == "graph3dsurf";
    winkit::Dialog_Handlers h;
    // The handler holds pages by reference, so pages must live until Run_Dialog returns.
    h.opened = [&pages, no_profiles] {
        put(pages);
        if (no_profiles) {
            // Tabs count from 1, so these two are Profiles Data and Profile PRF, at index 4 and 5.
            winkit::Dlg_Enable_Tab(Tabs, Profiles_Page + 1, false);
            winkit::Dlg_Enable_Tab(Tabs, Profiles_Page + 2, false);
        }
        // In the modes that disable those two tabs the first page is 2, 3, 6 or 7, so the dialog
        // does not open on a disabled tab.
        winkit::Dlg_Put_Tab(Tabs, Preferences_First_Page(Store().QuickView_Open) + 1);
    };
    h.changed = changed;
    // Returning true ends the dialog and false keeps it open, so every button but Exit leaves the
    // user on the pages.
    h.button = [](int button) {
        std::string message;
        switch (button) {
            case 2:
                return true;  // Exit
            case 1:
                apply();
                break;
            // Both save buttons share this branch and differ in the target named to
            // Write_Preferences. apply is not called here, so edits on the pages reach the record
            // only if Apply was pressed before.
            case 1076:
            case 1321:
                if (!Write_Preferences(button == 1076 ? "global" : "local", message))
                    quarnel::Report_Error("Trouble saving preferences! Check file!");
                break;
            case 1393:
                load_local();
                break;
            default:
                page_button(button);
                break;
        }
        return false;
    };
    winkit::Run_Dialog(resource_of(pages), std::move(h));
}

}  // namespace tervisk
