/*
 * Writes phase 1, as it stands in the global run data, in the keyword formats of outside
 * structure-solution and Fourier programs. The writers follow one path: leave at once when there
 * is nothing to write, open the file through open_file, print records in the order the reading
 * program expects, close the unit. The species table from phase_species feeds both the SHELX file
 * and the composition line, while the Superflip and EDMA writers share the cell, symmetry and
 * composition helpers. Replace_Substring stands apart and works on fixed-length text.
 */
#include "engine/output/solution_inputs.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystal/atom_cell.h"
#include "crystal/cell_conversions.h"
#include "engine/io/field_integers.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/setup/phase_report.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The writers print to these fixed numbers, so each must be the unit that Open_Run_File connects
// for the option passed: option 17 goes with 21, 25 with 31 and 26 with 32.
constexpr int Ins_Unit = 21, Spf_Unit = 31, Edma_Unit = 32;
// Divides B to give U: B = 1.0 becomes U = 0.01267.
constexpr float Eight_Pi_Sq = 78.95683f;

// Failure arrives through the global Engine_Error. It is cleared once the message is out, so that
// later code testing the flag does not take this failure for its own.
bool open_file(int option, int pattern) {
    Open_Run_File(option, pattern, 1);
    if (!Engine_Error) return true;
    Write_Message(Engine_Error_Text);
    Engine_Error = false;
    return false;
}

// COMM is dropped only at the very start of the title; the rest is cut to 146 characters before
// trimming.
std::string title() {
    const std::string& t = Run_Controls.Job_Title;
    const std::string_view shown = t.rfind("COMM", 0) == 0 ? std::string_view(t).substr(4) : t;
    return std::string(quarnel::Trimmed(shown.substr(0, std::min<std::size_t>(146, shown.size()))));
}

std::string code() {
    return std::string(quarnel::Trimmed(Run_File_Names(0)));
}

int first_atom_count() {
    // Nat(1) is read only when a phase exists; with none the count is 0 and the atom loops do
    // nothing.
    return Phase_Flags.Nph >= 1 ? Phase_Flags.Nat(1) : 0;
}

// The species of phase 1 in pattern p, numbered 1.. in the order the atoms first use them, with
// the cell content of each; every atom's number in that list.
struct Phase_Species {
    std::vector<int> table;       // pattern species number of local species 1..
    std::vector<float> content;   // cell content of local species 1..
    // Every atom has an entry, even one without a species, so atom a is found at index a - 1.
    std::vector<int> of_atom;     // local species of atom 1.. (0 none)
};

// One walk over the atoms numbers each species at its first use and adds up its content. Pattern
// species 3, 1, 3 on three atoms give the table 3, 1 and the atom numbers 1, 2, 1.
Phase_Species phase_species(int p) {
    Phase_Species s;
    const auto& pf = Phase_Flags;
    const auto& spg = pf.Phase_SpaceGroup(1);
    const int nsym = pf.Nsym(1) > 0 ? pf.Nsym(1) : spg.Num_Reduced_Ops;
    // Centre and lattice counts below 1 are taken as 1, since a zero would wipe out every content.
    // With Cen = 2, four lattice points and 24 operators the factor is 192, so an atom with Occ =
    // 1/48 adds 4 to the cell.
    const float factor = static_cast<float>(std::max(pf.Cen(1), 1)) *
                         static_cast<float>(std::max(spg.Num_Lattice_Points, 1)) *
                         static_cast<float>(nsym);
    for (int a = 1; a <= first_atom_count(); ++a) {
        // Only the size of the species number counts here; its sign is ignored.
        const int sp = std::abs(Atom_Arrays.Atom_Species(a, p));
        int local = 0;
        if (sp >= 1) {
            const auto it = std::find(s.table.begin(), s.table.end(), sp);
            if (it == s.table.end()) {
                s.table.push_back(sp);
                s.content.push_back(0.0f);
                local = static_cast<int>(s.table.size());
            } else {
                local = static_cast<int>(it - s.table.begin()) + 1;
            }
            s.content[static_cast<std::size_t>(local - 1)] +=
                factor * Atom_Arrays.xl(a, atom_slot::Occ);
        }
        s.of_atom.push_back(local);
    }
    return s;
}

