// The conditions of a pattern of integrated-intensity sets (Uni 10): the intensity files, the
// sin(theta)/lambda range, the incident spectrum (with the histogram file it may be read from),
// and the absorption and detector-efficiency models.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/setup/setup_files.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// The histogram of a control file holds the fluxes of global slots 41 to 100.
constexpr int Histogram_Slots = 60;

// Flux, absorption and efficiency coefficients share this one parameter table and differ only in
// their slot numbers.
float value(int slot, int p) {
    return Global_Params.Global_Param_Values(slot, p);
}

// Slots first.. of the pattern, `count` values a line and their codes on the next.
void value_rows(int p, int first, int last, int per_line, std::string_view value_item,
                std::string_view code_item) {
    // Slots are walked in steps of per_line, so the range from first to last must be contiguous.
    // Slots 5 to 16 at six a line give two pairs of lines, for 5 to 10 and 11 to 16.
    for (int s = first; s <= last; s += per_line) {
        std::string values, codes;
        // The second test ends a short last group at the final slot; without it, values from the
        // next group of parameters would be listed.
        for (int k = s; k < s + per_line && k <= last; ++k) {
            values += Listing_Text(value_item, value(k, p));
            codes += Listing_Text(code_item, Global_Params.Global_Param_Codes(k, p));
        }
        List(values);
        List(codes);
    }
}

// The normalising wavelength is the midpoint: 0.8 and 4.0 give 2.4. The arguments are stored as
// minimum and maximum without being compared, so the tabulated wavelengths have to ascend.
void set_spectrum_range(int p, float first, float last) {
    auto& pb = Pattern_Block;
    pb.Lambda_min(p) = first;
    pb.Lambda_max(p) = last;
    pb.Lambda_norm(p) = 0.5f * (first + last);
}

