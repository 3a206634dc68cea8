// The copy of the input model into the stacking-fault core, the background patterns and the
// restart copy.
#include "stacking_transfer.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_files.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

// Fills the core from the model by plain assignment, and takes the optimizer settings, fit
// conditions and excluded regions from the global records. Write_Stacking_Input later prints cell,
// widths, atoms and transitions from the core rather than from the model, so a quantity that is to
// come back in the restart input has to be copied here first.
void Copy_Model_To_Core(const Stacking_Model_Record& S) {
    auto& K = Stacking_Core_Data;
    const auto& C = Calculation;
    const auto& LC = LM_Conditions_Data;

    K.Radiation_Type = S.Radiation;
    K.lambda1 = S.Lambda1, K.lambda2 = S.Lambda2, K.ratio = S.Ratio;
    K.Broadening_Kind = S.Broadening;
    K.u = S.U, K.v = S.V, K.w = S.W;
    K.x = S.x, K.Dg = S.Dg, K.Dl = S.Dl;
    K.Trim_Origin = S.Trim;

    K.cell_a = S.cell_a, K.cell_b = S.cell_b, K.cell_c = S.cell_c, K.cell_gamma = S.cell_gamma;
    K.Symmetry_Tolerance = S.Symm_Tolerance;
    // The symbol is cut to 12 characters and then filled up to 12, so the core holds a fixed-width
    // field: "-1" gains ten blanks, and a symbol of 14 characters loses its last two.
    K.Point_Group_Symbol =
        Padded(S.Laue_Symbol.substr(0, std::min<std::size_t>(12, S.Laue_Symbol.size())), 12);
    K.Symmetry_Code = S.Laue_Code;

    K.Layer_Type_Count = S.N_Layer_Types;
    K.Unique_Layer_Count = S.N_Distinct_Layers;
    K.l_cnt = S.l_cnt;

    K.Recursive_Stacking = S.Recursive;
    K.Explicit_Stacking = S.Explicit;
    K.Finite_Width = S.Finite_Width;
    K.Infinite_Stacking = S.Infinite_Stack;
    K.Layer_Width_a = S.diameter_a, K.Layer_Width_b = S.diameter_b;
    // The loops run over the full array capacity, not just the used entries, so nothing from a
    // previously copied model stays behind in the unused slots.
    for (int p = 1; p <= Max_Sequence_Layers; ++p) K.Layer_Sequence(p) = S.Layer_Sequence(p);
    K.Random_Sequence = S.Random_Sequence;
    K.Semirandom_Sequence = S.Semirandom_Sequence;

    for (int t = 1; t <= Max_Layer_Types; ++t) K.Unique_Layer_Of(t) = S.Layer_Type_Of(t);
    for (int l = 1; l <= Max_Unique_Layers; ++l) {
        K.Layer_Symmetry(l) = S.Layer_Symmetry(l);
        K.Layer_Atom_Count(l) = S.Layer_Atoms(l);
        K.Layer_Top_Height(l) = S.Layer_Z_High(l);
        K.Layer_Bottom_Height(l) = S.Layer_Z_Low(l);
        for (int a = 1; a <= Max_Layer_Atoms; ++a) {
            // The core's atom names have four characters: "Fe3+" fits whole, and anything after
            // the fourth character is dropped.
            K.Atom_Name(a, l) =
                S.Atom_Name(a, l).substr(0, std::min<std::size_t>(4, S.Atom_Name(a, l).size()));
            K.Atom_Number(a, l) = S.Atom_Number(a, l);
            for (int c = 1; c <= 3; ++c) K.Atom_Position(c, a, l) = S.Atom_Pos(c, a, l);
            K.Atom_B(a, l) = S.Atom_Biso(a, l);
            K.Atom_Occupancy(a, l) = S.Atom_Occ(a, l);
        }
    }

    // The model's terms are 11, 22, 33, 12, 23, 31; the core's 11, 22, 33, 12, 13, 23.
    constexpr int Model_Term[6] = {1, 2, 3, 4, 6, 5};
    // The second index is the layer the transition starts from and the first the layer it leads
    // to, so element (j, i) belongs to the step from type i to type j. Write_Stacking_Input relies
    // on the same order.
    for (int i = 1; i <= Max_Layer_Types; ++i)
        for (int j = 1; j <= Max_Layer_Types; ++j) {
            K.Transition_Probability(j, i) = S.Trans_Alpha(j, i);
            for (int c = 1; c <= 3; ++c) K.Stacking_Vector(c, j, i) = S.Trans_Vector(c, j, i);
            // The last two terms change places: core term 5 (13) reads model term 6 (31, the same
            // element of a symmetric tensor), and core term 6 (23) reads model term 5.
            for (int c = 1; c <= 6; ++c)
                K.Uncertainty_Factors(c, j, i) = S.Trans_FW(Model_Term[c - 1], j, i);
        }

    K.Title = S.Title;

    // What the core's echo of the input reports besides the model.
    K.Calculation_Kind = C.Calc_Mode;
    K.Scale_Factor = S.Scale_Factor;
    K.Background_Level = S.Bckg_Level;
    K.Optimizer_Name = C.Local_Optimizer.Method;
    K.MXFUN = C.Local_Optimizer.MXFUN, K.IOUT = C.Local_Optimizer.IOUT;
    K.EPS = C.Local_Optimizer.EPS, K.ACC = C.Local_Optimizer.ACC;
    K.LMA_Box = LC.constr, K.BOXP = LC.percent;
    K.CORRMAX = LC.corrmax, K.MAXFUN = LC.ncyc, K.TOL = LC.tol, K.Nprint = LC.nprint;
    K.Excluded_Region_Count = Experimental.N_Excluded;
    // Without the clear, a second copy of the model would append its regions after those of the
    // first.
    K.Excluded_Regions.clear();
    for (int r = 0; r < Experimental.N_Excluded; ++r)
        K.Excluded_Regions.push_back({Experimental.Excluded_Low[r], Experimental.Excluded_High[r]});
    K.Observed_Pattern_File = Experimental.Pattern_File;
    K.Pattern_Format_Name = Experimental.Pattern_Format;
    K.Replace_Files = C.Replace_Files;
}

