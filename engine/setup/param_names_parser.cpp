/*
 * Turns a parameter name back into the numbers that address its value, and builds the list of a
 * job's names. Parse_Param_Name looks for the markers _pat and _ph, hands the name to one of four
 * parsers and checks the key they fill against the job's sizes. The parsers match the start of the
 * name against stem tables and read the numbers beside the markers. Build_Param_Name_List goes the
 * other way: it sizes Param_Name_List from the counts of phases, patterns and atoms, then fills it
 * through the name builders. Both need the job's dimensions and flags to be set first.
 */
#include <cstdlib>
#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <string_view>

#include "engine/setup/param_names.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace engine {

namespace {

// The opening text of a name and its slot. Stems may share a slot, because the builders choose the
// stem by the kind of pattern or phase: slot 2 is SyCos or Dtt1.
struct Stem {
    std::string_view text;
    int slot;
};

// The stems the parser knows, as the builders write them; compared in upper case.
constexpr std::array<Stem, 17> Pattern_Stems = {{
    {"Zero", 1},
    {"SyCos", 2},
    {"Dtt1", 2},
    {"SySin", 3},
    {"Dtt2", 3},
    {"Ztherm", 4},
    {"Dtt1t", 5},
    {"Dtt2t", 6},
    {"Xcross", 7},
    {"Wcross", 8},
    {"Lambda", 9},
    {"TOF_2Theta", 9},
    {"P0_mabs", 10},
    {"Cp_mabs", 11},
    {"Tau_mabs", 12},
    {"Lambda_rat", 13},
    {"Bck_", 14},
}};

// One slot carries different quantities by phase kind: slot 6 is C1_, Rx_, Rmom_ or Mr_. The slot
// 18 of FF is only the base to which Parse_Atom_Name adds the coefficient number.
constexpr std::array<Stem, 48> Atom_Stems = {{
    {"X_", 1},      {"Y_", 2},      {"Z_", 3},      {"Biso_", 4},   {"Occ_", 5},    {"C1_", 6},
    {"Rx_", 6},     {"Rmom_", 6},   {"Mr_", 6},     {"C2_", 7},     {"Ry_", 7},     {"RPhi_", 7},
    {"ThRGB_", 7},  {"Mi_", 7},     {"C3_", 8},     {"Rz_", 8},     {"RThet_", 8},  {"PhRGB_", 8},
    {"HChi_", 8},   {"C4_", 9},     {"Ix_", 9},     {"Imon_", 9},   {"Dm_In_", 9},  {"HPhi_", 9},
    {"C5_", 10},    {"Iy_", 10},    {"IPhi_", 10},  {"TheIn_", 10}, {"HThet_", 10}, {"C6_", 11},
    {"Iz_", 11},    {"IThet_", 11}, {"PhiIn_", 11}, {"Mphas_", 12}, {"X_RGB_", 12}, {"C7_", 13},
    {"bet11_", 13}, {"Y_RGB_", 13}, {"C8_", 14},    {"bet22_", 14}, {"Z_RGB_", 14}, {"C9_", 15},
    {"bet33_", 15}, {"ChRGB_", 15}, {"bet12_", 16}, {"bet13_", 17}, {"bet23_", 18}, {"FF", 18},
}};

// A stem may be the start of another, as Scale is of Scale1 and Scale10. Match_Stem settles which
// one applies, so the order of the entries does not matter.
constexpr std::array<Stem, 134> Phase_Stems = {{
    {"Scale1", 1},    {"Scale", 1},     {"Scale2", 2},     {"Bover", 2},     {"Scale3", 3},
    {"Sig-2", 3},     {"U-left", 3},    {"U-cagl", 3},     {"Scale4", 4},    {"Sig-1", 4},
    {"V-left", 4},    {"V-cagl", 4},    {"Scale5", 5},     {"Sig-0", 5},     {"W-left", 5},
    {"W-cagl", 5},    {"Cell_A", 6},    {"Cell_B", 7},     {"Cell_C", 8},    {"Cell_D", 9},
    {"Cell_E", 10},   {"Cell_F", 11},   {"Scale6", 12},    {"Or1", 12},      {"Ext1", 13},
    {"Or2", 13},      {"Ext2", 14},     {"Alpha0", 14},    {"Asym1", 14},    {"Ext3", 15},
    {"XTOF", 15},     {"X-left", 15},   {"X-tan", 15},     {"Ext4", 16},     {"YTOF", 16},
    {"Y-left", 16},   {"Y-cos", 16},    {"Ext5", 17},      {"ExtTOF", 17},   {"EtaPV", 17},
    {"MPears", 17},   {"Ext6", 18},     {"Strain1", 18},   {"Ext7", 19},     {"Strain2", 19},
    {"Strain3", 20},  {"Strain4", 21},  {"Strain5", 22},   {"Strain6", 23},  {"Strain7", 24},
    {"Strain8", 25},  {"Strain9", 26},  {"Strain10", 27},  {"Strain11", 28}, {"Strain12", 29},
    {"Strain13", 30}, {"Strain14", 31}, {"Strain15", 32},  {"Scale7", 20},   {"Scale8", 21},
    {"Scale9", 22},   {"Scale10", 23},  {"Scale11", 24},   {"Scale12", 25},  {"Scale13", 26},
    {"Scale14", 27},  {"Scale15", 28},  {"Scale16", 29},   {"Scale17", 30},  {"Scale18", 31},
    {"Scale19", 32},  {"LorStr", 33},   {"Scale20", 33},   {"Z1", 34},       {"G-Size", 34},
    {"Scale21", 34},  {"Beta0", 35},    {"Asym2", 35},     {"Alpha1", 36},   {"Asym3", 36},
    {"Scale22", 36},  {"Beta1", 37},    {"Asym4", 37},     {"Scale23", 37},  {"Shift1", 38},
    {"Scale24", 38},  {"Shift2", 39},   {"Shift3", 40},    {"TOF_Abs1", 41}, {"SL_asym", 41},
    {"Shp1", 41},     {"TOF_Abs2", 42}, {"DL_asym", 42},   {"Shp2", 42},     {"U-Lam2", 43},
    {"V-Lam2", 44},   {"W-Lam2", 45},   {"Gam-2", 46},     {"U-Rght", 46},   {"Gam-1", 47},
    {"V-Rght", 47},   {"Gam-0", 48},    {"W-Rght", 48},    {"LStr", 49},     {"EtaRght0", 49},
    {"LSiz", 50},     {"X-Rght", 50},   {"Z0", 51},        {"L-Size", 51},   {"Size1", 51},
    {"Size2", 52},    {"Size3", 53},    {"Size4", 54},     {"Size5", 55},    {"Size6", 56},
    {"Size7", 57},    {"Size8", 58},    {"Size9", 59},     {"Alph0t", 60},   {"Beta0t", 61},
    {"Alph1t", 62},   {"Beta1t", 63},   {"D2_Shf", 64},    {"Shf", 64},      {"D4_Shf", 70},
    {"PO_MDol_", 85}, {"PO_Frac_", 86}, {"phZero", 95},    {"phSyCos", 96},  {"phSySin", 97},
    {"DHG2_ref", 98}, {"DHLo_ref", 99}, {"Shft_ref", 100}, {"Shape1", 17},
}};

// The slot of the longest stem that begins the upper-case name, 0 when none does; the stem
// found goes to `found`.
template <std::size_t N>
int Match_Stem(const std::array<Stem, N>& table, std::string_view upper_name,
               std::string_view* found = nullptr) {
    int slot = 0;
    std::size_t longest = 0;
    for (const Stem& s : table) {
        const std::string stem = quarnel::Upper_Case(s.text);
        // The longest stem must win: Scale10_ph1_pat1 also begins with Scale and Scale1, but only
        // Scale10 gives slot 23.
        if (stem.size() > longest && upper_name.substr(0, stem.size()) == stem) {
            longest = stem.size();
            slot = s.slot;
            if (found) *found = s.text;
        }
    }
    return slot;
}

// A number field of the name: the characters from `from` up to (not including) `to`, read
// free-format. Fields that do not exist read as empty and fail.
int Read_Field(std::string_view name, std::size_t from, std::size_t to, int& value) {
    value = 0;
    if (from == std::string_view::npos || from > name.size()) return quarnel::runtime::IO_End;
    to = std::min(to, name.size());
    if (to <= from) return quarnel::runtime::IO_End;
    int v = 0;
    const int status = quarnel::runtime::Read_List(name.substr(from, to - from), v);
    // A failed read leaves 0, which the range tests for phases, patterns and vectors refuse.
    if (status == 0) value = v;
    return status;
}

constexpr std::size_t npos = std::string_view::npos;

// The place `skip` characters after a text found at `at`; npos when it was not found.
std::size_t After(std::string_view, std::size_t at, std::size_t skip) {
    return at == npos ? npos : at + skip;
}

// Phases count from 1 and must lie within both the job and the limit NPHT, since tables are
// indexed with the number after this test.
bool In_Job_Phase(int phase) {
    return phase >= 1 && phase <= std::min(Phase_Flags.Nph, NPHT);
}
bool In_Job_Pattern(int pattern) {
    return pattern >= 1 && pattern <= std::min(Dimensions.Number_of_Patterns, NPATT);
}

// Atoms of all phases are numbered in one run, so this sum is the offset of the phase: with 3 and
// 5 atoms in the first two phases, the atoms of phase 3 start at 9.
int Atoms_Before(int phase) {
    int n = 0;
    for (int q = 1; q < phase; ++q) n += std::max(Phase_Flags.Nat(q), 0);
    return n;
}

// Profile parameters of a phase in a pattern (the name holds "_ph" and "_pat").
bool Parse_Phase_Name(std::string_view name, std::string_view upper, std::size_t ph,
                      std::size_t pat, Param_Name_Key& key, int& status) {
    // The steps of 3 and 4 pass over the markers: in Scale_ph2_pat1 the phase field is the 2
    // between them. The status kept is that of the pattern; a phase that cannot be read stays 0
    // and is caught by In_Job_Phase.
    key.kind = 3;
    status = Read_Field(name, ph + 3, pat, key.phase);
    status = Read_Field(name, pat + 4, npos, key.pattern);
    const bool in_job = In_Job_Phase(key.phase) && In_Job_Pattern(key.pattern);
    // Special reflections must be tried before the stem table, which also holds DHG2_ref and would
    // give 98 whatever the reflection number.
    if (in_job && Pattern_Block.Nsp_Ref(key.phase, key.pattern) != 0) {
        static constexpr std::string_view stems[] = {"DHG2_REF", "DHLO_REF", "SHFT_REF", "DUS1_REF",
                                                     "DYG2_REF"};
        for (int j = 1; j <= 5; ++j) {
            if (upper.substr(0, 8) != stems[j - 1]) continue;
            int n = 0;
            if (Read_Field(name, 8, name.find('_', 8), n) != 0) return false;
            int before = 0;
            for (int q = 1; q < key.phase; ++q)
                before += std::max(Pattern_Block.Nsp_Ref(q, key.pattern), 0);
            // This inverts the numbering of Get_Phase_Param_Name. With a last slot of 97, 2
            // reflections in earlier phases and Shft_ref1, the slot is 97 + 10 + 0 + 3 = 110.
            key.slot = Phase_Flags.Last_Phase_Slot(key.phase) + 5 * before + 5 * (n - 1) + j;
            return true;
        }
    }
    key.slot = Match_Stem(Phase_Stems, upper);
    if (key.slot != 0) return true;
    if (!in_job) return false;
    // Further names occupy the slots from 98 on, so at most MPAR - 97 of them are tried. They are
    // compared with their suffix attached, and only when no stem of the table begins the name.
    const int furth = std::min(Phase_Flags.Furth(key.phase), MPAR - 97);
    for (int l = 1; l <= furth; ++l) {
        const std::string further =
            quarnel::Upper_Case(
                quarnel::Trimmed(Phase_Flags.Phase_Param_Names(key.phase, 97 + l))) +
            "_PH" + std::to_string(key.phase) + "_PAT" + std::to_string(key.pattern);
        if (upper.find(further) != npos) {
            key.slot = 97 + l;
            return true;
        }
    }
    return false;
}

// Global parameters of a pattern (the name holds "_pat" alone).
bool Parse_Pattern_Name(std::string_view name, std::string_view upper, std::size_t pat,
                        Param_Name_Key& key, int& status) {
    key.kind = 1;
    status = Read_Field(name, pat + 4, npos, key.pattern);
    std::string_view stem;
    key.slot = Match_Stem(Pattern_Stems, upper, &stem);
    if (key.slot == 0) return false;
    // The table gives only the base slot; the number between Bck_ and _pat is added, so Bck_3_pat1
    // is slot 17. An unreadable number makes the slot 0, but the name still counts as recognised,
    // so the caller gets the read status.
    if (stem == "Bck_") {
        int n = 0;
        const int s = Read_Field(name, 4, pat, n);
        key.slot = s == 0 ? 14 + n : 0;
        if (s != 0) status = s;
    }
    return true;
}

// A component of a propagation vector (Kx, Ky, Kz).
bool Parse_Vector_Name(std::string_view name, Param_Name_Key& key, int& status) {
    key.kind = 4;
    key.slot = name[1] - 'x' + 1;
    const std::size_t ph = name.find("_ph");
    // The status of the phase is not kept: without _ph the read of the vector fails as well, and
    // an unreadable phase stays 0, which Key_In_Job refuses.
    Read_Field(name, After(name, ph, 3), npos, key.phase);
    const std::size_t underscore = name.find('_');
    // In Ky_2_ph1 the vector is the 2 between the first underscore and _ph.
    status = Read_Field(name, ph == npos ? npos : After(name, underscore, 1), ph, key.vector);
    return true;
}

// An atom parameter: the stem, then the label of an atom of the phase somewhere in the name.
bool Parse_Atom_Name(std::string_view name, std::string_view upper, Param_Name_Key& key,
                     int& status) {
    key.kind = 2;
    const std::size_t ph = name.find("_ph");
    status = Read_Field(name, After(name, ph, 3), npos, key.phase);
    std::string_view stem;
    key.slot = Match_Stem(Atom_Stems, upper, &stem);
    if (key.slot == 0) return false;
    // For FF the digits run from the third character to the first underscore: FF12_ gives 18 + 12
    // = 30.
    if (stem == "FF") {
        int n = 0;
        const std::size_t underscore = name.find('_');
        const int s = Read_Field(name, underscore == npos ? npos : 2, underscore, n);
        key.slot = s == 0 ? 18 + n : 0;
        if (s != 0) status = s;
    }
    if (!In_Job_Phase(key.phase)) return false;
    const int first = Atoms_Before(key.phase);
    const int last = std::min(first + std::max(Phase_Flags.Nat(key.phase), 0), NATS);
    // The first atom in storage order whose label occurs is taken. Case counts here, unlike in the
    // stems.
    for (int atom = first + 1; atom <= last; ++atom) {
        // A blank label would occur in every name.
        const std::string_view label = quarnel::Trimmed(Atom_Arrays.Atom_Label(atom));
        if (!label.empty() && name.find(label) != npos) {
            key.atom = atom;
            return true;
        }
    }
    return false;
}

// The key addresses a place of the job's tables.
bool Key_In_Job(const Param_Name_Key& key) {
    switch (key.kind) {
        case 1:
            return In_Job_Pattern(key.pattern) && key.slot >= 1 && key.slot <= NGL;
        case 2:
            return In_Job_Phase(key.phase) && key.slot >= 1 && key.slot <= NAT_P;
        case 3:
            return In_Job_Phase(key.phase) && In_Job_Pattern(key.pattern) && key.slot >= 1 &&
                   key.slot <= MPAR;
        default:
            return In_Job_Phase(key.phase) && key.vector >= 1 &&
                   key.vector <= std::min(Phase_Flags.Nvk(key.phase), N_EQ);
    }
}

}  // namespace

