/*
 * Reads one phase's integrated-intensity file into the reflection arrays and its sums into the
 * Integrated_Data table, and writes such a file back. Read_Integrated_Intensities passes one
 * Int_File_Read through stages that follow the order of the lines in the file, so a stage relies
 * on what earlier ones set. Reflections fill the arrays from slot MaxREFLX downwards, phase after
 * phase, and a phase's slots follow from the Nref_Int of the phases before it, so phases must be
 * read in rising order. A fault the stages find ends the run through Stop_At, which throws
 * Run_Stop.
 */
#include "engine/data/integrated_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/reflection_absences.h"
#include "crystal/reflection_equivalence.h"
#include "crystal/reflection_records.h"
#include "engine/data/free_numbers.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"
#include "numerics/widened_records.h"
#include "patterns/pattern_numbers.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Int_Unit = 15;
constexpr int Listing = 7;
// Reflection lines are cut to this length before they are read, and FindFMT is given it for the
// free-format lines.
constexpr std::size_t Line_Length = 200;
constexpr int Max_Cluster_Size = 256;

// The .int file this job has written already.
std::string written;

void List(std::string_view text) {
    rt::Write_Line(Listing, text);
}

template <class... Args>
void List_F(std::string_view format, const Args&... items) {
    Write_Listing(Listing, format, items...);
}

[[noreturn]] void Stop_At(const std::string& file, int line, std::string_view text) {
    Stop_At_File_Line(file, line, text);
}

// The reader's view of the file: lines counted from 1, CR line ends dropped.
struct Int_Reader {
    std::string name;
    // The number of the last line read. A failed read leaves it unchanged, so a message about a
    // missing line has to add 1 itself, as Free_Line does.
    int line_no = 0;

    bool next(std::string& line) {
        if (rt::Read_Line(Int_Unit, line) != rt::IO_OK) return false;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        return true;
    }
    // The next line that is neither blank nor a comment.
    bool next_data(std::string& line) {
        while (next(line)) {
            const std::string_view t = quarnel::Trimmed(line);
            if (t.empty() || t.front() == '!' || t.front() == '#') continue;
            return true;
        }
        return false;
    }
};

// Only the first and last characters that are not blank are looked at: "(3i4,2f8.2)" passes
// whatever stands between its parentheses, and a line with text after the closing one does not.
bool Is_Format_Line(std::string_view line) {
    std::size_t b = line.find_first_not_of(' ');
    if (b == std::string_view::npos || line[b] != '(') return false;
    const std::string_view t = quarnel::Trimmed(line);
    return !t.empty() && t.back() == ')';
}

// The real fields of a reflection format: every F item with its repeat count (the text between
// the preceding comma or the opening parenthesis and the letter; 1 when that is no integer).
int Count_Real_Fields(std::string_view format) {
    // For "(3i4,2f8.2,i4,3f8.2)" the repeat counts before the two F letters are 2 and 3, so the
    // result is 5; the integer items add nothing.
    int count = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c == '(' || c == ',') {
            start = i + 1;
            continue;
        }
        if (c != 'f' && c != 'F') continue;
        std::string_view rep = quarnel::Trimmed(format.substr(start, i - start));
        int n = 0;
        bool digits = !rep.empty();
        for (char d : rep) digits = digits && std::isdigit(static_cast<unsigned char>(d));
        // The limit of six digits keeps std::stoi inside the range of an int, so it cannot throw
        // here.
        if (digits && rep.size() < 7) n = std::stoi(std::string(rep));
        count += n > 0 ? n : 1;
    }
    return count;
}

// The path factor 2000 lambda^3 / (V^2 sin 2theta), with s = sin(theta)/lambda, so that s * lambda
// is sin(theta). Where sin(theta) reaches 1 or more the root is held at 0, sin 2theta becomes 0
// and the result is 0 in place of a division by zero.
float Ext_Mosaic_Path(float lambda, float s, float V) {
    const double st = s * lambda;
    const double s2t = 2.0 * st * std::sqrt(std::max(0.0, 1.0 - st * st));
    return s2t > 0.0 ? static_cast<float>(2000.0 * lambda * lambda * lambda / (V * V * s2t)) : 0.0f;
}

}  // namespace

// Tells the listing and the screen the place first, then throws, so it never returns to its
// caller. A line of 0 means that the fault belongs to the file as a whole, and the number is left
// out of the message.
void Stop_At_File_Line(const std::string& file, int line, std::string_view text) {
    std::string where = " => File: " + file;
    if (line > 0) where += ", line " + std::to_string(line);
    List(where);
    Write_Message(where);
    Show_Stop_Warning(text, 1);
    throw Run_Stop(std::string(text));
}

// The table is built on the first call and lasts to the end of the program; later calls give the
// same one, so references into it stay good.
Integrated_Data_Table& Integrated_Data() {
    static const std::unique_ptr<Integrated_Data_Table> table =
        std::make_unique<Integrated_Data_Table>();
    return *table;
}

void Reset_Integrated_Data() {
    // With the name forgotten, the next Write_Int_File takes an existing .int file for the user's
    // and copies it to .bak before replacing it.
    written.clear();
    for (auto& row : Integrated_Data()) row.fill(Integrated_Phase_Data{});
}

// Each index takes one byte after 128 is added, so h, k and l must lie in -128 to 127; beyond that
// they would carry into the neighbouring field. The phase sits from bit 27 up, and phases 9 to 16
// are stored as 1 to 8 with a negative sign, which keeps the code inside 32 bits. Reflection
// (1,2,3) of phase 1 gives 129*65536 + 130*256 + 131 + 16777216 + 134217728 = 159482499.
std::int32_t Pack_Integrated_Code(int h, int k, int l, int phase) {
    const int p = phase > 8 ? phase - 8 : phase;
    const std::int32_t s = phase > 8 ? -1 : 1;
    // Bit 24 holds the wavelength, 1, as in the codes of the profile reflections.
    return s * ((h + 128) * 65536 + (k + 128) * 256 + (l + 128) + 16777216 + 134217728 * p);
}

// Undoes Pack_Integrated_Code for the indices alone: the sign goes first, and the remainder by 256
// removes the wavelength and phase bits above h. From 159482499 the three bytes are 129, 130 and
// 131, hence (1,2,3).
void Unpack_Integrated_Code(std::int32_t code, int& h, int& k, int& l) {
    const std::int32_t K = code < 0 ? -code : code;
    h = (K / 65536) % 256 - 128;
    k = (K / 256) % 256 - 128;
    l = K % 256 - 128;
}

