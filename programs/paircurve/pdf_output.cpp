// The files of a PDF run (pair list, curve, comparison file), the time unit of the CPU lines,
// the pattern record's curves and the writer of a QKF job file.
#include <algorithm>
#include <cmath>

#include "formats/formats_qkf_write.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "pdf_model.h"
#include "pdf_strings.h"

namespace paircurve {

namespace rt = quarnel::runtime;

namespace {

// A line with fields placed at columns; a later field replaces what stands there.
void Place(std::string& line, int column, std::string_view text) {
    // Columns count from 1 and string indexes from 0, so column 7 is index 6. The line is first
    // padded with blanks to the end of the field; the replace then swaps equal lengths, and
    // whatever stands right of the field keeps its column.
    const std::size_t at = static_cast<std::size_t>(column - 1);
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

// The values placed at a column as Place does where their fields hold them apart from each
// other and from the text before the column; where one is too wide or fills its field against
// what stands before it (a curve scaled by 1e4), the line is cut at the column and the values
// follow whole after a blank, in place of asterisks or numbers run together.
template <class... Values>
void Place_Whole(std::string& line, int column, std::string_view format, Values... values) {
    const std::string text = rt::Format_Text(format, values...);
    const std::size_t at = static_cast<std::size_t>(column - 1);
    // A sign parts a negative value from the digits before it, as the layout has it.
    const bool apart = text.empty() || text[0] == ' ' || text[0] == '-' || at == 0 ||
                       line.size() < at || line[at - 1] == ' ';
    // Two conditions are needed: the field must stand clear of the text before the column, and the
    // values must stand clear of each other. If either fails, the fixed layout is given up for
    // this line.
    if (apart && rt::Fields_Part(format, values...)) {
        Place(line, column, text);
        return;
    }
    // The resize serves both cases: a short line is padded up to the column, a longer one loses
    // what reaches into the field. After this branch the values no longer sit at known columns, so
    // a later Place on the same line could overwrite their digits.
    line.resize(static_cast<std::size_t>(column - 1), ' ');
    const std::string whole = rt::Format_Text_Whole(format, values...);
    // One blank is added when neither side brings its own. With column 1 the line is empty here
    // and the values start at its edge.
    if (!whole.empty() && whole[0] != ' ' && !line.empty() && line.back() != ' ') line += ' ';
    line += whole;
}

// Opens a new text file on a free unit; -1 when it cannot be created.
int Create(const std::string& name) {
    // The number is only looked up here and becomes taken by the open below, so no other open may
    // come between. An existing file of that name is replaced. On success the caller has to close
    // the unit; on failure the message has already gone to unit 6, so a caller need only return on
    // a negative result.
    const int unit = rt::First_Free_Unit();
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, name, out) != rt::IO_OK) {
        rt::Write_Line(6, " => The file " + name + " cannot be written: " + rt::IO_Message);
        return -1;
    }
    return unit;
}

}  // namespace

// Sizes the four curves to one common length and sets them to zero, dropping earlier contents.
// Without n the stored Num_Points decides. A given n is stored before it is tested, so with n = 0
// the count becomes 0, the message is written and the arrays stay as they were.
void Allocate_PDF_Pattern(PDF_Pattern& pattern, std::optional<int> n) {
    if (n) pattern.Num_Points = *n;
    const int count = pattern.Num_Points;
    if (count < 1) {
        rt::Write_Line(6, "    Attempt to allocate PDF_Pattern with 0-dimension ");
        return;
    }
    const std::size_t size = static_cast<std::size_t>(count);
    pattern.Gobs.assign(size, 0.0f);
    pattern.Gcalc.assign(size, 0.0f);
    pattern.R.assign(size, 0.0f);
    pattern.Sigma.assign(size, 0.0f);
}

// The choice is made on the rounded seconds: 59.6 rounds to 60 and is shown in minutes. Exactly
// 3600 still counts as minutes (60), and hours begin at 3601. The time itself is not changed;
// multiplied by factor it is in the unit named, so 90 s times 1/60 gives 1.5 minutes. The three
// labels are all eight characters long, which keeps printed lines aligned.
void Choose_Time_Unit(float t, float& factor, std::string& unit) {
    const int s = Nint(t);
    if (s < 60) {
        factor = 1.0f;
        unit = " seconds";
    } else if (s > 3600) {
        factor = 0.00027777778f;
        unit = " hours  ";
    } else {
        factor = 0.016666668f;
        unit = " minutes";
    }
}

