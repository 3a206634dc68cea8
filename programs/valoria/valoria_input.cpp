// The start of valoria: the code from the command line, the banner, and the keywords of the
// QKF file.
#include <algorithm>
#include <cmath>

#include "formats/formats_qkf.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "scattering/scattering_tables_elements.h"
#include "valoria.h"

namespace valoria {

namespace rt = quarnel::runtime;

namespace {

// From the character after the first blank of the line to its end, whole: a number cut at a
// column would be read in part.
std::string After_First_Blank(std::string_view line) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) return {};
    return std::string(quarnel::Trimmed(line.substr(blank + 1)));
}

bool Starts(std::string_view upper, std::string_view key) {
    return upper.substr(0, key.size()) == key;
}

std::string_view From(std::string_view text, std::size_t column) {
    return column - 1 < text.size() ? text.substr(column - 1) : std::string_view{};
}

// The grid and cutoff of a map the run can make: false with the reason in `why`.
bool Usable_Map(int na, int nb, int nc, float drmax, float delta, std::string& why) {
    if (na < 1 || nb < 1 || nc < 1 ||
        static_cast<double>(na) * nb * nc > static_cast<double>(Max_Map_Points)) {
        why = "The grid divisions of the map must be 1 or more, with at most " +
              std::to_string(Max_Map_Points) + " points in all";
        return false;
    }
    if (!std::isfinite(drmax) || !(drmax > 0.0f)) {
        why = "The distance cutoff of the map must be a finite distance above 0";
        return false;
    }
    if (!std::isfinite(delta) || delta < 0.0f) {
        why = "The delta of the map must be a finite number from 0 up";
        return false;
    }
    return true;
}

// False, with the reason in `why`, when the line gives numbers the map cannot be made with; an
// unreadable line falls back to the map's defaults.
bool Read_Map_Request(std::string_view upper, std::string& why) {
    Valoria_Settings& s = Settings;
    const std::string_view values = From(upper, 5);
    int na = 0, nb = 0, nc = 0;
    std::string ion;
    float drmax = 0.0f, delta = 0.0f;
    const int full = rt::Read_List(values, na, nb, nc, ion, drmax, delta);
    const int short_form =
        full == rt::IO_OK ? rt::IO_OK : rt::Read_List(values, na, nb, nc, ion, drmax);
    // A number beyond what its item holds is no word to fall back from.
    if (full == rt::IO_Error_Overflow || short_form == rt::IO_Error_Overflow) {
        why = "A number of the map line is beyond what it can hold";
        return false;
    }
    // A line read is read whole: a number after its values (a decimal comma reads as two) is no
    // value the map can be made with.
    if ((full == rt::IO_OK &&
         quarnel::frontend::Read_Whole_List(values, na, nb, nc, ion, drmax, delta) != rt::IO_OK) ||
        (full != rt::IO_OK && short_form == rt::IO_OK &&
         quarnel::frontend::Read_Whole_List(values, na, nb, nc, ion, drmax) != rt::IO_OK)) {
        why =
            "The numbers of the map line cannot be read whole (grid divisions, the test ion, "
            "the cutoff and the delta; a decimal comma reads as two numbers)";
        return false;
    }
    if (full == rt::IO_OK) {
        if (!Usable_Map(na, nb, nc, drmax, delta, why)) return false;
        s.na = na, s.nb = nb, s.nc = nc, s.test_ion = ion, s.drmax = drmax, s.delta = delta;
    } else if (short_form == rt::IO_OK) {
        if (!Usable_Map(na, nb, nc, drmax, s.delta, why)) return false;
        s.na = na, s.nb = nb, s.nc = nc, s.test_ion = ion, s.drmax = drmax;
    } else {
        s.na = s.nb = s.nc = 32;
        s.test_ion = "    ";
        s.drmax = 4.0f;
    }
    s.test_ion = quarnel::Fixed_Text(quarnel::Upper_Case(s.test_ion), 4);
    std::string symbol;
    quarnel::Extract_Chem_Symbol(s.test_ion, symbol);
    s.test_symbol = quarnel::Upper_Case(symbol.substr(0, std::min<std::size_t>(symbol.size(), 2)));
    // A test ion without a sign, or with no number after it, keeps no charge: the species list
    // then refuses it.
    s.test_charge = 0.0f;
    const std::size_t plus = s.test_ion.find('+');
    const std::size_t minus = s.test_ion.find('-');
    float charge = 0.0f;
    if (plus != std::string::npos) {
        if (rt::Read_List(std::string_view(s.test_ion).substr(plus + 1), charge) == rt::IO_OK)
            s.test_charge = charge;
    } else if (minus != std::string::npos) {
        if (rt::Read_List(std::string_view(s.test_ion).substr(minus), charge) == rt::IO_OK)
            s.test_charge = charge;
    }
    // The last map line decides which map is made, so that the parameters the run sets are
    // those of the map it computes.
    const bool bvs = Starts(upper, "MAP");
    s.bvs_map = bvs;
    s.bvel_map = !bvs;
    return true;
}

