// The job of the pair distribution function calculator from a QKF keyword file: pattern and
// phase blocks, their keywords, each phase's structure through the library's structure loader,
// its super-cell and the values derived from its formula.
#include <algorithm>
#include <cmath>

#include "crystal/cell_conversions.h"
#include "crystal/cell_core.h"
#include "crystal/cell_files.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "formats/formats_qkf_write.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "pdf_model.h"
#include "pdf_strings.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_report.h"

namespace paircurve {

namespace rt = quarnel::runtime;
using quarnel::frontend::Console_Line;

namespace {

// The file being read and the number of its line being read, for the messages.
std::string Input_Name;
// Counts from 1, as Keyword_Lines does. The loops in Read_PDF_Input and Read_Phase set it just
// before they hand a line to Pattern_Keyword or Phase_Keyword; a new loop that calls either must
// do the same, or the messages would name the line read before.
int Keyword_Line = 0;

// A number of the file that is no finite one, or beyond what single precision holds, is
// refused: a fall-back value in its place would hide it.
void Refuse_Number(std::string_view word, const std::string& key_copy) {
    // Setting the error does not end the read by itself: the keyword readers still return their
    // fall-back values, and the loops that call them stop at Format_Error after the line.
    quarnel::Set_Format_Error(
        " => The value " + std::string(word) + " in line " + std::to_string(Keyword_Line) +
        " of file " + Input_Name +
        " is not a finite number in range: " + std::string(quarnel::Trimmed(key_copy)));
}

// A keyword line that holds a number after the values its keyword takes.
void Refuse_Value_Left(const std::string& key_copy) {
    quarnel::Set_Format_Error(" => The line " + std::to_string(Keyword_Line) + " of file " +
                              Input_Name +
                              " holds a number after the values of its keyword (a decimal comma "
                              "reads as two numbers): " +
                              std::string(quarnel::Trimmed(key_copy)));
}

// A failure whose message may pass the 150 characters of Format_Error_Text (it names lines):
// the run's stop writes it whole. False, for the caller to return.
bool Fail(const std::string& message) {
    Reader_Message = message;
    quarnel::Set_Format_Error(message);
    return false;
}

// Keyword lines are read whole: cut, a value across the cut would be read in part and one
// beyond it taken for its default.
std::string Key_Copy(std::string_view line) {
    // The qualified name is needed: an unqualified call would find this one-argument function
    // first and not the one it wraps. A length of npos means no cut.
    return paircurve::Key_Copy(line, std::string::npos);
}

std::string First_Word(const std::string& key_copy) {
    // With no blank in the copy, find gives npos and the whole copy is the word, so a keyword that
    // stands alone on its line is still recognised; an empty copy gives an empty word, which
    // matches no keyword.
    return key_copy.substr(0, key_copy.find(' '));
}

// What follows the first word of the key copy, where its numbers are read.
std::string After_Key(const std::string& key_copy) {
    // The blank itself stays at the front of the result, which does no harm because the number
    // readers skip blanks and commas before each word. A keyword alone gives an empty text, and so
    // the fall-back values.
    const std::size_t blank = key_copy.find(' ');
    return blank == std::string::npos ? std::string() : key_copy.substr(blank);
}

// The text after the first word of the line as written, left-adjusted, cut to `length`.
std::string Text_Value(std::string_view line, std::size_t length) {
    // Works on the line and not on its key copy, so that titles and file names come out as they
    // were written. A blank line, or a keyword with nothing after it, gives an empty text, for
    // which the callers put their own default.
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const std::size_t blank = line.find(' ', first);
    if (blank == std::string_view::npos) return {};
    std::string t(quarnel::Trimmed_Both(line.substr(blank)));
    if (t.size() > length) t.resize(length);
    return t;
}

// n reals after the key, or the fall-back values for all of them when they cannot be read.
template <std::size_t N>
std::array<float, N> Reals(const std::string& key_copy, const std::array<float, N>& fallback) {
    // All or nothing: the values are returned together or the fall-back is. PDF_RANGE 0.5 0.01
    // finds no third word, so the result is 0.1, 0.01, 20 and the 0.5 is dropped too. Blanks and
    // commas both part words, in runs of any length.
    std::array<float, N> v{};
    std::string text = After_Key(key_copy);
    for (std::size_t i = 0; i < N; ++i) {
        std::string word;
        const std::size_t start = text.find_first_not_of(" ,");
        if (start == std::string::npos) return fallback;
        const std::size_t end = text.find_first_of(" ,", start);
        word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        text = end == std::string::npos ? std::string() : text.substr(end);
        // Tested before Read_List so that a number which is not finite, or is out of range, stops
        // the run with a message. Further down, a word that Read_List does not take gives the
        // fall-back without an error.
        if (quarnel::Not_Finite_Number(word)) {
            Refuse_Number(word, key_copy);
            return fallback;
        }
        double d = 0.0;
        if (rt::Read_List(word, d) != rt::IO_OK) return fallback;
        v[i] = static_cast<float>(d);
    }
    // A number after the values is none the keyword takes: a decimal comma (1,5 reads as 1
    // and 5) or a value too many, which would leave the values read in part.
    if (const std::size_t start = text.find_first_not_of(" ,");
        start != std::string::npos && quarnel::frontend::Begins_As_Number(text.substr(start))) {
        // Reached when the text left over begins as a number. Other text after the values, such as
        // a remark, is let through and the values stand.
        Refuse_Value_Left(key_copy);
        return fallback;
    }
    return v;
}

void Report(std::string_view line) {
    rt::Write_Line(Job.Report_Unit, line);
}

// The pattern keywords of one line.
void Pattern_Keyword(const std::string& line, PDF_Pattern& p) {
    const std::string key_copy = Key_Copy(line);
    std::string key = First_Word(key_copy);
    // The number written against PATTERN_ is cut off and not used: patterns are numbered by their
    // order in the file, which Read_PDF_Input settles when it finds the blocks.
    if (key.rfind("PATTERN_", 0) == 0) key = "PATTERN_";
    if (key == "PATTERN_") {
        // A relative weight, 1 when none can be read. Read_PDF_Input divides the weights by their
        // sum once the phases are read.
        p.Weight = Reals<1>(key_copy, {1.0f})[0];
    } else if (key == "TITLE") {
        p.Title = Text_Value(line, 180);
    } else if (key == "JOBTYPE" || key == "RADIATION") {
        const std::string t = Text_Value(line, 140);
        // Only the first letter decides, in either case, so N and neutrons mean the same. An empty
        // value becomes a blank, which falls through to the error instead of keeping a default
        // radiation.
        const char c = t.empty() ? ' ' : t[0];
        if (c == 'N' || c == 'n') {
            p.Radiation = 1;
            Console_Line(" => Neutrons Job ....");
            Report(" => Neutrons Job ....");
        } else if (c == 'X' || c == 'x') {
            p.Radiation = 0;
            Console_Line(" => X-rays Job ....");
            Report(" => X-rays Job ....");
        } else {
            quarnel::Set_Format_Error("Don't understand the radiation type");
        }
    } else if (key == "PDFGETFILE") {
        p.Observed_File = Text_Value(line, std::string::npos);
        if (p.Observed_File.empty()) p.Observed_File = "pdf_pattern.dat";
        // The run calculates curves only: saying that the file is taken would be untrue.
        const std::string warning = " => Warning! The observed PDF file '" + p.Observed_File +
                                    "' (PDFGETFILE) is not read: this program calculates the "
                                    "PDF only";
        Report(warning);
        Console_Line(warning);
    } else if (key == "PDFFORMAT") {
        p.Observed_Format = Text_Value(line, 140);
        if (p.Observed_Format.empty()) p.Observed_Format = "pdfgui";
        Report(" => PDF pattern format is '" + p.Observed_Format + "'");
    } else if (key == "PDF_RANGE") {
        const auto v = Reals<3>(key_copy, {0.1f, 0.01f, 20.0f});
        p.Rmin = v[0], p.Rstep = v[1], p.Rmax = v[2];
        const std::string place =
            " of PDF_RANGE in line " + std::to_string(Keyword_Line) + " of file " + Input_Name;
        const std::string text(quarnel::Trimmed_Both(key_copy));
        // A step of 0 or below (1e-400 reads as 0) makes no grid: the count of points the
        // report gives would be negative or none.
        if (!(p.Rstep > 0.0f))
            return quarnel::Set_Format_Error(" => The step" + place + " must be above 0: " + text);
        // Both ends of the range are points, hence the 1; the 0.02 more keeps a quotient that
        // rounding left just under a whole number from losing a point when it is cut to int. The
        // defaults give (20 - 0.1) / 0.01 + 1.02 = 1991.02, so 1991 points. Worked in double,
        // because a very small step gives a quotient that single precision could not hold.
        const double points = (static_cast<double>(p.Rmax) - p.Rmin) / p.Rstep + 1.02;
        if (std::abs(points) > Max_PDF_Points)
            return quarnel::Set_Format_Error(
                " => The range of PDF_RANGE in line " + std::to_string(Keyword_Line) + " of file " +
                Input_Name + " holds more points than the largest curve, " +
                std::to_string(static_cast<long>(Max_PDF_Points)) + ": " +
                std::string(quarnel::Trimmed_Both(key_copy)));
        p.Num_Points = static_cast<int>(points);
        Report(" => PDF pattern range (Rmin,step,Rmax) is: " +
               rt::Format_Text_Whole("(3f8.3)", p.Rmin, p.Rstep, p.Rmax));
        // A step the run later widens (below 0.005) may count more points than i6 holds.
        Report(" => Number of points is: " + rt::Format_Text_Whole("(i6)", p.Num_Points));
    } else if (key == "SCALE_FACTOR") {
        p.Scalef = Reals<1>(key_copy, {1.0f})[0];
    } else if (key == "DAMP") {
        p.Qdamp = Reals<1>(key_copy, {0.0f})[0];
    } else if (key == "BROAD") {
        p.Qbroad = Reals<1>(key_copy, {0.0f})[0];
    } else if (key == "QMAX") {
        p.Qmax = Reals<1>(key_copy, {0.0f})[0];
        // A QMAX of 3 or less, the fall-back 0 included, is stored but counts as not given.
        p.Qmax_Given = p.Qmax > 3.0f;
    } else if (key == "MODIF") {
        // The keyword alone switches this on: when its three values cannot be read, the fall-back
        // 0.95, 10 and 0 stand and the flag is still set.
        p.Modif_Given = true;
        const auto v = Reals<3>(key_copy, {0.95f, 10.0f, 0.0f});
        p.Modif = v;
    }
}

// The phase keywords of one line; true when the line was a readable SUPCEL line.
bool Phase_Keyword(const std::string& line, PDF_Phase& f) {
    const std::string key_copy = Key_Copy(line);
    if (key_copy.empty() || key_copy[0] == '!') return false;
    std::string key = First_Word(key_copy);
    // As for patterns, the number against PHASE_ is dropped; the caller knows the phase from the
    // range of lines it walks.
    if (key.rfind("PHASE_", 0) == 0) key = "PHASE_";
    if (key == "PHASE_") {
        f.Concentration = Reals<1>(key_copy, {1.0f})[0];
    } else if (key == "TITLE") {
        f.Title = Text_Value(line, 140);
    } else if (key == "SUPCEL") {
        // Read by hand and not through Reals, since the three counts are integers and a word
        // follows them. The counts go into a local array first, so a line given up halfway leaves
        // Super_Cell as it was.
        std::string rest = After_Key(key_copy);
        std::array<int, 3> n{};
        for (int i = 0; i < 3; ++i) {
            const std::size_t s = rest.find_first_not_of(" ,");
            if (s == std::string::npos) return false;
            const std::size_t e = rest.find_first_of(" ,", s);
            const std::string word = rest.substr(s, e == std::string::npos ? e : e - s);
            rest = e == std::string::npos ? std::string() : rest.substr(e);
            int v = 0;
            const int status = rt::Read_List(word, v);
            // An overflowing count sets the error and then returns false like an unreadable one.
            // The caller therefore tests Format_Error before it looks at the result, to tell a
            // refused line from one that is merely no SUPCEL line.
            if (status == rt::IO_Error_Overflow) Refuse_Number(word, key_copy);
            if (status != rt::IO_OK) return false;
            n[i] = v;
        }
        const std::size_t s = rest.find_first_not_of(" ,");
        // The word after the counts is part of the line: with the three counts alone, false is
        // returned and the super-cell stays as it was. A fourth number in its place is refused
        // with a message.
        if (s == std::string::npos) return false;
        if (quarnel::frontend::Begins_As_Number(rest.substr(s))) {
            Refuse_Value_Left(key_copy);
            return false;
        }
        f.Super_Cell = n;
        // The flag belongs to the job and not to the phase. Phases are read and reported one after
        // the other, so a Y in phase 2 lists the atoms of phase 2 and of those after it, but not
        // of phase 1.
        if (rest[s] == 'Y') {
            Job.List_Super_Cell = true;
            Console_Line(" => The generated atoms will be written in output file");
        }
        return true;
    } else if (key == "CHEM_FORM") {
        f.Formula = Text_Value(line, 140);
    } else if (key == "DNS") {
        // A negative value, the fall-back included, tells Read_Phase to take the number density
        // from the atom count and the cell volume instead of from this density.
        f.Density = Reals<1>(key_copy, {-1.0f})[0];
    } else if (key == "RCUT") {
        // Read_Phase treats a value up to 0.0001 as no cut-off given and may put the largest Rmax
        // in its place.
        f.Rcut = Reals<1>(key_copy, {0.0f})[0];
    } else if (key == "SRATIO") {
        f.Sratio = Reals<1>(key_copy, {1.0f})[0];
    } else if (key == "DELTAS") {
        const auto v = Reals<2>(key_copy, {0.0f, 0.0f});
        f.Delta1 = v[0], f.Delta2 = v[1];
    } else if (key == "PAIRFILE") {
        f.Pairs_Wanted = true;
        f.Pairs_File = Text_Value(line, std::string::npos);
        if (f.Pairs_File.empty()) f.Pairs_File = "pdf_pairs.dat";
        Console_Line(" => Information on calculated pairs is in '" + f.Pairs_File + "' file");
    } else if (key == "DEBUG") {
        f.Debug = true;
        f.Debug_File = Text_Value(line, std::string::npos);
        // The unit changes only when the line names a file; DEBUG alone sets the flag and keeps
        // the unit the phase was made with.
        if (!f.Debug_File.empty()) f.Debug_Unit = 10;
    }
    return false;
}

// Displacements of every atom as U values.
void Displacements_To_U(quarnel::Atom_List_Record& atoms, const quarnel::Cell_Type& cell) {
    // Must run while cell is still the crystal's own: beta values depend on the cell lengths, and
    // a SUPCEL line later rewrites the cell with longer ones. Afterwards isotropic and anisotropic
    // atoms alike carry u_ij values, which Generate_Super_Cell rotates. Atoms of another thermal
    // type are left untouched.
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        quarnel::Atom_Record& a = atoms.Atoms(i);
        if (a.Thermal_Type == "isotr") {
            // The test is for 0.001 and below, so a small positive Biso such as 0.0005 is raised
            // too. The replacement of 0.1 is a U of about 0.00127, as B is 8 pi squared times U.
            // Biso itself is changed, so the lists show the value used.
            if (a.Biso <= 0.001f) {
                Console_Line(" => Warning! Atom " + std::string(quarnel::Trimmed_Both(a.Label)) +
                             " has a zero or negative Biso -> changed to Biso=0.1");
                a.Biso = 0.1f;
            }
            a.Aniso = quarnel::Convert_Beta_To_U(quarnel::Calc_Beta_From_Biso(a.Biso, cell), cell);
            a.Aniso_Type = "u_ij";
        } else if (a.Thermal_Type == "aniso") {
            // An atom whose type is already u_ij matches neither branch and keeps its values. Beta
            // needs the cell for its conversion, b_ij only a constant factor.
            if (a.Aniso_Type == "beta") {
                a.Aniso = quarnel::Convert_Beta_To_U(a.Aniso, cell);
                a.Aniso_Type = "u_ij";
            } else if (a.Aniso_Type == "b_ij") {
                a.Aniso = quarnel::Convert_B_To_U(a.Aniso);
                a.Aniso_Type = "u_ij";
            }
        }
    }
}

void List_Super_Cell_Atoms(const quarnel::Atom_List_Record& atoms) {
    Report(" ");
    Report(" => List of atom positions in the generated super-cell:");
    Report(" ");
    Report(
        "           Label       ScattFact          X           Y           Z         Biso      "
        "   Occ         U(11)       U(22)       U(33)       U(12)       U(13)       U(23)");
    // The lines are gathered into one text and written at once. Each ends in a newline, and the
    // last is taken off before the write, because Report ends the line itself. Labels and symbols
    // are padded, or cut, to fixed widths so that the columns line up.
    std::string text;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        std::string label = a.Label, symbol = a.Scatt_Symbol;
        label.resize(20, ' ');
        symbol.resize(4, ' ');
        text += "    Atom " + label + symbol + "  " +
                rt::Format_Text("(4f12.6,7f12.5)", a.Position(1), a.Position(2), a.Position(3),
                                a.Biso, a.Occ, a.Aniso(1), a.Aniso(2), a.Aniso(3), a.Aniso(4),
                                a.Aniso(5), a.Aniso(6)) +
                "\n";
    }
    if (!text.empty()) {
        text.pop_back();
        Report(text);
    }
}

