// The directives of a densica run: the map-synthesis input file (.inp) on unit 21.
#include <cmath>
#include <limits>

#include "densica.h"
#include "densica_text.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"

namespace densica {

namespace rt = quarnel::runtime;
using namespace text;

namespace {

// What the reading loop does after a directive: Go_On takes the next line, End and Failed leave
// the loop but still run the steps after it, and Failed_At_Once returns from the reader without
// them.
enum class Outcome { Go_On, End, Failed, Failed_At_Once };

// One line of the file, read whole; false at the end of the file or on a read error (`failed`
// then tells which). A line beyond the keyword lines' limit is refused here, with its number.
bool Next_Line(std::string& line, bool& failed) {
    // Cleared on entry, so that false with this flag unset can mean nothing but the end of the
    // file.
    failed = false;
    const int status = rt::Read_Line(Input_Unit, line);
    if (status == rt::IO_End) return false;
    // A read error is passed on without a message; the caller writes its own. The two refusals
    // below have already reported through Fail, which is why the reading loop looks at the stop
    // flag before it adds a message.
    if (status != rt::IO_OK) {
        failed = true;
        return false;
    }
    // Counted here, in the one place where lines are read, so the matrix rows that Tran takes for
    // itself are counted as well and later messages keep the right number.
    ++State.Input_Line;
    if (line.size() > quarnel::frontend::Keyword_Line_Limit) {
        Fail(quarnel::frontend::Overlong_Line_Text(State.Input_File, State.Input_Line));
        failed = true;
        return false;
    }
    if (const std::string fault =
            quarnel::frontend::Blank_Separators(line, State.Input_File, State.Input_Line);
        !fault.empty()) {
        Fail(fault);
        failed = true;
        return false;
    }
    return true;
}

// The directives whose words are checked as numbers. Titles, space-group symbols, map kinds,
// column names and file names are left out, since a word in them may look like a damaged number
// and be correct. The line must already be in lower case; its first four characters decide.
bool Numeric_Directive(const std::string& work) {
    const std::string key = Padded(work, 4);
    return key == "cell" || key == "f000" || key == "atom" || key == "tran" || key == "refl" ||
           key == "grid" || key == "scan" || key == "list";
}

// Every number of a numeric directive is a finite one: a map, a cell or a limit of infinities
// or of no number would run on without meaning.
bool Finite_Numbers(const std::string& work) {
    // Runs before the directive is carried out, so a line refused here has changed nothing in the
    // run state.
    if (!Numeric_Directive(work)) return true;
    const std::string word = Non_Finite_Word(work);
    if (word.empty()) return true;
    Fail("Not a finite number: " + word);
    return false;
}

// Every word of a numeric directive that begins as a number does (a digit, a sign, a point) is
// one read whole: a damaged number (1e, 0x10, 1,5) ends the directive's numbers where it stands
// and would leave the rest unread once the directive has what it needs.
bool Numbers_Read_Whole(const std::string& work) {
    if (!Numeric_Directive(work)) return true;
    // The walk goes over a copy, word by word, up to a comment that begins with "!". In "list dist
    // 1.0 2.5 1e" the directive is satisfied with its two distances, and the 1e is caught here.
    // Words such as "dist" do not begin as numbers and pass.
    std::string rest = work;
    for (std::string w = Cut_Word(rest); !w.empty() && w[0] != '!'; w = Cut_Word(rest))
        if (quarnel::frontend::Begins_As_Number(w) &&
            !quarnel::Is_Number(w, quarnel::Getnum_Grammar)) {
            Fail("A word that is not a number: " + w);
            return false;
        }
    return true;
}

// Reports and gives the matching outcome in one step, so that a directive can return straight from
// the test that failed.
Outcome Failure(std::string_view message) {
    Fail(message);
    return Outcome::Failed;
}

// Whether the structure file the run writes holds the cell whole: its edges and angles, the
// rows of its inverse matrix and the Cartesian coordinates of its points (an atom's, reduced to
// the cell), each in the fixed fields of the format; and whether its metric has finite values.
bool Cell_Fits_Structure_File(const quarnel::Cell_Type& cell) {
    // A volume that is not a number fails the finite test, and a zero or negative one the second;
    // either would spoil the values that are derived from the cell.
    if (!(std::isfinite(cell.Volume) && cell.Volume > 0.0f && std::isfinite(cell.Rec_Volume)))
        return false;
    if (!rt::Fields_Hold("(3f9.3,3f7.2)", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                         cell.Angles(1), cell.Angles(2), cell.Angles(3)))
        return false;
    for (int r = 1; r <= 3; ++r) {
        // The largest and the smallest Cartesian coordinate of a point of the cell.
        float high = 0.0f, low = 0.0f;
        // Fractional coordinates in the cell run from 0 to 1, so the extremes of a Cartesian
        // coordinate are reached at corners: the sum of the row's positive terms and the sum of
        // its negative ones. A row of 10, -5, 0 gives 10 and -5, and both have to fit f8.3.
        for (int j = 1; j <= 3; ++j) {
            if (!std::isfinite(cell.Rec_Lengths(j)) ||
                !rt::Fields_Hold("(f10.6)", cell.Orth_Cr_cel(r, j)))
                return false;
            (cell.Cr_Orth_cel(r, j) > 0.0f ? high : low) += cell.Cr_Orth_cel(r, j);
        }
        if (!rt::Fields_Hold("(2f8.3)", high, low)) return false;
    }
    return true;
}

// The text comes from the lower-case copy of the line, so the title is kept in lower case. A bare
// directive gets the default title, and a longer text is cut to 80 characters.
Outcome Titl(std::string work) {
    Cut_Word(work);
    const std::string rest(quarnel::Trimmed_Both(work));
    State.Title = rest.empty() ? " !****  Fourier Maps Calculations Program ****!" : rest;
    if (State.Title.size() > 80) State.Title.resize(80);
    State.Titl_Given = true;
    return Outcome::Go_On;
}

// Exactly six numbers are taken, three edges and then three angles. The cell counts as given only
// after the metric and the field widths have both passed.
Outcome Cell(std::string work) {
    Cut_Word(work);
    const std::vector<float> v = Numbers(work);
    if (v.size() != 6) return Failure("Cell Parameters in Input File");
    // The library reports through a flag that outlives the call; without clearing it, an earlier
    // error would be taken for one of this cell.
    quarnel::Clear_Metrics_Error();
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{v[0], v[1], v[2]}},
                                quarnel::Vec3{{v[3], v[4], v[5]}}, State.Cell);
    if (quarnel::Metrics_Error) return Failure(quarnel::Metrics_Error_Text);
    if (!Cell_Fits_Structure_File(State.Cell))
        return Failure(
            "Cell Parameters in Input File: a cell whose metric has no finite value, or beyond "
            "what the structure file (.pdb) writes (edges to 99999.999, angles to 9999.99, its "
            "inverse matrix and the Cartesian coordinates of the cell's points in f10.6 and "
            "f8.3)");
    State.Cell_Given = true;
    return Outcome::Go_On;
}