// The numbers of a line of user parameters after its two species (d0 and B0 of a BVPAR line,
// the six of a BVELPAR line), each read whole by the grammar of a number (the parameter reader
// would take 1 of 1,5), the words cut as that reader cuts them. A line short of its numbers is
// left to that reader, which says so.
bool User_Numbers_Whole(std::string_view entry, int count, std::vector<float>* numbers = nullptr) {
    quarnel::Array<std::string, 1> words(2 + count);
    int found = 0;
    {
        const quarnel::Scoped_Restore keep(quarnel::Strings_Error_State);
        quarnel::Split_Into_Words(entry, words, found);
    }
    for (int k = 3; k <= std::min(found, 2 + count); ++k) {
        float v = 0.0f;
        if (!quarnel::Read_Number(words(k), v)) return false;
        if (numbers) numbers->push_back(v);
    }
    return true;
}

// Whether d0 and B0 of a BVPAR line give every bond a valence single precision holds: the
// valence exp((d0 - d)/B0) is at most exp(d0/B0) at a distance of 0, and a B0 of 0 or below
// makes the short bonds' valence grow without bound (a B0 of -1e-6 wrote Inf for each bond).
bool Valences_Finite(const std::vector<float>& numbers) {
    if (numbers.size() < 2) return true;
    const double d0 = numbers[0], b0 = numbers[1];
    return b0 > 0.0 && d0 / b0 < 88.0;
}

const char* const user_numbers =
    "The numbers of the user's parameters after the two species must each be read whole (a "
    "decimal comma is none)";

}  // namespace

std::string Code_From_Argument(std::string_view argument) {
    return quarnel::frontend::Job_Code(argument, {".qkf", ".cif"});
}

std::vector<std::string> Banner_Lines() {
    const std::string equals = std::string(22, ' ') + std::string(30, '=');
    const std::string stars = "    " + std::string(71, '*');
    return {equals,
            "                      ====== PROGRAM VALORIA ======",
            equals,
            stars,
            "    * Distances, angles and Bond-Valence Sums from  *.qkf or *.cif files  *",
            "    *     Calculation of BVS and Bond-Valence Energy Landscape maps       *",
            stars,
            std::string(21, ' ') + "(Version: January 2015)"};
}