std::string species_name(int sp, int p) {
    return std::string(quarnel::Trimmed(Pattern_Block.Scatt_Name(sp, p)));
}

// "FE" as "Fe"; a one-letter name in upper case.
std::string element_symbol(const std::string& name) {
    std::string e = name;
    if (e.size() < 2) return quarnel::Upper_Case(e);
    e = e.substr(0, 4);
    e[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(e[0])));
    for (std::size_t i = 1; i < e.size(); ++i)
        e[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(e[i])));
    return e;
}

// Joins symbol and whole count in table order, so FE with 8 and O with 12 give Fe8 and O12.
// Without species the result is empty, which composition_record tests for.
std::string composition(int p) {
    const Phase_Species s = phase_species(p);
    std::string text;
    for (std::size_t k = 0; k < s.table.size(); ++k) {
        const std::string n = rt::Format_Text("(i4)", Field_Integer(s.content[k]));
        // The i4 field is right-justified, so its leading blanks are cut to join the count to the
        // symbol. An all-blank field gives npos, which min turns into an empty piece instead of an
        // out-of-range substr.
        text += "  " + element_symbol(species_name(s.table[k], p)) +
                std::string(n.substr(std::min(n.size(), n.find_first_not_of(' '))));
    }
    return std::string(quarnel::Trimmed(text));
}

std::string cell_values() {
    const auto& c = Phase_Flags.Phase_Cell(1);
    return rt::Format_Text_Whole("(6f10.4)", c.Lengths(1), c.Lengths(2), c.Lengths(3), c.Angles(1),
                                 c.Angles(2), c.Angles(3));
}

// The operator texts of phase 1 with their commas as two blanks, 48 columns each.
void symmetry_block(int u) {
    const auto& spg = Phase_Flags.Phase_SpaceGroup(1);
    rt::Write_Line(u, "symmetry");
    // The loop runs to the full Multiplicity, where the SHELX file stops at the reduced operators
    // and leaves the rest to LATT. It also stops at the end of the text array.
    for (int k = 1; k <= std::min(spg.Multiplicity, spg.Operator_Texts.extent(1)); ++k) {
        std::string t(quarnel::Trimmed(spg.Operator_Texts(k)));
        std::string spaced;
        for (char c : t) spaced += c == ',' ? std::string("  ") : std::string(1, c);
        rt::Write_Line(u, quarnel::Padded(spaced, 48));
    }
    rt::Write_Line(u, "endsymmetry");
}

void composition_record(int u, int p) {
    // With no species the record becomes a # comment line that shows the keyword's form without
    // stating a content.
    const std::string c = composition(p);
    rt::Write_Line(u, c.empty() ? "#composition C62 H46 N14 (cell content !)"
                                : "composition " + c);
}

}  // namespace

void Replace_Substring(std::string& text, std::string_view old_text, std::string_view new_text) {
    const std::size_t length = text.size();
    // The search uses old_text with its trailing blanks, but only the core is replaced. Replacing
    // "AB " by "XYZ" in "AB CD   " gives "XYZ CD  ": the blank after AB is needed for the match
    // and stays, and the text is cut back to 8 characters.
    const std::string_view old_core = quarnel::Trimmed(old_text);
    // An empty search text would match at position 0 on every pass.
    if (old_text.empty()) return;
    // The bound ends the loop if new_text keeps bringing old_text back.
    for (int guard = 0; guard < 100000; ++guard) {
        const std::size_t at = text.find(old_text);
        const std::size_t last = text.find_last_not_of(' ');
        if (at == std::string::npos || last == std::string::npos || at > last) break;
        text = text.substr(0, at) + std::string(new_text) + text.substr(at + old_core.size());
        text.resize(length, ' ');
    }
}