void Parse_Param_Name(std::string_view name_in, Param_Name_Key& key, int& status) {
    // The key is cleared at the start and again when no parser recognises the name, so an
    // unrecognised name leaves no half-filled fields. A key outside the job keeps its fields and
    // gets Param_Name_Out_Of_Job.
    key = Param_Name_Key{};
    status = 0;
    const std::string_view name = quarnel::Trimmed(name_in);
    const std::size_t lead = name.find_first_not_of(' ');
    // Only the first 30 characters after the leading blanks take part in the stem comparison; the
    // numbers are read from the full name.
    std::string upper =
        lead == npos ? std::string() : quarnel::Upper_Case(name.substr(lead).substr(0, 30));
    const std::size_t pat = name.find("_pat");
    const std::size_t ph = name.find("_ph");
    const std::string_view start = lead == npos ? std::string_view() : name.substr(lead);
    bool recognised = false;
    // The markers decide the kind, so a name with both must be tested before one with _pat alone.
    // A name without _pat is a vector if it starts with Kx, Ky or Kz, spelled in just that case,
    // and otherwise an atom parameter.
    if (pat != npos && ph != npos) {
        recognised = Parse_Phase_Name(name, upper, ph, pat, key, status);
    } else if (pat != npos) {
        recognised = Parse_Pattern_Name(name, upper, pat, key, status);
    } else if (start.size() >= 2 && start[0] == 'K' && start[1] >= 'x' && start[1] <= 'z') {
        recognised = Parse_Vector_Name(start, key, status);
    } else {
        recognised = Parse_Atom_Name(name, upper, key, status);
    }
    if (!recognised) {
        key = Param_Name_Key{};
        status = 1;
        return;
    }
    if (status == 0 && !Key_In_Job(key)) status = Param_Name_Out_Of_Job;
}