// Symbols are brought to two characters before they are compared, just as Species_From_Atoms does.
// The two must stay alike, or a formula calculated from the atoms would fail the species check in
// Read_Phase.
int Distinct_Atom_Symbols(const quarnel::Atom_List_Record& atoms) {
    if (atoms.Atom_Count < 2) return 1;
    std::vector<std::string> seen;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        std::string s = atoms.Atoms(i).Chem_Symbol;
        s.resize(2, ' ');
        if (std::find(seen.begin(), seen.end(), s) == seen.end()) seen.push_back(s);
    }
    return static_cast<int>(seen.size());
}

// One phase, steps a to m; false after an error (in Format_Error).
bool Read_Phase(int j, const std::string& file_name, std::string_view kind) {
    // The order of the steps matters. Structure, displacements and occupancies are settled in the
    // crystal's cell; then the keywords are read, where SUPCEL turns the cell into the super-cell;
    // then the atoms are generated and the density is formed with the enlarged volume. Phases
    // count from 1 and the job's vectors from 0, hence j - 1, while Phase_Block_Start[j] is the
    // first line after the block.
    PDF_Job& job = Job;
    PDF_Phase& phase = job.Phases[j - 1];
    quarnel::Cell_Type& cell = job.Phase_Cells[j - 1];
    quarnel::SpaceGroup_Record& group = job.Phase_Space_Groups[j - 1];
    quarnel::Atom_List_Record& atoms = job.Phase_Atoms[j - 1];
    const std::string phase_name = "phase " + std::to_string(j);

    quarnel::Load_Crystal_Structure(file_name, cell, group, atoms, kind, j, nullptr,
                                    &job.Keyword_Lines);
    // A structure the library cannot read would give a curve of nothing.
    if (quarnel::Format_Error) {
        const std::string text(quarnel::Trimmed_Both(quarnel::Format_Error_Text));
        // The library names the line of a cell or an atom it refuses, not that of a symbol.
        const std::string where =
            text.find("line ") == std::string::npos &&
                    quarnel::Upper_Case(text).find("SPACE GROUP") != std::string::npos
                ? Keyword_Places(job.Phase_Block_Start[j - 1], job.Phase_Block_Start[j] - 1,
                                 {"SPGR"})
                : std::string();
        return Fail(" => The structure of " + phase_name + " cannot be read: " + text + where);
    }
    // The report lists the cell's metric, and the pairs are formed in it.
    if (!quarnel::Cell_Metrics_Finite(cell))
        return Fail(
            " => The cell of " + phase_name + " has a metric single precision cannot " +
            "hold (its volume, its reciprocal or its matrices beyond 3.4e38 or below " +
            "1.2e-38)" +
            Keyword_Places(job.Phase_Block_Start[j - 1], job.Phase_Block_Start[j] - 1, {"CELL"}));
    if (atoms.Atom_Count < 1 || group.Multiplicity < 1) {
        quarnel::Set_Format_Error(" => The structure of " + phase_name + " has no atoms");
        return false;
    }
    // Placed after the check of the cell's metric, which the conversions use, and before the
    // SUPCEL line can change it.
    Displacements_To_U(atoms, cell);
    const quarnel::Atom_Record& first = atoms.Atoms(1);
    // Guards the division by first.Occ just below.
    if (first.Occ == 0.0f) {
        quarnel::Set_Format_Error(" => The first atom of " + phase_name +
                                  " has occupancy 0: the occupancies cannot be normalised");
        return false;
    }
    // One factor scales every atom, so the ratios between occupancies are kept while the first
    // atom becomes Mult over the group's multiplicity. With Mult 4, multiplicity 192 and an
    // occupancy written as 1, the factor is 4/192, about 0.0208; written as 0.0208 already, it is
    // about 1. It must be worked out before the loop, because first refers to atom 1 and changes
    // in the loop's first step.
    const float factor =
        static_cast<float>(first.Mult) / (static_cast<float>(group.Multiplicity) * first.Occ);
    for (int i = 1; i <= atoms.Atom_Count; ++i) atoms.Atoms(i).Occ *= factor;
    // Each atom's number in the cell, and each species' (the formula's counts), must be finite:
    // an occupancy of 1e38 has none (the calculated formula read NiInfinity).
    {
        std::vector<std::pair<std::string, float>> species;
        for (int i = 1; i <= atoms.Atom_Count; ++i) {
            const quarnel::Atom_Record& a = atoms.Atoms(i);
            const float count = a.Occ * static_cast<float>(group.Multiplicity);
            auto s = std::find_if(species.begin(), species.end(),
                                  [&](const auto& e) { return e.first == a.Chem_Symbol; });
            if (s == species.end()) s = species.insert(species.end(), {a.Chem_Symbol, 0.0f});
            // The running sum is tested after each atom, so the atom named is the one at which the
            // sum stops being finite, even when its own count is still finite.
            s->second += count;
            if (std::isfinite(count) && std::isfinite(s->second)) continue;
            const std::string label(quarnel::Trimmed_Both(a.Label));
            const int first_line = job.Phase_Block_Start[j - 1],
                      last_line = job.Phase_Block_Start[j] - 1;
            // The first atom sets the scale, so its line may be the cause of another atom's
            // overflow. It is listed as well, unless the labels are the same, which would list the
            // same lines twice.
            const std::string label1(quarnel::Trimmed_Both(first.Label));
            return Fail(" => The occupancy of atom " + label + " of " + phase_name +
                        ", scaled so that the first atom's is its multiplicity over the group's, "
                        "gives no finite number of atoms in the cell" +
                        (i > 1 && label1 != label
                             ? Keyword_Places(first_line, last_line, {"ATOM"}, label1)
                             : std::string()) +
                        Keyword_Places(first_line, last_line, {"ATOM"}, label));
        }
    }

    // Runs after the structure is loaded, as a SUPCEL line needs the cell. The same lines hold the
    // structure's own keywords; Phase_Keyword has no branch for those and passes over them.
    for (int i = job.Phase_Block_Start[j - 1]; i < job.Phase_Block_Start[j]; ++i) {
        const std::string& line = job.Keyword_Lines.Lines(i);
        Keyword_Line = i;
        const bool supcel = Phase_Keyword(line, phase);
        if (quarnel::Format_Error) return false;
        if (supcel) {
            // From here on cell describes the super-cell: a length of 4 with a count of 3 becomes
            // 12, and the angles stay. The metric printed in the report and the volume used for
            // the number density are therefore those of the super-cell.
            const quarnel::Vec3 lengths{{cell.Lengths(1) * phase.Super_Cell[0],
                                         cell.Lengths(2) * phase.Super_Cell[1],
                                         cell.Lengths(3) * phase.Super_Cell[2]}};
            // Lengths and angles are copied first because cell is also what Setup_Cell_Metrics
            // fills.
            const quarnel::Vec3 angles = cell.Angles;
            if (phase.Super_Cell[0] > 0 && phase.Super_Cell[1] > 0 && phase.Super_Cell[2] > 0)
                quarnel::Setup_Cell_Metrics(lengths, angles, cell);
            if (!quarnel::Cell_Metrics_Finite(cell))
                return Fail(" => The super-cell of " + phase_name + " has a metric single " +
                            "precision cannot hold" +
                            Keyword_Places(job.Phase_Block_Start[j - 1],
                                           job.Phase_Block_Start[j] - 1, {"CELL", "SUPCEL"}));
        }
    }
    quarnel::Atom_List_Record& super_cell = job.Phase_Super_Cell_Atoms[j - 1];
    Generate_Super_Cell(atoms, group, phase, super_cell);
    // Generate_Super_Cell writes the parents into one place of the job, which the next phase
    // overwrites, so they are copied per phase at once. The operators are not copied:
    // Super_Cell_Operators keeps those of the phase generated last.
    job.Phase_Parents[j - 1] = job.Super_Cell_Parents;
    // This check has to come before the atoms are used. Above the limit, Generate_Super_Cell
    // returns a count of one more than the limit with no records behind it, which is why the
    // message says more than 1023 instead of giving a number.
    if (super_cell.Atom_Count > Max_Pair_Atoms || atoms.Atom_Count > Max_Pair_Atoms)
        return Fail(
            " => The super-cell of " + phase_name + " holds " +
            (super_cell.Atom_Count > Max_Pair_Atoms ? std::string("more than 1023")
                                                    : std::to_string(super_cell.Atom_Count)) +
            " atoms: at most 1023 can be paired" +
            Keyword_Places(job.Phase_Block_Start[j - 1], job.Phase_Block_Start[j] - 1, {"SUPCEL"}));

    Report(" ");
    Report(" ==============> Phase " + rt::Format_Text("(i2)", j) + " :");
    Report(" ");
    const std::string concentration = " => Concentration of the phase '" +
                                      std::string(quarnel::Trimmed_Both(phase.Title)) + "' is " +
                                      rt::Format_Text_Whole("(f5.2)", phase.Concentration);
    // The concentration is shown as entered; it is divided by the sum over the phases only after
    // the last phase is read.
    Report(concentration);
    Console_Line(concentration);
    quarnel::Print_Cell_Metrics(cell, job.Report_Unit);
    quarnel::Print_SpaceGroup_Info(group, job.Report_Unit);
    quarnel::Put_QKF_Atoms(atoms, job.Report_Unit, &cell);
    if (job.List_Super_Cell) List_Super_Cell_Atoms(super_cell);

    const int multiplicity = group.Multiplicity;
    // Remembered before the formula is filled in: after the else branch below, Formula is no
    // longer empty, and the choice between parsing its text and counting the atoms would go wrong.
    const bool entered = !quarnel::Trimmed_Both(phase.Formula).empty();
    if (entered) {
        Console_Line(" => The formula you've entered is: " +
                     std::string(quarnel::Trimmed_Both(phase.Formula)));
        Report(" => The formula you've entered is: " +
               std::string(quarnel::Trimmed_Both(phase.Formula)));
    } else {
        // Occupancy times multiplicity is the number of atoms in the crystal's cell, so the
        // formula is that of one cell and not of the super-cell. An occupancy of 4/192 in a group
        // of multiplicity 192 gives 4.
        phase.Formula = Formula_From_Atoms(atoms, multiplicity);
        Console_Line(" => The calculated formula is: " +
                     std::string(quarnel::Trimmed_Both(phase.Formula)));
        Report(" => The calculated formula is: " +
               std::string(quarnel::Trimmed_Both(phase.Formula)));
    }
    // The counts of a formula calculated from the atoms are taken from them, not read back
    // from its text, whose reading keeps six characters of a count (1920000 read as 192000).
    Formula_Species species;
    if (!entered) species = Species_From_Atoms(atoms, multiplicity);
    // Only an entered formula is parsed here; for a calculated one the parse is skipped and
    // species is already filled. Either way at least one species is needed for the means below.
    if ((entered && !Parse_Chemical_Formula(phase.Formula, species)) || species.Symbols.empty()) {
        quarnel::Set_Format_Error(" => The formula of " + phase_name + " names no species");
        return false;
    }
    // Turns the counts into fractions that sum to 1: counts of 1 and 2 give 1/3 and 2/3. A total
    // of 0 gives fractions of 0 in place of a division by zero, and the density branch below then
    // finds a mean weight of 0.
    float total = 0.0f;
    for (const float c : species.Counts) total += c;
    std::vector<float> fraction;
    for (const float c : species.Counts) fraction.push_back(total != 0.0f ? c / total : 0.0f);

    // One mean per pattern, because the weight of a species depends on the pattern's radiation, so
    // one phase can have different means for neutrons and X-rays.
    phase.Mean_Scattering.assign(static_cast<std::size_t>(job.Num_Patterns), 0.0f);
    for (int p = 1; p <= job.Num_Patterns; ++p) {
        const PDF_Pattern& pattern = job.Patterns[p - 1];
        // One pattern with Qbroad, or a positive delta of the phase, is enough to need a cut-off.
        // Where none was given, the largest Rmax of all patterns is taken, so the patterns must be
        // read and Max_Rmax formed before the first phase. Rcut belongs to the phase, so the value
        // then holds for every pattern.
        if ((pattern.Qbroad > 0.0f || phase.Delta1 > 0.0f || phase.Delta2 > 0.0f) &&
            phase.Rcut <= 1.0e-4f)
            phase.Rcut = job.Max_Rmax;
        float mean = 0.0f;
        for (std::size_t k = 0; k < species.Symbols.size(); ++k)
            mean += fraction[k] * Scattering_Weight(pattern.Radiation, species.Symbols[k]);
        phase.Mean_Scattering[p - 1] = mean;
    }
    // The formula supplies the fractions and the atoms supply the pairs, so both must have the
    // same number of species. A calculated formula passes, since both counts use the same
    // two-character symbols.
    const int c = Distinct_Atom_Symbols(atoms);
    if (c != species.Distinct) {
        Reader_Message =
            "Error: There is a discrepancy in the number of different chemical species.\n"
            "       I've found " +
            rt::Format_Text("(i2)", species.Distinct) + " in chemical formula and " +
            rt::Format_Text("(i2)", c) + " on the list in the qkf file.";
        quarnel::Set_Format_Error(Reader_Message);
        return false;
    }
    // Without a given density, the number density is atoms over volume, both of the super-cell: 8
    // atoms in a volume of 64 give 0.125. Each generated atom counts as one, whatever its
    // occupancy.
    if (phase.Density < 0.0f) {
        phase.Number_Density =
            cell.Volume > 0.0f ? static_cast<float>(super_cell.Atom_Count) / cell.Volume : 0.0f;
    } else {
        // w becomes the mean atomic weight per atom, each species weighted by its fraction.
        float w = 0.0f;
        for (std::size_t k = 0; k < species.Symbols.size(); ++k) {
            std::string symbol;
            quarnel::Extract_Chem_Symbol(species.Symbols[k], symbol);
            float weight = 0.0f;
            quarnel::Lookup_Atomic_Weight(symbol, weight);
            w += fraction[k] * weight;
        }
        // Mass density to atoms per cubic angstrom, through Avogadro's number: a density of 10 and
        // a mean weight of 60.221 give 10 * 6.0221 / 602.21 = 0.1. A mean weight of 0 gives 0 and
        // no division.
        phase.Number_Density = w > 0.0f ? phase.Density * 6.0221f / (10.0f * w) : 0.0f;
    }
    // Unordered pairs of the structure's atoms, each atom with itself included: 3 atoms give 6
    // kinds. The atoms counted are those of the structure and not those of the super-cell.
    phase.Num_Pair_Kinds = atoms.Atom_Count * (atoms.Atom_Count + 1) / 2;
    if (group.Centring == 1) {
        Console_Line(" ");
        Console_Line(
            "    Warning! The space group is acentric, don't forget to fix one of the "
            "coordinates");
        Console_Line(" ");
    }
    return true;
}

}  // namespace