// Gives the slots of a phase with `first` the higher one, so loops run from first down to last,
// which is the order of the file. With MaxREFLX 1000, 100 reflections in phase 1 and 50 in phase
// 2, phase 2 has 900 down to 851. It depends on Nref_Int being set for this phase and for those
// before it.
bool Integrated_Phase_Slots(int pattern, int phase, int& first, int& last) {
    const int max = Dimensions.MaxREFLX;
    int before = 0;
    for (int q = 1; q < phase; ++q) before += Int_Data(q, pattern).Nref_Int;
    const int n = Int_Data(phase, pattern).Nref_Int;
    first = max - before;
    last = max - before - n + 1;
    // Where the phases ask for more slots than there are, the phase is given n down to 1, so that
    // no slot number falls below 1.
    if (max - before - n < 0) {
        first = n;
        last = 1;
    }
    // For an empty phase last is above first, so a descending loop does nothing even where the
    // result is not looked at.
    return n > 0;
}

// The partner slots lie below those of all the phases of the pattern: with MaxREFLX 1000 and 150
// reflections in all, the lowest slot in use is 851 and t = 0 gives 850. The place moves whenever
// a phase's Nref_Int changes.
int Lambda2_Partner_Slot(int pattern, int t) {
    int all = 0;
    for (int q = 1; q <= Phase_Flags.Nph; ++q) all += Int_Data(q, pattern).Nref_Int;
    return Dimensions.MaxREFLX - all - t;
}

// The four functions from here give the Becker-Coppens coefficients A and B for the Gaussian and
// the Lorentzian model. Their argument is cos(2theta), not an angle.
float BC_Gauss_A(float c) {
    return 0.58f + 0.48f * c + 0.24f * c * c;
}
float BC_Gauss_B(float c) {
    return 0.02f - 0.025f * c;
}
float BC_Lorentz_A(float c) {
    return 0.025f + 0.285f * c;
}
float BC_Lorentz_B(float c) {
    // The Lorentzian B has one form for 2theta below 90 degrees and another from 90 degrees on,
    // where c is 0 or negative and the result is 0 or positive.
    return c > 0.0f ? 0.15f - 0.2f * (0.75f - c) * (0.75f - c) : -0.45f * c;
}

// Here s is sin^2(theta), unlike the sin(theta)/lambda that the reflection arrays hold. The result
// is absorption times 1/(2 sin^2(theta) cos(theta)), times a polarisation term for Jtyp 0 and 2.
// With muR = 0 the absorption is exp(0) = 1; then s = 0.25, cos_theta = 0.866, K = 0 and C = 1
// give 2.309 * (1 + 0.25) = 2.887.
float Calc_Cluster_LpA(int Jtyp, float C, float K, float muR, float s, float cos_theta) {
    const float A = std::exp(((0.375f * s + 0.0927f) * muR - (1.7133f - 0.0368f * s)) * muR);
    float f = A / (2.0f * s * cos_theta);
    if (Jtyp == 0 || Jtyp == 2) {
        // The square of cos(2theta), since cos(2theta) = 1 - 2 sin^2(theta). A K above 0 chooses
        // the form with the polarisation constant; otherwise C weighs the term.
        const float t = (1.0f - 2.0f * s) * (1.0f - 2.0f * s);
        f *= K > 0.0f ? 1.0f - K + K * t : 1.0f + t * C;
    }
    return f;
}

// Takes the pattern first and the phase second, the reverse of Int_Data. It only prints, so the
// sums and Mean_Variance have to be final before the call.
void Write_Integrated_Statistics(int p, int f) {
    const Integrated_Phase_Data& d = Int_Data(f, p);
    const float rmub = Pattern_Block.Rmub(f, p);
    const int iwg = Pattern_Block.Iwg(p);
    List_F("(a,f4.1,a)", " -> Reflections included only when F2>", rmub, "* sF2");
    List_F("(a,i6,a,i10)", " -> Nobserv (I>n*sigma): ", d.Nobs_Int,
           " -> Total Number of reflections: ", d.Nref_Int);
    List_F("(a,f12.1,a,f12.1,a,f12.1)", " -> SumF:", d.SumF, " SumF2:", d.SumF2,
           " SumF2w:", d.SumF2w);
    List(" ");
    List(" => Weighting Scheme:");
    if (iwg == 1) {
        List(" => Normalized Unit(equal) weight for all reflections: w=1.0/MeanVariance");
        List_F("(a,f12.1)", "    Mean Variance for unit Weighting:", d.Mean_Variance);
        List(" ");
    } else if (iwg == 2) {
        List(" => Modified weight: w(H)=1.0/(Variance(GobsH)+0.01*GcalH)");
        List(" ");
    } else {
        List(" => Conventional weight: w(H)=1.0/Variance(GobsH)");
        List(" ");
    }
}

