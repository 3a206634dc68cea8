// CALCULATION and EXPERIMENTAL sections of the stacking-fault input file: what the run does
// (a powder or selected-area simulation, a Levenberg-Marquardt refinement, the local optimiser's
// settings) and with which observed data and background.
#include <cmath>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "stacking_input.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Truncates to at most length characters and returns shorter text unchanged. The section readers
// use it to hold the optimiser's method name and the pattern format to 20 characters.
std::string Cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

// The first word of `text`, whole, between quotes or up to a blank, tab or comma, and in `rest`
// what follows it: a file name read as a free-format item ended at its path's first slash.
std::string File_Word(std::string_view text, std::string& rest) {
    // Leading commas are skipped along with blanks, so the rest returned by one call can go
    // straight into the next. From "bg.dat, 1.5, 21.0" successive calls give bg.dat, 1.5 and 21.0.
    // Text holding nothing but separators gives an empty word and an empty rest, which callers
    // test as a missing name.
    const std::size_t first = text.find_first_not_of(" \t,");
    if (first == std::string_view::npos) {
        rest.clear();
        return {};
    }
    const char quote = text[first];
    std::size_t end;
    std::string word;
    // Quotes allow a name to contain blanks or commas: "my data.dat" 1.0 11.0 gives my data.dat,
    // and the rest begins at the blank before 1.0. The closing quote must be the same character as
    // the opening one. Without a closing quote the word runs to the end of the text and the rest
    // is empty.
    if (quote == '"' || quote == '\'') {
        end = text.find(quote, first + 1);
        word = std::string(text.substr(
            first + 1, end == std::string_view::npos ? std::string_view::npos : end - first - 1));
        // Steps past the closing quote. Left in the rest, it would be taken for an opening quote
        // by the next call.
        if (end != std::string_view::npos) ++end;
    } else {
        end = text.find_first_of(" \t,", first);
        word = std::string(text.substr(
            first, end == std::string_view::npos ? std::string_view::npos : end - first));
    }
    rest = end == std::string_view::npos ? std::string() : std::string(text.substr(end));
    return word;
}

}  // namespace