bool Read_Valoria_Keywords(const quarnel::File_Lines& lines, std::string& error) {
    Valoria_Settings& s = Settings;
    s.tolerance = 30.0f;
    s.dmax = 3.2f;
    s.dangl = 0.0f;
    s.delta = 0.0f;
    s.title = " ";
    s.bvpar_lines.clear();
    s.bvelpar_lines.clear();
    s.bvelpar_line_numbers.clear();
    s.qvs_commands.clear();
    const std::string file = s.code + ".qkf";
    const auto refuse = [&](std::string_view what, int line_number) {
        error = " => " + std::string(what) + "\n    line " + std::to_string(line_number) + " of " +
                file + ": " + std::string(quarnel::Trimmed(lines.Lines(line_number)));
        return false;
    };
    auto add = [&](std::vector<std::string>& list, std::string entry, std::string_view key,
                   int line_number) {
        if (static_cast<int>(list.size()) >= Max_User_Lines) {
            error = " => More than " + std::to_string(Max_User_Lines) + " " + std::string(key) +
                    " lines: line " + std::to_string(line_number) + " of " + file;
            return false;
        }
        list.push_back(std::move(entry));
        return true;
    };
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        const std::string line(quarnel::Trimmed(lines.Lines(i)));
        // A keyword may end where the text does.
        const std::string upper = quarnel::Upper_Case(line) + "    ";
        if (Starts(upper, "TITL")) {
            s.title = quarnel::Fixed_Text(From(upper, 6), 251);
            if (s.title.empty()) s.title = " ";
        } else if (Starts(upper, "BVPAR")) {
            std::vector<float> numbers;
            if (!User_Numbers_Whole(After_First_Blank(upper), 2, &numbers))
                return refuse(user_numbers, i);
            if (!Valences_Finite(numbers))
                return refuse(
                    "BVPAR needs a B0 above 0 with d0/B0 below 88, so that every bond's valence "
                    "exp((d0 - d)/B0) is a finite number",
                    i);
            s.user_bvs = true;
            if (!add(s.bvpar_lines, After_First_Blank(upper), "BVPAR", i)) return false;
        } else if (Starts(upper, "QVS_CMD")) {
            if (!add(s.qvs_commands, After_First_Blank(line), "QVS_CMD", i)) return false;
        } else if (Starts(upper, "BVELPAR")) {
            std::vector<float> numbers;
            if (!User_Numbers_Whole(After_First_Blank(upper), 6, &numbers))
                return refuse(user_numbers, i);
            s.user_bvel = true;
            if (!add(s.bvelpar_lines, After_First_Blank(upper), "BVELPAR", i)) return false;
            s.bvelpar_line_numbers.push_back(i);
        } else if (Starts(upper, "DMAX")) {
            float dmax = 0.0f, dangl = 0.0f;
            const int read = rt::Read_List(From(upper, 5), dmax, dangl);
            if (read == rt::IO_OK &&
                quarnel::frontend::Read_Whole_List(From(upper, 5), dmax, dangl) != rt::IO_OK &&
                std::isfinite(dmax) && std::isfinite(dangl))
                return refuse(
                    "DMAX takes two distances: a number follows them (a decimal comma "
                    "reads as two)",
                    i);
            if (read == rt::IO_OK) {
                if (!std::isfinite(dmax) || !(dmax > 0.0f) || dmax > Max_Search_Distance ||
                    !std::isfinite(dangl) || dangl < 0.0f || dangl > Max_Search_Distance)
                    return refuse(
                        "DMAX needs a distance above 0 and a distance for angles of 0 "
                        "or more, each at most 30 angstrom",
                        i);
                s.dmax = dmax, s.dangl = dangl;
                s.dmax_line = i;
            } else if (read == rt::IO_Error_Overflow) {
                return refuse("A distance of DMAX is beyond what it can hold", i);
            } else {
                s.dmax = 3.2f, s.dangl = 0.0f;
            }
        } else if (Starts(upper, "SOFTBVS")) {
            s.soft = true;
        } else if (Starts(upper, "TOL")) {
            float tol = 0.0f;
            const int read = rt::Read_List(From(upper, 4), tol);
            if (read == rt::IO_Error_Overflow || (read == rt::IO_OK && !std::isfinite(tol)))
                return refuse("TOL needs a finite tolerance (percent)", i);
            if (read == rt::IO_OK &&
                quarnel::frontend::Read_Whole_List(From(upper, 4), tol) != rt::IO_OK)
                return refuse(
                    "TOL takes one tolerance: a number follows it (a decimal comma "
                    "reads as two)",
                    i);
            s.tolerance = read == rt::IO_OK ? tol : 30.0f;
            if (s.tolerance < 0.001f) s.tolerance = 30.0f;
        } else {
            if (Starts(upper, "DISTAN")) s.distances = true;
            if (Starts(upper, "RESTR")) s.restraints = true;
            if (Starts(upper, "OUTMAP")) {
                s.map_output = true;
                if (upper.find("DENS") != std::string::npos) s.map_dens_layout = true;
            }
            if (Starts(upper, "MAP ") || Starts(upper, "BVEL")) {
                std::string why;
                if (!Read_Map_Request(upper, why)) return refuse(why, i);
                s.map_line = i;
            } else if (Starts(upper, "VDIST")) {
                s.bond_distributions = true;
            }
        }
    }
    if (s.bvs_map) s.soft = true;
    return true;
}

void Name_Unread_Lines(const quarnel::File_Lines& lines, const std::string& file) {
    Settings.unread_lines.clear();
    const auto own = [](const std::string& line) {
        const std::string upper = quarnel::Upper_Case(quarnel::Trimmed(line)) + "    ";
        for (const char* key : {"TITL", "BVPAR", "QVS_CMD", "BVELPAR", "DMAX", "SOFTBVS", "TOL",
                                "DISTAN", "RESTR", "OUTMAP", "MAP ", "BVEL", "VDIST"})
            if (Starts(upper, key)) return true;
        return false;
    };
    for (const quarnel::QKF_Unread_Line& u :
         quarnel::QKF_Unread_Lines(lines.Lines, lines.Number_Of_Lines, own)) {
        const std::string word = quarnel::frontend::First_Word(lines.Lines(u.line));
        Settings.unread_lines.push_back(
            u.read_from > 0
                ? quarnel::frontend::Read_Elsewhere_Text(file, u.line, word, u.read_from)
                : quarnel::frontend::Unread_Line_Text(file, u.line, word));
        quarnel::frontend::Console_Line(Settings.unread_lines.back());
    }
}

}  // namespace valoria
