#include "molecules/molecule_blocks.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>
#include <string_view>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace {

constexpr int Max_Words = 10;
constexpr int Max_Numbers = 10;

std::string Without_Comment(std::string_view s) {
    return std::string(Trimmed(s.substr(0, s.find('!'))));
}

bool Starts_With_Upper(std::string_view s, std::string_view key) {
    return Upper_Case(s.substr(0, key.size())) == key;
}

// A tab, a form feed, a vertical tab or a no-break space of a line read from a unit parts words
// as a blank does, as the lines of a file read into memory have it; a NUL or a carriage return
// within the line is refused with the unit's file and the line's number (where it is counted):
// false, with the module's error.
bool Blank_Unit_Line(int unit, std::string& line, int number) {
    const Line_Fault fault = Blank_Line_Separators(line);
    if (fault == Line_Fault::None) return true;
    const std::string file = runtime::Unit_File_Name(unit);
    Set_Molecule_Error(number > 0 ? Line_Fault_Text(file, number, fault)
                                  : " => " + file + ": a line " + Line_Fault_Description(fault));
    return false;
}

// Fetches the next raw line of a block and its number in the source (0 where the source does
// not number its lines); false at the end of its source or on a read error.
using Line_Fetch = std::function<bool(std::string&, int&)>;

struct Numbers {
    Array<float, 1> reals{Array<float, 1>(Max_Numbers)};
    Array<int, 1> ints{Array<int, 1>(Max_Numbers)};
    int count = 0;

    int Read(std::string_view line) {
        GETNUM(line, reals, ints, count);
        return count;
    }
};

// The message of a number the readers cannot hold, naming the line by its number (0: unknown)
// and its text.
std::string Refusal(std::string_view word, int number, std::string_view line, bool integer) {
    return Number_Refusal_Text(word, number > 0 ? "line " + std::to_string(number) : "", line,
                               integer);
}

// After GETNUM read the text: the message of the word that stopped it, a number it cannot hold
// or a word that begins as a number and is none (1e, -, 0x10), naming the line as Refusal does;
// "" when the text was read whole (or filled the arrays: the callers count the numbers), or,
// without `words`, stopped at a word that is no number.
std::string Stopping_Word_Refusal(std::string_view text, int count, int number,
                                  std::string_view line, bool words = true) {
    if (!Strings_Non_Finite_Word.empty())
        return Refusal(Strings_Non_Finite_Word, number, line, false);
    if (!words || !Strings_Error || Strings_Error_Text.starts_with("Dimension")) return {};
    std::string rest(text), word;
    for (int w = 0; w <= count; ++w) Cut_First_Word(rest, nullptr, &word);
    // A word that begins as a number and is none; other words keep the block's rules (a line
    // of codes may end in words, and a count short of numbers names its line's item).
    const char c = word.empty() ? ' ' : word[0];
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
    return Word_Refusal_Text(word, number > 0 ? "line " + std::to_string(number) : "", line);
}

// Splits the line into at most ten words, each label cut to 20 characters and each word that
// begins as a number kept whole (cut, its digits beyond would be lost and what is left read as
// another number); a line of more words gives the count eleven.
int Split_Words(std::string_view line, Array<std::string, 1>& words) {
    int count = 0;
    Split_Into_Words(line, words, count);
    if (Strings_Error && Strings_Error_Text.starts_with("Dimension")) count = Max_Words + 1;
    for (int k = 1; k <= std::min(count, Max_Words); ++k) {
        const char c = words(k).empty() ? ' ' : words(k)[0];
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            Set_Text(words(k), words(k), Molecule_Atom_Label_Length);
    }
    return count;
}

// An integer of at most nine digits (a count of atoms beyond is no count a block holds).
bool Is_Signed_Integer(std::string_view w, int& value) {
    const std::size_t k = (!w.empty() && (w[0] == '+' || w[0] == '-')) ? 1 : 0;
    return w.size() - k <= 9 && Read_Number(w, value);
}

// The connectivity rule of a Z-matrix row: atom 1 refers to no atom, atom 2 at most to atom 1,
// atom 3 to two earlier atoms, every later atom to three earlier atoms.
bool Connectivity_Is_Valid(int i, int n1, int n2, int n3) {
    if (n1 >= i || n2 >= i || n3 >= i) return false;
    if (n1 < 0 || n2 < 0 || n3 < 0) return false;
    if (i == 3 && (n1 == 0 || n2 == 0)) return false;
    if (i >= 4 && (n1 == 0 || n2 == 0 || n3 == 0)) return false;
    return true;
}

