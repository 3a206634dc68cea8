/*
 * Gives the atoms of a phase their entries in the pattern's species table and fills new entries
 * from the internal element, X-ray, dispersion and magnetic tables. Load_Scatt_Tables picks the
 * passes from the radiation and the phase kind. A pass tries the existing species first, then the
 * internal table, then the special keys, and stops the run if none fits. The species count is
 * passed by reference and kept in the pattern block between phases; phase 1 restarts it, so that
 * phase has to come first. A negative species number marks an atom whose entry is only the
 * chemical part of an object.
 */
#include "engine/structure/scattering_species.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_dispersion.h"
#include "scattering/scattering_tables_elements.h"
#include "scattering/scattering_tables_magnetic.h"
#include "scattering/scattering_tables_xray.h"

namespace engine {

using quarnel::Padded;
using quarnel::Same_Text;
using quarnel::runtime::Format_Text;
using quarnel::runtime::Write_Line;

namespace {

constexpr int Listing_Unit = 7;
constexpr std::size_t Key_Length = 4;

void List(std::string_view line) {
    Write_Line(Listing_Unit, line);
}

// Characters 2 and 3 of a magnetic Typ ("MFE3" -> "FE"), a digit in the second becoming a
// blank: the chemical key of a magnetic atom.
std::string Chemical_Key_Of_Magnetic(std::string_view typ) {
    // Padding to four characters first makes the two-character cut valid for a short Typ: "MO2"
    // gives "O2", then "O ".
    std::string key = Padded(typ, Key_Length).substr(1, 2);
    if (std::isdigit(static_cast<unsigned char>(key[1]))) key[1] = ' ';
    return quarnel::Fixed_Text(key, Key_Length);
}

// The first species 1..count whose key equals `key` (four characters), 0 for none.
int Find_Species(int ipat, int count, std::string_view key) {
    // The search runs upward, so a user-supplied species, which sits in the lowest numbers, wins
    // over a later one with the same key.
    for (int j = 1; j <= count; ++j) {
        if (Same_Text(Pattern_Block.Scatt_Name(j, ipat), key)) return j;
    }
    return 0;
}

// The element row whose symbol equals the first two characters of `key` in capitals, 0 for
// none.
int Find_Element(std::string_view key) {
    if (!quarnel::Element_Table.allocated()) quarnel::Load_Element_Table();
    // Only two characters count, so charges drop out: "fe+3" becomes "FE". The trim turns "V "
    // into "V" before it is compared with the symbol.
    const std::string sym(quarnel::Trimmed(quarnel::Upper_Case(Padded(key, 2).substr(0, 2))));
    for (int r = 1; r <= quarnel::Element_Table.size(); ++r) {
        if (quarnel::Element_Table(r).Symbol == sym) return r;
    }
    return 0;
}

// Loads the tables on first use; the allocated tests make repeated calls cheap, so both public
// loading functions can call it without regard to order.
void Load_Internal_Tables() {
    if (!quarnel::Element_Table.allocated()) quarnel::Load_Element_Table();
    if (!quarnel::Xray_Factor_Table.allocated()) quarnel::Load_Xray_Factor_Table();
    if (!quarnel::Dispersion_Table.allocated()) quarnel::Load_Dispersion_Table();
    if (!quarnel::Magnetic_J0_Table.allocated()) quarnel::Load_Magnetic_Factor_Tables();
}

// A new species of the pattern: the count goes up, past 16 the run stops.
int New_Species(int& count) {
    // The count is the caller's own variable, so the number returned is at once the new species
    // and the new upper limit for Find_Species.
    ++count;
    if (count > Max_Chemical_Species) {
        Write_Message(Format_Text(
            "(A,I2)", " => Maximum number of chemical species: ", Max_Chemical_Species));
        Show_Stop_Warning(" Too many chemical species", 1);
    }
    return count;
}

// Zeroes the whole coefficient column of a species, needed where a later table lookup may fail and
// would otherwise leave the column unset.
void Clear_Values(int j, int ipat) {
    for (int k = 1; k <= N_FORM; ++k) Pattern_Block.Scatt_Table_Y(k, j, ipat) = 0.0f;
}

// Coefficients 1..11 of species j from X-ray row r: a1, b1, ..., c, f(0) and Z.
void Fill_Xray_Values(int j, int ipat, int r) {
    const quarnel::Xray_Factor_Entry& row = quarnel::Xray_Factor_Table(r);
    auto& y = Pattern_Block.Scatt_Table_Y;
    // Gaussian i takes the places 2i - 1 and 2i: i = 3 puts a3 in 5 and b3 in 6.
    for (int i = 1; i <= 4; ++i) {
        y(2 * i - 1, j, ipat) = row.A(i);
        y(2 * i, j, ipat) = row.B(i);
    }
    y(9, j, ipat) = row.C;
    // At s = 0 each exponential is 1, so f(0) is the plain sum of the amplitudes and c: amplitudes
    // 2, 1, 0.5 and 0.3 with c = 0.2 give 4.
    y(10, j, ipat) = row.A(2) + row.A(1) + row.A(3) + row.A(4) + row.C;
    // Z is stored with the coefficients because the Mott-Bethe conversion reads it back as value
    // 11.
    y(11, j, ipat) = static_cast<float>(row.Z);
}

// f' and f'' of atomic number z at the wavelength column.
void Fill_Dispersion(int j, int ipat, int z, int column) {
    // A column outside 1 .. 5 is moved to the nearest one, so 0 reads column 1 and 9 reads column
    // 5.
    const int c = std::clamp(column, 1, 5);
    // An atomic number that the table does not cover gets no dispersion correction instead of a
    // read out of range.
    if (z < 1 || z > quarnel::Dispersion_Table.size()) {
        Pattern_Block.Scatt_Value1(j, ipat) = 0.0f;
        Pattern_Block.Scatt_Value2(j, ipat) = 0.0f;
        return;
    }
    Pattern_Block.Scatt_Value1(j, ipat) = quarnel::Dispersion_Table(z).Dfp(c);
    Pattern_Block.Scatt_Value2(j, ipat) = quarnel::Dispersion_Table(z).Dfpp(c);
}

// Gathers what one X-ray listing line prints: the 11 stored coefficients, then f' and f'',
// matching the 13 fields of its format.
std::array<float, 13> Xray_Listing_Values(int j, int ipat) {
    std::array<float, 13> v{};
    for (int k = 1; k <= 11; ++k) v[k - 1] = Pattern_Block.Scatt_Table_Y(k, j, ipat);
    v[11] = Pattern_Block.Scatt_Value1(j, ipat);
    v[12] = Pattern_Block.Scatt_Value2(j, ipat);
    return v;
}

// Picks one magnetic block of seven out of the species column: first = 8 returns values 8 to 14,
// which hold <j2> for an "MPOL" species.
std::array<float, 7> Block_Of_Seven(int j, int ipat, int first) {
    std::array<float, 7> v{};
    for (int k = 0; k < 7; ++k) v[k] = Pattern_Block.Scatt_Table_Y(first + k, j, ipat);
    return v;
}

// The record that names the species: an atom's, or an additional scattering factor's.
void Stop_Not_Found(std::string_view head, std::string_view key, std::string_view stop,
                    int record_line, std::string_view record) {
    // The same text goes to the listing and to the messages, and the stop comes last so that both
    // have been written by then.
    const std::string line(quarnel::Trimmed(std::string(head) + std::string(key) + " *"));
    List(line);
    Write_Message(line);
    const std::string place = Control_File_Place(record_line, record);
    // The place in the control file is added only when Control_File_Place can name one.
    if (!place.empty()) {
        List(place);
        Write_Message(place);
    }
    Show_Stop_Warning(stop, 1);
}

// Looks up the input line and label of the atom, so that the message points at the record that has
// to be corrected.
void Stop_Not_Found(std::string_view head, std::string_view key, std::string_view stop, int iat) {
    Stop_Not_Found(
        head, key, stop, Atom_Arrays.Atom_Line(iat),
        "the record of atom " + std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(iat))));
}

