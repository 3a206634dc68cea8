#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace engine {

using namespace phase_reading;

namespace {

namespace rt = quarnel::runtime;

// 1800 phase slots less the 97 ordinary ones.
constexpr int Max_Amplitudes = MPAR - 97;
// Integers of the A_MODES record after the count.
constexpr int Max_Amplitude_Flags_Read = 100;

// The V_MODES record and the table of polarisation vectors; false on an error.
bool Read_Polarisation_Vectors(int n, bool first_mode_phase) {
    std::string keyword;
    int count = 0;
    if (!Read_Record("7i", keyword, count)) return false;
    Phase_Flags.N_Vector_Modes(n) = count;
    if (count < 1) {
        Set_Error(100, " Number of vector modes equal to ZERO ! ");
        return false;
    }
    auto& m = Mode_Arrays;
    if (first_mode_phase) {
        // The table has the rows of the first mode phase of the job and one column per phase.
        const int columns = std::max(Phase_Flags.Nph, n);
        m.Mode_Nm.release();
        m.Mode_Atm.release();
        m.Mode_Irrep.release();
        m.Mode_Coeff.release();
        m.Mode_V.release();
        if (!m.Mode_Nm.allocate({count, columns}) || !m.Mode_Atm.allocate({count, columns}) ||
            !m.Mode_Irrep.allocate({count, columns}) || !m.Mode_Coeff.allocate({count, columns}) ||
            !m.Mode_V.allocate({3, count, columns})) {
            Set_Error(100, " Allocation problem: no room for the table of polarisation vectors");
            return false;
        }
    } else if (!m.Mode_Nm.is_allocated() || count > m.Mode_Nm.extent(1) ||
               n > m.Mode_Nm.extent(2)) {
        Set_Error(100,
                  " Allocation problem: The first phase must have the highest number of modes! ",
                  " Change the order of phases in order to have N_vector_modes(Phase-1) > "
                  "N_vector_modes(Phase-n) ");
        return false;
    }
    for (int k = 1; k <= count; ++k) {
        if (!Next_Line("i6cffff")) {
            Add_Message_Line(
                " Is the number of given polarisation vectors correct? Reading pol.vec. # " +
                rt::Format_Text("(i6)", k));
            return false;
        }
        // A value that cannot be converted ends this record; the fields before it stay.
        if (!Read_Line_Items(m.Mode_Nm(k, n), m.Mode_Atm(k, n), m.Mode_Irrep(k, n),
                             m.Mode_V(1, k, n), m.Mode_V(2, k, n), m.Mode_V(3, k, n),
                             m.Mode_Coeff(k, n))) {
            quarnel::FindFMT_Error_Code = 0;
            quarnel::FindFMT_Messages.nlines = 0;
        }
    }
    // The structure factor, the atom update and the set-up read the vectors as records; they
    // get the same table, shaped like the reader's.
    if (first_mode_phase || Mode_Table.extent(1) != m.Mode_Nm.extent(1) ||
        Mode_Table.extent(2) != m.Mode_Nm.extent(2))
        Mode_Table.resize(m.Mode_Nm.extent(1), m.Mode_Nm.extent(2));
    for (int k = 1; k <= count; ++k)
        Mode_Table(k, n) = Symmetry_Mode_Record{
            m.Mode_Nm(k, n), m.Mode_Atm(k, n), m.Mode_Irrep(k, n), m.Mode_Coeff(k, n),
            quarnel::Vec3{{m.Mode_V(1, k, n), m.Mode_V(2, k, n), m.Mode_V(3, k, n)}}};
    return true;
}

// The A_MODES record: the number of amplitudes and the flags that select the refined ones.
bool Read_Amplitude_Flags(int n) {
    std::string keyword;
    std::array<int, 1 + Max_Amplitude_Flags_Read> raw{};
    if (!Read_Record("7" + std::string(raw.size(), 'i'), keyword, std::span<int>(raw)))
        return false;
    const int amplitudes = raw[0];
    Phase_Flags.N_Amplitudes(n) = amplitudes;
    auto flag = [n](int j) -> std::int32_t& { return Phase_Flags.Amplitude_Flags(n, j); };
    for (int j = 1; j <= NATS; ++j) flag(j) = 0;
    const int m = std::min(std::max(amplitudes, 0), Max_Amplitude_Flags_Read);
    for (int j = 1; j <= m; ++j) flag(j) = raw[j];
    // Flags exist for the first NATS amplitudes only.
    const int flagged = std::min(amplitudes, NATS);
    bool all_zero = true;
    for (int j = 1; j <= NATS && all_zero; ++j) all_zero = flag(j) == 0;
    if (all_zero) flag(1) = -3;
    const int f1 = flag(1);
    auto set_all = [&](int value) {
        for (int j = 1; j <= flagged; ++j) flag(j) = value;
    };
    if (std::abs(f1) <= 2) {
        return true;
    } else if (f1 == amplitudes) {
        set_all(1);
    } else if (f1 == -amplitudes) {
        set_all(0);
    } else if (f1 == -3) {
        set_all(-1);
    } else {
        set_all(-1);
        // The f1 numbers after f1 name amplitudes: positive ones refined, negative ones fixed.
        for (int j = 2; j <= std::min(f1 + 1, m); ++j) {
            const int e = raw[j];
            if (e > 0 && e <= flagged) flag(e) = 1;
            if (e < 0 && -e <= flagged) flag(-e) = 0;
        }
    }
    return true;
}

// The optional "Max_Amplitude" line, read as it stands (comment lines are not skipped).
void Read_Amplitude_Bound(int n) {
    std::string line;
    if (!Read_Plain_Line(line)) {
        Phase_Flags.Max_Amplitude_Given(n) = false;
        return;
    }
    line = quarnel::Fixed_Text(line, 80);
    const std::string lower = quarnel::Lower_Case(line);
    const std::size_t at = lower.find("max_amplitude");
    if (at == std::string::npos) {
        Phase_Flags.Max_Amplitude_Given(n) = false;
        Give_Back_Line();
        return;
    }
    float bound = 0.0f;
    const std::string_view rest = std::string_view(line).substr(at + 13);
    if (zid::Refused_List_Words(rest, "f", line)) return;
    Phase_Flags.Max_Amplitude(n) = rt::Read_List(rest, bound) == 0 ? bound : 2.0f;
    zid::Name_Untaken_List_Values(rest, 1, quarnel::FindFMT_Line_Number);
    Phase_Flags.Max_Amplitude_Given(n) = true;
}

}  // namespace

