// sorter_alone < FILE: bwt's long route with the project's own suffix sorter in place of the
// library, as a whole process, for bench/compare.sh (BENCH_PROGRAM=build-bench/sorter_alone)
// until bwt itself uses it. Reads the first word of standard input as bwt does and writes its
// transform and a line end; every word takes the long route, short ones too.
#include "cyclic_bwt.h"
#include "filter_io.h"
#include "usable_memory.h"

#include <cstdint>
#include <string>

namespace {

constexpr char program[] = "sorter_alone";

int sorter_alone()
{
    std::string word;
    const std::uint64_t memory = usable_memory();
    const int status = read_input_word(program, word, memory);
    if (status != 0) {
        return status;
    }
    cyclic_bwt(word, {.sorter = RootSorter::own, .usable_memory = memory});
    return write_line(program, word);
}

} // namespace

int main()
{
    return run_filter(program, sorter_alone);
}
