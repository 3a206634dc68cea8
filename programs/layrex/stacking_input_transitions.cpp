// TRANSITIONS section of the stacking-fault input file: one LT line per ordered pair of layer
// types (from 1 to 1, 2, ..., n, then from 2, ...), each with an optional FW line, and the
// check that the probabilities leaving each layer type add up to one.
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "stacking_input.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

// An LT line does not name its layers; its position alone tells which transition it describes, so
// the counters below decide where the values go. Each number is kept twice, in Stacking_Model and
// in Refinement_Tables. Every early return leaves ok false and skips the sum check at the end.
void Read_Transitions_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    const int n = S.N_Layer_Types;
    // p is the preceding and q the following layer type of the current transition; q stays 0 until
    // the first LT line. With n = 2 the LT lines fill (q, p) = (1, 1), (2, 1), (1, 2), (2, 2).
    int p = 1, q = 0;
    // The first LT line of the transitions from each layer type, which the sum check names.
    std::vector<int> first_line(static_cast<std::size_t>(std::max(n, 0)) + 1, 0);

    auto fail_printed = [&](const char* what, int line) {
        Write_Console(what);
        Write_Console(std::string(quarnel::Trimmed(quarnel::Strings_Error_Text)));
        Note_Failing_Line(line);
        ok = false;
    };

    int first = 0, last = 0;
    Section_Range(6, first, last);
    std::string key, rest;
    // The loop header has no step: LT and FW each use up two lines, the second holding the
    // refinement codes, and anything else uses one.
    for (int L = first; L <= last;) {
        if (!Split_Keyword_Line(Input_Lines(L), key, rest)) {
            ++L;
            continue;
        }
        if (key == "LT") {
            if (q == n) {
                ++p;
                q = 1;
            } else {
                ++q;
            }
            // p may already exceed n here, so the bound is tested before first_line is indexed.
            if (p <= n && first_line[static_cast<std::size_t>(p)] == 0)
                first_line[static_cast<std::size_t>(p)] = L;
            // This has to come before entry (q, p) is touched. With n = 2 the fifth LT line gives
            // p = 3 and stops here; with n = 0 the first one does.
            if (p > n) {
                Set_Input_Error("ERROR: more LT lines than transitions between " +
                                    std::to_string(n) + " layer types",
                                L);
                ok = false;
                return;
            }
            Array<std::string, 1> words(30);
            words.fill("");
            int count = 0;
            quarnel::Split_Into_Words(rest, words, count);
            if (quarnel::Strings_Error)
                return fail_printed(" => ERROR reading transition vectors coordinates", L);
            // Word 1 is the probability and words 2 to 4 are the vector, so component k comes from
            // word k + 1 and goes to item k + 1 of Trans_Value, whose item 1 is the probability.
            for (int k = 1; k <= 3; ++k) {
                Read_Real_Or_Fraction(words(k + 1), S.Trans_Vector(k, q, p));
                T.Trans_Value(k + 1, q, p) = S.Trans_Vector(k, q, p);
                if (quarnel::Strings_Error)
                    return fail_printed(" => ERROR reading transition vectors coordinates", L);
                // The negated form also rejects a NaN, for which the comparison is false.
                if (!(std::fabs(S.Trans_Vector(k, q, p)) <= Coordinate_Limit)) {
                    Set_Input_Error("ERROR: a component of the stacking vector lies beyond " +
                                        std::to_string(static_cast<int>(Coordinate_Limit)) +
                                        " cells: " + std::string(quarnel::Trimmed(words(k + 1))),
                                    L);
                    ok = false;
                    return;
                }
            }
            Read_Real_Or_Fraction(words(1), S.Trans_Alpha(q, p));
            T.Trans_Value(1, q, p) = S.Trans_Alpha(q, p);
            if (quarnel::Strings_Error)
                return fail_printed(" => ERROR reading layer probabilities", L);
            // A row may sum to one with entries outside [0, 1]; the existence probabilities of
            // such a chain are no probabilities at all.
            const float alpha = S.Trans_Alpha(q, p);
            // A NaN fails here as well, while the bounds 0 and 1 themselves pass.
            if (!(alpha >= 0.0f && alpha <= 1.0f)) {
                Set_Input_Error("ERROR: the probability " +
                                    std::string(quarnel::Trimmed(words(1))) +
                                    " of the transition from layer " + std::to_string(p) +
                                    " to layer " + std::to_string(q) + " lies outside 0 to 1",
                                L);
                ok = false;
                return;
            }
            // Codes that cannot be read keep their values.
            std::vector<float> codes(4);
            for (int c = 1; c <= 4; ++c) codes[c - 1] = T.Trans_Code(c, q, p);
            rt::Read_List(Input_Line_Left(L + 1), codes);
            if (!Codes_In_Range(codes, L + 1)) {
                ok = false;
                return;
            }
            // The table changes only after all four codes have passed the range check.
            for (int c = 1; c <= 4; ++c) T.Trans_Code(c, q, p) = codes[c - 1];
            L += 2;
        } else if (key == "FW") {
            // An FW line belongs to the latest LT line. With q = 0 there is none, and the index
            // would fall below 1.
            if (q == 0) {
                Set_Input_Error("ERROR: an FW line comes before the first LT line", L);
                ok = false;
                return;
            }
            // 11, 22, 33, 12 go to the first four terms; 31 and 23 to the sixth and fifth.
            constexpr int Term_Of[6] = {1, 2, 3, 4, 6, 5};
            std::vector<float> values(6);
            // The line has the order of Trans_Value but not that of Trans_FW: its fifth number
            // (31, c = 4) goes to Trans_FW term 6 and Trans_Value item 9. Starting from the
            // current terms lets a number that Read_List does not set keep its value.
            for (int c = 0; c < 6; ++c) values[c] = S.Trans_FW(Term_Of[c], q, p);
            rt::Read_List(rest, values);
            for (int c = 0; c < 6; ++c) {
                S.Trans_FW(Term_Of[c], q, p) = values[c];
                T.Trans_Value(5 + c, q, p) = values[c];
            }
            // Unlike the LT codes these start from zero, and a failed read ends the section.
            std::vector<float> codes(6, 0.0f);
            if (rt::Read_List(Input_Line_Left(L + 1), codes) != rt::IO_OK) {
                Set_Input_Error("ERROR reading fats waller parameters", L + 1);
                ok = false;
                return;
            }
            if (!Codes_In_Range(codes, L + 1)) {
                ok = false;
                return;
            }
            for (int c = 0; c < 6; ++c) T.Trans_Code(5 + c, q, p) = codes[c];
            L += 2;
        } else {
            Warn_Unknown_Keyword(L, Input_Line_Word(L));
            ++L;
        }
    }

    for (int from = 1; from <= n; ++from) {
        float sum = 0.0f;
        for (int to = 1; to <= n; ++to) sum += S.Trans_Alpha(to, from);
        // The tolerance allows for rounded input: three entries of 0.33333 pass, three of 0.333 do
        // not.
        if (std::abs(sum - 1.0f) > 1.0e-4f) {
            Write_Console(rt::Format_Text("(a,i3,a)", " => Stacking probabilities from LAYER ",
                                          from, " do not sum  1."));
            Write_Console(rt::Format_Text("(a,f10.5)", " => The sum is ", sum));
            // The loop goes on to report each bad row, but a line noted earlier is not replaced.
            if (Input_Error_Line == 0)
                Note_Failing_Line(first_line[static_cast<std::size_t>(from)]);
            ok = false;
        }
    }
}

}  // namespace layrex