class Block_Reader {
  public:
    Block_Reader(Line_Fetch fetch, Molecule_Record& mol, bool whole_coordinates = false,
                 Molecule_Block_Lines* lines = nullptr)
        : fetch_(std::move(fetch)),
          whole_coordinates_(whole_coordinates),
          lines_(lines),
          mol_(mol) {}

    void Read(std::string_view not_found, std::string_view bad_keyword) {
        mol_ = Molecule_Record{};
        Clear_Molecule_Error();
        if (lines_) *lines_ = Molecule_Block_Lines{};
        std::string line;
        for (;;) {
            if (!Fetch(line)) return Fail(not_found);
            if (Starts_With_Upper(line, "MOLE")) break;
        }
        if (lines_) lines_->Head = line_number_;
        if (lines_) lines_->Taken.push_back(line_number_);
        const bool molex = Starts_With_Upper(line, "MOLEX");
        line = Without_Comment(line);
        // A count written against the keyword (MOLE12) is read as if a blank parted them.
        static constexpr std::string_view keywords[] = {"MOLE", "MOLEX"};
        Part_Glued_Keyword(line, keywords);
        if (Split_Words(line, words_) != 4) return Fail(bad_keyword);
        int n = 0;
        if (!Is_Signed_Integer(words_(2), n) || n < 1) {
            return Fail("Error reading the number of atoms in a molecule: " + line);
        }
        Setup_Molecule(mol_, n);
        mol_.Molecule_Name = words_(3);
        const char letter =
            static_cast<char>(std::toupper(static_cast<unsigned char>(words_(4)[0])));
        if (letter != 'C' && letter != 'F' && letter != 'S' && letter != 'Z') {
            return Fail("Coordinates Type for Molecule Unknown! ");
        }
        mol_.Coordinates_Type = std::string(1, letter);
        if (molex && !Read_Position()) return;
        mol_.Connectivity_Set = true;
        for (int i = 1; i <= n; ++i) {
            if (!Read_Atom(i)) return;
        }
    }

  private:
    std::string Name() const { return std::string(Trimmed(mol_.Molecule_Name)); }

    // The first failure is the one said: a line no reader can take, refused where it was
    // fetched, ends the block as the end of the unit does.
    void Fail(std::string_view message) {
        if (!Molecule_Error) Set_Molecule_Error(message);
    }

    bool Fetch(std::string& line) {
        if (!fetch_(line, line_number_)) return false;
        line_text_ = line;
        if (lines_ && lines_->Head > 0) lines_->Taken.push_back(line_number_);
        return true;
    }

    // The next line that is not a comment line, without its trailing comment.
    bool Next_Block_Line(std::string& line) {
        do {
            if (!Fetch(line)) return false;
        } while (!line.empty() && line[0] == '!');
        line = Without_Comment(line);
        line_text_ = line;
        return true;
    }

    // The numbers of the text into `numbers_`, their count in `count`. False, with the error
    // naming the line being read, when they stop at a number that is not finite: a shorter count
    // would take it for no number and fill in a default.
    // With `words` a word that stops them is refused too, with the line: the numbers after it
    // would take their defaults, or the line be refused for its count alone.
    bool Read_Numbers(std::string_view text, int& count, bool words = true) {
        count = numbers_.Read(text);
        const std::string refusal =
            Stopping_Word_Refusal(text, count, line_number_, line_text_, words);
        if (refusal.empty()) return true;
        Fail(refusal);
        return false;
    }

    // Reads a line of exactly `count` numbers into the first numbers of `numbers_`.
    bool Numbers_Line(int count, std::string_view message) {
        std::string line;
        if (!Next_Block_Line(line)) {
            Fail("Error reading Molecule information! ");
            return false;
        }
        int read = 0;
        if (!Read_Numbers(line, read)) return false;
        if (read != count) {
            Fail(std::string(message) + Name());
            return false;
        }
        return true;
    }

    bool Read_Tensor6(Vec6& values, Vec6& mults, std::string_view values_message,
                      std::string_view codes_message) {
        if (!Numbers_Line(6, values_message)) return false;
        for (int k = 1; k <= 6; ++k) values(k) = numbers_.reals(k);
        if (!Numbers_Line(6, codes_message)) return false;
        for (int k = 1; k <= 6; ++k) mults(k) = numbers_.reals(k);
        return true;
    }