namespace {

// The background coefficients a pattern's list names, by the model given in the control file.
int Background_Names(int pattern) {
    // The sign is stored apart from the size, and some negative values select a fixed number of
    // coefficients. Nba 4 with a negative sign gives 18 names, while a positive 4 gives 4.
    const int sign = Pattern_Block.Nba_Sign(pattern) < 0 ? -1 : 1;
    const int nba = sign * Pattern_Block.Nba(pattern);
    if (nba == 0) return 6;
    if (nba == -1 || nba == -4) return 18;
    if (nba == -3) return 12;
    return nba >= 2 ? nba : 0;
}

// The atom slots the list names by the atom's N_t; another N_t keeps the previous atom's count.
int Atom_Slots(int nt, int jbt, int previous) {
    switch (nt) {
        case 0:
            return std::abs(jbt) == 4 ? 15 : 5;
        case 1:
            return 12;
        case 2:
        case 3:
            return 18;
        case 4:
        case 5:
            return 32;
        default:
            return previous;
    }
}

int Own_Vectors(int phase) {
    const int nvk = std::clamp(Phase_Flags.Nvk(phase), 0, N_EQ);
    // With the sign Y only the first half of the vectors is named: 4 vectors give 2.
    return Phase_Flags.Nvk_Sign(phase) == "Y" ? nvk / 2 : nvk;
}

}  // namespace

