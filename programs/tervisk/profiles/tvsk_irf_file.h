#pragma once
// The workbench's own reader of instrumental resolution files, for the starting values of the
// fitting dialogs: the keyword lines it knows by their first five characters, and lines of
// bare numbers collected in two small tables.

#include <array>
#include <string>

namespace tervisk {

// The found flags, in this order.
enum IRF_Flag {
    IRF_JOBT, IRF_PROF, IRF_GEOM, IRF_THRG, IRF_SIX, IRF_WAVE, IRF_CTHM, IRF_RKK, IRF_ASYM,
    IRF_TOFRG, IRF_SIGMA, IRF_D2TOT, IRF_ALFBE, IRF_ALFBT, IRF_TWOTH, IRF_D2TOF, IRF_GAMMA,
    IRF_Flag_Count
};

struct IRF_Record {
    std::array<int, IRF_Flag_Count> Found{};
    std::string Title;
    int IRESO = 0, Job_Type = 0, Prof_Code = 0, Geom_Code = 0, Single_Value = 0, Six_Count = 0;
    int Three_Count = 0;
    float Geom_Value = 0, Cthm = 0, Rkk = 0, Twoth = 0;
    std::array<float, 2> Asym{}, D2tof{};
    std::array<float, 3> Prof_Params{}, Range{}, Sigma{}, Gamma{};
    std::array<float, 6> Wave{};
    std::array<float, 4> D2tot{}, Alfbe{}, Alfbt{};
    std::array<std::array<float, 6>, 2> Six_Table{};
    std::array<std::array<float, 3>, 60> Three_Table{};
};
IRF_Record& IRF_Data();

// error 0 on success, 1 (after the message) when the file cannot be opened or its first line
// read. A name without "." gets ".irf".
void Load_IRF_File(const std::string& name, int& error);

}  // namespace tervisk
