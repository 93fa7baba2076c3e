#include "progress.h"

#include <chrono>
#include <cinttypes>
#include <cstddef>
#include <cstdio>
#include <iterator>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

// Work that ends within a second leaves the terminal alone.
constexpr Clock::duration show_after = std::chrono::seconds(1);
// Often enough to look alive, seldom enough that drawing costs nothing.
constexpr Clock::duration redraw_interval = std::chrono::milliseconds(100);

// The longest line: the program's name, a phase and an amount.
constexpr std::size_t line_room = 64;

constexpr std::uint64_t no_percent = ~std::uint64_t{0};

struct Line {
    bool on = false; // progress_begin() was called and standard error is a terminal
    const char* program = "";
    Clock::time_point start;
    Clock::time_point drawn_at;
    ProgressPhase phase = ProgressPhase::reading;
    std::uint64_t percent = no_percent; // the share last reported, to skip calls that repeat it
    std::size_t length = 0;             // characters of the line on the terminal; 0: none shown
};

Line line;

bool standard_error_is_terminal()
{
#if defined(_WIN32)
    // A console, not merely a character device: _isatty() is also true for NUL.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
#else
    return isatty(STDERR_FILENO) == 1;
#endif
}

const char* phase_name(ProgressPhase phase)
{
    switch (phase) {
    case ProgressPhase::reading:
        return "reading";
    case ProgressPhase::sorting:
        return "sorting";
    case ProgressPhase::inverting:
        return "inverting";
    }
    return "";
}

// Writes "PROGRAM: PHASE AMOUNT" into text[0..size) and returns its length: `done` as bytes for
// reading, else the share in line.percent.
std::size_t format_line(char* text, std::size_t size, ProgressPhase phase, std::uint64_t done)
{
    const char* const name = phase_name(phase);
    int length = 0;
    if (phase != ProgressPhase::reading) {
        length =
            std::snprintf(text, size, "%s: %s %" PRIu64 "%%", line.program, name, line.percent);
    } else if (done < 1000) {
        length = std::snprintf(text, size, "%s: %s %" PRIu64 " bytes", line.program, name, done);
    } else {
        static constexpr const char* units[] = {"kB", "MB", "GB", "TB", "PB", "EB"};
        auto amount = static_cast<double>(done) / 1000;
        std::size_t unit = 0;
        // 999.95 would be printed as 1000.0: the next unit reads better.
        while (amount >= 999.95 && unit + 1 < std::size(units)) {
            amount /= 1000;
            ++unit;
        }
        length =
            std::snprintf(text, size, "%s: %s %.1f %s", line.program, name, amount, units[unit]);
    }
    if (length < 0) {
        return 0;
    }
    return static_cast<std::size_t>(length) < size ? static_cast<std::size_t>(length) : size - 1;
}

// Rewrites the line in place: a carriage return, `text`, and spaces over what is left of a
// longer line before it; then, when `text` is empty, a carriage return that leaves the cursor at
// the start of the cleared line. Spaces clear the rest on every terminal and console, which
// escape sequences do not.
void rewrite(const char* text, std::size_t length)
{
    // The carriage returns, then at most line_room - 1 characters of text and spaces.
    char bytes[line_room + 1];
    std::size_t end = 0;
    bytes[end++] = '\r';
    for (std::size_t i = 0; i < length; ++i) {
        bytes[end++] = text[i];
    }
    for (std::size_t column = length; column < line.length; ++column) {
        bytes[end++] = ' ';
    }
    if (length == 0) {
        bytes[end++] = '\r';
    }
    std::fwrite(bytes, 1, end, stderr);
    std::fflush(stderr);
    line.length = length;
}

} // namespace

void progress_begin(const char* program)
{
    line = Line{};
    line.program = program;
    line.start = Clock::now();
    line.on = standard_error_is_terminal();
}

void progress(ProgressPhase phase, std::uint64_t done, std::uint64_t total)
{
    if (!line.on) {
        return;
    }
    const bool new_phase = phase != line.phase;
    line.phase = phase;
    if (phase != ProgressPhase::reading) {
        const std::uint64_t percent = done >= total ? 100 : done * 100 / total;
        if (!new_phase && percent == line.percent) {
            return;
        }
        line.percent = percent;
    }
    const Clock::time_point now = Clock::now();
    if (now - line.start < show_after) {
        return;
    }
    if (line.length != 0 && !new_phase && now - line.drawn_at < redraw_interval) {
        return;
    }
    line.drawn_at = now;
    char text[line_room];
    rewrite(text, format_line(text, sizeof text, phase, done));
}

void progress_erase()
{
    if (line.length != 0) {
        rewrite("", 0);
    }
}