std::string Keyword_Places(int first, int last, const std::vector<std::string>& keys,
                           std::string_view atom) {
    // Builds the list of lines that a message ends with. Each place starts with its own newline,
    // so callers can append the result directly, and it is empty when no line matches. A key
    // ending in an underscore matches as a prefix, for the keywords that carry a number; others
    // must equal the whole word.
    const PDF_Job& job = Job;
    // The range is held within the lines of the file at both ends, so a caller may pass a wider
    // one.
    const int end = std::min(last, job.Keyword_Lines.Number_Of_Lines);
    const auto text = [&](int i) {
        return std::string(quarnel::Trimmed_Both(job.Keyword_Lines.Lines(i)));
    };
    // The word is put in upper case before it is compared, so the keys passed in must be upper
    // case too.
    const auto key_of = [&](int i) {
        std::string word;
        std::string rest = text(i);
        quarnel::Cut_First_Word(rest, nullptr, &word);
        return quarnel::Upper_Case(word);
    };
    const auto place = [&](int i) {
        return "\n    line " + std::to_string(i) + " of " + Input_Name + ": " + text(i);
    };
    std::string places;
    for (int i = std::max(first, 1); i <= end; ++i) {
        const std::string word = key_of(i);
        const bool named = std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
            if (key.back() == '_') return word.rfind(key, 0) == 0;
            if (word != key) return false;
            if (key != "ATOM" || atom.empty()) return true;
            // The structure reader keeps five characters of a label.
            std::string rest = text(i), label;
            // Cut twice: the first cut takes off the word ATOM and the second leaves the atom's
            // label, which is then compared by its first five characters.
            quarnel::Cut_First_Word(rest, nullptr, &label);
            quarnel::Cut_First_Word(rest, nullptr, &label);
            return label.substr(0, 5) == atom;
        });
        if (!named) continue;
        places += place(i);
        // An atom's displacements may stand on the anisotropic line after it, past blank and
        // comment lines, as the structure reader takes them.
        if (word != "ATOM" || atom.empty()) continue;
        int j = i + 1;
        while (j <= end && (text(j).empty() || text(j)[0] == '!')) ++j;
        if (j <= end && (key_of(j) == "U_IJ" || key_of(j) == "B_IJ" || key_of(j) == "BETA"))
            places += place(j);
    }
    return places;
}

