// The resolution-file template reads a file as the engine's resolution reader reads it: each
// file of the table is read by both, and the dialog shows the values the engine takes, or both
// refuse it at the same line (the template naming the file): a line short of its values or with
// a number after them, a line beyond the 132 characters of a line, a word of no job or
// geometry, a table that cannot be read whole. A file that is no text, and one of a type the
// template has no page for, the template refuses too, leaving the dialog as it was.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/resolution_file.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using console_test::Write_File;
namespace rt = quarnel::runtime;

// The fixture's scripts are keyed by this number: Template_Reading stores its script under it
// before Edit_IRF_Template opens the dialog.
constexpr int Irf = 305;

// The values read of a file, by name; or the refusal.
struct Reading {
    // Engine_Reading and Shown must enter the same names under the same conditions. The maps are
    // compared whole, so a name found on one side alone fails the row just as a differing value
    // does.
    std::map<std::string, float> values;
    std::string refusal;
};

std::string line_of(const std::string& refusal) {
    const std::size_t at = refusal.find(", line ");
    if (at == std::string::npos) return {};
    return refusal.substr(at, refusal.find(':', at) - at);
}

// Reads one file in two ways into the same kind of Reading. Engine_Reading takes the values out of
// the engine's global blocks, Template_Reading takes them from the dialog's controls through
// Shown. Both begin with Prepare, so what a file leaves unset has the same starting value on both
// sides. A value added to one side has to be added to the other under the same name.
class Irf_Files : public ondrel_test::Editor_Test {
  protected:
    // The engine's reader on the file, for pattern 1 of a one-phase job.
    // A fresh job of one pattern of the file's kind.
    static void Prepare(int type) {
        // The engine's blocks are global and still hold what the previous file put there. Without
        // this reset, a value missing from the next file would be filled from the last one, in the
        // engine's reading and in the starting values that Shown falls back on.
        Reset_To_One_Phase_Job();
        auto& pb = engine::Pattern_Block;
        pb.Res(1) = type;
        // Types 5 and 6 start as job -1 and the others as job 0. A file without a JOBT line is
        // then compared on this starting job.
        pb.Uni(1) = type == 5 || type == 6 ? 1 : 0;
        pb.Job(1) = type == 5 || type == 6 ? -1 : 0;
    }