// The object key of a neutron atom: the label's first two characters and two blanks, a digit
// in the second becoming a blank, in capitals.
std::string Neutron_Object_Key(std::string_view label) {
    // "Fe1" gives "FE" and "O1" gives "O", each padded to four characters.
    std::string l = Padded(label, 2).substr(0, 2);
    if (std::isdigit(static_cast<unsigned char>(l[1]))) l[1] = ' ';
    return quarnel::Fixed_Text(quarnel::Upper_Case(l), Key_Length);
}

// "M" and the label's first three characters, or "M", the first character and the digit when
// the second is a digit; in capitals.
std::string Magnetic_Object_Key(std::string_view label) {
    const std::string l = Padded(label, 3);
    // "Fe3" gives "MFE3", while "V3a" has its digit in second place and gives "MV3" and a blank;
    // the letter after the digit is dropped.
    std::string m = std::isdigit(static_cast<unsigned char>(l[1])) ? "M" + l.substr(0, 2) + " "
                                                                   : "M" + l.substr(0, 3);
    return quarnel::Fixed_Text(quarnel::Upper_Case(m), Key_Length);
}

// The sign of Jbt plays no part in choosing the passes, so it is removed here once for the
// callers.
int Jbt_Kind(int iph) {
    return std::abs(Phase_Flags.Jbt(iph));
}