// Writes a summary of the pair kinds, then one table of distances per kind. The counts and
// distances come from pairs, while labels, weights and amplitudes come from the job's table for
// the same pattern and phase, so both must list the kinds in the same order and the table must
// cover Num_Kinds of them. phase_index counts from 1. Without file_name, the name stored with the
// phase is used.
void Write_Pairs_List(int pattern, int phase_index, const Pairs_PDF& pairs,
                      std::optional<std::string_view> file_name) {
    const PDF_Phase& phase = Job.Phases[static_cast<std::size_t>(phase_index - 1)];
    const Pair_Kind_Table& kinds = Job.Kinds(pattern, phase_index);
    const int unit =
        Create(std::string(quarnel::Trimmed_Both(file_name ? *file_name : phase.Pairs_File)));
    if (unit < 0) return;
    std::string text;
    // Lines are gathered in one text and written in a single call at the end.
    auto line = [&](const std::string& l) { text += l + "\n"; };
    line("# List of generated pairs for given compound of formula: " +
         std::string(quarnel::Trimmed_Both(phase.Formula)));
    line("# Number of different kind of pairs: " + rt::Format_Text("(i5)", pairs.Num_Kinds));
    line("# Number of distances for each kind: ");
    for (int k = 1; k <= pairs.Num_Kinds; ++k)
        line(
            rt::Format_Text("(i8)", pairs.Kinds[static_cast<std::size_t>(k - 1)].Num_Distances) +
            "      " +
            std::string(quarnel::Trimmed_Both(kinds.Kind_Labels[static_cast<std::size_t>(k - 1)])));
    for (int k = 1; k <= pairs.Num_Kinds; ++k) {
        const Pair_Kind_Entry& e = pairs.Kinds[static_cast<std::size_t>(k - 1)];
        line("# Label      bi          bj           amp");
        std::string l;
        // The label is laid down 20 wide in columns 3 to 22, then the weights take columns 11 to
        // 34. Only the first eight characters of a label therefore remain visible. The order
        // matters: placed after the weights, the label would wipe out the first of them.
        Place(l, 3, quarnel::Padded(kinds.Kind_Labels[static_cast<std::size_t>(k - 1)], 20));
        const auto& w = kinds.Atom_Weights[static_cast<std::size_t>(k - 1)];
        Place(l, 11, rt::Format_Text("(2f12.6)", w[0], w[1]));
        // Starts at 36 because the two weights end at column 34, which leaves one blank between.
        Place(l, 36, rt::Format_Text("(f12.6)", kinds.Amplitude[static_cast<std::size_t>(k - 1)]));
        line(l.substr(0, quarnel::Trimmed(l).size()));
        line("#   Num   Rij         fwhm        mult");
        for (int m = 1; m <= e.Num_Distances; ++m) {
            const float d = e.Distances[static_cast<std::size_t>(m - 1)];
            const float fwhm = e.Fwhm[static_cast<std::size_t>(m - 1)];
            const int count = e.Counts[static_cast<std::size_t>(m - 1)];
            std::string row = rt::Format_Text("(i6)", m);
            // A width the run forms from the displacements (a B of 1e15) is written whole, the
            // multiplicity after it.
            if (!rt::Fields_Part("(i6,2f12.6,1x,i5)", m, d, fwhm, count)) {
                line(rt::Format_Text_Whole("(i6,2f12.6,1x,i5)", m, d, fwhm, count));
                continue;
            }
            // The columns repeat the format tested above: the number fills 1 to 6, distance and
            // width 7 to 30, one blank at 31 for the 1x, and the multiplicity 32 to 36. A change
            // to one layout has to be made in the other two places as well.
            Place(row, 7, rt::Format_Text("(2f12.6)", d, fwhm));
            Place(row, 32, rt::Format_Text("(i5)", count));
            line(row);
        }
    }
    // Drops the last line end, since Write_Line ends the record itself; keeping it would add an
    // empty line to the file. The heading lines are always present, so the text is never empty
    // here.
    text.pop_back();
    rt::Write_Line(unit, text);
    rt::Close_Unit(unit);
}

