// The stacking-fault program's main flow: the scattering-factor file, the input file, the
// transfer into the core, the core's set-up and the job the input asks for.
#include <cmath>
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "layrex.h"
#include "lsq/lsq_drivers.h"
#include "lsq/lsq_reports.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/random_discrete.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "patterns/diffraction_patterns.h"
#include "stacking_broadening.h"
#include "stacking_calculation.h"
#include "stacking_dump.h"
#include "stacking_input.h"
#include "stacking_probabilities.h"
#include "stacking_profile.h"
#include "stacking_refinement.h"
#include "stacking_sadp.h"
#include "stacking_setup.h"
#include "stacking_spectrum.h"
#include "stacking_symmetry.h"
#include "stacking_transfer.h"
#include "stacking_viewer.h"
#include "stacking_writer.h"

namespace layrex {

namespace rt = quarnel::runtime;
namespace fe = quarnel::frontend;

namespace {

constexpr int Listing_Unit = 20;
constexpr int Pattern_Unit = 25;
constexpr int Restart_Unit = 27;
constexpr int Viewer_Unit = 28;

bool Open_For_Writing(int unit, const std::string& name) {
    rt::Open_Options options;
    options.status = rt::File_Status::Replace;
    options.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, name, options) == rt::IO_OK) return true;
    Write_Console(" => ERROR: the file " + name + " cannot be written: " + rt::IO_Message);
    return false;
}

// The observed pattern, its range when the calculation gave none, and its backgrounds.
void Read_Observed_Data() {
    auto& K = Stacking_Core_Data;
    auto& C = Calculation;
    const auto& S = Stacking_Model;
    const auto& E = Experimental;
    Write_Console(" => Reading Pattern file=" + std::string(quarnel::Trimmed(E.Pattern_File)));
    quarnel::Clear_DiffPattern_Error();
    quarnel::Read_Pattern_File(std::string(quarnel::Trimmed(E.Pattern_File)), Observed_Pattern,
                               std::string(quarnel::Trimmed(E.Pattern_Format)));
    if (quarnel::DiffPattern_Error) {
        const std::string error(quarnel::Trimmed(quarnel::DiffPattern_Error_Text));
        Write_Console(error);
        rt::Write_Line(Listing_Unit, error);
        // A pattern read in part (a number refused, a block cut short) holds no points to refine
        // against, as one that could not be read at all.
        Observed_Pattern.npts = 0;
    } else if (K.th2_min <= 1.0e-7 && K.th2_max <= 1.0e-7 && K.d_theta <= 1.0e-7) {
        C.th2_min_deg = Observed_Pattern.xmin;
        C.th2_max_deg = Observed_Pattern.xmax;
        C.step_deg = Observed_Pattern.step;
        if (C.step_deg > 0.0f)
            K.Pattern_Point_Count = Nearest_Int((C.th2_max_deg - C.th2_min_deg) / C.step_deg + 1.0);
        K.th2_min = C.th2_min_deg * 0.017453292519943295;
        K.th2_max = C.th2_max_deg * 0.017453292519943295;
        K.d_theta = 0.017453292519943295 * 0.5 * C.step_deg;
    }
    if (S.Bgr_Interpolation) {
        Write_Console(" => Reading Background file=" + std::string(quarnel::Trimmed(E.Bgr_File)));
        quarnel::Clear_DiffPattern_Error();
        quarnel::Read_Background_Points(std::string(quarnel::Trimmed(E.Bgr_File)), E.Bgr_Mode,
                                        Observed_Pattern);
        if (quarnel::DiffPattern_Error)
            Write_Console(std::string(quarnel::Trimmed(quarnel::DiffPattern_Error_Text)));
    }
}

// The checks of the model that need the core's working data: a profile whose spread is real
// over the calculated range and a streak integration a run can make. False, with the reader's
// error set at the line concerned.
bool Calculation_Is_Possible() {
    Set_Reciprocal_Metric();
    double two_theta = 0.0;
    if (!Spread_Is_Real(two_theta)) {
        const auto kind = Stacking_Core_Data.Broadening_Kind;
        Refuse_Input_Keyword(
            2,
            kind == Broadening_Pseudo_Voigt ? "PSEUDO-VOIGT"
            : kind == Broadening_Gaussian   ? "GAUSSIAN"
                                            : "LORENTZIAN",
            "ERROR: the profile's spread is complex at 2theta = " +
                std::string(quarnel::Trimmed_Left(rt::Format_Text("(f10.3)", two_theta))) +
                ": U, V and W give a negative squared width");
        // The widths are formed with the wavelength too.
        Write_Console(Keyword_Location(2, "WAVELENGTH"));
        return false;
    }
    if (std::string why; !Streak_Work_Bounded(why)) {
        Refuse_Input_Keyword(3, "CELL", "ERROR: " + why);
        // How far the streaks reach along l is the cell's c over the wavelength.
        Write_Console(Keyword_Location(2, "WAVELENGTH"));
        return false;
    }
    return true;
}