Outcome F000(std::string work) {
    Cut_Word(work);
    // The count of words before "!" is compared with the count of numbers read. "f000 120 !
    // electrons" has one of each and passes; "f000 x 120" has two words but no number before the
    // x, and is refused.
    const std::vector<float> v = Numbers(work);
    // A word among the values (a comment after "!" aside) would stop the numbers there and
    // leave F000 at 0 without a word.
    if (v.size() > 2 || static_cast<int>(v.size()) < Word_Count(work.substr(0, work.find('!'))))
        return Failure("F000 Parameters in Input File");
    // F000 (the electrons of the cell) and the scale are any finite numbers: the listing
    // writes them whole.
    for (const float x : v)
        if (!std::isfinite(x)) return Failure("F000 Parameters in Input File: a value not finite");
    // F000 is set anew by each such directive, to 0 when it has no value; the scale changes only
    // when a second number is there.
    State.F000 = v.empty() ? 0.0f : v[0];
    if (v.size() == 2) State.Scale = v[1];
    State.F000_Line = State.Input_Line;
    return Outcome::Go_On;
}

Outcome Spgr(std::string work) {
    Cut_Word(work);
    // The first 12 characters count, runs of blanks as one: a symbol written with a long run of
    // blanks between its words is taken whole, not cut inside the run.
    State.Symbol = Upper_Case(Padded(quarnel::Single_Blanks(work), 12));
    // Cleared for the same reason as the metric's flag in Cell: the test below must see the
    // outcome of this symbol alone.
    quarnel::Clear_Symmetry_Error();
    quarnel::Set_SpaceGroup(State.Symbol, State.Group);
    if (quarnel::Symmetry_Error) return Failure(quarnel::Symmetry_Error_Text);
    State.Spgr_Given = true;
    return Outcome::Go_On;
}

