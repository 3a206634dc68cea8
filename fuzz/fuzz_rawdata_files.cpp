// The raw-data module's readers on one file: the input as a numor read by every instrument's
// reader (and summed where a powder numor came out), as the current-instrument file and as the
// calibration file of each of the four instruments.
#include <cstddef>
#include <cstdint>

#include "fuzz_support.h"
#include "patterns/diffraction_patterns.h"
#include "rawdata/current_instrument.h"
#include "rawdata/detector_calibration.h"
#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_sums.h"
#include "rawdata/sxtal_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch_Directory scratch;
    fuzz::Write_File("000001", fuzz::Text(data, size));
    for (const char* instrument : {"K7R", "M3T", "P6V", "S9", "X52"}) {
        quarnel::Powder_Numor_List list(1);
        quarnel::Load_Powder_Numor("000001", instrument, list(1));
        if (quarnel::Instrm_Data_Error) continue;
        quarnel::Diffraction_Pattern pattern;
        quarnel::Sum_Active_Numors(list, 1, quarnel::Array<bool, 1>{true}, pattern);
    }
    quarnel::Numor_Lists_Record lists;
    quarnel::Read_Numor_Lists_X52("000001", lists);
    for (const char* instrument : {"W7", "H63", "Z37", "J26"}) {
        quarnel::Sxtal_Numor_Record record;
        quarnel::Load_Sxtal_Numor("000001", instrument, record);
    }
    quarnel::Clear_Instrm_Data_Error();
    quarnel::Read_Current_Instrm("000001");
    quarnel::Detector_Calibration_Record calibration;
    for (const char* instrument : {"K7R", "P6V", "S9", "X52"})
        quarnel::Load_Detector_Calibration("000001", instrument, calibration);
    quarnel::runtime::Close_All_Units();
    return 0;
}