namespace {

// What the stages of reading one phase's intensity file share.
struct Int_File_Read {
    int p = 0, f = 0;
    // Points at the phase's record in the shared table, so the stages fill the table directly and
    // nothing is copied at the end.
    Integrated_Phase_Data* d = nullptr;
    Int_Reader in;
    std::string format;
    int width = 0;  // the format's width: a line's extra text starts after it
    int reals = 0;  // the real fields of the format as the file gives it
    int jtyp = 0, nvk = 0;
    // These are not all known from the start: vectors and half_lambda come from the model before
    // the file is opened, while flips and clusters are settled by Read_Header_Line and
    // Read_Data_Kind. The stages before those must not ask for them.
    bool vectors = false, flips = false, clusters = false, half_lambda = false;
    // Of a powder cluster: the monochromator's cos^2 2theta, the polarisation constant and muR.
    float muR = 0, C = 0, K = 0;
    // Stays at zero unless the header sets UB_mat to 1.
    quarnel::Mat3 ub{};
    float rmub = 0;            // a reflection is observed above rmub sigma
    // m starts at m0 and goes on counting, so it gives the slot of a reflection directly, and m -
    // m0 is this phase's number. o sums Phase_Refl_Count of the earlier phases and serves only the
    // checks against the size of the arrays.
    int m0 = 0, o = 0, m = 0;  // the reflections before this phase's, and the running count
    // The sum of sigma^2 over the observed reflections, divided by their number only when the
    // reading is over.
    float variance = 0;
};

// Free-format lines: the values of a data line, as many as it holds (the rest 0).
std::string Free_Line(Int_Reader& in, std::string_view what) {
    std::string l;
    if (!in.next_data(l))
        Stop_At(in.name, in.line_no + 1,
                std::string(" Error reading the ") + std::string(what) +
                    " of the integrated intensity file");
    return l;
}

// The values of a free-format line as the format reads them: FindFMT derives the read format
// from the line and the mask of its fields (fields missing at the end read as 0), and the line
// is read with it. Where FindFMT or the read refuses a field (a comma, a word, 1e, NaN), the run
// stops with the file, the line and what was wrong, where a list-directed read took 1,5406 for 1
// and 5406 and NaN for a value. The reader's state of FindFMT is the control file's and stays.
template <class... T>
void Read_Free_Values(const Int_Reader& in, std::string line, std::string_view mask, T&... items) {
    // FindFMT reports through globals that also serve the reading of the control file; they are
    // saved here and put back before any stop.
    const int saved_code = quarnel::FindFMT_Error_Code;
    const int saved_line = quarnel::FindFMT_Line_Number;
    const quarnel::FindFMT_Message_Record saved_messages = quarnel::FindFMT_Messages;
    std::string format;
    const std::string shown(quarnel::Trimmed(line));
    quarnel::FindFMT(0, line, mask, format, std::nullopt, static_cast<int>(Line_Length));
    // The message has to be copied out here, because putting back the saved record below
    // overwrites it.
    std::string fault = quarnel::FindFMT_Error_Code != 0
                            ? std::string(quarnel::Trimmed(quarnel::FindFMT_Messages.lines(1)))
                            : std::string();
    quarnel::FindFMT_Error_Code = saved_code;
    quarnel::FindFMT_Line_Number = saved_line;
    quarnel::FindFMT_Messages = saved_messages;
    if (fault.empty() && rt::Read_Formatted(line, format, items...) != rt::IO_OK)
        fault = rt::IO_Message;
    // The integers pass this test without loss; it is there for reals that were read as NaN or
    // infinite. An earlier fault is kept, since the first one explains the line best.
    for (const float v : {static_cast<float>(items)...})
        if (fault.empty() && !std::isfinite(v)) fault = "a value that is not finite";
    if (!fault.empty()) Stop_At(in.name, in.line_no, " " + fault + ": " + shown);
}

void Open_Integrated_File(Int_File_Read& r) {
    // The open reports failure through this flag, so it is cleared first; a flag left from earlier
    // would stop the run after a good open.
    Engine_Error = false;
    Open_Run_File(6, r.p, r.f);
    if (Engine_Error) {
        Show_Stop_Warning(Engine_Error_Text, 1);
        throw Run_Stop(Engine_Error_Text);
    }
    // A fresh reader sets the line count back to 0 for this file.
    r.in = Int_Reader{Current_File_Name};
}

void Read_Title_And_Format(Int_File_Read& r) {
    Int_Reader& in = r.in;
    std::string line;
    // The title is the first line whatever it holds, so it is taken with next() and not
    // next_data(): a blank line or one that begins with '!' still counts as the title.
    if (!in.next(line))
        Stop_At(in.name, 1, "Error reading the format item in the integrated intensity file");
    r.d->Title = quarnel::Fixed_Text(quarnel::Trimmed(line), 120);
    while (true) {
        if (!in.next(line))
            Stop_At(in.name, in.line_no,
                    "Error reading the format item in the integrated intensity file");
        // Cut before the test, so the format is recognised only from its first 60 characters and
        // has to close within them. Lines between the title and the format are passed over.
        if (line.size() > 60) line.resize(60);
        if (Is_Format_Line(line)) {
            r.format = std::string(quarnel::Trimmed(line));
            break;
        }
    }
}

void Read_Header_Line(Int_File_Read& r) {
    Integrated_Phase_Data& d = *r.d;
    const std::string h = Free_Line(r.in, "header line");
    float lambda = 0, polp = 0, polm = 0;
    int ityp = 0, ipow = 0, ub = 0, ext = 0, nucl = 0;
    // Values missing at the end of the line read as 0, so a short header such as "1.54 0 0" leaves
    // the polarisations, the UB flag, the extinction choice and the nuclear flag off.
    Read_Free_Values(r.in, h, "fiiffiii", lambda, ityp, ipow, polp, polm, ub, ext, nucl);
    // The first value is the wavelength (of a time-of-flight powder bank, sin theta of the bank)
    // wherever the reflections are not given their own: there no value of 0 or below serves.
    if (!(lambda > 0.0f) && (r.jtyp != -1 || ipow == -2))
        Stop_At(r.in.name, r.in.line_no,
                " The wavelength of the header line is not above 0: " +
                    std::string(quarnel::Trimmed(h)));
    d.Lambda = lambda;
    d.Itypdata = ityp;
    d.iPow = ipow;
    d.UB_mat = ub;
    // A choice outside 0 to 4 counts as no extinction model.
    d.Ext_Mosaic = ext < 0 || ext > 4 ? 0 : ext;
    d.Nucl_SF = nucl;
    // These three are globals and not part of the phase's record, so they hold the values of the
    // file read last.
    Flip_Nuclear_Given = nucl != 0;
    Flip_Polarisation_Plus = polp;
    Flip_Polarisation_Minus = polm;
    r.flips = d.Itypdata == 2;
    if (r.flips) {
        // Clearing iPow keeps flipping ratios out of the cluster branches, which test iPow further
        // on.
        d.iPow = 0;
        List(" => Header of the Flipping Ratios file:");
    } else {
        List(" => Header of the Integrated Intensity file:");
    }
    List(" -> Title: " + d.Title);
    List(" -> Format of data: " + r.format);
    // Width and number of reals are measured on the format as the file gives it, before
    // Complete_Format adds fields to it; Complete_Format needs the count to know how many to add.
    quarnel::NumCol_from_NumFmt(r.format, r.width);
    r.reals = Count_Real_Fields(r.format);
}

// What the header says of the kind of data, and the X-ray line of powder clusters.
void Read_Data_Kind(Int_File_Read& r) {
    Integrated_Phase_Data& d = *r.d;
    // The fourth value of the header serves two kinds of data: the polarisation of beam + for
    // flipping ratios, and muR for constant-wavelength clusters. The X-ray line below replaces it
    // when there is one.
    r.muR = Flip_Polarisation_Plus;
    if (r.jtyp == -1) {
        if (d.iPow == -2) {
            List_F("(a,f8.4)", " -> T.O.F. Powder data, Sin(Theta_BANK) : ", d.Lambda);
        } else {
            static constexpr const char* models[] = {
                "No correction", "Shelx-like Isotropic", "Becker-Coppens Gaussian",
                "Becker-Coppens Lorentzian", "Shelx-like Anisotropic"};
            const int em = Phase_Flags.Ext_Model(r.f);
            List(" -> T.O.F. Single Xtal data ");
            // A model number without a name in the table is listed as "No correction", which keeps
            // the index inside the array.
            List(std::string(" -> Extinction correction of type: ") +
                 (em >= 0 && em <= 4 ? models[em] : models[0]));
        }
    } else if (r.jtyp == 4) {
        List_F("(a,f10.5)",
               " -> Electron diffraction single crystal data, wavelength (Angstr.): ", d.Lambda);
    } else {
        List_F("(a,f8.4)", " -> Wavelength (Angstr.): ", d.Lambda);
        if (d.iPow == 2) List_F("(a,f8.4)", " -> Absorption ( muR   ): ", r.muR);
    }
    r.clusters = std::abs(d.iPow) > 1;
    if (r.clusters) {
        // Cluster data are taken as F^2 whatever the header says, so Finish_Sums does not square
        // them.
        d.Itypdata = 0;
        // Only Jtyp 0 has this extra line. It must be read here, since it stands before the UB
        // matrix and the vectors in the file.
        if (r.jtyp == 0) {
            const std::string x = Free_Line(r.in, "X-ray powder line");
            Read_Free_Values(r.in, x, "fff", r.C, r.K, r.muR);
            List(" -> X-ray Powder data:");
            List_F("(a,f8.4)", "                     cos2(2theta_monok)=", r.C);
            List_F("(a,f8.4)", "                  Polarization constant=", r.K);
            List_F("(a,f8.4)", "             Absorption correction(muR)=", r.muR);
        }
    }
}

void List_Data_Type(const Int_File_Read& r) {
    const Integrated_Phase_Data& d = *r.d;
    std::string type;
    if (r.flips) {
        type = " Flipping Ratios  R= I+/I- have been input";
        // Besides listing, this stage changes state: a polarisation of 0, which is also what a
        // missing field reads as, becomes 1, a fully polarised beam.
        if (std::abs(Flip_Polarisation_Plus) < 1.0e-5f) Flip_Polarisation_Plus = 1.0f;
        if (std::abs(Flip_Polarisation_Minus) < 1.0e-5f) Flip_Polarisation_Minus = 1.0f;
    } else if (d.iPow == 2) {
        type = " Powder integrated intensities of peak-clusters (C.W.)";
    } else if (d.iPow == -2) {
        type = " Powder F^2 of peak-clusters (T.O.F.)";
    } else if (d.Itypdata == 1) {
        type = " F and Sig(F) have been converted to F2, Sig(F2)";
    } else {
        type = d.iPow == 1 ? " F2 and Sig(F2) have been input (from powder or twinned crystal)"
                           : " F2 and Sig(F2) have been input";
    }
    List(" -> Type of data: " + type);
    if (r.flips) {
        List_F("(a,f8.4)", "   Polarization degree of beam +: ", Flip_Polarisation_Plus);
        List_F("(a,f8.4)", "   Polarization degree of beam -: ", Flip_Polarisation_Minus);
        if (d.Nucl_SF != 0)
            List("   Nuclear structure factors read from input flipping-ratios file ");
    }
}

// A format with fewer real fields than the data need gets the missing ones at its end.
void Complete_Format(Int_File_Read& r) {
    const Integrated_Phase_Data& d = *r.d;
    // The count includes the intensity and its sigma: 2 + 3 reals for intensities, 2 + 5 for
    // flipping ratios and 2 + 6 when these carry nuclear structure factors. A format
    // "(3i4,2f8.2,i4)" has 2 of the 5 and becomes "(3i4,2f8.2,i4,3f8.0)".
    const int required = !r.flips ? 5 : d.Nucl_SF != 0 ? 8 : 7;
    if (r.reals >= required) return;
    r.format = r.format.substr(0, r.format.rfind(')')) + "," + std::to_string(required - r.reals) +
               "f8.0)";
    Write_Message(!r.flips ? " WARNING: For integrated intensity data the program expect to "
                             "read 3 final real numbers"
                  : d.Nucl_SF == 0
                      ? " WARNING: For flipping ratio data the program expect to read 5 final "
                        "real numbers"
                      : " WARNING: For flipping ratio data the program expect to read 6 final "
                        "real numbers");
    Write_Message(" WARNING: The format has been changed accordingly to: " + r.format);
}

void Read_UB_Matrix(Int_File_Read& r) {
    if (r.d->UB_mat != 1) return;
    auto& ub = r.ub;
    for (int i = 1; i <= 3; ++i) {
        const std::string u = Free_Line(r.in, "UB matrix");
        Read_Free_Values(r.in, u, "fff", ub(i, 1), ub(i, 2), ub(i, 3));
        // The matrix is kept twice: r.ub serves the reflections of this file, and the phase's copy
        // outlives the reading.
        for (int j = 1; j <= 3; ++j) Phase_Flags.UB_Matrix(r.f, i, j) = ub(i, j);
    }
    List_F("(a,3f9.5)", " -> Orientation Matrix (UB): ", ub(1, 1), ub(1, 2), ub(1, 3));
    for (int i = 2; i <= 3; ++i) List_F("(29x,3f9.5)", ub(i, 1), ub(i, 2), ub(i, 3));
}

// The file's propagation vectors are checked against the phase's, which are kept.
void Read_K_Vectors(Int_File_Read& r) {
    if (!r.vectors) return;
    const auto& pf = Phase_Flags;
    const std::string n_line = Free_Line(r.in, "number of k-vectors");
    int n = 0;
    Read_Free_Values(r.in, n_line, "i", n);
    // The count has to agree before the loop, because j is used to index the phase's own vectors.
    if (n != r.nvk) Stop_At(r.in.name, r.in.line_no, " Wrong number of k-vectors!! ");
    for (int j = 1; j <= n; ++j) {
        const std::string v = Free_Line(r.in, "k-vectors");
        int index = j;
        float k3[3] = {0, 0, 0};
        // The line is read with its index or as three reals alone; a word either would take for
        // a number is one read whole.
        if (const std::string refusal = free_numbers::List_Refusal(v, "ffff", {}, v);
            !refusal.empty())
            Stop_At(r.in.name, r.in.line_no, " " + refusal);
        // A line "0 0 0.5" without an index fails the first read, as 0 goes to the index and only
        // two reals are left; the second read then takes all three as the vector.
        if (rt::Read_List(v, index, k3[0], k3[1], k3[2]) != rt::IO_OK) {
            // Put back because the failed read may have changed it, and the message below names
            // the vector by it.
            index = j;
            if (rt::Read_List(v, k3[0], k3[1], k3[2]) != rt::IO_OK)
                Stop_At(r.in.name, r.in.line_no, " Error reading the k-vectors!! ");
        }
        // A difference of 1e-4 or more in a component is only reported, once for each vector, and
        // the run goes on with the phase's values.
        for (int c = 0; c < 3; ++c)
            if (std::abs(k3[c] - pf.Kvec_Values(r.f, c + 1, j)) >= 1.0e-4f) {
                Write_Message_Num(" Difference between read and supplied K-vectors: ", index, 0.0f,
                                  1);
                break;
            }
    }
}

// The code of reflection i, and the wavelength-halving partner flag of a reflection without
// vectors (its double's code when the double is allowed).
void Set_Reflection_Code(const Int_File_Read& r, int i, const quarnel::IVec3& ih, int cod) {
    auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    const int p = r.p, f = r.f;
    const quarnel::SpaceGroup_Record& spg = pf.Phase_SpaceGroup(f);
    const int h = ih(1), k = ih(2), l = ih(3);
    if (r.vectors) {
        // With propagation vectors no absence is looked for: the rules tested below apply to whole
        // indices h, k, l.
        ra.ICOD(i, p) = cod;
    } else if (std::abs(pf.Jbt(f)) == 0 || pf.Jbt(f) == 4 || std::abs(pf.Jbt(f)) == 10) {
        if (quarnel::Is_Reflection_Absent(ih, spg)) {
            // In a phase with a magnetic part, a reflection the space group forbids may still have
            // magnetic intensity. It stays in the list with a negative code, while in other phases
            // the code 0 takes it out of the sums.
            if (pf.Mag_Symbol_Flag(f) != 0 || pf.MagMat(f) != 0) {
                ra.ICOD(i, p) = -cod;
            } else {
                List_F("(a,3i4,a,i2,a)", " -> Reflection: (", h, k, l, ")  of domain ", cod,
                       " is forbidden (excluded)");
                ra.ICOD(i, p) = 0;
            }
        } else {
            ra.ICOD(i, p) = cod;
        }
    } else {
        ra.ICOD(i, p) = cod;
    }
    if (!r.vectors) {
        // Half the wavelength diffracts from the planes of (2h,2k,2l) at the same angle, so
        // (1,1,1) may carry some of (2,2,2). The flag stays 0 when the model has no such share or
        // when the double is itself forbidden.
        const quarnel::IVec3 h2{{2 * h, 2 * k, 2 * l}};
        const bool absent2 =
            (pf.Jbt(f) == 0 || std::abs(pf.Jbt(f)) == 10) && quarnel::Is_Reflection_Absent(h2, spg);
        Point_Arrays.IWW(i, p) = r.half_lambda && !absent2 ? cod : 0;
    }
}

// The sums of the observed reflections.
void Count_Observation(Int_File_Read& r, int i, int iv, float F, float sig) {
    Integrated_Phase_Data& d = *r.d;
    // Both the code and the sigma must be final before this call: the code decides whether the
    // reflection counts, and the sums divide by sigma. A flipping ratio is judged by its distance
    // from 1, so with rmub = 3 and sigma = 0.01 a ratio of 0.95 is observed and one of 1.02 is
    // not.
    const bool observed = Reflection_Arrays.ICOD(i, r.p) != 0 &&
                          (r.flips ? std::abs(F - 1.0f) >= r.rmub * sig : F >= r.rmub * sig);
    if (!observed) return;
    ++d.Nobs_Int;
    r.variance += sig * sig;
    if (r.flips) {
        d.SumR_Flip += F;
        // The weighted sums hold (value/sigma)^2. For ratios, two kinds are kept: of R itself, and
        // of its distance from 1.
        d.SumRw_Flip += (F / sig) * (F / sig);
        d.SumF2 += std::abs(F - 1.0f);
        d.SumF2w += (std::abs(F - 1.0f) / sig) * (std::abs(F - 1.0f) / sig);
    } else {
        d.SumF2 += F;
        d.SumF2w += (F / sig) * (F / sig);
        if (r.vectors) {
            // iv is the number of the propagation vector, and 0 marks a main reflection; the two
            // kinds also have sums of their own.
            if (iv == 0) {
                ++d.Nobs_Main;
                d.SumF2_Main += F;
                d.SumF2w_Main += (F / sig) * (F / sig);
            } else {
                ++d.Nobs_Sat;
                d.SumF2_Sat += F;
                d.SumF2w_Sat += (F / sig) * (F / sig);
            }
        }
    }
}

// The trailing values of reflection i: the flipping ratios' extinction terms, nuclear structure
// factor and polarisation factor, the extinction terms of time-of-flight and of other single
// crystals, or the whole correction of a powder cluster.
void Store_Trailing_Values(const Int_File_Read& r, int i, const quarnel::IVec3& ih, int cod,
                           const quarnel::Vec3& H, float s, const std::array<float, 6>& t) {
    auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    const Integrated_Phase_Data& d = *r.d;
    const int p = r.p, f = r.f;
    const float V = pf.Phase_Cell(f).Volume;
    if (!r.clusters) {
        if (r.flips && !r.vectors) {
            const bool nucl = d.Nucl_SF != 0;
            // Where the three extinction terms begin depends on what precedes them. Without a UB
            // matrix the polarisation factor takes t[0], and nuclear structure factors take two
            // more places. So they start at 0 with UB alone, at 1 with neither, at 2 with both and
            // at 3 with nuclear factors alone, when t[5] is the last one used.
            const int e = (d.UB_mat == 1 ? 0 : 1) + (nucl ? 2 : 0);
            for (int j = 0; j < 3; ++j)
                ra.REFS(i, refs_column::flipping::Path_Factor + j, p) = t[e + j];
            if (nucl) {
                ra.REFS(i, refs_column::flipping::Nuclear_Re, p) = t[d.UB_mat == 1 ? 0 : 1];
                ra.REFS(i, refs_column::flipping::Nuclear_Im, p) = t[d.UB_mat == 1 ? 1 : 2];
            }
            if (d.UB_mat == 1) {
                // Turns the reflection into the Cartesian frame of the UB matrix. The factor is
                // then sin^2 of the angle to the z axis: 1 for a vector across z, 0 for one along
                // it, and 0 for a vector of no length.
                float x[3] = {0, 0, 0};
                for (int a = 1; a <= 3; ++a)
                    for (int b = 1; b <= 3; ++b) x[a - 1] += r.ub(a, b) * H(b);
                const float n2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
                ra.GAM(i, p) = n2 > 0.0f ? 1.0f - x[2] * x[2] / n2 : 0.0f;
            } else {
                ra.GAM(i, p) = t[0];
            }
        } else if (r.jtyp == -1) {
            // For time-of-flight single crystals t[0] is the wavelength, t[1] the full angle
            // 2theta in degrees and t[3] the path term. The cosine therefore takes the whole angle
            // and the sine half of it. An angle of 0 gives a path factor of 0, which avoids a
            // division by zero.
            const double th = 0.5 * t[1] * std::numbers::pi / 180.0;
            const float c = std::cos(t[1] * std::numbers::pi_v<float> / 180.0f);
            const double st = std::sin(th);
            ra.REFS(i, refs_column::integrated::Path_Factor, p) =
                st > 0.0 ? static_cast<float>(1000.0 * t[3] * std::pow(t[0], 4) / (V * V * st * st))
                         : 0.0f;
            if (pf.Ext_Model(f) == 2 || pf.Ext_Model(f) == 3) {
                const bool g = pf.Ext_Model(f) == 2;
                ra.REFS(i, refs_column::integrated::Extinction_A, p) =
                    g ? BC_Gauss_A(c) : BC_Lorentz_A(c);
                ra.REFS(i, refs_column::integrated::Extinction_B, p) =
                    g ? BC_Gauss_B(c) : BC_Lorentz_B(c);
            }
            ra.REFS(i, refs_column::integrated::Wavelength, p) = t[0];
            if (!r.vectors) ra.REFS(i, refs_column::integrated::TOF_Factor, p) = t[2];
        } else {
            for (int j = 0; j < 3; ++j)
                ra.REFS(i, refs_column::integrated::Path_Factor + j, p) = t[j];
        }
        // Comes after the plain copy above on purpose: for these data the path factor is worked
        // out from the wavelength and the cell, and replaces the one from the file. Choices 1 and
        // 2 replace the two coefficients as well; 3 and 4 leave them as stored.
        if (!r.vectors && d.Ext_Mosaic != 0 && r.jtyp != -1) {
            const float st = s * d.Lambda;
            // cos(2theta) from sin(theta) = s * lambda, the argument the Becker-Coppens
            // coefficients expect.
            const float c = 1.0f - 2.0f * st * st;
            ra.REFS(i, refs_column::integrated::Path_Factor, p) = Ext_Mosaic_Path(d.Lambda, s, V);
            if (d.Ext_Mosaic == 1 || d.Ext_Mosaic == 2) {
                const bool g = d.Ext_Mosaic == 1;
                ra.REFS(i, refs_column::integrated::Extinction_A, p) =
                    g ? BC_Gauss_A(c) : BC_Lorentz_A(c);
                ra.REFS(i, refs_column::integrated::Extinction_B, p) =
                    g ? BC_Gauss_B(c) : BC_Lorentz_B(c);
            }
        }
    } else {
        // Overrides the code that Set_Reflection_Code gave, so each member of a cluster is in use.
        // With vectors the file's code column gives the multiplicity; otherwise the space group
        // does.
        ra.ICOD(i, p) = 1;
        ra.MLT(i, p) =
            r.vectors ? cod
                      : quarnel::Calc_Reflection_Multiplicity(ih, pf.Phase_SpaceGroup(f), true);
        if (d.iPow == 2) {
            const float s2t = (d.Lambda * s) * (d.Lambda * s);
            // sin^2(theta) above 1 means that the wavelength cannot reach this reflection.
            // Stopping here also keeps the square root of 1 - s2t real.
            if (s2t > 1.0f) {
                const std::string text = rt::Format_Text(
                    "(a,3f6.2)",
                    " Error in the list of reflections (sin^2(Theta) > 1, Check unit cell!)  "
                    "Reflection:",
                    H(1), H(2), H(3));
                List(" -> " + text);
                Write_Message(text);
                Stop_At(r.in.name, r.in.line_no, " Error in the list of reflections ");
            }
            ra.REFS(i, refs_column::cluster::Correction, p) =
                static_cast<float>(ra.MLT(i, p)) *
                Calc_Cluster_LpA(r.jtyp, r.C, r.K, r.muR, s2t, std::sqrt(1.0f - s2t));
        } else {
            ra.REFS(i, refs_column::cluster::Correction, p) = 1.0f;
        }
    }
}

// The reflection lines, up to the end of the file, a line of indices 0 or a line the format
// cannot read.
void Read_Reflection_Lines(Int_File_Read& r) {
    auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    const Integrated_Phase_Data& d = *r.d;
    const int p = r.p, f = r.f;
    const int max = Dimensions.MaxREFLX;
    const quarnel::Cell_Type& cell = pf.Phase_Cell(f);
    const float dlim = Pattern_Block.Dlim(f, p);
    if (dlim > 0.001f)
        List_F("(a,f7.4,a)", " => Only reflections with d > dmin: ", dlim,
               " Angstroms are considered");
    // The number of reals after the code on each line. Flipping ratios have their longer tails
    // only without propagation vectors; with vectors the kind of radiation alone decides.
    const int trailing = r.vectors ? (r.jtyp == -1 ? 4 : 3)
                         : r.flips ? (d.Nucl_SF != 0 ? 6 : 5)
                                   : (r.jtyp == -1 ? 4 : 3);
    // Members of the open peak cluster (lines with a negative value): the Fourier records of a
    // cluster hold at most 256 reflections.
    int cluster_members = 0;
    std::string rec;
    while (r.in.next(rec)) {
        if (rec.size() > Line_Length) rec.resize(Line_Length);
        if (!rec.empty() && (rec[0] == '!' || rec[0] == '#')) continue;
        int h = 0, k = 0, l = 0, iv = 0, cod = 0;
        float F = 0, sig = 0;
        std::array<float, 6> t{};
        // Covers only the values this kind of file has; the rest of t stays 0 for the code that
        // looks further.
        std::span<float> tail(t.data(), static_cast<std::size_t>(trailing));
        // A line a writer widened (a value written past its field moves those after it) is
        // read by its numbers, in fields as wide as they need; the extra text follows them.
        std::string format = r.format, wide;
        std::size_t width = static_cast<std::size_t>(r.width);
        if (quarnel::Realigned_Record(rec, r.format, wide, format, width)) rec = std::move(wide);
        const int ios = r.vectors ? rt::Read_Formatted(rec, format, h, k, l, iv, F, sig, cod, tail)
                                  : rt::Read_Formatted(rec, format, h, k, l, F, sig, cod, tail);
        if (ios != rt::IO_OK) {
            // A line of text ends the list; a reflection whose numbers the format cannot read
            // (1e, a decimal comma) would end it too, and every reflection after it would be
            // lost without a word.
            std::string_view rest = rec, first;
            if (quarnel::pattern_numbers::Next_Blank_Item(rest, first) &&
                free_numbers::Taken_For_Number(first))
                Stop_At(r.in.name, r.in.line_no,
                        " The reflection line cannot be read with the format " + r.format + ": " +
                            rt::IO_Message + ": " + std::string(quarnel::Trimmed(rec)));
            break;
        }
        // The vector's number takes part in the test, because 0 0 0 with a vector is a satellite
        // of the origin and a real reflection.
        if (h == 0 && k == 0 && l == 0 && iv == 0) break;
        bool finite = std::isfinite(F) && std::isfinite(sig);
        for (const float v : tail) finite = finite && std::isfinite(v);
        if (!finite)
            Stop_At(r.in.name, r.in.line_no,
                    " A value of the reflection line is not finite: " +
                        std::string(quarnel::Trimmed(rec)));
        // A vector number the phase does not have is turned into a main reflection, which keeps
        // the lookup of Kvec_Values below in range.
        if (r.vectors && (iv < 0 || iv > r.nvk)) iv = 0;
        quarnel::Vec3 H{{static_cast<float>(h), static_cast<float>(k), static_cast<float>(l)}};
        if (iv != 0)
            for (int c = 1; c <= 3; ++c) H(c) += pf.Kvec_Values(f, c, iv);
        const float s = quarnel::Calc_Sinthl_Real(H, cell);
        // d = 1/(2s), so with dmin = 1.0 a reflection at s = 0.6 has d = 0.83 and is left out.
        // This comes before the count, so a skipped line takes no slot; a limit of 0 skips
        // nothing.
        if (dlim > 0.5f / s) continue;
        ++r.m;
        if (r.m + r.o > max) {
            List_F("(a,i8)", " -> Too many reflections!!! More than :", max);
            Write_Message_Num(" Too many reflections, more than :", max, 0.0f, 1);
            Stop_At(r.in.name, r.in.line_no, " Too many reflections ");
        }
        // The running count gives the slot from the top down, and agrees with what
        // Integrated_Phase_Slots works out later from Nref_Int.
        const int i = std::max(max - r.m + 1, 1);
        if (d.iPow != 0) {
            // A negative intensity says that the cluster goes on with the next line, and the first
            // one not negative closes it. 255 open lines and the closing one make the full 256, so
            // the 256th negative line in a row stops the run.
            cluster_members = F < 0.0f ? cluster_members + 1 : 0;
            if (cluster_members >= Max_Cluster_Size)
                Stop_At(r.in.name, r.in.line_no, " More than 256 reflections in one peak cluster ");
        }
        // In clusters a missing code becomes 1, as with vectors it is the multiplicity and 0 would
        // wipe out the correction. Elsewhere a negative code or one above 24 becomes 0, which
        // leaves the reflection out of the observed sums.
        if (std::abs(d.iPow) == 2 && cod == 0)
            cod = 1;
        else if (cod < 0 || (cod > 24 && std::abs(d.iPow) != 2))
            cod = 0;
        ra.IREFS(i, p) = Pack_Integrated_Code(h, k, l, f);
        // The value as the file gives it; where that is F, Finish_Sums squares it later in place.
        ra.FOBS(i, p) = F;
        ra.IHKL(i, p) = iv;
        ra.extraSXinfo(i, p) = rec.size() > width
                                   ? quarnel::Fixed_Text(std::string_view(rec).substr(width), 60)
                                   : std::string();
        const quarnel::IVec3 ih{{h, k, l}};
        Set_Reflection_Code(r, i, ih, cod);
        // A sigma of 0, a missing one or a negative one is replaced before it is stored, since
        // Count_Observation divides by it.
        if (sig < 1.0e-8f) sig = r.vectors ? 0.001f : 2.0f;
        ra.SIGM(i, p) = sig;
        Count_Observation(r, i, iv, F, sig);
        ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, p) = s;
        if (Pattern_Block.Irf(f, p) == -4) {
            // With Irf -4 the first two trailing values are also kept as the reflection's ASFA and
            // BSFA; they still go through Store_Trailing_Values like the others.
            ra.ASFA(i, p) = t[0];
            ra.BSFA(i, p) = t[1];
        }
        Store_Trailing_Values(r, i, ih, cod, H, s, t);
    }
}

