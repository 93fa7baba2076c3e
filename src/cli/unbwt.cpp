// unbwt: the inverse of bwt. Reads the first word on standard input, the plain Burrows-Wheeler
// transform of some word, and writes that word's least rotation as one line, or refuses a text
// that is the transform of no word.

#include "filter_io.h"

namespace {

constexpr char program[] = "unbwt";

int unbwt()
{
    return transform_input_word(program, bwt_inverse, ProgressPhase::inverting);
}

} // namespace

int main()
{
    return run_filter(program, unbwt);
}
