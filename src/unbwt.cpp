// unbwt: the inverse of bwt. Reads the first word on standard input, the plain Burrows-Wheeler
// transform of some word, and writes that word's least rotation as one line.

#include "filter_io.h"
#include "inverse_bwt.h"
#include "progress.h"
#include "usable_memory.h"

#include <cstdint>
#include <string>

namespace {

constexpr char program[] = "unbwt";

int unbwt()
{
    std::string word;
    const std::uint64_t memory = usable_memory();
    const int status = read_input_word(program, word, memory);
    if (status != 0) {
        return status;
    }
    // TODO(merge): pass memory_budget, what may be allocated besides the text: the reader has
    // made sure that word.size() <= memory, so inverse_bwt(word, memory - word.size()).
    progress(ProgressPhase::inverting, 0, word.size());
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