void Write_SHELX_Input(int p) {
    // The atom count is tested first, so a phase without atoms opens no file. It is also 0 when
    // there is no phase, which makes the uses of phase 1 below valid.
    if (first_atom_count() <= 0 || !open_file(17, 0)) return;
    const int u = Ins_Unit;
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    const auto& aa = Atom_Arrays;
    const auto& spg = pf.Phase_SpaceGroup(1);
    const auto& cell = pf.Phase_Cell(1);
    Write_Listing(u, "(a,a)", "TITL ", title());
    const float lambda = std::abs(pb.Irf(1, p)) == 4 || Run_Controls.Cry == 4 ? pf.SX_Lambda(1)
                                                                              : pb.Lambda(1, p);
    Write_Listing(u, "(a,f8.4,6f10.4)", "CELL ", lambda, cell.Lengths(1), cell.Lengths(2),
                  cell.Lengths(3), cell.Angles(1), cell.Angles(2), cell.Angles(3));
    // ZERR gets one formula unit and fixed errors, 0.001 on lengths and 0 on angles, not values
    // from the run.
    Write_Listing(u, "(a,i4,6f10.4)", "ZERR ", 1, 0.001f, 0.001f, 0.001f, 0.0f, 0.0f, 0.0f);
    const std::string letters = "PIRFABC";
    const char letter = spg.Lattice_Type.empty() ? 'P' : spg.Lattice_Type[0];
    const std::size_t at = letters.find(letter);
    int latt = at == std::string::npos ? 1 : static_cast<int>(at) + 1;
    if (pf.Cen(1) == 1) latt = -latt;
    Write_Listing(u, "(a,i3)", "LATT ", latt);
    const int nsym = std::min(pf.Nsym(1) > 0 ? pf.Nsym(1) : spg.Num_Reduced_Ops,
                              spg.Operator_Texts.extent(1));
    // SHELX takes the identity for granted, so the list starts at the second operator and relies
    // on the first being x,y,z.
    for (int k = 2; k <= nsym; ++k)
        Write_Listing(u, "(a,a)", "SYMM ", quarnel::Padded(spg.Operator_Texts(k), 50));
    // SFAC, UNIT and the species number on each atom line must agree in order, so all three come
    // from this one table.
    const Phase_Species s = phase_species(p);
    std::string sfac = "SFAC";
    for (int sp : s.table) sfac += "  " + quarnel::Padded(species_name(sp, p), 4);
    rt::Write_Line(u, quarnel::Trimmed(sfac));
    std::string unit = "UNIT ";
    for (float c : s.content) unit += rt::Format_Text("(i4)", Field_Integer(c));
    rt::Write_Line(u, unit);
    for (const char* r : {"OMIT  ", "L.S.  3 ", "WGHT  0.000 ",
                          "FMAP  2  -3  28  60  0 ", "GRID -2  -2  -2   2   2   2", "FVAR  1.0"})
        rt::Write_Line(u, r);
    const float f = 1.0f / Phase_Occupancy_Normaliser(1);
    for (int a = 1; a <= first_atom_count(); ++a) {
        // SHELX holds a parameter fixed when 10 is added to it: a scaled occupancy of 0.25 is
        // written as 10.25.
        const float occ = 10.0f + aa.xl(a, atom_slot::Occ) * f;
        const int sp = s.of_atom[static_cast<std::size_t>(a - 1)];
        const std::string label = quarnel::Padded(aa.Atom_Label(a), 6);
        // N_t = 2 selects the six anisotropic terms, unless Jbt is 4 or -4. The betas lie in
        // consecutive slots from B11 and must be converted to U with the cell.
        if (aa.N_t(a) == 2 && std::abs(pf.Jbt(1)) != 4) {
            quarnel::Vec6 beta{};
            for (int j = 1; j <= 6; ++j) beta(j) = aa.xl(a, atom_slot::B11 - 1 + j);
            const quarnel::Vec6 U = quarnel::Convert_Beta_To_U(beta, cell);
            Write_Listing(u, "(a,1x,i2,1x,6f12.5,a)", label, sp, aa.xl(a, atom_slot::X),
                          aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z), occ, U(1), U(2), " = ");
            // SHELX wants U33, U23, U13, U12 on the line continued by the = sign, while the vector
            // ends in 33, 12, 13, 23; hence the indices 3, 6, 5, 4.
            Write_Listing(u, "(a,4f12.5)", std::string(10, ' '), U(3), U(6), U(5), U(4));
        } else {
            Write_Listing(u, "(a,1x,i2,1x,5f12.5)", label, sp, aa.xl(a, atom_slot::X),
                          aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z), occ,
                          aa.xl(a, atom_slot::Biso) / Eight_Pi_Sq);
        }
    }
    // HKLF ends the instructions that SHELX reads: the atoms come before it.
    rt::Write_Line(u, "HKLF 3");
    rt::Write_Line(u, "END  ");
    rt::Close_Unit(u);
}

