#include "fitting/tvsk_pik_file.h"

#include <cmath>
#include <memory>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "fitting/tvsk_peak_fit.h"
#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/pattern_numbers.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"

namespace tervisk {

namespace rt = quarnel::runtime;

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Where the reading of a file stands, for its messages: the file, the number of the last line
// read, and whether the last read met the end of the file.
struct Read_Position {
    std::string file;
    int line = 0;
    bool at_end = false;
    // The fault of the line the reading stopped at, which holds a NUL or a carriage return
    // within it.
    quarnel::Line_Fault fault = quarnel::Line_Fault::None;
};
Read_Position position;

// One physical line, without its line end, whole: a number standing across the 150th column
// is read as it stands, not cut to another (the title is cut where it is kept); false at the
// end. Its tabs, form feeds, vertical tabs and no-break spaces are blanks; the reading stops
// at a line that holds a NUL or a carriage return within it, as at the end, its fault kept.
bool Raw_Line(std::FILE* f, std::string& line) {
    line.clear();
    if (position.fault != quarnel::Line_Fault::None) return false;
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    position.at_end = !any;
    if (any) ++position.line;
    // A file saved with a byte-order mark reads as without it.
    if (position.line == 1) quarnel::runtime::Drop_Byte_Order_Mark(line);
    position.fault = quarnel::Blank_Line_Separators(line);
    return any && position.fault == quarnel::Line_Fault::None;
}

bool finite_all() { return true; }
template <class T, class... R>
bool finite_all(const T& v, const R&... rest) {
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(v)) return false;
    return finite_all(rest...);
}

// The values of the next value line; false when there is none or it does not hold them. The
// words that hold them are read whole first (0x10, 7e, 1,5 are no numbers, which the list read
// would take in part); what follows them (the writer's texts) is passed over.
template <class... Args>
bool Read_Values(std::FILE* f, std::string& line, Args&... items) {
    if (!Read_PIK_Line(f, line)) return false;
    if (quarnel::pattern_numbers::Record_Word_Refused(
            line, static_cast<int>(sizeof...(Args)),
            quarnel::pattern_numbers::Record_Words::Numbers))
        return false;
    if (rt::Read_List(line, items...) != rt::IO_OK) return false;
    return finite_all(items...);
}

// The message names the file and the line where the reading stopped.
void Fail(const std::string& text, bool& error) {
    if (position.fault != quarnel::Line_Fault::None)
        Show_Error(quarnel::Line_Fault_Text(position.file, position.line, position.fault).substr(4));
    else
        Show_Error(std::string(quarnel::Trimmed(text)) +
                   Reader_Place(position.file, position.line, position.at_end));
    error = true;
}

std::string Code_Text(int code) { return rt::Format_Text("(i2)", code); }

}  // namespace

bool Read_PIK_Line(std::FILE* file, std::string& line) {
    std::string raw;
    while (Raw_Line(file, raw)) {
        const std::size_t b = raw.find_first_not_of(" \t");
        std::string left = b == std::string::npos ? std::string() : raw.substr(b);
        if (!left.empty() && left[0] == '!') continue;
        line = left;
        return true;
    }
    return false;
}

