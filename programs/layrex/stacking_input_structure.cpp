// INSTRUMENTAL and STRUCTURAL sections of the stacking-fault input file: radiation,
// wavelengths, aberrations and the instrumental profile; cell, diffraction symmetry, number of
// layer types, layer widths, the average cell and the structure-viewer commands.
#include <cmath>
#include <numbers>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "stacking_input.h"
#include "stacking_setup.h"
#include "symmetry/symmetry_construct.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Matches anywhere in the text, also inside a longer word, and is case-sensitive.
bool Holds(const std::string& text, std::string_view word) {
    return text.find(word) != std::string::npos;
}

// Pairs a diffraction symmetry word of the SYMM line with the number stored in Laue_Code.
struct Laue_Word {
    const char* word;
    int code;
};
// SYMM compares whole words with this table, so "-3" does not catch "-3M" and the order of entries
// does not matter. The words are in upper case and must be met in upper case. UNKNOWN is a valid
// entry with code -1, distinct from a word that is not listed.
constexpr Laue_Word Laue_Words[] = {{"-1", 1},  {"2/M(1)", 2}, {"2/M(2)", 3}, {"MMM", 4},
                                    {"-3", 5},  {"-3M", 6},    {"4/M", 7},    {"4/MMM", 8},
                                    {"6/M", 9}, {"6/MMM", 10}, {"AXIAL", 11}, {"UNKNOWN", -1}};

}  // namespace