void Read_Symmetry_Mode_Records(int n) {
    const bool first_mode_phase = !Run_Controls.Symmetry_Mode_Switch || n == 1;
    Run_Controls.Symmetry_Mode_Switch = true;
    if (!Read_Polarisation_Vectors(n, first_mode_phase)) return;
    if (!Read_Amplitude_Flags(n)) return;
    const int amplitudes = Phase_Flags.N_Amplitudes(n);
    Phase_Flags.Furth(n) = amplitudes;
    Read_Amplitude_Bound(n);
    if (Failed()) return;
    for (int j = 1; j <= amplitudes; ++j) {
        std::string name;
        float value = 0.0f, code = 0.0f;
        if (!Next_Line("eff")) {
            Add_Message_Line(" Is the number of given amplitudes correct? Reading amplitude # " +
                             rt::Format_Text("(i6)", j));
            return;
        }
        if (j > Max_Amplitudes) {
            Set_Error(100, " Too many amplitudes ! Maximum number: " +
                               rt::Format_Text("(i6)", Max_Amplitudes));
            return;
        }
        if (!Read_Line_Items(name, value, code) || Code_Refused(code)) return;
        quarnel::Set_Text(Phase_Flags.Phase_Param_Names(n, 97 + j), name, 14);
        Phase_Pattern_Params.Phase_Param_Values(n, Amplitude_Slot(j), 1) = value;
        Phase_Pattern_Params.Phase_Param_Codes(n, Amplitude_Slot(j), 1) = code;
    }
    // A negative count would move the special reflections into the ordinary slots.
    Phase_Flags.Last_Phase_Slot(n) = 97 + std::max(amplitudes, 0);
}

}  // namespace engine
