#pragma once
// Input files that hand phase 1 of a run to other programs: a SHELX instruction file (.ins),
// a template of the map calculator densica's input (.inp), a Superflip input (.spf) and the
// input of EDMA ("edma.input"), each naming the run's Fourier-reflection file where it reads one.

#include <string>
#include <string_view>

namespace engine {

// Each writes its file for pattern p and closes it; a file that cannot be opened gets the
// opening layer's message and is skipped, the run going on.
void Write_SHELX_Input(int p);
void Write_Map_Input_Template(int p);
void Write_Superflip_Input(int p);
void Write_EDMA_Input(int p);

// Every occurrence of `old_text` in `text` replaced by `new_text`, searching again from the
// start after each replacement, the result kept at the length of `text`. Only the part of
// `old_text` up to its last non-blank character is replaced; an occurrence that starts beyond
// the last non-blank character of the text ends the search. `new_text` must not contain
// `old_text`.
void Replace_Substring(std::string& text, std::string_view old_text, std::string_view new_text);

}  // namespace engine