// Clears the least-squares state (count, values, sigmas, codes and names) before reading, so
// whatever was stored there earlier is lost. Aberrations and profile lines are each followed by a
// line of refinement codes, which the branch reads and steps over.
void Read_Instrumental_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    auto& LS = LM_State_Data;
    LS.npar = 0;
    LS.value.fill(0.0f);
    LS.sigma.fill(0.0f);
    LS.code.fill(0);
    LS.name.fill("");
    S.N_Refined = 0;

    auto fail = [&](std::string_view message, int line) {
        Set_Input_Error(message, line);
        ok = false;
    };

    bool radiation = false, wavelength = false, profile = false;
    int first = 0, last = 0;
    Section_Range(2, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i) {
        if (!Split_Keyword_Line(Input_Lines(i), key, rest)) continue;
        if (key == "RADIATION") {
            if (Holds(rest, "X-RAY")) {
                S.Radiation = Radiation_X_Ray;
            } else if (Holds(rest, "NEUTRON")) {
                S.Radiation = Radiation_Neutron;
            } else if (Holds(rest, "ELECTRON")) {
                S.Radiation = Radiation_Electron;
            } else {
                return fail("ERROR reading radiation type", i);
            }
            radiation = true;
        } else if (key == "WAVELENGTH") {
            float l1 = 0, l2 = 0, r = 0;
            // The longest form is tried first, because a shorter read would also succeed on a
            // longer line. Three numbers set both wavelengths and their ratio; two are an error,
            // as the ratio is missing; one sets Lambda1 and leaves Lambda2 and Ratio as they were.
            if (rt::Read_List(rest, l1, l2, r) == rt::IO_OK) {
                S.Lambda1 = l1, S.Lambda2 = l2, S.Ratio = r;
            } else if (rt::Read_List(rest, l1, l2) == rt::IO_OK) {
                return fail("ERROR reading ratio", i);
            } else if (rt::Read_List(rest, l1) == rt::IO_OK) {
                S.Lambda1 = l1;
            } else {
                return fail("ERROR reading wavelength instruction", i);
            }
            // The checks run on the stored values, so with a single number on the line they also
            // cover the Lambda2 and Ratio held from before. The negated test on Lambda1 refuses a
            // NaN as well.
            if (!(S.Lambda1 > 0.0f) || S.Lambda2 < 0.0f || S.Ratio < 0.0f)
                return fail(
                    "ERROR: the wavelength must be positive, the second one and its ratio "
                    "zero or positive",
                    i);
            wavelength = true;
        } else if (key == "ABERRATIONS") {
            std::vector<float> v{S.zero_shift, S.sycos, S.sysin};
            if (rt::Read_List(rest, v) != rt::IO_OK)
                return fail("ERROR reading instrumental aberrations", i);
            S.zero_shift = v[0], S.sycos = v[1], S.sysin = v[2];
            // Relies on the three aberration slots following one another from Zero_Shift on, in
            // the order zero_shift, sycos, sysin.
            for (int k = 0; k < 3; ++k) T.Global_Value(global_slot::Zero_Shift + k) = v[k];
            // Absolute values are summed so that 0.01 and -0.01 do not cancel out and leave the
            // aberrations off.
            if (std::abs(v[0]) + std::abs(v[1]) + std::abs(v[2]) > 0.0001f)
                Reader_Results.Aberrations_On = true;
            const int slots[3] = {2, 3, 4};
            if (!Read_Global_Codes(i + 1, slots, 3))
                return fail("ERROR reading the refinement codes of the instrumental aberrations",
                            i + 1);
            float sum = 0;
            for (int s : slots) sum += std::abs(T.Global_Code(s));
            // A nonzero code turns the aberrations on as well: a zero shift that starts at 0 but
            // carries a code of 11 must still take part. Nothing here turns the flag off again.
            if (sum > 0.1f) Reader_Results.Aberrations_On = true;
            ++i;
        } else if (key == "PSEUDO-VOIGT" || key == "GAUSSIAN" || key == "LORENTZIAN") {
            const bool voigt = key == "PSEUDO-VOIGT";
            const bool gauss = key == "GAUSSIAN";
            // Pseudo-Voigt takes six numbers, U, V, W, x, Dg and Dl; the other two profiles take
            // five, with a single size at the end.
            std::vector<float> v(voigt ? 6 : 5, 0.0f);
            if (rt::Read_List(rest, v) != rt::IO_OK)
                return fail(voigt ? "ERROR reading Pseudo-Voigt instruction"
                                  : "ERROR reading Gaussian/Lorentzian instruction",
                            i);
            S.Broadening = voigt ? Broadening_Pseudo_Voigt
                                 : (gauss ? Broadening_Gaussian : Broadening_Lorentzian);
            S.U = v[0], S.V = v[1], S.W = v[2], S.x = v[3];
            // The fifth number is Dg for a Gaussian and Dl for a Lorentzian. The size the line
            // does not give is set to 100000, so that both sizes have a value when they are copied
            // to the slots below.
            if (voigt) {
                S.Dg = v[4], S.Dl = v[5];
            } else if (gauss) {
                S.Dg = v[4], S.Dl = 100000.0f;
            } else {
                S.Dg = 100000.0f, S.Dl = v[4];
            }
            // A size below 0 has no meaning (0 is no size broadening of its kind).
            if (S.Dg < 0.0f || S.Dl < 0.0f)
                return fail(
                    "ERROR: the sizes Dg and Dl of the profile must be 0 (no size broadening) or "
                    "more",
                    i);
            if (Holds(rest, "TRIM")) S.Trim = true;
            // The count passed tells how many leading numbers belong to the instruction, so it
            // must change together with the size of v.
            Warn_Unknown_Words(i, rest, voigt ? 6 : 5, {"TRIM"});
            const float slot_values[6] = {S.U, S.V, S.W, S.x, S.Dg, S.Dl};
            // Stores all six values whatever the profile, counting on the slots U to Dl being
            // consecutive.
            for (int k = 0; k < 6; ++k) T.Global_Value(global_slot::U + k) = slot_values[k];
            const int voigt_slots[6] = {5, 6, 7, 8, 9, 10};
            const int lorentz_slots[5] = {5, 6, 7, 8, 10};
            // A Gaussian uses the first five entries of the six-slot list, 5 to 9, which end at
            // Dg. A Lorentzian needs its own list, because its fifth code belongs to Dl: slot 10,
            // with 9 left out.
            const int* slots = gauss || voigt ? voigt_slots : lorentz_slots;
            if (!Read_Global_Codes(i + 1, slots, voigt ? 6 : 5))
                return fail(voigt ? "ERROR reading the refinement codes of the Pseudo-Voigt "
                                    "instruction"
                                  : "ERROR reading the refinement codes of the "
                                    "Gaussian/Lorentzian instruction",
                            i + 1);
            ++i;
            profile = true;
        } else {
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
        }
    }
    // Aberrations are optional; the other three kinds of line must each have been accepted once.
    if (!radiation || !wavelength || !profile)
        return fail("ERROR: Radiation type, wavelength or UVW parameters missing!", 0);
}

