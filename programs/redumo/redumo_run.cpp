// The run of redumo: command line, control file or dialogue, the order of the stages and the
// end of the run.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <type_traits>

#include "crystal/cell_core.h"
#include "crystal/cell_files.h"
#include "crystal/kvector.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "redumo.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_report.h"

namespace redumo {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

void Listing(std::string_view line) {
    rt::Write_Line(Listing_Unit, line);
}

void Stop(std::string_view message) {
    if (!message.empty()) Console_Line(message);
    throw Run_Stop{};
}

Vec3 Mat_Vec(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

Mat3 Mat_Mul(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return c;
}

Vec3 Rounded(const Vec3& h) {
    return {{std::round(h(1)), std::round(h(2)), std::round(h(3))}};
}

IVec3 Rounded_Int(const Vec3& h) {
    return {{static_cast<int>(std::lround(h(1))), static_cast<int>(std::lround(h(2))),
             static_cast<int>(std::lround(h(3)))}};
}

std::string Dubious_Text(int flag) {
    return flag == 1 ? " <- Dubious reflection" : "";
}

// A keyword line is read whole, so that a value across a column is never read in part; one
// beyond the keyword lines' limit ends the run with its number.
bool Next_Control_Line(int unit, std::string& line) {
    if (rt::Read_Line(unit, line) != rt::IO_OK) return false;
    ++State.Control_Line;
    if (line.size() > quarnel::frontend::Keyword_Line_Limit)
        Stop(quarnel::frontend::Overlong_Line_Text(State.Settings.Control_File_Name,
                                                   State.Control_Line));
    if (const std::string fault = quarnel::frontend::Blank_Separators(
            line, State.Settings.Control_File_Name, State.Control_Line);
        !fault.empty())
        Stop(fault);
    return true;
}

void Warn_Unread_Line(std::string_view line) {
    const std::string warning = quarnel::frontend::Unread_Line_Text(
        State.Settings.Control_File_Name, State.Control_Line, quarnel::frontend::First_Word(line));
    Console_Line(warning);
    State.Unread_Lines.push_back(warning);
}

std::string Control_Place(std::string_view item) {
    return std::string(item) + ", file " + State.Settings.Control_File_Name + ", line " +
           std::to_string(State.Control_Line);
}

void Check_Finite(const float* values, int n, std::string_view where) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) Stop(" => Not a finite number in " + std::string(where));
}

namespace {

std::string From_Column(std::string_view line, std::size_t column) {
    return line.size() >= column ? std::string(line.substr(column - 1)) : std::string();
}

// One answer of the dialogue; the end of the input stops the run.
std::string Answer() {
    std::string line;
    if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK)
        Stop(" => No answer: end of the input reached");
    return line;
}

// Reals of a free-format answer that may run over several lines.
void Answer_Reals(float* values, int n) {
    std::string text;
    for (;;) {
        text += ' ' + Answer();
        // Read the n values at once; too few values ask for another line.
        std::vector<float> tmp(static_cast<std::size_t>(n));
        const int st = fe::Read_Whole_List(text, tmp);
        if (st == rt::IO_OK) {
            for (int i = 0; i < n; ++i) values[i] = tmp[static_cast<std::size_t>(i)];
            Check_Finite(values, n, "the answer " + std::string(quarnel::Trimmed(text)));
            return;
        }
        if (st != rt::IO_End)
            Stop(" => Error reading the answer: " + std::string(quarnel::Trimmed(text)));
    }
}