// The simulated powder pattern: Poisson counts around background + scale x spectrum.
bool Write_Simulated_Pattern(const std::string& name) {
    const auto& K = Stacking_Core_Data;
    const auto& S = Stacking_Model;
    const auto& C = Calculation;
    std::vector<float> counts(static_cast<std::size_t>(std::max(K.Pattern_Point_Count, 0)));
    // A count is an int: a mean beyond it would be clamped, and every point of the pattern
    // written as the same 2147483648.
    constexpr float Largest_Mean = 2.0e9f;
    for (int i = 1; i <= K.Pattern_Point_Count; ++i) {
        const float mean =
            static_cast<float>(S.Bckg_Level + S.Scale_Factor * Broadened_Spectrum(i));
        if (!(mean <= Largest_Mean)) {
            Refuse_Input_Keyword(7, "POWDER",
                                 "ERROR: the scale factor and the background level give counts "
                                 "beyond 2E9, more than a simulated pattern can hold");
            return false;
        }
        int n = 0;
        quarnel::Poisson_Deviate(mean, n);
        counts[static_cast<std::size_t>(i - 1)] = static_cast<float>(n);
    }
    if (!Open_For_Writing(Pattern_Unit, name)) return false;
    rt::Write_Line(Pattern_Unit, "!" + name);
    rt::Write_Formatted(Pattern_Unit, "(3f12.4)", C.th2_min_deg, C.step_deg, C.th2_max_deg);
    // Counts of a large scale fill their twelve columns and would run into each other, or
    // overflow them: each is written whole, after a blank, so that a reader can part them.
    if (!counts.empty()) rt::Write_Formatted_Whole(Pattern_Unit, "(8f12.2)", counts);
    rt::Close_Unit(Pattern_Unit);
    return true;
}

// The core's set-up before a calculation. The positions are scaled by 2 pi before the symmetry
// step and the calculation set-up, which both evaluate intensities; the echo of the input
// shows them in cell fractions.
bool Prepare_Core(const std::string& input_name) {
    auto& K = Stacking_Core_Data;
    bool status = true;
    if (!GET_G()) return false;
    if (K.Generate_Sequence && !GETLAY()) return false;
    Set_Reciprocal_Metric();
    Init_Pair_Factors();
    Check_Atom_Overlaps();
    const Array<double, 3> fractions = K.Atom_Position;
    Scale_Atom_Positions();

    if (K.Symmetry_Code == Symmetry_Unknown) {
        K.Symmetry_Code = GET_SYM(status);
        if (!status) return false;
        Write_Console(" => Diffraction point symmetry is " + Padded(K.Point_Group_Symbol, 12));
        if (K.Symmetry_Code != 1 && K.Symmetry_Tolerance > 0.0)
            Write_Console("    to within a tolerance of one part in " +
                          rt::Format_Text("(i6)", Nearest_Int(1.0 / K.Symmetry_Tolerance)));
    } else {
        CHK_SYM(status);
        if (!status) return false;
    }
    OPTIMZ(input_name, status);
    const Array<double, 3> scaled = K.Atom_Position;
    K.Atom_Position = fractions;
    DUMP(input_name, Listing_Unit);
    K.Atom_Position = scaled;
    return status;
}

std::string Degrees(float value) {
    const std::string text = rt::Format_Text("(f12.3)", value);
    return text.substr(text.find_first_not_of(' '));
}

// A refinement that cannot go on: the message on the console and in the listing.
bool Refinement_Failure(const std::string& why) {
    const std::string line = " => ERROR: " + why;
    Write_Console(line);
    rt::Write_Line(Listing_Unit, line);
    return false;
}

