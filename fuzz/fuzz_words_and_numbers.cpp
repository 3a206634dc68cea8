// Words and numbers of text lines: numbers with standard uncertainties, plain numbers, words
// and separators.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "numerics/strings_words.h"

// Runs one text through the number, word and separator readers in turn; each writes its own count
// over the last.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarnel;
    const std::string line(fuzz::Text(data, size));
    // Room for 20 items, so a longer line also tries how the readers treat full arrays.
    Array<float, 1> values(20), sigmas(20), reals(20);
    Array<int, 1> integers(20), positions(20);
    int count = 0;
    Get_Numbers_With_Sigma(line, values, sigmas, count);
    GETNUM(line, reals, integers, count);
    Array<std::string, 1> words(20);
    Split_Into_Words(line, words, count);
    Find_Separators(line, ',', positions, count);
    // The first word is cut from a copy because line is const.
    std::string rest = line;
    int rest_length = 0, word_length = 0;
    std::string word;
    Cut_First_Word(rest, &rest_length, &word, &word_length);
    return 0;
}
