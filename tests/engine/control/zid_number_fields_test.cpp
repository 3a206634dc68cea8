// The inventory of the numbers that marl reads from the user's files before a run: every numeric
// field of the control file (its records, the lines its readers take themselves, the operator
// texts), of the resolution file and of the dimension file, each written with every damaged form
// of a number (tests/support/number_forms.h). A damaged form is refused with the file and the
// line; a valid form is read as its plain value where the format allows it; what a format
// designs for a value it cannot read (a default for a word) holds as it is designed. The fields
// of the integrated-intensity and background files, read by the run set-up, are in the run's
// own tests (tests/programs/marl_runs), beside whole runs of a sample of these fields.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "support/number_forms.h"
#include "zid_field_rows.h"

namespace {

using namespace zid_rows;

// Every damaged form, and the valid forms with an uncertainty, which no field of these files
// writes: all refused wherever a number is read.
std::vector<std::string> Refused_Forms() {
    std::vector<std::string> forms = number_forms::Damaged;
    for (const auto& v : number_forms::Valid_Forms)
        if (v.has_uncertainty) forms.push_back(v.text);
    return forms;
}

// Every number of the data lines of four jobs (the multi-pattern garnet job, the single-pattern
// form, a constant-wavelength and a time-of-flight pattern, and a magnetic phase given by its
// operators), each once damaged, the forms taken in turn: the reader refuses it naming the file
// and the line. The records read through FindFMT, the lines the reader takes itself and the
// fields range-checked all meet the forms here; the rows below run each kind of field through
// all of them.
TEST(Number_Fields, EveryNumberOfTheJobsIsReadWholeOrRefusedWithItsLine) {
    const std::vector<std::string> forms = Refused_Forms();
    std::size_t next_form = 0, fields = 0;
    for (const Job_File& job : Jobs()) {
        SCOPED_TRACE(job.name);
        Job_Folder folder;
        for (const std::string& data : job.data_files) folder.Add(data, "");
        ASSERT_EQ(folder.Read(job.text).code, 0) << Joined_Lines(folder.Read(job.text));
        const std::vector<std::string> lines = Split_Lines(job.text);
        std::size_t first = 0;
        while (!job.from.empty() && first < lines.size() && !lines[first].starts_with(job.from))
            ++first;
        for (std::size_t n = first; n < lines.size(); ++n) {
            for (const Number_Word& w : Numbers_Of(lines[n], static_cast<int>(n + 1))) {
                // Each field takes the forms in turn, so that the fields of each job together
                // meet every form.
                const std::string& form = forms[next_form++ % forms.size()];
                std::vector<std::string> damaged = lines;
                damaged[n].replace(w.at, w.size, form);
                SCOPED_TRACE("line " + std::to_string(n + 1) + ": " + damaged[n]);
                const Job_Folder::Reading r = folder.Read(Joined(damaged));
                ++fields;
                ASSERT_NE(r.code, 0) << "taken";
                ASSERT_FALSE(r.lines.empty());
                EXPECT_EQ(r.lines.back().rfind(
                              " => job.zid, line " + std::to_string(n + 1) + ", while reading ", 0),
                          0u)
                    << Joined_Lines(r);
                bool shown = false;
                for (const std::string& l : r.lines) shown = shown || l.find(form) != l.npos;
                EXPECT_TRUE(shown) << Joined_Lines(r);
            }
        }
    }
    EXPECT_GT(fields, 700u);
}

// Whether the reading refused the number with the file and its line.
bool Refused_With_Line(const Field_Row& row, const Job_Folder::Reading& r, int line,
                       const std::string& form) {
    const std::string at = std::to_string(line);
    if (row.file == "marlinde.dim") {
        // The dimension file never stops the run: the key's warning and its standard value.
        for (const std::string& l : r.said)
            if (l.find("WARNING: error reading MaxPOINT in file marlinde.dim") != l.npos)
                return r.code == 0 && engine::Dimensions.MaxPOINT == 70000;
        return false;
    }
    if (r.code == 0 || r.lines.empty()) return false;
    if (row.section && row.file == "job.zid") {
        // A word is refused by the reader's own message, which the whole file's reading gives
        // the file and the line.
        if (form == "abc") return true;
        const std::string text(quarnel::Trimmed_Both(Split_Lines(r.text)[line - 1]));
        for (const std::string& l : r.lines)
            if (l.find(text) != l.npos) return true;
        return false;
    }
    if (row.file == "phase.hkl")
        for (const std::string& l : r.lines)
            if (l.find("line " + at + " of phase.hkl") != l.npos) return true;
    if (row.file == "job.zid")
        return r.lines.back().rfind(" => job.zid, line " + at + ", while reading ", 0) == 0;
    for (const std::string& l : r.lines)
        if (l.find(row.file + ", line " + at + ":") != l.npos) return true;
    return false;
}

TEST(Number_Fields, EachFieldRefusesTheDamagedFormsAndReadsTheValidOnes) {
    const std::vector<std::string> forms = Refused_Forms();
    for (const Field_Row& row : Rows()) {
        SCOPED_TRACE(row.what);
        Job_Folder folder;
        for (const std::string& data : row.data) folder.Add(data, "");
        const bool own_file = !row.file_text.empty();
        const int line = Line_Of_Field(own_file ? row.file_text : row.text);
        const auto read = [&](const std::string& number) {
            if (own_file) folder.Add(row.file, With(row.file_text, number));
            if (row.section) return folder.Read_Fragment(With(row.text, number), row.section);
            return folder.Read(With(row.text, number));
        };
        std::vector<std::string> refused = forms;
        refused.insert(refused.end(), row.also_refused.begin(), row.also_refused.end());
        for (const std::string& form : refused) {
            if (form == "abc" && row.words == Words::Designed) continue;
            if (form == "1,5" && row.list) {
                EXPECT_EQ(read(form).code, 0) << "a list takes 1,5 for two numbers";
                continue;
            }
            // Valid numbers of another kind: an integer field takes no real.
            SCOPED_TRACE(form);
            const Job_Folder::Reading r = read(form);
            EXPECT_TRUE(Refused_With_Line(row, r, line, form)) << Joined_Lines(r);
        }
        if (row.kind == 'i')
            for (const auto& v : number_forms::Valid_Forms) {
                SCOPED_TRACE(v.text);
                EXPECT_TRUE(Refused_With_Line(row, read(v.text), line, v.text));
            }
        if (row.words == Words::Designed) {
            const Job_Folder::Reading r = read("abc");
            EXPECT_EQ(r.code, 0) << "a word has the reading its line designs\n" << Joined_Lines(r);
        }
        for (const auto& [text, want] : row.good) {
            SCOPED_TRACE(text);
            const Job_Folder::Reading r = read(text);
            ASSERT_EQ(r.code, 0) << Joined_Lines(r);
            if (row.value) {
                EXPECT_NEAR(row.value(), want, 1e-5 * std::max(1.0, std::fabs(want)));
            }
        }
    }
}

}  // namespace
