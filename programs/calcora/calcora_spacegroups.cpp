// The Space Groups Menu and its options on groups given by a symbol: information, operator
// lists, non-conventional settings, a new basis and origin, Laue class and point group, and
// the tabulation conventions.
#include "calcora.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_expr.h"
#include "numerics/strings_format.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_conventions.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_report.h"
#include "symmetry/symmetry_settings.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::SpaceGroup_Record;

namespace {

// The program name after the given number of blanks, for titles that are centred differently.
std::string Banner(int indent) {
    return std::string(indent, ' ') + "calcora ";
}
// An underline of count signs after some blanks: Rule(3, 5) gives three blanks and five = signs.
std::string Rule(int blanks, int count) {
    return std::string(blanks, ' ') + std::string(count, '=');
}

}  // namespace

void Space_Groups_Menu() {
    while (!Input_Ended) {
        Clear_Screen();
        for (std::string_view line :
             {"     calcora ", " ", "     Space Groups Menu ", " =========================", " ",
              " ", " [0] Back...", " ",
              " [ 1] Space Group Information (Complete information on the Screen)",
              " [ 2] List of the full list of Symmetry Operators (File/Screen)",
              " [ 3] Construct a Space Group from a set of Generators",
              " [ 4] Hall Symbol from a set of Generators", " [ 5] Comparison of Two Space Groups",
              " [ 6] Determination of the Laue class and Point Group",
              " [ 7] Determination of the Symbol for Symmetry Operators",
              " [ 8] Conversions: IT -> Kovalev, Miller&Love, Zack, etc...",
              " [ 9] Non-conventional space groups", " [10] Space Group in a new base and origin",
              " "})
            Write_Line(line);
        // The answer is compared as a whole text, so 1 and 10 cannot be confused. An empty line or
        // 0 returns; an unknown answer draws the menu again.
        const std::string option = Read_Menu_Option();
        if (option.empty() || option == "0") return;
        if (option == "1")
            Show_Space_Group_Info();
        else if (option == "2")
            List_Symmetry_Operators();
        else if (option == "3")
            Build_Group_From_Generators();
        else if (option == "4")
            Hall_Symbol_From_Generators();
        else if (option == "5")
            Compare_Two_Groups();
        else if (option == "6")
            Show_Laue_And_Point_Group();
        else if (option == "7")
            Show_Operator_Symbols();
        else if (option == "8")
            Convert_Group_Conventions();
        else if (option == "9")
            Build_NonConventional_Group();
        else if (option == "10")
            Transform_Group_Basis();
    }
}

void Show_Space_Group_Info() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     Space Groups Information (Complete information on the Screen)",
                         Rule(3, 66), Banner(19));
        // The record is made inside the loop, so a rejected symbol leaves nothing behind for the
        // next try.
        SpaceGroup_Record spg;
        const Group_Answer answer = Read_Space_Group(spg);
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        quarnel::Print_SpaceGroup_Info(spg, std::nullopt, true);
        Write_Line(" ");
        Pause();
    }
}

