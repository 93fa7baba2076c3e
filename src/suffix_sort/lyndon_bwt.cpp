// Placeholder: sorts the suffixes by direct comparison until the induced sorter lands.
#include "suffix_sort.h"

#include <algorithm>
#include <numeric>
#include <string_view>
#include <vector>

namespace suffix_sort {

void lyndon_bwt(unsigned char* text, std::size_t n, std::uint32_t* workspace)
{
    const std::string_view word(reinterpret_cast<const char*>(text), n);
    std::iota(workspace, workspace + n, std::uint32_t{0});
    std::sort(workspace, workspace + n, [&](std::uint32_t a, std::uint32_t b) {
        return word.substr(a).compare(word.substr(b)) < 0;
    });
    std::vector<unsigned char> last(n);
    for (std::size_t i = 0; i < n; ++i) {
        last[i] = text[workspace[i] == 0 ? n - 1 : workspace[i] - 1];
    }
    std::copy(last.begin(), last.end(), text);
}

} // namespace suffix_sort