// Names each line of the file that neither the pattern and phase keywords nor the structure
// reader take (a misspelt keyword), in the report and on the console. The refinement directives
// are the fit's, which a rewritten file keeps.
// The keywords of the pattern and phase blocks after PATTERN_ and PHASE_ (which take the
// block's number against them), each read as the first word of its line.
const char* const Block_Keywords[] = {
    "TITLE",        "JOBTYPE", "RADIATION", "PDFGETFILE", "PDFFORMAT", "PDF_RANGE",
    "SCALE_FACTOR", "DAMP",    "BROAD",     "QMAX",       "MODIF",     "SUPCEL",
    "CHEM_FORM",    "DNS",     "RCUT",      "SRATIO",     "DELTAS",    "PAIRFILE",
    "DEBUG",        "GVARY",   "VARY",      "GFIX",       "FIX"};

// Only warns: nothing here sets an error, so the run goes on with the lines it can use.
void Name_Unread_Lines(const quarnel::File_Lines& lines) {
    std::vector<std::string_view> keywords = {"PATTERN_", "PHASE_"};
    keywords.insert(keywords.end(), std::begin(Block_Keywords), std::end(Block_Keywords));
    // One reading for each line, counted from 0, where the lines count from 1. It tells which
    // lines the structure reader takes, so that its keywords need no list here.
    const auto structure = quarnel::QKF_Line_Readings(lines.Lines, lines.Number_Of_Lines);
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        const std::string key_copy = Key_Copy(lines.Lines(i));
        if (key_copy.empty() || key_copy[0] == '!') continue;
        const quarnel::QKF_Line_Reading& reading = structure[std::size_t(i - 1)];
        // Tested before taken, so that a line whose value is read from another line gets its own
        // warning and not the general one.
        if (reading.read_from > 0) {
            const std::string warning = quarnel::frontend::Read_Elsewhere_Text(
                Input_Name, i, quarnel::frontend::First_Word(lines.Lines(i)), reading.read_from);
            Report(warning);
            Console_Line(warning);
            continue;
        }
        // Lines the structure reader takes end here. The rest are compared with the block
        // keywords, after the number against PATTERN_ or PHASE_ is cut off as in the keyword
        // readers.
        if (reading.taken) continue;
        std::string key = First_Word(key_copy);
        if (key.rfind("PATTERN_", 0) == 0) key = "PATTERN_";
        if (key.rfind("PHASE_", 0) == 0) key = "PHASE_";
        if (std::find(std::begin(keywords), std::end(keywords), key) != std::end(keywords))
            continue;
        const std::string warning = quarnel::frontend::Unread_Line_Text(
            Input_Name, i, quarnel::frontend::First_Word(lines.Lines(i)));
        Report(warning);
        Console_Line(warning);
    }
}

