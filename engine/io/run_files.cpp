#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

void Report_Open_Error(int unit) {
    const std::string text =
        " => Error opening file: " + std::string(quarnel::Trimmed(Current_File_Name)) +
        " Unit:" + quarnel::runtime::Format_Text("(i2)", unit);
    quarnel::Set_Text(Engine_Error_Text, text, Engine_Error_Text_Length);
    Engine_Error = true;
}

void Stop_Not_Available(std::string_view what) {
    Show_Stop_Warning(" " + std::string(what) + " is not available in this build of the engine", 1);
    std::abort();  // Show_Stop_Warning with a stop flag does not return
}

void Get_Int_Format(int n, std::string& format, int* digits) {
    int k = 9;
    if (n >= 1 && n <= 99999999) {
        k = 1;
        for (int m = n; m >= 10; m /= 10) ++k;
    }
    format = "(a,i" + std::to_string(k) + ")";
    if (digits) *digits = k;
}

}  // namespace engine