// Works in two passes: the first counts the lines of the hkl files so that the reflection arrays
// can be sized once, the second reads each pattern and its reflections. A failure at pattern j
// returns at once and leaves the earlier columns filled, so the data are complete only after true.
bool Read_Background_Patterns() {
    const auto& S = Stacking_Model;
    const int P = S.N_Bgr_Patterns;
    // The matrix must have been sized before the call: its first extent fixes how many intensities
    // each pattern file has to supply.
    const int rows = Background_Pattern_Matrix.extent(1);
    int lines = 0;
    // One element more than there are patterns, so that counts can be indexed by j from 1; element
    // 0 stays unused.
    std::vector<int> counts(static_cast<std::size_t>(P) + 1, 0);
    bool any_hkl = false;
    for (int j = 1; j <= P; ++j) {
        const std::string hkl(quarnel::Trimmed(S.Bgr_Hkl_File(j)));
        if (hkl.empty()) continue;
        any_hkl = true;
        quarnel::Count_File_Lines(hkl, counts[j]);
        lines = std::max(lines, counts[j]);
    }
    if (any_hkl) {
        // The longest file sets the row extent, its three head lines included, which leaves spare
        // rows. The lower limit of 1 keeps the extent from being zero when the named files have no
        // lines. Patterns without an hkl file keep a count of 0.
        Bkg_Hkl = Array<int, 3>(3, std::max(lines, 1), P);
        Bkg_Hkl.fill(0);
        Bkg_Hkl_Position = Array<float, 2>(std::max(lines, 1), P);
        Bkg_Hkl_Position.fill(0.0f);
        Bkg_Hkl_Count = Array<int, 1>(P);
        Bkg_Hkl_Count.fill(0);
    }

    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    for (int j = 1; j <= P; ++j) {
        const std::string file(quarnel::Trimmed(S.Bgr_Pattern_File(j)));
        const int unit = rt::First_Free_Unit();
        if (unit < 0 || rt::Open_Unit(unit, file, in) != rt::IO_OK) {
            Write_Console(" => ERROR: the background pattern file " + file + " cannot be opened");
            return false;
        }
        // A head line of three numbers, then the intensities over any number of lines.
        std::vector<std::string> records;
        for (std::string line; rt::Read_Line(unit, line) == rt::IO_OK;) records.push_back(line);
        rt::Close_Unit(unit);
        float x1 = 0, x2 = 0, x3 = 0;
        // The three head numbers are checked for being readable and not used further. Intensities
        // are matched to the observed points by their order alone, so the file has to follow the
        // same grid.
        if (records.empty() || rt::Read_List(records[0], x1, x2, x3) != rt::IO_OK) {
            Write_Console(" => ERROR: line 1 of the background pattern file " + file +
                          " does not hold three numbers");
            return false;
        }
        std::string body;
        // The blank keeps the last number of one record apart from the first of the next: "12.5"
        // and "13.0" would otherwise join into "12.513.0".
        for (std::size_t r = 1; r < records.size(); ++r) body += records[r] + " ";
        std::vector<float> values(static_cast<std::size_t>(rows), 0.0f);
        if (rt::Read_List(body, values) != rt::IO_OK) {
            Write_Console(" => ERROR: the background pattern file " + file + " holds fewer than " +
                          std::to_string(rows) + " readable intensities");
            return false;
        }
        for (int i = 1; i <= rows; ++i) Background_Pattern_Matrix(i, j) = values[i - 1];

        const std::string hkl(quarnel::Trimmed(S.Bgr_Hkl_File(j)));
        if (hkl.empty()) continue;
        if (counts[j] < 3) {
            Write_Console(" => ERROR: the hkl file " + hkl + " of background pattern " +
                          std::to_string(j) + " has fewer than three lines");
            return false;
        }
        // Three head lines are not reflections: a file of 10 lines gives 7 of them, and the check
        // above keeps the count from going negative.
        Bkg_Hkl_Count(j) = counts[j] - 3;
        const int hunit = rt::First_Free_Unit();
        if (hunit < 0 || rt::Open_Unit(hunit, hkl, in) != rt::IO_OK) {
            Write_Console(" => ERROR: the hkl file " + hkl + " cannot be opened");
            return false;
        }
        std::string line;
        for (int r = 1; r <= 3; ++r) rt::Read_Line(hunit, line);
        for (int r = 1; r <= Bkg_Hkl_Count(j); ++r) {
            int h = 0, k = 0, l = 0, m = 0;
            // The fourth and fifth columns are read only to reach the position in the sixth;
            // neither is stored.
            float unused = 0, position = 0;
            if (rt::Read_Line(hunit, line) != rt::IO_OK ||
                rt::Read_List(line, h, k, l, m, unused, position) != rt::IO_OK) {
                Write_Console(" => ERROR reading line " + std::to_string(r + 3) +
                              " of the hkl file " + hkl);
                rt::Close_Unit(hunit);
                return false;
            }
            Bkg_Hkl(1, r, j) = h, Bkg_Hkl(2, r, j) = k, Bkg_Hkl(3, r, j) = l;
            Bkg_Hkl_Position(r, j) = position;
        }
        rt::Close_Unit(hunit);
    }
    return true;
}

