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
    progress(ProgressPhase::inverting, 0, word.size());
    // The reader has made sure that the word alone fits: word.size() <= memory.
    const std::uint64_t budget = memory - word.size();
    if (!inverse_bwt(word, static_cast<std::size_t>(std::min<std::uint64_t>(budget, SIZE_MAX)))) {
        return report_failure(program, "not the transform of any word");
    }
    return write_line(program, word);
}

} // namespace

int main()
{
    return run_filter(program, unbwt);
}
