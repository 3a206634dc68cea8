// Test helper for the rule every numeric field of a window keeps, as the readers keep it for
// files: a number typed is read whole or refused. A program's inventory lists its fields; the
// check types each damaged form of number_forms.h into each field and confirms the dialog (the
// refusal names the field and the word, the value the program holds stays as it was), then each
// valid form (the program holds its plain value).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/number_forms.h"

namespace field_inventory {

struct Field {
    std::string what;  // what the refusal names the field by ("column X", "Weight of ...")
    bool integer = false;
    // Runs the dialog with `typed` in the field, confirmed, on the job as the last run left it.
    std::function<void(const std::string& typed)> enter;
    // The value the program holds for the field.
    std::function<double()> held;
    // Valid forms in place of number_forms::Valid_Forms (an integer field's, a range's).
    std::vector<number_forms::Valid> valid = {};
};

// The boxes the program showed while `enter` ran, as the test's responder keeps them.
inline void Check_Fields(const std::vector<Field>& fields, std::vector<std::string>& boxes) {
    // A field holds a plain number: an uncertainty in brackets, which a file's field may
    // carry, is no part of it.
    std::vector<std::string> damaged = number_forms::Damaged;
    for (const number_forms::Valid& v : number_forms::Valid_Forms)
        if (v.has_uncertainty) damaged.push_back(v.text);
    for (const Field& f : fields) {
        std::vector<std::string> forms = damaged;
        if (f.integer) forms.insert(forms.end(), {"1.5", "2.", "1e1", "3000000000"});
        for (const std::string& form : forms) {
            boxes.clear();
            f.enter(f.integer ? std::string("5") : std::string("0.375"));
            const double before = f.held();
            boxes.clear();
            f.enter(form);
            const double after = f.held();
            const bool named = std::any_of(boxes.begin(), boxes.end(), [&](const std::string& b) {
                return b.find(" " + form + " in the field ") != std::string::npos &&
                       b.find(f.what) != std::string::npos;
            });
            if (after != before || !named) {
                std::string said;
                for (const std::string& b : boxes) said += "\n    | " + b;
                ADD_FAILURE() << f.what << ": " << form << (after != before ? " -> held as " : "")
                              << (after != before ? std::to_string(after) : std::string())
                              << (named ? "" : " -> the field not named") << said;
            }
        }
        const std::vector<number_forms::Valid>& valid =
            f.valid.empty() ? number_forms::Valid_Forms : f.valid;
        for (const number_forms::Valid& v : valid) {
            if (v.has_uncertainty) continue;
            boxes.clear();
            f.enter(v.text);
            EXPECT_NEAR(f.held(), v.value, 1e-6 * std::max(1.0, std::fabs(v.value)))
                << f.what << ": " << v.text;
            EXPECT_TRUE(boxes.empty()) << f.what << ": " << v.text << ": " << boxes.front();
        }
    }
}

}  // namespace field_inventory