bool First_Is_Yes(std::string_view answer) {
    return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

void Read_Keyword_Error(std::string_view keyword, std::string_view line) {
    Stop(" => Error reading the value of " + std::string(keyword) + " in file " +
         State.Settings.Control_File_Name + ", line " + std::to_string(State.Control_Line) + ": " +
         std::string(quarnel::Trimmed(line)));
}

// The values of a keyword, each a finite number, read whole: a number after them (a decimal
// comma reads as two) is refused with the line.
template <class V>
void Keyword_Values(std::string_view keyword, std::string_view line, std::size_t column, V& v) {
    // A "/" ends a free-format record, leaving the values after it as they were.
    const std::string values = From_Column(line, column);
    if (values.find('/') != std::string::npos || rt::Read_List(values, v) != rt::IO_OK)
        Read_Keyword_Error(keyword, line);
    if constexpr (std::is_same_v<V, float>)
        Check_Finite(&v, 1, Control_Place(keyword) + ": " + std::string(quarnel::Trimmed(line)));
    else if constexpr (!std::is_same_v<V, int>)
        Check_Finite(v.data(), static_cast<int>(v.size()),
                     Control_Place(keyword) + ": " + std::string(quarnel::Trimmed(line)));
    if (fe::Read_Whole_List(values, v) != rt::IO_OK) Read_Keyword_Error(keyword, line);
}

// A value that has no meaning at or below zero (or below it, `zero_allowed`).
void Check_Positive(std::string_view keyword, std::string_view line, float v, bool zero_allowed) {
    if (v > 0.0f || (zero_allowed && v == 0.0f)) return;
    Stop(" => The value of " + Control_Place(keyword) + " must be " +
         (zero_allowed ? "zero or positive: " : "positive: ") +
         std::string(quarnel::Trimmed(line)));
}

// The second and third lines of the file give the input file and the output code from column
// 7, after their keywords INPFIL and OUTFIL (in any case) and a blank. A line that holds another
// keyword there, numbers or no blank after the keyword (a title line missing, lines swapped, a
// code glued to its keyword by a character no blank is) would name files by whatever stands in
// its columns: it is refused with its line.
void Fixed_Line_Keyword(std::string_view keyword, std::string_view line) {
    const std::string head = quarnel::Upper_Case(line.substr(0, keyword.size()));
    if (head == keyword && (line.size() == keyword.size() || line[keyword.size()] == ' ')) return;
    Stop(" => Line " + std::to_string(State.Control_Line) + " of file " +
         State.Settings.Control_File_Name + " must begin with " + std::string(keyword) +
         " and a blank: " + std::string(quarnel::Trimmed(line)));
}

}  // namespace