// Works on the line as typed, so the case of the label survives for the chemical symbol that
// Append_Atom takes from it. The label is cut to four characters.
Outcome Atom(std::string typed) {
    Cut_Word(typed);
    std::string label = Cut_Word(typed);
    if (label.size() > 4) label.resize(4);
    // A label that reads as a number means that the name was left out: in "atom 0.1 0.2 0.3" the
    // first coordinate would otherwise become the label.
    if (!Numbers(label).empty()) return Failure("Name of the atom not found");
    const std::vector<float> v = Numbers(typed);
    if (v.size() < 3) return Failure("Coordinates of the atom are wrong");
    // The fault check reads the first three numbers without looking at how many there are, so it
    // has to follow the count above.
    if (const std::string fault = Position_Fault(v); !fault.empty())
        return Failure("Coordinates of the atom: " + fault);
    State.Atom_Given = true;
    // The result is not used on purpose of the flow here: with a full list the atom is passed over
    // with a message and the reading goes on.
    Append_Atom(label, v, "You have exceeded the maximum number of atoms, skipping...");
    return Outcome::Go_On;
}

// The kind word, and for a Patterson map the type after it, choose the map. The options msf,
// sflist and mem are looked for only with fobs.
Outcome Four(std::string work) {
    Cut_Word(work);
    const std::string rest = work;  // still begins with the kind word
    const std::string kind = Padded(Cut_Word(work), 4);
    if (kind == "fobs") {
        State.Kind = Fourier_Fo;
    } else if (kind == "fcal") {
        State.Kind = Fourier_Fc;
    } else if (kind == "diff") {
        State.Kind = Difference;
    } else if (kind == "patt") {
        const std::string type = Padded(Cut_Word(work), 4);
        if (type == "fosq") {
            State.Kind = Patterson_Fo;
        } else if (type == "fcsq") {
            State.Kind = Patterson_Fc;
        } else {
            return Failure("Patterson type wrong");
        }
    } else if (kind == "aabb" || kind == "user") {
        State.Kind = Coefficients_AB;
    } else {
        return Failure("Fourier Synthesis Type Wrong");
    }
    // The options are cleared before they are read, so a later directive replaces an earlier one
    // whole and leaves none of its options behind.
    State.Four_Given = true;
    State.Signed_Fo = State.SF_List = State.Mem_Import = false;
    if (State.Kind != Fourier_Fo) return Outcome::Go_On;
    State.Signed_Fo = rest.find("msf") != std::string::npos;
    State.SF_List = rest.find("sflist") != std::string::npos;
    // Whatever follows "mem" is the name of the density file, so this option has to come last:
    // "four fobs sflist mem map.den" gives "map.den". The file must exist already at this point.
    if (const std::size_t mem = rest.find("mem"); mem != std::string::npos) {
        State.Mem_Import = true;
        State.Density_File = std::string(quarnel::Trimmed_Both(rest.substr(mem + 3)));
        if (!rt::File_Exists(State.Density_File))
            return Failure("File with Maximum Entropy Density doesn't exist!");
    }
    return Outcome::Go_On;
}

