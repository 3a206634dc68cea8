// The state the engine's readers of data and resolution files start from: the run-time arrays
// of a few patterns, the per-pattern tables at their defaults and the readers' own state reset.
// Free of any test framework, so that the fuzz targets of the readers use it too.
#pragma once

#include "engine/data/pattern_reader.h"
#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"

namespace reader_test {

// A job of `patterns` patterns whose columns hold `max_point` points; every unit is closed.
inline void Reset_Reader_State(int patterns, int max_point) {
    using namespace engine;
    quarnel::runtime::Close_All_Units();
    Deallocate_Refinement_Arrays();
    Dimensions = {patterns, max_point, 20, 10, 10};
    Allocate_Refinement_Arrays();
    for (const Fixed_Block* b : {static_cast<const Fixed_Block*>(&Pattern_Block),
                                 static_cast<const Fixed_Block*>(&Instrument_Resolution)})
        for (Fixed_Member* m : b->members()) m->reset();
    Run_Controls.YMAX.reset();
    Run_Controls.Rpa = 0;
    Phase_Flags.Nph = 1;
    for (int i = 1; i <= Max_File_Patterns; ++i) {
        Run_File_Names(i).clear();
        Data_File_Extensions(i).clear();
        Resolution_File_Names(i).clear();
    }
    Engine_Error = false;
    Engine_Error_Text.clear();
    Irf_Unit_Open = false;
    Irf_Title.clear();
    Reset_Pattern_Reader();
}

}  // namespace reader_test