void Read_Control_File() {
    Reduction_Settings& s = State.Settings;
    std::string line;
    if (!Next_Control_Line(Control_Unit, line))
        line.clear();
    else
        Fixed_Line_Keyword("INPFIL", line);
    s.Input_File_Name = std::string(quarnel::Trimmed_Both(From_Column(line, 7)));
    Console_Line(" => Name of the input file: " + s.Input_File_Name);
    const bool code_line = Next_Control_Line(Control_Unit, line);
    if (!code_line)
        line.clear();
    else
        Fixed_Line_Keyword("OUTFIL", line);
    s.Output_Code = std::string(quarnel::Trimmed_Both(From_Column(line, 7)));
    // Without a code the outputs would be the hidden files .out, .int and .rej.
    if (s.Output_Code.empty())
        Stop(" => No code of the output files is given, file " + s.Control_File_Name +
             (code_line ? ", line " + std::to_string(State.Control_Line) + ": " +
                              std::string(quarnel::Trimmed(line))
                        : ": it ends before line 3"));
    Console_Line(" => Code of the output file: " + s.Output_Code);

    // The keywords that take values, each of which may have its first value written against it
    // (WARN0.25): read as if a blank parted them.
    static const char* const valued[] = {"KVEC", "TRANS", "SCALE", "SPGR", "EPSIL",
                                         "CELL", "WAVE",  "HKL_T", "WARN"};
    while (Next_Control_Line(Control_Unit, line)) {
        if (!line.empty() && line[0] == '!') continue;
        quarnel::Part_Glued_Keyword(line, valued);
        std::string key = line.substr(0, std::min<std::size_t>(line.size(), 5));
        key.resize(5, ' ');
        for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (key == "KVEC ") {
            std::vector<float> k(3);
            if (fe::Read_Whole_List(From_Column(line, 6), k) != rt::IO_OK) {
                Console_Line(" => Error reading the propagation vector");
                Stop(" => " + Control_Place("KVEC") + ": " + std::string(quarnel::Trimmed(line)));
            }
            Check_Finite(k.data(), 3,
                         Control_Place("KVEC") + ": " + std::string(quarnel::Trimmed(line)));

            s.K = {{k[0], k[1], k[2]}};
            s.K_Given = true;
            s.K_Line = State.Control_Line;
        } else if (key == "TRANS") {
            std::vector<float> t(9);
            Keyword_Values("TRANS", line, 7, t);
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j)
                    s.T(i, j) = t[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
            s.T_Given = true;
            s.T_Line = State.Control_Line;
        } else if (key == "SCALE") {
            Keyword_Values("SCALE", line, 6, s.Scale);
            Check_Positive("SCALE", line, s.Scale, false);
            s.Scale_Given = true;
            s.Scale_Line = State.Control_Line;
        } else if (key == "STATI") {
            s.Statistics = true;
        } else if (key == "SPGR ") {
            // Runs of blanks count as one, so that a long run between the symbol's words does
            // not push its last words beyond the 20 characters.
            s.Space_Group_Symbol = quarnel::Single_Blanks(From_Column(line, 6)).substr(0, 20);
            s.Space_Group_Line = State.Control_Line;
            s.Space_Group_Symbol = std::string(quarnel::Trimmed(s.Space_Group_Symbol));
        } else if (key == "EPSIL") {
            Keyword_Values("EPSIL", line, 6, s.Epsilon);
            Check_Positive("EPSIL", line, s.Epsilon, true);
            s.Epsilon_Given = true;
        } else if (key == "NFRDL") {
            s.Friedel = false;
        } else if (key == "CELL ") {
            std::vector<float> c(6);
            Keyword_Values("CELL", line, 6, c);
            // An angle of 0 stands for 90 degrees; a negative one would be taken for 90 too.
            for (std::size_t i = 3; i < 6; ++i)
                if (c[i] < 0.0f || c[i] >= 180.0f)
                    Stop(" => The cell angles of " + Control_Place("CELL") +
                         " must lie from 0 (90 degrees) to below 180 degrees: " +
                         std::string(quarnel::Trimmed(line)));
            quarnel::Clear_Metrics_Error();
            quarnel::Setup_Cell_Metrics({{c[0], c[1], c[2]}}, {{c[3], c[4], c[5]}}, s.Cell);
            if (quarnel::Metrics_Error)
                Stop(" => Error in the cell of " + Control_Place("CELL") + ":" +
                     quarnel::Metrics_Error_Text);
            // Every reflection's angle is formed from the metric: one that single precision
            // cannot hold makes none.
            if (!quarnel::Cell_Metrics_Finite(s.Cell))
                Stop(" => The cell of " + Control_Place("CELL") +
                     " has no metric in single precision: " + std::string(quarnel::Trimmed(line)));
            s.Cell_Given = true;
        } else if (key == "WAVE ") {
            Keyword_Values("WAVE", line, 6, s.Wavelength);
            Check_Positive("WAVE", line, s.Wavelength, false);
            s.Wavelength_Given = true;
        } else if (key == "HKL_T") {
            Keyword_Values("HKL_T", line, 6, s.Format_Code);
            // Another code reads no reflection: the run would stop for too few of them without
            // naming the line that chose no format.
            if (s.Format_Code < 0 || s.Format_Code > 9)
                Stop(" => The value of " + Control_Place("HKL_T") +
                     " must be a format code from 0 to 9: " + std::string(quarnel::Trimmed(line)));
        } else if (key == "WARN ") {
            Keyword_Values("WARN", line, 6, s.Dubious_Threshold);
            Check_Positive("WARN", line, s.Dubious_Threshold, true);
        } else if (key == "POWDE") {
            s.Powder = true;
        } else if (key == "DOMAI") {
            s.Domain_Average = true;
        } else if (key == "TWIN ") {
            s.Twin = true;
            Read_Twin_Laws(Control_Unit);
            if (State.Twin.UB_Given && s.Wavelength_Given)
                State.Twin.Twin_Wavelength = s.Wavelength;
        } else if (line.find_first_not_of(' ') != std::string::npos) {
            // A line that matches no keyword is left, as the format has it, but named: a
            // misspelt keyword would otherwise leave its default in force without a word.
            Warn_Unread_Line(line);
        }
    }
    // The listing writes the propagation vector again once the matrix has transformed it:
    // a vector single precision cannot hold is no vector.
    if (s.K_Given && s.T_Given) {
        const Vec3 k = Mat_Vec(s.T, s.K);
        if (!std::isfinite(k(1)) || !std::isfinite(k(2)) || !std::isfinite(k(3)))
            Stop(" => The propagation vector of KVEC transformed by TRANS, file " +
                 s.Control_File_Name + ", is beyond single precision");
    }
}