void Read_PIK_File(const std::string& file_name, bool& error) {
    File f(std::fopen(file_name.c_str(), "rb"), &std::fclose);
    if (!f) {
        Show_Error("ERROR opening the file: " + std::string(quarnel::Trimmed_Both(file_name)));
        error = true;
        return;
    }
    position = {std::string(quarnel::Trimmed_Both(file_name)), 0, false,
                quarnel::Line_Fault::None};
    Fitting_Tables& t = Fitting();
    Peak_Fit_Data& d = Peak_Fit();
    Profile_Store& s = Store();
    std::string line;
    if (!Read_PIK_Line(f.get(), line)) {
        Fail("  => Error in pik input file at reading TITLE !", error);
        return;
    }
    d.Fit_Title = std::string(quarnel::Trimmed_Both(line)).substr(0, 150);
    std::string variant;
    if (!Raw_Line(f.get(), variant) && position.fault != quarnel::Line_Fault::None)
        return Fail("", error);
    const bool cw = variant.find("Ang_init") != std::string::npos;

    float x_low = 0, x_high = 0, percent = 0;
    int nbac = 0, npeak = 0, ncyc = 0, inst = 0, jobt = 0, cont = 0, weight = 0, corr = 0,
        constr = 0;
    if (!Read_Values(f.get(), line, x_low, x_high, nbac, npeak, ncyc, inst, jobt, cont, weight,
                     corr, constr, percent)) {
        Fail(" => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ", error);
        return;
    }
    const int counts_line = position.line;
    t.Fit_Range_Low_X = x_low;
    t.Fit_Range_High_X = x_high;
    d.N_Fit_Background = nbac;
    t.N_Fit_Peaks = npeak;
    d.Fit_Conditions.ncyc = ncyc;
    d.Fit_Inst = inst;
    d.Fit_Jobt = jobt;
    d.Fit_Cont = cont;
    d.Fit_Conditions.weight = weight;
    d.Fit_Conditions.corrmax = corr < 1 ? 50 : corr;
    if (constr != 0) d.Fit_Conditions.constr = true;
    d.Fit_Conditions.percent = percent;

    if (cw) {
        float l1 = 0, l2 = 0;
        if (!Read_Values(f.get(), line, l1, l2)) {
            Fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ", error);
            return;
        }
        t.Fit_Lambda[1] = l1;
        t.Fit_Lambda[2] = l2;
    } else {
        float dtt = 0;
        if (!Read_Values(f.get(), line, dtt)) {
            Fail(" => Error at reading: Lambda1,Lambda2 or d2tof ! ", error);
            return;
        }
        t.Fit_Dtt1 = dtt;
    }
    // The counts bound the tables: the file's own limit on the background points, and the
    // peak table's room (a negative count is as wrong as one too large).
    // The counts are those of their own line.
    if (nbac > Max_Pik_Background || nbac < 0 || npeak < 0 || npeak > Max_Table_Entries)
        position = {position.file, counts_line, false};
    if (nbac > Max_Pik_Background) {
        Fail(" => Error: too many background parameters ! ", error);
        return;
    }
    if (nbac < 0 || npeak < 0 || npeak > Max_Table_Entries) {
        Fail(" => Error: wrong number of background points or peaks ! ", error);
        return;
    }
    if (cw) {
        float v = 0;
        int code = 0;
        if (!Read_Values(f.get(), line, v, code)) {
            Fail(" => Error at reading Ka2/Ka1 ratio: " + std::string(quarnel::Trimmed_Both(line)),
                 error);
            return;
        }
        t.Fit_Ka_Ratio = v;
        t.Fit_Ka_Ratio_Flag = code;
        for (int i = 1; i <= 2; ++i) {
            if (!Read_Values(f.get(), line, v, code)) {
                Fail(" => Error at reading asymmetry parameter: " +
                         std::string(quarnel::Trimmed_Both(line)),
                     error);
                return;
            }
            t.Fit_Asym_Params[static_cast<std::size_t>(i)] = v;
            t.Fit_Asym_Flags[static_cast<std::size_t>(i)] = code;
        }
    }
    for (std::size_t i = 1; i <= 6; ++i) {
        float v = 0;
        int code = 0;
        if (!Read_Values(f.get(), line, v, code)) {
            Fail(" => Error at reading global parameter: " +
                     std::string(quarnel::Trimmed_Both(line)),
                 error);
            return;
        }
        t.Fit_Global_Params[i] = v;
        t.Fit_Global_Flags[i] = code;
    }
    for (int i = 1; i <= nbac; ++i) {
        float x = 0, y = 0;
        int code = 0;
        if (!Read_Values(f.get(), line, x, y, code)) {
            // The count that asked for the point is named too: too large, it reads the peaks
            // or the end of the file as points.
            Fail(" => Error at reading background parameter " + std::to_string(i) + " of the " +
                     std::to_string(nbac) + " that line " + std::to_string(counts_line) +
                     " counts: " + std::string(quarnel::Trimmed_Both(line)),
                 error);
            return;
        }
        t.Background_Points[static_cast<std::size_t>(i)] = {x, y};
        d.Background_Codes[static_cast<std::size_t>(i)] = code;
    }
    s.N_Background_Points = nbac;
    if (nbac >= 1) {
        t.Fit_Range_Low_X = std::min(t.Fit_Range_Low_X, t.Background_Points[1].Position);
        t.Fit_Range_High_X =
            std::max(t.Fit_Range_High_X, t.Background_Points[static_cast<std::size_t>(nbac)].Position);
    }
    for (int j = 1; j <= npeak; ++j) {
        Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(j)];
        bool ok = false;
        if (cw) {
            float pos = 0, in = 0, dw = 0, de = 0;
            int c1 = 0, c2 = 0, c3 = 0, c4 = 0;
            ok = Read_Values(f.get(), line, pos, in, dw, de, c1, c2, c3, c4);
            if (ok) {
                p.Position = pos, p.Intensity = in, p.Width_Shift = dw, p.Eta_Shift = de;
                p.Flags[1] = c1, p.Flags[2] = c2, p.Flags[3] = c3, p.Flags[4] = c4;
            }
        } else {
            float pos = 0, in = 0, ds = 0, da = 0, db = 0, de = 0;
            int c[6] = {};
            ok = Read_Values(f.get(), line, pos, in, ds, da, db, de, c[0], c[1], c[2], c[3], c[4],
                             c[5]);
            if (ok) {
                p.Position = pos, p.Intensity = in, p.Width_Shift = ds, p.Alpha_Shift = da;
                p.Beta_Shift = db, p.Eta_Shift = de;
                for (int k = 0; k < 6; ++k) p.Flags[static_cast<std::size_t>(k + 1)] = c[k];
            }
        }
        if (!ok) {
            Fail(" => Error at reading peak parameter " + std::to_string(j) + " of the " +
                     std::to_string(npeak) + " that line " + std::to_string(counts_line) +
                     " counts: " + std::string(quarnel::Trimmed_Both(line)),
                 error);
            return;
        }
        p.Active = 1;
        p.Fitted_FWHM = 0.0f;
    }
    // The lines after the last peak are the writer's notes: one that holds a NUL or a carriage
    // return within it is refused as any other line.
    for (std::string rest; Raw_Line(f.get(), rest);) {
    }
    if (position.fault != quarnel::Line_Fault::None) return Fail("", error);
    s.N_Selected_Peaks = npeak;
    d.Intensities_Integrated = true;
}