// The loop repeats only after a rejected group. Once a group is built, one listing goes to the
// screen or the file and the option ends.
void List_Symmetry_Operators() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     List of the full list of Symmetry Operators (File/Screen) ",
                         Rule(1, 66), Banner(14));
        SpaceGroup_Record spg;
        const Group_Answer answer = Read_Space_Group(spg);
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        Write_Line(" ");
        Write_Prompt(" Output on Screen or File ([S]/F)? ");
        std::string where;
        // The result of the read is not needed: an empty answer stands for the default, the
        // screen.
        Read_Answer(where, 20);
        // Upper case and the removal of leading blanks make f, F and file all choose the file. Any
        // other first letter leaves the listing on the screen.
        quarnel::Set_Upper_Case(where);
        where = std::string(quarnel::Trimmed_Left(where, quarnel::Blanks_And_Tabs));
        // The listing below is written through this unit number, so the same code serves the
        // console and the file.
        int unit = rt::Console_Output_Unit;
        if (!where.empty() && where[0] == 'F') {
            rt::Open_Options options;
            // An earlier symoper.dat is replaced, not extended.
            options.status = rt::File_Status::Replace;
            options.action = rt::File_Action::Write;
            if (rt::Open_Unit(1, "symoper.dat", options) != rt::IO_OK) {
                Write_Line(" => The file symoper.dat cannot be written: " + rt::IO_Message);
                Pause();
                return;
            }
            unit = 1;
        }
        rt::Write_Line(unit, " Full list of Symmetry Operators for space group: " + spg.HM_Symbol);
        rt::Write_Line(unit, Rule(1, 60));
        Write_Listing(unit, "(a,i4)", " General Multiplicity: ", spg.Multiplicity);
        rt::Write_Line(unit, "");
        std::string line;
        for (int i = 1; i <= spg.Multiplicity; ++i) {
            std::string text;
            quarnel::Format_Operator_Text(spg.Operators(i).Rotation, spg.Operators(i).Translation,
                                          text, 40);
            while (!text.empty() && text.back() == ' ') text.pop_back();
            std::string entry = Listing_Text("(a,i3,a)", " => SYMM(", i, "): ") + text;
            // Two operators share a line of 39 + 41 = 80 characters. The label takes 9 + 3 + 3 =
            // 15, which leaves 24 for an operator text on the left and 26 on the right; resize
            // pads a shorter entry and cuts a longer one.
            const std::size_t field = (i % 2 == 1) ? 39 : 41;
            entry.resize(field, ' ');
            line += entry;
            // A line goes out when its right half is filled or the operators are used up. With a
            // Multiplicity of 3, operators 1 and 2 share a line and 3 stands alone, padded to 80.
            if (i % 2 == 0 || i == spg.Multiplicity) {
                line.resize(80, ' ');
                rt::Write_Line(unit, line);
                line.clear();
            }
        }
        // An even number of operators ends on a full line, and a blank line of the same width is
        // then added.
        if (spg.Multiplicity % 2 == 0) rt::Write_Line(unit, std::string(80, ' '));
        // A file is closed before leaving, without a pause, as there is no listing on the screen
        // to be read.
        if (unit == 1) {
            rt::Close_Unit(1);
            return;
        }
        Pause();
        return;
    }
}

// Builds a group from typed generators, shows it, then expresses it in another setting with its
// centring vectors and the symbol of each operator. An error at any step returns to the question
// for generators; a finished listing ends the option.
void Build_NonConventional_Group() {
    while (!Input_Ended) {
        Clear_Screen();
        for (std::string_view line :
             {" ", "                  calcora ", " ",
              "                Generation of Non-standard Space Groups     ",
              "     Provided generators should be in string form separated by ';' and",
              " Tranformations in form: m1a+m2b+m3c, m4a+m5b+m6c, m7a+m8b+m9c ; t1,t2,t3"})
            Write_Line(line);
        Write_Line(Rule(1, 74));
        Write_Line(" ");
        Write_Line(" ");
        Write_Prompt(" Give the string with generators: ");
        std::string text;
        if (!Read_Answer(text, 200) || Is_Blank(text)) return;
        quarnel::Array<std::string, 1> gen;
        // The generators typed between semicolons become an array, and n tells how many of them
        // the construction is to use.
        const int n = Split_Generator_List(
            std::string(quarnel::Trimmed_Left(text, quarnel::Blanks_And_Tabs)), 60, 10, gen);
        SpaceGroup_Record spg;
        if (!Build_From_Generators(gen, n, spg)) continue;
        quarnel::Print_SpaceGroup_Info(spg, std::nullopt, true);
        Pause();
        Write_Prompt(" Give the string with setting transformation: ");
        std::string setting;
        Read_Answer(setting, 90);
        // A blank setting is a valid answer, so the end of the input is tested by itself and not
        // through the result of the read.
        if (Input_Ended) return;
        // A blank answer means no change of setting. Writing it as the identity text lets the
        // comparison below handle it together with an identity typed by the user.
        if (Is_Blank(setting)) setting = "a,b,c;0,0,0";
        // Blanks are taken out first so that a, b, c ; 0, 0, 0 is also recognised as the identity.
        // In that case the standard report already shown is the whole answer.
        setting = quarnel::Remove_Blanks(setting);
        if (setting == "a,b,c;0,0,0") {
            Pause();
            return;
        }
        quarnel::Mat3 matrix;
        quarnel::Vec3 origin;
        // The parser reports through a shared flag, which is cleared here so that an error left by
        // earlier text handling is not taken for a bad setting.
        quarnel::Clear_Strings_Error();
        quarnel::Parse_Setting_Transformation(setting, matrix, origin);
        if (quarnel::Strings_Error) {
            Write_Line(quarnel::Strings_Error_Text);
            Pause();
            continue;
        }
        quarnel::NonConv_SpaceGroup_Record spgn;
        quarnel::Setting_Change_NonConv(matrix, origin, spg, spgn);
        if (quarnel::Symmetry_Error) {
            Write_Line(quarnel::Symmetry_Error_Text);
            Pause();
            continue;
        }
        Write_Line(" => Setting: " + spgn.Setting_Type);
        // The first lattice point is left out and the numbering shifted by one: with
        // Num_Lattice_Points at 4, vectors 2 to 4 are listed as 1 to 3. With a single point
        // nothing is printed.
        for (int i = 2; i <= spgn.Num_Lattice_Points; ++i) {
            std::string fractions;
            quarnel::Format_Fraction_Vector_2Digit(spgn.Centring_Vectors(i), fractions, 90);
            while (!fractions.empty() && fractions.back() == ' ') fractions.pop_back();
            Write_Line(Listing_Text("(a,i3,a)", "   Lattice centring vector # ", i - 1, "   ") +
                       fractions);
        }
        for (int i = 1; i <= spgn.Multiplicity; ++i) {
            std::string op = spgn.Operator_Texts(i);
            op.resize(50, ' ');
            bool valid = false;
            std::string symbol;
            quarnel::Read_Generator_Text(op, valid, &symbol);
            // The symbol is derived only from a text that was read back as a valid operator.
            if (valid) quarnel::Get_Symmetry_Element_Text(op, symbol, 90);
            while (!symbol.empty() && symbol.back() == ' ') symbol.pop_back();
            std::string line = Listing_Text("(a,i4,a)", "SymmOp", i, ":  ") + op;
            // The label has 6 + 4 + 3 = 13 characters and the operator 50, together 63; the cut to
            // 61 makes the word Symbol start in column 62 on each line.
            line.resize(61, ' ');
            Write_Line(line + "Symbol: " + symbol);
        }
        Pause();
        return;
    }
}