void Run_Dialogue() {
    Reduction_Settings& s = State.Settings;
    Console_Line(" => Give the name of the input file: ");
    s.Input_File_Name = Answer();
    Console_Line(" => Give the code of the output file (xx for xx.out,xx.int): ");
    s.Output_Code = std::string(quarnel::Trimmed_Both(Answer()));
    if (s.Output_Code.empty()) Stop(" => No code of the output files is given");
    Console_Line(" => Is there a propagation vector?:");
    if (First_Is_Yes(Answer())) {
        Console_Line(" => Give the propagation vector: ");
        float k[3];
        Answer_Reals(k, 3);
        s.K = {{k[0], k[1], k[2]}};
        s.K_Given = true;
    }
    Console_Line(" => Do you want to change the indexation?:");
    if (First_Is_Yes(Answer())) {
        Console_Line(" => Give the transformation matrix (by rows):");
        float t[9];
        Answer_Reals(t, 9);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) s.T(i, j) = t[3 * (i - 1) + j - 1];
        s.T_Given = true;
    }
    Console_Line(
        " => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): ");
    float code = 0.0f;
    Answer_Reals(&code, 1);
    // Any code outside 0 to 9 reads nothing; one beyond an int cannot even be held.
    if (std::abs(code) > 1.0e9f)
        Stop(" => The format code is out of range: " + std::to_string(code));
    s.Format_Code = static_cast<int>(code);
}

namespace {

void Write_Banner(int unit) {
    fe::Write_Banner(
        unit, {"       ===============================", "       DATA REDUCTION PROGRAM: redumo",
               "       ===============================",
               "          Marlinde Suite, version of 30-5-2006", "       "});
}

void Build_Space_Group(quarnel::SpaceGroup_Record& spg, const std::string& symbol, int line) {
    quarnel::Clear_Symmetry_Error();
    quarnel::Set_SpaceGroup(symbol, spg);
    if (quarnel::Symmetry_Error || spg.Multiplicity <= 0) {
        const std::string where = line > 0 ? " (file " + State.Settings.Control_File_Name +
                                                 ", line " + std::to_string(line) + ")"
                                           : std::string();
        const std::string text =
            " => The space group '" + symbol + "'" + where +
            " cannot be built: " + std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text));
        Listing(text);
        Stop(text);
    }
}

