#include "numerics/strings_words.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>

#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

constexpr auto npos = std::string_view::npos;

constexpr char Bad_Character_Text[] = "The variable cannot be computed as a number in GETNUM ";
constexpr char Digit_Limits_Text[] = "Limits of digit variable exceeded in GETNUM";
constexpr char Not_Finite_Text[] = "Not a finite number in single precision: ";

bool Is_Digit(char c) {
    return c >= '0' && c <= '9';
}

enum class Word_Status { Ok, Bad_Character, Digit_Limits };

Word_Status Check_Characters(std::string_view w) {
    std::size_t first_e = w.find('E');
    for (std::size_t i = 0; i < w.size(); ++i) {
        char c = w[i];
        if (Is_Digit(c) || c == '.' || c == '-' || c == 'E') continue;
        if (c == '+' && first_e != npos && i == first_e + 1) continue;
        return Word_Status::Bad_Character;
    }
    return Word_Status::Ok;
}

// Exponent digits beyond this make the result overflow or vanish anyway.
constexpr int Exponent_Cap = 9999;

Word_Status Read_Exponent(std::string_view part, int& e) {
    bool negative = false;
    std::size_t i = 0;
    if (i < part.size() && (part[i] == '-' || part[i] == '+')) negative = part[i++] == '-';
    e = 0;
    for (; i < part.size(); ++i) {
        if (!Is_Digit(part[i])) return Word_Status::Digit_Limits;
        if (e < Exponent_Cap) e = 10 * e + (part[i] - '0');
    }
    if (negative) e = -e;
    return Word_Status::Ok;
}

// One upper-cased word read as GETNUM reads it: the mantissa digit by digit at their powers of
// ten, the integer image from the digits before the point, then the decimal exponent. A word
// that is no number of the grammar (1E, 1E-, - or . alone, E5) is refused before: read, it would
// give the digits before its fault or 0.
Word_Status Read_Number_Word(std::string_view w, float& real, int& integer) {
    if (Word_Status s = Check_Characters(w); s != Word_Status::Ok) return s;
    std::size_t e_pos = w.find('E');
    // Without an exponent the loop below refuses every fault of the grammar but a word of no
    // digit (- or . alone); only a word with one is judged by the grammar first.
    if (e_pos != npos && !Is_Number(w, Getnum_Grammar)) return Word_Status::Digit_Limits;
    bool negative = !w.empty() && w[0] == '-';
    std::size_t start = negative ? 1 : 0;
    std::size_t end = e_pos == npos ? w.size() : e_pos;
    std::size_t point = w.find('.');
    long p = static_cast<long>(point == npos ? end : point) - static_cast<long>(start) - 1;
    float sum = 0.0f;
    long long image = 0;
    if (e_pos == npos && w.find_first_of("0123456789") == npos) return Word_Status::Digit_Limits;
    for (std::size_t i = start; i < end; ++i) {
        char c = w[i];
        // A second point (0.1.5, 1..5) makes no number: skipped, it would give another one.
        if (c == '.') {
            if (i != point) return Word_Status::Digit_Limits;
            continue;
        }
        if (c == '-') return Word_Status::Digit_Limits;
        int d = c - '0';
        if (d != 0) sum += static_cast<float>(d) * std::pow(10.0f, static_cast<float>(p));
        // The integer image of a longer digit string saturates; the real keeps the value.
        if (p >= 0) image = std::min<long long>(10 * image + d, INT_MAX);
        --p;
    }
    int e = 0;
    if (e_pos != npos)
        if (Word_Status s = Read_Exponent(w.substr(e_pos + 1), e); s != Word_Status::Ok) return s;
    if (negative) sum = -sum;
    if (sum != 0.0f && e != 0) {
        float ten_e = static_cast<float>(std::pow(10.0, std::abs(e)));
        sum = e > 0 ? sum * ten_e : sum / ten_e;
    }
    if (!std::isfinite(sum)) return Word_Status::Digit_Limits;
    real = sum;
    integer = static_cast<int>(negative ? -image : image);
    return Word_Status::Ok;
}

