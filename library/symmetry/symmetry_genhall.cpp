/*
 * Builds the symbol in one pass over the generator texts, with the parts settled in a fixed order:
 * lattice, operators, pure translations, inversion, remaining elements. Each step takes what it
 * recognises out of the operator list, so that whatever is left at the end is written as a short
 * element symbol. Parsing and centring failures are seen through the module-wide Symmetry_Error,
 * and the output is cleared first so that an early return leaves it blank.
 */
#include "symmetry/symmetry_genhall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_generators.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

constexpr std::size_t Element_Work_Length = 40;
constexpr std::size_t Centre_Text_Length = 20;

// Searched in this order: the centrosymmetric forms before the letters alone.
constexpr std::array<std::string_view, 16> Lattice_Symbols{
    "-I", "-A", "-B", "-C", "-R", "-F", "-Z", "-P", "I", "A", "B", "C", "R", "F", "P", "Z"};

IMat3 Minus_Identity() {
    IMat3 m = IMat3::identity();
    for (int& x : m.m) x = -x;
    return m;
}

// The element symbol cut to its kind and, for screws, glides and translations, its vector:
// "3+ (0,0,1/3) 0,0,z" gives 3(0,0,1/3), "-4+ 0,0,z; 0,0,0" gives -4.
std::string Short_Element(const Sym_Operator_Record& op) {
    std::string symbol;
    Get_Symmetry_Element(op.Rotation, op.Translation, symbol, Element_Work_Length);
    // Without an element text the signed rotation order stands in, such as -4.
    if (symbol.empty()) return std::to_string(Classify_Rotation(op.Rotation));
    const std::size_t close = symbol.find(')');
    if (close != std::string::npos) {
        // Cutting after the parenthesis first drops the position, so the plus searched for next is
        // the one of the rotation sense.
        symbol.resize(close + 1);
        const std::size_t plus = symbol.find('+');
        if (plus != std::string::npos) symbol[plus] = ' ';
        return Remove_Blanks(symbol);
    }
    symbol = symbol.substr(0, symbol.find(' '));
    return symbol.substr(0, symbol.find('+'));
}

void Append(std::string& text, std::string_view item) {
    text += ' ';
    text += Trimmed(item);
}

}  // namespace

void Build_Gen_Hall_Symbol(std::span<const std::string> Generator_Texts, int N_Texts,
                           std::string& Gen_Hall_Text) {
    Gen_Hall_Text.clear();
    // A negative count becomes 0 and one beyond the span its size; with no texts the symbol is the
    // default P.
    const int n_texts = std::clamp(N_Texts, 0, static_cast<int>(Generator_Texts.size()));
    std::string text, letter = "P";
    bool lattice_given = false;
    if (n_texts > 0) {
        // "-C" also contains "C", so trying the letters first would lose the sign.
        for (std::string_view symbol : Lattice_Symbols) {
            if (Generator_Texts[0].find(symbol) == std::string::npos) continue;
            text = symbol;
            // Kept without its sign, so an inversion at the origin found later turns a given "C"
            // into "-C" and leaves "-C" as it is.
            letter = symbol.substr(symbol.size() - 1);
            lattice_given = true;
            break;
        }
    }

    std::vector<Sym_Operator_Record> ops;
    for (int k = lattice_given ? 1 : 0; k < n_texts; ++k) {
        Sym_Operator_Record op;
        Parse_Operator_Text(Generator_Texts[static_cast<std::size_t>(k)], 1, op.Rotation,
                            &op.Translation);
        if (Symmetry_Error) return;
        // A file may write an operator's translation beyond the cell (9999/2+y): the symbol
        // names its element, whose vector lies within it.
        for (int i = 1; i <= 3; ++i) {
            const float t = op.Translation(i) - std::floor(op.Translation(i));
            // For a tiny negative translation the subtraction can round to exactly 1, which is the
            // same as 0 modulo the cell.
            op.Translation(i) = t < 1.0f ? t : 0.0f;
        }
        ops.push_back(op);
    }

    if (!lattice_given) {
        std::vector<Vec3> translations;
        // Pure translations leave the operator list here; when a lattice symbol was given they
        // stay and are written as elements.
        std::erase_if(ops, [&](const Sym_Operator_Record& op) {
            if (op.Rotation != IMat3::identity()) return false;
            translations.push_back(op.Translation);
            return true;
        });
        if (!translations.empty()) {
            int n = static_cast<int>(translations.size());
            Array<Vec3, 1> vectors(n);
            for (int k = 1; k <= n; ++k) vectors(k) = translations[static_cast<std::size_t>(k - 1)];
            std::string found;
            // The test after the call must see only an error raised by the centring step.
            Clear_Symmetry_Error();
            Complete_Centring_Vectors(n, vectors, found);
            if (Symmetry_Error) return;
            letter = found.substr(0, 1);
        }
    }

    std::string centre;
    const auto inversion = std::find_if(ops.begin(), ops.end(), [](const Sym_Operator_Record& op) {
        return op.Rotation == Minus_Identity();
    });
    if (inversion != ops.end()) {
        // Copied before the erase, which invalidates the iterator.
        const Vec3 t = inversion->Translation;
        ops.erase(inversion);
        if (std::abs(t(1)) + std::abs(t(2)) + std::abs(t(3)) < Operator_Tolerance) {
            text = "-" + letter;
        } else {
            std::string position;
            // The inversion -x + t leaves the point t/2 fixed: t = (1/2,1/2,1/2) puts the centre
            // at (1/4,1/4,1/4).
            Format_Fraction_Vector_2Digit(Vec3{{t(1) / 2, t(2) / 2, t(3) / 2}}, position);
            Set_Text(centre, "-1" + std::string(Trimmed(position)), Centre_Text_Length);
            if (!lattice_given) text = letter;
        }
    } else if (!lattice_given) {
        text = letter;
    }

    for (const Sym_Operator_Record& op : ops) Append(text, Short_Element(op));
    Append(text, centre);
    Set_Text(Gen_Hall_Text, text, Gen_Hall_Text_Length);
}

}  // namespace quarnel