// Writes distance and calculated curve as two columns under a short heading. A null pattern writes
// nothing and creates no file. The formula in the title is taken from Current_Phase and not from
// the pattern, so Current_Phase must be set to the phase meant before the call.
void Write_PDF_Curve_File(const PDF_Pattern* pattern, std::optional<std::string_view> file_name) {
    if (pattern == nullptr) return;
    std::string name;
    if (file_name) {
        name = std::string(quarnel::Trimmed_Both(*file_name));
    } else {
        // With no name given, the output is named after the observed file, with its extension
        // exchanged for the suffix.
        name = quarnel::frontend::Without_Extension(
                   std::string(quarnel::Trimmed_Both(pattern->Observed_File))) +
               "_gr.dat";
    }
    const int unit = Create(name);
    if (unit < 0) return;
    std::string text = "XYDATA\nTITLE Calculated PDF(r) for '" +
                       std::string(quarnel::Trimmed_Both(Current_Phase.Formula)) +
                       "'\n# R           Gcalc(R)\nNPOINTS: " +
                       rt::Format_Text_Whole("(i6)", pattern->Num_Points) +
                       "\nLegend_X    Distance\nLegend_Y      G(R)";
    for (int k = 1; k <= pattern->Num_Points; ++k) {
        std::string l;
        const std::size_t i = static_cast<std::size_t>(k - 1);
        // The distance covers columns 3 to 14 and the curve value is placed from column 13, so the
        // last two decimals of the distance are replaced: 1.23000 appears as 1.230.
        Place(l, 3, rt::Format_Text("(f12.5)", pattern->R[i]));
        Place_Whole(l, 13, "(f13.7)", pattern->Gcalc[i]);
        text += "\n" + l;
    }
    rt::Write_Line(unit, text);
    rt::Close_Unit(unit);
}

void Write_PDF_Prf_File(const PDF_Pattern& pattern, std::string_view file_name) {
    std::string name(quarnel::Trimmed_Both(file_name));
    // The ending is looked for anywhere in the name and in lower case only, so "run.prf" stays as
    // it is, while "run" and "run.PRF" get the ending added.
    if (name.find(".prf") == std::string::npos) name += ".prf";
    const int unit = Create(name);
    if (unit < 0) return;
    // No observed curve is read: the observed column holds the calculated one, and says so.
    std::string text = "Title: Observed-Calculated PDF(r) for " +
                       std::string(quarnel::Trimmed_Both(pattern.Observed_File)) +
                       "\n# R           Gobs(R)=Gcalc Sigma(Gobs)    Gcalc(R)";
    // The heading names the pairs file of each phase of the job, whichever pattern is being
    // written.
    for (int i = 1; i <= Job.Num_Phases; ++i) {
        const PDF_Phase& f = Job.Phases[static_cast<std::size_t>(i - 1)];
        text += "\nPairs file for phase '" + std::string(quarnel::Trimmed_Both(f.Title)) +
                "' : " + std::string(quarnel::Trimmed_Both(f.Pairs_File));
    }
    text += "\nNPOINTS: " + rt::Format_Text_Whole("(i6)", pattern.Num_Points) +
            "\nLegend_X    Distance(Angstroms)\nLegend_Y      G(R)";
    for (int k = 1; k <= pattern.Num_Points; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        std::string l;
        // This field ends at column 12, where the next three begin, so the distance keeps four of
        // its five decimals: 1.23000 appears as 1.2300.
        Place(l, 3, rt::Format_Text("(f10.5)", pattern.R[i]));
        Place_Whole(l, 12, "(3f12.6)", pattern.Gobs[i], pattern.Sigma[i], pattern.Gcalc[i]);
        text += "\n" + l;
    }
    rt::Write_Line(unit, text);
    rt::Close_Unit(unit);
}

