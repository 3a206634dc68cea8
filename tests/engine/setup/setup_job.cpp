/*
 * Fills the engine's global data model by hand with two ready jobs, so that tests of the run
 * set-up need no control file. Both functions write straight into the shared blocks for pattern 1
 * and phase 1, and they rely on Setup_Job::Prepare having reset those blocks and allocated the
 * arrays. Prepare also clears the file names, so a job has to be filled in after it and again
 * after each further call. Within a job the space group comes first, because the operator count
 * and, for silicon, the atom position are taken from it.
 */
#include "setup_job.h"

#include "crystal/cell_core.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_orbits.h"

namespace setup_test {

void Silicon_Job() {
    using namespace engine;
    // The copy lands in the current directory, which the fixture makes a scratch one, and the bare
    // name "si" below finds it there. Overwriting lets a test fill the job twice without an
    // exception from the copy.
    fs::copy_file(Files / "si.dat", "si.dat", fs::copy_options::overwrite_existing);
    auto& rc = Run_Controls;
    rc.Job_Title = "Silicon, Cu K-alpha, calculated pattern";
    rc.Cry = 0;
    rc.NCY = 5;
    rc.Zid = 1;
    rc.Opt_Flag = true;
    Dimensions.Number_of_Patterns = 1;

    auto& pb = Pattern_Block;
    Run_File_Names(1) = "si";
    Data_File_Extensions(1) = ".dat";
    pb.W_PAT(1) = 1.0f;
    pb.Pattern_Flags(1) = 1;
    pb.Job(1) = 0;
    pb.Npr(1) = 7;
    pb.Nba(1) = 0;
    pb.Nba_Sign(1) = 1;
    pb.Nex(1) = 1;
    pb.Excl_Low(1, 1) = 78.0f;
    pb.Excl_High(1, 1) = 180.0f;
    pb.Ins(1) = 0;
    pb.Ioc(1) = 0;
    pb.Prf(1) = 1;
    pb.AsyLim(1) = 10.0f;
    pb.Lambda(1, 1) = 1.54056f;
    // The second wavelength counts at half weight, so this is a doublet; the garnet job repeats
    // one wavelength and gives the second zero weight.
    pb.Lambda(2, 1) = 1.54439f;
    pb.Lambda_Weights(2, 1) = 0.5f;

    auto& g = Global_Params;
    g.Global_Param_Values(14, 1) = 112.0f;
    g.Global_Param_Values(15, 1) = -16.0f;
    // A code is ten times the parameter number plus one: 21 for number 2, 31 for number 3, and 11
    // for the scale, number 1. Codes and numbers have to be changed together.
    g.Global_Param_Codes(14, 1) = 21.0f;
    g.Global_Param_Codes(15, 1) = 31.0f;
    g.Global_Param_Numbers(14, 1) = 2;
    g.Global_Param_Numbers(15, 1) = 3;

    auto& pf = Phase_Flags;
    pf.Nph = 1;
    pf.Phase_Name(1) = "Silicon";
    pf.Nat(1) = 1;
    pf.Jbt(1) = 0;
    pf.Isy(1) = 0;
    pf.Space_Group_Symbol(1) = "F d -3 m";
    quarnel::Set_SpaceGroup("F d -3 m", pf.Phase_SpaceGroup(1));
    // Read from the group just set, so it must stay after Set_SpaceGroup.
    pf.Nsym(1) = pf.Phase_SpaceGroup(1).Num_Reduced_Ops;
    const float a = 5.4309f;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{a, a, a}}, quarnel::Vec3{{90.0f, 90.0f, 90.0f}},
                                pf.Phase_Cell(1));

    // Silicon on the 8-fold site, occupancy m/M.
    auto& aa = Atom_Arrays;
    aa.Atom_Label(1) = "Si";
    aa.Atom_Type(1) = "Si";
    aa.N_t(1) = 0;
    aa.Spc(1) = 1;
    const quarnel::Vec3 origin{{0.0f, 0.0f, 0.0f}};
    // The 8-fold site depends on the origin setting of the group. If the origin itself has
    // multiplicity 8 the atom goes there, otherwise to 1/8, 1/8, 1/8, so the job holds in either
    // setting.
    const float site =
        quarnel::Calc_Site_Multiplicity(origin, pf.Phase_SpaceGroup(1)) == 8 ? 0.0f : 0.125f;
    for (int k = 1; k <= 3; ++k) aa.xl(1, k) = site;
    aa.xl(1, 4) = 0.5f;
    // 8 positions out of the 192 of the general site, about 0.0417.
    aa.xl(1, 5) = 8.0f / 192.0f;

    pb.Phase_Contribution(1, 1) = 1;
    pb.Irf(1, 1) = 0;
    pb.Phase_Npr(1, 1) = 7;
    pb.Jtyp(1, 1) = 0;
    auto& pp = Phase_Pattern_Params;
    pp.Phase_Param_Values(1, 1, 1) = 1.5f;
    pp.Phase_Param_Codes(1, 1, 1) = 11.0f;
    pp.Phase_Param_Numbers(1, 1, 1) = 1;
    for (int k = 1; k <= 3; ++k) pb.Saved_Cell(1, k, 1) = a;
    for (int k = 4; k <= 6; ++k) pb.Saved_Cell(1, k, 1) = 90.0f;
    // For a cubic cell the three squared reciprocal edges are equal: 1 / 5.4309² is about 0.0339.
    // They must follow the cell edge if it is changed.
    for (int s = 6; s <= 8; ++s) pp.Phase_Param_Values(1, s, 1) = 1.0f / (a * a);

    rc.Num_Refined_Params = 3;
    // Names and VALX entries stand in the order of the parameter numbers given above, and the
    // values repeat those stored in the blocks: 1.5 for the scale, 112 and -16 for the background.
    Stand_Ins.names = {"Scale_ph1_pat1", "Bck_0_pat1", "Bck_1_pat1"};
    Parameter_Arrays.VALX(1) = 1.5f;
    Parameter_Arrays.VALX(2) = 112.0f;
    Parameter_Arrays.VALX(3) = -16.0f;
}