    Reading Engine_Reading(const std::string& file, int type) {
        Prepare(type);
        auto& pb = engine::Pattern_Block;
        auto& ir = engine::Instrument_Resolution;
        // Units 7 and 8 are open before the reader runs and are closed after the catch, so a run
        // stopped by a refusal still releases them for the next row, which opens the same two
        // files again.
        rt::Open_Unit(7, (scratch_.path() / "job.out").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
        rt::Open_Unit(8, (scratch_.path() / "job.sum").string(),
                      {rt::File_Status::Replace, rt::File_Action::Write});
        engine::Resolution_File_Names(1) = (scratch_.path() / file).string();
        // The flag is global and would otherwise carry a refusal over from the row before.
        engine::Engine_Error = false;
        Reading r;
        // The reader can refuse in two ways, by throwing Run_Stop or by setting Engine_Error, and
        // both end in r.refusal. Where both happen, the text of the flag replaces that of the
        // exception.
        try {
            engine::Read_Resolution_File(1);
        } catch (const engine::Run_Stop& stop) {
            r.refusal = stop.what();
        }
        rt::Close_Unit(7);
        rt::Close_Unit(8);
        if (engine::Engine_Error) r.refusal = engine::Engine_Error_Text;
        // A refused file gives no values, since the blocks may be half filled at that point.
        if (!r.refusal.empty()) return r;
        auto& v = r.values;
        const auto& shapes = engine::Phase_Pattern_Params.Phase_Param_Values;
        // A table has a layout of its own: the count, then x, hg and hl numbered from 1. None of
        // the keyword values are compared for it.
        if (type == 4) {
            v["points"] = float(ir.Table_Points(1));
            for (int i = 1; i <= ir.Table_Points(1); ++i) {
                v["x" + std::to_string(i)] = ir.Tab_X(i, 1);
                v["hg" + std::to_string(i)] = ir.Tab_HG(i, 1);
                v["hl" + std::to_string(i)] = ir.Tab_HL(i, 1);
            }
            return r;
        }
        if (type == 5 || type == 6) {
            v["job"] = float(pb.Job(1));
            v["TWOTH"] = ir.TwoThetaBank(1);
            // The range is entered under a flag here and under its check box in Shown, so a range
            // that just one side took shows up as missing names. The step is the middle value:
            // "TOFRG 2000 5 18000" gives 2000, 5 and 18000 from Thmin, Step and Thmax.
            if (ir.Irf_Range(1)) {
                v["TOFRG1"] = pb.Thmin(1);
                v["TOFRG2"] = pb.Step(1);
                v["TOFRG3"] = pb.Thmax(1);
            }
            v["D2TOF1"] = ir.Dtt1_i(1);
            // Type 6 has one d-to-TOF constant, so the second is compared for type 5 alone.
            if (type == 5) v["D2TOF2"] = ir.Dtt2_i(1);
            // The members stand in the order of the columns on the file's line, which is not the
            // order of their numbers: "SIGMA 50 20 0" puts 50 in Sig2_i, 20 in Sig1_i and 0 in
            // Sig0_i. The lines ALFBE and ALFBT alternate alpha and beta. The list of starting
            // values in Shown must keep the same order.
            const std::vector<std::pair<const char*, std::vector<float>>> keys = {
                {"SIGMA", {ir.Sig2_i(1), ir.Sig1_i(1), ir.Sig0_i(1)}},
                {"GAMMA", {ir.Gamma2_i(1), ir.Gamma1_i(1), ir.Gamma0_i(1)}},
                {"D2TOT", {ir.Dtt1t_i(1), ir.Dtt2t_i(1), ir.xcross_i(1), ir.wcross_i(1)}},
                {"ALFBE", {ir.Alpha0_i(1), ir.Beta0_i(1), ir.Alpha1_i(1), ir.Beta1_i(1)}},
                {"ALFBT", {ir.Alpha0t_i(1), ir.Beta0t_i(1), ir.Alpha1t_i(1), ir.Beta1t_i(1)}}};
            for (const auto& [key, values] : keys)
                for (std::size_t k = 0; k < values.size(); ++k)
                    v[key + std::to_string(k + 1)] = values[k];
            return r;
        }
        v["job"] = float(pb.Job(1));
        // The third number of a WAVE line is the weight of the second wavelength, hence index 2 of
        // Lambda_Weights: "WAVE 1.5406 1.5444 0.5" gives WAVE3 = 0.5.
        if (ir.Irf_Wave(1)) {
            v["WAVE1"] = pb.Lambda(1, 1);
            v["WAVE2"] = pb.Lambda(2, 1);
            v["WAVE3"] = pb.Lambda_Weights(2, 1);
        }
        if (ir.Irf_Range(1)) {
            v["THRG1"] = pb.Thmin(1);
            v["THRG2"] = pb.Step(1);
            v["THRG3"] = pb.Thmax(1);
        }
        if (ir.Irf_Cthm(1)) v["CTHM"] = pb.Cthm(1);
        if (ir.Irf_Asym(1)) {
            v["ASYM1"] = ir.Tab_SL(1, 1);
            v["ASYM2"] = ir.Tab_DL(1, 1);
        }
        v["profile"] = float(pb.Npr(1));
        // Profile 7 is compared without its shapes, and Shown leaves them out under the same
        // condition.
        if (pb.Npr(1) != 7) {
            // The three shapes lie in slots of phase 1, pattern 1, not side by side: "PROF 5 0.3
            // 0.01 0.02" is found in Shape1, X and Y in that order.
            v["shape1"] = shapes(1, engine::phase_slot::Shape1, 1);
            v["shape2"] = shapes(1, engine::phase_slot::X, 1);
            v["shape3"] = shapes(1, engine::phase_slot::Y, 1);
        }
        // These three have no flag to ask, so they are entered whether or not the file has a GEOM
        // or RKK line. Shown must then give the job's starting value where its check box is off.
        v["geometry"] = float(pb.Ilo(1));
        v["polarisation"] = pb.Rpolarz(1);
        v["psd"] = pb.PSD(1);
        const std::vector<std::pair<const char*, const engine::Member<float, 2>*>> widths = {
            {"U", &ir.U_inst}, {"V", &ir.V_inst}, {"W", &ir.W_inst},
            {"X", &ir.X_inst}, {"Y", &ir.Y_inst}, {"Z", &ir.Z_inst}};
        // Both rows are compared even for a file with a single row. Shown then expects the first
        // row again in the second, so U2 equals U1.
        for (int row = 1; row <= 2; ++row)
            for (const auto& [name, member] : widths)
                v[name + std::to_string(row)] = (*member)(row, 1);
        return r;
    }

    // The template's Load of the file; the values its dialog shows, in the engine's terms (what
    // the engine keeps of the pattern where the file gives nothing: the job's starting values).
    Reading Template_Reading(const std::string& file, int type) {
        Prepare(type);
        Reading r;
        // An empty list after Load is what tells a file that was read from one that was refused,
        // so boxes of earlier rows have to go first.
        boxes.clear();
        // The script refers to r, file and type of this call, so it is good for the
        // Edit_IRF_Template call below and not after this method returns.
        scripts[Irf] = [&] {
            // A marker no file in the tables has as its title: if it is still there after a
            // refusal, Load has not touched the title field.
            winkit::Dlg_Put_Text(1463, "as opened");
            // The last four characters are cut, so "case.irf" is typed as "case". The name passed
            // in has to end in .irf.
            winkit::Dlg_Put_Text(1460, file.substr(0, file.size() - 4));
            winkit::Dlg_Press_Button(1459);
            if (!boxes.empty()) {
                r.refusal = boxes.back();
                // A refused file leaves the dialog as it was.
                EXPECT_EQ(winkit::Dlg_Get_Text(1463), "as opened") << file;
                winkit::Dlg_Press_Button(1486);
                return;
            }
            // The controls are read before 1486 closes the dialog. The refused path above presses
            // the same button, so that neither path leaves the dialog open.
            Shown(type, r.values);
            winkit::Dlg_Press_Button(1486);
        };
        Edit_IRF_Template();
        return r;
    }

  private:
    // The error is asked for straight after the read, before another dialog call can change it. A
    // cell that could not be read leaves v at 0, which would otherwise pass for a value of 0 from
    // the file.
    static float cell(int grid, int row, int column) {
        float v = 0;
        winkit::Dlg_Grid_Get_Real(grid, row, column, v);
        EXPECT_EQ(winkit::Dlg_Last_Error(), 0) << grid << " " << row << " " << column;
        return v;
    }
    static float field(int id) {
        float v = 0;
        winkit::Dlg_Get_Real(id, v);
        EXPECT_EQ(winkit::Dlg_Last_Error(), 0) << id;
        return v;
    }

    // The dialog's half of the comparison. A value that Engine_Reading enters without a condition
    // is taken from its control if the check box is on and from the engine's blocks if not. A
    // value it enters under a flag is left out when the box is off. The blocks still hold what
    // Prepare set, because the engine reads the file only after the dialog has closed.
    static void Shown(int type, std::map<std::string, float>& v) {
        // The job's starting values, which a file that gives nothing leaves.
        const auto& pb = engine::Pattern_Block;
        const auto& ir = engine::Instrument_Resolution;
        const auto& shapes = engine::Phase_Pattern_Params.Phase_Param_Values;
        if (type == 4) {
            int n = 0;
            winkit::Dlg_Get_Integer(1493, n);
            v["points"] = float(n);
            for (int k = 1; k <= n; ++k) {
                // The grid shows two points a row, each with its number in front, so the values
                // begin at column 2 or column 6. Point 3 is in row (3 + 1) / 2 = 2 at column 2,
                // point 4 in row 2 at column 6.
                const int row = (k + 1) / 2, c = k % 2 == 1 ? 2 : 6;
                v["x" + std::to_string(k)] = cell(1489, row, c);
                v["hg" + std::to_string(k)] = cell(1489, row, c + 1);
                v["hl" + std::to_string(k)] = cell(1489, row, c + 2);
            }
            return;
        }
        // Engine job codes in the order of the combo box, which counts from 1: choice 3, neutrons,
        // is jobs[2] = 1, and choice 5, time of flight, is jobs[4] = -1. Both job combos use this
        // list.
        const std::vector<int> jobs = {0, 2, 1, 3, -1, -3};
        if (type == 5 || type == 6) {
            v["job"] = winkit::Dlg_Get_Check(2501)
                           ? float(jobs[std::size_t(winkit::Dlg_Get_Combo(2465) - 1)])
                           : float(pb.Job(1));
            v["TWOTH"] = winkit::Dlg_Get_Check(1475) ? field(1481) : ir.TwoThetaBank(1);
            if (winkit::Dlg_Get_Check(1504))
                for (int c = 1; c <= 3; ++c) v["TOFRG" + std::to_string(c)] = cell(1505, 1, c);
            // One check box stands for the whole D2TOF line, so it decides for both constants.
            v["D2TOF1"] = winkit::Dlg_Get_Check(1472) ? cell(1480, 1, 1) : ir.Dtt1_i(1);
            if (type == 5)
                v["D2TOF2"] = winkit::Dlg_Get_Check(1472) ? cell(1480, 1, 2) : ir.Dtt2_i(1);
            // For each key, the check box and then the grid that holds its values in row 1.
            const std::vector<std::pair<const char*, std::pair<int, int>>> keys = {
                {"SIGMA", {1476, 1482}},
                {"GAMMA", {1477, 1483}},
                {"D2TOT", {1474, 1462}},
                {"ALFBE", {1478, 1464}},
                {"ALFBT", {1479, 1473}}};
            // Looked up with at(), so a key added to the list above needs an entry here or the
            // lookup throws. The number of values also sets how many grid columns are read, three
            // for SIGMA and GAMMA and four for the others.
            const std::map<std::string, std::vector<float>> starting = {
                {"SIGMA", {ir.Sig2_i(1), ir.Sig1_i(1), ir.Sig0_i(1)}},
                {"GAMMA", {ir.Gamma2_i(1), ir.Gamma1_i(1), ir.Gamma0_i(1)}},
                {"D2TOT", {ir.Dtt1t_i(1), ir.Dtt2t_i(1), ir.xcross_i(1), ir.wcross_i(1)}},
                {"ALFBE", {ir.Alpha0_i(1), ir.Beta0_i(1), ir.Alpha1_i(1), ir.Beta1_i(1)}},
                {"ALFBT", {ir.Alpha0t_i(1), ir.Beta0t_i(1), ir.Alpha1t_i(1), ir.Beta1t_i(1)}}};
            for (const auto& [key, ids] : keys) {
                const std::vector<float>& values = starting.at(key);
                for (std::size_t k = 0; k < values.size(); ++k)
                    v[key + std::to_string(k + 1)] = winkit::Dlg_Get_Check(ids.first)
                                                         ? cell(ids.second, 1, int(k) + 1)
                                                         : values[k];
            }
            return;
        }
        // With nothing chosen the combo gives 0, and 0 - 1 as an index would wrap round to a huge
        // number, so the choice is tested before it is used.
        v["job"] = winkit::Dlg_Get_Check(1501) && winkit::Dlg_Get_Combo(1465) >= 1
                       ? float(jobs[std::size_t(winkit::Dlg_Get_Combo(1465) - 1)])
                       : float(pb.Job(1));
        if (winkit::Dlg_Get_Check(1466))
            for (int c = 1; c <= 3; ++c) v["WAVE" + std::to_string(c)] = cell(1469, 1, c);
        if (winkit::Dlg_Get_Check(1502))
            for (int c = 1; c <= 3; ++c) v["THRG" + std::to_string(c)] = cell(1503, 1, c);
        if (winkit::Dlg_Get_Check(1494)) v["CTHM"] = field(1497);
        if (winkit::Dlg_Get_Check(1468))
            for (int c = 1; c <= 2; ++c) v["ASYM" + std::to_string(c)] = cell(1471, 1, c);
        // Engine profile numbers in the order of the combo box: choice 7, the pseudo-Voigt, is
        // profiles[6] = 5. Profile 7, the one without shapes, is choice 10.
        const std::vector<int> profiles = {1, 0, 2, 3, 8, 6, 5, 12, 11, 7, 4, 9, 10};
        const bool prof = winkit::Dlg_Get_Check(1467);
        const int profile =
            prof ? profiles[std::size_t(winkit::Dlg_Get_Combo(1470) - 1)] : pb.Npr(1);
        v["profile"] = float(profile);
        if (profile != 7) {
            v["shape1"] = prof ? cell(1461, 1, 1) : shapes(1, engine::phase_slot::Shape1, 1);
            v["shape2"] = prof ? cell(1461, 1, 2) : shapes(1, engine::phase_slot::X, 1);
            v["shape3"] = prof ? cell(1461, 1, 3) : shapes(1, engine::phase_slot::Y, 1);
        }
        const std::vector<int> geometries = {0, -2, 3, 1, 2, 4};
        // 0 stands for a box that is off as well as for no choice made, and both leave the
        // starting geometry. Otherwise choice 3 gives geometry 3, choice 4 gives 1 and choice 6
        // gives 4.
        const int g = winkit::Dlg_Get_Check(1496) ? winkit::Dlg_Get_Combo(1499) : 0;
        v["geometry"] = g > 0 ? float(geometries[std::size_t(g - 1)]) : float(pb.Ilo(1));
        // Field 1500 is the parameter of whichever geometry is chosen. For choice 3, written GEOM
        // SYNC, it is the polarisation and goes before the RKK value in field 1498. For choices 4
        // and 6 it is the psd value instead.
        v["polarisation"] = g == 3                        ? field(1500)
                            : winkit::Dlg_Get_Check(1495) ? field(1498)
                                                          : pb.Rpolarz(1);
        v["psd"] = g == 4 || g == 6 ? field(1500) : pb.PSD(1);
        const bool uvw = winkit::Dlg_Get_Check(1484);
        // An empty first cell in row 2 means the file gave one row, and the loop below then reads
        // row 1 twice, matching what the engine keeps.
        const bool second = uvw && !winkit::Dlg_Grid_Get_Text(1485, 2, 1).empty();
        const char* names[] = {"U", "V", "W", "X", "Y", "Z"};
        const std::vector<const engine::Member<float, 2>*> widths = {
            &ir.U_inst, &ir.V_inst, &ir.W_inst, &ir.X_inst, &ir.Y_inst, &ir.Z_inst};
        for (int row = 1; row <= 2; ++row)
            for (int c = 1; c <= 6; ++c)
                v[names[c - 1] + std::to_string(row)] =
                    uvw ? cell(1485, row == 2 && second ? 2 : 1, c)
                        : (*widths[std::size_t(c - 1)])(row, 1);
    }
};

struct File_Case {
    const char* what;
    // Has to agree with the number after ireso in the text: the engine is told the type through
    // Res, and it also selects which values are compared.
    int type;
    std::string text;
    // Where both refuse: the line they name (", line 4"); empty where both read the file.
    const char* refused_at = "";
};

const std::vector<File_Case>& Files() {
    static const std::vector<File_Case> cases = {
        {"as the template writes it", 1,
         "D1B ireso    1\n!       JOBT\nJOBT XR\n"
         "!      Profile      Shape_1     Shape_2     Shape_3\n"
         "PROF      5         0.3000      0.0100      0.0200\n"
         "!         Lambda_1    Lambda_2    Ratio\nWAVE       1.5406      1.5444      0.5000\n"
         "!   Geometry Type\nGEOM PSD       0.5000\n"
         "!         Th_min       Step        Th_max\nTHRG       5.0000      0.0500    120.0000\n"
         "!       Cos(TwoThetaMonochromator)^2\nCTHM       0.7998\n"
         "!         S_L         S_D\nASYM       0.0100      0.0200\n"
         "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n"
         "     0.01000    -0.02000     0.03000     0.00100     0.00200     0.00000\n"
         "     0.01100    -0.02100     0.03100     0.00000     0.00000     0.00000\n"},
        {"tabs and commas between the values, CR LF ends, one U-V-W row", 1,
         "tabbed ireso 1\r\nWAVE\t1.5406\t1.5444,0.5\r\nTHRG 5,\t0.05 , 120\r\n"
         "GEOM\tSYNC\t0.8\r\n! note\r\n# note\r\nPROF\t7\t0\t0\t0\r\n"
         "0.01\t-0.02\t0.03  0.001,0.002,0"},
        {"a repeat count, an exponent, then another pattern's section", -1,
         "two sections ireso -1\nASYM 2*0.015\nRKK 0.8\nWAVE 1.54E0 0 0\n"
         " 1e-2 -2e-2 3e-2 0.5 0 0\n 0.02 -0.03 0.04 0.6 0 0\nWAVE 2.0 0 0\n"
         " 9 9 9 9 9 9\n"},
        {"a first row then a line of no numbers", 2,
         "neutrons ireso 2\nJOBT NEUT\n 0.1 0.2 0.3 0 0 0\nWAVE 2.0 0 0\n"},
        {"a table, a point over two lines", 4,
         "table ireso 4\n!   Points\n   3\n 10 0.1 0.01\n 20 0.2\n 0.02 30,0.3,0.03\n"},
        {"time of flight, D2TOF of three items, END and another bank", 5,
         "bank ireso 5\nJOBT TOF\nTWOTH\t145.0\nTOFRG 2000 5 18000\nD2TOF 6500 -1.5 -3.5\n"
         "SIGMA 50 20 0\nGAMMA 0 2 0\nD2TOT 6500 -1.5 0.3 0.01\nALFBE 0 0.03 0.6 0.005\n"
         "ALFBT 1 2 3 4\nEND\nTWOTH 90\nSIGMA 1 1 1\n"},
        {"time of flight of one d-to-TOF constant", 6,
         "d ireso 6\n\nTWOTH 150.0\nD2TOF 6400.5\nNPROF 10\nLISTSIGGAM 2\n1 2 3 4 5 6\n"
         "SIGMA 4 5 6\n"},
        {"blank lines among the keywords, a tab before them, blanks past the 132nd column", 1,
         "blank ireso 1\n\n\tWAVE 1.5406 1.5444 0.5" + std::string(140, ' ') +
             "\n   \n\tGEOM sync 0.91\n" + "! " + std::string(140, 'n') +
             "\n 0.01 -0.02 0.03 0 0 0\n"},
        {"no-break spaces and a form feed where blanks part the words", 3,
         "nbsp ireso 3\nWAVE\xC2\xA0"
         "1.5406\xA0"
         "1.5444\f0.5\nGEOM\xC2\xA0psd\xC2\xA0"
         "13.5\n"
         " 0.1\xC2\xA0"
         "0.2 0.3 0 0 0\n"},
        {"a geometry word with letters after those it is known by, and no value", -1,
         "sync ireso -1\nGEOM SYNCHROTRON\nJOBT XRAYS\n 0.01 -0.02 0.03 0 0 0\n"},
        {"a geometry's word then a word", 1, "psd ireso 1\nGEOM psd detector\n 0.1 0 0 0 0 0\n"},
        {"a repeat in the table", 4, "table ireso 4\n\n 2\n 10 2*0.1 20,0.2 0.02\n"},
        {"a table with the headings of its columns after its count", 4,
         "table ireso 4\n!   Points\n   2\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n"
         "      10.0000       0.100000       0.010000\n      20.0000       0.200000       "
         "0.020000\n"},
        {"a list of no rows, then a key, and a line of no key", 5,
         "tof ireso 5\nLISTSIGGAM 0\nSIGMA 1 2 3\nBANK 2\nTWOTH 90\n"},
        // Both refuse at the same line.
        {"a damaged wavelength", 1, "bad ireso 1\n!\nWAVE 1.5406 1.5444x 0.5\n", ", line 3"},
        {"a number after the values", 1, "more ireso 1\nWAVE 1.5406 1.5444 0.5 0.3\n", ", line 2"},
        {"a decimal comma among three values", 1, "comma ireso 1\nTHRG 5 0,05 120\n", ", line 2"},
        {"a key without its values", 5, "tof ireso 5\nTWOTH 145\nSIGMA\n", ", line 3"},
        {"a job word of no job", 1, "job ireso 1\nJOBT X-ray\n", ", line 2"},
        {"a job word of another section", 5, "job ireso 5\nJOBT NEUT\n", ", line 2"},
        {"a job line of no word", 2, "job ireso 2\nJOBT\n", ", line 2"},
        {"a geometry word of no geometry", 1, "geom ireso 1\nGEOM Brag\n", ", line 2"},
        {"a geometry that takes no value, with one", 1, "geom ireso 1\nGEOM DEBY 0.5\n",
         ", line 2"},
        {"a geometry's value apart from its letters", 1, "geom ireso 1\nGEOM synchrotron 0.91\n",
         ", line 2"},
        {"a misspelt key", 1, "key ireso 1\nWAVW 1.5406 0 0\n", ", line 2"},
        {"a second U-V-W row of two values", 1, "rows ireso 1\n 0.1 0 0 0 0 0\n 0.1 0.2\n",
         ", line 3"},
        {"a value past the 132nd column", 1, "long ireso 1\nCTHM" + std::string(130, ' ') + "0.8\n",
         ", line 2"},
        {"a table whose decimal comma runs it past its count", 4,
         "table ireso 4\n 2\n 20.0 1,5 0.0\n 150.0 0.2 0.0\n", ", line 3"},
        {"a table's count below 0", 4, "table ireso 4\n -1\n", ", line 2"},
        {"a free list of a word", 5, "list ireso 5\nLISTALFBET 1\n 1 0.1 x\n", ", line 3"},
        {"a free list cut by the end of the file", 6, "list ireso 6\nLIST_SHIFT 2\n 1 3 2\n",
         ", line 3"},
        {"a list row of one value more", 5, "list ireso 5\nLIST_SIG_GAM_ALF_BET 1\n1 2 3 4 5 6\n",
         ", line 3"},
        {"a D2TOF line of four items", 5, "tof ireso 5\nD2TOF 6500 -1.5 -3.5 2\n", ", line 2"},
        {"a decimal comma", 1, "bad ireso 1\nCTHM 0,7998\n", ", line 2"},
        {"a U-V-W row of two of its six values", 1, "short ireso 1\nWAVE 1.5 0 0\n0.01 0.02\n",
         ", line 3"},
        {"a damaged word in the second row", 3,
         "row ireso 3\n 0.1 0.2 0.3 0 0 0\n 0.1 0.2 1e 0 0 0\n", ", line 3"},
        {"a wavelength of 0", 1, "zero ireso 1\nWAVE 1e-400 0 0\n 0 0 0 0 0 0\n", ", line 2"},
        {"a table short of points", 4, "table ireso 4\n 3\n 10 0.1 0.01\n 20 0.2 0.02\n",
         ", line 4"},
        {"a table of a point not a number", 4, "table ireso 4\n 2\n 10 0.1 0.01\n 20 0.2 abc\n",
         ", line 4"},
        {"a damaged time-of-flight value", 5, "tof ireso 5\nTWOTH 145\nSIGMA 1 2 3x\n", ", line 3"},
        {"a list row of five of its six values", 5,
         "list ireso 5\nLIST_SIG_GAM_ALF_BET_SHIFT 2\n1 2 3 4 5 6\n1 2 3 4 5\n", ", line 4"},
    };
    return cases;
}

TEST_F(Irf_Files, The_Template_Reads_A_File_As_The_Engine_Does) {
    // One start serves the whole table; Prepare brings the job back to its starting values before
    // each reading.
    Start({});
    for (const File_Case& c : Files()) {
        SCOPED_TRACE(c.what);
        Write_File("case.irf", c.text);
        const Reading shown = Template_Reading("case.irf", c.type);
        const Reading engine_read = Engine_Reading("case.irf", c.type);
        // An empty refused_at marks a file that both sides read, so the test is on its first
        // character.
        if (*c.refused_at) {
            // Only the line is compared with the engine, whose wording is its own. The template's
            // text must also begin with the file's name, which a result of 0 from find shows.
            EXPECT_EQ(line_of(engine_read.refusal), c.refused_at) << engine_read.refusal;
            EXPECT_EQ(line_of(shown.refusal), c.refused_at) << shown.refusal;
            EXPECT_EQ(shown.refusal.find("Error reading IRF File! " + std::string("case.irf")), 0u)
                << shown.refusal;
            continue;
        }
        // Each row on its own: a refusal where both read fails the row, not the table.
        EXPECT_EQ(engine_read.refusal, "");
        EXPECT_EQ(shown.refusal, "");
        if (engine_read.refusal.empty() && shown.refusal.empty()) {
            // The floats are compared exactly, without a tolerance: the dialog has to give back
            // the very number that the engine read.
            EXPECT_EQ(shown.values, engine_read.values);
        }
    }
}

// The template's own words for what it refuses, naming the file and the line, the dialog left as
// it was.
TEST_F(Irf_Files, What_The_Engine_Would_Take_Unseen_Is_Refused) {
    // Far more digits than a line may hold, so the refusal must come from the length of the line
    // and must not repeat its text, as the shorter refusals below do.
    const std::string digits(100000, '1');
    const struct {
        const char* what;
        std::string text;
        std::string refusal;  // after "Error reading IRF File! case.irf"
    } cases[] = {
        {"a wavelength of 100 000 digits", "long ireso 1\nWAVE 1." + digits + " 0 0\n",
         ", line 2: the line runs beyond the 132 characters of a line of a resolution file"},
        {"a WAVE line of one of its three values", "short ireso 1\nWAVE 1.5406\n",
         ", line 2: the WAVE line takes 3 numbers: WAVE 1.5406"},
        {"a PROF line without its shapes", "short ireso 1\nPROF 5\n",
         ", line 2: the PROF line takes 4 numbers: PROF 5"},
        {"a SIGMA line of a word", "tof ireso 5\nSIGMA 1 2 abc\n",
         ", line 2: the SIGMA line takes 3 numbers: SIGMA 1 2 abc"},
        {"a table's count of no integer", "table ireso 4\n 2.5\n",
         ", line 2: The word 2.5 is not an integer: 2.5"},
        // A type whose page the template has not: shown on no page, it would be saved as 6.
        {"a lookup table with asymmetry", "lookup ireso 8\n 1\n 10 0.1 0.01 0.02 0.03\n",
         ": the resolution type 8 is none of the types -1 to 6 that the template shows"},
    };
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("case.irf", c.text);
        // The whole text is compared here, not just the line. Type 0 only sets up the job, since a
        // refused file never reaches Shown; a file wrongly accepted gives an empty refusal and
        // fails.
        EXPECT_EQ(Template_Reading("case.irf", 0).refusal,
                  "Error reading IRF File! case.irf" + c.refusal);
    }
}

TEST_F(Irf_Files, A_File_That_Is_No_Text_Or_Empty_Is_Refused) {
    const struct {
        const char* what;
        std::string bytes;
        int line;  // 0: empty
    } cases[] = {
        {"bytes of a program",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0",
                     9) +
             "ireso 1\n",
         1},
        {"zeros", std::string(300, '\0'), 1},
        {"a text head, then bytes", "title ireso 1\nWAVE 1.5 0 0\n\x01\x02\x03\n", 3},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 3},
        {"empty", "", 0},
    };
    Start({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write_File("case.irf", c.bytes);
        const std::string refusal = Template_Reading("case.irf", 0).refusal;
        // An empty file has no line to name, so the refusal is the bare message with the file's
        // name.
        if (c.line == 0)
            EXPECT_EQ(refusal, "Error reading IRF File! case.irf");
        else
            EXPECT_EQ(refusal,
                      "The file case.irf is not a text file, as a resolution file is: "
                      "line " +
                          std::to_string(c.line) + " holds bytes that no text holds");
        // The message must not carry the file's control bytes into the box. The cast matters where
        // char is signed: a byte of 0x80 or more would be negative there and count as below 0x20.
        for (const char ch : refusal)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << int(ch);
    }
}

}  // namespace