namespace {

// Blank lines, comments and the lines that open blocks, which the writer makes itself.
bool Passed_Over(const std::string& key_copy) {
    // These are prefix tests on upper-case text, so the argument has to come from Key_Copy; a raw
    // line with "phase_01" or leading blanks would not be recognised.
    return key_copy.empty() || key_copy[0] == '!' || key_copy.rfind("PHASE_", 0) == 0 ||
           key_copy.rfind("PATTERN_", 0) == 0;
}

// A GVARY or GFIX line without the words another block owns; empty when only the directive
// word remains.
std::string Directive(const std::string& key_copy, std::initializer_list<std::string_view> words) {
    // The line is put in lower case because the words to remove are given in lower case and the
    // search is exact. The line returned is therefore in lower case too.
    std::string t = Lower_Case_Unquoted(key_copy);
    t.resize(132, ' ');
    for (const std::string_view w : words) Delete_Substring(t, w);
    const std::size_t len = quarnel::Trimmed(t).size();
    // What is left is as long as "gfix" (4) or "gvary" (5), so no parameter remains. For example
    // "GVARY delta1" without delta1 has length 5 and gives an empty result, while "GVARY scalef
    // delta1" gives "gvary scalef".
    if (len == 4 || len == 5) return {};
    Compact_Text(t);
    return std::string(quarnel::Trimmed_Both(t));
}

}  // namespace