// In phases of kind 10 or 15 the atoms with N_t 1 or 3 carry a magnetic Typ, so their chemical key
// has to be cut out of it before a nuclear or X-ray lookup.
bool Uses_Magnetic_Key(int iph, int iat) {
    const int kind = Jbt_Kind(iph);
    const int n_type = Atom_Arrays.N_t(iat);
    return (kind == 10 || kind == 15) && (n_type == 1 || n_type == 3);
}

// Finds the nuclear species of each atom. An element found through Typ gives a positive number; a
// special key takes its element from the atom label instead and gives a negative one.
void Neutron_Nuclear_Pass(int ipat, int iph, int Nat, int offset, int Nsc, int& count) {
    List(" => Scattering lengths:");
    List("");
    for (int k = 1; k <= Nat; ++k) {
        const int iat = offset + k;
        // Numbers 1 to Nsc belong to the user-supplied species. Raising the count includes them in
        // the search and keeps new species behind them: with Nsc = 3 and a count of 0 the first
        // new species is 4.
        count = std::max(count, Nsc);
        const std::string& typ = Atom_Arrays.Atom_Type(iat);
        const std::string key = Uses_Magnetic_Key(iph, iat)
                                    ? Chemical_Key_Of_Magnetic(typ)
                                    : quarnel::Fixed_Text(quarnel::Trimmed_Left(typ), Key_Length);
        // A second atom with the same key shares the species, so it is neither counted nor listed
        // again.
        if (const int j = Find_Species(ipat, count, key); j > 0) {
            Atom_Arrays.Atom_Species(iat, ipat) = j;
            continue;
        }
        if (const int r = Find_Element(key); r > 0) {
            const int j = New_Species(count);
            Atom_Arrays.Atom_Species(iat, ipat) = j;
            // For neutrons the place that holds f' for X-rays holds the Fermi length.
            Pattern_Block.Scatt_Value1(j, ipat) = quarnel::Element_Table(r).Fermi_Length;
            Pattern_Block.Scatt_Name(j, ipat) = key;
            List(Format_Text("(1X,A,1X,F8.4)", Padded(key, Key_Length),
                             Pattern_Block.Scatt_Value1(j, ipat)));
            continue;
        }
        const std::string object_key = Neutron_Object_Key(Atom_Arrays.Atom_Label(iat));
        const int m = Special_Key_Index(typ);
        // Typ is neither an element nor a special key, so there is nothing to take a scattering
        // length from.
        if (m == 0) {
            Stop_Not_Found(" => Scattering length NOT FOUND for *", Padded(key, Key_Length),
                           " Some scattering length NOT FOUND", iat);
            return;
        }
        Phase_Flags.Object_Atom_Count(iph) += 1;
        bool fermi_known = true;
        // The object shares a species with ordinary atoms of the same element when one exists; a
        // label "Fe1" finds the species "FE".
        int j = Find_Species(ipat, count, object_key);
        if (j == 0) {
            j = New_Species(count);
            Clear_Values(j, ipat);
            Pattern_Block.Scatt_Value2(j, ipat) = 0.0f;
            if (const int r = Find_Element(object_key); r > 0) {
                Pattern_Block.Scatt_Value1(j, ipat) = quarnel::Element_Table(r).Fermi_Length;
                Pattern_Block.Scatt_Name(j, ipat) = quarnel::Element_Table(r).Symbol;
            } else {
                // A label that names no element is accepted: the object keeps a Fermi length of
                // zero, and the flag suppresses the listing line for it.
                Pattern_Block.Scatt_Value1(j, ipat) = 0.0f;
                fermi_known = false;
            }
        }
        // The minus sign tells later code that the atom is an object; Calc_SASH_Form_Factor, for
        // one, takes the absolute value to reach the table entry.
        Atom_Arrays.Atom_Species(iat, ipat) = -j;
        // Keys 1 to 8 are objects and the later ones magnetic form factors, which decides the
        // wording of the listing only.
        const bool object = m <= 8;
        List(Format_Text("(1X,A,3X,A,1X,A)", Padded(Atom_Arrays.Atom_Label(iat), 6),
                         Padded(Special_Form_Factor_Keys[m - 1], Key_Length),
                         object ? "  Form-factor of an user-supplied object"
                                : "  User-supplied Refinable Magnetic Form-factor  "));
        if (fermi_known) {
            List(Format_Text("(A,A,1X,F9.4)",
                             object ? " => Fermi length of the Chemical Species of the object: "
                                    : " => Associated Fermi length: ",
                             Padded(object_key, Key_Length), Pattern_Block.Scatt_Value1(j, ipat)));
        }
    }
}

