// Turns a text file into a C++ source that defines `extern const char <symbol>[]` holding the
// file's bytes, NUL-terminated, and `extern const std::size_t <symbol>_size`.
// Usage: marlinde_embed <input> <output.cpp> <symbol>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: marlinde_embed <input> <output.cpp> <symbol>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "marlinde_embed: cannot open " << argv[1] << "\n";
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out;
    out.reserve(bytes.size() * 5 + 256);
    out += "#include <cstddef>\n";
    out += "extern const char " + std::string(argv[3]) + "[];\n";
    out += "extern const std::size_t " + std::string(argv[3]) + "_size;\n";
    out += "const char " + std::string(argv[3]) + "[] = {\n";
    char buf[8];
    std::size_t col = 0;
    for (unsigned char c : bytes) {
        int n = std::snprintf(buf, sizeof buf, "%u,", static_cast<unsigned>(c));
        out.append(buf, n);
        if (++col % 24 == 0) out += '\n';
    }
    out += "0};\n";
    out += "const std::size_t " + std::string(argv[3]) + "_size = " + std::to_string(bytes.size()) +
           ";\n";
    std::ofstream os(argv[2], std::ios::binary);
    os << out;
    if (!os) {
        std::cerr << "marlinde_embed: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
