// The run of irrevo: the file code, the input and output files, the stages site by site, and the
// explanatory text that relates the basis functions to the moments or displacements.
#include <cmath>
#include <numbers>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_files.h"

namespace irrevo {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

// Wraps the runtime's writer so the rest of the namespace passes only a unit and a text; the unit
// has to be open, except for the console, which is written to before any file is opened.
void Line(int unit, std::string_view text) {
    rt::Write_Line(unit, text);
}

void Both(std::string_view text) {
    Line(Console_Unit, text);
    Line(Report_Unit, text);
}

// Only records the stop: control returns to the caller, which has to return or test
// Irreps_Job.Stop itself. Run_Irrevo reads both fields after the site loop, drops the outputs and
// hands Exit_Status back as its result.
void Stop_Run(int status) {
    Irreps_Job.Stop = true;
    Irreps_Job.Exit_Status = status;
}

// The phase table is kept in turns, not radians, hence the factor 2 pi. An amplitude of 1 with a
// phase of 0.25 gives the element i, and a phase of 0.5 gives -1.
std::complex<double> Irrep_Element(int nu, int g, int r, int c) {
    const double a = Little_Group_Irreps.irrep_amplitude(r, c, g, nu);
    const double p = Little_Group_Irreps.irrep_phase(r, c, g, nu);
    return std::polar(a, 2.0 * std::numbers::pi * p);
}

// The tables only grow, and growing assigns new arrays, so earlier elements are lost: call it
// before the tables are filled. The test looks at the amplitude table alone, which is enough as
// long as both tables are resized together, as they are here.
void Resize_Irrep_Tables(Little_Group_Irreps_Record& L, int dim) {
    if (L.irrep_amplitude.extent(1) >= dim) return;
    L.irrep_amplitude = Array<float, 4>(dim, dim, Max_Operators, Max_Irreps);
    L.irrep_phase = Array<float, 4>(dim, dim, Max_Operators, Max_Irreps);
}

// The state of a run lives in these globals, so without the reset a second run in one process
// would start with the sites and input lines of the first. The resize comes last because assigning
// a fresh record afterwards would replace the tables it had set up.
void Reset_Irrevo() {
    Irreps_Job = Irreps_Job_Record();
    Irreps_Space_Group = quarnel::SpaceGroup_Record();
    Irreps_K_Group = quarnel::K_Group_Record();
    Little_Group_Irreps = Little_Group_Irreps_Record();
    Irreps_Site_Table = Irreps_Site_Table_Record();
    Input_Lines.clear();
    Site_Representation = Site_Representation_Record();
    Gamma_Multiplicities = Gamma_Multiplicities_Record();
    Resize_Irrep_Tables(6);
}

namespace {

std::string F(std::string_view format, float v) {
    return rt::Format_Text_Whole(format, v);
}

void Banner() {
    const std::string plus = "   " + std::string(51, '+');
    fe::Write_Banner(Console_Unit,
                     {plus, "   +++ PROGRAM:irrevo (Version 4.00, August 2007)+++", "   ", plus}, 3,
                     2);
}

// The report and the block file of a run that stopped are dropped: the files of an earlier run
// stay as they were.
void Abandon_Outputs() {
    rt::Discard_Outputs();
}

// False leaves the report to the caller, which adds rt::IO_Message to its own text.
bool Open_Output(const std::string& name, int unit) {
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    return rt::Open_Unit(unit, name, out) == rt::IO_OK;
}

// Needs Block_Unit open, and has to run before the stages so that these lines stand at the top of
// the block file.
void Write_Block_Head() {
    Line(Block_Unit, "   -------------------------------");
    Line(Block_Unit, "   Output of irrevo for Marlinde");
    Line(Block_Unit, "   -------------------------------");
    Line(Block_Unit, "   The group of lines starting with the symbol of space groups and ");
    Line(Block_Unit, "   finishing with the last keyword BASI, may be pasted into the ZID file");
    Line(Block_Unit, "  ");
}

// Written once for each site, between the decomposition and the basis functions. The text is the
// same for every site apart from the atom labels; vector_kind 0 chooses the magnetic wording and
// the symbol m, any other value the displacements and d.
void Explanatory_Text(int site) {
    const bool axial = Irreps_Job.vector_kind == 0;
    const int u = Report_Unit;
    const std::string dashes = " " + std::string(124, '-');
    const std::string seven(7, ' ');
    Line(u, "");
    Line(u, dashes);
    Line(u, axial ? "                     General information relating the calculated basis "
                    "functions with the magnetic structure"
                  : "                     General information relating the calculated basis "
                    "functions with the displacement vectors");
    Line(u, dashes);
    Line(u, "");
    Line(u,
         "       The fundamental hypothesis of the representational analysis is that the "
         "vectorial Fourier coefficients are ");
    Line(u,
         "       LINEAR COMBINATIONS of Basis Functions, in a simplified form: Sk(j) = "
         "Sum{n}{C(n).BsV(n,j)}");
    std::string labels =
        "       The index 'j' labels the sublatices (j=1,2,...na) of the current site: ";
    const Irreps_Site_Record& r = Irreps_Site_Table.site(site);
    for (int j = 1; j <= r.atom_count; ++j)
        labels += std::string(quarnel::Trimmed(r.atom_label(j))) + " ";
    Line(u, labels);
    Line(u,
         "       The simplified notation for C(n) used below, is given by the symbols: "
         "u,v,w,p,q ....(may be complex!)");
    Line(u,
         "       The Fourier coefficients are written as: Sk(j) = u BsV(1,j)+ v BsV(2,j)+ w "
         "BsV(3,j)+ p BsV(4,j)+ q BsV(5,j)+ ...");
    Line(u,
         "       The atomic components of the basis functions BsV(n,j) are 3D constant "
         "vectors (may be complex) written as row matrices");
    Line(u, "       BsV(n,j) represents the basis vector 'n' attached to the atom 'j' ");
    Line(u,
         "       BsV(n,1:na) represents the basis vectors 'n' of the atoms 1 up to na (row "
         "of na 3D-vectors) ");
    Line(u, axial ? "       The magnetic moments should be calculated from the Fourier "
                    "coefficients using the general formula: "
                  : "       The displacement vectors should be calculated from the Fourier "
                    "coefficients using the general formula: ");
    Line(u, seven);
    const std::string v = axial ? "m" : "d";
    Line(u, "                                 " + v + "(L,j) = Sum{k}{ Sk(j) exp[-2pi.i.k.R(L)] }");
    Line(u, seven);
    Line(u, "       or for a single pair (k,-k)");
    Line(u, seven);
    Line(u, "                                 " + v +
                "(L,j) = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}");
    Line(u, seven);
    Line(u,
         "       Where R(L) is the LATTICE translation giving the vector position of the cell "
         "labelled 'L':  R(L) = L1 a + L2 b + L3 c ");
    Line(u, std::string(12, ' '));
    Line(u,
         "       If the lattice is CENTRED the expression of R(L) contains also fractional "
         "indices (L1,L2,L3) ");
    Line(u, "       The components of " + v +
                "(L,j), Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors "
                "along a,b,c");
    Line(u, seven);
    const Vec3& k = Irreps_Job.k_vector;
    const std::string kt = F("(f8.5)", k(1)) + "," + F("(f8.5)", k(2)) + "," + F("(f8.5)", k(3));
    // When k is equivalent to -k the factor exp(-2pi.i.k.R) is +1 or -1 for a lattice translation
    // R, so a single vector describes the structure. Otherwise the pair (k,-k) is needed to make
    // the sum real.
    if (Irreps_Job.k_equals_minus_k) {
        Line(u, "       In the present case k = (" + kt +
                    ") is equivalent to -k and all Sk(j) should be real");
        // A squared length below 0.001 counts as k = 0, where the factor is 1 in every cell. k =
        // (0,0,0.5) has 0.25 and goes to the branch with the alternating sign.
        if (k(1) * k(1) + k(2) * k(2) + k(3) * k(3) < 0.001f) {
            Line(u,
                 "       The magnetic moments are equal to the Fourier coefficients Sk(j):  "
                 "m(L,j) = Sk(j) for all L  ");
        } else {
            // The exponent of -1 is 2k.L, because exp(-2pi.i.k.L) = (-1)^(2k.L) when 2k has
            // integer components. For k = (0.5,0,0) the three digits are 1, 0 and 0; rounding
            // absorbs small errors in the components read.
            auto digit = [&](int i) {
                return rt::Format_Text_Whole("(i1)", static_cast<int>(std::lround(2.0f * k(i))));
            };
            Line(u,
                 "       Up to a sign, the magnetic moments are identified to the Fourier "
                 "coefficients Sk(j):  m(L,j) = Sk(j)(-1)^{" +
                     digit(1) + " L1 + " + digit(2) + " L2 + " + digit(3) + " L3 }");
        }
    } else {
        Line(u, "       We consider only the propagation vector pair (k,-k) with k = (" + kt + ")");
    }
}

// Step 3 of the run: the input file of the code (given by its full name or its stem, XX.qkf
// before XX.smb), and the code without the extension of the file name.
void Choose_Input(std::string& code, std::string& input_name, bool& exists) {
    // A copy of what the user gave, because `code` is overwritten by the stem below while the
    // error message still has to quote the original. The stem is what the output files are named
    // after.
    const std::string given(quarnel::Trimmed(code));
    input_name = fe::Job_File(given, {".qkf", ".smb"});
    code = fe::Without_Extension(input_name);
    exists = rt::File_Exists(input_name);
    if (!exists)
        Line(Console_Unit,
             "  => Error opening the input file of code: " + given + " (" + input_name + ")");
}

}  // namespace

// The lines of the input into Input_Lines, as the reader keeps them. A line longer than the
// reader's lines is refused in `refusal` with its number: cut, a value across the cut would be
// read in part.
bool Read_Input_Lines(const std::string& name, std::string& refusal) {
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    in.position = rt::File_Position::Rewind;
    const int ier = rt::Open_Unit(Input_Unit, name, in);
    if (ier != rt::IO_OK) {
        Line(Console_Unit, "  IER: " + rt::List_Directed_Text(ier));
        return false;
    }
    Input_Lines.clear();
    for (std::string line; rt::Read_Line(Input_Unit, line) == rt::IO_OK;) {
        if (line.size() > static_cast<std::size_t>(Input_Line_Length)) {
            refusal = " => " + name + ", line " + std::to_string(Input_Lines.size() + 1) +
                      ": longer than " + std::to_string(Input_Line_Length) + " characters";
            break;
        }
        quarnel::Line_Fault fault = quarnel::Line_Fault::None;
        Input_Lines.push_back(Prepare_Input_Line(std::move(line), &fault));
        if (fault != quarnel::Line_Fault::None) {
            // Here the line is already stored, so the count itself is its number.
            refusal = quarnel::Line_Fault_Text(name, static_cast<int>(Input_Lines.size()), fault);
            break;
        }
    }
    // Both refusals leave the loop by break, so the unit is closed for them as well as at the end
    // of the file.
    rt::Close_Unit(Input_Unit);
    // True means only that the file could be opened. A refused line also ends here, so the caller
    // has to look at `refusal` too before it uses Input_Lines.
    return true;
}

// Returns 0 after a completed run, 1 when the input or an output file fails, and Exit_Status when
// a stage stopped the run. The order is fixed: name, input lines, check, outputs, interpretation,
// sites, commit.
int Run_Irrevo(const std::vector<std::string>& args) {
    Reset_Irrevo();
    Banner();
    std::string code;
    // A blank argument counts as none and leads to the prompt, so the answer and the argument pass
    // through the same cleaning below.
    if (!args.empty() && !quarnel::Trimmed(args[0]).empty()) {
        code = std::string(quarnel::Trimmed(args[0]));
    } else {
        rt::Write_Text(Console_Unit, " => Code of the Input file (XX for XX.opr or XX.smb): ");
        std::string answer;
        rt::Read_Line(5, answer);
        code = std::string(quarnel::Trimmed(answer));
    }
    // Text from an exclamation mark on is dropped: "abc ! test" becomes "abc " and, once trimmed,
    // "abc". An answer that begins with the mark leaves an empty code, which is refused next.
    if (const auto bang = code.find('!'); bang != std::string::npos) code.resize(bang);
    code = std::string(quarnel::Trimmed(code));
    while (!code.empty() && code.front() == ' ') code.erase(0, 1);

    if (code.empty()) {
        Line(Console_Unit, " => No code of an input file given");
        return 1;
    }
    std::string input_name;
    bool exists = false;
    Choose_Input(code, input_name, exists);
    // Without an input there is nothing to report: no output file is made.
    if (!exists) return 1;
    std::string overlong;
    if (!Read_Input_Lines(input_name, overlong)) {
        Line(Console_Unit, " => Error opening the input file of code: " + code);
        return 1;
    }
    if (!overlong.empty()) {
        Line(Console_Unit, overlong);
        return 1;
    }
    // The whole input is read and checked before an output is opened, and the outputs are held
    // until the run has completed: a job that cannot be run leaves the files of an earlier run
    // as they were.
    fe::Hold_Run_Outputs(code);
    std::vector<std::string>& unread = Irreps_Job.unread_lines;
    // The check gives its refusal as the result, an empty text meaning accepted, and fills
    // `unread` on the side. The warnings are therefore printed on both paths, and before the
    // refusal on the failing one.
    if (const std::string refusal = Check_Irreps_Input(Input_Lines, input_name, &unread);
        !refusal.empty()) {
        for (const std::string& warning : unread) Line(Console_Unit, warning);
        Line(Console_Unit, refusal);
        Abandon_Outputs();
        return 1;
    }
    for (const std::string& warning : unread) Line(Console_Unit, warning);
    const std::string report_name = code + ".zbk";
    // If the report cannot be opened the block file is not tried, and a failure of either one
    // drops both.
    if (!Open_Output(report_name, Report_Unit) || !Open_Output(code + ".mld", Block_Unit)) {
        Line(Console_Unit,
             " => Error opening the output files of code: " + code + " (" + rt::IO_Message + ")");
        Abandon_Outputs();
        return 1;
    }
    Write_Block_Head();
    Read_Irreps_Input();
    if (!Irreps_Job.Stop) {
        if (Irreps_Job.atoms_given) {
            // Site_Representation holds one site at a time and is overwritten by the first call;
            // Decompose_Site_Representations takes no site number and works on what that call
            // left. The four calls must therefore finish for one site before the next begins. Stop
            // is tested between sites, not between the calls.
            for (int s = 1; s <= Irreps_Site_Table.site_count && !Irreps_Job.Stop; ++s) {
                Calculate_Site_Representations(s);
                Decompose_Site_Representations();
                Explanatory_Text(s);
                Project_Basis_Functions(s);
            }
        } else if (Irreps_Job.too_many_sites) {
            // The job asked for the basis functions of every site it gave: a run that can make
            // none of them has failed.
            Both(" => Calculation of basis functions omitted ... too many atoms given! ");
            Stop_Run();
        } else {
            // Not a failure: Stop stays unset, so the report is kept and the run ends with status
            // 0.
            Both(" => Calculation of basis functions omitted ... no ATOM keywords given! ");
        }
    }
    // Stands before the test of Stop so that a stopped run and a completed one both pass through
    // it.
    quarnel::Reset_Math_Tolerance();
    // A run that stopped leaves the outputs of an earlier run as they were; its reason is on the
    // console.
    if (Irreps_Job.Stop) {
        Abandon_Outputs();
        return Irreps_Job.Exit_Status;
    }
    // The two results are stored separately so that the block file is closed even when closing the
    // report fails; joined by && the second call would be skipped.
    const bool written = rt::Close_Unit(Report_Unit) == rt::IO_OK;
    const bool block_written = rt::Close_Unit(Block_Unit) == rt::IO_OK;
    if (!written || !block_written) Abandon_Outputs();
    // The commit is reached only when both closes succeeded, so a partly written report does not
    // replace an earlier one.
    if (!written || !block_written || rt::Commit_Outputs() != rt::IO_OK) {
        Line(Console_Unit,
             " => Error writing the output files of code: " + code + " (" + rt::IO_Message + ")");
        return 1;
    }
    Line(Console_Unit, " => Normal End ... Results in file: " + report_name);
    return 0;
}

}  // namespace irrevo