// The species of an "MPOL" atom from its <j0> row r (and the partner rows of <j2>, <j4>, <j6>).
void Fill_Mpol_Species(int j, int ipat, int r) {
    auto& y = Pattern_Block.Scatt_Table_Y;
    // Copies the seven coefficients of one table row to consecutive places from first on, so the
    // four blocks begin at 1, 8, 15 and 22.
    const auto copy = [&](const quarnel::Magnetic_Factor_Entry& row, int first) {
        for (int k = 1; k <= 7; ++k) y(first + k - 1, j, ipat) = row.Coeff(k);
    };
    copy(quarnel::Magnetic_J0_Table(r), 1);
    // One partner row serves both <j2> and <j4>, while <j6> has its own lookup.
    // Neutron_Magnetic_Pass repeats these tests before it prints the blocks, and the two have to
    // agree.
    if (const int r2 = quarnel::Magnetic_J2_J4_Partner(r); r2 > 0) {
        copy(quarnel::Magnetic_J2_Table(r2), 8);
        copy(quarnel::Magnetic_J4_Table(r2), 15);
    }
    if (const int r6 = quarnel::Magnetic_J6_Partner(r); r6 > 0) {
        copy(quarnel::Magnetic_J6_Table(r6), 22);
    }
}

// Finds the magnetic species of each atom by its full Typ. In a phase that also has a nuclear pass
// this one runs second, on the same count, so both kinds of species share the 16 numbers of the
// pattern.
void Neutron_Magnetic_Pass(int ipat, int iph, int Nat, int offset, int Nsc, int& count) {
    List("");
    List(" => Magnetic form-factor coeff. (A,a,B,b,C,c,D)");
    List("");
    for (int k = 1; k <= Nat; ++k) {
        const int iat = offset + k;
        count = std::max(count, Nsc);
        const std::string& typ = Atom_Arrays.Atom_Type(iat);
        // The whole Typ is compared here, ion included, so "MFE2" and "MFE3" become two species
        // although their nuclear key is the same.
        if (const int j = Find_Species(ipat, count, typ); j > 0) {
            Atom_Arrays.Atom_Mag_Species(iat, ipat) = j;
            continue;
        }
        if (const int r = quarnel::Find_Magnetic_J0_Row(typ); r > 0) {
            const int j = New_Species(count);
            // The row is remembered beside the copied coefficients, so that the table entry can be
            // reached again from the species number.
            Pattern_Block.Species_Mag_Row(j) = r;
            Atom_Arrays.Atom_Mag_Species(iat, ipat) = j;
            for (int c = 1; c <= 7; ++c) {
                Pattern_Block.Scatt_Table_Y(c, j, ipat) = quarnel::Magnetic_J0_Table(r).Coeff(c);
            }
            Pattern_Block.Scatt_Name(j, ipat) = quarnel::Magnetic_J0_Table(r).Key;
            Pattern_Block.Scatt_Value1(j, ipat) = 0.0f;
            Pattern_Block.Scatt_Value2(j, ipat) = 0.0f;
            List(Format_Text("(1X,A,1X,7F9.4)", Padded(Pattern_Block.Scatt_Name(j, ipat), 4),
                             Block_Of_Seven(j, ipat, 1)));
            continue;
        }
        const int m = Special_Key_Index(typ);
        // Keys 10 to 15 take no coefficients from the table here; the atom is only counted as an
        // object.
        if (m > 9) {
            Phase_Flags.Object_Atom_Count(iph) += 1;
            continue;
        }
        // "MPOL" names no ion, so the ion comes from the label. If neither an existing species nor
        // a <j0> row matches, control drops out of this block to the stop below.
        if (m == 9) {
            Phase_Flags.Object_Atom_Count(iph) += 1;
            const std::string mkey = Magnetic_Object_Key(Atom_Arrays.Atom_Label(iat));
            // The species was already filled by an earlier atom, so only its <j0> block is printed
            // again.
            if (const int j = Find_Species(ipat, count, mkey); j > 0) {
                Atom_Arrays.Atom_Mag_Species(iat, ipat) = -j;
                List(" => Spin component of the magnetic moment <j0> :");
                List(Format_Text("(1X,A,1X,11F9.4)", Padded(Pattern_Block.Scatt_Name(j, ipat), 4),
                                 Block_Of_Seven(j, ipat, 1)));
                continue;
            }
            if (const int r = quarnel::Find_Magnetic_J0_Row(mkey); r > 0) {
                const int j = New_Species(count);
                Pattern_Block.Species_Mag_Row(j) = r;
                Atom_Arrays.Atom_Mag_Species(iat, ipat) = -j;
                Fill_Mpol_Species(j, ipat, r);
                Pattern_Block.Scatt_Name(j, ipat) = quarnel::Magnetic_J0_Table(r).Key;
                Pattern_Block.Scatt_Value1(j, ipat) = 0.0f;
                Pattern_Block.Scatt_Value2(j, ipat) = 0.0f;
                const std::string key = Padded(Pattern_Block.Scatt_Name(j, ipat), 4);
                List(Format_Text("(1X,A,1X,A)", "MPOL",
                                 "  Magnetic Form-factor of an user-supplied object"));
                List(Format_Text("(1X,A,1X,A,7F9.4)", key, "<j0>: ", Block_Of_Seven(j, ipat, 1)));
                if (quarnel::Magnetic_J2_J4_Partner(r) > 0) {
                    List(Format_Text("(1X,A,1X,A,7F9.4)", key,
                                     "<j2>: ", Block_Of_Seven(j, ipat, 8)));
                    List(Format_Text("(1X,A,1X,A,7F9.4)", key,
                                     "<j4>: ", Block_Of_Seven(j, ipat, 15)));
                }
                if (quarnel::Magnetic_J6_Partner(r) > 0) {
                    List(Format_Text("(1X,A,1X,A,7F9.4)", key,
                                     "<j6>: ", Block_Of_Seven(j, ipat, 22)));
                }
                continue;
            }
        }
        // Reached by a Typ that is unknown and by an "MPOL" atom whose label gives no table row.
        Stop_Not_Found(" => Scattering coefficients NOT FOUND for * ", typ,
                       " Some scattering coefficients NOT FOUND", iat);
        return;
    }
}