void Read_PDF_Input(std::string_view code, std::string_view kind) {
    // Fills the global Job from the file: find the blocks, read the patterns, read the phases,
    // then normalise weights and concentrations. Failures show only in Format_Error, and each
    // early return leaves the job partly filled, so a caller must test the error before using it.
    PDF_Job& job = Job;
    // Every member goes back to its default, Report_Unit among them, so a setting made in Job
    // before this call is lost.
    job = PDF_Job{};
    Reader_Message.clear();
    quarnel::Clear_Format_Error();
    const std::string file_name = std::string(quarnel::Trimmed_Both(code)) + ".qkf";
    Input_Name = file_name;
    quarnel::Load_File_Lines(file_name, job.Keyword_Lines);
    if (quarnel::Format_Error) return;
    const int n = job.Keyword_Lines.Number_Of_Lines;
    // A value written against its keyword (PDF_RANGE0.5) is read as if a blank parted them.
    for (int i = 1; i <= n; ++i)
        quarnel::Part_Glued_Keyword(job.Keyword_Lines.Lines(i), Block_Keywords);

    job.Phase_Block_Start.fill(n + 1);
    job.Pattern_Block_Start.fill(n + 1);
    job.Phase_Block_Start[0] = job.Pattern_Block_Start[0] = 1;
    int phases = 0, patterns = 0;
    for (int i = 1; i <= n; ++i) {
        const std::string key_copy = Key_Copy(job.Keyword_Lines.Lines(i));
        if (key_copy.rfind("PHASE_", 0) == 0) {
            // The count is tested before it serves as an index, so a phase too many is refused
            // without writing past the starts.
            if (++phases > Max_Phases)
                return quarnel::Set_Format_Error(" => Too many phases in this file ");
            job.Phase_Block_Start[phases - 1] = i;
        } else if (key_copy.rfind("PATTERN_", 0) == 0) {
            if (++patterns > Max_Patterns)
                return quarnel::Set_Format_Error(" => Too many patterns in this file ");
            job.Pattern_Block_Start[patterns - 1] = i;
        }
    }
    if (patterns == 0 && phases == 0) {
        patterns = phases = 1;
    } else {
        if (patterns == 0) patterns = 1, job.Pattern_Block_Start[0] = 1;
        if (phases == 0) phases = 1, job.Phase_Block_Start[0] = 1;
        if (job.Phase_Block_Start[0] > 1)
            job.Pattern_Block_Start[patterns] = job.Phase_Block_Start[0];
    }
    job.Num_Patterns = patterns;
    job.Num_Phases = phases;

    Report(" => Initial information taken from '" + std::string(quarnel::Trimmed_Both(code)) + "." +
           Lower_Case_Unquoted(kind) + "' file");
    const std::string np =
        " => The number of patterns found in the file: " + rt::Format_Text("(i2)", patterns);
    const std::string nf =
        " => The number of phases found in the file: " + rt::Format_Text("(i2)", phases);
    Report(np);
    Console_Line(np);
    Report(nf);
    Console_Line(nf);
    Name_Unread_Lines(job.Keyword_Lines);

    job.Patterns.assign(static_cast<std::size_t>(patterns), PDF_Pattern{});
    for (int k = 1; k <= patterns; ++k) {
        for (int i = job.Pattern_Block_Start[k - 1]; i < job.Pattern_Block_Start[k]; ++i) {
            Keyword_Line = i;
            Pattern_Keyword(job.Keyword_Lines.Lines(i), job.Patterns[k - 1]);
            if (quarnel::Format_Error) return;
        }
    }
    // Has to stand between the two loops: it needs every pattern read, and Read_Phase uses it as
    // the cut-off of phases that give none.
    for (const PDF_Pattern& p : job.Patterns) job.Max_Rmax = std::max(job.Max_Rmax, p.Rmax);

    // All the per-phase vectors get their full size before the loop, because Read_Phase holds
    // references into them, which a vector growing later would leave dangling.
    job.Phase_Cells.assign(static_cast<std::size_t>(phases), quarnel::Cell_Type{});
    job.Phase_Space_Groups.assign(static_cast<std::size_t>(phases), quarnel::SpaceGroup_Record{});
    job.Phase_Atoms.assign(static_cast<std::size_t>(phases), quarnel::Atom_List_Record{});
    job.Phase_Super_Cell_Atoms.assign(static_cast<std::size_t>(phases),
                                      quarnel::Atom_List_Record{});
    job.Phases.assign(static_cast<std::size_t>(phases), PDF_Phase{});
    job.Phase_Parents.assign(static_cast<std::size_t>(phases), {});
    for (int j = 1; j <= phases; ++j)
        if (!Read_Phase(j, file_name, kind)) return;

    // Summed in double: concentrations and weights that single precision holds may have a sum
    // it cannot, which would make every one of them 0.
    double concentration = 0.0, weight = 0.0;
    // Concentrations of 1 and 3 become 0.25 and 0.75. When the sum is 0 the values are left as
    // they were read, and the same holds for the pattern weights.
    for (const PDF_Phase& f : job.Phases) concentration += f.Concentration;
    for (const PDF_Pattern& p : job.Patterns) weight += p.Weight;
    for (PDF_Phase& f : job.Phases)
        if (concentration != 0.0)
            f.Concentration = static_cast<float>(f.Concentration / concentration);
    for (PDF_Pattern& p : job.Patterns)
        if (weight != 0.0) p.Weight = static_cast<float>(p.Weight / weight);
}

