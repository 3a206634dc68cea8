/*
 * Builds the symmetry window's reports as plain strings, one function to a report, from the group
 * record or cell passed in, with the caller's line end between lines and a cut at Report_Limit
 * characters. The operator, Wyckoff and orbit reports also go to standard output line by line
 * while they are built, and that output is not cut. The window's state is held here too, but the
 * report functions do not read it: the caller takes the group or cell from State() and passes it
 * in.
 */
#include <algorithm>
#include <cstdio>

#include "crystal/reflection_absences.h"
#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_texts.h"
#include "symora.h"

namespace symora {

namespace rt = quarnel::runtime;
using quarnel::SpaceGroup_Record;

namespace {

// The single state behind State(). A new window resets it by assignment, so references handed out
// earlier still refer to it.
Symmetry_Window_State state;

using quarnel::Trimmed;

// Puts text at column `column` (from 1) of the line, padding with blanks; what stood from there
// on is replaced.
void Place(std::string& line, std::size_t column, std::string_view text) {
    // The resize both pads and cuts: for column 14 the line becomes 13 characters long, whatever
    // it held, and the text starts at the 14th. The column must be at least 1, as the subtraction
    // is unsigned.
    line.resize(column - 1, ' ');
    line += text;
}

void Print(std::string_view line) {
    // Written by length, because a string_view need not end in a NUL.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
}

// The limit counts characters, not lines, so the last line of a long report may end in its middle.
std::string Cut(std::string text) {
    if (text.size() > Report_Limit) text.resize(Report_Limit);
    return text;
}

}  // namespace

Symmetry_Window_State& State() { return state; }

// Blanks at the end of the text so far and of the new line are dropped, while the line's leading
// blanks, which make the indent, stay.
void Append_Line(std::string& text, std::string_view line, std::string_view line_end) {
    text.resize(Trimmed(text).size());
    text += Trimmed(line);
    text += line_end;
}

// How many operators a choice shows, counted from the start of the group's list. With 8 reduced
// operators, No_Centring gives 8 when Centring is 1 and 16 otherwise. Callers cap the result at
// Multiplicity before they index Operator_Texts with it.
int Listed_Operators(const SpaceGroup_Record& group, Operator_Choice choice) {
    switch (choice) {
        case Operator_Choice::Full_List:
            return group.Multiplicity;
        case Operator_Choice::Reduced_Set:
            return group.Num_Reduced_Ops;
        case Operator_Choice::No_Centring:
            return group.Centring == 1 ? group.Num_Reduced_Ops : 2 * group.Num_Reduced_Ops;
    }
    return 0;
}

std::string Group_Setting_Text(const SpaceGroup_Record& group, std::string_view line_end) {
    std::string text = "Setting: " + std::string(quarnel::Trimmed_Both(group.Setting_Type));
    text += line_end;
    text += line_end;
    // The first vector is left out and the rest are numbered from 1: with 4 lattice points,
    // vectors 2 to 4 are listed as # 1 to # 3, and with 1 point none is.
    for (int k = 2; k <= group.Num_Lattice_Points; ++k) {
        std::string fractions;
        quarnel::Format_Fraction_Vector_2Digit(group.Centring_Vectors(k), fractions, 90);
        Append_Line(text,
                    rt::Format_Text("(a,i3,a)", "   Lattice centring vector # ", k - 1, "   ") +
                        std::string(quarnel::Trimmed_Both(fractions)),
                    line_end);
    }
    return Cut(text);
}

std::string Operator_Symbols_Text(const SpaceGroup_Record& group, Operator_Choice choice,
                                  std::string_view line_end) {
    const int n = std::min(Listed_Operators(group, choice), group.Multiplicity);
    std::string text;
    for (int i = 1; i <= n; ++i) {
        const std::string op = group.Operator_Texts(i);
        bool ok = false;
        // An operator that does not read as a generator keeps its own text as the symbol, so its
        // line is still complete.
        std::string symbol = op;
        quarnel::Read_Generator_Text(op, ok);
        if (ok) quarnel::Get_Symmetry_Element_Text(op, symbol, 80);
        // The label takes 6 + 4 + 1 = 11 columns, so two blanks stand before the operator at
        // column 14. The operator has columns 14 to 44, as the second Place cuts the line there.
        std::string line = rt::Format_Text("(a,i4,a)", "SymmOp", i, ":");
        Place(line, 14, Trimmed(op));
        Place(line, 45, "Symbol: " + std::string(quarnel::Trimmed_Both(symbol)));
        Print(line);
        // The line end goes before every line but the first, so this report does not finish with
        // one.
        if (i > 1) text += line_end;
        text += Trimmed(line);
    }
    return Cut(text);
}

std::string Cell_Metrics_Text(const quarnel::Cell_Type& c, std::string_view end) {
    std::string t;
    auto line = [&](const std::string& s) {
        t += s;
        t += end;
    };
    // The edit descriptor is repeated for the three values: "f12.4" gives the format
    // "(a,f12.4,a,f12.4,a,f12.4)".
    auto three = [](const char* l1, const char* l2, const char* l3, const quarnel::Vec3& v,
                    const char* edit) {
        const std::string f = std::string("(a,") + edit + ",a," + edit + ",a," + edit + ")";
        return rt::Format_Text(f, l1, v(1), l2, v(2), l3, v(3));
    };
    // Prints row r of both matrices side by side, 36 + 6 + 36 = 78 columns; the headings above
    // each pair are spaced by hand to suit.
    auto rows = [&](const quarnel::Mat3& left, const char* le, const quarnel::Mat3& right,
                    const char* re) {
        for (int r = 1; r <= 3; ++r)
            line(rt::Format_Text(std::string("(3") + le + ",6x,3" + re + ")", left(r, 1),
                                 left(r, 2), left(r, 3), right(r, 1), right(r, 2), right(r, 3)));
    };
    line(" => Direct cell parameters:");
    line(three("         a = ", "      b = ", "      c = ", c.Lengths, "f12.4"));
    line(three("     alpha = ", "   beta = ", "  gamma = ", c.Angles, "f12.3"));
    line(rt::Format_Text("(a,f12.4)", "                        Direct Cell Volume = ", c.Volume));
    line("");
    line(" => Reciprocal cell parameters:");
    line(three("         a*= ", "      b*= ", "      c*= ", c.Rec_Lengths, "f12.6"));
    line(three("     alpha*= ", "   beta*= ", "  gamma*= ", c.Rec_Angles, "f12.3"));
    line(rt::Format_Text("(a,f12.8)", "                    Reciprocal Cell Volume = ",
                         c.Rec_Volume));
    line("");
    line(" => Direct and Reciprocal Metric Tensors:");
    line("                   GD                                       GR");
    rows(c.GD, "f12.4", c.GR, "f12.6");
    line("");
    // Only the letter A selects the first text; any other value is described as the frame with z
    // along c.
    line(c.Cartesian_Letter == "A"
             ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y"
             : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z");
    line("     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
    line("              Cr_Orth_cel                               Orth_Cr_cel");
    rows(c.Cr_Orth_cel, "f12.4", c.Orth_Cr_cel, "f12.6");
    line("");
    line("     Busing-Levy B-matrix: Hc=B.H            Inverse of the Busing-Levy B-matrix");
    line("                BL_M                                      BL_Minv");
    rows(c.BL_M, "f12.6", c.BL_Minv, "f12.4");
    return Cut(t);
}

std::string Wyckoff_Positions_Text(const SpaceGroup_Record& group, std::string_view end) {
    const quarnel::Wyckoff_Record& w = group.Wyckoff_Info;
    if (w.Num_Sites <= 0) return std::string();
    static constexpr std::string_view Letters = "abcdefghijklmnopqrstuvwxyz";
    std::string text =
        "Special Wyckoff Positions for " + std::string(quarnel::Trimmed_Both(group.HM_Symbol));
    text += end;
    Append_Line(text,
                "    Multp    Site           Representative Coordinates (centring translations "
                "excluded)",
                end);
    // One letter per site: the cap at 26 keeps the substr on Letters below within the alphabet.
    const int sites = std::min(w.Num_Sites, static_cast<int>(Letters.size()));
    // The point texts stand in columns 20 apart, wider where a text of the group would reach
    // the next one (some hold 20 characters and more), so that every text keeps a gap.
    std::size_t step = 20;
    // A first pass over all sites, so that the whole table shares one column step. A longest text
    // of 23 characters gives a step of 25 and columns 30, 55 and 80.
    for (int k = 1; k <= sites; ++k) {
        const quarnel::Wyckoff_Site_Record& site = w.Sites(k);
        const int points = std::clamp(site.Num_Points, 0, quarnel::Max_Site_Points);
        for (int j = 1; j <= points; ++j)
            step = std::max(step, Trimmed(site.Point_Texts(j)).size() + 2);
    }
    // From the last site to the first; site k keeps the k-th letter, as in the Tables.
    for (int k = sites; k >= 1; --k) {
        const quarnel::Wyckoff_Site_Record& site = w.Sites(k);
        Print(rt::Format_Text("(a,i3)", "  Wyck: ", site.Multiplicity));
        const int points = std::clamp(site.Num_Points, 0, quarnel::Max_Site_Points);
        // Three points to a line: 7 points make lines starting at points 1, 4 and 7. Only the
        // first of them carries the multiplicity and the letter.
        for (int first = 1; first <= points; first += 3) {
            std::string line = "    ";
            if (first == 1) {
                line += rt::Format_Text("(i3)", site.Multiplicity);
                Place(line, 15, Letters.substr(static_cast<std::size_t>(k - 1), 1));
            }
            for (int j = 0; j < 3 && first + j <= points; ++j)
                Place(line, 30 + step * static_cast<std::size_t>(j),
                      Trimmed(site.Point_Texts(first + j)));
            Append_Line(text, line, end);
            // The console line swaps the report's indent of four blanks for one of two.
            Print("  " + std::string(Trimmed(line)).substr(4));
        }
    }
    return Cut(text);
}

std::string Extinction_Conditions_Text(const SpaceGroup_Record& group, std::string_view end) {
    int n = 0;
    // The size of this array and the bound of the loop below are the same 100 and must change
    // together.
    quarnel::Array<std::string, 1> lines(100);
    quarnel::List_Extinction_Conditions(group, n, lines);
    std::string text;
    for (int i = 1; i <= std::min(n, 100); ++i) Append_Line(text, lines(i), end);
    return Cut(text);
}

std::string Atom_Orbit_Text(const SpaceGroup_Record& group, const quarnel::Vec3& point,
                            std::string_view end) {
    int mult = 0;
    quarnel::Array<quarnel::Vec3, 1> orbit(192);
    // A group without operators skips the generation; mult then stays 0 and the report is its
    // heading alone. The room of 192 matches the largest general multiplicity of a space group in
    // its conventional cell.
    if (group.Multiplicity > 0) quarnel::Generate_Orbit(point, group, mult, orbit);
    std::string text = "  Equivalent positions of the atom provided in Orbit of an Atom";
    text += end;
    // 61 is the length of the heading without its two leading blanks, so the rule underlines it
    // exactly.
    text += "  " + std::string(61, '=');
    text += end;
    text += end;
    for (int i = 1; i <= std::min(mult, 192); ++i) {
        const quarnel::Vec3& x = orbit(i);
        // A coordinate too wide for its field is written whole, never as asterisks.
        const std::string line =
            rt::Format_Text_Whole("(i3,a,3f10.6)", i, ": ", x(1), x(2), x(3));
        Append_Line(text, line, end);
        Print(line);
    }
    return Cut(text);
}

}  // namespace symora
