#pragma once
// The jobs and the fields of the control-file tests that walk every line of a job: a scratch
// folder that reads a control file as the run reads it, four whole jobs (the multi-pattern garnet
// job, the single-pattern form, a constant-wavelength and a time-of-flight pattern, a magnetic
// phase given by its operators), and one row for each kind of line the readers take themselves,
// of operator text, of what a value feeds, of the resolution and dimension files, and of the
// sections read alone, each a job whose text holds "{}" where its number stands.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "zid_test_support.h"

namespace zid_rows {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;

using console_test::Read_File;

inline std::vector<std::string> Split_Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// One scratch folder for a test's jobs: the control file job.zid with the files it names, read
// as the run reads it, with what the reader said.
class Job_Folder {
  public:
    Job_Folder() : saved_(fs::current_path()) {
        std::string templ = (fs::temp_directory_path() / "numbers_XXXXXX").string();
        path_ = mkdtemp(templ.data());
        fs::current_path(path_);
        Dimensions(
            "MaxPOINT  =   100 !\nMaxREFLX  =   100 !\nMaxPARAM  =   300 !\n"
            "MaxOVERL  =    20 !\n");
        engine::Run_File_Names(0) = "job";
    }
    ~Job_Folder() {
        rt::Close_All_Units();
        fs::current_path(saved_);
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    Job_Folder(const Job_Folder&) = delete;
    Job_Folder& operator=(const Job_Folder&) = delete;

    void Add(const std::string& name, const std::string& text) const {
        zid_test::Write_File(path_ / name, text);
    }
    void Dimensions(const std::string& text) const { Add("marlinde.dim", text); }

    // Reads the control file `text`: the reader's code and message lines (a stop of the run
    // gives code -1000 and its message), and the engine's messages in `said`.
    struct Reading {
        std::string text;  // the control file read
        int code = 0;
        std::vector<std::string> lines;
        std::vector<std::string> said;
    };
    Reading Read(const std::string& text) const {
        return Read_With(text, [](Reading& r) {
            engine::Engine_Error = false;
            try {
                engine::Read_ZID_File(std::nullopt);
                r.code = quarnel::FindFMT_Error_Code;
                r.lines = zid_test::Reader_Messages();
                if (r.code == 0 && engine::Engine_Error) r.code = -1001;
            } catch (const engine::Run_Stop& stop) {
                r.code = -1000;
                r.lines = {stop.what()};
            }
        });
    }

    // Reads the fragment `text` of a control file with one section reader: the job's defaults
    // and the fragment on unit 1 at its first line, then `read` (which sets the state the
    // section needs and calls its reader).
    Reading Read_Fragment(const std::string& text, const std::function<void()>& read) const {
        return Read_With(text, [&](Reading& r) {
            zid_test::Fresh_Job();
            read();
            r.code = quarnel::FindFMT_Error_Code;
            r.lines = zid_test::Reader_Messages();
        });
    }

  private:
    // The control file `text` open on unit 1 at its first line, `body` reading it into the
    // result, with the engine's messages caught.
    template <class Body>
    Reading Read_With(const std::string& text, Body body) const {
        rt::Close_All_Units();
        Add("job.zid", text);
        rt::Open_Options how;
        how.status = rt::File_Status::Old;
        how.action = rt::File_Action::Read;
        rt::Open_Unit(1, "job.zid", how);
        Reading r;
        r.text = text;
        zid_test::Message_Capture messages;
        body(r);
        r.said = messages.lines();
        return r;
    }

    fs::path saved_;
    fs::path path_;
};

inline std::string Joined_Lines(const Job_Folder::Reading& r) {
    std::string text;
    for (const std::string& l : r.lines) text += l + "\n";
    return text + "(code " + std::to_string(r.code) + ")";
}

// ---------------------------------------------------------------------------------------------
// The records and lines of whole jobs: every number of every data line

struct Job_File {
    std::string name;
    std::string text;
    std::vector<std::string> data_files;
    // The line from which its numbers are damaged: the records before it are those of another
    // job here already.
    std::string from = {};
};

inline std::vector<Job_File> Jobs() {
    const fs::path zid = fs::path(TEST_DATA_DIR) / "zid";
    return {
        {"garnet", Read_File(zid / "garnet.zid"), {"garnet.raw"}},
        {"minimal_cw", Read_File(zid / "minimal_cw.zid"), {}},
        {"multi_cw_tof", Read_File(zid / "multi_cw_tof.zid"), {"cw.xy", "tof.dat"}},
        {"lamno3",
         Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid"),
         {"LaMnO3_50k.gsas"},
         "!  Data for PHASE number:   2"},
    };
}

// The numbers of a data line: its words that read as numbers, before any "#" remark. The title,
// the comment lines (but the Chi2 one) and the space-group symbol (whose "-3" is part of a
// symbol) hold none.
struct Number_Word {
    std::size_t at, size;
};
inline std::vector<Number_Word> Numbers_Of(const std::string& line, int number) {
    std::vector<Number_Word> words;
    const bool chi2 = line.find("Current global Chi2") != std::string::npos;
    if (number == 1 || line.find("<--Space group symbol") != std::string::npos) return words;
    if (!chi2 && (line.empty() || line[0] == '!' || line[0] == '#')) return words;
    const std::size_t end = std::min(line.find('#'), line.size());
    for (std::size_t at = chi2 ? line.find('=') + 1 : 0; at < end;) {
        const std::size_t first = line.find_first_not_of(' ', at);
        if (first == std::string::npos || first >= end) break;
        const std::size_t last = std::min(line.find(' ', first), end);
        const std::string word = line.substr(first, last - first);
        char* tail = nullptr;
        std::strtod(word.c_str(), &tail);
        if (!word.empty() && *tail == '\0') words.push_back({first, last - first});
        at = last;
    }
    return words;
}

// ---------------------------------------------------------------------------------------------
// The fields of lines the readers take themselves, of operator texts, of what a value feeds, and
// of the resolution and dimension files: one row each

// The text with its first `from` replaced; the test fails when it is not there.
inline std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

inline std::string Garnet() {
    return Read_File(fs::path(TEST_DATA_DIR) / "zid" / "garnet.zid");
}
inline std::string Lamno3() {
    return Read_File(fs::path(EXAMPLES_DIR) / "lamno3" / "lamno3.zid");
}

inline const std::string Garnet_Job_Record =
    "   1   7   0   0   0   0   0   0   0   0   0   0   0   0";
inline const std::string Garnet_Instrument =
    " 1.909000 1.909000  0.00000   90.000  8.0000  0.0000  0.0000   30.00    0.0000  0.0000";

// The garnet job with a resolution file job.irf (Res of its pattern) of the given text.
inline std::string Garnet_With_Resolution(int res) {
    std::string job = Edited(
        Garnet(), Garnet_Job_Record,
        "   1   7   0   0   0   0   0   0   " + std::to_string(res) + "   0   0   0   0   0");
    return Edited(job, "\ngarnet.raw\n", "\ngarnet.raw\njob.irf\n");
}

// The garnet phase with a COMMANDS block of one line.
inline std::string Garnet_Command(const std::string& line) {
    return Edited(Garnet(), "Y3(Fe,Al)5O12 garnet\n!\n",
                  "Y3(Fe,Al)5O12 garnet\nCOMMANDS\n" + line + "\nEND\n!\n");
}

// The same with the automatic constraints on (Aut 1), which apply the directives.
inline std::string Garnet_Directive(const std::string& line) {
    return Edited(Garnet_Command(line),
                  "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0",
                  "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   1");
}

// The garnet phase given by operator lines (Isy -1): the head record and the operators.
inline std::string Garnet_Operators(const std::string& block) {
    const std::string job = Edited(Garnet(), "   6   0   0   0   0   0   0      0.0000   0   0",
                                   "   6   0   0   0  -1   0   0      0.0000   0   0");
    const std::string symbol = "I a -3 d                 <--Space group symbol\n";
    return Edited(job, symbol, symbol + block);
}

// The magnetic phase of lamno3 given by Shubnikov lines (Isy 2), the last one as `last`.
inline std::string Lamno3_Shubnikov(const std::string& last) {
    std::string job = Edited(Lamno3(), "   1   0   0   1  -1   0   0      0.0000   0   0",
                             "   1   0   0   1   2   0   0      0.0000   0   0");
    const std::vector<std::string> lines = Split_Lines(job);
    std::vector<std::string> out;
    bool magnetic = false;  // past the symbol line of the magnetic phase
    for (std::size_t n = 0; n < lines.size(); ++n) {
        magnetic = magnetic || lines[n].find("<--Magnetic phase") != std::string::npos;
        if (magnetic && lines[n].rfind("SYMM ", 0) == 0 && n + 1 < lines.size()) {
            out.push_back("SHUB " + lines[n].substr(5) + " " + lines[n + 1].substr(5) + ",");
            ++n;
            continue;
        }
        out.push_back(lines[n]);
    }
    // The moment words end in ",0.0": the Shubnikov form takes u, v, w alone.
    for (std::string& l : out)
        if (l.rfind("SHUB ", 0) == 0) l = l.substr(0, l.rfind(",0.0,"));
    for (std::size_t n = out.size(); n-- > 0;)
        if (out[n].rfind("SHUB ", 0) == 0) {
            out[n] = last;
            break;
        }
    return Joined(out);
}

// The profile records of a constant-wavelength phase of cell 5.40 in one pattern.
inline std::string Block_Head_Text() {
    return "  0.12345E-01  0.0  0.25  0.0  0.0  0.0  0\n  11.0  81.0  0.0  91.0  0.0  0.0\n"
           "  0.012 -0.023  0.034  0.0  0.045  0.0  0.0  0\n  21.0  31.0  41.0  0.0  51.0  0.0  "
           "0.0\n"
           "  5.40 5.40 5.40 90 90 90\n  61.0  61.0  61.0  0.0  0.0  0.0\n"
           "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n";
}

// How a field's damaged forms are refused and what its words are given.
enum class Words { Refused, Designed };

struct Field_Row {
    std::string what;
    std::string text;  // the control file, "{}" where the number stands (or in `file_text`)
    char kind;         // 'f' a real, 'i' an integer
    // Valid texts of the field with the value read, and what it holds once read (nothing to
    // compare where the value is only read).
    std::vector<std::pair<std::string, double>> good;
    std::function<double()> value;
    Words words = Words::Refused;                // what a word (abc) meets
    std::vector<std::string> also_refused = {};  // numbers beyond what the value feeds
    std::string file = "job.zid";                // the file the number stands in
    std::string file_text = {};                  // its text, when it is not the control file
    std::vector<std::string> data = {"garnet.raw"};
    // A section reader for a fragment of a control file (in place of reading the whole file):
    // its refusal names the line by its text, as the reader gives it to the caller.
    std::function<void()> section = {};
    // A field of a list (the line's numbers read list-directed, the commas separating them):
    // 1,5 is two numbers there, as the list is designed.
    bool list = false;
};

// The number of the first line of `text` that holds "{}".
inline int Line_Of_Field(const std::string& text) {
    const std::vector<std::string> lines = Split_Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n].find("{}") != std::string::npos) return static_cast<int>(n + 1);
    ADD_FAILURE() << "no field in " << text;
    return 0;
}

