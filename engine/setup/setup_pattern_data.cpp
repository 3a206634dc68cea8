// The data section of each pattern in the listing: banner, global parameters with their codes,
// background and instrument coefficients, the observed data and their limits; and the
// anomalous-dispersion column that each pattern's wavelength selects.

#include <algorithm>
#include <string>

#include "engine/io/run_io.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Lists the data section of one pattern and, as a separate step, picks the anomalous-dispersion
// column for all patterns. Write_Pattern_Data_Section prints the banner, then either describes
// integrated sets or lists the global parameters and reads the observed data, and last checks the
// sizes. Parameters are addressed by slot and pattern in two parallel arrays, values and codes, so
// a slot must be the same in both for a printed pair to belong together. The listing step can also
// change data: a refined wavelength is settled in its slot and copied to the pattern before the
// observed data are read.
float value(int slot, int p) {
    return Global_Params.Global_Param_Values(slot, p);
}
float code(int slot, int p) {
    return Global_Params.Global_Param_Codes(slot, p);
}

// Six values of the global slots from `first` in one line and their codes in the next.
void coefficient_row(int p, int first, std::string_view value_format) {
    // The two lines are built side by side in one pass. With a value format 12 characters wide,
    // each code stands right under its value, since codes are written as f12.2.
    std::string values, codes;
    // The row covers first to first + 5, so 14 means slots 14 to 19 and the next row starts at 20.
    for (int s = first; s < first + 6; ++s) {
        values += Listing_Text(value_format, value(s, p));
        codes += Listing_Text("(f12.2)", code(s, p));
    }
    List(values);
    List(codes);
}

// Shared by the two polynomial models that are expanded about an origin, 0 and -3.
void polynomial_head(int p) {
    List(" => Background parameters and codes ==>");
    List_F("(a,f8.3,a)", " => Origin of polynomial at 2theta/TOF/E(KeV): ", Pattern_Block.Bkpos(p),
           "  ");
}

// Prints the coefficients under the heading of the model in use. Each model has its own set of
// slots, read in rows of six. Models without a case, such as interpolated points, print nothing
// here.
void background_coefficients(int p) {
    const auto& pb = Pattern_Block;
    // Nba holds the magnitude and Nba_Sign the sign: 3 with a negative sign gives model -3. A
    // magnitude of 0 gives model 0 whatever the sign.
    const int model = pb.Nba(p) * (pb.Nba_Sign(p) < 0 ? -1 : 1);
    switch (model) {
        case 0:
            polynomial_head(p);
            coefficient_row(p, 14, "(e12.5)");
            break;
        // The polynomial of model 0 with a second row, slots 20 to 25, which makes twelve
        // coefficients.
        case -3:
            polynomial_head(p);
            coefficient_row(p, 14, "(e12.5)");
            coefficient_row(p, 20, "(e15.6)");
            break;
        case -4:
            List(" => Background parameters and codes for cosine Fourier series ==>");
            // Three rows starting at 14, 20 and 26, that is 18 coefficients up to slot 31.
            for (int s = 14; s <= 26; s += 6) coefficient_row(p, s, "(e12.5)");
            break;
        case -5:
            List(" => Background parameters and codes for Chebychev polynomials ==>");
            // Four rows starting at 14, 20, 26 and 32, that is 24 coefficients up to slot 37.
            for (int s = 14; s <= 32; s += 6) coefficient_row(p, s, "(f12.5)");
            break;
        // Three separate groups under their own headings: the polynomial in slots 14 to 19, Bc in
        // 26 to 31 and D in 32 to 37. Slots 20 to 25 are not part of this list.
        case -1:
            List(" => Background Polynomial parameters and codes ==>");
            List("");
            coefficient_row(p, 14, "(e12.5)");
            List(" => Background Bc(i) parameters and codes ==>");
            List("");
            coefficient_row(p, 26, "(e12.5)");
            List(" => Background D(i) parameters and codes ==>");
            List("");
            coefficient_row(p, 32, "(e12.5)");
            break;
        // The four numbers transform the background read from a file. With a = 2, b = 5 and c = d
        // = 0, a reading of 100 becomes 2 * 100 + 5 = 205 at an unchanged position.
        case 1:
            List("");
            List(" => Background read from file and transformed according to:");
            List("    Back(2q) = a * BackRead[ (1+c)*2q+d ] + b");
            List("");
            List(" => Background coefficients a,b,c,d and codes ==>");
            List("");
            List_F("(10x,4f12.6)", value(Background_Slot(0), p), value(Background_Slot(1), p),
                   value(Background_Slot(2), p), value(Background_Slot(3), p));
            List_F("(10x,4f12.2)", code(Background_Slot(0), p), code(Background_Slot(1), p),
                   code(Background_Slot(2), p), code(Background_Slot(3), p));
            break;
        default:
            break;
    }
}

