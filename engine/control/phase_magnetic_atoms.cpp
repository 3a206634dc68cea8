/*
 * Reads the atom records of a phase in three layouts, one reader for each, and fills one row of
 * Atom_Arrays per atom, at first_atom + i. The readers share Read_Moment_Atom_Line, which stores
 * an atom's first line. They then take the codewords and the lines that the layout, or the N_t
 * just read, calls for, so the order of the reads is the order of the lines in the input. The
 * readers return nothing: a refused line ends the whole reader early, and what was stored before
 * it stays.
 */
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "engine/control/phase_atom_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"

namespace engine {

using namespace phase_reading;

namespace {

// Line 1 of a moment-carrying atom: label (up to 4 characters), type, Mag, Vek, then reals
// into slots 1..nreal and the trailing integers.
template <std::size_t Nreal, std::size_t Nint>
bool Read_Moment_Atom_Line(std::string_view mask, int n, int iat, std::array<int, Nint>& tail) {
    std::string label, type;
    int mag = 0, vek = 0;
    std::array<float, Nreal> v{};
    bool read = false;
    // An empty tail is left out of the call so that mask and destinations match: "44iiffffffff"
    // gives two texts, two integers and 8 reals, while "44iifffffii" gives 5 reals and then two
    // integers for the tail.
    if constexpr (Nint == 0) {
        read = Read_Record(mask, label, type, mag, vek, std::span<float>(v));
    } else {
        read = Read_Record(mask, label, type, mag, vek, std::span<float>(v), std::span<int>(tail));
    }
    if (!read) return false;
    // Mag names the set of moment matrices (or the representation) of the atom, 0 for none: a
    // number beyond the sets a phase can have would index past their tables.
    if (mag < 0 || mag > NMAGM) {
        Set_Error(100, " The set of moment matrices (Mag) " + std::to_string(mag) + " of atom " +
                           std::string(quarnel::Trimmed(label)) + " is outside 0 to " +
                           std::to_string(NMAGM));
        return false;
    }
    // Storing starts only after Mag has passed, so a refused number leaves the label, type and
    // values of the row as they were.
    quarnel::Set_Text(Atom_Arrays.Atom_Label(iat), label, 6);
    quarnel::Set_Text(Atom_Arrays.Atom_Type(iat), type, 4);
    Atom_Arrays.Mag(iat) = mag;
    // Vek is stored as read; the readers test it afterwards with Check_Vector_Number.
    Atom_Arrays.Vek(iat) = vek;
    // Five reals end at slot X + 4. Eight run on to X + 7, which relies on Rx, Ry and Rz directly
    // following the occupancy.
    for (std::size_t k = 0; k < Nreal; ++k)
        Atom_Arrays.xl(iat, atom_slot::X + static_cast<int>(k)) = v[k];
    Store_Atom_Comment(iat);
    Store_Atom_Line(iat);
    // These checks are given only the phase and the row, so they have to follow the storing of the
    // values.
    return Coordinates_Usable(n, iat) && Biso_And_Occupancy_Usable(n, iat);
}

// A phase without propagation vectors takes no atom's vector number: one given is named.
void Clear_Vector_Without_Vectors(int n, int iat) {
    // Has to run before Check_Vector_Number: in a phase with Nvk 0, a Vek of 2 is named in a
    // message and set to 0, and the check then gets 0.
    if (Phase_Flags.Nvk(n) != 0) return;
    if (const int vek = Atom_Arrays.Vek(iat); vek != 0)
        zid::Name_Value_Not_Taken("the propagation vector " + std::to_string(vek) + " of atom " +
                                  std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(iat))) +
                                  " is not read: the phase has no propagation vectors");
    Atom_Arrays.Vek(iat) = 0;
}

// The seven moment values Rx Ry Rz Ix Iy Iz MagPh and their codewords.
bool Read_Moment_Lines(int iat) {
    // The && fixes the order of the two lines and leaves the codewords unread when the values
    // fail.
    return Read_Atom_Slot_Range("fffffff", Table::Values, iat, moment_slot::Rx, 7) &&
           Read_Atom_Slot_Range("fffffff", Table::Codes, iat, moment_slot::Rx, 7);
}

