/*
 * Hands each question about a word to the shared number code, turning the item kind into an
 * integer flag: only 'i' asks for an integer, while another letter asks for a real.
 */
#include "engine/data/free_numbers.h"

#include "patterns/pattern_numbers.h"
#include "patterns/text_points.h"

namespace engine::free_numbers {

namespace pn = quarnel::pattern_numbers;

quarnel::Number_Grammar Grammar(char kind) {
    return pn::File_Grammar(kind == 'i');
}

bool Taken_For_Number(std::string_view word) {
    return pn::Taken_For_Number(word);
}

bool Decimal_Comma_Word(std::string_view word) {
    return quarnel::text_points::Decimal_Comma_Word(word);
}

std::string Refusal(std::string_view word, char kind, std::string_view place,
                    std::string_view line) {
    return pn::Refusal_Text(pn::Refused_As(word, kind == 'i'), place, line);
}

std::string List_Refusal(std::string_view text, std::string_view kinds, std::string_view place,
                         std::string_view line) {
    const pn::Refused_Word refused = pn::List_Word_Refused(text, kinds);
    // No refused word gives an empty text, which callers take as leave to read.
    return refused ? pn::Refusal_Text(refused, place, line) : std::string();
}

}  // namespace engine::free_numbers
