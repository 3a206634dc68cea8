// Scattering species: the species record, the reader of additional scattering factors, the
// species builder of an atom list with its report, and the structure factors of one reflection
// for all three radiations from a species record.
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/vector_lanes.h"
#include "scattering/scattering_tables_dispersion.h"
#include "scattering/scattering_tables_elements.h"
#include "sfactors/structure_factors.h"
#include "sfactors/structure_factors_detail.h"

namespace quarnel {

using runtime::Write_Formatted;
using runtime::Write_Line;
namespace sd = sf_detail;

// The record is replaced whole before it is sized, so nothing of an earlier use survives. A
// negative n gives empty arrays, though Species_Count keeps the value passed. Symbols start as six
// blanks and numbers as zeros, which Apply_Additional later reads as "not given".
void Allocate_Scattering_Species(int n, Scattering_Species_Record& record) {
    record = Scattering_Species_Record{};
    record.Species_Count = n;
    const int size = std::max(n, 0);
    record.Species_Symbol.resize(size);
    for (std::string& s : record.Species_Symbol) s.assign(Species_Symbol_Length, ' ');
    record.B_Real.resize(size);
    record.B_Imag.resize(size);
    record.F_Prime.resize(size);
    record.F_Double_Prime.resize(size);
    record.Xray_Coeff.resize(size);
}

namespace {

// One kind of input line: the prefix that marks it, how many numbers must follow the symbol, and
// the start of the message when they cannot be read.
struct Additional_Line {
    std::string_view Prefix;
    int Values;
    std::string_view Message;
};

// The position in this table is the Kind of an entry. The reader tests Kind 0 and 1 by number and
// loops over three rows, so a new or moved row needs changes there too. XCOEFF_ has the most
// numbers, 9, which is the size of Additional_Entry::Values.
constexpr Additional_Line Additional_Kinds[] = {
    {"B_", 2, "Error reading scattering length on line containing: "},
    {"DELT_", 2, "Error reading anomalous scattering terms on line containing: "},
    {"XCOEFF_", 9, "Error reading X-ray scattering coefficients on line containing: "},
};

struct Additional_Entry {
    std::string Symbol;
    int Kind = 0;
    float Values[9] = {};
};

}  // namespace

// Works in two passes: all lines are parsed into a local list first, and the record is sized and
// filled only when every one was readable and the count is within the limit. On failure ok is
// false and the record is empty; input without any matching line is a success with Species_Count
// 0.
void Read_Additional_Scattering_Factors(std::span<const std::string> lines,
                                        Scattering_Species_Record& record, bool& ok,
                                        std::string& message) {
    ok = true;
    message.clear();
    record = Scattering_Species_Record{};
    std::vector<Additional_Entry> entries;
    for (const std::string& whole : lines) {
        std::string_view line = whole;
        while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        // Text beyond column 132, counted after the leading blanks, is ignored, so numbers placed
        // there are not read.
        line = line.substr(0, std::min<std::size_t>(line.size(), 132));
        // Seven characters are enough for the longest prefix, "XCOEFF_". Only this copy is in
        // capitals; the symbol is later cut from the line itself and keeps its case.
        const std::string head = Upper_Case(line.substr(0, std::min<std::size_t>(line.size(), 7)));
        int kind = -1;
        for (int k = 0; k < 3; ++k)
            if (head.starts_with(Additional_Kinds[k].Prefix)) kind = k;
        if (kind < 0) continue;
        const Additional_Line& row = Additional_Kinds[kind];
        const std::size_t blank = line.find(' ');
        Additional_Entry entry;
        entry.Kind = kind;
        // Stays at -1, and so refuses the line, unless a blank is found and the number check
        // passes; only then does Read_List set it.
        int status = -1;
        if (blank != std::string_view::npos) {
            // The prefixes hold no blank, so the first blank lies at or after the prefix end and
            // the length cannot go negative. For "B_Fe 0.95 0.0" the blank is at 4 and the symbol
            // is the 2 characters from position 2, "Fe".
            const std::string_view symbol =
                line.substr(row.Prefix.size(), blank - row.Prefix.size());
            entry.Symbol = std::string(symbol.substr(0, std::min<std::size_t>(symbol.size(), 4)));
            std::span<float> values(entry.Values, static_cast<std::size_t>(row.Values));
            // The values it reads are numbers read whole: a damaged one (1e, -, 0x10) or one
            // that is not finite is refused as a line that cannot be read.
            if (List_Value_Not_A_Number(line.substr(blank), {}, nullptr, row.Values).empty())
                status = runtime::Read_List(line.substr(blank), values);
        }
        // A line without a blank has no number field: it is refused as unreadable.
        if (status != 0) {
            ok = false;
            message = std::string(row.Message) + std::string(Trimmed(line));
            // The first unreadable line ends the whole read, and entries already parsed from
            // earlier lines are dropped with it.
            record = Scattering_Species_Record{};
            return;
        }
        entries.push_back(entry);
    }
    // The limit counts lines, not distinct symbols: a B_ and a DELT_ line for the same symbol take
    // two of the 20 places.
    if (entries.size() > static_cast<std::size_t>(Max_Additional_Species)) {
        ok = false;
        message = "The number of additional scattering factors is limited to " +
                  runtime::Format_Text("(i3)", Max_Additional_Species) + " !!!";
        return;
    }
    if (entries.empty()) return;
    Allocate_Scattering_Species(static_cast<int>(entries.size()), record);
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const int k = static_cast<int>(e) + 1;
        const Additional_Entry& entry = entries[e];
        record.Species_Symbol(k) = sd::Padded(entry.Symbol, Species_Symbol_Length);
        Xray_Factor_Entry& x = record.Xray_Coeff(k);
        x.Symbol = entry.Symbol;
        // Each entry fills only the fields of its own kind. The rest stay zero, so a B_ line does
        // not disturb dispersion or X-ray coefficients when Apply_Additional merges it.
        if (entry.Kind == 0) {
            record.B_Real(k) = entry.Values[0];
            record.B_Imag(k) = entry.Values[1];
        } else if (entry.Kind == 1) {
            record.F_Prime(k) = entry.Values[0];
            record.F_Double_Prime(k) = entry.Values[1];
        } else {
            for (int m = 1; m <= 4; ++m) {
                x.A(m) = entry.Values[m - 1];
                // The nine values come as a1 to a4, b1 to b4, c: for m = 1 the amplitude is
                // Values[0] and the exponent Values[4], and c is Values[8].
                x.B(m) = entry.Values[m + 3];
            }
            x.C = entry.Values[8];
        }
    }
}