    bool Read_Tensor9(Mat3& values, std::string_view message) {
        if (!Numbers_Line(9, message)) return false;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) values(i, j) = numbers_.reals(3 * (i - 1) + j);
        }
        return true;
    }

    bool Read_Position() {
        const std::string bad_position = "Error reading the position and angles of the molecule: ";
        std::string line;
        if (!Next_Block_Line(line)) {
            Fail("Error reading Molecule information! ");
            return false;
        }
        if (lines_) lines_->Position = line_number_;
        if (Split_Words(line, words_) != 8) {
            Fail(bad_position + Name());
            return false;
        }
        for (int trio = 0; trio < 2; ++trio) {
            const std::string joined =
                words_(3 * trio + 1) + "   " + words_(3 * trio + 2) + "   " + words_(3 * trio + 3);
            int read = 0;
            if (!Read_Numbers(joined, read)) return false;
            if (read != 3) {
                Fail(bad_position + Name());
                return false;
            }
            Vec3& target = trio == 0 ? mol_.Centre : mol_.Orientation;
            for (int k = 1; k <= 3; ++k) target(k) = numbers_.reals(k);
        }
        mol_.Angle_Type = Fixed_Text(Upper_Case(words_(7)), 1);
        mol_.Thermal_Type = Fixed_Text(Upper_Case(words_(8)), 3);
        if (!Numbers_Line(6, bad_position)) return false;
        for (int k = 1; k <= 3; ++k) {
            mol_.Centre_Mult(k) = numbers_.reals(k);
            mol_.Orientation_Mult(k) = numbers_.reals(k + 3);
        }
        mol_.In_Crystal = true;
        if (mol_.Angle_Type != "E") mol_.Angle_Type = "P";
        Calc_Euler_Matrix(mol_.Angle_Type, mol_.Orientation(1), mol_.Orientation(2),
                          mol_.Orientation(3), mol_.Euler_Matrix);
        mol_.Euler_Matrix_Set = true;

        const std::string thermal = Padded(mol_.Thermal_Type, 3);
        if (thermal[0] == 'T' &&
            !Read_Tensor6(mol_.T_Tensor, mol_.T_Mult,
                          "Error reading the tensor T of the molecule: ",
                          "Error reading the codes of tensor T of the molecule: ")) {
            return false;
        }
        if (thermal[1] == 'L' &&
            !Read_Tensor6(mol_.L_Tensor, mol_.L_Mult,
                          "Error reading the tensor L of the molecule: ",
                          "Error reading the codes of the tensor L of the molecule: ")) {
            return false;
        }
        if (thermal[2] == 'S') {
            if (!Read_Tensor9(mol_.S_Tensor, "Error reading the tensor S of the molecule: ")) {
                return false;
            }
            if (!Read_Tensor9(mol_.S_Mult,
                              "Error reading the code of tensor S of the molecule: ")) {
                return false;
            }
        }
        return true;
    }

    bool Read_Atom(int i) {
        std::string line;
        if (!Next_Block_Line(line)) {
            Fail("Error reading Molecule information! ");
            return false;
        }
        if (lines_) lines_->Atoms.push_back(line_number_);
        std::string label, type;
        Cut_First_Word(line, nullptr, &label);
        Cut_First_Word(line, nullptr, &type);
        mol_.Atom_Label(i) = Fixed_Text(label, Molecule_Atom_Label_Length);
        mol_.Atom_Type(i) = Fixed_Text(type, Molecule_Atom_Type_Length);

        std::string rest(Trimmed(line));
        bool vary = false;
        const int words = Split_Words(rest, words_);
        if (words >= 1 && words <= Max_Words && Starts_With_Upper(words_(words), "VARY")) {
            if (words == 1) {
                Fail("Error reading Molecule information (II)! ");
                return false;
            }
            rest = std::string(Trimmed(rest.substr(0, rest.rfind(' '))));
            vary = true;
        }
        int count = 0;
        // A word among the numbers is refused below, once the atom is stored.
        if (!Read_Numbers(rest, count, false)) return false;
        if (count > 8) {
            Fail("Error reading the atoms in the molecule: " + Name());
            return false;
        }
        // N1, N2 and N3 are integer fields: a number that is none (1.5, beyond 32 bits) would
        // refer to the atom its digits before the point name.
        for (int k = 4; k <= std::min(count, 6); ++k) {
            std::string words = rest, word;
            for (int w = 1; w <= k; ++w) Cut_First_Word(words, nullptr, &word);
            const Number_Verdict verdict =
                Read_Number(word, {.Plus_Sign = false, .Integer = true}).Verdict;
            if (verdict == Number_Verdict::Number) continue;
            Fail(Number_Word_Refusal_Text(
                word, verdict, line_number_ > 0 ? "line " + std::to_string(line_number_) : "",
                line_text_, true));
            return false;
        }
        for (int k = 1; k <= 3; ++k)
            mol_.Atom_Coordinates(k, i) = k <= count ? numbers_.reals(k) : 0.0f;
        for (int k = 1; k <= 3; ++k)
            mol_.Atom_Conn(k, i) = k + 3 <= count ? numbers_.ints(k + 3) : 0;
        mol_.Biso(i) = count >= 7 ? numbers_.reals(7) : 0.5f;
        mol_.Occ(i) = count >= 8 ? numbers_.reals(8) : 1.0f;
        // A word among the numbers would leave the numbers after it at their defaults; the atom is
        // refused after it is stored, as a faulty Z-matrix atom is.
        std::string unread = rest, word;
        for (int w = 0; w <= count; ++w) Cut_First_Word(unread, nullptr, &word);
        if (!word.empty()) {
            Fail(Word_Refusal_Text(
                word, line_number_ > 0 ? "line " + std::to_string(line_number_) : "", line_text_));
            return false;
        }
        if (whole_coordinates_ && count < 3) {
            Fail("The atom" +
                 (line_number_ > 0 ? " in line " + std::to_string(line_number_) : std::string()) +
                 " lacks a coordinate: " + std::string(Trimmed(line_text_)));
            return false;
        }

        const int n1 = mol_.Atom_Conn(1, i), n2 = mol_.Atom_Conn(2, i), n3 = mol_.Atom_Conn(3, i);
        const bool valid = Connectivity_Is_Valid(i, n1, n2, n3);
        if (mol_.Coordinates_Type == "Z") {
            if (i == 2 && n1 == 0 && n2 == 0 && n3 == 0) mol_.Atom_Conn(1, 2) = 1;
            float& torsion = mol_.Atom_Coordinates(3, i);
            if (torsion > 180.0f) torsion -= 360.0f;
            if (torsion < -180.0f) torsion += 360.0f;
            if (!valid) {
                Fail("The Z-matrix connectivity is wrong: " + rest);
                return false;
            }
        } else if (!valid) {
            mol_.Connectivity_Set = false;
        }

        for (int k = 1; k <= 3; ++k) mol_.Coordinates_Mult(k, i) = 0.0f;
        mol_.Biso_Mult(i) = 0.0f;
        mol_.Occ_Mult(i) = 0.0f;
        if (!vary) return true;
        const std::string bad_codes =
            "Error reading the refinement codes of atoms in the molecule: ";
        if (!Next_Block_Line(line)) {
            Fail(bad_codes + Name());
            return false;
        }
        int codes = 0;
        if (!Read_Numbers(line, codes)) return false;
        if (codes != 3 && codes != 5) {
            Fail(bad_codes + Name());
            return false;
        }
        for (int k = 1; k <= 3; ++k) mol_.Coordinates_Mult(k, i) = numbers_.reals(k);
        if (codes == 5) {
            mol_.Biso_Mult(i) = numbers_.reals(4);
            mol_.Occ_Mult(i) = numbers_.reals(5);
        }
        return true;
    }

    Line_Fetch fetch_;
    bool whole_coordinates_ = false;
    Molecule_Block_Lines* lines_ = nullptr;
    int line_number_ = 0;    // of the line read last, 0 where the source does not number them
    std::string line_text_;  // the line read last, for the messages
    Molecule_Record& mol_;
    Array<std::string, 1> words_{Array<std::string, 1>(Max_Words)};
    Numbers numbers_;
};

}  // namespace