// For the code "job", job_new.lrx replaces job.lrx, and the old job.lrx goes to job.lrx.bak. The
// order matters: source read, backup made, target opened for writing, so an unreadable source or a
// failed backup leaves the target untouched.
bool Copy_Restart_Input(std::string_view code) {
    const std::string base(quarnel::Trimmed(code));
    const std::string source = base + "_new.lrx";
    const std::string target = base + ".lrx";
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    const int unit = rt::First_Free_Unit();
    if (unit < 0 || rt::Open_Unit(unit, source, in) != rt::IO_OK) {
        Write_Console(" => The restart input " + source + " cannot be read: " + target +
                      " is left as it is");
        return false;
    }
    std::vector<std::string> lines;
    // All lines are held in memory before the target is opened, because opening it with Replace
    // discards its content.
    for (std::string line; rt::Read_Line(unit, line) == rt::IO_OK;) lines.push_back(line);
    rt::Close_Unit(unit);

    // The job file being replaced is kept beside it.
    std::error_code error;
    if (std::filesystem::exists(target, error)) {
        // Overwriting is needed from the second restart on, when a .bak file already exists; just
        // the latest replaced input is therefore kept. The error argument makes a failure come
        // back as a code instead of an exception.
        std::filesystem::copy_file(target, target + ".bak",
                                   std::filesystem::copy_options::overwrite_existing, error);
        if (error) {
            Write_Console(" => The backup " + target + ".bak cannot be written: " + target +
                          " is left as it is");
            return false;
        }
    }
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    const int out_unit = rt::First_Free_Unit();
    if (out_unit < 0 || rt::Open_Unit(out_unit, target, out) != rt::IO_OK) {
        Write_Console(" => The file " + target + " cannot be written");
        return false;
    }
    for (const auto& line : lines) rt::Write_Line(out_unit, line);
    rt::Close_Unit(out_unit);
    return true;
}

}  // namespace layrex