// An exact comparison, upper case only. SASH is not in the list because its extra records have
// their own reader.
bool Is_Local_Frame_Type(std::string_view type) {
    return type == "MULT" || type == "DIPO" || type == "QUAD" || type == "HXAP" || type == "DISP";
}

}  // namespace

// Four lines per atom: eight values, their codewords, seven more values, their codewords.
void Read_Magnetic_Atom_Records(int n, int count, int first_atom) {
    for (int i = 1; i <= count; ++i) {
        const int iat = first_atom + i;
        // This layout has no N_t on its line, so the row gets a fixed 1.
        Atom_Arrays.N_t(iat) = 1;
        std::array<int, 0> none{};
        if (!Read_Moment_Atom_Line<8>("44iiffffffff", n, iat, none)) return;
        // Compares the label just stored, so it cannot move ahead of the line's reading.
        if (!Check_Label_Unique(n, first_atom, iat)) return;
        Clear_Vector_Without_Vectors(n, iat);
        if (!Check_Vector_Number(n, iat, Atom_Arrays.Vek(iat))) return;
        // X Y Z Biso Occ Rx Ry Rz, then Ix Iy Iz B11 B22 B33 MagPh.
        namespace as = atom_slot;
        namespace ms = moment_slot;
        if (!Read_Atom_Slot_Range("ffffffff", Table::Codes, iat, as::X, 8)) return;
        // These slots are not consecutive, so they are listed in the order of the figures on the
        // line: the fourth figure goes to B11, the last to MagPh. The codewords below need the
        // same list, or a code would land on another parameter.
        if (!Read_Atom_Slots("fffffff", Table::Values, iat,
                             {ms::Ix, ms::Iy, ms::Iz, as::B11, as::B22, as::B33, ms::MagPh}))
            return;
        // Taken before the codewords are read, so that the number kept is that of the values line.
        Beta_Record_Line(iat) = quarnel::FindFMT_Line_Number;
        if (!Read_Atom_Slots("fffffff", Table::Codes, iat,
                             {ms::Ix, ms::Iy, ms::Iz, as::B11, as::B22, as::B33, ms::MagPh}))
            return;
        if (Atom_Arrays.Mag(iat) != 0) Mark_Magnetic_Vector(n, Atom_Arrays.Vek(iat));
        Warn_Atom_Values(n, iat, Sanity_Form::Layered);
        // Each of the six components is tested by magnitude, so -14.5 is reported and 14.0 is not.
        // One atom can give up to six warnings, and the values stay as read.
        if (Phase_Flags.Jbt(n) == 1) {
            for (int slot = moment_slot::Rx; slot <= moment_slot::Iz; ++slot)
                if (std::abs(Atom_Arrays.xl(iat, slot)) > 14.0f)
                    Write_Atom_Warning(" Warning!!, Some magnetic moment component of atom ", iat,
                                       " exceeds 14 muB!");
        }
        Warn_Betas(iat, atom_slot::B11, atom_slot::B23);
    }
}