void Generate_Super_Cell(const quarnel::Atom_List_Record& atoms,
                         const quarnel::SpaceGroup_Record& group, const PDF_Phase& phase,
                         quarnel::Atom_List_Record& super_cell) {
    // Works in two stages: each atom's orbit is expanded into the atoms of one crystal cell, then
    // that cell is repeated along the three axes. Besides the list, it leaves each atom's operator
    // and parent in Job, replacing those of the call before.
    super_cell = quarnel::Atom_List_Record{};
    // One atom of the crystal cell, before it is repeated. op is the number of the operator that
    // made it and parent the number, from 1, of the structure's atom it comes from.
    struct Entry {
        std::string label, symbol, scatt, thermal;
        quarnel::Vec3 x;
        quarnel::Vec6 u;
        int op = 0, parent = 0;
        float occ = 0.0f, biso = 0.0f;
    };
    std::vector<Entry> cell;
    // No position has more images than the general multiplicity, so arrays of this size hold every
    // orbit; at least 1 keeps them from being empty.
    const int m_general = std::max(group.Multiplicity, 1);
    quarnel::Array<quarnel::Vec3, 1> orbit(m_general);
    quarnel::Array<int, 1> ops(m_general);
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        // Back from the scaled occupancy to that of the site, since each image becomes an atom of
        // its own: 4/192 times 192 over 4 is 1. Summed over the 4 images this gives the same 4
        // atoms per cell as the formula. The first atom of a phase therefore comes out at 1.
        const float site_occ =
            a.Mult > 0 ? a.Occ * static_cast<float>(group.Multiplicity) / static_cast<float>(a.Mult)
                       : a.Occ;
        int mult = 0;
        quarnel::Generate_Orbit(a.Position, group, mult, orbit, &ops, std::nullopt, true);
        // U as a symmetric matrix.
        const float U[3][3] = {{a.Aniso(1), a.Aniso(4), a.Aniso(5)},
                               {a.Aniso(4), a.Aniso(2), a.Aniso(6)},
                               {a.Aniso(5), a.Aniso(6), a.Aniso(3)}};
        for (int k = 1; k <= mult; ++k) {
            Entry e;
            e.label =
                std::string(quarnel::Trimmed_Both(a.Label)) + "_" + rt::Format_Text("(i3.3)", k);
            if (e.label.size() > 12) e.label.resize(12);
            e.symbol = a.Chem_Symbol;
            e.scatt = a.Scatt_Symbol;
            e.thermal = a.Thermal_Type;
            // Every image within [-1/2, 1/2): the orbit gives the first as written, which may
            // stand cells away (x = 100.05), and the pairs' translations would have to reach
            // across every cell between.
            for (int c = 1; c <= 3; ++c) e.x(c) = orbit(k)(c) - std::floor(orbit(k)(c) + 0.5f);
            e.op = ops(k);
            const quarnel::IMat3& R =
                group.Operators(std::clamp(e.op, 1, group.Multiplicity)).Rotation;
            // The displacement tensor turns with the image, as R U R transposed. For the fourfold
            // operator that takes x, y to -y, x, the new U11 is the old U22, the new U22 the old
            // U11, and U12 changes sign. Copying the parent's U unrotated would be wrong for such
            // an image.
            float RU[3][3] = {}, RUR[3][3] = {};
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s)
                    for (int t = 0; t < 3; ++t)
                        RU[r][s] += static_cast<float>(R(r + 1, t + 1)) * U[t][s];
            // The transpose is in the index order: R is read as (s, t) here and as (r, t) in the
            // product above.
            for (int r = 0; r < 3; ++r)
                for (int s = 0; s < 3; ++s)
                    for (int t = 0; t < 3; ++t)
                        RUR[r][s] += RU[r][t] * static_cast<float>(R(s + 1, t + 1));
            e.u = quarnel::Vec6{{RUR[0][0], RUR[1][1], RUR[2][2], RUR[0][1], RUR[0][2], RUR[1][2]}};
            e.occ = site_occ;
            e.biso = a.Biso;
            e.parent = i;
            cell.push_back(e);
        }
    }
    const int na = std::max(phase.Super_Cell[0], 0), nb = std::max(phase.Super_Cell[1], 0),
              nc = std::max(phase.Super_Cell[2], 0);
    // Counted wide: a super-cell beyond what can be paired is refused by the caller, which sees
    // its atom count (no more atoms are made than one beyond the limit).
    const long long wanted = static_cast<long long>(cell.size()) * na * nb * nc;
    if (wanted > Max_Pair_Atoms) {
        // No records are made, yet Atom_Count is set one above the limit as a sign to the caller.
        // Such a list must be refused by its count and never walked.
        quarnel::Allocate_Atom_List(0, super_cell);
        super_cell.Atom_Count = Max_Pair_Atoms + 1;
        Job.Super_Cell_Operators.clear();
        Job.Super_Cell_Parents.clear();
        return;
    }
    const int total = static_cast<int>(wanted);
    quarnel::Allocate_Atom_List(total, super_cell);
    Job.Super_Cell_Operators.assign(static_cast<std::size_t>(total), 0);
    Job.Super_Cell_Parents.assign(static_cast<std::size_t>(total), 0);
    int n = 0;
    // Always two characters, so the labels keep their length; cell numbers from 100 up show as two
    // asterisks.
    auto two = [](int v) { return v >= 0 && v < 100 ? rt::Format_Text("(i2.2)", v) : "**"; };
    // The atoms of one cell run fastest, then the cells along the third, second and first axis. A
    // super-cell with a count of 0 along an axis has no atoms.
    for (int ia = 0; ia < na; ++ia)
        for (int ib = 0; ib < nb; ++ib)
            for (int ic = 0; ic < nc; ++ic)
                for (std::size_t e = 0; e < cell.size(); ++e) {
                    const Entry& c = cell[e];
                    quarnel::Atom_Record& a = super_cell.Atoms(++n);
                    // The third image of Na1 in cell 1, 0, 2 is labelled Na1_003_010002. The first
                    // part was cut to 12 characters, so with the seven added here the label stays
                    // within 20 and the cell numbers are not cut.
                    a.Label = c.label + "_" + two(ia) + two(ib) + two(ic);
                    if (a.Label.size() > 20) a.Label.resize(20);
                    a.Chem_Symbol = c.symbol;
                    a.Scatt_Symbol = c.scatt;
                    // Fractions of the super-cell, to go with the lengthened axes. With 2 cells
                    // along an axis, an atom at -0.25 stands at -0.125 in the first and 0.375 in
                    // the second.
                    a.Position =
                        quarnel::Vec3{{(static_cast<float>(ia) + c.x(1)) / static_cast<float>(na),
                                       (static_cast<float>(ib) + c.x(2)) / static_cast<float>(nb),
                                       (static_cast<float>(ic) + c.x(3)) / static_cast<float>(nc)}};
                    a.Biso = c.biso;
                    a.Aniso = c.u;
                    a.Aniso_Type = "u_ij";
                    a.Thermal_Type = c.thermal;
                    a.Occ = c.occ;
                    // Each generated atom stands for itself alone; the multiplicity of its site is
                    // already spent in the images.
                    a.Mult = 1;
                    Job.Super_Cell_Operators[static_cast<std::size_t>(n - 1)] = c.op;
                    Job.Super_Cell_Parents[static_cast<std::size_t>(n - 1)] = c.parent;
                }
    super_cell.Atom_Count = n;
}