// Walks section 7 line by line, storing values as they are read and setting a flag for what has
// been seen; the flags are judged together after the loop. A failure returns at once and leaves
// the values stored so far in the shared model, so callers must look at ok before using them.
void Read_Calculation_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& C = Calculation;
    auto& K = Stacking_Core_Data;
    auto& LC = LM_Conditions_Data;
    bool simulation = false, local = false, corrmax = false, maxfun = false, tol = false;
    bool mxfun = false, eps = false, iout = false, acc = false;
    bool pattern_ok = false, lma_complete = false;

    // For errors whose message is stored for the caller to report. The lambda only records the
    // failure, so the reader has to return right after it, hence the "return fail(...)" form
    // throughout.
    auto fail = [&](std::string_view message, int line) {
        Set_Input_Error(message, line);
        ok = false;
    };
    // For errors that go to the console immediately: only the line number is noted and no message
    // is stored. It needs the same return after it.
    auto fail_printed = [&](std::string_view message, int line) {
        Write_Console(message);
        Note_Failing_Line(line);
        ok = false;
    };

    int first = 0, last = 0;
    Section_Range(7, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i) {
        if (!Split_Keyword_Line(Input_Lines(i), key, rest)) continue;
        if (key == "REPLACE_FILES") {
            C.Replace_Files = true;
        } else if (key == "SIMULATION") {
            // SIMULATION, LMA and LOCAL_OPTIMIZER each overwrite the mode, so the last of them in
            // the section decides it.
            C.Calc_Mode = Calc_Simulation;
            simulation = true;
        } else if (key == "POWDER") {
            Warn_Unknown_Words(i, rest, 3, {"BCKG_LEVEL", "SCALEF"});
            // Looked for before the SCALEF branch cuts the line, so the two words may stand in
            // either order. The 10 skipped characters are the length of the keyword. An unreadable
            // number gives 100, while a line without the word leaves the level as it was.
            if (const auto b = rest.find("BCKG_LEVEL"); b != std::string::npos) {
                if (rt::Read_List(rest.substr(b + 10), S.Bckg_Level) != rt::IO_OK)
                    S.Bckg_Level = 100.0f;
            }
            if (const auto s = rest.find("SCALEF"); s != std::string::npos) {
                if (rt::Read_List(rest.substr(s + 6), S.Scale_Factor) != rt::IO_OK)
                    S.Scale_Factor = 1.0f;
                // Drops SCALEF and all after it, leaving the range values at the front of rest for
                // the read below. From "10 100 0.02 SCALEF 2", what remains is "10 100 0.02".
                // Unlike the background level, a scale factor that is not given is set back to 1.
                rest.resize(s);
            } else {
                S.Scale_Factor = 1.0f;
            }
            K.Simulation_Kind = Kind_Powder;
            double lo = 0, hi = 0, step = 0;
            if (rt::Read_List(rest, lo, hi, step) != rt::IO_OK)
                return fail("ERROR reading 2theta ranges", i);
            if (lo < 0.0) return fail_printed(" => ERROR: 2theta min is negative.", i);
            if (lo >= 180.0) return fail_printed(" => ERROR: 2theta min exceeds 180 degrees.", i);
            if (hi <= 0.0)
                return fail_printed(" => ERROR: Negative (or zero) value for 2theta max.", i);
            if (hi > 180.0) return fail_printed(" => ERROR: 2theta max exceeds 180 degrees.", i);
            // An upper limit of exactly 180 is accepted but moved to 179.9999, so the limit used
            // from here on stays below 180. The checks below see the moved value: 0 to 180 with a
            // step of 180 is refused, because the step then exceeds the range.
            if (hi == 180.0) hi = 180.0 - 1.0e-4;
            if (step <= 0.0)
                return fail_printed(" => ERROR: Negative (or zero) value for 2theta increment.", i);
            if (lo >= hi)
                return fail_printed(" => ERROR: 2theta min is larger than 2theta max.", i);
            if (step > hi - lo)
                return fail_printed(
                    " => ERROR: 2theta increment is larger than 2theta max - 2theta min.", i);
            // Tested in double precision before the count is rounded to an integer, so a tiny step
            // cannot produce a count beyond the limit. The added 1 counts the starting point: 10
            // to 100 in steps of 0.5 makes 90 / 0.5 + 1 = 181 points.
            if ((hi - lo) / step + 1.0 > Max_Spectrum_Points)
                return fail_printed(" => ERROR: the 2theta range holds more than " +
                                        std::to_string(Max_Spectrum_Points) +
                                        " steps, the most that can be calculated.",
                                    i);
            C.th2_min_deg = static_cast<float>(lo);
            C.th2_max_deg = static_cast<float>(hi);
            C.step_deg = static_cast<float>(step);
            K.Pattern_Point_Count = Nearest_Int((hi - lo) / step + 1.0);
            Write_Console(rt::Format_Text("(a,3f7.2)", " => 2Theta max, 2Theta min, stepsize:", hi,
                                          lo, step));
            // The core data take radians, while the Calculation copies above stay in degrees. The
            // limits remain 2theta angles, but the increment is halved because it is a step in
            // theta: a 2theta step of 0.02 degrees becomes 0.01 degrees before conversion.
            K.th2_max = hi * K.Deg_To_Rad;
            K.th2_min = lo * K.Deg_To_Rad;
            K.d_theta = step * 0.5 * K.Deg_To_Rad;
            pattern_ok = true;
        } else if (key == "SADP") {
            K.Simulation_Kind = Kind_SADP;
            if (rt::Read_List(rest, K.i_plane, K.l_upper, K.loglin, K.brightness) != rt::IO_OK)
                return fail("ERROR reading SADP parameters", i);
            if (K.i_plane < 1 || K.i_plane > 4)
                return fail_printed(" => ERROR: Illegal reciprocal plane choice", i);
            if (K.loglin < 0 || K.loglin > 1)
                return fail_printed(" => ERROR: Illegal intensity scaling type.", i);
            if (K.brightness <= 0.0)
                return fail_printed(" => ERROR: Illegal value for brightness. Must be positive", i);
            // Reached only when the plane, scaling and brightness checks have passed. POWDER and
            // SADP share this flag, so either one completes a simulation.
            pattern_ok = true;
        } else if (key == "LMA") {
            C.Calc_Mode = Calc_LMA;
            // The LMA line resets the fit conditions to defaults and carries only nprint across.
            // CORRMAX, MAXFUN and TOL lines must therefore follow it, or the values they read are
            // lost; an NPRINT value read earlier survives.
            const int nprint = LC.nprint;
            LC = quarnel::LM_Conditions{};
            LC.constr = false;
            LC.corrmax = 50;
            LC.nprint = nprint;
            LC.tol = 1.0e-5f;
            LC.percent = 0.0f;
        } else if (key == "BOXP") {
            // The box constraint of the fit, after the LMA line that clears it.
            if (rt::Read_List(rest, LC.percent) != rt::IO_OK)
                return fail("ERROR reading the box value of BOXP", i);
            LC.constr = true;
        } else if (key == "CORRMAX") {
            if (rt::Read_List(rest, LC.corrmax) != rt::IO_OK)
                return fail("ERROR reading corrmax", i);
            corrmax = true;
        } else if (key == "MAXFUN") {
            if (rt::Read_List(rest, LC.ncyc) != rt::IO_OK) return fail("ERROR reading maxfun", i);
            maxfun = true;
        } else if (key == "TOL") {
            if (rt::Read_List(rest, LC.tol) != rt::IO_OK) return fail("ERROR reading tolerance", i);
            tol = true;
        } else if (key == "NPRINT") {
            if (rt::Read_List(rest, LC.nprint) != rt::IO_OK) return fail("ERROR reading nprint", i);
            // Completeness of the refinement is decided here, when NPRINT is met, so CORRMAX, TOL
            // and MAXFUN must all come before it in the section. BOXP is optional and plays no
            // part.
            if (corrmax && tol && maxfun) lma_complete = true;
        } else if (key == "LOCAL_OPTIMIZER") {
            C.Calc_Mode = Calc_Local_Optimizer;
            std::string method;
            if (rt::Read_List(rest, method) != rt::IO_OK)
                return fail("ERROR reading optimization method", i);
            // The method comes from the upper-case copy of the line, so it is stored in capitals
            // whatever the file holds.
            C.Local_Optimizer.Method = Cut(method, 20);
            local = true;
        } else if (key == "MXFUN") {
            if (rt::Read_List(rest, C.Local_Optimizer.MXFUN) != rt::IO_OK)
                return fail(
                    "ERROR reading max no of function evaluations. Recommended 20 * no of "
                    "parameters to refine",
                    i);
            mxfun = true;
        } else if (key == "EPS") {
            if (rt::Read_List(rest, C.Local_Optimizer.EPS) != rt::IO_OK)
                return fail("ERROR reading stopping criterion", i);
            eps = true;
        } else if (key == "IOUT") {
            if (rt::Read_List(rest, C.Local_Optimizer.IOUT) != rt::IO_OK)
                return fail("ERROR reading creation of output file instruction", i);
            iout = true;
        } else if (key == "ACC") {
            if (rt::Read_List(rest, C.Local_Optimizer.ACC) != rt::IO_OK)
                return fail("ERROR reading stopping accuracy", i);
            acc = true;
        } else {
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
        }
    }
    const bool complete =
        (simulation && pattern_ok) || (local && mxfun && eps && iout && acc) || lma_complete;
    if (!complete) return fail("ERROR:  calculation parameters missing!", 0);
}