// The matrix can be written in three ways: nine numbers on the directive's line, three there and
// two more lines of three, or none there and three lines. Without the word "matr" the directive is
// only marked as given and U is left alone.
Outcome Tran(std::string work) {
    Cut_Word(work);
    State.Tran_Given = true;
    if (Padded(work, 4) != "matr") return Outcome::Go_On;
    Cut_Word(work);
    const std::vector<float> v = Numbers(work);
    int rows_read = 0;
    if (v.size() == 9) {
        // The nine numbers go in row by row: the sixth, i = 5, lands in row 1 and column 2,
        // counted from 0.
        for (int i = 0; i < 9; ++i) State.U[i / 3][i % 3] = v[i];
        return Outcome::Go_On;
    }
    if (v.size() == 3) {
        for (int j = 0; j < 3; ++j) State.U[0][j] = v[j];
        rows_read = 1;
    } else if (!v.empty()) {
        return Failure("In U transformation matrix");
    }
    // The remaining rows are taken from the input file itself, so the reading loop resumes after
    // the matrix. A blank or comment line is not passed over here: it does not hold three numbers
    // and is refused, as is a file that ends inside the matrix.
    for (int i = rows_read; i < 3; ++i) {
        std::string line;
        bool failed = false;
        if (!Next_Line(line, failed)) return Failure("Reading the Matrix...");
        const std::vector<float> row = Numbers(std::string(quarnel::Trimmed_Left(line)));
        if (row.size() != 3) return Failure("Invalid format for transformation U matrix");
        for (int j = 0; j < 3; ++j) State.U[i][j] = row[j];
    }
    return Outcome::Go_On;
}

// One limit is set for each directive, and several directives add up: smin on one line and smax on
// another give both ends. The range form accepts its two values in either order.
Outcome Refl(std::string work) {
    Cut_Word(work);
    const std::string sub = Padded(work, 4);
    Cut_Word(work);
    const std::vector<float> v = Numbers(work);
    Densica_State& s = State;
    if (sub == "sran") {
        if (v.size() != 2) return Failure("You must write the values for (Smax-Smin) range");
        s.Smin = std::min(v[0], v[1]);
        s.Smax = std::max(v[0], v[1]);
        s.Smin_Given = s.Smax_Given = true;
    } else if (sub == "smax") {
        if (v.size() != 1) return Failure("Write the value for Smax");
        s.Smax = v[0];
        s.Smax_Given = true;
    } else if (sub == "smin") {
        if (v.size() != 1) return Failure("Write the value for Smin");
        s.Smin = v[0];
        s.Smin_Given = true;
    } else if (sub == "sigm") {
        if (v.size() != 1) return Failure("Write the value for Sigma");
        s.Sigma_Factor = v[0];
    } else {
        return Failure("In reflections limits");
    }
    s.Refl_Given = true;
    return Outcome::Go_On;
}

Outcome Grid(std::string work) {
    Cut_Word(work);
    quarnel::Array<float, 1> reals(20);
    quarnel::Array<int, 1> integers(20);
    int n = 0;
    quarnel::GETNUM(work, reals, integers, n);
    if (n != 3) return Failure("In Grid values");
    // The same words are returned as reals and as integers, both counted from 1. A difference
    // between the two shows a fraction: 64.5 cannot equal any whole number, while 64.0 passes.
    for (int i = 1; i <= 3; ++i)
        if (reals(i) != static_cast<float>(integers(i)))
            return Failure("In Grid values: a grid is a whole number of divisions");
    // The limits are tested on the reals, which can hold a request too large for an int. The lower
    // one only keeps the value within an int, so zero and negative requests are stored as they
    // are.
    for (int i = 0; i < 3; ++i)
        if (reals(i + 1) > static_cast<float>(Max_Grid_Axis) ||
            reals(i + 1) <= static_cast<float>(std::numeric_limits<int>::min()))
            return Failure("In Grid values: the largest grid along an axis is " +
                           std::to_string(Max_Grid_Axis));
    for (int i = 0; i < 3; ++i) State.Grid_Request[i] = integers(i + 1);
    State.Grid_Given = true;
    return Outcome::Go_On;
}