Formula_Species Species_From_Atoms(const quarnel::Atom_List_Record& atoms, int multiplier) {
    // Species stand in the order in which the atoms first name them, and sites of one symbol are
    // added up: two oxygen sites of 4 atoms each give one count of 8. Symbols and Counts run in
    // parallel, so an entry must be added to both.
    Formula_Species species;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        std::string s = a.Chem_Symbol;
        s.resize(2, ' ');
        const float amount = a.Occ * static_cast<float>(multiplier);
        const auto it = std::find(species.Symbols.begin(), species.Symbols.end(), s);
        if (it == species.Symbols.end()) {
            species.Symbols.push_back(s);
            species.Counts.push_back(amount);
        } else {
            species.Counts[static_cast<std::size_t>(it - species.Symbols.begin())] += amount;
        }
    }
    species.Distinct = static_cast<int>(species.Symbols.size());
    return species;
}

std::string Formula_From_Atoms(const quarnel::Atom_List_Record& atoms, int multiplier) {
    // The symbols lose their padding and the counts the blanks of their field, so the parts stand
    // together without gaps, each count with three decimals: a count of 4 is written 4.000.
    const Formula_Species species = Species_From_Atoms(atoms, multiplier);
    std::string formula;
    for (std::size_t k = 0; k < species.Symbols.size(); ++k)
        formula +=
            std::string(quarnel::Trimmed_Both(species.Symbols[k])) +
            std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(f10.3)", species.Counts[k])));
    return formula;
}

}  // namespace paircurve
