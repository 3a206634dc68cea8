#include "engine/optimisation/search_files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

constexpr int Snl_Unit = 97, Qvs_Unit = 30;

}  // namespace

void Open_Structure_Frames(const std::string& name) {
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (rt::Open_Unit(Snl_Unit, name, o) != 0) {
        const std::string text = " The file " + name + " cannot be created";
        Show_Stop_Warning(text, 1);
        throw Run_Stop(text);
    }
}

void Write_Structure_Frames_Head(int pat, int ph) {
    if (!rt::Unit_Is_Open(Snl_Unit)) return;
    const auto& rc = Run_Controls;
    const auto& pf = Phase_Flags;
    rt::Write_Line(Snl_Unit, "   Marlinde Simulated Annealing for: " +
                                 std::string(quarnel::Trimmed(rc.Job_Title)));
    rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i4)", "NFRAMES ",
                                             static_cast<int>(std::min<long long>(
                                                 1LL * rc.NumTemps * rc.NCyclM, 9999))));
    std::string cell = "CELL ";
    (void)pat;
    const quarnel::Cell_Type& c = pf.Phase_Cell(ph);
    for (int k = 1; k <= 3; ++k) cell += rt::Format_Text("(f12.7)", c.Lengths(k));
    for (int k = 1; k <= 3; ++k) cell += rt::Format_Text("(f12.7)", c.Angles(k));
    rt::Write_Line(Snl_Unit, cell);
    const std::string lat = pf.Phase_SpaceGroup(ph).Lattice_Type;
    rt::Write_Line(Snl_Unit, "LATT " + (lat.empty() ? std::string("P") : lat.substr(0, 1)));
    const int jbt = std::abs(pf.Jbt(ph));
    if (jbt != 1 && jbt != 5) {
        rt::Write_Line(Snl_Unit, "Crystal Structure ");
        return;
    }
    rt::Write_Line(Snl_Unit, "Magnetic Structure ");
    int nk = pf.Nvk(ph);
    if (pf.Nvk_Sign(ph) == "Y") nk /= 2;
    auto vector_line = [&](int i, int v) {
        rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i1,a,3f9.5)", "Vk_", i, " ",
                                                 pf.Kvec_Values(ph, 1, v),
                                                 pf.Kvec_Values(ph, 2, v),
                                                 pf.Kvec_Values(ph, 3, v)));
    };
    if (jbt == 5 && Pattern_Block.Irf(ph, pat) == 0) {
        rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i3)", "VECK ", nk + 1));
        rt::Write_Line(Snl_Unit, "Vk_1    0.00000  0.00000  0.00000");
        vector_line(2, 1);
        return;
    }
    rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i3)", "VECK ", nk));
    for (int i = 1; i <= nk; ++i) vector_line(i, i);
}

void Write_Orbit_Frame(int ph, int offset, int unit) {
    rt::Write_Line(unit, "   ");
    const auto& g = Phase_Flags.Phase_SpaceGroup(ph);
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(ph); ++a) {
        const quarnel::Vec3 X{{Atom_Arrays.xl(a, 1), Atom_Arrays.xl(a, 2), Atom_Arrays.xl(a, 3)}};
        int mult = 0;
        quarnel::Array<quarnel::Vec3, 1> orbit(192);
        quarnel::Generate_Orbit(X, g, mult, orbit);
        const std::string label =
            Orbit_Frame_Labels ? quarnel::Padded(quarnel::Padded(Atom_Arrays.Atom_Type(a), 4) + "  " +
                                                     quarnel::Padded(Atom_Arrays.Atom_Label(a), 6),
                                                 16)
                               : std::string(16, ' ');
        for (int k = 1; k <= mult; ++k)
            rt::Write_Line(unit, rt::Format_Text("(3f14.8,10x,a)", orbit(k)(1), orbit(k)(2),
                                                 orbit(k)(3), label));
    }
    Orbit_Frame_Labels = false;
}

void Write_Structure_Frame(int pat, int ph, int offset) {
    (void)pat;
    if (!rt::Unit_Is_Open(Snl_Unit)) return;
    const int jbt = Phase_Flags.Jbt(ph);
    if (jbt == 0 || jbt == 4) Write_Orbit_Frame(ph, offset, Snl_Unit);
    // The atom frames of magnetic phases are not written by this build.
}

void Close_Structure_Frames() {
    if (rt::Unit_Is_Open(Snl_Unit)) rt::Close_Unit(Snl_Unit);
}

void Write_Running_Structure(int pat, int ph, int offset) {
    (void)pat;
    (void)ph;
    (void)offset;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (rt::Open_Unit(Qvs_Unit, "simann.qvs", o) != 0) return;
    // JOIN Write_QVS_File: phases of kinds 0 and 4 (option -1), 1 and 5 (option 0) and 10
    // (option -10) are written by the structure-viewer writer of the end-of-run output, which
    // this file calls here once it is part of the engine. Until then the file stays empty for
    // them.
    rt::Close_Unit(Qvs_Unit);
}

}  // namespace engine
