#include "engine/data/pattern_gsas.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace pattern_io;

namespace {

constexpr std::string_view Bank_Not_Found = " => Error in the input GSAS-file: BANK not found!";

struct Bank_Line {
    int items = 0;
    std::int32_t ibank = 0, nchan = 0, nrec = 0;
    std::string bintyp;
    std::array<float, 4> coeffs{};
    std::string dattyp = "STD";
};

// Items of columns 5 to 80: runs of non-blank characters.
Bank_Line split_bank_line(std::string_view line) {
    Bank_Line b;
    std::string_view rest = line.size() > 4 ? line.substr(4, 76) : std::string_view{};
    std::array<std::string_view, 9> item{};
    while (!rest.empty()) {
        std::size_t i = 0;
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r')) ++i;
        if (i == rest.size()) break;
        std::size_t j = i;
        while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t' && rest[j] != '\r') ++j;
        if (b.items < 9) item[b.items] = rest.substr(i, j - i);
        ++b.items;
        rest.remove_prefix(j);
    }
    const int used = std::min(b.items, 9);
    auto int_item = [&](int k, std::int32_t& v) {
        if (k > used || !Item_Int(item[k - 1], v))
            Stop_At_Data_Line(" => Error in the input GSAS-file: item " + std::to_string(k) +
                              " of the BANK line is not an integer");
    };
    auto real_item = [&](int k, float& v) {
        if (k > used) return false;
        return Item_Real(item[k - 1], v);
    };
    // Items the listing alone uses may be absent; those that place the points may not.
    if (used >= 1) Item_Int(item[0], b.ibank);
    int_item(2, b.nchan);
    if (used >= 3) Item_Int(item[2], b.nrec);
    if (used >= 4) b.bintyp = std::string(item[3].substr(0, 8));
    for (int k = 5; k <= 8; ++k) {
        if (!real_item(k, b.coeffs[k - 5]) && k <= 6)
            Stop_At_Data_Line(" => Error in the input GSAS-file: item " + std::to_string(k) +
                              " of the BANK line is not a number");
    }
    if (used >= 9) b.dattyp = std::string(item[8].substr(0, 8));
    return b;
}

void find_bank_line(std::string& line) {
    if (Data_Unit_Kept) {
        // The previous bank's data end where this bank's BANK line stands.
        if (Read_Data_Line(line) != rt::IO_OK || !Begins(line, "BANK"))
            Stop_At_Data_Line(Bank_Not_Found);
        return;
    }
    List("");
    List(" => Heading of GSAS file:");
    // The BANK line is looked for through the whole heading: files of time-of-flight
    // instruments carry long comment headings before it.
    while (Read_Data_Line(line) == rt::IO_OK) {
        List("    " + std::string(quarnel::Trimmed(line)));
        if (Begins(line, "BANK")) return;
    }
    Stop_At_Data_Line(Bank_Not_Found);
}

// The line of the record that ended the data early (the last line, at the end of the file).
int failed_record_line = 0;

// A record that fails is stepped back over, so that a following bank starts at it.
template <class Parse>
int read_records(int count, int per_record, Parse&& parse) {
    const int read = Read_Record_Groups(count, per_record, parse);
    if (read < count) {
        failed_record_line = Data_Line_Number;
        Backspace_Data_Line();
    }
    return read;
}

// Records that go on past the NCHAN points of the BANK line are not part of the bank: writers
// of the format are known to leave a record more than they count. They are passed over up to
// the next BANK line (which a following pattern reads) or the end of the file, with one
// warning naming the first of them and how many there are.
void pass_over_records_beyond(int nchan) {
    std::string line;
    int extra = 0, first_extra = 0, status = rt::IO_OK;
    while ((status = Read_Data_Line(line)) == rt::IO_OK) {
        if (Begins(line, "BANK")) break;
        if (quarnel::Trimmed(line).empty()) continue;
        if (++extra == 1) first_extra = Data_Line_Number;
    }
    if (status == rt::IO_OK) Backspace_Data_Line();
    if (extra == 0) return;
    Warn_At_Data_Line(" => GSAS data: " + std::to_string(extra) +
                          (extra == 1 ? " record follows" : " records follow") + " the " +
                          std::to_string(nchan) +
                          " points of the BANK line; only those points are read",
                      first_extra);
}

// Data that end before NCHAN points would leave the remaining points undefined.
void require_all_points(int read, int nchan) {
    if (read < nchan)
        Stop_At_Data_Line(" => Error in the input GSAS-file: the data records hold " +
                              std::to_string(read) + " of the " + std::to_string(nchan) +
                              " points of the BANK line",
                          failed_record_line);
}

// A binning the data type is not read with: the type, the data file and the BANK line.
[[noreturn]] void stop_on_bintyp(const Bank_Line& b, std::string_view text) {
    Write_Message(" => Error in the input GSAS-file: BINTYP " + b.bintyp + " with DATTYP " +
                  b.dattyp + " is not read");
    Stop_At_Data_Line(text);
}

void read_std(int n, const Bank_Line& b, float fac) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    pb.Constant_Step(n) = 1;
    if (!quarnel::Same_Text(b.bintyp, "CONST"))
        stop_on_bintyp(b, " => Only BINTYP=CONST is allowed for standard data");
    const int npts = pb.NPTS(n);
    pb.Thmin(n) = b.coeffs[0] / fac;
    pb.Step(n) = b.coeffs[1] / fac;
    pb.Thmax(n) = pb.Thmin(n) + static_cast<float>(npts - 1) * pb.Step(n);
    int read = 0;
    if (pb.Job(n) >= 0) {
        read = read_records(npts, 10, [&](std::string_view line, int g, int i) {
            return Field_Int(line, 8 * g + 1, 2, pa.IWW(i, n)) &&
                   Field_Real(line, 8 * g + 3, 6, 0, pa.Y(i, n));
        });
    } else {
        read = read_records(npts, 10, [&](std::string_view line, int g, int i) {
            return Field_Real(line, 8 * g + 1, 8, 0, pa.Y(i, n));
        });
        for (int i = 1; i <= npts; ++i) pa.IWW(i, n) = 1;
    }
    require_all_points(read, npts);
    pass_over_records_beyond(npts);
    const float thmin = pb.Thmin(n), step = pb.Step(n);
    Require_Some_Count(n, npts);
    for (int i = 1; i <= npts; ++i) {
        float& y = pa.Y(i, n);
        std::int32_t& iww = pa.IWW(i, n);
        if (y <= 1.0e-5f) y = 1.0f;
        if (iww == 0) iww = 1;
        if (iww < 0)
            Stop_At_Data_Line(
                " => Error in the input GSAS-file: negative counter number at point " +
                std::to_string(i));
        pa.VAR(i, n) = y / static_cast<float>(iww);
        pa.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
    }
    pb.VAR_RATIO(n) = 1.0f;
}