// The two integers closing an atom's first line are N_t, which selects the lines that follow the
// first codewords, and Spc.
void Read_Mixed_Atom_Records(int n, int count, int first_atom) {
    for (int i = 1; i <= count; ++i) {
        const int iat = first_atom + i;
        std::array<int, 2> tail{};
        if (!Read_Moment_Atom_Line<5>("44iifffffii", n, iat, tail)) return;
        Atom_Arrays.N_t(iat) = tail[0];
        Atom_Arrays.Spc(iat) = tail[1];
        Clear_Vector_Without_Vectors(n, iat);
        if (!Check_Vector_Number(n, iat, Atom_Arrays.Vek(iat))) return;
        Warn_Atom_Values(n, iat, Sanity_Form::Mixed);
        if (!Read_Atom_Slot_Range("fffff", Table::Codes, iat, atom_slot::X, 5)) return;
        const int nt = Atom_Arrays.N_t(iat);
        const std::string& type = Atom_Arrays.Atom_Type(iat);
        // N_t 1 takes the moment lines, and 3 takes the anisotropic record after them. A value
        // that none of these branches names, such as 0, takes no further line.
        if (nt == 1 || nt == 3) {
            if (!Read_Moment_Lines(iat)) return;
            if (nt == 3 && !Read_Anisotropic_Record(iat)) return;
        } else if (nt == 2) {
            if (!Read_Anisotropic_Record(iat, "fffffff")) return;
        } else if (nt == 4 || nt == 5 || nt == -5) {
            // The type sets how many groups are read. An HXAP atom with N_t 5, for example, takes
            // three groups, then a local frame record, then the anisotropic record; with 4 or -5
            // it stops after the frame.
            const int groups = type == "MULT" ? 5 : type == "HXAP" ? 3 : 2;
            if (!Read_Form_Factor_Groups(iat, groups)) return;
            if (type == "SASH" && !Read_SASH_Records(iat)) return;
            if (Is_Local_Frame_Type(type) && !Read_Local_Frame_Record(iat)) return;
            if (nt == 5 && !Read_Anisotropic_Record(iat)) return;
        }
        // Reached only when the atom's records have been read, so a failed one marks no vector.
        if (Atom_Arrays.Mag(iat) != 0) Mark_Magnetic_Vector(n, Atom_Arrays.Vek(iat));
    }
}

// Here the second closing integer is Nki, the number of wave records after the atom's own lines.
// Vek goes to the check as read, without being cleared for a phase that has no vectors.
void Read_Multi_Vector_Atom_Records(int n, int count, int first_atom) {
    for (int i = 1; i <= count; ++i) {
        const int iat = first_atom + i;
        std::array<int, 2> tail{};
        if (!Read_Moment_Atom_Line<5>("44iifffffii", n, iat, tail)) return;
        Atom_Arrays.N_t(iat) = tail[0];
        Atom_Arrays.Nki(iat) = tail[1];
        if (!Check_Vector_Number(n, iat, Atom_Arrays.Vek(iat))) return;
        const int nki = Atom_Arrays.Nki(iat);
        // Nki bounds the loop that fills the wave slots, Dep and Dvek, so it is tested before any
        // wave is read. Zero or a negative count reads no waves.
        if (nki > Max_Atom_Waves) {
            Set_Error(-2, " Too many propagation-vector records (Nki) of atom " +
                              std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(iat))) +
                              ", maximum:" + quarnel::runtime::Format_Text("(i2)", Max_Atom_Waves));
            return;
        }
        Warn_Atom_Values(n, iat, Sanity_Form::Layered);
        if (!Read_Atom_Slot_Range("fffff", Table::Codes, iat, atom_slot::X, 5)) return;
        if (Atom_Arrays.Mag(iat) != 0) Mark_Magnetic_Vector(n, Atom_Arrays.Vek(iat));
        const int nt = Atom_Arrays.N_t(iat);
        if (nt == 2) {
            if (!Read_Anisotropic_Record(iat)) return;
        } else if (nt == 4 || nt == 5) {
            if (!Read_Form_Factor_Groups(iat, 2)) return;
            if (nt == 5 && !Read_Anisotropic_Record(iat)) return;
        } else if (nt != 0) {
            // Any N_t other than 0, 2, 4 and 5 takes the moment lines, negative numbers included.
            if (!Read_Moment_Lines(iat)) return;
        }
        for (int k = 1; k <= nki; ++k) {
            const int first = wave_slot::Wave_Slot(k, 1);
            std::array<float, 7> v{};
            int mag = 0, vek = 0;
            if (!Read_Record("fffffffii", std::span<float>(v), mag, vek)) return;
            // Checked before the wave is stored, so a refused vector number leaves the slots of
            // wave k unchanged.
            if (!Check_Vector_Number(n, iat, vek)) return;
            for (int s = 0; s < 7; ++s) Atom_Arrays.xl(iat, first + s) = v[s];
            Atom_Arrays.Dep(iat, k) = mag;
            Atom_Arrays.Dvek(iat, k) = vek;
            if (!Read_Atom_Slot_Range("fffffff", Table::Codes, iat, first, 7)) return;
            // The wave's own integer decides here, not the Mag of the atom.
            if (mag != 0) Mark_Magnetic_Vector(n, vek, true);
        }
    }
}

}  // namespace engine