void Check_Reflection_Count(const Int_File_Read& r) {
    const int max = Dimensions.MaxREFLX;
    if (r.m + r.o > max || Pattern_Block.NPTS(r.p) > Dimensions.MaxPOINT - max + r.m + r.o) {
        List_F("(a,i8)", " -> Too many reflections!!! More than :", max);
        Write_Message_Num(" Too many reflections, more than :", max, 0.0f, 1);
        // The line is given as 0 because the fault is in the size of the list and not in one line.
        Stop_At(r.in.name, 0, " Too many reflections ");
    }
    if (r.m < 1) {
        Write_Message(" No reflection read: Probably the format given in the INT file is wrong");
        Write_Message(" The used format is: " + r.format);
        Write_Message(
            " Remember that, even if not given, the program expect to read four real "
            "numbers after  F^2  & Sigma(F^2)");
        Write_Message(
            " In the case of flipping ratio data, the program expect to read five/six "
            "real numbers after  F^2  & Sigma(F^2)");
        Stop_At(r.in.name, 0, " Zero reflections!! ");
    }
}

// The sums of F, or of F^2 where the file gives F (which become F^2 and their sigmas).
void Finish_Sums(Int_File_Read& r) {
    auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    Integrated_Phase_Data& d = *r.d;
    const int p = r.p, f = r.f;
    const float rmub = r.rmub;
    int first = 0, last = 0;
    // Finds the phase's slots through Nref_Int, which must already hold the new count when this
    // stage runs.
    Integrated_Phase_Slots(p, f, first, last);
    if (d.Itypdata == 0 && !r.flips) {
        for (int i = first; i >= last && d.Nref_Int > 0; --i) {
            const float F = ra.FOBS(i, p), sig = ra.SIGM(i, p);
            if (!(ra.ICOD(i, p) != 0 && F >= rmub * sig)) continue;
            // A negative intensity that still passes the test adds 0 and not the root of a
            // negative number.
            const float root = std::sqrt(std::max(F, 0.0f));
            d.SumF += root;
            (ra.IHKL(i, p) == 0 ? d.SumF_Main : d.SumF_Sat) += root;
        }
    } else if (d.Itypdata == 1) {
        // Up to here the sums were made from F, so they belong in SumF. The sums of squares are
        // then cleared and built again from the converted values, as is the variance.
        d.SumF = d.SumF2;
        d.SumF_Main = d.SumF2_Main;
        d.SumF_Sat = d.SumF2_Sat;
        d.SumF2 = d.SumF2w = d.SumF2_Main = d.SumF2w_Main = d.SumF2_Sat = d.SumF2w_Sat = 0.0f;
        r.variance = 0.0f;
        for (int i = first; i >= last && d.Nref_Int > 0; --i) {
            const float F = ra.FOBS(i, p);
            // Squaring would turn a negative F into a positive intensity, so such a reflection is
            // left unchanged and out of the sums.
            if (F < 0.0f) continue;
            // The error of a square is 2 F sigma(F): F = 10 with sigma 0.5 becomes 100 with sigma
            // 10.
            const float F2 = F * F, s2 = 2.0f * F * ra.SIGM(i, p);
            ra.FOBS(i, p) = F2;
            ra.SIGM(i, p) = s2;
            if (!(F2 >= rmub * s2 && ra.ICOD(i, p) != 0)) continue;
            // Here w is a variance and divides. For unit weights it is 1, and the mean variance is
            // divided out once the reading is complete.
            float w = pb.Iwg(p) == 1 ? 1.0f : s2 * s2;
            if (pb.Rmuc(f, p) > 0.9f && d.Sxtal_Chi2 > 0.1f) w *= d.Sxtal_Chi2;
            r.variance += s2 * s2;
            d.SumF2 += F2;
            d.SumF2w += F2 * F2 / w;
            if (ra.IHKL(i, p) == 0) {
                d.SumF2_Main += F2;
                d.SumF2w_Main += F2 * F2 / w;
            } else {
                d.SumF2_Sat += F2;
                d.SumF2w_Sat += F2 * F2 / w;
            }
        }
    } else {
        d.SumF = d.SumF2;
    }
}

}  // namespace