namespace {

struct Vector_Layout {
    int globals;   // 9 at constant wavelength, 6 in time of flight
    int per_peak;  // 4 or 6
};

void Write_PIK(bool cw, float chi2, const std::string& data_file, const std::string& title) {
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    const auto& v = d.Fit_State;
    const Vector_Layout lay = cw ? Vector_Layout{9, 4} : Vector_Layout{6, 6};
    const int nbac = d.N_Fit_Background;
    const int npeaks = std::max(0, (v.npar - lay.globals - nbac) / lay.per_peak);
    std::string out = std::string(quarnel::Trimmed_Both(title)) + "\n";
    const auto& c = d.Fit_Conditions;
    const int percent = static_cast<int>(std::lround(c.percent));
    if (cw) {
        out += "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr "
               "  Percent\n";
        out += rt::Format_Text("(2f10.4,13i6)", t.Fit_Range_Low_X, t.Fit_Range_High_X, nbac,
                               npeaks, c.ncyc, 0, 0, 0, c.weight, c.corrmax, c.constr ? 1 : 0,
                               percent) +
               "\n";
        out += rt::Format_Text("(2f12.6,a)", t.Fit_Lambda[1], t.Fit_Lambda[2],
                               "  <=  Lambda1 & Lambda2") +
               "\n";
    } else {
        out += "!    TOF_init       TOF_fin      Nbac Npeak  Ncyc  Inst  Jobt  Cont Weight Corr "
               "Constr Percent \n";
        out += rt::Format_Text("(2f15.4,10i6)", t.Fit_Range_Low_X, t.Fit_Range_High_X, nbac,
                               npeaks, c.ncyc, 0, 0, 0, c.weight, c.corrmax, c.constr ? 1 : 0,
                               percent) +
               "\n";
        out += rt::Format_Text("(f14.6,a)", t.Fit_Dtt1, "  <=  d to T.O.F. coefficient") + "\n";
    }
    out += "!  Global Profile Parameters:\n";
    static const char* const cw_texts[9] = {
        " <= Kalph2/Kalph1 ratio  &  Flag ", " <= Asymmetry-1(S_L)     &    '  ",
        " <= Asymmetry-2(D_L)     &    '  ", " <= Parameter  U         &    '  ",
        " <= Parameter  V         &    '  ", " <= Parameter  W         &    '  ",
        " <= Parameter  Z         &    '  ", " <= Parameter Eta0       &    '  ",
        " <= Parameter  X         &    '  "};
    static const char* const tof_texts[6] = {
        " <= Global-Alpha &  Flag ", " <= Global-Beta  &       ", " <= Sig-2        &       ",
        " <= Sig-1        &       ", " <= Sig-0        &       ", " <= Eta          &       "};
    for (int i = 1; i <= lay.globals; ++i)
        out += rt::Format_Text(cw ? "(f14.6,4x,i2,5x,a)" : "(f14.4,4x,i2,5x,a)", v.value(i),
                               static_cast<int>(v.code(i)),
                               cw ? cw_texts[i - 1] : tof_texts[i - 1]) +
               "\n";
    out += "!  Background Parameters:\n";
    out += cw ? "!     2Theta        Background   Flag \n" : "!       TOF        Background   Flag \n";
    for (int i = 1; i <= nbac; ++i)
        out += rt::Format_Text("(2f14.4,i6)", t.Background_Points[static_cast<std::size_t>(i)].Position,
                               v.value(lay.globals + i), static_cast<int>(v.code(lay.globals + i))) +
               "\n";
    out += "!  Reflection Parameters:\n";
    out += cw ? "!       2Theta     Intensity    Shift-FWHM     Shift-Eta    Flags \n"
              : "!    TOF-Bragg     Intensity   Shift-sigma   Shift-alpha    Shift-beta    "
                "Shift-eta   Flags\n";
    for (int k = 1; k <= npeaks; ++k) {
        const int p = lay.globals + nbac + lay.per_peak * (k - 1);
        if (cw)
            out += rt::Format_Text("(f14.6,f14.3,2f14.6,4i3)", v.value(p + 1), v.value(p + 2),
                                   v.value(p + 3), v.value(p + 4), static_cast<int>(v.code(p + 1)),
                                   static_cast<int>(v.code(p + 2)), static_cast<int>(v.code(p + 3)),
                                   static_cast<int>(v.code(p + 4))) +
                   "\n";
        else {
            std::string codes;
            for (int q = 1; q <= 6; ++q) codes += Code_Text(v.code(p + q));
            out += rt::Format_Text("(6f14.4,2x)", v.value(p + 1), v.value(p + 2), v.value(p + 3),
                                   v.value(p + 4), v.value(p + 5), v.value(p + 6)) +
                   codes + "\n";
        }
    }
    out += rt::Format_Text(cw ? "(a,f14.6)" : "(a,g14.6)", "!  Chi2 = ", chi2) + "\n";
    // A file that cannot be written stays as it was; the program's end names it.
    rt::Replace_File(Fit_Base_Name(data_file) + "_new.pik", out);
}

}  // namespace

void Write_CW_PIK_File(float chi2, const std::string& data_file, const std::string& title) {
    Write_PIK(true, chi2, data_file, title);
}

void Write_TOF_PIK_File(float chi2, const std::string& data_file, const std::string& title) {
    Write_PIK(false, chi2, data_file, title);
}

}  // namespace tervisk