inline std::string With(std::string text, const std::string& number) {
    const std::size_t at = text.find("{}");
    if (at != std::string::npos) text.replace(at, 2, number);
    return text;
}

inline std::vector<Field_Row> Rows() {
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    const std::string lamno3_data = "LaMnO3_50k.gsas";
    const std::vector<std::pair<std::string, double>> reals = {{"-.5", -0.5}, {"1.E-3", 1e-3}};
    const std::string plot = "   24.000       157.900       1\n";
    std::vector<Field_Row> rows = {
        // The head and the pattern records that the reader takes itself.
        {"Chi2 of the head comments",
         Edited(Garnet(), "! Starting model",
                "! Current global Chi2 (Bragg contrib.) = {}\n! Starting model"),
         'f',
         {{"12.5", 12.5}, {"-.5", -0.5}, {"1.E-3", 1e-3}},
         [] { return Run_Controls.Previous_Chi2; },
         Words::Designed},
        {"NPATT count",
         Edited(Garnet(), "NPATT   1     1", "NPATT {}     1"),
         'i',
         {{"1", 1}, {"+1", 1}},
         [] { return engine::Dimensions.Number_of_Patterns; }},
        {"NPATT flag",
         Edited(Garnet(), "NPATT   1     1", "NPATT   1     {}"),
         'i',
         {{"1", 1}, {"+1", 1}},
         [&] { return pb.Pattern_Flags(1); },
         Words::Designed},
        {"W_PAT",
         Edited(Garnet(), "W_PAT   1.0000", "W_PAT   {}"),
         'f',
         {{"-.5", 1}, {"1.E-3", 1}},
         [&] { return pb.W_PAT(1); },
         Words::Designed},
        {"WGHT coefficient",
         Edited(Edited(Garnet(), Garnet_Job_Record,
                       "   1   7   0   0   0   0   3   0   0   0   0   0   0   0"),
                "!File names", "WGHT {} 0.0 0.0 0.0 0.0 0.33333 fixed\n!File names"),
         'f', reals, [] { return engine::Point_Arrays.WGHT(1).Coefficients(1); }, Words::Designed},
        {"VARY count",
         Edited(Garnet(), Garnet_Instrument + "\n", Garnet_Instrument + "\nVARY back_{}\n"),
         'i',
         {{"3", 0}},
         {},
         Words::Designed},
        {"FIX count",
         Edited(Garnet(), Garnet_Instrument + "\n", Garnet_Instrument + "\nFIX back_{}\n"),
         'i',
         {{"3", 0}},
         {},
         Words::Designed},
        {"plot range", Edited(Garnet(), plot, "   {}       157.900       1\n"), 'f', reals,
         [&] { return pb.Plot_Start(1); }, Words::Designed},
        {"plot pattern",
         Edited(Garnet(), plot, "   24.000       157.900       {}\n"),
         'i',
         {{"1", 1}},
         [] { return Run_Controls.Plot_Pattern; },
         Words::Designed},
        // The COMMANDS block of a phase.
        {"NN_GRID",
         Garnet_Command("NN_GRID {} 32 32"),
         'i',
         {{"16", 16}},
         [&] { return pf.NN_Grid(1, 1); }},
        {"LAYER_A",
         Garnet_Command("LAYER_A {}"),
         'i',
         {{"2", 2}},
         [&] { return pf.Layer_Order(1); }},
        {"FILE_HKL pattern",
         Garnet_Command("FILE_HKL {} phase.hkl"),
         'i',
         {{"1", 0}},
         {},
         Words::Designed},
        {"MAGDOM population", Garnet_Command("MAGDOM -u,-v,w,0.0 : {} 1.0"), 'f', reals,
         [&] { return pf.Mag_Domain_Sets(1).Populations(1, 1); }},
        {"MAGDOM phase",
         Garnet_Command("MAGDOM -u,-v,w,{} : 0.5 1.0 0.5 1.0"),
         'f',
         {{"-.5", 0}, {"0.25", 1}},
         [&] { return pf.Mag_Domain_Sets(1).Chirality; }},
        {"MAGDOMT translation",
         Garnet_Command("MAGDOMT x,y,{}+z : 0.5 1.0"),
         'f',
         {{"-.5", -0.5}, {".25", 0.25}},
         [&] { return pf.Mag_Domain_Sets(1).Translations(1)(3); }},
        // The refinement directives of the name line and of the COMMANDS lines.
        {"name-line VARY multiplier",
         Edited(Garnet(), "Y3(Fe,Al)5O12 garnet\n!\n", "Y3(Fe,Al)5O12 garnet VARY xyz {}\n!\n"),
         'f',
         reals,
         {},
         Words::Designed},
        {"VARY xyz multiplier", Garnet_Command("VARY xyz {}"), 'f', reals, {}, Words::Designed},
        {"VARY b multiplier", Garnet_Command("VARY b {}"), 'f', reals, {}, Words::Designed},
        {"DLIM value",
         Garnet_Directive("DLIM 1 {}"),
         'f',
         {{"0.9", 0.9}, {"1.E-3", 1e-3}},
         [&] { return pb.Dlim(1, 1); },
         Words::Designed},
        {"DLIM pattern",
         Garnet_Directive("DLIM {} 0.9"),
         'i',
         {{"1", 0.9}, {"+1", 0.9}},
         [&] { return pb.Dlim(1, 1); },
         Words::Designed},
        {"SAME B",
         Garnet_Directive("SAME     Y {}"),
         'f',
         {{"-.5", 0.5}, {"1.E-3", 0.7896}},
         [] { return engine::Atom_Arrays.xl(1, engine::atom_slot::Biso); },
         Words::Designed},
        // Operator texts.
        {"SYMM constant",
         Garnet_Operators("2 1 1 0\nSYMM x,y,z\nSYMM x,{}-y,z\n"),
         'f',
         {{"-.5", -0.5}, {".5", 0.5}},
         [&] { return pf.Phase_Op_Translation(1, 2, 2); }},
        {"MSYM phase",
         Edited(Lamno3(), "MSYM -u,v,-w,0.0", "MSYM -u,v,-w,{}"),
         'f',
         reals,
         [&] { return pf.Mag_Op_Phase(2, 1, 2); },
         Words::Refused,
         {"1001", "1,5,0"},
         "job.zid",
         {},
         {lamno3_data}},
        {"Shubnikov time inversion",
         Lamno3_Shubnikov("SHUB x+1/2,y,-z+1/2,{}"),
         'i',
         {{"-1", 0}, {"+1", 0}},
         {},
         Words::Refused,
         {"-1,5"},
         "job.zid",
         {},
         {lamno3_data}},
        {"centring count",
         Edited(Lamno3_Shubnikov("SHUB x+1/2,y,-z+1/2 -1"), "P m m m                  <--Magnetic",
                "X {}                     <--Magnetic"),
         'i',
         {{"0", 1}, {"+0", 1}},
         [&] { return pf.N_Centring(2); },
         Words::Refused,
         {},
         "job.zid",
         {},
         {lamno3_data}},
        {"Shubnikov numeric moment",
         Lamno3_Shubnikov("SHUB x+1/2,y,-z+1/2 {}"),
         'i',
         {{"-1", 0}},
         {},
         Words::Refused,
         {},
         "job.zid",
         {},
         {lamno3_data}},
        // What a value feeds: coordinates, cells, wavelengths.
        {"nuclear coordinate",
         Edited(Garnet(), "Y1     Y       0.12500", "Y1     Y       {}"),
         'f',
         {{"-.5", -0.5}, {"1000", 1000}, {"-1000.0", -1000}},
         [] { return engine::Atom_Arrays.xl(1, engine::atom_slot::X); },
         Words::Refused,
         {"1001", "-2147483649", "1e30"}},
        {"magnetic coordinate",
         Edited(Lamno3(), "Mn   MMN3   1  0 0.00000", "Mn   MMN3   1  0 {}"),
         'f',
         {{"-.5", -0.5}, {"1000", 1000}},
         [] { return engine::Atom_Arrays.xl(5, engine::atom_slot::X); },
         Words::Refused,
         {"1001", "-2147483649"},
         "job.zid",
         {},
         {lamno3_data}},
        {"cell edge",
         Edited(Garnet(), " 12.190000 12.190000 12.190000  90.000000",
                " {} 12.190000 12.190000  90.000000"),
         'f',
         {{"12.2", 12.2}},
         [&] { return pb.Saved_Cell(1, 1, 1); },
         Words::Refused,
         {"0", "-.5", "-12.19"}},
        {"cell angle",
         Edited(Garnet(), " 12.190000 12.190000 12.190000  90.000000",
                " 12.190000 12.190000 12.190000  {}"),
         'f',
         {{"90", 90}},
         [&] { return pb.Saved_Cell(1, 4, 1); },
         Words::Refused,
         {"0", "180", "-90"}},
        {"wavelength",
         Edited(Garnet(), " 1.909000 1.909000  0.00000", " {} 1.909000  0.00000"),
         'f',
         {{"1.9", 1.9}},
         [&] { return pb.Lambda(1, 1); },
         Words::Refused,
         {"0", "-.5"}},
    };
    // The resolution file of a constant-wavelength pattern: its keywords and its numbers lines.
    // Each line takes its numbers whole: a word where a number stands, and 1,5 read as two
    // numbers where one stands, are refused; the line after the first widths is read as the
    // second ones only when it begins as a number, and a geometry's value only when one stands
    // right after its letters.
    const std::string irf =
        "Resolution of the garnet job\nJOBT neut\nWAVE 1.909 1.909 0.0\nTWOTH 0.0\nCTHM 0.0\n"
        "GEOM psd 13.5\nPROF 7 0.5 0.0 0.0\nASYM 0.001 0.001\n"
        " 0.1 -0.2 0.3 0.0 0.0 0.0\n 0.1 -0.2 0.3 0.0 0.0 0.0\n";
    const auto irf_row = [&](std::string what, const std::string& from, const std::string& to,
                             char kind, std::vector<std::pair<std::string, double>> good,
                             std::function<double()> value, Words words,
                             std::vector<std::string> also = {}) {
        rows.push_back({std::move(what), Garnet_With_Resolution(1), kind, std::move(good),
                        std::move(value), words, std::move(also), "job.irf",
                        Edited(irf, from, to)});
    };
    auto& ir = engine::Instrument_Resolution;
    irf_row("resolution WAVE", "WAVE 1.909", "WAVE {}", 'f', {{"1.91", 1.91}},
            [&] { return pb.Lambda(1, 1); }, Words::Refused, {"0", "-.5", "1,909"});
    irf_row(
        "resolution TWOTH", "TWOTH 0.0", "TWOTH {}", 'f', reals, [&] { return ir.TwoThetaBank(1); },
        Words::Refused);
    irf_row("resolution CTHM", "CTHM 0.0", "CTHM {}", 'f', {{"0.5", 0}}, {}, Words::Refused);
    irf_row(
        "resolution GEOM value", "psd 13.5", "psd {}", 'f', {{"13.5", 13.5}, {"1.E-3", 1e-3}},
        [&] { return pb.PSD(1); }, Words::Designed);
    irf_row(
        "resolution PROF function", "PROF 7", "PROF {}", 'i', {{"7", 7}}, [&] { return pb.Npr(1); },
        Words::Refused);
    irf_row("resolution PROF shape", "PROF 7 0.5", "PROF 7 {}", 'f', {{"0.25", 0}}, {},
            Words::Refused);
    irf_row(
        "resolution ASYM", "ASYM 0.001", "ASYM {}", 'f', reals, [&] { return ir.Tab_SL(1, 1); },
        Words::Refused);
    irf_row(
        "resolution U", " 0.1 -0.2 0.3 0.0 0.0 0.0\n 0.1", " {} -0.2 0.3 0.0 0.0 0.0\n 0.1", 'f',
        reals, [&] { return ir.U_inst(1, 1); }, Words::Refused);
    irf_row(
        "resolution U of the second wavelength", "0.0\n 0.1 -0.2", "0.0\n {} -0.2", 'f', reals,
        [&] { return ir.U_inst(2, 1); }, Words::Designed);
    // A lookup table (Res 4): its count and its values.
    const std::string lookup =
        "Lookup table of the garnet job\nWAVE 1.909 1.909 0.0\n2\n20.0 0.1 0.0\n150.0 0.2 0.0\n";
    rows.push_back({"resolution table count",
                    Garnet_With_Resolution(4),
                    'i',
                    {{"2", 2}},
                    [&] { return ir.Table_Points(1); },
                    Words::Refused,
                    {},
                    "job.irf",
                    Edited(lookup, "\n2\n", "\n{}\n")});
    rows.push_back({"resolution table value",
                    Garnet_With_Resolution(4),
                    'f',
                    reals,
                    [&] { return ir.Tab_HG(1, 1); },
                    Words::Refused,
                    {},
                    "job.irf",
                    Edited(lookup, "20.0 0.1", "20.0 {}")});
    // The dimension file: a value it cannot read gets the warning and the standard value.
    rows.push_back({"dimension MaxPOINT",
                    Garnet(),
                    'i',
                    {{"6000", 6000}, {"+6000", 6000}},
                    [] { return engine::Dimensions.MaxPOINT; },
                    Words::Refused,
                    {"6,000"},
                    "marlinde.dim",
                    "MaxPOINT  =  {} !\nMaxREFLX  =   100 !\nMaxPARAM  =   300 !\n"
                    "MaxOVERL  =    20 !\n"});
    // The resolution file of a time-of-flight pattern (the second of multi_cw_tof): keywords,
    // a row list and a free list.
    const std::string tof_irf =
        "Resolution of the time-of-flight pattern\nNPROF 9\nTOFRG 2000.0 5.0 18000.0\n"
        "ZD2TOF 0.0 7000.0 0.0\nTWOTH 150.0\nSIGMA 10.0 5.0 0.0\nALFBE 0.1 0.03 0.5 0.01\n"
        "LIST_SIG_GAM_ALF_BET 2\n 0.5 1.0 0.0 0.1 0.03\n 2.0 2.0 0.0 0.1 0.03\n"
        "LISTALFBET 2\n 0.5 0.1 0.03 2.0 0.1 0.03\nEND\n";
    std::string tof_job = Edited(Read_File(fs::path(TEST_DATA_DIR) / "zid" / "multi_cw_tof.zid"),
                                 "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0",
                                 "  -1   9   0   0   0   0   0   0   5   0   1   0   0   0");
    tof_job = Edited(tof_job, "\ncw.xy\ntof\n", "\ncw.xy\ntof\njob.irf\n");
    const auto tof_row = [&](std::string what, const std::string& from, const std::string& to,
                             char kind, std::vector<std::pair<std::string, double>> good,
                             std::function<double()> value, Words words) {
        rows.push_back({std::move(what),
                        tof_job,
                        kind,
                        std::move(good),
                        std::move(value),
                        words,
                        {},
                        "job.irf",
                        Edited(tof_irf, from, to),
                        {"cw.xy", "tof.dat"}});
    };
    tof_row(
        "resolution NPROF", "NPROF 9", "NPROF {}", 'i', {{"9", 9}}, [&] { return pb.Npr(2); },
        Words::Refused);
    tof_row(
        "resolution TOFRG", "TOFRG 2000.0", "TOFRG {}", 'f', {{"2100", 2100}},
        [&] { return ir.Tof_Min_i(2); }, Words::Refused);
    tof_row(
        "resolution ZD2TOF", "0.0 7000.0", "0.0 {}", 'f', {{"7100", 7100}},
        [&] { return ir.Dtt1_i(2); }, Words::Refused);
    tof_row(
        "resolution SIGMA", "SIGMA 10.0", "SIGMA {}", 'f', reals, [&] { return ir.Sig2_i(2); },
        Words::Refused);
    tof_row(
        "resolution row list count", "LIST_SIG_GAM_ALF_BET 2", "LIST_SIG_GAM_ALF_BET {}", 'i',
        {{"2", 2}}, [&] { return ir.Table_Points(2); }, Words::Refused);
    tof_row(
        "resolution row list value", " 0.5 1.0 0.0", " 0.5 {} 0.0", 'f', reals,
        [&] { return ir.Tab_HG(1, 2); }, Words::Refused);
    tof_row(
        "resolution free list value", " 0.5 0.1 0.03 2.0", " 0.5 {} 0.03 2.0", 'f', reals,
        [&] { return ir.Tab_Alpha(1, 2); }, Words::Refused);
    // Sections read alone: the lines of a mode phase, of the search records, of a phase with
    // its own centring translations and of a reflection file.
    const auto fragment = [&](std::string what, std::string text, char kind,
                              std::vector<std::pair<std::string, double>> good,
                              std::function<double()> value, Words words,
                              std::function<void()> section, std::string file = "job.zid",
                              std::string file_text = {}) {
        Field_Row row{std::move(what),     std::move(text), kind, std::move(good),
                      std::move(value),    words,           {},   std::move(file),
                      std::move(file_text)};
        row.section = std::move(section);
        rows.push_back(std::move(row));
    };
    fragment(
        "Max_Amplitude",
        "Ti1 TI 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\nV_MODES 1\n  1 Ti1 GM4- 0.1 0.2 0.3 0.5\n"
        "A_MODES 1 1\nMax_Amplitude {}\nA1_GM4-  0.1 11.0\n",
        'f', reals, [&] { return pf.Max_Amplitude(1); }, Words::Designed,
        [&] {
            pf.Nph = 1;
            pf.Nat(1) = 1;
            pf.Jbt(1) = 6;
            engine::Read_Atom_Records(1, 1);
        });
    fragment(
        "search record seed", "400 3 0 1 {}\n", 'i', {{"17", 17}, {"+17", 17}},
        [] { return Run_Controls.Annealing_Seeds(1); }, Words::Designed,
        [] {
            Run_Controls.Cry = 2;
            engine::zid::Read_Records_After_Phases();
        });
    fragment(
        "CELL of the reflection file", Block_Head_Text(), 'f', {{"12.2", 12.2}}, [] { return 0.0; },
        Words::Designed,
        [&] {
            pf.Nph = 1;
            pf.Jbt(1) = 3;
            pf.Laue(1) = 1;
            pb.Phase_Contribution(1, 1) = 1;
            pb.Phase_Npr(1, 1) = 7;
            pb.Phase_Hkl_File(1, 1) = "phase.hkl";
            engine::Read_Profile_Records(1);
        },
        "phase.hkl", "Reflections of phase 1\nCELL: {} 5.41 5.41 90 90 90\n");
    rows.back().value = {};
    fragment(
        "BASR value",
        "ph\n1 0 0 0 0 1 1 0 -2 0 0 0.0 0 0 0\nP 1\n1 1 1 1 1\n0 0 0 0 0 0 0 0 0 0 0 0\n"
        "SYMM x,y,z\nBASR {} 0 0\n",
        'f', reals, [&] { return pf.Basis_Real(1, 1, 1, 1); }, Words::Refused,
        [] {
            int nat = 0;
            engine::Read_Phase_Head(1, nat);
        });
    // Lines read as lists, whose commas separate numbers.
    for (Field_Row& r : rows)
        for (const char* list : {"WGHT coefficient", "NN_GRID", "MAGDOM population",
                                 "CELL of the reflection file", "BASR value", "DLIM pattern"})
            r.list = r.list || r.what == list;
    return rows;
}

}  // namespace zid_rows