// The caller admits only Uni 1 and 2, so the else branch stands for energy-dispersive data. The
// dtt coefficients are printed from the pattern's totals but their codes come from the global
// slots.
void conversion_constants(int p) {
    const auto& pb = Pattern_Block;
    if (pb.Uni(p) == 1) {
        List_F("(a,2f10.3)",
               " => D-spacing to T.O.F. coefficient dtt1 and code: ", pb.Dtt1_Total(p),
               code(global_slot::Dtt1, p));
        List_F("(a,2f10.3)",
               " => D-spacing to T.O.F. coefficient dtt2 and code: ", pb.Dtt2_Total(p),
               code(global_slot::Dtt2, p));
        List_F("(a,f10.3)",
               " => T.O.F. 2theta average detector angle      : ", pb.TwoTheta_Bank(p));
        // Peak shape 10 adds a thermal branch with its own zero and coefficients, plus the
        // position and width of the cross-over between the two.
        if (pb.Npr(p) == 10) {
            List_F("(a,2f10.3)", " => T.O.F. Zero for Thermal spectrum and code : ",
                   value(global_slot::Ztherm, p), code(global_slot::Ztherm, p));
            List_F("(a,2f10.3)",
                   " => D-spacing to T.O.F. coefficient 1 and code: ", pb.Dtt1t_Total(p),
                   code(global_slot::Dtt1t, p));
            List_F("(a,2f10.3)",
                   " => D-spacing to T.O.F. coefficient 2 and code: ", pb.Dtt2t_Total(p),
                   code(global_slot::Dtt2t, p));
            List_F("(a,2f10.3)", " => Cross-over position in s=1/d      and code: ",
                   value(global_slot::Xcross, p), code(global_slot::Xcross, p));
            List_F("(a,2f10.3)", " => Width of the cross-over region    and code: ",
                   value(global_slot::Wcross, p), code(global_slot::Wcross, p));
        }
    } else {
        List_F("(a,2f10.3)",
               " =>    s=1/d to Energy(Kev) coefficient dtt1 and code: ", pb.Dtt1_Total(p),
               code(global_slot::Dtt1, p));
        List_F("(a,2f10.3)",
               " =>    s=1/d to Energy(Kev) coefficient dtt2 and code: ", pb.Dtt2_Total(p),
               code(global_slot::Dtt2, p));
        List_F("(a,f10.3)",
               " => X-rays Energy Dispersive 2theta detector angle: ", pb.TwoTheta_Bank(p));
    }
}

// The same two slots, SyCos and SySin, carry different corrections depending on Job_Ilo_Flag. Only
// the wording changes; the values and codes are read from the same places.
void displacement_lines(int p) {
    if (Pattern_Block.Job_Ilo_Flag(p))
        List_F("(a,2f8.2,/,a,2f8.2)",
               " => Perpendicular Displacement parameter and code: ", value(global_slot::SyCos, p),
               code(global_slot::SyCos, p),
               " => Parallel      Displacement parameter and code: ", value(global_slot::SySin, p),
               code(global_slot::SySin, p));
    else
        List_F("(a,2f8.2,/,a,2f8.2)",
               " => Displacement peak-shift parameter and code: ", value(global_slot::SyCos, p),
               code(global_slot::SyCos, p),
               " => Transparency peak-shift parameter and code: ", value(global_slot::SySin, p),
               code(global_slot::SySin, p));
}

// Prints the zero point, settles the wavelength, then lists the background and instrument terms.
// The wavelength has to be in place before Write_Pattern_Data_Section goes on to read the observed
// data.
void global_parameters(int p) {
    auto& pb = Pattern_Block;
    List_F("(a,/,a,2f10.4)", " => Global parameters and codes ==>",
           " => Zero-point: ", value(global_slot::Zero, p), code(global_slot::Zero, p));
    // A refined wavelength given no value starts from the pattern's own: the slot is the
    // wavelength itself, and its shifts on a value of 0 would make it one of some thousandths.
    if (code(global_slot::Lambda, p) > 0.5f && value(global_slot::Lambda, p) <= 0.01f &&
        pb.Uni(p) == 0 && pb.Lambda(1, p) > 0.01f)
        Global_Params.Global_Param_Values(global_slot::Lambda, p) = pb.Lambda(1, p);
    // Follows the step that fills an empty slot, so both cases meet here. With a slot of 0, a code
    // of 11 and wavelengths 1.5406 and 1.5444, the slot first takes 1.5406 and then both
    // wavelengths become 1.5406: a refined wavelength is a single one.
    if (code(global_slot::Lambda, p) > 0.5f && value(global_slot::Lambda, p) > 0.01f &&
        pb.Uni(p) == 0) {
        pb.Lambda(1, p) = value(global_slot::Lambda, p);
        pb.Lambda(2, p) = value(global_slot::Lambda, p);
        Sum(" => Wavelength is refined");
        List_F("(a,f9.6,f8.2)", " => Refined Wavelength: ", value(global_slot::Lambda, p),
               code(global_slot::Lambda, p));
    }
    List_Background_And_Instrument(p);
    // Time-of-flight and energy patterns have no displacement lines; their conversion constants
    // were listed by the call above.
    if (pb.Uni(p) != 1 && pb.Uni(p) != 2) displacement_lines(p);
}