void Read_Additional_Scattering_Factors(const File_Lines& lines, Scattering_Species_Record& record,
                                        bool& ok, std::string& message) {
    // The stated line count is held between 0 and the number of strings stored, so the span never
    // runs past the array.
    const std::size_t n =
        static_cast<std::size_t>(std::clamp(lines.Number_Of_Lines, 0, lines.Lines.size()));
    Read_Additional_Scattering_Factors(std::span<const std::string>(lines.Lines.data(), n), record,
                                       ok, message);
}

// Takes s itself and squares it in the exponent, whereas Calc_SF_Species_HKL works from s2 already
// squared. At s = 0 the result is a1 + a2 + a3 + a4 + c.
float Calc_Form_Factor(float s, const Vec<float, 4>& a, const Vec<float, 4>& b, float c) {
    float f = c;
    for (int m = 1; m <= 4; ++m) f += a(m) * std::exp(-b(m) * s * s);
    return f;
}

// For each atom the geometric sum C + iS over the operators is formed once, then multiplied by the
// scattering factor of each radiation. Species numbers must already be in Indices(1), as
// Build_Scattering_Species leaves them, and s2 must belong to h, since it is not derived from it
// here.
void Calc_SF_Species_HKL(const Vec3& h, float s2, const Atom_List_Record& atoms,
                         const SpaceGroup_Record& group, const Scattering_Species_Record& species,
                         std::complex<float>& F_neutron, std::complex<float>& F_xray,
                         std::complex<float>& F_electron) {
    const int nops = sd::Num_Ops(group);
    const bool centre = group.Centring == 2;
    float nr = 0, ni = 0, xr = 0, xi = 0, er = 0, ei = 0;
    for (int i = 1; i <= std::max(atoms.Atom_Count, 0); ++i) {
        const Atom_Record& atom = atoms.Atoms(i);
        const int p = atom.Indices(1);
        // An atom without a species in the record has no scattering data: it adds nothing.
        if (p < 1 || p > species.Species_Count) continue;
        float C = 0.0f, S = 0.0f;
        for (int j = 1; j <= nops; ++j) {
            const Sym_Operator_Record& op = group.Operators(j);
            const Vec3 H = Rotate_Reflection_Real(h, op.Rotation);
            // The translation goes with the unrotated h, while the position and the anisotropic
            // factor go with the rotated H: the phase is h R x + h t.
            const float shift =
                h(1) * op.Translation(1) + h(2) * op.Translation(2) + h(3) * op.Translation(3);
            float sn = 0.0f, cs = 0.0f;
            lanes::sin_cos_cycles(sd::Phase_Cycles(H, atom.Position, shift), sn, cs);
            // The anisotropic factor depends on H and so differs between operators; it has to stay
            // inside this loop. The isotropic factor depends only on s2 and is applied once, in w.
            const float t = sd::Is_Aniso(atom) ? sd::Aniso_Factor(atom, H) : 1.0f;
            C += cs * t;
            // With a centre at the origin the sines of x and -x cancel, so S stays 0 and the
            // doubled cosine comes in through the factor K at the end.
            if (!centre) S += sn * t;
        }
        const float w = atom.Occ * std::exp(-atom.Biso * s2);
        const Xray_Factor_Entry& x = species.Xray_Coeff(p);
        float f0 = x.C;
        for (int m = 1; m <= 4; ++m) f0 += x.A(m) * std::exp(-x.B(m) * s2);
        const float b1 = species.B_Real(p), b2 = species.B_Imag(p);
        // Real and imaginary parts of (b1 + i b2)(C + iS). The X-ray lines below do the same with
        // f0 + f' and f''.
        nr += w * (b1 * C - b2 * S);
        ni += w * (b2 * C + b1 * S);
        const float f = f0 + species.F_Prime(p), fpp = species.F_Double_Prime(p);
        xr += w * (f * C - fpp * S);
        xi += w * (fpp * C + f * S);
        // The electron term uses f0 without dispersion, and Z must be the atomic number of the
        // species. With Z = 0 the term would become -f0.
        const float ze = static_cast<float>(x.Z) - f0;
        er += w * ze * C;
        ei += w * ze * S;
    }
    // Restores what the reduced operator list leaves out. A centre at the origin with 2 lattice
    // points gives 2 x 2 = 4.
    const float K = sd::Centring_Factor(group);
    F_neutron = {nr * K, ni * K};
    F_xray = {xr * K, xi * K};
    F_electron = {er * K, ei * K};
}

