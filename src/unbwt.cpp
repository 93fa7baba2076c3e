// unbwt: the inverse of bwt. Reads the first word on standard input, the plain Burrows-Wheeler
// transform of some word, and writes that word's least rotation as one line.

#include "filter_io.h"
#include "inverse_bwt.h"

#include <cstdint>
#include <string>

namespace {

constexpr char program[] = "unbwt";

int unbwt()
{
    std::string word;
    // No fixed limit: what memory holds decides.
    const int status = read_input_word(program, word, SIZE_MAX);
    if (status != 0) {
        return status;
    }
    if (!inverse_bwt(word)) {
        return report_failure(program, "not the transform of any word");
    }
    return write_line(program, word);
}

} // namespace

int main()
{
    return run_filter(program, unbwt);
}