// The listing writes the images of the propagation vector (as transformed) under the group's
// rotations in 3f8.4, as it writes the vector: an image beyond them (-k of k = 100) is refused
// with the line of KVEC.
void Check_K_Images() {
    const Reduction_Settings& s = State.Settings;
    const Vec3 k = s.T_Given ? Mat_Vec(s.T, s.K) : s.K;
    for (int j = 1; j <= State.Spg.Multiplicity; ++j) {
        const quarnel::IMat3& R = State.Spg.Operators(j).Rotation;
        for (const bool transposed : {false, true}) {
            Vec3 image;
            for (int r = 1; r <= 3; ++r) {
                image(r) = 0.0f;
                for (int c = 1; c <= 3; ++c)
                    image(r) += static_cast<float>(transposed ? R(c, r) : R(r, c)) * k(c);
            }
            if (std::isfinite(image(1)) && std::isfinite(image(2)) && std::isfinite(image(3)))
                continue;
            const std::string text =
                " => An image of the propagation vector of KVEC" +
                (s.K_Line > 0
                     ? ", file " + s.Control_File_Name + ", line " + std::to_string(s.K_Line)
                     : std::string()) +
                ", under the group's operator " + std::to_string(j) + " is beyond single precision";
            Listing(text);
            Stop(text);
        }
    }
}

void Open_Outputs() {
    const Reduction_Settings& s = State.Settings;
    const std::string code(quarnel::Trimmed(s.Output_Code));
    State.Out_Name = code + ".out";
    State.Int_Name = code + ".int";
    State.Rej_Name = code + ".rej";
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    const std::pair<int, const std::string*> files[] = {{Listing_Unit, &State.Out_Name},
                                                        {Int_Unit, &State.Int_Name},
                                                        {Reject_Unit, &State.Rej_Name}};
    for (const auto& [unit, name] : files)
        if (rt::Open_Unit(unit, *name, o) != rt::IO_OK)
            Stop(" => File: " + *name + " cannot be created!");
}