void Get_Molecule_From_Unit(int Unit, Molecule_Record& Mol, int* Line_Number,
                            bool Whole_Coordinates, Molecule_Block_Lines* Lines) {
    Block_Reader reader(
        [Unit, Line_Number](std::string& line, int& number) {
            std::string raw;
            if (runtime::Read_Line(Unit, raw) != runtime::IO_OK) return false;
            number = Line_Number ? ++*Line_Number : 0;
            if (!Blank_Unit_Line(Unit, raw, number)) return false;
            line = std::string(Trimmed_Left(raw));
            return true;
        },
        Mol, Whole_Coordinates, Lines);
    reader.Read("Molecule not found in file! ",
                "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! ");
}

void Get_Molecule_From_Lines(const Array<std::string, 1>& Lines, int& Current_Line, int Last_Line,
                             Molecule_Record& Mol) {
    // The first fetch takes the entry line itself, so the counter starts one before it.
    const int entry = Current_Line;
    Current_Line = entry - 1;
    const int last = std::min(Last_Line, Lines.ubound());
    Block_Reader reader(
        [&](std::string& line, int& number) {
            ++Current_Line;
            if (Current_Line > last || Current_Line < Lines.lbound()) return false;
            line = std::string(Trimmed_Left(Lines(Current_Line)));
            number = Current_Line;
            return true;
        },
        Mol);
    reader.Read("Not found Molecule",
                "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! ");
    if (Current_Line < entry) Current_Line = entry;
}

