// LAYER and STACKING sections of the stacking-fault input file: the layer types with their
// symmetry and atoms, and the stacking (recursive, or an explicit sequence given layer by
// layer, random or semi-random).
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "stacking_input.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Looks at the first character alone, so the caller must pass a left-adjusted line: " ! note" with
// its blank in front would count as data. The callers here pass Input_Line_Left text.
bool Blank_Or_Comment(const std::string& line) {
    return line.empty() || line[0] == '!' || line[0] == '{';
}

// The words of a line in 30 entries, each whole (a number cut at a width would read as another:
// 25 digits of 0...01 as 0); blank entries past the count.
Array<std::string, 1> Line_Words(const std::string& text, int& count) {
    // Thirty blank entries let a caller index words(1) to words(7) before it knows how many were
    // found; the message about a missing atom parameter names words(2) that way.
    Array<std::string, 1> words(30);
    words.fill("");
    count = 0;
    quarnel::Split_Into_Words(text, words, count);
    return words;
}

}  // namespace

// Two counters drive the reading: k numbers the LAYER lines, d the layers that bring their own
// atoms. LSYM and ATOM lines write to d, and Layer_Type_Of maps k to d. With LAYER 1, LAYER 2 = 1
// and LAYER 3 the map is 1, 1, 2 and N_Distinct_Layers ends at 2. N_Layer_Types must be set before
// the call, as it sizes the per-layer vectors.
void Read_Layer_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    const int types = S.N_Layer_Types;
    // The floor of 0 keeps a negative count from turning into a huge unsigned size. These two
    // vectors count from 0 and take k - 1, while Layer_Type_Of takes k.
    S.Layer_Own.assign(static_cast<std::size_t>(std::max(types, 0)), false);
    S.Layer_Equal_To.assign(static_cast<std::size_t>(std::max(types, 0)), 0);
    // Each accepted ATOM line adds one to the count of its layer, so the counts have to start
    // afresh here.
    S.Layer_Atoms = {};
    int k = 0, d = 0;
    bool lsym = false, atoms = false;

    auto fail = [&](std::string_view message, int line) {
        Set_Input_Error(message, line);
        ok = false;
    };
    // For messages already built as console text: it prints them itself and notes the line, where
    // fail hands message and line to Set_Input_Error. Both leave ok false, and both return
    // nothing, so that "return fail(...)" ends the reader in one statement.
    auto fail_printed = [&](const std::string& text, int line) {
        Write_Console(text);
        Note_Failing_Line(line);
        ok = false;
    };

    int first = 0, last = 0;
    Section_Range(4, first, last);
    std::string key, rest;
    for (int i = first; i <= last; ++i) {
        if (!Split_Keyword_Line(Input_Lines(i), key, rest)) continue;
        if (key == "LAYER") {
            ++k;
            // Tested before k is used as an index, since the vectors hold just `types` entries. A
            // file with too few LAYER lines is caught after the loop.
            if (k > types) return fail("ERROR with the number of layer types.", i);
            // Without an equals sign the number on the line is not read: a layer takes its number
            // from its place among the LAYER lines.
            if (rest.find('=') == std::string::npos) {
                ++d;
                S.Layer_Type_Of(k) = d;
                S.Layer_Own[k - 1] = true;
            } else {
                int n = 0, m = 0;
                std::string equal;
                // "LAYER 3 = 1" gives n = 3 and m = 1; the middle item must be exactly "=".
                if (rt::Read_List(rest, n, equal, m) != rt::IO_OK || equal != "=")
                    return fail("ERROR reading layer equivalencies", i);
                S.Layer_Own[k - 1] = false;
                S.Layer_Equal_To[k - 1] = m;
                // This compares the two numbers as typed; the test after it compares m with k, the
                // real position. A second LAYER line reading "5 = 3" passes here, as 3 is below 5,
                // and fails there, as 3 is not below 2.
                if (m >= n || m < 1)
                    return fail_printed(" Layer " + std::to_string(n) +
                                            " cannot be equal to layer " + std::to_string(m) + ".",
                                        i);
                // The layer it repeats must already be defined, above this line.
                if (m >= k)
                    return fail("ERROR: layer " + std::to_string(m) +
                                    " is not defined before this LAYER line",
                                i);
                // Layer m has its type already, so chains resolve by themselves: with 2 = 1 and 3
                // = 2, layer 3 gets the type of layer 1.
                S.Layer_Type_Of(k) = S.Layer_Type_Of(m);
            }
            S.N_Distinct_Layers = d;
        } else if (key == "LSYM") {
            // d is still 0 only when no LAYER line has come yet, because the first one cannot
            // equal an earlier layer. Index 0 would lie outside the tables, which count from 1.
            if (d == 0)
                return fail("ERROR: LSYM line before the first layer with its own atoms", i);
            // A match at the start of the text is enough, so further text after the symmetry word
            // is accepted.
            if (rest.rfind("CENTROSYMMETRIC", 0) == 0) {
                S.Layer_Symmetry(d) = Layer_Centrosymmetric;
            } else if (rest.rfind("NONE", 0) == 0) {
                S.Layer_Symmetry(d) = Layer_None;
            } else {
                return fail("ERROR: error reading layer symmetry", i);
            }
            lsym = true;
        } else if (key == "ATOM") {
            if (d == 0)
                return fail("ERROR: ATOM line before the first layer with its own atoms", i);
            // j is provisional. Layer_Atoms(d) takes it once the atom line and its code line have
            // both been accepted, so a rejected atom is never counted.
            const int j = S.Layer_Atoms(d) + 1;
            if (j > Max_Layer_Atoms)
                return fail("ERROR: more than 200 atoms in layer " + std::to_string(d), i);
            int count = 0;
            const auto words = Line_Words(rest, count);
            if (quarnel::Strings_Error)
                return fail_printed(std::string(quarnel::Trimmed(quarnel::Strings_Error_Text)), i);
            // The seven words are label, atom number, x, y, z, Biso and occupancy, in that order;
            // the indices below depend on it.
            if (count < 7)
                return fail_printed(
                    " => ERROR reading atomic parameters. Parameter missing in atom " +
                        std::string(quarnel::Trimmed(words(2))) + " from layer " +
                        rt::Format_Text("(i3)", d),
                    i);
            // Labels keep four characters at most: "Fe12a" is stored as "Fe12".
            std::string label = words(1).substr(0, std::min<std::size_t>(words(1).size(), 4));
            S.Atom_Name(j, d) = label;
            int number = 0;
            // The word is searched for a point or an exponent as well as read, so "2.0" and "1e1"
            // are refused whatever the integer read makes of them.
            if (rt::Read_List(words(2), number) != rt::IO_OK ||
                words(2).find_first_of(".eE") != std::string::npos)
                return fail("ERROR reading atomic parameters. The atom number must be an integer",
                            i);
            S.Atom_Number(j, d) = number;
            for (int c = 1; c <= 3; ++c) {
                // Coordinate c sits in word c + 2, so x, y and z come from words 3 to 5. Failure
                // is reported through Strings_Error, which must be looked at before the next read.
                Read_Real_Or_Fraction(words(c + 2), S.Atom_Pos(c, j, d));
                if (quarnel::Strings_Error)
                    return fail_printed(std::string(quarnel::Trimmed(quarnel::Strings_Error_Text)),
                                        i);
                // A coordinate a thousand cells away is no atom of the layer: its phase factors
                // lose every digit, and the layer's thickness grows with it.
                if (!(std::fabs(S.Atom_Pos(c, j, d)) <= Coordinate_Limit))
                    return fail("ERROR reading atomic parameters. A coordinate lies beyond " +
                                    std::to_string(static_cast<int>(Coordinate_Limit)) +
                                    " cells: " + std::string(quarnel::Trimmed(words(c + 2))),
                                i);
                // The refinement table holds five values per atom: 1 to 3 the coordinates, 4 Biso,
                // 5 the occupancy. The codes on the next line are stored in the same order, so the
                // two must change together.
                T.Atom_Value(c, j, d) = S.Atom_Pos(c, j, d);
            }
            Read_Real_Or_Fraction(words(7), S.Atom_Occ(j, d));
            if (quarnel::Strings_Error)
                return fail_printed(std::string(quarnel::Trimmed(quarnel::Strings_Error_Text)), i);
            if (S.Atom_Occ(j, d) < 0.0f || S.Atom_Occ(j, d) > 1.0f)
                return fail("ERROR reading atomic parameters. Occupation must be between 0 and 1",
                            i);
            if (rt::Read_List(words(6), S.Atom_Biso(j, d)) != rt::IO_OK)
                return fail("ERROR reading atomic parameters", i);
            T.Atom_Value(4, j, d) = S.Atom_Biso(j, d);
            T.Atom_Value(5, j, d) = S.Atom_Occ(j, d);
            // The extent is gathered from the z values as written. The mirrored half of a
            // centrosymmetric layer is added after the loop.
            const float z = S.Atom_Pos(3, j, d);
            S.Layer_Z_High(d) = std::max(S.Layer_Z_High(d), z);
            S.Layer_Z_Low(d) = std::min(S.Layer_Z_Low(d), z);
            std::vector<float> codes(5, 0.0f);
            // The line directly below an atom must hold its five codes; no comment or blank line
            // is skipped in between. The ++i further down steps over it so that the loop does not
            // take it for a keyword line.
            if (rt::Read_List(Input_Line_Left(i + 1), codes) != rt::IO_OK)
                return fail("ERROR reading atomic parameters refinement codes", i + 1);
            // Here ok is cleared without a message being set in this function, unlike the other
            // failures.
            if (!Codes_In_Range(codes, i + 1)) {
                ok = false;
                return;
            }
            for (int c = 1; c <= 5; ++c) T.Atom_Code(c, j, d) = codes[c - 1];
            ++i;
            // The atom becomes part of the layer at this point, after its last check.
            S.Layer_Atoms(d) = j;
            atoms = true;
        } else {
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
        }
    }
    if (k != types) return fail("ERROR with the number of layer types.", 0);
    // The member S.Max_Layer_Atoms is the largest count found in this file; the constant
    // Max_Layer_Atoms tested above is the limit per layer. Unused layer types have a count of 0
    // and do not affect the maximum.
    S.Max_Layer_Atoms = 0;
    for (int l = 1; l <= Max_Layer_Types; ++l)
        S.Max_Layer_Atoms = std::max(S.Max_Layer_Atoms, S.Layer_Atoms(l));
    // Both flags cover the whole section: one LSYM line and one accepted atom, in whichever
    // layers, set them.
    if (!lsym || !atoms)
        return fail("ERROR: layer symmetry or layer atomic parameters missing!", 0);
    // A centrosymmetric layer also reaches to -z for each atom at z, so its extent is made
    // symmetric about 0: atoms from -0.1 to 0.3 give h = 0.3 and a range of -0.3 to 0.3. This
    // waits until the section is read because LSYM may come after the atoms.
    for (int l = 1; l <= d; ++l) {
        if (S.Layer_Symmetry(l) != Layer_Centrosymmetric) continue;
        const float h = std::max(S.Layer_Z_High(l), -S.Layer_Z_Low(l));
        S.Layer_Z_High(l) = h;
        S.Layer_Z_Low(l) = -h;
    }
}