void Write_Map_Input_Template(int p) {
    if (Phase_Flags.Nph < 1 || !open_file(17, p)) return;
    // The SHELX writer uses the same unit, so one file must be closed before the other is opened.
    const int u = Ins_Unit;
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const auto& spg = pf.Phase_SpaceGroup(1);
    const auto& cell = pf.Phase_Cell(1);
    rt::Write_Line(u, "  ! Template file to be used with the program DENSICA");
    rt::Write_Line(u, "  ! Title of the job");
    Write_Listing(u, "(a,2x,a,/)", "Titl", title());
    rt::Write_Line(u, "  ! Cell parameters");
    Write_Listing(u, "(a,2x,6f10.4,/)", "Cell", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                  cell.Angles(1), cell.Angles(2), cell.Angles(3));
    const int nat = first_atom_count();
    if (nat > 0) {
        rt::Write_Line(u, "  ! Atoms in the asymmetric unit ");
        // The normaliser needs all the sites, so the ratios are kept here and the atoms are
        // written in a second pass.
        std::vector<float> rel(static_cast<std::size_t>(nat));
        std::vector<quarnel::Site_Occupancy> sites;
        const float general = static_cast<float>(std::max(spg.Multiplicity, 1));
        for (int a = 1; a <= nat; ++a) {
            const quarnel::Vec3 x{{aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y),
                                   aa.xl(a, atom_slot::Z)}};
            const int m = quarnel::Calc_Site_Multiplicity(x, spg);
            // Relates the occupancy to a full site: with general = 192, multiplicity 4 and Occ =
            // 1/48 the ratio is 1. A multiplicity of 0 would divide by zero, so Occ is then used
            // unchanged.
            rel[static_cast<std::size_t>(a - 1)] =
                m > 0 ? aa.xl(a, atom_slot::Occ) * general / static_cast<float>(m)
                      : aa.xl(a, atom_slot::Occ);
            sites.push_back({x, aa.xl(a, atom_slot::Occ), m});
        }
        const float norm = quarnel::Occupancy_Normaliser(sites, general);
        for (int a = 1; a <= nat; ++a)
            Write_Listing(u, "(a,a,4f10.5)", "Atom  ", quarnel::Padded(aa.Atom_Label(a), 6),
                          aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z),
                          rel[static_cast<std::size_t>(a - 1)] / norm);
    }
    Write_Listing(u, "(/,a)", "  ! Space group symbol");
    Write_Listing(u, "(a,a,/)", "Spgr ", quarnel::Padded(pf.Space_Group_Symbol(1), 20));
    rt::Write_Line(u, "  ! Type of Fourier synthesis ");
    const int fou = Pattern_Block.Fou(p);
    const int jbt = std::abs(pf.Jbt(1));
    // Jbt is tested before Fou, so 2 or 3 of either sign gives the Patterson line whatever the
    // sign of Fou.
    Write_Listing(u, "(a,/)",
                  jbt == 2 || jbt == 3 ? "Fourier Patt FOSQ"
                  : fou < 0            ? "Fourier Diff "
                                       : "Fourier Fobs ");
    rt::Write_Line(u, "  ! Name of the Fourier-reflection file");
    // One pattern gives code.fou; with several, pattern 3 gives code_3.fou.
    const std::string fou_name =
        Dimensions.Number_of_Patterns == 1
            ? code() + ".fou"
            : code() + "_" + std::string(quarnel::Trimmed(quarnel::Padded(std::to_string(p), 2))) + ".fou";
    Write_Listing(u, "(a,a,/)", "File  fou ", fou_name);
    rt::Write_Line(u, "  ! Format of the Fourier-reflection file");
    // Only 3 and 4, of either sign, produce a Form line.
    if (std::abs(fou) == 3) Write_Listing(u, "(a,/)", "Form    h k l   A  B  fo ");
    if (std::abs(fou) == 4) Write_Listing(u, "(a,/)", "Form    h k l fo fc phase");
    rt::Write_Line(u, "  ! List distances");
    Write_Listing(u, "(a,/)", "List   dist  0.6  2.6");
    rt::Write_Line(u, "  ! Standard output binary file");
    Write_Listing(u, "(a,/)", "File   bin");
    rt::Write_Line(u, "  ! Peak search ");
    // At least five peaks are requested, even for a phase with few atoms or none.
    Write_Listing(u, "(a,i3,/)", "Scan ", std::max(5, nat));
    rt::Write_Line(u, "  ! End of file");
    rt::Write_Line(u, "End ");
    rt::Close_Unit(u);
}