namespace {

// Build_Scattering_Species calls this last, so the values printed include the additional factors.
// The wavelength only changes the heading here; without it the Dfp and Dfpp columns show zeros
// unless an additional factor supplied them.
void Write_Species_Report(int unit, const Scattering_Species_Record& species,
                          std::optional<float> lambda) {
    const int n = species.Species_Count;
    Write_Line(unit, "");
    if (lambda)
        Write_Formatted(unit, "(a,f10.6,a)", "  WAVELENGTH: ", *lambda, " Angstroms");
    else
        Write_Line(unit, "  WAVELENGTH NOT PROVIDED! ");
    Write_Line(unit, "");
    Write_Line(unit, "  INFORMATION FROM TABULATED NEUTRON SCATTERING FACTORS");
    Write_Line(unit, "  ===================================================");
    Write_Line(unit, "");
    Write_Line(unit, "  FERMI LENGTHS ");
    sd::Write_Species_Count(unit, n);
    Write_Line(unit, "");
    Write_Line(unit, "   Atom     Fermi Length (Br,Bi)[10^(-12) cm]      Atomic Number");
    for (int j = 1; j <= n; ++j)
        Write_Formatted(unit, "(5x,a,2f10.6,20x,i8)", sd::Padded(species.Species_Symbol(j), 11),
                        species.B_Real(j), species.B_Imag(j), species.Xray_Coeff(j).Z);
    for (int k = 0; k < 3; ++k) Write_Line(unit, "");
    Write_Line(unit, "");
    Write_Line(unit, "  INFORMATION FROM TABULATED X-RAY SCATTERING FACTORS");
    Write_Line(unit, "  ===================================================");
    Write_Line(unit, "");
    Write_Line(unit, "");
    Write_Line(unit, "   ATOMIC SCATTERING FACTOR COEFFICIENTS: {A(i),B(i),I=1,4},C  Dfp  Dfpp ");
    Write_Line(unit, "");
    sd::Write_Species_Count(unit, n);
    Write_Line(unit, "");
    Write_Line(unit,
               " Atom(ScF)  Atom(ScFX)           a1       b1       a2       b2       a3       b3 "
               "      a4       b4        c      Dfp     Dfpp");
    for (int j = 1; j <= n; ++j) {
        const Xray_Factor_Entry& x = species.Xray_Coeff(j);
        const std::string label = "  " + sd::Padded(species.Species_Symbol(j), 6) +
                                  std::string(8, ' ') + sd::Padded(x.Symbol, 4) +
                                  std::string(8, ' ');
        Write_Formatted(unit, "(a,11f9.5)", label, x.A(1), x.B(1), x.A(2), x.B(2), x.A(3), x.B(3),
                        x.A(4), x.B(4), x.C, species.F_Prime(j), species.F_Double_Prime(j));
    }
    for (int k = 0; k < 3; ++k) Write_Line(unit, "");
}

// Merges by symbol, compared with its case as written. Entries are applied in order, so a later
// one for the same symbol wins wherever it gives a value, and B_, DELT_ and XCOEFF_ entries for
// one symbol add up to a full set.
void Apply_Additional(Scattering_Species_Record& species, const Scattering_Species_Record& extra) {
    auto replace = [](float& value, float given) {
        // A value of size 1e-5 or less means "not given" and leaves the tabulated one, so an entry
        // cannot set a value to zero.
        if (std::fabs(given) > 1.0e-5f) value = given;
    };
    for (int m = 1; m <= extra.Species_Count; ++m) {
        const std::string symbol = sd::Padded(extra.Species_Symbol(m), Species_Symbol_Length);
        for (int j = 1; j <= species.Species_Count; ++j) {
            if (sd::Padded(species.Species_Symbol(j), Species_Symbol_Length) != symbol) continue;
            replace(species.B_Real(j), extra.B_Real(m));
            replace(species.B_Imag(j), extra.B_Imag(m));
            replace(species.F_Prime(j), extra.F_Prime(m));
            replace(species.F_Double_Prime(j), extra.F_Double_Prime(m));
            const Xray_Factor_Entry& given = extra.Xray_Coeff(m);
            // The nine coefficients are one fit and are replaced together, judged by the sum of
            // the amplitudes. Symbol and Z keep the species' own values: the reader sets no Z, and
            // the electron sum needs it.
            if (std::fabs(given.A(1) + given.A(2) + given.A(3) + given.A(4)) > 1.0e-5f) {
                Xray_Factor_Entry& own = species.Xray_Coeff(j);
                own.A = given.A;
                own.B = given.B;
                own.C = given.C;
            }
        }
    }
}

}  // namespace