// Serves X-rays and electrons alike: electrons use the same coefficients, converted later through
// Mott_Bethe, so Jtyp 4 changes only the heading and the dispersion values of ordinary atoms.
void Xray_Pass(int ipat, int iph, int Nat, int offset, int Nsc, int lambda_column, int Jtyp,
               int& count) {
    List("");
    List(" => X-ray scattering coeff. (A1, B1, A2,...C, f(0), Z, Dfp,Dfpp)");
    List("");
    if (Jtyp == 4) {
        List(
            "    These coefficients are used together with the Mott-Bethe formula { fe(s) = "
            "0.023934 * (Z-fx(s))/s^2 } ");
        List("    for calculating Electron Diffraction Scattering Factors.");
        List(
            "    The coefficients {a(i), b(i)} below correspond to the calculation of fx(s)= "
            "Sum{a(i)exp(-b(i)*s^2)}+c  ");
        List("");
    }
    for (int k = 1; k <= Nat; ++k) {
        const int iat = offset + k;
        count = std::max(count, Nsc);
        const std::string& typ = Atom_Arrays.Atom_Type(iat);
        // The X-ray keys are searched in lower case, unlike the capitals of the neutron keys. The
        // case is changed before the magnetic prefix is cut off, so "MFE3" ends as "fe".
        std::string key =
            quarnel::Fixed_Text(quarnel::Trimmed_Left(quarnel::Lower_Case(typ)), Key_Length);
        if (Uses_Magnetic_Key(iph, iat)) key = Chemical_Key_Of_Magnetic(key);
        if (const int j = Find_Species(ipat, count, key); j > 0) {
            Atom_Arrays.Atom_Species(iat, ipat) = j;
            continue;
        }
        if (const int r = quarnel::Find_Xray_Factor_Row(key); r > 0) {
            const int j = New_Species(count);
            Atom_Arrays.Atom_Species(iat, ipat) = j;
            Fill_Xray_Values(j, ipat, r);
            Pattern_Block.Scatt_Name(j, ipat) = quarnel::Xray_Factor_Table(r).Symbol;
            // Dispersion goes by the Z of the row found, so ions of one element get the same f'
            // and f''.
            Fill_Dispersion(j, ipat, quarnel::Xray_Factor_Table(r).Z, lambda_column);
            // Nuclear_Scattering_Factor adds f' before the Mott-Bethe conversion, so a value left
            // here would enter Z - f of an electron pattern.
            if (Jtyp == 4) {
                Pattern_Block.Scatt_Value1(j, ipat) = 0.0f;
                Pattern_Block.Scatt_Value2(j, ipat) = 0.0f;
            }
            List(Format_Text("(1X,A,1X,13F9.4)", Padded(quarnel::Upper_Case(key), Key_Length),
                             Xray_Listing_Values(j, ipat)));
            continue;
        }
        const int m = Special_Key_Index(typ);
        // Only the object keys 1 to 8 are accepted; the refinable magnetic keys from 9 on have no
        // meaning for this pass and stop the run like an unknown Typ.
        if (m == 0 || m > 8) {
            Stop_Not_Found(" => Scattering coefficients NOT FOUND for * ", typ,
                           " Some scattering coefficients NOT FOUND", iat);
            return;
        }
        Phase_Flags.Object_Atom_Count(iph) += 1;
        // The element of the object comes from the label: "Fe1" gives "fe" and two blanks.
        const std::string object_key = quarnel::Fixed_Text(
            quarnel::Lower_Case(Padded(Atom_Arrays.Atom_Label(iat), 2).substr(0, 2)), Key_Length);
        bool found = true;
        int j = Find_Species(ipat, count, object_key);
        if (j == 0) {
            j = New_Species(count);
            Clear_Values(j, ipat);
            // Starting values for a label without a table row: zero coefficients and a first value
            // of 1 add up to a constant factor of 1. A row found below overwrites them.
            Pattern_Block.Scatt_Value1(j, ipat) = 1.0f;
            Pattern_Block.Scatt_Value2(j, ipat) = 0.0f;
            if (const int r = quarnel::Find_Xray_Factor_Row(object_key); r > 0) {
                Pattern_Block.Scatt_Name(j, ipat) = quarnel::Xray_Factor_Table(r).Symbol;
                Fill_Xray_Values(j, ipat, r);
                Fill_Dispersion(j, ipat, quarnel::Xray_Factor_Table(r).Z, lambda_column);
            } else {
                found = false;
            }
        }
        // As in the neutron pass, the sign marks the object, whether its species is new or shared.
        Atom_Arrays.Atom_Species(iat, ipat) = -j;
        List(Format_Text("(1X,A,1X,A)", Padded(Special_Form_Factor_Keys[m - 1], Key_Length),
                         "  Form-factor of an user-supplied object"));
        if (found) {
            List(" => X-ray chemical Species form-factor associated to the object:");
            List(Format_Text("(1X,A,1X,13F9.4)",
                             Padded(quarnel::Upper_Case(object_key), Key_Length),
                             Xray_Listing_Values(j, ipat)));
        }
    }
}

}  // namespace

