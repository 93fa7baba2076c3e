// bwt: writes the Burrows-Wheeler transform of the first word on standard input: the last column
// of the sorted table of the word's cyclic rotations, as one line.

#include "filter_io.h"

namespace {

constexpr char program[] = "bwt";

int bwt()
{
    return transform_input_word(program, bwt_transform, ProgressPhase::sorting);
}

} // namespace

int main()
{
    return run_filter(program, bwt);
}