// The keyword line fixes the kind of stacking and the line after it gives the details, so each
// branch moves i to the last line it used. stacking_read is set when a branch has all it needs;
// without it the section fails at the end.
void Read_Stacking_Section(bool& ok) {
    ok = true;
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    S.Random_Sequence = S.Semirandom_Sequence = S.Specific_Sequence = false;
    bool stacking_read = false;

    auto fail = [&](std::string_view message, int line) {
        Set_Input_Error(message, line);
        ok = false;
    };

    int first = 0, last = 0;
    Section_Range(5, first, last);
    // The line after `i`, passing once over a blank or comment line.
    auto next_line = [&](int i) {
        int j = i + 1;
        if (Blank_Or_Comment(Input_Line_Left(j))) ++j;
        return j;
    };
    std::string key, rest;
    for (int i = first; i <= last; ++i) {
        if (!Split_Keyword_Line(Input_Lines(i), key, rest)) continue;
        if (key == "EXPLICIT") {
            S.Explicit = true;
            // The count stays 0 until the sequence or its length has been read.
            S.l_cnt = 0;
            const int j = next_line(i);
            const std::string line = quarnel::Upper_Case(Input_Line_Left(j));
            if (line.find("SPECIFIC") != std::string::npos) {
                S.Specific_Sequence = true;
                S.Infinite_Stack = false;
                int filled = 0;
                // A specific sequence runs from the line after SPECIFIC to the end of the section,
                // spread over as many lines as wanted.
                for (int r = j + 1; r <= last; ++r) {
                    const std::string text = Input_Line_Left(r);
                    Array<float, 1> reals(Max_Sequence_Layers + 1);
                    Array<int, 1> integers(Max_Sequence_Layers + 1);
                    int n = 0;
                    // GETNUM serves to count the numbers on the line. The list read below then
                    // needs that count to know how many integers to take.
                    quarnel::GETNUM(text, reals, integers, n);
                    if (n <= 0) {
                        // A line of the sequence that holds no number adds no layer.
                        if (!Blank_Or_Comment(text)) Warn_Unknown_Keyword(r, Input_Line_Word(r));
                        continue;
                    }
                    // Tested before storing, so Layer_Sequence is not written past its limit: with
                    // 4998 layers held, a line of three more is refused.
                    if (filled + n > Max_Sequence_Layers)
                        return fail("ERROR: the explicit sequence holds more than 5000 layers", r);
                    std::vector<int> values(static_cast<std::size_t>(n), 0);
                    if (rt::Read_List(text, values) != rt::IO_OK)
                        return fail("ERROR reading explicit layer sequence", r);
                    // Positions count from 1 and go on from the previous line: with filled = 3 and
                    // two numbers, they go to positions 4 and 5.
                    for (int v = 0; v < n; ++v) S.Layer_Sequence(filled + 1 + v) = values[v];
                    filled += n;
                }
                S.l_cnt = static_cast<float>(filled);
                stacking_read = true;
                // The rest of the section has been used as sequence, so there are no keyword lines
                // left to look for.
                break;
            }
            // "SEMIRANDOM" contains "RANDOM", so it must be looked for first or a semi-random
            // stacking would pass as a random one.
            const bool semirandom = line.find("SEMIRANDOM") != std::string::npos;
            if (!semirandom && line.find("RANDOM") == std::string::npos)
                return fail("ERROR reading explicit layer sequence", j);
            std::string word;
            float count = 0;
            // An unreadable count is turned into 0, so it gets the same message as a missing one.
            if (rt::Read_List(line, word, count) != rt::IO_OK) count = 0;
            if (count == 0) return fail("ERROR :  Number of layers is missing", j);
            if (!(count >= 1.0f) || count > Max_Sequence_Layers)
                return fail(
                    "ERROR: the number of layers of an explicit sequence must be between "
                    "1 and 5000",
                    j);
            S.l_cnt = count;
            T.Global_Value(global_slot::Num_Layers) = count;
            // No code line follows the count of an explicit sequence, so its code is set here;
            // RECURSIVE reads one from the file instead.
            T.Global_Code(global_slot::Num_Layers) = 0;
            S.Infinite_Stack = false;
            // Set for random and semi-random stackings but not for a specific one, whose layers
            // come from the file.
            Stacking_Core_Data.Generate_Sequence = true;
            if (!semirandom) {
                S.Random_Sequence = true;
                stacking_read = true;
                i = j;
                continue;
            }
            S.Semirandom_Sequence = true;
            S.N_Seq_Lines = 0;
            const std::string seq = quarnel::Upper_Case(Input_Line_Left(j + 1));
            // Without a SEQ line directly below the count, stacking_read stays false, so the
            // section still fails at the end unless a later keyword supplies a stacking.
            if (Blank_Or_Comment(seq)) {
                i = j;
                continue;
            }
            if (seq.rfind("SEQ", 0) != 0) {
                Write_Console(" => ERROR : Layer explicit sequences missing");
                Note_Failing_Line(j + 1);
                ok = false;
                return;
            }
            if (rt::Read_List(seq, word, S.Seq_From, S.Seq_To, S.Seq_First, S.Seq_Second) !=
                rt::IO_OK)
                return fail("ERROR reading the SEQ line of the explicit sequence", j + 1);
            // These bounds protect the loop below, which writes to Layer_Sequence at each position
            // from Seq_From to Seq_To.
            if (S.Seq_From < 1 || S.Seq_To < S.Seq_From || S.Seq_To > Max_Sequence_Layers)
                return fail(
                    "ERROR: the SEQ line must give positions from 1 to 5000, the first "
                    "not above the second",
                    j + 1);
            ++S.N_Seq_Lines;
            // The two layer types alternate, beginning with Seq_First: a SEQ line with 3 6 1 2
            // puts 1, 2, 1, 2 at positions 3 to 6.
            for (int p = S.Seq_From; p <= S.Seq_To; ++p)
                S.Layer_Sequence(p) = (p - S.Seq_From) % 2 == 0 ? S.Seq_First : S.Seq_Second;
            stacking_read = true;
            i = j + 1;
        } else if (key == "RECURSIVE") {
            S.Recursive = true;
            const int j = next_line(i);
            const std::string line = quarnel::Upper_Case(Input_Line_Left(j));
            // An infinite stack has neither a count nor a code line, so reading goes on right
            // after this line.
            if (line.rfind("INFINITE", 0) == 0) {
                S.Infinite_Stack = true;
                stacking_read = true;
                i = j;
                continue;
            }
            float count = 0;
            if (rt::Read_List(line, count) != rt::IO_OK)
                return fail("ERROR reading the number of layers in the crystal", j);
            if (!(count >= 1.0f))
                return fail("ERROR: the number of layers in the crystal must be at least 1", j);
            S.l_cnt = count;
            T.Global_Value(global_slot::Num_Layers) = count;
            // From 1023 layers up the stack is treated as infinite, though l_cnt keeps the number
            // given: 1022 is finite, 1023 is not.
            S.Infinite_Stack = count >= 1023.0f;
            const int slots[1] = {global_slot::Num_Layers};
            if (!Read_Global_Codes(j + 1, slots, 1))
                return fail(
                    "ERROR reading the refinement codes of the number of layers in the crystal",
                    j + 1);
            stacking_read = true;
            // Steps over both the count line and its code line.
            i = j + 1;
        } else {
            Warn_Unknown_Keyword(i, Input_Line_Word(i));
        }
    }
    if (!stacking_read) return fail("ERROR: layer stacking parameters missing!", 0);
}

}  // namespace layrex