// The place of a word gives the column number: "form h k l fobs sigma" sets h, k, l, fo and si to
// 1, 2, 3, 4 and 5 and leaves the others at 0, absent.
Outcome Form(std::string work) {
    Cut_Word(work);
    quarnel::Array<std::string, 1> words(15);
    int n = 0;
    quarnel::Split_Into_Words(work, words, n);
    if (n == 0) {
        Fail("You are using an incorrect format for reading data...");
        return Outcome::Failed_At_Once;
    }
    Column_Layout c;
    for (int i = 1; i <= n; ++i) {
        // Two characters decide, with a blank after a single letter, so "fobs" and "fo" are the
        // same column but "h" is not matched by a longer word such as "hx".
        const std::string w = Padded(Padded(words(i), 5), 2);
        int* column = w == "h "   ? &c.h
                      : w == "k " ? &c.k
                      : w == "l " ? &c.l
                      : w == "fo" ? &c.fo
                      : w == "fc" ? &c.fc
                      : w == "si" ? &c.si
                      : w == "ph" ? &c.ph
                      : w == "a " ? &c.a
                      : w == "b " ? &c.b
                                  : nullptr;
        // An unknown word is refused and not passed over, since a mistaken column name would leave
        // its quantity unread.
        if (column == nullptr) {
            Fail("In the format instructions");
            return Outcome::Failed_At_Once;
        }
        *column = i;
    }
    // The layout is built apart and stored only when the whole line is understood, so a refused
    // line leaves the earlier columns untouched.
    State.Columns = c;
    State.Form_Given = true;
    return Outcome::Go_On;
}

// On success the unit stays open at its first line, which is how the file named by a directive is
// ready for the stage that reads it.
bool Open_For_Reading(int unit, const std::string& name) {
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    in.position = rt::File_Position::Rewind;
    return rt::File_Exists(name) && rt::Open_Unit(unit, name, in) == rt::IO_OK;
}

// The two copies of the line are cut in step: the lower-case one gives the kind of file, the typed
// one the name, whose case matters on many systems.
Outcome File(std::string work, std::string typed) {
    Cut_Word(work);
    Cut_Word(typed);
    const std::string sub = Padded(Cut_Word(work), 4);
    Cut_Word(typed);
    const std::string name(quarnel::Trimmed_Both(typed));
    Densica_State& s = State;
    if (sub == "bin ") {
        s.Binary_Requested = true;
        s.Binary_Line = s.Input_Line;
        // A name without an extension gets one, so "file bin Map1" gives "Map1.bin". Without a
        // name the one already in the run state is kept.
        if (!name.empty())
            s.Binary_File = quarnel::frontend::File_Extension(name).empty() ? name + ".bin" : name;
    } else if (sub == "fou ") {
        if (!name.empty()) {
            if (!Open_For_Reading(Reflection_Unit, name))
                return Failure("Opening the HKL - F's Data File: " + name);
            s.Reflection_File = name;
        }
        // Without a name the unit is not opened here, and the flag records that the directive gave
        // none.
        s.Reflection_Name_Given = !name.empty();
        // The state joins the two requests in whichever order they come: after an atom file (2) a
        // reflection file makes it 3, otherwise it is 1. The atom branch mirrors this.
        s.File_State = s.File_State == 2 || s.File_State == 3 ? 3 : 1;
    } else if (sub == "atom") {
        if (!name.empty()) {
            if (s.Atom_Given) return Failure("Atom command incompatible with atoms file");
            if (!Open_For_Reading(Atom_Unit, name))
                return Failure("Opening the ATM Data File: " + name);
            s.Atom_File = name;
        }
        s.File_State = s.File_State == 1 || s.File_State == 3 ? 3 : 2;
    } else {
        return Failure("In File command...");
    }
    return Outcome::Go_On;
}

