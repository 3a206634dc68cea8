#include "engine/setup/run_setup.h"

#include <cstdlib>
#include <string>

#include "engine/control/codes.h"
#include "engine/data/integrated_file.h"
#include "engine/data/set_reflections.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/setup/param_names.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"
#include "scattering/scattering_tables_dispersion.h"
#include "scattering/scattering_tables_elements.h"
#include "scattering/scattering_tables_magnetic.h"
#include "scattering/scattering_tables_xray.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

int npatt() {
    return Dimensions.Number_of_Patterns;
}

bool any_calculated_pattern() {
    for (int p = 1; p <= npatt(); ++p)
        if (std::abs(Pattern_Block.Job(p)) >= 2) return true;
    return false;
}

void load_tables() {
    quarnel::Load_Element_Table();
    quarnel::Load_Dispersion_Table();
    quarnel::Load_Xray_Factor_Table();
    quarnel::Load_Magnetic_Factor_Tables();
}

void free_tables() {
    quarnel::Free_Element_Table();
    quarnel::Free_Dispersion_Table();
    quarnel::Free_Magnetic_Factor_Tables();
    quarnel::Free_Xray_Factor_Table();
}

void pattern_conditions() {
    Write_Data_File_Lines();
    Write_Title_Line();
    for (int p = 1; p <= npatt(); ++p) Write_Pattern_Conditions(p);
    if (std::abs(Run_Controls.Cry) == 2) Report_Search_Count();
    if (Run_Controls.NLI > 0) Write_Linear_Restraints();
    if (std::abs(Run_Controls.Cry) == 3) Report_Search_Count();
}

void pattern_data() {
    const auto& pb = Pattern_Block;
    for (int p = 1; p <= npatt(); ++p)
        if (!pb.Int_Flag(p) || pb.Uni(p) == 10) Write_Pattern_Data_Section(p);
    for (int p = 1; p <= npatt(); ++p)
        if (!pb.Int_Flag(p)) Read_Background_Profiles(p);
    for (int p = 1; p <= npatt(); ++p)
        if (!pb.Int_Flag(p)) Set_Up_Background(p);
    Set_Dispersion_Wavelength_Index();
}

// The name of the parameter whose code could not be decoded, as a last line of the message.
void Name_Failed_Code_Item() {
    using Kind = Code_Item_Place::Kind;
    const Code_Item_Place& f = Failed_Code_Item;
    std::string name;
    switch (f.kind) {
        case Kind::Atom:
            Get_Atom_Param_Name(f.atom, f.slot, f.phase, name, Param_List_Name_Length);
            break;
        case Kind::Vector:
            Get_PVK_Param_Name(f.phase, f.index, f.slot, name, Param_List_Name_Length);
            break;
        case Kind::Domain:
            Get_MagDom_Param_Name(f.phase, f.slot, f.index, name, Param_List_Name_Length);
            break;
        case Kind::Profile:
            Get_Phase_Param_Name(f.phase, f.slot, f.pattern, name, Param_List_Name_Length);
            break;
        case Kind::Global:
            Get_Pattern_Param_Name(f.slot, f.pattern, name, Param_List_Name_Length);
            break;
        case Kind::None:
            return;
    }
    auto& m = quarnel::FindFMT_Messages;
    if (name.empty() || m.nlines >= 5) return;
    m.lines(++m.nlines) = "    The code is that of the parameter " + name;
}

}  // namespace

void Set_Up_Run() {
    auto& rc = Run_Controls;
    Reset_Condition_State();
    Reset_Integrated_Data();
    Reset_Laue_Sets();
    load_tables();
    Decode_Codewords();
    // A code beyond the parameter tables: the readers after this point reset the error code,
    // and the parameter would drop out of the refinement without a word.
    if (quarnel::FindFMT_Error_Code > 0) {
        Name_Failed_Code_Item();
        return;
    }
    Copy_Atom_Codes();

    pattern_conditions();
    Open_Side_Files();
    Write_Side_File_Headers();
    Write_Run_Options();
    pattern_data();
    for (int f = 1; f <= Phase_Flags.Nph; ++f) Write_Phase_Section(f);
    bool sets = false;
    for (int p = 1; p <= NPATT; ++p) sets = sets || Pattern_Block.Uni(p) == 10;
    if (sets) Setup_Set_Reflections();

    Decode_Codewords();
    if (quarnel::FindFMT_Error_Code > 0) {
        Write_Message(" => W A R N I N G : error after modifying codes! ");
        return;
    }
    Flag_Phases_Without_Codes();
    // A calculated pattern of such a phase is merely flat; a refinement of it cannot start.
    if (!any_calculated_pattern()) Refuse_Phases_Without_Scattering();
    // A group or a molecule that cannot be built is refused now, with its atom's line, while
    // the run's files are still held: the cycles would stop on it with the listing made.
    Check_Rigid_Group_Setup();
    Report_Limits_And_Names();
    Check_Energy_Profile_Codes();
    if (any_calculated_pattern()) return;
    Check_Normal_Matrix_And_Counts();
    if (rc.Sym == 1) rt::Close_Unit(Symmetry_File);
    free_tables();
    Select_Calculation_Modes();
}

void Remake_Reflection_Lists() {
    load_tables();
    for (int f = 1; f <= Phase_Flags.Nph; ++f) Set_Up_Phase_Scattering(f);
    free_tables();
}

}  // namespace engine