void Read_Integrated_Intensities(int pattern, int phase) {
    auto& pb = Pattern_Block;
    const int p = pattern, f = phase;
    Integrated_Phase_Data& d = Int_Data(f, p);
    // The record is cleared for the new reading, but Sxtal_Chi2 is carried over because
    // Finish_Sums may scale the variances with it.
    const float keep_chi2 = d.Sxtal_Chi2;
    d = Integrated_Phase_Data{};
    d.Sxtal_Chi2 = keep_chi2;

    Int_File_Read r;
    r.p = p, r.f = f, r.d = &d;
    // The earlier phases of the pattern must have been read by now: their counts decide where this
    // phase's slots begin.
    for (int q = 1; q < f; ++q) {
        r.m0 += Int_Data(q, p).Nref_Int;
        r.o += pb.Phase_Refl_Count(q, p);
    }
    r.m = r.m0;
    const auto& ppv = Phase_Pattern_Params;
    // The halved wavelength matters when its share is refined, even from a value of 0, or when the
    // share is above 1e-4.
    r.half_lambda = ppv.Phase_Param_Numbers(f, phase_slot::Lamb1_2, p) != 0 ||
                    ppv.Phase_Param_Values(f, phase_slot::Lamb1_2, p) > 1.0e-4f;
    r.jtyp = pb.Jtyp(f, p);
    r.nvk = Phase_Flags.Nvk(f);
    r.vectors = r.nvk != 0;
    r.rmub = pb.Rmub(f, p);

    Open_Integrated_File(r);
    Read_Title_And_Format(r);
    Read_Header_Line(r);
    Read_Data_Kind(r);
    List_Data_Type(r);
    Complete_Format(r);
    Read_UB_Matrix(r);
    Read_K_Vectors(r);
    Read_Reflection_Lines(r);
    Check_Reflection_Count(r);
    // Set before Finish_Sums, which finds the slots of the phase through it.
    d.Nref_Int = r.m - r.m0;
    pb.Phase_Refl_Count(f, p) = d.Nref_Int;
    pb.Int_Obs_Count(f, p) = d.Nobs_Int;
    pb.iPow(f, p) = d.iPow;
    Finish_Sums(r);
    rt::Close_Unit(Int_Unit);
    // With nothing observed the mean is 0, and the test below then skips the division.
    d.Mean_Variance = d.Nobs_Int > 0 ? r.variance / static_cast<float>(d.Nobs_Int) : 0.0f;
    if (pb.Iwg(p) == 1 && d.Mean_Variance > 0.0f) {
        d.SumF2w /= d.Mean_Variance;
        if (r.vectors) {
            d.SumF2w_Main /= d.Mean_Variance;
            d.SumF2w_Sat /= d.Mean_Variance;
        }
    }
    Write_Integrated_Statistics(p, f);
}