// Exactly MaxPOINT points are accepted; one more leads to the messages and the stop warning.
void check_point_limit(int p) {
    const int npts = Pattern_Block.NPTS(p);
    const int max_point = Dimensions.MaxPOINT;
    if (npts <= max_point) return;
    List_F("(a,i5,a,/,5x,i5,a)", " => Program can handle only", max_point, " points", npts,
           " points were input");
    Write_Message(" Too many data points NPTS>MaxPOINT!");
    // The points of a calculated pattern are those of its range record.
    if (Pattern_Block.Generated_Points_Flag(p) == 1) {
        // The index is clamped to 0..NPATT so that the lookup of the range record stays inside its
        // array for any p.
        const std::string place = Control_File_Place(
            Record_Lines.Range[static_cast<std::size_t>(std::clamp(p, 0, NPATT))],
            "the range of pattern " + std::to_string(p));
        // An empty text means that no place is known for the record, and then no extra message is
        // written.
        if (!place.empty()) Write_Message(place);
    }
    Show_Stop_Warning(" Too many data points ", 1);
}

}  // namespace

// Lists what depends on the background model and the kind of data. Microabsorption needs MORE of 1
// or 3 together with Ilo of 0, 3 or -1.
void List_Background_And_Instrument(int p) {
    const auto& pb = Pattern_Block;
    const int ilo = pb.Ilo(p);
    if ((pb.MORE(p) == 1 || pb.MORE(p) == 3) && (ilo == 0 || ilo == 3 || ilo == -1)) {
        Sum(" => Microabsorption is refined");
        List_F("(a,3(f8.4,f8.2))",
               " => Microabsorption parameters P0,Cp,Tau: ", value(global_slot::P0_mabs, p),
               code(global_slot::P0_mabs, p), value(global_slot::Cp_mabs, p),
               code(global_slot::Cp_mabs, p), value(global_slot::Tau_mabs, p),
               code(global_slot::Tau_mabs, p));
    }
    // This is model -2, Fourier filtering. Its only number is the window, which is why
    // background_coefficients has no case for it.
    if (pb.Nba(p) == 2 && pb.Nba_Sign(p) < 0)
        List_And_Sum_F("(a,f8.2)",
                       " => Window for Fourier filtering :", pb.Fourier_Filtering_Window(p));
    background_coefficients(p);
    if (pb.Uni(p) == 1 || pb.Uni(p) == 2) conversion_constants(p);
}

// Uni 10 marks integrated sets, which have neither global parameters nor a profile to list. For
// other patterns the parameters come before the reading, and both paths end in the same size
// checks.
void Write_Pattern_Data_Section(int p) {
    List_F("(/,a)", " =>--------------------------->");
    List_F("(a,i3)", " =>------->  PATTERN number:", p);
    List(" =>--------------------------->");
    if (Pattern_Block.Uni(p) == 10) {
        Describe_Integrated_Sets(p);
    } else {
        global_parameters(p);
        Read_Observed_Pattern(p);
    }
    // Tested after the data step, on the NPTS in place by then.
    check_point_limit(p);
    Check_Fourier_Filtering_Size(p);
}

// Chooses column 1 to 5 from the first wavelength, or 0 for jobs that take no such column. A
// wavelength changed later does not alter the index until this runs again.
void Set_Dispersion_Wavelength_Index() {
    auto& pb = Pattern_Block;
    const int npatt = Dimensions.Number_of_Patterns;
    for (int p = 1; p <= npatt; ++p) {
        // Reset first, so that a pattern skipped by the job test below ends with 0 and not with an
        // earlier index.
        pb.Disp_Wavelength_Index(p) = 0;
        const int job = pb.Job(p);
        if (job != 0 && job != 2 && job != 4 && job != -4) continue;
        // The added 0.1 lets a wavelength at or a little under a threshold still select it. A
        // wavelength of 1.5406 gives 1.6406, which passes 1.54051 but not 1.93597, so the index is
        // 3.
        const float v = pb.Lambda(1, p) + 0.1f;
        // The thresholds are tried in falling order and the first one exceeded decides. Column 5
        // remains for the shortest wavelengths: 0.56 gives 0.66, below 0.70926.
        int index = 5;
        if (v > 2.28962f)
            index = 1;
        else if (v > 1.93597f)
            index = 2;
        else if (v > 1.54051f)
            index = 3;
        else if (v > 0.70926f)
            index = 4;
        pb.Disp_Wavelength_Index(p) = index;
    }
}

}  // namespace engine