Outcome Scan(std::string work) {
    Cut_Word(work);
    quarnel::Array<float, 1> reals(20);
    quarnel::Array<int, 1> integers(20);
    int n = 0;
    quarnel::GETNUM(work, reals, integers, n);
    if (n != 1) return Failure("You need indicate the number of peaks to found...");
    // As in Grid, the real and the integer reading must agree. The range is then tested on the
    // real, so a huge number is refused before its integer form is used.
    if (reals(1) != static_cast<float>(integers(1)))
        return Failure("The number of peaks to find is a whole number");
    if (reals(1) < 1.0f) return Failure("Number of peaks to found is zero");
    if (reals(1) > static_cast<float>(Max_Peaks))
        return Failure(
            "The number of peaks to find is larger than the largest the program can "
            "hold: " +
            std::to_string(Max_Peaks));
    State.Peaks_Wanted = integers(1);
    State.Scan = true;
    return Outcome::Go_On;
}

// The two kinds of list join as the file states do: atoms after distances, or the reverse, give 3,
// and repeating one of them changes nothing.
Outcome List(std::string work) {
    Cut_Word(work);
    const std::string sub = Padded(Cut_Word(work), 4);
    Densica_State& s = State;
    if (sub == "atom") {
        s.List_State = s.List_State <= 1 ? 1 : 3;
    } else if (sub == "dist") {
        s.List_State = s.List_State == 0 || s.List_State == 2 ? 2 : 3;
        const std::vector<float> v = Numbers(work);
        // A single number could be either limit, so it is refused. None keeps the limits in force,
        // two set them in either order, and a third sets Dangl.
        if (v.size() == 1) return Failure("In List Dist values");
        if (v.size() >= 2) {
            s.Dmin = std::min(v[0], v[1]);
            s.Dmax = std::max(v[0], v[1]);
        }
        if (v.size() == 3) s.Dangl = v[2];
    } else {
        return Failure("In List command...");
    }
    return Outcome::Go_On;
}

// The first four characters of the lower-case copy choose the directive, so longer spellings are
// accepted. "end " includes a blank: "end" alone matches after padding, but "ending" does not.
// Atom and File also need the typed line, for labels and names.
Outcome Command(const std::string& typed, const std::string& work) {
    const std::string key = Padded(work, 4);
    if (key == "end ") return Outcome::End;
    if (key == "titl") return Titl(work);
    if (key == "cell") return Cell(work);
    if (key == "f000") return F000(work);
    if (key == "spgr") return Spgr(work);
    if (key == "atom") return Atom(typed);
    if (key == "four") return Four(work);
    if (key == "tran") return Tran(work);
    if (key == "refl") return Refl(work);
    if (key == "grid") return Grid(work);
    if (key == "form") return Form(work);
    if (key == "file") return File(work, typed);
    if (key == "scan") return Scan(work);
    if (key == "list") return List(work);
    return Failure("Unknown command name: " + key);
}

// Every atom's site multiplicity, and an occupancy that was not given taken as the site's
// share of the general position.
void Set_Atom_Multiplicities() {
    const auto& group = State.Group;
    // The multiplicity is the divisor below, so a group that has none leaves the atoms as they
    // were read.
    if (group.Multiplicity <= 0) return;
    for (int i = 1; i <= State.Atoms.Atom_Count; ++i) {
        quarnel::Atom_Record& a = State.Atoms.Atoms(i);
        a.Mult = quarnel::Calc_Site_Multiplicity(a.Position, group);
        // Append_Atom stores 0 for an atom typed with three numbers, and that is what this test
        // finds; a typed occupancy of 0 is treated the same. A site of multiplicity 4 in a group
        // of multiplicity 8 gets 0.5.
        if (a.Occ <= 1.0e-7f)
            a.Occ = static_cast<float>(a.Mult) / static_cast<float>(group.Multiplicity);
    }
}

}  // namespace