// The (wavelength, flux) lines of the histogram file, each read whole, passing over comments,
// titles and column headings (!, XY, TIT) and blank lines; a line that gives no two numbers
// is passed over too, and named on the console and in the listing.
void read_histogram_file(int p) {
    // The file is read twice: once to count its lines, which bounds the number of points and sizes
    // the arrays, and once to take the pairs into column p. Problems that leave no usable table
    // end in a stop.
    auto& pb = Pattern_Block;
    const std::string name(quarnel::Trimmed(pb.Flux_Histogram_File(p)));
    const int unit = rt::First_Free_Unit();
    const rt::Open_Options old_read{rt::File_Status::Old, rt::File_Action::Read,
                                    rt::File_Position::Rewind};
    if (unit < 0 || rt::Open_Unit(unit, name, old_read) != rt::IO_OK) {
        Write_Message_Num(" The F(L) histogram file: " + name + " does not exist! -> Pattern#", p,
                          0.0f, 1);
        Show_Stop_Warning(" The F(L) histogram file cannot be opened ", 1);
    }
    std::string line;
    int lines = 0;
    while (rt::Read_Line(unit, line) == rt::IO_OK) ++lines;
    // The counting pass leaves the unit at the end of the file, so without this the second pass
    // would find nothing to read.
    rt::Rewind_Unit(unit);
    auto& lambda = Point_Arrays.Histogram_Lambda;
    auto& flux = Point_Arrays.Histogram_Flux;
    const int columns = std::max(Dimensions.Number_of_Patterns, 1);
    // The two arrays are always sized together here, so testing lambda is enough for both. The row
    // count is that of all the lines, comments included, so it can exceed the number of points.
    if (!lambda.is_allocated() || lambda.current_extents()[0] < lines ||
        lambda.current_extents()[1] < columns) {
        for (Run_Array_Base* a :
             {static_cast<Run_Array_Base*>(&lambda), static_cast<Run_Array_Base*>(&flux)}) {
            // The memory total must match what is really held: the old bytes come off while the
            // array can still report them, and the new bytes are added after allocation.
            if (a->is_allocated()) {
                Array_Memory_Total -= a->counted_bytes();
                a->release();
            }
            // At least one row is requested, so an empty file still gives a valid array and is
            // turned away later by the test on the number of points.
            if (!a->allocate({std::max(lines, 1), columns}))
                Report_Allocation_Error(a->name(), Array_Memory_Total);
            Array_Memory_Total += a->counted_bytes();
            a->reset();
        }
    }
    int n = 0;
    // Here number counts each line read, skipped ones included, so messages give the position in
    // the file, while n counts only the points kept. A file with two comment lines stores its
    // third line as point 1.
    for (int number = 1; n < lines && rt::Read_Line(unit, line) == rt::IO_OK; ++number) {
        const std::string place =
            " => The F(L) histogram file " + name + ", line " + std::to_string(number) + ": ";
        if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
            fault != quarnel::Line_Fault::None) {
            // The unit is closed before the stop so that it is not left open behind the message.
            rt::Close_Unit(unit);
            List(place + "the line " + quarnel::Line_Fault_Description(fault));
            Show_Stop_Warning(place + "the line " + quarnel::Line_Fault_Description(fault), 1);
        }
        const std::string_view text = quarnel::Trimmed_Left(line);
        // Only the start of the text after leading blanks is compared, and in capitals: a line
        // starting with "Tit" is not taken as a title here and goes on to the number test.
        if (text.substr(0, 1) == "!" || text.substr(0, 2) == "XY" || text.substr(0, 3) == "TIT")
            continue;
        float pair[2] = {0.0f, 0.0f};
        // Reading stops once two numbers are found, so "1.25 340.0 5" gives the pair and ignores
        // the 5. "1.25" alone or "1.25 abc" is passed over with a message. The repeat form "2*1.5"
        // is accepted as 1.5 and 1.5.
        if (Read_Text_Reals(text, pair, 2) != rt::IO_OK) {
            if (!quarnel::Trimmed(text).empty()) {
                const std::string said = place +
                                         "no wavelength and flux; the line is passed over: " +
                                         std::string(quarnel::Trimmed(text));
                Write_Message(said);
                List(said);
            }
            continue;
        }
        // The counter moves first because points are numbered from 1.
        ++n;
        lambda(n, p) = pair[0];
        flux(n, p) = pair[1];
    }
    rt::Close_Unit(unit);
    // The flux between two tabulated wavelengths is interpolated: fewer points give none.
    if (n < 2) {
        Write_Message_Num(" The F(L) histogram file: " + name +
                              " holds fewer than two (wavelength, flux) points -> Pattern#",
                          p, 0.0f, 1);
        Show_Stop_Warning(" Too few points in the F(L) histogram file ", 1);
    }
    // Later use must go by this count and not by the array extent, whose rows beyond n hold no
    // points of this file.
    pb.Histogram_Points(p) = n;
    if (n > 0) set_spectrum_range(p, lambda(1, p), lambda(n, p));
    List("");
    List(" => Modelling of incident spectrum with FIXED Histogram");
    List("    The histogram is stored in file: " + name);
    List_F("(a,i5,a,f10.5,a,f10.5,a)", "    It contains ", n,
           " points between Lambda_min =", pb.Lambda_min(p), " and lambda_max =", pb.Lambda_max(p),
           " angstroms");
}

// Inc_Spect is both a mode and a count: 0, 1 and 2 choose a model, while 3 or more is the number
// of tabulated points, so 25 means 25 points. A table of two points can therefore come only from a
// file.
void incident_spectrum(int p) {
    auto& pb = Pattern_Block;
    const int kind = pb.Inc_Spect(p);
    if (kind == 0) {
        List("");
        List(" => Incident spectrum assumed to be constant and equal to 1.0 for all wavelegths");
    } else if (kind == 1) {
        List("");
        List(" => Modelling of incident spectrum with exponential of Chebychev polynomials");
        List("           Lambda_min          Lambda_max         Lambda_norm  (in angstroms)");
        // The wavelength range is only listed for this model; the two histogram forms overwrite it
        // with the ends of their tables.
        List_F("(3f20.5)", pb.Lambda_min(p), pb.Lambda_max(p), pb.Lambda_norm(p));
        List(" -> Chebychev coefficients and refinement codes:  ");
        value_rows(p, Laue_Flux_Slot(1), Laue_Flux_Slot(60), 6, "(f12.5)", "(f12.2)");
    } else if (kind == 2) {
        read_histogram_file(p);
    } else if (kind >= 3) {
        // A larger count is cut to the slots available: 80 lists 60 points, and the range then
        // ends at the 60th wavelength.
        const int n = std::min(kind, Histogram_Slots);
        List("");
        List("=> Histogram coefficients for interpolating the incident spectrum ");
        List("    Wavelength       Flux             Code ");
        // Wavelengths come from the background positions and fluxes from the parameter slots.
        // These fluxes carry refinement codes, unlike those of the histogram file.
        for (int k = 1; k <= n; ++k)
            List_F("(2f15.5,f15.2)", pb.Bkg_Pos(k, p), value(Laue_Flux_Slot(k), p),
                   Global_Params.Global_Param_Codes(Laue_Flux_Slot(k), p));
        set_spectrum_range(p, pb.Bkg_Pos(1, p), pb.Bkg_Pos(n, p));
    }
}