void Write_Superflip_Input(int p) {
    if (Phase_Flags.Nph < 1 || !open_file(25, p)) return;
    const int u = Spf_Unit;
    const auto lines = [&](std::initializer_list<std::string_view> l) {
        for (auto s : l) rt::Write_Line(u, s);
    };
    lines({"# Superflip input file from Marlinde", ""});
    rt::Write_Line(u, "title " + title());
    // Write_EDMA_Input names superflip.xplor as its input, so the two names must change together.
    lines({"perform CF", "terminal yes", "# keywords describing the file output", "",
           "outputfile superflip.xplor", "outputformat xplor", "",
           "# keywords describing crystallographic data", "", "dimension 3", "realdimension 3",
           "voxel  AUTO"});
    rt::Write_Line(u, "cell " + cell_values());
    rt::Write_Line(u, "");
    rt::Write_Line(u, "# Space group  " +
                          std::string(quarnel::Trimmed(Phase_Flags.Space_Group_Symbol(1))));
    rt::Write_Line(u, "");
    symmetry_block(u);
    lines({"", "# keywords influencing the algorithm", "", "derivesymmetry yes",
           "searchsymmetry average", "delta AUTO", "weakratio   0.00", "biso        2.500",
           "randomseed  AUTO", "maxcycles 10000", "normalize no"});
    composition_record(u, p);
    lines({"polish yes", "coverage yes", "convergencemode normal       0.80", "expandedlog no",
           "bestdensities 1", "repeatmode  1", "", "# Reflection list, as intensities (F**2)", "",
           "dataformat shelx"});
    rt::Write_Line(u, "fbegin  " + code() + ".fou");
    rt::Write_Line(u, "endf");
    rt::Close_Unit(u);
}

void Write_EDMA_Input(int p) {
    if (Phase_Flags.Nph < 1 || !open_file(26, p)) return;
    const int u = Edma_Unit;
    const auto lines = [&](std::initializer_list<std::string_view> l) {
        for (auto s : l) rt::Write_Line(u, s);
    };
    lines({"# EDMA input file from Marlinde", ""});
    rt::Write_Line(u, "title " + title());
    // EDMA reads the density that Superflip writes, so Superflip has to run first.
    lines({"# keywords describing the file output", "", "inputfile superflip.xplor",
           "outputbase superflip", "export edma.ins", "centerofcharge yes"});
    composition_record(u, p);
    lines({"numberofatoms composition", "plimit 1.5 sigma", "",
           "# keywords describing crystallographic data"});
    rt::Write_Line(u, "cell " + cell_values());
    rt::Write_Line(u, "");
    rt::Write_Line(u, "# Space group  " +
                          std::string(quarnel::Trimmed(Phase_Flags.Space_Group_Symbol(1))));
    rt::Write_Line(u, "");
    symmetry_block(u);
    rt::Close_Unit(u);
}

}  // namespace engine
