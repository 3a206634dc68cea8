/*
 * Prints a closing table of array sizes to one unit, line by line, in two ruled blocks. The first
 * block shows the run's own state, the approximate memory total and four sizes read from
 * Dimensions, so both must hold their final values before the call. The second block walks a
 * constant table that pairs each printed name with the compiled limit, so its numbers change only
 * with a new build. Nothing is returned and no global is altered.
 */
#include "engine/output/dimension_report.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "engine/storage/engine_dimensions.h"
#include "engine/storage/engine_limits.h"
#include "engine/storage/run_arrays.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// One row of the fixed block. The text in meaning starts with a blank because the format puts it
// straight after the i8 number with no separator.
struct Fixed_Limit {
    const char* name;
    int value;
    const char* meaning;
};

// The names printed are those of the engine's data model, whatever a build calls its constants.
const Fixed_Limit Fixed_Limits[] = {
    {"NPATT", NPATT, " Max.num. of powder diffraction patterns                    "},
    {"NATS", NATS, " Max.num. of atoms (all kind) in asymmetric unit            "},
    {"MPAR", MPAR, " Max.num. of non atomic parameters/phase                    "},
    {"IEXCL", IEXCL, " Max.num. of excluded regions                               "},
    {"IBACP", IBACP, " Max.num. of background points for interpolation            "},
    {"NPHT", NPHT, " Max.num. of phases                                         "},
    {"NMAGM", NMAGM, " Max.num. of rotation-matrices sets for magnetic structure  "},
    {"NBASIS", NBASIS, " Max.num. of basis functions associated to a single atom    "},
    {"NIREPS", NIREPS, " Max.num. of irreducible representations to be combined     "},
    {"N_EQ", N_EQ, " Max.num. of user-supplied symmetry operators/propagation vectors"},
    {"NGL", NGL, " Max.num. of global parameters/diffraction pattern          "},
    {"N_LINC", N_LINC, " Max.num. of global linear restraints                        "},
    {"NAT_P", NAT_P, " Max.num. of atomic parameters per atom                     "},
    {"NCONST", NCONST, " Max.num. of slack constraints per phase                    "},
    {"N_SPE", N_SPE, " Max.num. of different chemical species                     "},
    {"N_FORM", N_FORM, " Max.num. of scattering factor values in a table            "},
    {"NPR", NPR, " Max.num. of points defining a numerical profile            "},
    {"INPR", INPR, " Max.num. of different numerical peak shapes                "},
    {"NPRC", NPRC, " Max.num. of terms in the table for correcting intensities  "},
    {"NSOL", NSOL, " Max.num. of solutions to be stored in Montecarlo searchs   "},
};

}  // namespace

// The unit must already be open for writing, since nothing here opens, checks or closes it.
void Write_Dimension_Report(int unit) {
    const std::string dynamic_rule = " " + std::string(66, '-');
    const std::string fixed_rule = " " + std::string(58, '-');
    auto w = [unit](std::string_view line) { rt::Write_Line(unit, line); };
    w("");
    w(dynamic_rule);
    w(rt::Format_Text("(a,i2)", " => Number of bytes for floating point variables:", 4));
    w(" => Dimensions of dynamic allocated arrays in this run of Marlinde:");
    w(dynamic_rule);
    w("");
    // A total beyond the nine-digit field shows as asterisks, as every listing field does.
    const int total = static_cast<int>(std::min<std::int64_t>(Array_Memory_Total, INT_MAX));
    // The total was cut to INT_MAX before narrowing, so a sum of 3000000000 becomes 2147483647
    // instead of overflowing the int. That still has ten digits, one more than i9 can show.
    w(rt::Format_Text("(a,i9,a)", " => Total approximate array memory (dynamic + static): ", total,
                      " bytes"));
    w("");
    const Engine_Dimensions& d = Dimensions;
    w(rt::Format_Text("(a,i8,a)", "    MaxPOINT= ", d.MaxPOINT,
                      " Max.num. of points(+int. Inten.)/diffraction pattern       "));
    w(rt::Format_Text("(a,i8,a)", "    MaxREFLT= ", d.MaxREFLX,
                      " Max.num. of reflections/diffraction pattern               "));
    w(rt::Format_Text("(a,i8,a)", "    MaxPARAM= ", d.MaxPARAM,
                      " Max.num. of refinable parameters                          "));
    w(rt::Format_Text("(a,i8,a)", "    MaxOVERL= ", d.MaxOVERL,
                      " Max.num. of overlapping reflections                       "));
    w("");
    w(fixed_rule);
    w(rt::Format_Text("(a,i2)", " => Number of bytes for floating point arrays:", 4));
    w(" => Dimensions of fixed arrays in this release of Marlinde:");
    w(fixed_rule);
    w("");
    // Rows print in table order, so a new limit needs only a new row in Fixed_Limits.
    for (const Fixed_Limit& l : Fixed_Limits) {
        std::string name = l.name;
        // Eight characters is the length of MaxPOINT, so the equals signs line up with the block
        // above: NPATT gains three blanks. A name longer than eight would be cut here.
        name.resize(8, ' ');
        w(rt::Format_Text("(a,i8,a)", "    " + name + "= ", l.value, l.meaning));
    }
}

}  // namespace engine