// Both models use the same slots with different meanings. Model 1 takes 28 of them: 4 exponential,
// 12 horizontal and 12 vertical coefficients. Model 2 takes the first 6 for its own correction, so
// a slot can be understood only together with Abs_Model.
void absorption(int p) {
    switch (Pattern_Block.Abs_Model(p)) {
        case 0:
            List("");
            List(" => No absorption correction (Transmission factor A=1)");
            break;
        case 1:
            List("!");
            List(" => Coefficients for modelling the absorption correction");
            List(" -> A, B, C, D coefficients (exponential) and codes");
            value_rows(p, Laue_Abs_Slot(1), Laue_Abs_Slot(4), 4, "(f12.5)", "(f12.2)");
            List(" -> Absorption Chebychev coefficients for horizontal variable ");
            value_rows(p, Laue_Abs_Slot(5), Laue_Abs_Slot(16), 6, "(f12.5)", "(f12.2)");
            List(" -> Absorption Chebychev coefficients for vertical variable ");
            value_rows(p, Laue_Abs_Slot(17), Laue_Abs_Slot(28), 6, "(f12.5)", "(f12.2)");
            List(" ");
            break;
        case 2:
            List("");
            List(" =>  Absorption Coefficients for pseudo-spherical correction ");
            value_rows(p, Laue_Abs_Slot(1), Laue_Abs_Slot(6), 6, "(f12.5)", "(f12.2)");
            break;
        default:
            break;
    }
}

void detector_efficiency(int p) {
    const auto& pb = Pattern_Block;
    if (pb.Det_Eff(p) == 0) {
        List("");
        List(" => No Efficiency correction (just use 1/cos(Nu))");
    } else if (pb.Det_Eff(p) == 1) {
        List("");
        List(" => Detector Efficiency correction coefficients and codes");
        // Jobs 0 and 2 are the X-ray ones, and only for them is the first coefficient announced as
        // the polarisation. The same twelve slots are listed in either case.
        if (pb.Job(p) == 0 || pb.Job(p) == 2)
            List(" -> The First coefficient is the synchrotron polarisation: rho ");
        value_rows(p, Laue_DEff_Slot(1), Laue_DEff_Slot(12), 6, "(f12.5)", "(f12.2)");
    }
}

}  // namespace

void Describe_Integrated_Sets(int p) {
    const auto& pb = Pattern_Block;
    const int sets = pb.Num_Sets(p);
    List_F("(/,a,i4)", " => Number of Integrated intensity files to be read: ", sets);
    // The heading gives the number of sets as it stands, but the names are listed only up to the
    // room in the name table.
    for (int i = 1; i <= std::min(sets, Max_Intensity_Sets); ++i)
        List_F("(a,i4,a,a)", "      -> File #", i, ":",
               std::string(quarnel::Trimmed(pb.Intensity_File_Names(i, p))));
    // For these patterns Thmin and Thmax hold limits in sin(theta)/lambda, not angles.
    List_F("(/,a,2f9.5,a)",
           " => Calculated intensities to be generated in the sinTheta/Lambda range: ", pb.Thmin(p),
           pb.Thmax(p), " reciprocal angstroms");
    List_F("(a,f9.5,a)",
           " => The width for indexing is Delta(sinTheta/Lambda): ", pb.Delta_SinT_Lamb(p),
           " reciprocal angstroms");
    // This call does more than list: for a tabulated spectrum it also sets the wavelength range of
    // the pattern, and for a histogram file it loads the points.
    incident_spectrum(p);
    absorption(p);
    detector_efficiency(p);
}

}  // namespace engine