void Run() {
    Reduction_Settings& s = State.Settings;
    // 1. Start.
    if (s.Control_File_Mode) {
        rt::Open_Options o;
        o.status = rt::File_Status::Old;
        o.action = rt::File_Action::Read;
        if (rt::Open_Unit(Control_Unit, s.Control_File_Name, o) != rt::IO_OK)
            Stop(" => File: " + std::string(quarnel::Trimmed(s.Control_File_Name)) + " not found!");
        std::string line;
        if (!Next_Control_Line(Control_Unit, line)) line.clear();
        s.Title = line.substr(0, std::min<std::size_t>(line.size(), 132));
    }
    // 2. Banner.
    Write_Banner(rt::Console_Output_Unit);
    // 3-4. Settings.
    if (s.Control_File_Mode)
        Read_Control_File();
    else
        Run_Dialogue();
    // 5. Epsilon.
    quarnel::Set_Math_Tolerance(s.Epsilon);
    if (s.Epsilon_Given)
        Console_Line(" => Epsilon for integer/real comparisons set to: " +
                     rt::Format_Text_Whole("(f8.4)", s.Epsilon));
    else
        Console_Line(" => Default value of Epsilon for integer/real comparisons : " +
                     rt::Format_Text("(f8.4)", 0.01f));
    // 6. Reflection file.
    {
        rt::Open_Options o;
        o.status = rt::File_Status::Old;
        o.action = rt::File_Action::Read;
        if (quarnel::Trimmed(s.Input_File_Name).empty())
            Stop(" => No reflection file is named" +
                 (s.Control_File_Mode ? " in " + s.Control_File_Name : std::string()));
        if (rt::Open_Unit(Reflection_Unit, s.Input_File_Name, o) != rt::IO_OK)
            Stop(" => File: " + std::string(quarnel::Trimmed(s.Input_File_Name)) + " not found!" +
                 (s.Control_File_Mode ? " (named in " + s.Control_File_Name + ")" : std::string()));
    }
    // 7. Outputs.
    Open_Outputs();
    // 8. Observations.
    Read_Observations();
    Console_Line(" => Total number of reflections read: " + rt::Format_Text("(i6)", State.Obs.N));
    if (State.Obs.N < 3) {
        Console_Line(" => The number of reflections is TOO LOW! ... there is a problem!");
        Stop(" => Last read line: " + std::string(quarnel::Trimmed(State.Last_Line)) + " (file " +
             std::string(quarnel::Trimmed(s.Input_File_Name)) + ", line " +
             std::to_string(State.Reflection_Line) + ")");
    }
    // 9. Order.
    Order_Observations();
    Console_Line(" => Reflections ordered by ascending two-theta O.K.!");
    // 10. Head of the listing and options.
    Write_Listing_Head();
    // 11. Space group.
    if (!s.Control_File_Mode) {
        rt::Write_Text(rt::Console_Output_Unit,
                       " => Give the symbol (H-M,Hall,number) of the space group: ");
        s.Space_Group_Symbol = std::string(
            quarnel::Trimmed(std::string(quarnel::Trimmed_Both(Answer())).substr(0, 20)));
    }
    Listing("");
    Listing(" => Input Space Group Symbol: " + s.Space_Group_Symbol);
    Build_Space_Group(State.Spg, s.Space_Group_Symbol, s.Space_Group_Line);
    if (s.K_Given) Check_K_Images();
    quarnel::Print_SpaceGroup_Info(State.Spg, Listing_Unit);
    // 12. Cell and twin law.
    if (s.Cell_Given) quarnel::Print_Cell_Metrics(s.Cell, Listing_Unit);
    if (s.Twin) {
        Write_Twin_Laws(Listing_Unit, s.Cell_Given ? &s.Cell : nullptr);
        if (State.Twin.SpG_Given) {
            Build_Space_Group(State.Twin_Spg, State.Twin.Twin_SpG_Symbol, State.Twin.SpG_Line);
            Listing("");
            Listing(
                "     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES");
            Listing("     " + std::string(74, '='));
            quarnel::Print_SpaceGroup_Info(State.Twin_Spg, Listing_Unit);
        }
    }
    // 13. Friedel question.
    if (!s.Control_File_Mode && State.Spg.Centring == 1) {
        rt::Write_Text(rt::Console_Output_Unit,
                       " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): ");
        const std::string a = Answer();
        if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) s.Friedel = false;
    }
    // 14. Group of k.
    if (s.K_Given) {
        quarnel::Clear_Kvector_Error();
        quarnel::Build_K_Little_Group(s.K, State.Spg, State.Gk);
        if (quarnel::Kvector_Error || State.Gk.Nk < 1)
            Stop(" => The group of the propagation vector cannot be built: " +
                 std::string(quarnel::Trimmed(quarnel::Kvector_Error_Text)));
        quarnel::Print_K_Group_Info(State.Gk, Listing_Unit);
    }
    // 15-18.
    Write_Detail_Heading();
    Reduce_Observations();
    Compute_Statistics();
    Write_Int_File();
    Write_Summary();
    // 19. End.
    Console_Line(" => Program finished O.K.!, look in output files!");
    Console_Line("           Output  file: " + State.Out_Name);
    Console_Line("           Reflex  file: " + State.Int_Name);
    Console_Line("           Reject  file: " + State.Rej_Name);
    Console_Line(" ");
    fe::Pause_At_End("  => Press <cr> to finish ....\n");
}

}  // namespace

int Main_Data_Reduction(const std::vector<std::string>& args) {
    State = Run_State{};
    Reduction_Settings& s = State.Settings;
    const std::string code =
        args.empty() ? std::string() : std::string(quarnel::Trimmed_Both(args.front()));
    if (!code.empty()) {
        s.Control_File_Mode = true;
        s.Control_File_Name = fe::Job_File(code, {".red"});
    }
    int status = 0;
    try {
        Run();
    } catch (const Run_Stop&) {
        status = 1;
        // A run that stops has no results: the outputs of an earlier run stay as they were.
        for (int unit : {Listing_Unit, Int_Unit, Reject_Unit}) rt::Abandon_Unit(unit);
    }
    for (int unit : {Control_Unit, Listing_Unit, Int_Unit, Reject_Unit, Reflection_Unit})
        if (rt::Unit_Is_Open(unit)) rt::Close_Unit(unit);
    quarnel::Reset_Math_Tolerance();
    return status;
}

}  // namespace redumo
