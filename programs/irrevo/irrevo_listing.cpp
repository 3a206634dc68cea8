// The listing of G_k and its irreps. It also brings the operators into the form the later
// stages use: translations reduced into [0, 1), the matrices multiplied by the phase factor of
// the lattice vector that the reduction added, operator texts, determinants and characters.
#include <cmath>
#include <numbers>
#include <string_view>
#include <vector>

#include "irrevo.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"

namespace irrevo {

namespace rt = quarnel::runtime;

namespace {

// Rounding comes before the cast, so a value such as 0.99999 prints as 1 and not as 0. The fixed
// width of the format only adds blanks, which are removed again so that the parts of an element
// can be joined.
std::string Int_Text(float x) {
    return quarnel::Remove_Blanks(rt::Format_Text_Whole("(i4)", static_cast<int>(std::lround(x))));
}

std::string Real_Text(float x) {
    return quarnel::Remove_Blanks(rt::Format_Text_Whole("(f8.4)", x));
}

// The text of a matrix element re + i im, with a leading blank for texts that do not begin
// with "-".
std::string Element_Text(float re, float im) {
    // Three forms follow: a real number, a sum of whole parts, and a sum with four decimals. With
    // re = 0.5 and im = -0.866 the last gives 0.5000-0.8660i. A negative imaginary part brings its
    // own sign, so only a positive one needs the "+" written.
    std::string t;
    if (quarnel::Is_Negligible(im)) {
        t = quarnel::Is_Integral(re) ? Int_Text(re) : Real_Text(re);
    } else if (quarnel::Is_Integral(re) && quarnel::Is_Integral(im)) {
        // A vanishing real part is left out, so that re = 0, im = 1 gives i instead of 0+i; the
        // "+" is then dropped too, since nothing stands before it.
        const bool re_written = !quarnel::Is_Negligible(re);
        if (re_written) t = Int_Text(re);
        if (im > 0 && re_written) t += "+";
        const int ii = static_cast<int>(std::lround(im));
        // A coefficient of 1 or -1 is not written: 1 gives i, -1 gives -i, but 2 gives 2i.
        t += ii == 1 ? "i" : ii == -1 ? "-i" : std::to_string(ii) + "i";
    } else {
        t = Real_Text(re) + (im > 0 ? "+" : "") + Real_Text(im) + "i";
    }
    // The test repeats the cases above to tell which sign the text begins with: that of the real
    // part when it is written, else that of the imaginary part. The blank takes the place of a
    // minus sign, which keeps the columns of the matrix in line.
    const bool blank = quarnel::Is_Negligible(im) ? re >= 0
                       : im > 0                   ? (re >= 0 || quarnel::Is_Negligible(re))
                                                  : re > 0;
    return blank ? " " + t : t;
}

// A phase factor exp(2 pi i phase) and its name in the symbolic table. The phase is a fraction of
// a full turn; the first character of the symbol is a blank or "-", the second a letter, and
// Register_Phase relies on that split to turn the sign round.
struct Phase_Constant {
    float phase;
    std::string symbol;  // two characters
};

// Three characters to a fraction, without separators: the fraction at 3 * f belongs to letter f of
// Fraction_Letters, so 1/2 is p, 1/3 is q and 7/8 is z. The two strings must be extended together
// and in the same order.
constexpr std::string_view Fraction_Texts = "1/21/32/31/43/41/65/61/83/85/87/8";
constexpr std::string_view Fraction_Letters = "pqrstuvwxyz";
// The letter i is absent because it names the phase 0.25, the imaginary unit.
constexpr std::string_view Constant_Letters = "abcdefghkmnopqrstuvw";

// Registers the phase of a complex element (when new) and names it.
void Register_Phase(std::vector<Phase_Constant>& list, std::size_t& next_letter, float p) {
    // Phases within 0.001 share one entry; Symbol_Of searches with the same tolerance, so the two
    // must be changed together.
    for (const auto& c : list)
        if (std::abs(c.phase - p) <= 0.001f) return;
    if (next_letter >= Constant_Letters.size()) return;
    // The letter is spent even when the symbol becomes i, -i or the negative of an older one, so
    // the names can have gaps: phases 0.25 and 0.125, met in that order, are called i and b.
    const char letter = Constant_Letters[next_letter++];
    std::string symbol = std::string(" ") + letter;
    if (std::abs(p - 0.25f) < 0.001f) {
        symbol = " i";
    } else if (std::abs(p - 0.75f) < 0.001f) {
        symbol = "-i";
    } else {
        // Half a turn changes only the sign of the factor, so such a phase takes the letter of its
        // partner with the other sign: with 0.125 listed as b, 0.625 becomes -b.
        for (const auto& c : list)
            if (std::abs(std::abs(c.phase - p) - 0.5f) < 0.001f) {
                symbol = (c.symbol[0] == '-' ? " " : "-") + c.symbol.substr(1, 1);
                break;
            }
    }
    list.push_back({p, symbol});
}

std::string Symbol_Of(const std::vector<Phase_Constant>& list, float p) {
    for (const auto& c : list)
        if (std::abs(c.phase - p) <= 0.001f) return c.symbol;
    return "??";
}

}  // namespace

// Builds a symbol such as {2_001|p0s}: the rotation comes from the reference text and the
// translation from the fractions in the operator text, each written as one letter. The text
// x+1/2,y,z+1/4 gives p0s. The result is cut to 15 characters.
std::string Make_Seitz_Symbol(const std::string& operator_text, const std::string& reference,
                              const std::string& international) {
    std::string rotation = !international.empty() && international[0] == '-'
                               ? international.substr(0, 3)
                               : " " + international.substr(0, 2);
    std::string fields[3] = {" 0", " 0", " 0"};
    const std::size_t c1 = operator_text.find(','), c2 = operator_text.rfind(',');
    // Two different commas are needed to part the three components; otherwise all three
    // translations stay 0.
    if (c1 != std::string::npos && c2 != c1) {
        const std::string comp[3] = {operator_text.substr(0, c1),
                                     operator_text.substr(c1 + 1, c2 - c1 - 1),
                                     operator_text.substr(c2 + 1)};
        for (int i = 0; i < 3; ++i) {
            const std::size_t slash = comp[i].find('/');
            // The digit before the slash is the numerator, so a component without a slash, or
            // beginning with one, keeps its 0.
            if (slash == std::string::npos || slash < 1) continue;
            const std::string frac = comp[i].substr(slash - 1, 3);
            const char sign = slash >= 2 ? comp[i][slash - 2] : ' ';
            for (std::size_t f = 0; f < Fraction_Letters.size(); ++f)
                if (Fraction_Texts.substr(3 * f, 3) == frac) {
                    fields[i] = std::string(1, sign == '-' ? '-' : ' ') + Fraction_Letters[f];
                    break;
                }
        }
    }
    std::string symbol =
        quarnel::Remove_Blanks("{" + rotation + "|" + fields[0] + fields[1] + fields[2] + "}");
    // Only the text before "->" is used, or the whole text when there is no arrow. The bracket and
    // two commas are then taken out: 2(0,0,1) becomes 2_0 0 1 and, with the blanks removed, 2_001.
    std::string ref = reference.substr(0, reference.find("->"));
    if (const auto open = ref.find('('); open != std::string::npos) {
        ref[open] = '_';
        if (const auto close = ref.find(')'); close != std::string::npos) ref[close] = ' ';
        for (int n = 0; n < 2; ++n)
            if (const auto comma = ref.find(','); comma != std::string::npos) ref[comma] = ' ';
    }
    symbol = "{" + quarnel::Remove_Blanks(ref) + symbol.substr(symbol.find('|'));
    return symbol.substr(0, 15);
}

namespace {

// Writes the matrices of all operators side by side, then the constants they use. The phases must
// already be corrected and registered in the constants, because each complex element is named by
// looking its phase up there. The two lists of texts are indexed by operator from 1.
void List_Symbolic_Table(const std::vector<std::string>& international,
                         const std::vector<std::string>& seitz,
                         const std::vector<Phase_Constant>& constants) {
    const auto& L = Little_Group_Irreps;
    const int u = Report_Unit;
    const std::string equals = "    " + std::string(77, '=');
    Line(u, "");
    Line(u, "");
    Line(u, equals);
    Line(u, "    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)");
    Line(u, "    Numeric values of symbols a,b,c,d, ... are given at the end of the table     ");
    Line(u, equals);
    Line(u, "   ");
    Line(u, "   In this section the translations associated to Seitz symbols are simplified as");
    std::string texts(6, ' '), letters(6, ' ');
    for (std::size_t f = 0; f < Fraction_Letters.size(); ++f) {
        // Each fraction and each letter takes five columns, which puts the letter under the slash
        // of its fraction.
        texts += std::string(Fraction_Texts.substr(3 * f, 3)) + "  ";
        letters += "  " + std::string(1, Fraction_Letters[f]) + "  ";
    }
    Line(u, std::string(quarnel::Trimmed(texts)));
    Line(u, std::string(quarnel::Trimmed(letters)));
    Line(u, "   ");
    Line(u,
         "    The rotational part of Seitz symbols contains information about the orientation as ");
    Line(u,
         "   defined in Kovalev. The international symbols may be truncated (for format reasons) "
         "in");
    Line(u,
         "   the table below. The complete international symbols can be found in the previous "
         "list.");
    std::string dashes;
    for (int e = 0; e <= L.op_count; ++e) dashes += "--------------";
    Line(u, dashes);
    Line(u, "  Ireps               Symmetry operators ->");
    // Pads or cuts to 14 characters, the width that one operator has in the headings, the dashes
    // and the rows below.
    auto column = [](std::string t) {
        t.resize(14, ' ');
        return t;
    };
    std::string ints = "    v     ", seitzs = "    v     ", numbers = "    v     ";
    for (int e = 1; e <= L.op_count; ++e) {
        ints += column(international[static_cast<std::size_t>(e)]);
        seitzs += column(seitz[static_cast<std::size_t>(e)]);
        numbers += "   Symm(" + rt::Format_Text_Whole("(i2)", e) + ")   ";
    }
    Line(u, ints);
    Line(u, seitzs);
    Line(u, numbers);
    Line(u, dashes);
    for (int i = 1; i <= L.irrep_count; ++i) {
        const int d = L.irrep_dims(i);
        // The width w of an element is chosen so that a matrix row and the two blanks after it
        // fill the 14 columns of an operator: d = 1 gives w = 12, d = 2 gives 6 and d = 3 gives 4,
        // each time 12 in all. J is about half of w, which sets the numbers near the middle.
        const int w = 11 / d + 1, J = (11 / d) / 2 + 1;
        const std::string iform = "(i" + std::to_string(J) + ")",
                          aform = "(a" + std::to_string(J) + ")";
        Line(u, "");
        Line(u, "");
        for (int r = 1; r <= d; ++r) {
            std::string row;
            for (int e = 1; e <= L.op_count; ++e) {
                for (int c = 1; c <= d; ++c) {
                    const float a = L.irrep_amplitude(r, c, e, i), p = L.irrep_phase(r, c, e, i);
                    const float re = a * std::cos(2.0f * std::numbers::pi_v<float> * p);
                    const float im = a * std::sin(2.0f * std::numbers::pi_v<float> * p);
                    std::string field;
                    // A real element is written as a number. A complex one of amplitude 1 is
                    // written as its symbol alone, and one of amplitude 0.5 as 0.5:a.
                    if (quarnel::Is_Negligible(im))
                        field =
                            quarnel::Is_Integral(re)
                                ? rt::Format_Text_Whole(iform, static_cast<int>(std::lround(re)))
                                : rt::Format_Text_Whole("(f6.3)", re);
                    else if (quarnel::Is_Integral(a))
                        field = rt::Format_Text_Whole(aform, Symbol_Of(constants, p));
                    else
                        field = rt::Format_Text_Whole("(f4.1)", a) + ":" + Symbol_Of(constants, p);
                    // The field is brought to exactly w characters whatever its format gave; at w
                    // = 4 a value of -0.500 is cut to -0.5.
                    field.resize(static_cast<std::size_t>(w), ' ');
                    row += field;
                }
                row += "  ";
            }
            row = std::string(quarnel::Trimmed(row));
            Line(u, r == 1 ? " IRrep(" + rt::Format_Text_Whole("(i2)", i) + "):" + row
                           : std::string(11, ' ') + row);
        }
    }
    Line(u, " ");
    Line(u, " ");
    Line(u, " --------------------------------------------------------------");
    Line(u, " List of constants and phase factors defined in the above table");
    Line(u, " --------------------------------------------------------------");
    Line(u, " ");
    const Vec3& k = Irreps_Job.k_vector;
    Line(u, " The propagation vector is k=(" + rt::Format_Text_Whole("(f8.5)", k(1)) + "," +
                rt::Format_Text_Whole("(f8.5)", k(2)) + "," +
                rt::Format_Text_Whole("(f8.5)", k(3)) + ")");
    for (const auto& c : constants) {
        std::string fraction;
        quarnel::Format_Fraction_2Digit(c.phase, fraction);
        if (!fraction.empty() && fraction[0] == '+') fraction[0] = ' ';
        // The minimum guards against a text with no character but blanks: the search then gives
        // npos, and substr would throw.
        fraction = fraction.substr(std::min(fraction.size(), fraction.find_first_not_of(' ')));
        std::string head = "  Phase factor: " + c.symbol + " = exp{2.pi.i.";
        head.resize(32, ' ');
        const double angle = 2.0 * std::numbers::pi * c.phase;
        Line(u, head + rt::Format_Text_Whole("(f8.5)", c.phase) + "} = (" +
                    rt::Format_Text_Whole("(f8.5)", static_cast<float>(std::cos(angle))) + "," +
                    rt::Format_Text_Whole("(f8.5)", static_cast<float>(std::sin(angle))) +
                    ")     Exponent(fraction 2pi) = " + std::string(quarnel::Trimmed(fraction)));
    }
}

}  // namespace

// Lists the group while changing the shared record in place. For each operator the translation is
// reduced first, as its lattice vector gives the phase shift of the matrices; the symbolic table
// waits until all operators have added their phases to the constants.
void List_Gk_Irreps() {
    auto& L = Little_Group_Irreps;
    const int u = Report_Unit;
    const Vec3& k = Irreps_Job.k_vector;
    Line(u, "");
    Line(u, " ---------------------------------------------------------- ");
    Line(u, " => Number of elements of G_k: " + rt::Format_Text_Whole("(i3)", L.op_count));
    Line(u, " => Number of irreducible representations of G_k: " +
                rt::Format_Text_Whole("(i3)", L.irrep_count));
    std::string dims = " => Dimensions: ";
    for (int i = 1; i <= L.irrep_count; ++i) dims += rt::Format_Text_Whole("(i2)", L.irrep_dims(i));
    Line(u, dims);
    Line(u, "");
    Line(u, " => Symmetry elements of G_k and irreps:");
    Line(u, "    Symmetry elements reduced to the standard form (positive translations < 1) ");
    Line(u, "    The matrices of IRreps have been multiplied by the appropriate phase factor");
    Line(u, "");
    std::vector<Phase_Constant> constants;
    std::size_t next_letter = 0;
    // Entry 0 stays empty, so that the operator number is the index.
    std::vector<std::string> international(static_cast<std::size_t>(L.op_count) + 1),
        seitz(international.size());
    for (int e = 1; e <= L.op_count; ++e) {
        Vec3& t = L.op_translation(e);
        Vec3 lattice;
        for (int i = 1; i <= 3; ++i) Reduce_Into_Cell(t(i), lattice(i));
        // The phase of the lattice vector is k.T in fractions of a turn. With k = (0.5, 0, 0) and
        // a lattice vector (1, 0, 0) it is 0.5, which changes the sign of every matrix of this
        // operator.
        L.op_k_phase(e) = k(1) * lattice(1) + k(2) * lattice(2) + k(3) * lattice(3);
        // The text is made from the reduced translation, and the element symbol and the Seitz
        // symbol are both derived from this text, so it must come after the reduction.
        quarnel::Format_Operator_Text(L.op_rotation(e), t, L.op_symbol(e), 30);
        std::string reference, symbol;
        quarnel::Get_Ref_Rotation_Symbol(L.op_rotation(e), reference);
        quarnel::Get_Symmetry_Element_Text(L.op_symbol(e), symbol, 40);
        symbol = std::string(quarnel::Trimmed(
            symbol.substr(std::min(symbol.size(), symbol.find_first_not_of(' ')))));
        international[static_cast<std::size_t>(e)] = symbol;
        seitz[static_cast<std::size_t>(e)] = Make_Seitz_Symbol(L.op_symbol(e), reference, symbol);
        std::string op = L.op_symbol(e);
        op.resize(25, ' ');
        std::string name = L.op_name(e);
        name.resize(10, ' ');
        reference.resize(30, ' ');
        Line(u, " -> " + name + ":  " + op + ": " + reference +
                    "  Int. symbol: " + std::string(quarnel::Trimmed(symbol)));
        Line(u, "    Phase factor for correcting input data:" +
                    rt::Format_Text_Whole("(f8.4)", L.op_k_phase(e)));
        for (int i = 1; i <= L.irrep_count; ++i) {
            const int d = L.irrep_dims(i);
            Line(u, "    Matrix of IRrep(" + rt::Format_Text_Whole("(i2)", i) + "):");
            for (int r = 1; r <= d; ++r) {
                std::string row(20, ' ');
                for (int c = 1; c <= d; ++c) {
                    float& p = L.irrep_phase(r, c, e, i);
                    // In double precision: a single-precision sum near 10 keeps only six
                    // digits of the phase, too few for the dependence tests of the projection.
                    const double shifted = static_cast<double>(p) + L.op_k_phase(e) + 10.0;
                    // Adding 10, a whole number of turns, leaves the factor unchanged but keeps
                    // the sum positive, so that cutting off the whole part leaves a fraction from
                    // 0 up: 0.25 - 0.5 + 10 = 9.75 gives 0.75. This holds while the phase and the
                    // shift together stay above -10.
                    p = static_cast<float>(shifted - std::trunc(shifted));
                    const float a = L.irrep_amplitude(r, c, e, i);
                    const float re = a * std::cos(2.0f * std::numbers::pi_v<float> * p);
                    const float im = a * std::sin(2.0f * std::numbers::pi_v<float> * p);
                    // Real elements are printed as numbers and need no symbol, so their phases use
                    // up no letter.
                    if (std::abs(im) > 0.001f) Register_Phase(constants, next_letter, p);
                    // Only the first six columns are printed, but the loop must run through all of
                    // them, because it also corrects and registers the phases.
                    if (c <= 6)
                        row += " " + std::string(quarnel::Trimmed(Element_Text(re, im))) + " ";
                }
                Line(u, row);
            }
        }
    }
    List_Symbolic_Table(international, seitz, constants);
    for (int e = 1; e <= L.op_count; ++e)
        L.op_determinant(e) = quarnel::Determinant_3x3(L.op_rotation(e));
    for (int i = 1; i <= L.irrep_count; ++i)
        for (int e = 1; e <= L.op_count; ++e) {
            // The character is the trace, summed in double precision and rounded to single only
            // when stored. It is taken after the loop above has corrected the phases of all
            // matrices.
            std::complex<double> s = 0.0;
            for (int r = 1; r <= L.irrep_dims(i); ++r) s += Irrep_Element(i, e, r, r);
            L.irrep_character(i, e) = std::complex<float>(s);
        }
}

}  // namespace irrevo