// Walks section 8, filling the experimental data, the model's background and the global slots of
// the refinement tables side by side. Entries that span several lines move the loop index past the
// lines they consume. Order matters: the slots of background patterns depend on the number of
// Chebyshev coefficients, so BGRCHEB has to come before BGRPATT.
void Read_Experimental_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    auto& E = Experimental;
    // The background kinds are cleared first, so only those named in this section are switched on.
    // They are independent flags, and several may be set together.
    S.Bgr_Patterns = S.Bgr_Interpolation = S.Bgr_Chebyshev = false;
    int P = 0;
    bool file = false, fformat = false, bgrinter = false, bgrcheb = false, bgrnum = false;
    bool bgrpatt = false;

    auto fail = [&](std::string_view message, int line) {
        Set_Input_Error(message, line);
        ok = false;
    };
    // The next line after `j` that does not begin with "!".
    auto next_uncommented = [&](int j) {
        // Only "!" lines are skipped. A blank line stops the search and is taken as the data line.
        // At the end of the file the result may be one past the last line, which Input_Line_Left
        // returns as blank.
        ++j;
        while (j <= Input_Line_Count && !Input_Line_Left(j).empty() && Input_Line_Left(j)[0] == '!')
            ++j;
        return j;
    };

    int first = 0, last = 0;
    Section_Range(8, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i) {
        if (!Split_Keyword_Line(Input_Lines(i), key, rest)) continue;
        bool known = true;
        if (key == "FILE") {
            std::string numbers;
            // The name is taken from the line in its own case, and the two numbers are read from
            // what follows it. The scale goes both to the model and to the global value table,
            // which must agree when refinement starts.
            const std::string name = File_Word(Own_Case_Rest(i), numbers);
            float scale = 0, code = 0;
            if (name.empty() || rt::Read_List(numbers, scale, code) != rt::IO_OK)
                return fail("ERROR reading file instruction", i);
            E.Pattern_File = name;
            S.Scale_Factor = scale;
            T.Global_Code(global_slot::Scale_Factor) = code;
            T.Global_Value(global_slot::Scale_Factor) = scale;
            file = true;
        } else if (key == "EXCLUDED_REGIONS") {
            int n = 0;
            if (rt::Read_List(rest, n) != rt::IO_OK)
                return fail("ERROR reading number of excluded region", i);
            // Checked before the arrays are sized: a negative count cast to an unsigned size would
            // ask for an enormous allocation.
            if (n < 0 || n > Max_Excluded_Regions)
                return fail("ERROR: the number of excluded regions must be between 0 and 100", i);
            E.N_Excluded = n;
            E.Excluded_Low.assign(static_cast<std::size_t>(n), 0.0f);
            E.Excluded_High.assign(static_cast<std::size_t>(n), 0.0f);
            int r = 1;
            // The regions must follow directly, one per line, since comment lines are not skipped
            // here. If the file ends early the loop stops, and the regions not reached keep the
            // limits 0 and 0.
            for (; r <= n && i + r <= Input_Line_Count; ++r) {
                if (rt::Read_List(Input_Line_Left(i + r), E.Excluded_Low[r - 1],
                                  E.Excluded_High[r - 1]) != rt::IO_OK)
                    return fail(
                        "ERROR reading the excluded region number " + rt::Format_Text("(i3)", r),
                        i + r);
            }
            i += r - 1;
        } else if (key == "FFORMAT") {
            std::string format;
            if (rt::Read_List(rest, format) != rt::IO_OK)
                return fail("ERROR reading file format instruction", i);
            E.Pattern_Format = Cut(format, 20);
            fformat = true;
        } else if (key == "BGRINTER") {
            S.Bgr_Interpolation = true;
            E.Bgr_Mode = "INTERPOLATION";
            // The name keeps its case: file names are case-sensitive on most systems.
            std::string after;
            const std::string name = File_Word(Own_Case_Rest(i), after);
            if (name.empty())
                return fail("ERROR reading background linear interpolation instruction", i);
            E.Bgr_File = name;
            bgrinter = true;
        } else if (key == "BGRCHEB") {
            S.Bgr_Chebyshev = true;
            // The count on the line is optional: when none can be read, the number already in the
            // model stands.
            int k = S.N_Cheb_Coeffs;
            if (rt::Read_List(rest, k) == rt::IO_OK) {
                if (k < 0 || k > Max_Cheb_Coeffs)
                    return fail(
                        "ERROR: the number of Chebyshev coefficients must be between 0 "
                        "and 24",
                        i);
                S.N_Cheb_Coeffs = k;
            }
            const int K = S.N_Cheb_Coeffs;
            const int coeff_line = next_uncommented(i);
            std::vector<float> coeffs(static_cast<std::size_t>(K));
            // The coefficients start from their present values and the result of the read is not
            // tested, so a coefficient that is not read can keep its old value. The code line
            // below, by contrast, must be readable.
            for (int c = 1; c <= K; ++c) coeffs[c - 1] = S.Cheb_Coeff(c);
            rt::Read_List(Input_Line_Left(coeff_line), coeffs);
            for (int c = 1; c <= K; ++c) {
                S.Cheb_Coeff(c) = coeffs[c - 1];
                T.Global_Value(global_slot::First_Background + c - 1) = coeffs[c - 1];
            }
            const int code_line = next_uncommented(coeff_line);
            std::vector<float> codes(static_cast<std::size_t>(K), 0.0f);
            if (rt::Read_List(Input_Line_Left(code_line), codes) != rt::IO_OK)
                return fail("ERROR reading background Chebychev instruction", code_line);
            // Codes_In_Range sets the error itself, naming the line, so only ok is cleared here;
            // calling fail would replace that message.
            if (!Codes_In_Range(codes, code_line)) {
                ok = false;
                return;
            }
            for (int c = 1; c <= K; ++c)
                T.Global_Code(global_slot::First_Background + c - 1) = codes[c - 1];
            i = code_line;
            bgrcheb = true;
        } else if (key == "BGRNUM") {
            if (rt::Read_List(rest, S.N_Bgr_Patterns) != rt::IO_OK)
                return fail("ERROR reading number of background patterns ", i);
            bgrnum = true;
        } else if (key == "BGRPATT") {
            S.Bgr_Patterns = true;
            ++P;
            // Tested before any per-pattern entry is written, so P stays a valid index for the
            // file names and scales below.
            if (P > Max_Bgr_Patterns) return fail("ERROR: more than 15 background patterns", i);
            Write_Console(rt::Format_Text("(a,i3)", " => Reading background pattern #", P));
            const std::string text = Own_Case_Rest(i);
            const int K = S.N_Cheb_Coeffs;
            // Pattern slots come after the 17 leading global slots and the Chebyshev coefficients:
            // with 3 coefficients, the first pattern gets slot 21. A later change in the number of
            // coefficients would not move slots already filled.
            const int slot = 17 + K + P;
            std::string after_name, after_scale, after_code, after_hkl;
            const std::string name = File_Word(text, after_name);
            const std::string scale_word = File_Word(after_name, after_scale);
            const std::string code_word = File_Word(after_scale, after_code);
            const std::string hkl = File_Word(after_code, after_hkl);
            float scale = 0, code = 0;
            // The line is split into words first so that the optional hkl name after the numbers
            // can be picked out whole; the scale and code are then joined again and read as
            // numbers. A missing hkl name is only reported on the console, while a missing name or
            // number ends the reading.
            const bool numbers = !name.empty() && rt::Read_List(scale_word + " " + code_word, scale,
                                                                code) == rt::IO_OK;
            if (numbers && !hkl.empty()) {
                S.Bgr_Hkl_File(P) = hkl;
                Write_Console(
                    " => The background pattern and hkl files have been successfully read: " +
                    std::string(quarnel::Trimmed(name)) + " " + std::string(quarnel::Trimmed(hkl)));
            } else {
                Write_Console(rt::Format_Text(
                    "(a,i3)", " => No hkl file was found for background pattern #", P));
                if (!numbers) return fail("ERROR reading background pattern instruction", i);
                Write_Console(" => The background pattern file has been successfully read: " +
                              std::string(quarnel::Trimmed(name)));
            }
            if (!Codes_In_Range({code}, i)) {
                ok = false;
                return;
            }
            S.Bgr_Pattern_File(P) = name;
            S.Bgr_Pattern_Scale(P) = scale;
            T.Global_Code(slot) = code;
            T.Global_Value(slot) = scale;
            bgrpatt = true;
        } else {
            known = false;
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
        }
        // The count follows the BGRPATT lines met so far and replaces what BGRNUM read: BGRNUM 4
        // with two BGRPATT lines ends at 2. The BGRNUM line is still needed for the completeness
        // test below.
        if (known) S.N_Bgr_Patterns = P;
    }
    // The total matches the slot formula for patterns, so the last pattern occupies the last
    // global slot: 3 coefficients and 2 patterns give 22.
    Refinement_Tables.N_Global = 17 + S.N_Cheb_Coeffs + P;
    // The data file and its format are always required, plus at least one background:
    // interpolation, Chebyshev, or patterns with both BGRNUM and BGRPATT present.
    if (!(file && fformat && (bgrinter || bgrcheb || (bgrnum && bgrpatt))))
        return fail(
            "ERROR: file details, file format, background file name or background "
            "calculation missing!",
            0);
}

}  // namespace layrex