void read_esd(int n, const Bank_Line& b, float fac) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    if (!quarnel::Same_Text(b.bintyp, "CONST"))
        stop_on_bintyp(b, " => Only BINTYP=CONST is allowed for ESD data");
    const int npts = pb.NPTS(n);
    pb.Thmin(n) = b.coeffs[0] / fac;
    pb.Constant_Step(n) = 1;
    pb.Step(n) = b.coeffs[1] / fac;
    pb.Thmax(n) = pb.Thmin(n) + static_cast<float>(npts - 1) * pb.Step(n);
    const int read = read_records(npts, 5, [&](std::string_view line, int g, int i) {
        return Field_Real(line, 16 * g + 1, 8, 0, pa.Y(i, n)) &&
               Field_Real(line, 16 * g + 9, 8, 0, pa.VAR(i, n));
    });
    require_all_points(read, npts);
    pass_over_records_beyond(npts);
    const float thmin = pb.Thmin(n), step = pb.Step(n);
    double s = 0.0;
    for (int i = 1; i <= npts; ++i) {
        float& var = pa.VAR(i, n);
        var = var * var;
        s += var / std::max(pa.Y(i, n), 0.001f);
        pa.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
    }
    pb.VAR_RATIO(n) = static_cast<float>(s / npts);
}