// Writes the lines before the reflections in the order the reading stages expect. The column
// titles begin with '!', so next_data passes over them when the file is read again.
void Write_Int_File_Head(int unit, int f, int p) {
    const auto& pf = Phase_Flags;
    const Integrated_Phase_Data& d = Int_Data(f, p);
    rt::Write_Line(unit, quarnel::Trimmed(Run_Controls.Job_Title));
    // The format names four reals after the code although Write_Int_File fills only two. That
    // makes six reals, above the five needed, so Complete_Format leaves the format alone.
    rt::Write_Line(unit, pf.Nvk(f) != 0 ? "(4i4,2f13.4,i3,4f8.4)" : "(3i4,2f13.4,i3,4f8.4)");
    if (pf.UB_Given(f)) {
        rt::Write_Line(unit, "!  Lambda  Itypdata  iPow  polarp  polarm  UB_mat ");
        // The closing 1 is the UB_mat flag, which makes Read_UB_Matrix take the three rows that
        // follow.
        rt::Write_Formatted(unit, "(f8.4,2i8,2f10.5,i5)", d.Lambda, d.Itypdata, d.iPow,
                            Flip_Polarisation_Plus, Flip_Polarisation_Minus, 1);
        for (int i = 1; i <= 3; ++i)
            rt::Write_Formatted(unit, "(3f9.4)", pf.UB_Matrix(f, i, 1), pf.UB_Matrix(f, i, 2),
                                pf.UB_Matrix(f, i, 3));
    } else {
        rt::Write_Line(unit, "!  Lambda  Itypdata  iPow ");
        rt::Write_Formatted(unit, "(f8.4,2i8)", d.Lambda, d.Itypdata, d.iPow);
    }
}

