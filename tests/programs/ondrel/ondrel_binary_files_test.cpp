// A file that is no text (a program, a picture, a packed file, zeros) opened as a control file:
// the one box says why and names the file and its line, whatever long run of bytes the reader
// quotes from it, and shows no byte that is no text; the job in the editor stays.

#include <cstddef>
#include <string>
#include <vector>

#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using console_test::Write_File;

struct Binary_Case {
    const char* what;
    std::string bytes;
};

std::string run(int length, int step, int start) {
    std::string s;
    for (int i = 0; i < length; ++i) s += char((start + i * step) % 256);
    return s;
}

// A literal's bytes, zeros included, without its closing zero.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

std::vector<Binary_Case> binaries() {
    return {
        {"zeros", std::string(600, '\0')},
        {"bytes without a line end", run(2000, 97, 13)},
        {"a picture's head", bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR") + run(900, 31, 0)},
        {"a packed file", bytes("\x1f\x8b\x08\0\0\0\0\0\0\x03") + run(900, 53, 7)},
        {"a program", bytes("\x7f"
                            "ELF\x02\x01\x01\0") +
                          run(3000, 37, 1)},
        {"a text head, then bytes", bytes("COMM title\n\0\0\0\x01\x02\n\xff\xfe\n")},
    };
}

class Binary_Files : public ondrel_test::Editor_Test {};

void Expect_Named(const std::string& box, const std::string& file) {
    EXPECT_EQ(box.find("The file " + file + " is not a text file, as a control file is: line "), 0u)
        << box;
    for (const char c : box)
        EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\t') || c == 0x7f)
            << "a byte that is no text: " << int(static_cast<unsigned char>(c));
}

TEST_F(Binary_Files, Are_Refused_Naming_The_File_And_Its_Line) {
    for (const Binary_Case& c : binaries()) {
        SCOPED_TRACE(c.what);
        Write_File("bin.zid", c.bytes);
        boxes.clear();
        Start({"bin.zid"});
        ASSERT_EQ(boxes.size(), 1u);
        Expect_Named(boxes[0], "bin.zid");
        winkit::Close_Dialog_Window();

        // Opened over a job, which stays.
        Copy_Example("garnet");
        boxes.clear();
        Start({"garnet.zid"});
        open_names = {(scratch_.path() / "bin.zid").string()};
        winkit::Trigger_Dialog_Command(40007);
        ASSERT_EQ(boxes.size(), 1u);
        Expect_Named(boxes[0], (scratch_.path() / "bin.zid").string());
        EXPECT_EQ(Job_Code(), "garnet");
        winkit::Close_Dialog_Window();
    }
}

}  // namespace