// Sets N_Layer_Types, by which Read_Layer_Section sizes its tables, so it has to run before that
// function. CELL, SYMM, NLAYERS and LWIDTH are required; the average cell, space group and viewer
// lines are optional.
void Read_Structural_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    auto& R = Reader_Results;
    R.QVS_Commands.clear();
    // LWIDTH INFINITE relies on this reset, as that branch does not touch the flag.
    S.Finite_Width = false;

    auto fail = [&](std::string_view message, int line) {
        Set_Input_Error(message, line);
        ok = false;
    };

    bool cell = false, symm = false, nlayers = false, lwidth = false;
    int first = 0, last = 0;
    Section_Range(3, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i) {
        if (!Split_Keyword_Line(Input_Lines(i), key, rest)) continue;
        if (key == "SPGR") {
            // The symbol whole, up to a comment, a run of blanks parting two of its words as
            // one blank does: cut at a width it would name another group (F m -3 for
            // F m -3 m).
            std::string text = Own_Case_After(i, 4);
            if (const auto bang = text.find('!'); bang != std::string::npos) text.resize(bang);
            const std::string symbol = quarnel::Single_Blanks(text);
            R.Aver_SpG_Symbol = symbol;
            // Symmetry_Error is shared state: an error left from an earlier call would otherwise
            // be blamed on this symbol.
            quarnel::Clear_Symmetry_Error();
            quarnel::Set_SpaceGroup(symbol, R.Aver_SpG);
            if (quarnel::Symmetry_Error)
                return fail("Error in space group symbol: " + std::string(quarnel::Trimmed(symbol)),
                            i);
            R.SpG_Given = true;
        } else if (key == "AVERCELL") {
            std::vector<float> v(6, 0.0f);
            if (rt::Read_List(rest, v) != rt::IO_OK)
                return fail("ERROR reading average cell parameters", i);
            // The six numbers are three lengths and then three angles: k = 1 takes v[0] and v[3],
            // k = 3 takes v[2] and v[5].
            for (int k = 1; k <= 3; ++k) {
                R.Aver_Cell_Lengths(k) = v[k - 1];
                R.Aver_Cell_Angles(k) = v[k + 2];
            }
            R.Aver_Cell_Given = true;
            quarnel::Setup_Cell_Metrics(R.Aver_Cell_Lengths, R.Aver_Cell_Angles, R.Aver_Cell);
        } else if (key == "QVS_CMD") {
            // Tested before the command is added, so the list never grows past the limit.
            if (static_cast<int>(R.QVS_Commands.size()) >= Max_QVS_Commands)
                return fail("ERROR: more than 40 QVS_CMD lines", i);
            if (Holds(rest, "SEQ")) R.QVS_Seq = true;
            // The 7 is the length of "QVS_CMD"; the command keeps the case in which it was typed.
            std::string command = Own_Case_After(i, 7);
            R.QVS_Commands.push_back(command);
        } else if (key == "CALCAVERCELL") {
            Write_Console(" => An average cell will be calculated at the end of the refinement.");
            R.Calc_Aver_Cell = true;
            int n = 0;
            if (rt::Read_List(rest, n) != rt::IO_OK || n < 1)
                return fail(
                    "ERROR reading the number of transition vectors for calculating the "
                    "average cell",
                    i);
            // The count is bounded before it is used as the size of the vector below.
            if (n > Max_Aver_Vectors)
                return fail("ERROR: more than 50 transition vectors for the average cell", i);
            R.N_Aver_Vectors = n;
            int j = i + 1;
            // Passes over as many "!" lines as there are, unlike the stacking reader, which skips
            // one. A blank line stops the search and is then read as the vectors. The empty test
            // must come before [0], and the line count ends the search at the end of the file.
            while (j <= Input_Line_Count && !Input_Line_Left(j).empty() &&
                   Input_Line_Left(j)[0] == '!')
                ++j;
            std::vector<int> vectors(static_cast<std::size_t>(n), 0);
            if (rt::Read_List(Input_Line_Left(j), vectors) != rt::IO_OK)
                return fail("ERROR reading the transition vectors for calculating the average cell",
                            j);
            // Repeats the first entry at the end so that each of the n entries has a successor: 1
            // 2 3 becomes 1 2 3 1. N_Aver_Vectors stays 3 while the vector holds 4.
            vectors.push_back(vectors.front());
            R.Aver_Vectors = vectors;
            i = j;
        } else if (key == "CELL") {
            float a = 0, b = 0, c = 0, g = 0;
            if (rt::Read_List(rest, a, b, c, g) != rt::IO_OK)
                return fail("ERROR reading cell parameters", i);
            // The conditions are stated positively and then negated, so a NaN fails them too.
            // Gamma must lie strictly inside the range: 0 and 180 are refused.
            if (!(a > 0.0f && b > 0.0f && c > 0.0f) || !(g > 0.0f && g < 180.0f))
                return fail(
                    "ERROR: the cell lengths must be positive and gamma between 0 and 180 "
                    "degrees",
                    i);
            S.cell_a = a, S.cell_b = b, S.cell_c = c;
            T.Global_Value(global_slot::Cell_A) = a;
            T.Global_Value(global_slot::Cell_B) = b;
            T.Global_Value(global_slot::Cell_C) = c;
            T.Global_Value(global_slot::Cell_Gamma) = g;
            // The model holds gamma in radians while the refinement table keeps degrees: 120 in
            // the file is 120 in the table and about 2.0944 here. Code that copies between the two
            // must convert.
            S.cell_gamma = static_cast<float>(g * (std::numbers::pi / 180.0));
            const int slots[4] = {11, 12, 13, 14};
            if (!Read_Global_Codes(i + 1, slots, 4))
                return fail("ERROR reading the refinement codes of the cell parameters", i + 1);
            ++i;
            cell = true;
        } else if (key == "SYMM") {
            if (rest.empty()) return fail("ERROR reading the SYMM instruction", i);
            const std::string word = First_Word(rest);
            S.Laue_Symbol = word;
            float tolerance = 1.0f;
            // The tolerance is optional and is looked for after the symmetry word; if it cannot be
            // read it falls back to 1.
            if (rt::Read_List(rest.substr(word.size()), tolerance) != rt::IO_OK) tolerance = 1.0f;
            // Given in percent and stored as a fraction: "MMM 5" gives 0.05, and "MMM" alone gives
            // 0.01.
            S.Symm_Tolerance = tolerance * 0.01f;
            bool known = false;
            for (const auto& w : Laue_Words)
                if (word == w.word) S.Laue_Code = w.code, known = true;
            // A word outside the table would leave the core without any point group.
            if (!known)
                return fail(
                    "ERROR: unknown diffraction symmetry " + word + " in the SYMM instruction", i);
            symm = true;
        } else if (key == "NLAYERS") {
            int n = 0;
            if (rt::Read_List(rest, n) != rt::IO_OK)
                return fail("ERROR reading number of layer types", i);
            // Zero gets its own message; the test after it handles negative and too large counts.
            if (n == 0) return fail("ERROR reading number of layer types. It can not be zero.", i);
            if (n < 0 || n > Max_Layer_Types)
                return fail("ERROR: the number of layer types must be between 1 and 20", i);
            S.N_Layer_Types = n;
            nlayers = true;
        } else if (key == "LWIDTH") {
            // Infinite width has no code line below it, so the branch ends without moving i.
            if (Holds(rest, "INFINITE")) {
                lwidth = true;
                continue;
            }
            if (rest.empty())
                return fail(
                    "ERROR: No parameter in the Layer width instruction: this must be given!", i);
            // The outcome is kept and judged after the zero test, so a line that fails to read
            // while either width is 0 gets the message about zero widths.
            const bool read = rt::Read_List(rest, S.diameter_a, S.diameter_b) == rt::IO_OK;
            T.Global_Value(global_slot::Diameter_A) = S.diameter_a;
            T.Global_Value(global_slot::Diameter_B) = S.diameter_b;
            S.Finite_Width = true;
            if (S.diameter_a == 0.0f || S.diameter_b == 0.0f)
                return fail(
                    "ERROR reading layer width parameters: width along a or b cannot be "
                    "zero",
                    i);
            if (!read) return fail("ERROR reading layer width parameters", i);
            // Negative widths are looked at last, once the read is known to have succeeded.
            if (S.diameter_a < 0.0f || S.diameter_b < 0.0f)
                return fail("ERROR: the layer widths along a and b must be positive", i);
            const int slots[2] = {15, 16};
            if (!Read_Global_Codes(i + 1, slots, 2))
                return fail("ERROR reading the refinement codes of layer width parameters", i + 1);
            ++i;
            lwidth = true;
        } else {
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
        }
    }
    // Checked after the loop because the lines may come in different orders; 0 stands in for a
    // line number, as no single line is at fault.
    if (!cell || !symm || !nlayers || !lwidth)
        return fail(
            "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width "
            "missing!",
            0);
}

}  // namespace layrex
