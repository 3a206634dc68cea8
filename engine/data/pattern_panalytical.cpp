/*
 * Passes the pattern module's readers for these four formats to Read_By_Library, which runs them
 * under the engine's rules and handles their warnings and refusals.
 */
#include "engine/data/pattern_panalytical.h"

#include "engine/data/pattern_common.h"
#include "patterns/pattern_reading.h"

namespace engine {

using pattern_io::Read_By_Library;

void Read_JCP_Data(int n) {
    Read_By_Library(n, quarnel::Read_JCAMP_Pattern);
}

void Read_UDF_Data(int n) {
    Read_By_Library(n, quarnel::Read_UDF_Pattern);
}

void Read_Xcelerator_CSV_Data(int n) {
    Read_By_Library(n, quarnel::Read_CSV_Pattern);
}

void Read_XRDML_Data(int n) {
    Read_By_Library(n, quarnel::Read_XRDML_Pattern);
}

}  // namespace engine
