// The input of the structure-reader fuzz targets: its first byte chooses a block or phase, the
// rest is the file, cut into the 132-character lines that the structure loader hands on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "formats/formats_core.h"
#include "fuzz_support.h"
#include "numerics/fixed_text.h"

namespace fuzz {

struct Structure_Input {
    int block = 1;
    quarnel::Array<std::string, 1> lines;
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;

    Structure_Input(const std::uint8_t* data, std::size_t size) {
        block = 1 + data[0] % 22;
        const auto texts = Lines(Text(data + 1, size - 1));
        lines.resize(static_cast<int>(texts.size()));
        for (int i = 1; i <= lines.size(); ++i)
            quarnel::Set_Text(lines(i), texts[i - 1], quarnel::Reader_Line_Width);
        quarnel::Clear_Format_Error();
    }
};

}  // namespace fuzz