// What keeps the refined model from being an input the reader takes back (the reader's own
// limits), empty when nothing does: the restart file must run again.
std::string Unreadable_Refined_Model() {
    const auto& K = Stacking_Core_Data;
    if (!(K.cell_a > 0.0 && K.cell_b > 0.0 && K.cell_c > 0.0))
        return "a cell length is not positive";
    const double gamma = K.cell_gamma * K.Rad_To_Deg;
    if (!(gamma > 0.0 && gamma < 180.0)) return "gamma is not between 0 and 180 degrees";
    if (K.Finite_Width && !(K.Layer_Width_a > 0.0 && K.Layer_Width_b > 0.0))
        return "a layer width is not positive";
    for (int from = 1; from <= K.Layer_Type_Count; ++from) {
        double sum = 0.0;
        for (int to = 1; to <= K.Layer_Type_Count; ++to) sum += K.Transition_Probability(to, from);
        if (std::abs(sum - 1.0) > 1.0e-4)
            return "the probabilities of the transitions from layer " + std::to_string(from) +
                   " sum to " +
                   std::string(quarnel::Trimmed_Left(rt::Format_Text("(f10.6)", sum))) +
                   " (refine them with codes that keep the sum at 1)";
    }
    return {};
}

// The Levenberg-Marquardt fit against the observed pattern and the update after it.
bool Refine(const std::string& input_name, const std::string& code, const std::string& prf_name) {
    auto& E = Evaluation_State;
    const auto& S = Stacking_Model;
    Write_Console(" => Start LMA refinement");
    const int m = Observed_Pattern.npts;
    if (m <= 0) return Refinement_Failure("there are no observed points to refine against");
    // The calculated profile is interpolated at the observed points, never extrapolated.
    const auto& C = Calculation;
    const float margin =
        C.step_deg + std::abs(S.zero_shift) + std::abs(S.sycos) + std::abs(S.sysin);
    if (Observed_Pattern.x(1) < C.th2_min_deg - margin ||
        Observed_Pattern.x(m) > C.th2_max_deg + margin)
        return Refinement_Failure(
            "the observed pattern (" + Degrees(Observed_Pattern.x(1)) + " to " +
            Degrees(Observed_Pattern.x(m)) + " degrees) reaches beyond the calculated range (" +
            Degrees(C.th2_min_deg) + " to " + Degrees(C.th2_max_deg) + " degrees)");
    E.Input_Name = input_name;
    for (int p = 1; p <= LM_State_Data.npar; ++p) E.Eval_Base(p) = S.Param_Value(p);
    float chi2 = 0.0f;
    std::string info;
    quarnel::LM_Fwd_Diff([](int mm, int n, Array<float, 1>& x, Array<float, 1>& fvec,
                            int& code) { Calc_Stacking_Cost(mm, n, x, fvec, code); },
                         m, LM_Conditions_Data, LM_State_Data, chi2, info);
    const quarnel::LM_State_Vector shown = Reported_State(LM_State_Data);
    quarnel::Write_LM_Final_Info(chi2, rt::Console_Output_Unit, LM_Conditions_Data, shown);
    quarnel::Write_LM_Final_Info(chi2, Listing_Unit, LM_Conditions_Data, shown);
    Write_Console(" => " + std::string(quarnel::Trimmed(info)));
    // A fit that could not start, diverged or ended on values that are no numbers leaves the
    // input file as it is.
    bool finite = std::isfinite(chi2);
    for (int p = 1; p <= LM_State_Data.npar; ++p)
        finite = finite && std::isfinite(LM_State_Data.value(p));
    if (quarnel::LSQ_Error || !finite || chi2 >= quarnel::LM_Big_Chi2)
        return Refinement_Failure(
            "the least-squares fit failed: " +
            std::string(quarnel::Trimmed(quarnel::LSQ_Error ? quarnel::LSQ_Error_Text : info)));
    Apply_Final_Shifts(LM_State_Data);
    if (const std::string why = Unreadable_Refined_Model(); !why.empty())
        return Refinement_Failure("the refined model cannot be written as an input that runs: " +
                                  why);
    // The calculated curve is that of the fit's last evaluation.
    if (!Open_For_Writing(Pattern_Unit, prf_name)) {
        Write_Console(" => The output file .prf cannot be created");
        return false;
    }
    Write_Average_Cell_PRF(Observed_Pattern, Pattern_Unit, Calculation.th2_max_deg);
    // The profile file takes its place with the restart input only: a run that cannot write
    // the one leaves the other as it was too.
    const std::string restart = code + "_new.lrx";
    if (!Open_For_Writing(Restart_Unit, restart)) {
        Write_Console(" => The output file .lrx cannot be created");
        rt::Abandon_Unit(Pattern_Unit);
        return false;
    }
    const bool written = Write_Stacking_Input(Stacking_Model, Restart_Unit);
    if (!written) {
        rt::Abandon_Unit(Restart_Unit);
        rt::Abandon_Unit(Pattern_Unit);
        return false;
    }
    rt::Close_Unit(Restart_Unit);
    rt::Close_Unit(Pattern_Unit);
    return true;
}