// A word that reads as no number: when it is a number single precision cannot hold, the error
// says so and the word is kept for the caller (true); otherwise nothing is set (false).
bool Note_Not_Finite(std::string_view word) {
    if (!Not_Finite_Number(word)) return false;
    Strings_Non_Finite_Word = std::string(word);
    Set_Strings_Error(Not_Finite_Text + std::string(word));
    return true;
}

// True when the text holds exactly one word that GETNUM reads without error; otherwise false,
// with the error of a number that is not finite set (and that alone).
bool Read_One_Number(std::string_view text, float& value) {
    std::string_view t = Trimmed_Both(text);
    if (t.empty() || t.find(' ') != npos) return false;
    int integer = 0;
    if (Read_Number_Word(Upper_Case(t), value, integer) == Word_Status::Ok) return true;
    Note_Not_Finite(t);
    return false;
}

template <class T>
void Zero(Array<T, 1>& a) {
    a.fill(T(0));
}

bool Sigma_Word(std::string_view word, Array<float, 1>& values, Array<float, 1>& sigmas,
                int capacity, int& count) {
    std::size_t i1 = word.find('('), i2 = word.find(')');
    if ((i2 != npos && (i1 == npos || i2 < i1)) || (i1 != npos && i2 == npos)) {
        Set_Strings_Error("Wrong format using Standard values");
        return false;
    }
    std::string_view value_part = i1 == npos ? word : word.substr(0, i1);
    float value = 0.0f;
    if (!Read_One_Number(value_part, value)) {
        if (Strings_Non_Finite_Word.empty()) Set_Strings_Error("Bad format");
        return false;
    }
    if (count == capacity) {
        Set_Strings_Error("Dimension of the output arrays exceeded");
        return false;
    }
    ++count;
    values(values.lbound() + count - 1) = value;
    if (i1 == npos) return true;
    // The uncertainty is digits in units of the value's last decimal, and the bracket ends the
    // word: 0.5(2)x and 1.5(1..2) are numbers read in part, no numbers.
    const Number_Reading r = Read_Number(word, Sigma_Grammar);
    if (r.Verdict != Number_Verdict::Number) {
        if (!Note_Not_Finite(word.substr(i1 + 1, i2 - i1 - 1))) Set_Strings_Error("Bad format");
        return false;
    }
    sigmas(sigmas.lbound() + count - 1) = static_cast<float>(r.Uncertainty);
    return true;
}

void Replace_Repeatedly(std::string& text, std::string_view sub, std::string_view rep,
                        std::string& message) {
    // A rewriting that keeps forming new occurrences would never end; these bounds are far
    // beyond what any ending replacement needs.
    const std::size_t n0 = text.size() + 1;
    const std::size_t max_passes = n0 * n0 + 64;
    const std::size_t max_length = 2 * n0 * (rep.size() + 1) + 1024;
    std::size_t from = 0, passes = 0;
    for (std::size_t i = text.find(sub); i != npos; i = text.find(sub, from)) {
        if (++passes > max_passes || text.size() > max_length) {
            message = " => Warning! ... replacement stopped: it keeps forming new occurrences";
            break;
        }
        text.replace(i, sub.size(), rep);
        // Text before i held no occurrence, so a new one must overlap the replacement or
        // follow it.
        from = i + 1 > sub.size() ? i + 1 - sub.size() : 0;
    }
}

// The text is rebuilt from the pieces between the occurrences: each step appends, to the text so
// far without its trailing blanks, the next piece without its trailing blanks and then the
// replacement, so blanks at the end of each piece and of the replacement are dropped.
void Replace_Once_Each(std::string& text, std::string_view sub, std::string_view rep) {
    std::string_view t = Trimmed(text);
    std::string out;
    std::size_t last = 0;
    bool any = false;
    for (std::size_t i = t.find(sub); i != npos; i = t.find(sub, last)) {
        any = true;
        out.resize(Trimmed(out).size());
        out.append(Trimmed(t.substr(last, i - last))).append(rep);
        last = i + sub.size();
    }
    if (!any) return;
    out.resize(Trimmed(out).size());
    out.append(Trimmed(t.substr(last)));
    text = std::move(out);
}

}  // namespace