// The result is one-based so that 0 can mean no match: "SPHS" gives 1 and "MPOL" gives 9. Callers
// subtract 1 to index the key array.
int Special_Key_Index(std::string_view typ) {
    for (std::size_t m = 0; m < Special_Form_Factor_Keys.size(); ++m) {
        if (Same_Text(typ, Special_Form_Factor_Keys[m])) return static_cast<int>(m) + 1;
    }
    return 0;
}

void Load_Scatt_Tables(int ipat, int iph, int Nat, int Nsc, int lambda_column, int Jtyp) {
    Load_Internal_Tables();
    int count = 0;
    int offset = 0;
    // Atoms of all phases lie one after another, so the offset is the sum of the earlier atom
    // counts: with 5 and 3 atoms in phases 1 and 2, phase 3 starts after atom 8. Phase 1 begins
    // with a count of 0 and so rebuilds the table.
    if (iph > 1) {
        count = Pattern_Block.Species_Count(ipat);
        for (int p = 1; p < iph; ++p) offset += Phase_Flags.Nat(p);
    }
    List(" => Scattering coefficients from internal table");
    List("");
    const int kind = Jbt_Kind(iph);
    if (Jtyp == 1 || Jtyp == 3) {
        // Kinds 1 and 5 get magnetic species only, kinds 10 and 15 get both passes with the
        // nuclear one first, and other kinds get nuclear species only.
        if (kind != 1 && kind != 5) Neutron_Nuclear_Pass(ipat, iph, Nat, offset, Nsc, count);
        if (kind == 1 || kind == 5 || kind == 10 || kind == 15) {
            Neutron_Magnetic_Pass(ipat, iph, Nat, offset, Nsc, count);
        }
    } else {
        Xray_Pass(ipat, iph, Nat, offset, Nsc, lambda_column, Jtyp, count);
    }
    // The next phase of this pattern starts from this count and can share the species found so
    // far.
    Pattern_Block.Species_Count(ipat) = count;
}

// Replaces the coefficients of a user-supplied species by those of the internal row its name
// selects; f' and f'' are left as they stand.
void Check_Scatt_Coeffs(int j, int ipat) {
    Load_Internal_Tables();
    const std::string read_key = Pattern_Block.Scatt_Name(j, ipat);
    const std::string key = quarnel::Lower_Case(read_key);
    const int r = quarnel::Find_Xray_Factor_Row(key);
    if (r == 0) {
        // Both indices are clamped before they address the stored record lines, so building the
        // message cannot read outside that array.
        Stop_Not_Found(" => Scattering coefficients NOT FOUND for * ", read_key,
                       " Some scattering coefficients NOT FOUND",
                       Record_Lines.Scattering_Factor[static_cast<std::size_t>(std::clamp(
                           ipat, 0, NPATT))][static_cast<std::size_t>(std::clamp(j, 0, N_SPE))],
                       "the additional scattering factor " + std::to_string(j) + " of pattern " +
                           std::to_string(ipat));
        return;
    }
    Fill_Xray_Values(j, ipat, r);
    // The name is kept in lower case, the form in which Xray_Pass builds its search keys, so atoms
    // can find this species.
    Pattern_Block.Scatt_Name(j, ipat) = key;
}

}  // namespace engine