// The numbers are read without a check on their count, so the caller must have made sure of at
// least three, as Atom does.
bool Append_Atom(const std::string& label, const std::vector<float>& v,
                 std::string_view full_message) {
    auto& list = State.Atoms;
    if (list.Atom_Count >= Max_Atoms) {
        Inform(full_message);
        return false;
    }
    // The count is raised first because the list is numbered from 1. The record is then set to its
    // initial values before the fields are filled; doing that later would wipe them.
    quarnel::Atom_Record& a = list.Atoms(++list.Atom_Count);
    quarnel::Init_Atom_Site(a);
    a.Label = label;
    quarnel::Extract_Chem_Symbol(label, a.Chem_Symbol);
    a.Position = quarnel::Vec3{{v[0], v[1], v[2]}};
    a.Active = true;
    // Zero marks an occupancy that was not given, to be replaced by Set_Atom_Multiplicities once
    // the group is known.
    if (v.size() == 3) a.Occ = 0.0f;
    if (v.size() == 4) a.Occ = v[3];
    return true;
}

namespace {

// The binary file's header holds each file name in a field of its own width, which the map
// viewers read back: a longer name is refused before anything is written, since the header would
// name another file.
bool Binary_Names_Fit() {
    const Densica_State& s = State;
    // Without a binary file the header is never written, and names of any length can be used.
    if (!s.Binary_Requested) return true;
    const std::pair<std::string_view, const std::string*> names[] = {
        {"input", &s.Input_File},
        {"binary", &s.Binary_File},
        {"reflections", &s.Reflection_File},
        {"atom", &s.Atom_File}};
    for (const auto& [field, name] : names) {
        // A name of exactly 150 characters still fits; one of 151 is refused. The check ends at
        // the first name that is too long.
        if (name->size() <= static_cast<std::size_t>(File_Name_Length)) continue;
        Fail("The name of the " + std::string(field) + " file, " + *name + ", is longer than the " +
             std::to_string(File_Name_Length) +
             " characters the binary file's header holds (file " + s.Input_File + ", line " +
             std::to_string(s.Binary_Line) + "): give it a shorter path");
        return false;
    }
    return true;
}

}  // namespace

// Carries out the directives one line at a time, in file order, until "end", the end of the file
// or a failure. Unit 21 must be open. Results go into the shared run state, where the later stages
// find them, and a repeated directive works on what the earlier one left.
void Read_Fourier_Commands() {
    std::string line;
    for (;;) {
        bool failed = false;
        if (!Next_Line(line, failed)) {
            // A refused line has already set the stop flag with its own reason; a plain read error
            // has not, and gets its message here.
            if (failed && !State.Stop) Fail("Reading instructions on Input File");
            break;
        }
        std::string typed(quarnel::Trimmed_Left(line));
        if (typed.empty() || typed.front() == '!') continue;
        // A value written against its directive (f0001.2) is read as if a blank parted them.
        static const char* const valued[] = {"titl", "cell", "f000", "spgr", "atom", "four", "tran",
                                             "refl", "grid", "form", "file", "scan", "list"};
        quarnel::Part_Glued_Keyword(typed, valued);
        // The order of the checks matters: values that are not finite are stopped before the
        // directive can store them, while damaged words are looked for only after it has
        // succeeded, so that its own, more exact message comes first.
        Outcome o = Finite_Numbers(Lower_Case(typed)) ? Command(typed, Lower_Case(typed))
                                                      : Outcome::Failed_At_Once;
        if (o == Outcome::Go_On && !Numbers_Read_Whole(Lower_Case(typed)))
            o = Outcome::Failed_At_Once;
        // The place is added once, here, for whichever directive failed. After a bad matrix row
        // the number is that of the row, while the text quoted is still the tran line.
        if (o == Outcome::Failed || o == Outcome::Failed_At_Once)
            State.Reason += " (file " + State.Input_File + ", line " +
                            std::to_string(State.Input_Line) + ": " +
                            std::string(quarnel::Trimmed_Both(typed)) + ")";
        if (o == Outcome::Failed_At_Once) return;
        if (o != Outcome::Go_On) break;
    }
    // Checked after the loop because the names can come from any line, before or after the one
    // that asks for the binary file. After a failure it is left out, so the first reason stands.
    if (!State.Stop && !Binary_Names_Fit()) return;
    // Done last, since the space group may be given after the atoms and the multiplicities need
    // both.
    Set_Atom_Multiplicities();
}

}  // namespace densica