void Cut_First_Word(std::string& text, int* rest_length, std::string* word, int* word_length) {
    if (rest_length) *rest_length = 0;
    if (word) word->clear();
    if (word_length) *word_length = 0;
    std::string_view t = Trimmed_Both(text);
    if (t.empty()) {
        text.clear();
        return;
    }
    std::size_t k = t.find(' ');
    std::string cut(t.substr(0, k));
    std::string rest(k == npos ? std::string_view() : Trimmed_Both(t.substr(k)));
    if (word_length) *word_length = static_cast<int>(cut.size());
    if (rest_length) *rest_length = static_cast<int>(rest.size());
    text = std::move(rest);
    if (word) *word = std::move(cut);
}

std::size_t Keyword_Length(std::string_view word, std::size_t matched) {
    if (matched >= word.size()) return word.size();
    const unsigned char next = static_cast<unsigned char>(word[matched]);
    return std::isdigit(next) || next == '+' || next == '-' || next == '.' ? matched : word.size();
}

std::size_t After_Keyword(std::string_view text, std::size_t keyword_end) {
    if (keyword_end >= text.size()) return keyword_end;
    const unsigned char c = static_cast<unsigned char>(text[keyword_end]);
    return std::isdigit(c) || c == '+' || c == '-' || c == '.' ? keyword_end : keyword_end + 1;
}

bool Is_Keyword_Word(std::string_view text, std::string_view keyword, std::size_t letters) {
    const std::string_view word = text.substr(0, std::min(text.find(' '), text.size()));
    const std::string_view key = Trimmed_Both(keyword);
    const std::size_t n = std::min(letters, key.size());
    if (n == 0 || word.size() < n || Upper_Case(word.substr(0, n)) != Upper_Case(key.substr(0, n)))
        return false;
    return n == letters || Keyword_Length(word, n) == n;
}

void Cut_Keyword(std::string& text, std::size_t matched, std::string* keyword) {
    std::string_view t = Trimmed_Both(text);
    const std::string_view word = t.substr(0, std::min(t.find(' '), t.size()));
    const std::size_t length = Keyword_Length(word, matched);
    if (length == word.size()) {
        Cut_First_Word(text, nullptr, keyword);
        return;
    }
    if (keyword) *keyword = std::string(word.substr(0, length));
    text = std::string(t.substr(length));
}

bool Part_Glued_Keyword(std::string& line, const std::vector<std::string_view>& keywords) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == npos) return false;
    const std::size_t end = std::min(line.find(' ', at), line.size());
    const std::string word = Upper_Case(std::string_view(line).substr(at, end - at));
    std::size_t longest = 0;
    for (const std::string_view keyword : keywords) {
        const std::string key = Upper_Case(Trimmed_Both(keyword));
        if (key.empty()) continue;
        if (key == word) return false;
        if (key.size() < word.size() && word.compare(0, key.size(), key) == 0 &&
            Keyword_Length(word, key.size()) == key.size())
            longest = std::max(longest, key.size());
    }
    if (longest == 0) return false;
    line.insert(at + longest, 1, ' ');
    return true;
}

void Split_Into_Words(std::string_view line, Array<std::string, 1>& DIRE, int& count) {
    Clear_Strings_Error();
    count = 0;
    const int capacity = DIRE.size();
    std::string copy(line);
    for (;;) {
        copy = std::string(Trimmed_Both(copy));
        std::string word;
        if (!copy.empty() && copy[0] == '"') {
            std::size_t close = copy.find('"', 1);
            if (close == npos) {
                Set_Strings_Error("Non balanced quotes!");
                return;
            }
            word = Trimmed(std::string_view(copy).substr(1, close - 1));
            copy.erase(0, close + 1);
        } else {
            Cut_First_Word(copy, nullptr, &word);
        }
        if (word.empty()) return;
        if (count == capacity) {
            Set_Strings_Error("Dimension of DIRE exceeded");
            return;
        }
        ++count;
        DIRE(DIRE.lbound() + count - 1) = std::move(word);
    }
}