namespace {

// The first three numbers of the line; those it does not hold are zero.
quarnel::Vec3 Three_Numbers(std::string_view line) {
    // GETNUM fills arrays supplied by the caller, so both get room for 20 numbers although three
    // are used.
    quarnel::Array<float, 1> reals(20);
    quarnel::Array<int, 1> integers(20);
    int count = 0;
    quarnel::GETNUM(line, reals, integers, count);
    quarnel::Vec3 v{};
    // The loop stops at count, so a line with two numbers gives a third component of zero, and a
    // count of zero or less leaves the zero vector. Numbers after the third are ignored.
    for (int i = 1; i <= 3 && i <= count; ++i) v(i) = reals(i);
    return v;
}

}  // namespace

// Asks for a group, the matrix P by rows and an origin, and reports the group in the new basis.
// After a report or a refusal it starts again with the group question; an empty group answer ends
// it.
void Transform_Group_Basis() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     Space Group in a new base and origin", Rule(3, 42), Banner(19));
        SpaceGroup_Record spg;
        const Group_Answer answer = Read_Space_Group(spg, " Space Group (HM/Hall/Num): ", 80);
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        Write_Line(" ");
        Write_Line(" Write the P Matrix (3x3)");
        quarnel::Mat3 p{};
        std::string line;
        for (int i = 1; i <= 3; ++i) {
            if (!Read_Answer(line, 80)) return;
            // Line i fills row i of P. Missing numbers count as zero, so an identity needs 1, then
            // 0 1, then 0 0 1.
            const quarnel::Vec3 row = Three_Numbers(line);
            for (int j = 1; j <= 3; ++j) p(i, j) = row(j);
        }
        Write_Line(" ");
        Write_Line(" Write the new Origin");
        if (!Read_Answer(line, 80)) return;
        const quarnel::Vec3 origin = Three_Numbers(line);
        // The report states the change as a'=..., -> Origin: (...) with each term in a field of
        // a few digits: a term beyond it is refused here rather than listed as asterisks.
        std::string change;
        // The change is written out as text before the transformation is tried. An asterisk marks
        // a number that did not fit its field, so finding one is enough to refuse the input.
        quarnel::Format_Transformation_Text(p, origin, change, "IT");
        if (change.find('*') != std::string::npos) {
            Write_Line(
                " -> Error in the P matrix or the origin: a term too large to be written "
                "... retry!");
            Pause();
            continue;
        }
        quarnel::NonConv_SpaceGroup_Record spgn;
        quarnel::Setting_Change_NonConv(p, origin, spg, spgn, "IT");
        SpaceGroup_Record transformed;
        // The copy into an ordinary record runs only when the change of setting worked. It can
        // raise the same error flag itself, so the flag is tested once more below and one branch
        // covers both steps.
        if (!quarnel::Symmetry_Error) quarnel::Copy_SpgN_To_Spg(spgn, transformed);
        if (quarnel::Symmetry_Error) {
            // The transformed group cannot be shown: say why instead of an empty report.
            Write_Line(quarnel::Symmetry_Error_Text);
        } else {
            quarnel::Print_SpaceGroup_Info(transformed, std::nullopt, true);
        }
        Write_Line(" ");
        Pause();
    }
}