int End_Run(bool normal, double start, bool listing_open) {
    // An output that could not be written completely (a full disk, a file-size limit) kept its
    // earlier file: the run did not end normally, and the listing says why.
    for (const std::string& name : rt::Failed_Output_Files()) {
        Write_Console(" => ERROR: the file " + name + " could not be written completely");
        normal = false;
    }
    const std::vector<std::string> reason = Console_Errors;
    Write_Console(normal ? " => LAYREX ended normally...."
                         : " => LAYREX was terminated abnormally!");
    const double elapsed = (rt::Cpu_Time() - start) / 60.0;
    const int minutes = static_cast<int>(elapsed);
    const double seconds = (elapsed - minutes) * 60.0;
    const std::string line = rt::Format_Text("(a,i4,a,f8.4,a)", " => Total CPU-time: ", minutes,
                                             " minutes and ", seconds, " seconds");
    Write_Console(line);
    if (listing_open) {
        rt::Write_Line(Listing_Unit, line);
        // The listing of a failed run ends with its reason, as the console gave it.
        if (!normal) {
            rt::Write_Line(Listing_Unit, " => LAYREX was terminated abnormally!");
            for (const std::string& l : reason) rt::Write_Line(Listing_Unit, l);
        }
        rt::Close_Unit(Listing_Unit);
    }
    rt::Close_All_Units();
    Write_Console(" ");
    fe::Pause_At_End(" => Press <Enter> to finish ...");
    return normal ? 0 : 1;
}

}  // namespace