void Write_Int_File(int phase, int pattern) {
    namespace fs = std::filesystem;
    const auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    const int f = phase, p = pattern;
    rt::Close_Unit(Int_Unit);
    const std::string name = std::string(quarnel::Trimmed(Run_File_Names(0))) + ".int";
    // A file the user wrote is kept; the one this run wrote before is simply replaced.
    std::error_code ec;
    if (written != name && fs::exists(name, ec)) {
        fs::copy_file(name, name + ".bak", fs::copy_options::overwrite_existing, ec);
        if (!ec) List(" => The file " + name + " was kept as " + name + ".bak");
    }
    if (rt::Open_Unit(Int_Unit, name, {rt::File_Status::Replace, rt::File_Action::Write}) !=
        rt::IO_OK) {
        Show_Stop_Warning(" => Error opening file: " + name, 1);
        // A file that cannot be opened is reported and the run goes on; `written` keeps its old
        // value, as nothing was replaced.
        return;
    }
    written = name;
    const bool vectors = pf.Nvk(f) != 0;
    Write_Int_File_Head(Int_Unit, f, p);
    int first = 0, last = 0;
    const bool any = Integrated_Phase_Slots(p, f, first, last);
    if (vectors) {
        rt::Write_Formatted(Int_Unit, "(i5)", pf.Nvk(f));
        for (int j = 1; j <= pf.Nvk(f); ++j)
            rt::Write_Formatted_Whole(Int_Unit, "(i5,3f10.5)", j, pf.Kvec_Values(f, 1, j),
                                      pf.Kvec_Values(f, 2, j), pf.Kvec_Values(f, 3, j));
        rt::Write_Line(Int_Unit,
                       "!  h   k   l nvk      Gcalc   pseudo-sig  Cod Extinction(y) "
                       "q(=sin^2(gam)");
    } else {
        rt::Write_Line(Int_Unit,
                       "!  h   k   l      Gcalc   pseudo-sig  Cod Extinction(y) q(=sin^2(gam)");
    }
    // Runs from the highest slot down, so the reflections come out in the order in which they were
    // read.
    for (int i = first; any && i >= last; --i) {
        int h = 0, k = 0, l = 0;
        Unpack_Integrated_Code(ra.IREFS(i, p), h, k, l);
        if (vectors) {
            // The records follow the format line of the head, as the reader takes them; the
            // real indices follow from h, k, l, the vector's number and the vectors listed.
            Write_Listing(Int_Unit, "(4i4,2f13.4,i3,2f8.4)", h, k, l, ra.IHKL(i, p), ra.FOBS(i, p),
                          0.1f, 1, ra.CORR(i, p), ra.GAM(i, p));
        } else {
            // Without an orientation matrix there is no q to select by: every reflection.
            const float q = ra.GAM(i, p);
            // With an orientation matrix only reflections with q strictly between 0 and 1 are
            // written, so one exactly along the z axis (q = 0) or across it (q = 1) is left out.
            if (pf.UB_Given(f) && !(q > 0.0f && q < 1.0f)) continue;
            Write_Listing(Int_Unit, "(3i4,2f13.4,i3,2f8.4)", h, k, l, ra.FOBS(i, p), 0.1f, 1,
                          ra.CORR(i, p), q);
        }
    }
}

}  // namespace engine