// Rebuilds the job file from the keyword lines read earlier, in three parts: patterns, phases,
// then whatever neither of them owns. The lines decide which keywords appear and in what order;
// numbers and titles come from the job as it stands now, so changed parameters reach the new file.
// QKF_Output_Unit must already be open for writing, and it is left open.
void Write_PDF_QKF() {
    const PDF_Job& job = Job;
    const int unit = job.QKF_Output_Unit;
    auto out = [&](std::string_view l) { rt::Write_Line(unit, l); };
    // The keyword ends at the first blank; a line without a blank is a keyword as a whole.
    auto key_of = [](const std::string& key_copy) {
        return key_copy.substr(0, key_copy.find(' '));
    };
    out(" ");
    out("! Patterns and general info block");
    out(" ");
    for (int k = 1; k <= job.Num_Patterns; ++k) {
        const PDF_Pattern& p = job.Patterns[static_cast<std::size_t>(k - 1)];
        out("PATTERN_" + rt::Format_Text("(i2.2)", k) + "  " + rt::Format_Text("(f6.2)", p.Weight));
        // Each block runs from its own start up to, but not including, the next start, so the
        // table needs one entry more than there are patterns.
        for (int i = job.Pattern_Block_Start[static_cast<std::size_t>(k - 1)];
             i < job.Pattern_Block_Start[static_cast<std::size_t>(k)]; ++i) {
            const std::string& line = job.Keyword_Lines.Lines(i);
            const std::string key_copy = Key_Copy(line, 132);
            // PATTERN_ lines need no test here: they match none of the keywords below and are left
            // out. The heading above has already been written from the current weight.
            if (key_copy.empty() || key_copy[0] == '!') continue;
            const std::string key = key_of(key_copy);
            if (key == "TITLE") {
                out("TITLE  " + std::string(quarnel::Trimmed_Both(p.Title)));
            } else if (key == "SCALE_FACTOR" || key == "DAMP" || key == "BROAD" || key == "QMAX") {
                const float v = key == "SCALE_FACTOR" ? p.Scalef
                                : key == "DAMP"       ? p.Qdamp
                                : key == "BROAD"      ? p.Qbroad
                                                      : p.Qmax;
                // The number has no separator of its own; the leading blanks of its field part it
                // from the keyword, as in "DAMP    0.050000".
                out(key + rt::Format_Text("(f12.6)", v));
            } else if (key == "PDF_RANGE") {
                out("PDF_RANGE  " + rt::Format_Text("(3f6.2)", p.Rmin, p.Rstep, p.Rmax));
            } else if (key == "JOBTYPE" || key == "PDFGETFILE" || key == "PDFFORMAT") {
                // Copied from the line as read, not from the key copy, which is in upper case and
                // cut at 132 characters; a file name would lose its spelling there.
                out(line.substr(0, quarnel::Trimmed(line).size()));
            } else if (key == "GVARY" || key == "GFIX") {
                // Parameters that belong to a phase are taken out of a pattern's directive, and
                // the phase loop does the reverse with the pattern's parameters. A directive left
                // without parameters is not written.
                const std::string d = Directive(key_copy, {"xfract", "delta1", "delta2", "cell"});
                if (!d.empty()) out(d);
            }
        }
        out(" ");
        out(" ");
    }
    out("! Phases info block");
    out(" ");
    for (int j = 1; j <= job.Num_Phases; ++j) {
        const PDF_Phase& f = job.Phases[static_cast<std::size_t>(j - 1)];
        out("PHASE_" + rt::Format_Text("(i2.2)", j) + "  " +
            rt::Format_Text("(f12.6)", f.Concentration));
        // Cell, space group, atoms and title of the phase are written by this call. That is why
        // the loop below has no branch for their keywords and skips them without loss.
        quarnel::Write_QKF(unit, job.Phase_Cells[static_cast<std::size_t>(j - 1)],
                           job.Phase_Space_Groups[static_cast<std::size_t>(j - 1)],
                           job.Phase_Atoms[static_cast<std::size_t>(j - 1)],
                           std::string(quarnel::Trimmed_Both(f.Title)));
        // As with the patterns, the start of the following block closes this one, so one extra
        // entry is needed after the last phase.
        for (int i = job.Phase_Block_Start[static_cast<std::size_t>(j - 1)];
             i < job.Phase_Block_Start[static_cast<std::size_t>(j)]; ++i) {
            const std::string& line = job.Keyword_Lines.Lines(i);
            const std::string key_copy = Key_Copy(line, 132);
            if (Passed_Over(key_copy)) continue;
            const std::string key = key_of(key_copy);
            if (key == "DELTAS") {
                out("DELTAS  " + rt::Format_Text("(2f12.6)", f.Delta1, f.Delta2));
            } else if (key == "CHEM_FORM") {
                out("CHEM_FORM  " + std::string(quarnel::Trimmed_Both(f.Formula)));
            } else if (key == "DNS") {
                out("DNS  " + rt::Format_Text("(f12.6)", f.Density));
            } else if (key == "SUPCEL" || key == "PAIRFILE" || key == "SRATIO" || key == "RCUT" ||
                       key == "VARY" || key == "FIX") {
                out(line.substr(0, quarnel::Trimmed(line).size()));
            } else if (key == "GVARY" || key == "GFIX") {
                const std::string d = Directive(key_copy, {"scalef", "qdamp", "qbroad"});
                if (!d.empty()) out(d);
            }
        }
        out(" ");
        out(" ");
    }
    out("! Fit info block");
    out(" ");
    // Keywords dealt with in the pattern and phase parts. A keyword that gets a branch above must
    // be added here too, or its line is written a second time in the fit block; one listed here
    // without a branch disappears from the output.
    static const char* owned[] = {"TITLE",     "ATOM",         "SPGR",       "CELL",      "SUPCEL",
                                  "CHEM_FORM", "DNS",          "RCUT",       "SRATIO",    "DELTAS",
                                  "PAIRFILE",  "SCALE_FACTOR", "DAMP",       "BROAD",     "QMAX",
                                  "PDF_RANGE", "JOBTYPE",      "PDFGETFILE", "PDFFORMAT", "GVARY",
                                  "VARY",      "GFIX",         "FIX"};
    // This pass covers all lines, including those inside pattern and phase blocks, so a keyword
    // not recognised there is carried over into the fit block.
    for (int i = 1; i <= job.Keyword_Lines.Number_Of_Lines; ++i) {
        const std::string& line = job.Keyword_Lines.Lines(i);
        const std::string key_copy = Key_Copy(line, 132);
        if (Passed_Over(key_copy)) continue;
        const std::string key = key_of(key_copy);
        if (std::find(std::begin(owned), std::end(owned), key) != std::end(owned)) continue;
        out(line.substr(0, quarnel::Trimmed(line).size()));
    }
}

}  // namespace paircurve
