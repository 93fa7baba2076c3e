#include "cyclic_bwt.h"

#include <divsufsort.h>

#include <algorithm>
#include <memory>
#include <new>

LeastRotation least_rotation(std::string_view word)
{
    const std::size_t n = word.size();
    // Position j of the doubled word; indices run up to 2n - 1, which std::size_t holds for
    // every accepted length, on 32-bit targets too.
    const auto at = [word, n](std::size_t j) {
        return static_cast<unsigned char>(word[j < n ? j : j - n]);
    };

    // Duval's Lyndon factorisation of the doubled word. Each pass of the outer loop starts a
    // run of equal Lyndon factors of length j - k; the last run that starts in the first copy
    // starts the least rotation, and its factor is that rotation's primitive root.
    LeastRotation least{0, n};
    std::size_t i = 0;
    while (i < n) {
        least.start = i;
        std::size_t k = i;
        std::size_t j = i + 1;
        while (j < 2 * n && at(k) <= at(j)) {
            k = at(k) < at(j) ? i : k + 1;
            ++j;
        }
        least.period = j - k;
        // Skip the whole factors of this run: i moves past k in steps of the period.
        i += ((k - i) / least.period + 1) * least.period;
    }
    return least;
}

void cyclic_bwt(std::string& word)
{
    const std::size_t n = word.size();
    if (n < 2) {
        return;
    }
    auto* const bytes = reinterpret_cast<unsigned char*>(word.data());

    // The transform depends only on the set of rotations, so the word may start anywhere. Its
    // least rotation is root^k for a Lyndon word root, and a Lyndon word sorts its suffixes in
    // the same order as its rotations: the suffix sorter's transform of the root, which has no
    // marker byte in it, is then exactly the cyclic transform of the root.
    const LeastRotation least = least_rotation(word);
    std::rotate(bytes, bytes + least.start, bytes + n);

    const std::size_t root_length = least.period;
    {
        const auto suffix_array = std::make_unique_for_overwrite<saidx_t[]>(root_length);
        // divbwt fails only when it cannot allocate its bucket tables: the arguments are valid.
        if (divbwt(bytes, bytes, suffix_array.get(), static_cast<saidx_t>(root_length)) < 0) {
            throw std::bad_alloc();
        }
    }

    // The k copies of each rotation of the root sort next to each other, so each byte of the
    // root's transform stands k times in a row. Spreading from the back reads every byte before
    // any write reaches it.
    const std::size_t copies = n / root_length;
    if (copies > 1) {
        for (std::size_t i = root_length; i-- > 0;) {
            std::fill_n(bytes + i * copies, copies, bytes[i]);
        }
    }
}