// The garnet job of the examples: constant-wavelength neutrons read from its GSAS file.
void Garnet_Job() {
    using namespace engine;
    auto& rc = Run_Controls;
    rc.Job_Title = "Y3(Fe,Al)5O12 garnet, D1A";
    rc.Cry = 0;
    rc.Opt_Flag = true;
    auto& pb = Pattern_Block;
    // The example is read where it lies, not copied. Its path is split into directory with stem
    // and an extension with its dot, because the data model keeps the two apart.
    const fs::path data = fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw";
    Run_File_Names(1) = (data.parent_path() / data.stem()).string();
    Data_File_Extensions(1) = data.extension().string();
    pb.W_PAT(1) = 1.0f;
    pb.Pattern_Flags(1) = 1;
    pb.Job(1) = 1;
    pb.Job_Ilo_Flag(1) = true;
    pb.Npr(1) = 7;
    pb.Ins(1) = 12;
    pb.Ioc(1) = 0;
    pb.Lambda(1, 1) = 1.909f;
    pb.Lambda(2, 1) = 1.909f;
    pb.Lambda_Weights(2, 1) = 0.0f;
    auto& pf = Phase_Flags;
    pf.Nph = 1;
    pf.Phase_Name(1) = "Garnet";
    // Must equal the number of rows in the atom table and the bound of the loop that copies them.
    pf.Nat(1) = 6;
    pf.Space_Group_Symbol(1) = "I a -3 d";
    quarnel::Set_SpaceGroup("I a -3 d", pf.Phase_SpaceGroup(1));
    pf.Nsym(1) = pf.Phase_SpaceGroup(1).Num_Reduced_Ops;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{12.19f, 12.19f, 12.19f}},
                                quarnel::Vec3{{90.0f, 90.0f, 90.0f}}, pf.Phase_Cell(1));
    // One row of the table below, in the order its initialisers are written.
    struct Atom {
        const char* label;
        const char* type;
        float x, y, z, occupancy;
    };
    // Occupancies m/M, shared between iron and aluminium on the two cation sites.
    const Atom atoms[] = {{"Y1", "Y", 0.125f, 0.0f, 0.25f, 24.0f / 96.0f},
                          {"Fe2", "Fe", 0.0f, 0.0f, 0.0f, 0.5f * 16.0f / 96.0f},
                          {"Al3", "Al", 0.0f, 0.0f, 0.0f, 0.5f * 16.0f / 96.0f},
                          {"Al4", "Al", 0.375f, 0.0f, 0.25f, 0.5f * 24.0f / 96.0f},
                          {"Fe5", "Fe", 0.375f, 0.0f, 0.25f, 0.5f * 24.0f / 96.0f},
                          {"O6", "O", -0.03f, 0.05f, 0.15f, 1.0f}};
    for (int i = 1; i <= 6; ++i) {
        // The table counts from zero, the data model from one.
        const Atom& a = atoms[i - 1];
        Atom_Arrays.Atom_Label(i) = a.label;
        Atom_Arrays.Atom_Type(i) = a.type;
        Atom_Arrays.xl(i, 1) = a.x;
        Atom_Arrays.xl(i, 2) = a.y;
        Atom_Arrays.xl(i, 3) = a.z;
        Atom_Arrays.xl(i, 4) = 0.79f;
        Atom_Arrays.xl(i, 5) = a.occupancy;
    }
    pb.Phase_Contribution(1, 1) = 1;
    pb.Phase_Npr(1, 1) = 7;
    pb.Jtyp(1, 1) = 1;
    for (int k = 1; k <= 3; ++k) pb.Saved_Cell(1, k, 1) = 12.19f;
    for (int k = 4; k <= 6; ++k) pb.Saved_Cell(1, k, 1) = 90.0f;
    Global_Params.Global_Param_Values(14, 1) = 400.0f;
}

}  // namespace setup_test