void GETNUM(std::string_view line, Array<float, 1>& reals, Array<int, 1>& integers, int& count) {
    Clear_Strings_Error();
    Strings_Non_Finite_Word.clear();
    count = 0;
    Zero(reals);
    Zero(integers);
    const int capacity = std::min(reals.size(), integers.size());
    // The words are read in upper case (e and E alike) and named as written.
    std::string rest(line);
    std::string word;
    for (Cut_First_Word(rest, nullptr, &word); !word.empty();
         Cut_First_Word(rest, nullptr, &word)) {
        float real = 0.0f;
        int integer = 0;
        switch (Read_Number_Word(Upper_Case(word), real, integer)) {
            case Word_Status::Bad_Character:
                if (!Note_Not_Finite(word)) Set_Strings_Error(Bad_Character_Text);
                return;
            case Word_Status::Digit_Limits:
                if (!Note_Not_Finite(word)) Set_Strings_Error(Digit_Limits_Text);
                return;
            case Word_Status::Ok:
                break;
        }
        if (count == capacity) {
            Set_Strings_Error("Dimension of the output arrays exceeded in GETNUM");
            return;
        }
        ++count;
        reals(reals.lbound() + count - 1) = real;
        integers(integers.lbound() + count - 1) = integer;
    }
}

void Get_Numbers_With_Sigma(std::string_view line, Array<float, 1>& values, Array<float, 1>& sigmas,
                            int& count) {
    Clear_Strings_Error();
    Strings_Non_Finite_Word.clear();
    count = 0;
    Zero(values);
    Zero(sigmas);
    if (Len_Trim(line) == 0) {
        Set_Strings_Error("Blank line");
        return;
    }
    const int capacity = std::min(values.size(), sigmas.size());
    std::string rest(line);
    std::string word;
    for (Cut_First_Word(rest, nullptr, &word); !word.empty(); Cut_First_Word(rest, nullptr, &word))
        if (!Sigma_Word(word, values, sigmas, capacity, count)) return;
}

bool Not_Finite_Number(std::string_view word) {
    // The run time's message belongs to the transfer its caller made last.
    const Scoped_Restore keep(runtime::IO_Message);
    float x = 0.0f;
    const int status = runtime::Read_List(word, x);
    return status == runtime::IO_Error_Overflow || (status == runtime::IO_OK && !std::isfinite(x));
}

std::string Number_Refusal_Text(std::string_view word, std::string_view place,
                                std::string_view text, bool integer) {
    std::string m = "The number " + std::string(word);
    if (!place.empty()) m += " in " + std::string(place);
    m += integer ? " is beyond the range of an integer field: " : " is not finite: ";
    return m + std::string(Trimmed_Both(text));
}

std::string Word_Refusal_Text(std::string_view word, std::string_view place,
                              std::string_view text) {
    std::string m = "The word " + std::string(word);
    if (!place.empty()) m += " in " + std::string(place);
    return m + " is not a number: " + std::string(Trimmed_Both(text));
}

void Find_Separators(std::string_view text, char separator, Array<int, 1>& positions, int& count) {
    count = 0;
    std::string_view t = Trimmed(text);
    for (std::size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '"') {
            std::size_t close = t.find('"', i + 1);
            if (close == npos) return;
            i = close;
        }
        if (t[i] != separator) continue;
        ++count;
        if (count <= positions.size())
            positions(positions.lbound() + count - 1) = static_cast<int>(i) + 1;
    }
}

void Replace_Substring(std::string& text, std::string_view substring, std::string_view replacement,
                       std::string& message) {
    message.clear();
    if (substring.empty()) return;
    if (replacement.find(substring) == npos)
        Replace_Repeatedly(text, substring, replacement, message);
    else
        Replace_Once_Each(text, substring, replacement);
    text.resize(Trimmed(text).size());
}

}  // namespace quarnel
