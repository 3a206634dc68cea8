// Position codes of an atom from the symmetry elements of its site.
//
// The relations between x, y and z are read from the location part of each element symbol of
// the stabiliser (x,x,0 or 0,y,-y or 2x,x,z), reduced to three-character relation strings: "  0"
// fixed, "  a", "  b", "  c" following x, y, z, " -a" opposite to x, " 2a" twice x.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "engine/control/codes_items.h"
#include "engine/control/constraints.h"
#include "engine/control/constraints_detail.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_texts.h"

namespace engine {

using namespace constraints_detail;

namespace {

constexpr std::size_t Symbol_Length = 40;
constexpr std::size_t Field_Length = 10;

using Relations = std::array<std::string, 3>;

// The 1-based position of the first `c` after 1-based position `after`; a search that finds
// nothing gives 1.
std::size_t Position_After(std::string_view text, char c, std::size_t after) {
    const std::size_t at = text.find(c, after);
    return at == std::string_view::npos ? 1 : at + 1;
}

// Characters first..last (1-based, inclusive) of the text, held in 10 characters.
std::string Field(std::string_view text, std::size_t first, std::size_t last) {
    std::string f;
    if (first >= 1 && last >= first && first <= text.size())
        f = text.substr(first - 1, std::min(last, text.size()) - first + 1);
    f.resize(Field_Length, ' ');
    return f;
}

std::size_t Last_Non_Blank(const std::string& f) {
    return f.find_last_not_of(' ');
}

// Cleans a location field to its relation: "  0" when it holds no coordinate letter, otherwise
// its coordinate part (x+1/2 gives x, -x+1/2 gives -x, 2x stays 2x) in its first three
// characters, right-justified.
std::string Field_Relation(std::string f, bool& fixed) {
    for (char& ch : f)
        if (std::string_view(" xyz-2").find(ch) == std::string_view::npos) ch = ' ';
    fixed = f.find_first_of("xyz") == std::string::npos;
    if (fixed) return "  0";
    const std::size_t two = f.find('2');
    if (two != std::string::npos && two == Last_Non_Blank(f))
        f.replace(two, std::string::npos, f.size() - two, ' ');
    const std::size_t minus = f.find('-');
    if (minus != std::string::npos && minus == Last_Non_Blank(f))
        f.replace(minus, std::string::npos, f.size() - minus, ' ');
    f.erase(0, f.find_first_not_of(' '));
    std::string head = f.substr(0, 3);
    head.erase(head.find_last_not_of(' ') + 1);
    return std::string(3 - head.size(), ' ') + head;
}

bool Is_One_Of(const std::string& r, std::initializer_list<std::string_view> settled) {
    return std::find(settled.begin(), settled.end(), r) != settled.end();
}

bool Holds(const std::string& r, std::string_view s) {
    return r.find(s) != std::string::npos;
}

// The relations that the element symbol S of one stabiliser operator adds, in the order of the
// operators: the first operator that settles a coordinate decides its relation, a later one can
// still fix it.
void Adopt_Element(std::string_view symbol, const quarnel::Vec3& x0, Relations& r) {
    std::string text(symbol.substr(0, std::min(symbol.size(), Symbol_Length)));
    if (const std::size_t semicolon = text.find(';'); semicolon != std::string::npos) {
        quarnel::IMat3 rotation;
        quarnel::Vec3 centre;
        quarnel::Parse_Operator_Text(std::string_view(text).substr(semicolon + 1), 1, rotation,
                                     &centre, false);
        float distance = 0.0f;
        for (int i = 1; i <= 3; ++i) distance += std::fabs(x0(i) - centre(i));
        if (distance < 0.001f) {
            r = {"  0", "  0", "  0"};
            return;
        }
        text.resize(semicolon);
    }
    text.resize(Symbol_Length, ' ');
    const std::size_t paren = text.find(')');
    const std::size_t i = paren == std::string::npos ? 0 : paren + 1;
    const std::size_t b = Position_After(text, ' ', i);
    const std::size_t c1 = Position_After(text, ',', i);
    const std::size_t c2 = Position_After(text, ',', c1);
    const std::string fields[3] = {Field(text, b + 1, c1 - 1), Field(text, c1 + 1, c2 - 1),
                                   Field(text, c2 + 1, Symbol_Length)};
    std::string relation[3];
    bool fixed[3];
    for (int j = 0; j < 3; ++j) {
        relation[j] = Field_Relation(fields[j], fixed[j]);
        if (fixed[j]) r[j] = "  0";
    }
    if (!fixed[0] && !Is_One_Of(r[0], {"  0", "  a"})) r[0] = relation[0];
    if (!fixed[1] && !Is_One_Of(r[1], {"  0", "  a", "  b", " -a", " 2a"})) r[1] = relation[1];
    if (!fixed[2] && !Is_One_Of(r[2], {"  0", "  a", "  b", "  c", " -a", " -b", " 2a", " 2b"}))
        r[2] = relation[2];
    for (std::string& s : r) {
        if (s[2] == 'x') s[2] = 'a';
        if (s[2] == 'y') s[2] = 'b';
        if (s[2] == 'z') s[2] = 'c';
    }
}

// The ties of the relation strings applied to the decoded numbers and multipliers: fixed
// coordinates lose both, and y and z follow x (or z follows y) as their relations say.
void Apply_Relations(const Relations& r, float n[3], float m[3]) {
    for (int j = 0; j < 3; ++j)
        if (r[j] == "  0") n[j] = m[j] = 0.0f;
    if (Holds(r[0], "a")) {
        for (int j = 1; j <= 2; ++j) {
            if (Holds(r[j], "-a")) {
                n[j] = n[0];
                m[j] = -m[0];
            } else if (Holds(r[j], "a")) {
                n[j] = n[0];
                m[j] = m[0];
                if (Holds(r[j], "2")) {
                    m[j] = 2.0f * m[0];
                } else if (Holds(r[0], "2")) {
                    m[j] = m[0] / 2.0f;
                }
            }
        }
    } else if (Holds(r[1], "b") && Holds(r[2], "b")) {
        n[2] = n[1];
        if (r[2] == r[1]) {
            m[2] = m[1];
        } else if ((r[1] == "  b" && r[2] == " -b") || (r[1] == " -b" && r[2] == "  b")) {
            m[2] = -m[1];
        }
    }
}

// The relation string of a relation found from the rotations, for the listing.
std::string Relation_Text(const Site_Relation& rel) {
    if (rel.Source == 0) return "  0";
    const char letter = "abc"[rel.Source - 1];
    if (rel.Ratio == 1.0f) return std::string("  ") + letter;
    if (rel.Ratio == -1.0f) return std::string(" -") + letter;
    if (rel.Ratio == 2.0f) return std::string(" 2") + letter;
    if (rel.Ratio == 0.5f) return std::string(1, letter) + "/2";
    return std::string(" ?") + letter;
}

}  // namespace

void Get_atompos_ctr(const quarnel::Vec3& position, const quarnel::SpaceGroup_Record& spg,
                     int& highest, quarnel::Vec3& codes, std::optional<int> stab_order,
                     const quarnel::Array<int, 1>* stab_ops,
                     const quarnel::Array<quarnel::Vec3, 1>* stab_latt,
                     std::optional<int> listing) {
    namespace rt = quarnel::runtime;
    const quarnel::Vec3 x0 = quarnel::Reduce_To_Unit_Cell(position);

    static quarnel::Array<int, 1> own_ops(Max_Stabilizer_Entries);
    static quarnel::Array<quarnel::Vec3, 1> own_latt(Max_Stabilizer_Entries);
    int order = 1;
    const quarnel::Array<int, 1>* ops = stab_ops;
    const quarnel::Array<quarnel::Vec3, 1>* latt = stab_latt;
    if (stab_order && stab_ops && stab_latt) {
        order = std::min({*stab_order, stab_ops->size(), stab_latt->size()});
    } else {
        quarnel::Find_Site_Stabilizer(x0, spg, order, own_ops, own_latt);
        ops = &own_ops;
        latt = &own_latt;
    }
    order = std::min(order, Max_Stabilizer_Entries);

    float n[3], m[3];
    for (int j = 0; j < 3; ++j) {
        const codes_detail::Decoded_Code d =
            codes_detail::Decode_Code(codes(j + 1), codes_detail::Absurd_Code_Number);
        n[j] = static_cast<float>(d.number);
        m[j] = d.multiplier;
        if (d.number == 0 && std::fabs(m[j]) > 0.001f) n[j] = static_cast<float>(++highest);
    }
    Relations r = {"  x", "  y", "  z"};
    Listing_Line(listing, rt::Format_Text("(a,3f10.5)", std::string_view(" => Atom Position:"),
                                          x0(1), x0(2), x0(3)));
    if (order < 2) {
        r = {"  a", "  b", "  c"};
    } else {
        Listing_Line(listing, " => List of symmetry element of the stabilizer without identity:");
        std::string op_text, symbol;
        for (int k = 2; k <= order; ++k) {
            const int number = (*ops)(ops->lbound() + k - 1);
            if (number < 1 || number > spg.Operators.size()) continue;
            const quarnel::Sym_Operator_Record& op = spg.Operators(number);
            quarnel::Vec3 t = op.Translation;
            const quarnel::Vec3& lattice = (*latt)(latt->lbound() + k - 1);
            for (int i = 1; i <= 3; ++i) t(i) += lattice(i);
            quarnel::Format_Operator_Text(op.Rotation, t, op_text, Symbol_Length);
            quarnel::Get_Symmetry_Element_Text(op_text, symbol, Symbol_Length);
            Adopt_Element(symbol, x0, r);
            if (listing) {
                Listing_Line(listing, rt::Format_Text("(a,i2,a,t20,a,t55,a,t90,a)",
                                                      std::string_view("     Operator "), k,
                                                      std::string_view(": "), op_text, symbol,
                                                      std::string_view("  ssymb:")) +
                                          r[0] + "  " + r[1] + "  " + r[2] + "  ");
            }
        }
    }

    // The relations of the symbols hold where the first operator that settles a coordinate says
    // all there is to say about it. Where a later element adds a tie that the first one did not
    // show (the mirror x,y,0 met before x,x,z leaves x,x,0 with y free, and the relation of z to
    // y is dropped at x,y,y), or the ties do not keep the atom on its site, the relations that
    // the rotations allow take their place.
    quarnel::IMat3 rotations[Max_Stabilizer_Entries];
    int count = 0;
    for (int k = 2; k <= order; ++k) {
        const int number = (*ops)(ops->lbound() + k - 1);
        if (number >= 1 && number <= spg.Operators.size())
            rotations[count++] = spg.Operators(number).Rotation;
    }
    float probe_n[3] = {1.0f, 2.0f, 3.0f}, probe_m[3] = {1.0f, 1.0f, 1.0f};
    Apply_Relations(r, probe_n, probe_m);
    Site_Relation from_symbols[3];
    for (int j = 0; j < 3; ++j) {
        from_symbols[j] = probe_m[j] == 0.0f
                              ? Site_Relation{}
                              : Site_Relation{static_cast<int>(probe_n[j]), probe_m[j]};
    }
    Site_Relation from_rotations[3];
    if (Shift_Relations_Hold(rotations, count, from_symbols) ||
        !Shift_Relations_Of_Rotations(rotations, count, from_rotations)) {
        Apply_Relations(r, n, m);
    } else {
        const float decoded_n[3] = {n[0], n[1], n[2]}, decoded_m[3] = {m[0], m[1], m[2]};
        for (int j = 0; j < 3; ++j) {
            const Site_Relation& rel = from_rotations[j];
            if (rel.Source == 0) {
                n[j] = m[j] = 0.0f;
            } else if (rel.Source != j + 1) {
                n[j] = decoded_n[rel.Source - 1];
                m[j] = rel.Ratio * decoded_m[rel.Source - 1];
            }
            r[j] = Relation_Text(rel);
        }
    }
    for (int j = 0; j < 3; ++j)
        codes(j + 1) = std::fabs(m[j]) < 0.001f ? 0.0f : codes_detail::Build_Code(n[j], m[j]);

    if (listing) {
        Listing_Line(listing,
                     rt::Format_Text("(a,3f10.4)", std::string_view("     Codes positions: "),
                                     codes(1), codes(2), codes(3)));
        Listing_Line(listing, "     Codes   string : ( " + r[0] + r[1] + r[2] + " )");
    }
}

}  // namespace engine
