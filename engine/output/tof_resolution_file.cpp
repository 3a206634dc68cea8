/*
 * Builds a lookup table of peak widths, decay coefficients and shifts against d-spacing, one bank
 * per qualifying pattern. The functions share a single state record and must run in the order
 * open, begin bank, add lines, end bank, close. Without an open file the bank functions return at
 * once, and lines are accepted only for the pattern whose bank is open, so callers need not test
 * for either case themselves.
 */
#include "engine/output/tof_resolution_file.h"

#include <cstdlib>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr const char* File_Name = "TOF_irf_file.irf";

// The unit stays -1 until the file has been opened, which is what turns the other functions into
// no-ops after a failed opening. The line count and the last d-spacing belong to the current bank
// and restart with it.
struct Table_State {
    int unit = -1;
    int pattern = 0;  // the bank being written, 0 between banks
    int lines = 0;
    float last_d = 0.0f;
};

Table_State State;

bool open() {
    return State.unit > 0 && rt::Unit_Is_Open(State.unit);
}

}  // namespace

bool TOF_Table_Wanted(int p) {
    const auto& pb = Pattern_Block;
    return pb.Pattern_Flags(p) != 0 && pb.Res(p) == 0 && pb.Uni(p) == 1;
}

void Open_TOF_Resolution_File() {
    // Starting from a fresh state keeps a unit or bank of an earlier run from being taken for this
    // one's.
    State = Table_State{};
    bool wanted = false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) wanted |= TOF_Table_Wanted(p);
    if (!wanted) return;
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, File_Name, how) != rt::IO_OK) {
        Write_Message(std::string("Error opening the file: ") + File_Name);
        return;
    }
    State.unit = unit;
    Write_Listing(unit, "(a)",
                  "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
    Write_Listing(unit, "(a)", "! To be used with function NPROF=9 in Marlinde (Res=5)");
}

void Begin_TOF_Bank(int p) {
    if (!open() || !TOF_Table_Wanted(p)) return;
    const auto& pb = Pattern_Block;
    const int u = State.unit;
    State.pattern = p;
    State.lines = 0;
    // Starting at zero lets the first reflection through as soon as its d-spacing exceeds 0.001.
    State.last_d = 0.0f;
    auto g = [&](int s) { return Global_Params.Global_Param_Values(s, p); };
    Write_Listing(u, "(a,i2)", "! ----------------------------------------------------  Bank", p);
    Write_Listing(u, "(a)", "!  Type of profile function: back-to-back expon * pseudo-Voigt");
    Write_Listing(u, "(a)", "NPROF   9");
    Write_Listing(u, "(a)", "!       Tof-min(us)       step      Tof-max(us)");
    Write_Listing(u, "(a,3f14.5)", "TOFRG", pb.Thmin(p), pb.Step(p), pb.Thmax(p));
    Write_Listing(u, "(a)", "!             Zero        Dtt1              Dtt2");
    Write_Listing(u, "(a,3f14.5)", "ZD2TOF", g(global_slot::Zero), pb.Dtt1_Total(p),
                  pb.Dtt2_Total(p));
    Write_Listing(u, "(a)", "!     TOF-TWOTH of the bank");
    Write_Listing(u, "(a,f12.3)", "TWOTH", g(global_slot::TOF_2Theta));
    Write_Listing(u, "(a,i2)",
                  "!  d-spacing       Sigma^2         Gamma         Alpha          Beta    "
                  "    Shift    for pattern #",
                  p);
    Write_Listing(u, "(a)",
                  "LIST_SIG_GAM_ALF_BET_SHIFT    NPOINTS <- Put here the number of points "
                  "by editing NPOINTS below");
}

void Add_TOF_Table_Line(int p, int n, int X) {
    if (!open() || State.pattern != p) return;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const auto& ra = Reflection_Arrays;
    const int npr = pb.Phase_Npr(n, p);
    // These phases and, below, the other profile functions add no line, and they leave the count
    // and the last d-spacing untouched.
    if (pf.Nvk(n) != 0 || std::abs(pf.Jbt(n)) == 10) return;
    if (npr != 7 && npr != 9 && npr != 10 && npr != 13) return;
    const float d = ra.REFS(X, refs_column::profile::D_Spacing, p);
    // The table must rise in d. After a line at 1.5000, a reflection at 1.5008 is skipped and one
    // at 1.5016 is written, because the comparison is with the last line written, not the last
    // reflection seen. The limit carries over from phase to phase within a bank, so a second phase
    // adds only lines beyond the largest d so far. The negated form also rejects a d that is not a
    // number.
    if (!(d > State.last_d + 0.001f)) return;
    // For function 10 the shift is what the position holds beyond the linear term: with Dtt1 5000,
    // d 2 and position 10003 it is 3. The other functions start from zero.
    float shift =
        npr == 10 ? ra.REFS(X, refs_column::profile::Position, p) - pb.Dtt1_Total(p) * d : 0.0f;
    // A special reflection's own shift sits two slots after its code.
    if (ra.SPEC_REF.is_allocated() && ra.SPEC_REF(X, p)) {
        // A code whose slot falls outside 1 to MPAR adds no shift instead of reading past the
        // parameter array.
        const int slot = ra.ICOD(X, p) + 2;
        if (slot >= 1 && slot <= MPAR) shift += Phase_Pattern_Params.Phase_Param_Values(n, slot, p);
    }
    // Every profile function, 13 included, writes the reflection's own widths.
    Write_Listing(State.unit, "(f12.5,5f14.5)", d, ra.HALFG(X, p), ra.HALFL(X, p),
                  ra.REFS(X, refs_column::profile::Alpha, p),
                  ra.REFS(X, refs_column::profile::Beta, p), shift);
    ++State.lines;
    State.last_d = d;
}

void End_TOF_Bank(int p) {
    if (!open() || State.pattern != p) return;
    // The count is known only now that the phases have added their lines, so it follows the table.
    Write_Listing(State.unit, "(a,i6,a)", "NPOINTS", State.lines,
                  "   <- Remove this line and put NPOINTS in the item LIST_SIG_GAM_ALF_BET");
    Write_Listing(State.unit, "(a)", "END");
    // With no bank current, a late line or a second end for this pattern is ignored.
    State.pattern = 0;
}

void Close_TOF_Resolution_File() {
    if (open()) {
        // Flushing before the close brings out a write failure that buffering had held back, while
        // it can still be reported.
        if (rt::Flush_Unit(State.unit) != rt::IO_OK)
            Write_Message(std::string("Error writing the file: ") + File_Name);
        rt::Close_Unit(State.unit);
    }
    // The reset makes a repeated close harmless and drops the unit number, which another file may
    // take over.
    State = Table_State{};
}

}  // namespace engine