int Run_Layrex(const std::vector<std::string>& args) {
    Console_Errors.clear();
    // The outputs lost are those of this run (End_Run fails it by them).
    rt::Clear_Failed_Output_Files();
    Reset_Stacking_Core();
    Reset_Stacking_Program();
    Evaluation_State = Evaluation_State_Record{};
    Recompute_Flags = Recompute_Flags_Record{};
    Observed_Pattern = quarnel::Diffraction_Pattern{};
    Background_Pattern_Matrix.release();
    Bkg_Hkl_Count.release();
    Bkg_Hkl.release();
    Bkg_Hkl_Position.release();
    Profile_At_Points.release();
    Average_Bragg_List.clear();
    auto& K = Stacking_Core_Data;
    K.Pi = 3.141592653589793;
    K.Two_Pi = 6.283185307179586;
    K.Deg_To_Rad = 0.017453292519943295;
    K.Rad_To_Deg = 57.29577951308232;

    // The program's data file is found where MARLINDE points, beside the program or in the
    // installation's data folder.
    const std::string sfc = fe::Find_Program_Data_File("data.sfc");
    K.Scattering_Factor_File_Name = sfc.empty() ? std::string("data.sfc") : sfc;
    K.Input_Unit = rt::Console_Input_Unit;

    std::string input_name;
    if (!args.empty()) input_name = fe::Job_File(args[0], {".lrx"});
    Write_Stacking_Banner();
    if (args.empty()) {
        rt::Write_Text(rt::Console_Output_Unit,
                       " => Enter the complete name of the structure input file: ");
        rt::Flush_Unit(rt::Console_Output_Unit);
        if (rt::Read_Line(rt::Console_Input_Unit, input_name) != rt::IO_OK) input_name.clear();
        input_name = std::string(quarnel::Trimmed(input_name));
        const auto first = input_name.find_first_not_of(' ');
        input_name = first == std::string::npos ? std::string() : input_name.substr(first);
    }
    const double start = rt::Cpu_Time();

    rt::Open_Options sfc_options;
    sfc_options.status = rt::File_Status::Old;
    sfc_options.action = rt::File_Action::Read;
    if (sfc.empty()) {
        Write_Console(
            " => ERROR: the scattering factor file data.sfc cannot be opened: it is "
            "neither beside the program (" +
            rt::Executable_Directory() +
            "), nor in its installation's share/marlinde, nor where MARLINDE points");
        return End_Run(false, start, false);
    }
    if (rt::Open_Unit(Scattering_Factor_Unit, sfc, sfc_options) != rt::IO_OK) {
        Write_Console(" => ERROR: the scattering factor file " + sfc +
                      " cannot be opened: " + rt::IO_Message);
        return End_Run(false, start, false);
    }

    // The code is the input name without the extension of the file's own name.
    const std::size_t name_start = fe::Folder_Part(input_name).size();
    std::string code = fe::Without_Extension(input_name);
    // Output names of a restart come from the job it restarts: abc_new.lrx writes abc1.out.
    std::string name_source = input_name;
    if (const auto at = code.find("_new", name_start); at != std::string::npos) {
        code.resize(at);
        Copy_Restart_Input(code);
        name_source = code + ".lrx";
    }

    bool read_ok = false;
    Read_Stacking_Input(input_name, read_ok);

    // An input that cannot be read stops the run before any output is made.
    if (Input_Error) {
        Write_Console(" => ERROR in " + std::string(quarnel::Trimmed(input_name)) + ": " +
                      std::string(quarnel::Trimmed(Input_Error_Text)));
        return End_Run(false, start, false);
    }
    if (!read_ok) return End_Run(false, start, false);

    // Calculations the model cannot make are refused with the input, before any output.
    Copy_Model_To_Core(Stacking_Model);
    if (!Calculation_Is_Possible()) {
        Write_Console(" => ERROR in " + std::string(quarnel::Trimmed(input_name)) + ": " +
                      std::string(quarnel::Trimmed(Input_Error_Text)));
        return End_Run(false, start, false);
    }

    bool status = true;
    std::string output_name;
    if (Calculation.Replace_Files) {
        Make_Output_Filename(name_source, output_name, ".out", status, true);
    } else {
        Make_Output_Filename(name_source, output_name, ".out", status);
    }
    if (!status || !Open_For_Writing(Listing_Unit, output_name))
        return End_Run(false, start, false);
    const std::string numbered_code = fe::Without_Extension(output_name);
    K.Run_Output_Base = numbered_code;
    Write_Stacking_Banner(Listing_Unit);
    for (const std::string& warning : Unknown_Keyword_Warnings)
        rt::Write_Line(Listing_Unit, warning);

    Write_Console(" => Structure input file read in");

    if (!Read_Scattering_Factor_File()) return End_Run(false, start, true);
    Classify_Refined_Names();

    if (Calculation.Calc_Mode != Calc_Simulation) {
        Read_Observed_Data();
        if (Stacking_Model.N_Bgr_Patterns > 0) {
            Background_Pattern_Matrix =
                Array<float, 2>(std::max(Observed_Pattern.npts, 0), Stacking_Model.N_Bgr_Patterns);
            Background_Pattern_Matrix.fill(0.0f);
            if (!Read_Background_Patterns()) {
                Refinement_Failure("the background patterns cannot be read: the run is stopped");
                return End_Run(false, start, true);
            }
        }
    }

    // A range taken from the observed pattern is known only now.
    if (std::string why; !Streak_Work_Bounded(why)) {
        Refinement_Failure(why);
        return End_Run(false, start, true);
    }
    if (!Prepare_Core(input_name)) return End_Run(false, start, true);

    auto name_of = [&](std::string_view extension) {
        std::string name;
        if (Calculation.Replace_Files) {
            Make_Output_Filename(name_source, name, extension, status, true);
        } else {
            name = numbered_code + std::string(extension);
        }
        return name;
    };

    switch (Calculation.Calc_Mode) {
        case Calc_Simulation:
            Write_Console(" => Start simulation");
            if (K.Simulation_Kind == Kind_Powder) {
                Write_Console(" => Calculating powder diffraction pattern");
                GOSPEC(status);
                // A spectrum that failed leaves nothing to write: the run ends as a failure.
                if (status) status = Write_Simulated_Pattern(name_of(".dat"));
            } else if (K.Simulation_Kind == Kind_SADP) {
                Make_SADP(name_source, output_name, status);
            } else {
                Write_Console(" => Unknown function type.");
            }
            break;
        case Calc_LMA:
            status = Refine(input_name, code, name_of(".prf"));
            break;
        default:
            Write_Console(" => Problems reading mode ");
            break;
    }
    // The stacked crystal of a job that failed is no result: the viewer files of an earlier
    // run stay as they were.
    if (Reader_Results.QVS_Seq && status) {
        const std::string qvs = name_of(".qvs");
        if (Open_For_Writing(Viewer_Unit, qvs)) {
            Write_Stacking_QVS(Viewer_Unit, name_of("_lrx.cif"), name_of("_lrx.vesta"));
            rt::Close_Unit(Viewer_Unit);
        }
    }
    return End_Run(status, start, true);
}

}  // namespace layrex
