// sorter_alone < FILE: bwt's long route with the project's own suffix sorter in place of the
// library, as a whole process, for bench/compare.sh (BENCH_PROGRAM=build-bench/sorter_alone)
// until bwt itself uses it. Reads the first word of standard input as bwt does and writes its
// transform and a line end; every word takes the long route, short ones too.
#include "cyclic_bwt.h"
#include "word_reader.h"

#include <iostream>
#include <new>
#include <string>

int main()
{
    std::ios::sync_with_stdio(false);
    std::string word;
    try {
        if (read_word(std::cin, word, cyclic_bwt_max_length) != ReadStatus::ok) {
            std::cerr << "sorter_alone: read error, or a word too long\n";
            return 1;
        }
        cyclic_bwt(word, RootSorter::own);
    } catch (const std::bad_alloc&) {
        std::cerr << "sorter_alone: out of memory\n";
        return 1;
    }
    std::cout.write(word.data(), static_cast<std::streamsize>(word.size())) << '\n';
    std::cout.flush();
    if (!std::cout) {
        std::cerr << "sorter_alone: write error\n";
        return 1;
    }
    return 0;
}