// The first pass over the atoms collects the species and their Fermi lengths, the tables then fill
// the record, and a second pass numbers the atoms. Each table loaded here is freed on every exit,
// failing ones included. The message is written only on failure.
void Build_Scattering_Species(Atom_List_Record& atoms, Scattering_Species_Record& species, bool& ok,
                              std::string& message, std::optional<float> lambda,
                              std::optional<int> unit,
                              const Scattering_Species_Record* additional) {
    species = Scattering_Species_Record{};
    Load_Element_Table();
    ok = true;
    const int natoms = std::max(atoms.Atom_Count, 0);
    std::vector<std::string> symbols, scattering;
    std::vector<float> lengths;
    // The key that identifies a species: the chemical symbol in capitals, padded to 4, so "Fe" and
    // "FE" are the same.
    auto species_symbol = [](const Atom_Record& atom) {
        return sd::Padded(Upper_Case(atom.Chem_Symbol), 4);
    };
    for (int i = 1; i <= natoms; ++i) {
        Atom_Record& atom = atoms.Atoms(i);
        const std::string symbol = species_symbol(atom);
        std::string chem;
        int z = atom.Atomic_Number;
        Extract_Chem_Symbol(symbol, chem, &z);
        atom.Chem_Symbol = chem;
        atom.Atomic_Number = z;
        float b = 0.0f;
        Lookup_Scattering_Length(symbol, b);
        // Tests the size, not the sign, because true lengths can be negative, such as about -0.374
        // for hydrogen. On this exit the species record is still empty, but the atoms passed so
        // far already have their symbols and atomic numbers rewritten.
        if (std::fabs(b) < 0.0001f) {
            ok = false;
            message = "The Fermi Length of Species " + symbol + " was not found";
            Free_Element_Table();
            return;
        }
        bool known = false;
        for (const std::string& s : symbols) known = known || s == symbol;
        if (known) continue;
        // Built again from the atom because Chem_Symbol has just been rewritten; the second pass
        // compares against the rewritten form.
        symbols.push_back(species_symbol(atom));
        scattering.push_back(atom.Scatt_Symbol);
        lengths.push_back(b);
    }
    Free_Element_Table();
    const int n = static_cast<int>(symbols.size());
    Allocate_Scattering_Species(n, species);
    for (int j = 1; j <= n; ++j) species.B_Real(j) = lengths[static_cast<std::size_t>(j - 1)];
    if (lambda) {
        Load_Dispersion_Table();
        const int column = Nearest_Dispersion_Column(*lambda);
        // A column of 0 skips the loop. Then, as for a species without a row or a call without
        // lambda, f' and f'' stay zero.
        for (int j = 1; column > 0 && j <= n; ++j) {
            const int row = Find_Dispersion_Row(symbols[static_cast<std::size_t>(j - 1)]);
            if (row == 0) continue;
            species.F_Prime(j) = Dispersion_Table(row).Dfp(column);
            species.F_Double_Prime(j) = Dispersion_Table(row).Dfpp(column);
        }
        Free_Dispersion_Table();
    }
    Load_Xray_Factor_Table();
    for (int j = 1; j <= n; ++j) {
        std::string key = sd::Padded(Lower_Case(scattering[static_cast<std::size_t>(j - 1)]), 4);
        const std::string_view trimmed = Trimmed(key);
        // A scattering symbol without a charge sign and longer than 2 characters gives way to the
        // chemical symbol: "fe+3" is looked up as it is, "Fe1" of an iron atom as "fe". The view
        // trimmed points into key and must not be read once key is reassigned.
        if (key.find_first_of("+-") == std::string::npos && trimmed.size() > 2)
            key = sd::Padded(Lower_Case(symbols[static_cast<std::size_t>(j - 1)]), 4);
        const int row = Find_Xray_Factor_Row(key);
        // Unlike the Fermi length failure, this leaves the record sized and partly filled, with
        // the atoms not yet numbered, so ok must be checked before either is used.
        if (row == 0) {
            ok = false;
            message = "Error: X-ray scattering form factor coefficients not found for " + key;
            Free_Xray_Factor_Table();
            return;
        }
        // The row is copied, which lets the table be freed before the record is used.
        species.Xray_Coeff(j) = Xray_Factor_Table(row);
    }
    Free_Xray_Factor_Table();
    for (int i = 1; i <= natoms; ++i) {
        Atom_Record& atom = atoms.Atoms(i);
        const std::string symbol = species_symbol(atom);
        for (int j = 1; j <= n; ++j) {
            if (symbols[static_cast<std::size_t>(j - 1)] != symbol) continue;
            atom.Indices(1) = j;
            species.Xray_Coeff(j).Z = atom.Atomic_Number;
            // Every atom of the species writes here, so the last one decides. This scattering
            // symbol, not the chemical one, is what Apply_Additional matches, so this pass must
            // come before it.
            species.Species_Symbol(j) = sd::Padded(atom.Scatt_Symbol, Species_Symbol_Length);
            break;
        }
    }
    if (additional && additional->Species_Count > 0) Apply_Additional(species, *additional);
    if (unit) Write_Species_Report(*unit, species, lambda);
}

}  // namespace quarnel