// The list holds the globals of each pattern, then the atoms and vectors of each phase, then the
// phase parameters of each pattern. Without profiles it holds only the atoms and 19 phase slots,
// named for pattern 1.
void Build_Param_Name_List(int& count) {
    count = 0;
    Param_Name_List.clear();
    Param_Name_List.shrink_to_fit();
    const int phases = std::clamp(Phase_Flags.Nph, 0, NPHT);
    const int patterns = std::clamp(Dimensions.Number_of_Patterns, 0, NPATT);
    const bool profiles = Run_Controls.Cry <= 0 && std::abs(Run_Controls.Cry) < 2;
    long room = 0;
    int atoms = 0;
    for (int p = 1; p <= phases; ++p) {
        atoms += std::max(Phase_Flags.Nat(p), 0);
        room += std::max(Phase_Flags.Furth(p), 0);
    }
    atoms = std::min(atoms, NATS);
    // 32 is the largest count Atom_Slots itself sets, so room is an upper bound, and the final
    // resize cuts off the unused places.
    room += 32L * atoms;
    if (profiles) {
        for (int k = 1; k <= patterns; ++k) room += 13 + Background_Names(k);
        for (int p = 1; p <= phases; ++p) room += 3L * Own_Vectors(p);
        room += static_cast<long>(MPAR) * phases * patterns;
    } else {
        room += 20L * phases;
    }
    try {
        Param_Name_List.resize(static_cast<std::size_t>(room));
    } catch (const std::bad_alloc&) {
        // Without memory the list stays empty and count stays 0.
        Param_Name_List.clear();
        return;
    }
    // Each name takes the next place; the list ends when its room is used up.
    auto next = [&]() -> std::string* {
        if (count >= room) return nullptr;
        return &Param_Name_List[static_cast<std::size_t>(count++)];
    };
    constexpr int L = Param_List_Name_Length;
    if (profiles)
        for (int k = 1; k <= patterns; ++k)
            for (int slot = 1; slot <= 13 + Background_Names(k); ++slot)
                if (std::string* name = next()) Get_Pattern_Param_Name(slot, k, *name, L);
    int first = 0;
    // Kept outside the loops because Atom_Slots may hand back the count of the atom before, even
    // from the previous phase. An N_t it does not know on the very first atom names nothing.
    int slots = 0;
    for (int p = 1; p <= phases; ++p) {
        const int last = std::min(first + std::max(Phase_Flags.Nat(p), 0), NATS);
        for (int atom = first + 1; atom <= last; ++atom) {
            slots = Atom_Slots(Atom_Arrays.N_t(atom), Phase_Flags.Jbt(p), slots);
            for (int slot = 1; slot <= slots; ++slot)
                if (std::string* name = next()) Get_Atom_Param_Name(atom, slot, p, *name, L);
        }
        first = last;
        if (!profiles) continue;
        for (int g = 1; g <= Own_Vectors(p); ++g)
            for (int c = 1; c <= 3; ++c)
                if (std::string* name = next()) Get_PVK_Param_Name(p, g, c, *name, L);
    }
    if (profiles) {
        for (int k = 1; k <= patterns; ++k)
            for (int p = 1; p <= phases; ++p)
                for (int slot = 1; slot <= MPAR; ++slot)
                    if (std::string* name = next()) Get_Phase_Param_Name(p, slot, k, *name, L);
    } else {
        for (int p = 1; p <= phases; ++p)
            for (int slot = 1; slot <= 19; ++slot)
                if (std::string* name = next()) Get_Phase_Param_Name(p, slot, 1, *name, L);
    }
    // A place whose builder wrote no text stays in the list as an empty name and is counted.
    Param_Name_List.resize(static_cast<std::size_t>(count));
}

}  // namespace engine
