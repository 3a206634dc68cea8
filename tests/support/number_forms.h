// The forms of a number that every reader of the suite meets in users' files: the damaged ones,
// which no numeric field takes, and the valid ones, which a field takes as their plain value
// where its format allows them. The inventories of the readers run each field through these
// lists, so that a reader refuses the class of a damaged number, not only the cases it was shown.
#pragma once

#include <string>
#include <vector>

namespace number_forms {

// Refused in every numeric field that wants one value: an exponent letter without digits, a
// sign or a point alone, hexadecimal, two signs, a decimal comma, two points, trailing text
// after an uncertainty, a value beyond single precision, not-a-number, infinity and a word.
inline const std::vector<std::string> Damaged = {
    "1e", "1e-", "-", ".", "0x10", "+-1", "1,5", "0.1.5", "1..5", "1.5(3)x", "1e400", "nan",
    "inf", "abc"};

// Valid where the field's format allows an uncertainty in brackets (the first and last) and
// everywhere else: each with the plain value a reader must take.
struct Valid {
    std::string text;
    double value;
    bool has_uncertainty;
};
// The third is numpy's default form of the second (savetxt's "%.18e", 25 characters): a reader
// that cuts a word at a width of 20 or so reads it as another number.
inline const std::vector<Valid> Valid_Forms = {{"1.234(5)", 1.234, true},
                                               {"-.5", -0.5, false},
                                               {"-5.000000000000000000e-01", -0.5, false},
                                               {"1.E-3", 1.0e-3, false},
                                               {".5(12)", 0.5, true}};

// Whether a field's list of the forms it reads by a rule of its own names the valid form: by its
// text, or by the shorter form that it spells out in full (numpy's form of -.5 is read as -.5).
inline bool Named_In(const Valid& v, const std::vector<std::string>& forms) {
    const std::string spelled = v.text == "-5.000000000000000000e-01" ? "-.5" : v.text;
    for (const std::string& f : forms)
        if (f == v.text || f == spelled) return true;
    return false;
}

}  // namespace number_forms