void read_alt(int n, const Bank_Line& b) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const bool ralf = quarnel::Same_Text(b.bintyp, "RALF");
    if (!ralf && !quarnel::Same_Text(b.bintyp, "CONST"))
        stop_on_bintyp(b, " => Only BINTYP=RALF or CONST is allowed for ALT data");
    if (ralf) {
        pb.Constant_Step(n) = 0;
        List(" => Input Data for format RALF are internally modified");
        List(" => The format of the triplets TOF,Y,Sigma is read as");
        List("                FMT = 4(F8.0,F7.4,F5.4)");
        List("    The input TOF is divided by 32 and then ");
        List("    Intensities and Standard deviations are trasformed as:");
        List("          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
        List("          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
    } else {
        pb.Constant_Step(n) = 1;
    }
    int npts = pb.NPTS(n);
    // The last point of a RALF bank has no width and is dropped: one point would leave none.
    if (ralf && npts < 2)
        Stop_At_Data_Line(
            " => Error in the input GSAS-file: a RALF bank needs two points at least");
    const int read = read_records(npts, 4, [&](std::string_view line, int g, int i) {
        const int c = 20 * g + 1;
        return Field_Real(line, c, 8, 0, pa.TXV(i, n)) &&
               Field_Real(line, c + 8, 7, 4, pa.Y(i, n)) &&
               Field_Real(line, c + 15, 5, 4, pa.VAR(i, n));
    });
    require_all_points(read, npts);
    pass_over_records_beyond(npts);
    for (int i = 1; i <= npts; ++i) pa.TXV(i, n) /= 32.0f;
    double s = 0.0;
    if (ralf) {
        for (int i = 1; i <= npts - 1; ++i) {
            const float d = pa.TXV(i + 1, n) - pa.TXV(i, n);
            if (!(d > 0.0f))
                Stop_At_Data_Line(
                    " => Error in the input GSAS-file: RALF positions do not "
                    "increase at point " +
                    std::to_string(i));
            float& y = pa.Y(i, n);
            y = 1000.0f * y / d;
            const float sigma = 1000.0f * pa.VAR(i, n) / d;
            pa.VAR(i, n) = sigma * sigma;
            s += sigma * sigma / std::max(y, 0.001f);
        }
        // The sum of npts - 1 terms is divided by npts, as the format's reference does.
        pb.VAR_RATIO(n) = static_cast<float>(s / npts);
        npts -= 1;
        pb.NPTS(n) = npts;
        pb.Thmin(n) = b.coeffs[0] / 32.0f;
        pb.Step(n) = b.coeffs[1] / 32.0f;
    } else {
        for (int i = 1; i <= npts; ++i) {
            float& var = pa.VAR(i, n);
            var = var * var;
            s += var / std::max(pa.Y(i, n), 0.001f);
        }
        pb.VAR_RATIO(n) = static_cast<float>(s / npts);
        pb.Thmin(n) = b.coeffs[0];
        pb.Step(n) = b.coeffs[1];
    }
    pb.Thmax(n) = pa.TXV(npts, n);
}

// Keeps the points within the TOFRG window of the resolution file.
void cut_to_tof_range(int n) {
    const float lo = Instrument_Resolution.Tof_Min_i(n);
    const float hi = Instrument_Resolution.Tof_Max_i(n);
    if (!(lo > 1.0f && hi > 1.0f)) return;
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    int k = 0;
    for (int j = 1; j <= pb.NPTS(n); ++j) {
        const float x = pa.TXV(j, n);
        if (x < lo) continue;
        if (x > hi) break;
        ++k;
        pa.TXV(k, n) = x;
        pa.Y(k, n) = pa.Y(j, n);
        pa.VAR(k, n) = pa.VAR(j, n);
    }
    pb.NPTS(n) = k;
    if (k == 0) {
        Stop_At_Data_Line(
            " => Error in the input GSAS-file: no point lies within the "
            "time-of-flight range of the resolution file");
    }
    pb.Thmin(n) = pa.TXV(1, n);
    pb.Thmax(n) = pa.TXV(k, n);
}

}  // namespace

void Read_GSAS_Data(int n) {
    auto& pb = Pattern_Block;
    std::string line;
    find_bank_line(line);
    const Bank_Line b = split_bank_line(Cut(line, 80));

    List(rt::Format_Text("(a,i2)", " => Number of items read in BANK line: ", b.items));
    List(rt::Format_Text("(a,3i5)", " -> IBANK,NCHAN,NREC: ", b.ibank, b.nchan, b.nrec));
    List(" -> BINTYP          : " + b.bintyp);
    List(rt::Format_Text("(a,4f14.3)", " -> COEFFS          : ", b.coeffs[0], b.coeffs[1],
                         b.coeffs[2], b.coeffs[3]));
    List(" -> DATTYP          : " + b.dattyp);

    // The points are stored as they are read: a bank too large is refused before any of them.
    Check_Point_Count(b.nchan);
    if (b.nchan < 1)
        Stop_At_Data_Line(" => Error in the input GSAS-file: the BANK line gives no points");
    // Points placed by the step of the BANK line would all stand at one position, or run
    // backwards.
    if (quarnel::Same_Text(b.bintyp, "CONST") && !(b.coeffs[1] > 0.0f))
        Stop_At_Data_Line(
            " => Error in the input GSAS-file: the step (item 6) of the BANK line "
            "must be positive");
    pb.NPTS(n) = b.nchan;
    const float fac = pb.Job(n) < 0 ? 1.0f : 100.0f;

    if (quarnel::Same_Text(b.dattyp, "STD")) {
        read_std(n, b, fac);
        return;
    }
    if (quarnel::Same_Text(b.dattyp, "ESD")) {
        read_esd(n, b, fac);
    } else if (quarnel::Same_Text(b.dattyp, "ALT")) {
        read_alt(n, b);
    } else {
        Stop_At_Data_Line(" => Error in the input GSAS-file: unknown DATTYP " + b.dattyp);
    }
    cut_to_tof_range(n);
}

}  // namespace engine