void Get_Free_Atoms(int Unit, Array<Atom_Record, 1>& Atoms, int& N) {
    Clear_Molecule_Error();
    N = 0;
    int number = 0;
    const auto fetch = [Unit, &number](std::string& line) {
        std::string raw;
        if (runtime::Read_Line(Unit, raw) != runtime::IO_OK) return false;
        if (!Blank_Unit_Line(Unit, raw, ++number)) return false;
        line = std::string(Trimmed_Left(raw));
        return true;
    };
    std::string line;
    do {
        if (!fetch(line)) {
            if (!Molecule_Error) Set_Molecule_Error("Atoms Information not found in file!");
            return;
        }
    } while (!Starts_With_Upper(line, "ATOM"));

    Array<float, 1> reals(5);
    Array<int, 1> ints(5);
    int count = 0;
    // A number that is not finite is refused with the line it stands on.
    auto read_numbers = [&](std::string_view text, std::string_view whole) {
        GETNUM(text, reals, ints, count);
        const std::string refusal = Stopping_Word_Refusal(text, count, 0, whole);
        if (refusal.empty()) return true;
        Set_Molecule_Error(refusal);
        return false;
    };
    const std::string count_line = line;
    // A count written against the keyword (ATOM5) is the first number.
    Cut_Keyword(line, 4);
    if (!read_numbers(line, count_line)) return;
    if (count != 1) return Set_Molecule_Error("Number of Free atoms not found in file!");
    {
        std::string word;
        Cut_First_Word(line, nullptr, &word);
        const Number_Verdict verdict =
            Read_Number(word, {.Plus_Sign = false, .Integer = true}).Verdict;
        if (verdict != Number_Verdict::Number)
            return Set_Molecule_Error(
                Number_Word_Refusal_Text(word, verdict, "", count_line, true));
    }
    if (ints(1) < 1) {
        N = ints(1);
        return;
    }
    if (ints(1) > Atoms.extent()) {
        return Set_Molecule_Error("Number of Free atoms exceeds the atoms available: " +
                                  std::to_string(ints(1)));
    }
    N = ints(1);
    const std::string bad_codes = "Error reading the refinement codes of free atoms";
    for (int i = 1; i <= N; ++i) {
        if (!fetch(line)) {
            if (!Molecule_Error) Set_Molecule_Error("Free atoms Information was incomplete");
            return;
        }
        const std::string atom_line = line;
        std::string label, species;
        Cut_First_Word(line, nullptr, &label);
        Cut_First_Word(line, nullptr, &species);
        std::string rest = line;
        const std::size_t vary_at = Upper_Case(rest).find("VARY");
        const bool vary = vary_at != std::string::npos;
        if (vary) rest.erase(vary_at);
        if (!read_numbers(rest, atom_line)) return;
        Atom_Record& atom = Atoms(Atoms.lbound() + i - 1);
        atom.Label = Fixed_Text(label, 6);
        atom.Chem_Symbol = Fixed_Text(species, 2);
        for (int k = 1; k <= 3; ++k) atom.Position(k) = count >= 3 ? reals(k) : 0.0f;
        atom.Biso = count >= 4 ? reals(4) : 0.0f;
        atom.Occ = count >= 5 ? reals(5) : 1.0f;
        if (!vary) continue;
        do {
            if (!fetch(line)) {
                if (!Molecule_Error) Set_Molecule_Error(bad_codes);
                return;
            }
        } while (!line.empty() && line[0] == '!');
        if (!read_numbers(line, line)) return;
        if (count != 3 && count != 5) return Set_Molecule_Error(bad_codes);
        for (int k = 1; k <= 3; ++k) atom.Position_Mult(k) = reals(k);
        if (count == 5) {
            atom.Biso_Mult = reals(4);
            atom.Occ_Mult = reals(5);
        }
    }
}

}  // namespace quarnel