// Puts the Laue class and point group stored in the record beside those derived from the group, so
// that the two can be compared.
void Show_Laue_And_Point_Group() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     Determination of the Laue class and Point Group ", Rule(1, 55),
                         Banner(5));
        SpaceGroup_Record spg;
        const Group_Answer answer = Read_Space_Group(spg);
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Rejected) continue;
        std::string laue, point;
        quarnel::Derive_Laue_And_Point_Group(spg, laue, point);
        Write_Line(" ");
        Write_Line(" ");
        Write_Line("             Table                       Calculated");
        Write_Line("    Laue Group   Point Group       Laue Group   Point Group");
        Write_Line(Rule(3, 57));
        // The names are brought to five characters because the a fields take the length of their
        // text; names of different length would otherwise push the later columns away from their
        // headings.
        Write_Line(Listing_Text("(6x,a,10x,a,13x,a,10x,a)", rt::Sized_Text(spg.Laue_Class, 5),
                                rt::Sized_Text(spg.Point_Group, 5), rt::Sized_Text(laue, 5),
                                rt::Sized_Text(point, 5)));
        Write_Line(" ");
        Pause();
    }
}

// Reads one group, then shows it converted from IT to four other conventions in turn, pausing
// after each.
void Convert_Group_Conventions() {
    quarnel::Load_SpaceGroup_Table();
    // Declared outside the loop because the group is used after it; the loop is left by break once
    // a group is built, and the other ways out return to the menu.
    SpaceGroup_Record spg;
    while (true) {
        if (Input_Ended) return;
        Clear_Screen();
        for (std::string_view line :
             {" ", "     calcora ", " ", "     Conversion of Symmetry Operators of Space Groups",
              "          ONLY CALCULATIONS ON SYMMETRY OPERATORS"})
            Write_Line(line);
        Write_Line(Rule(1, 56));
        Write_Line(" ");
        Write_Line(" ");
        const Group_Answer answer = Read_Space_Group(spg);
        if (answer == Group_Answer::Empty) return;
        if (answer == Group_Answer::Built) break;
    }
    quarnel::Print_SpaceGroup_Info(spg);
    Write_Line(" ");
    Pause();
    for (std::string_view code : {"ML", "KO", "ZA", "BC"}) {
        if (Input_Ended) return;
        Write_Line(" ");
        Write_Line("  IT -> " + std::string(code));
        // Each conversion works on a fresh copy, as the call changes the record it is given.
        // Converting spg itself would make the second code start from the result of the first and
        // no longer from IT.
        SpaceGroup_Record copy = spg;
        std::string applied, inverse;
        // Besides the converted record, the call hands back the transformation used and its
        // inverse as text, which are printed before the report.
        quarnel::Convert_Operator_Convention("IT", code, copy, applied, inverse);
        Write_Line(Listing_Text(
            "(a,a)", "             Applied Transformation: ", rt::Sized_Text(applied, 35)));
        Write_Line(Listing_Text(
            "(a,a)", "  Inverse of Applied Transformation: ", rt::Sized_Text(inverse, 35)));
        quarnel::Print_SpaceGroup_Info(copy);
        Write_Line(" ");
        Pause();
    }
}

}  // namespace calcora
