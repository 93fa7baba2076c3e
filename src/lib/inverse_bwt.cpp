#include "inverse_bwt.h"

#include "cpus.h"
#include "thread_team.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Walks interleaved in one thread. A lone walk waits on every step for a cache miss that depends
// on the one before; walks that each prefetch their next row wait together (2^26 random bytes:
// 12 ns a step with 32 walks, 15 ns with 16 or 64).
constexpr std::size_t walker_count = 32;

// Pieces start every `spacing` rows: enough of them that the walks run together until the last
// few pieces, few enough that what each piece costs beside its steps stays small (2^16 bytes of
// DNA: 205 MB/s with pieces 64 rows apart against 66 MB/s with 4; 2^26 random bytes take the
// same time with 2^12 to 2^16 pieces).
constexpr std::size_t max_pieces = std::size_t{1} << 14;
constexpr std::size_t min_piece_spacing = 64;

// The walks report their progress this many times: often enough for a progress line, seldom
// enough to cost nothing.
constexpr std::size_t report_steps = 64;

// The walks write into chunks of about n / 1024 bytes within these bounds: large enough that a
// chunk is rarely changed, small enough that the chunks left part-filled at the end cost little.
constexpr std::size_t min_chunk = 64;
constexpr std::size_t max_chunk = std::size_t{1} << 16;

// Each thread counts and sorts its share of the text as four lanes side by side, each with
// counters of its own: a run of one byte value then makes four chains of increments instead of
// one, which the CPU overlaps (b a^(2^26 - 1): counting and filling the row array 0.18 s against
// 0.53 s with one).
constexpr std::size_t lanes_per_group = 4;

// How often each byte value occurs in each lane of the text. The text is cut into
// groups * lanes_per_group lanes of equal length, the last of which also holds what is left
// over; a group's lanes are counted and sorted together, each group on one thread. Counted in
// the row type, which holds n.
template <typename Row> class LaneCounts {
  public:
    LaneCounts(std::size_t n, std::size_t groups)
        : n_(n), lanes_(groups * lanes_per_group), lane_length_(n / lanes_), counts_(lanes_)
    {
    }

    std::size_t groups() const { return lanes_ / lanes_per_group; }
    std::size_t lanes() const { return lanes_; }
    std::size_t lane_length() const { return lane_length_; }

    // Where the bytes left over past the last full lane begin: they belong to the last lane.
    std::size_t rest() const { return lanes_ * lane_length_; }
    std::size_t size() const { return n_; }

    std::array<Row, 256>& operator[](std::size_t lane) { return counts_[lane]; }
    const std::array<Row, 256>& operator[](std::size_t lane) const { return counts_[lane]; }

    // The bytes this takes in `groups` groups, with the offsets that find_previous_rows() keeps
    // beside it.
    static std::size_t memory(std::size_t groups)
    {
        return 2 * groups * lanes_per_group * sizeof(std::array<Row, 256>);
    }

  private:
    std::size_t n_;
    std::size_t lanes_;
    std::size_t lane_length_;
    std::vector<std::array<Row, 256>> counts_;
};

// Counts the bytes of one group's lanes of text[0..n).
template <typename Row>
void count_group(const unsigned char* text, LaneCounts<Row>& counts, std::size_t group)
{
    const std::size_t length = counts.lane_length();
    const std::size_t first_lane = group * lanes_per_group;
    const unsigned char* const lane_start = text + first_lane * length;
    std::array<Row, 256>* const lane_counts = &counts[first_lane];
    for (std::size_t i = 0; i < length; ++i) {
        for (std::size_t lane = 0; lane < lanes_per_group; ++lane) {
            ++lane_counts[lane][lane_start[lane * length + i]];
        }
    }
    if (group + 1 == counts.groups()) {
        for (std::size_t i = counts.rest(); i < counts.size(); ++i) {
            ++counts[counts.lanes() - 1][text[i]];
        }
    }
}

// The first column of the sorted table, which holds the transform's bytes in order: kept as the
// row where each byte value's rows begin, and for quick look-ups the first byte of every
// 2^shift-th row, at most 2^16 of them.
template <typename Row> class FirstColumn {
  public:
    FirstColumn(const LaneCounts<Row>& counts, std::size_t n)
        : shift_(static_cast<unsigned>(std::bit_width(n) > 16 ? std::bit_width(n) - 16 : 0))
    {
        for (std::size_t byte = 0; byte < 256; ++byte) {
            first_row_[byte + 1] = first_row_[byte];
            for (std::size_t lane = 0; lane < counts.lanes(); ++lane) {
                first_row_[byte + 1] += counts[lane][byte];
            }
        }
        sampled_.resize(n == 0 ? 0 : ((n - 1) >> shift_) + 1);
        unsigned byte = 0;
        for (std::size_t sample = 0; sample < sampled_.size(); ++sample) {
            while (first_row_[byte + 1] <= sample << shift_) {
                ++byte;
            }
            sampled_[sample] = static_cast<unsigned char>(byte);
        }
    }

    // The first row that begins with `byte`, or the row after the last one before it.
    Row first_row(std::size_t byte) const { return first_row_[byte]; }

    // The number of rows that begin with `byte`.
    Row count(std::size_t byte) const { return first_row_[byte + 1] - first_row_[byte]; }

    // Finds the first byte of a row: the sampled row's byte, moved on past the byte values
    // whose rows end between the two. At most 255 of the stretches between samples hold such
    // an end, so the loop seldom runs, and a search over the 256 values is not needed. Plain
    // pointers, so that a hot loop keeps them in registers.
    struct Lookup {
        const Row* first_row;
        const unsigned char* sampled;
        unsigned shift;

        unsigned char operator[](Row row) const
        {
            unsigned byte = sampled[row >> shift];
            while (first_row[byte + 1] <= row) {
                ++byte;
            }
            return static_cast<unsigned char>(byte);
        }
    };

    Lookup lookup() const { return {first_row_.data(), sampled_.data(), shift_}; }

    // The first byte of row `row`.
    unsigned char operator[](Row row) const { return lookup()[row]; }

  private:
    unsigned shift_;
    std::array<Row, 257> first_row_{};
    std::vector<unsigned char> sampled_;
};

// Fills previous[0..n) with the row of each row's rotation moved right by one byte: the one that
// starts a byte earlier in the word. It is where the stable sort of the last column puts each
// byte, since rows ending in the same byte keep their order when that byte moves to the front.
// Row i's last byte, the byte before its rotation in the word, is then first[previous[i]].
// The groups of lanes are sorted on up to `threads` threads of `team`.
template <typename Row>
void find_previous_rows(const unsigned char* last_column, const LaneCounts<Row>& counts,
                        const FirstColumn<Row>& first, Row* previous, ThreadTeam& team,
                        unsigned threads)
{
    // Each lane's bytes of one value follow those of the lanes before it.
    LaneCounts<Row> next(counts.size(), counts.groups());
    for (std::size_t byte = 0; byte < 256; ++byte) {
        Row row = first.first_row(byte);
        for (std::size_t lane = 0; lane < counts.lanes(); ++lane) {
            next[lane][byte] = row;
            row += counts[lane][byte];
        }
    }
    const std::size_t length = counts.lane_length();
    for_each_part(&team, threads, counts.groups(), [&](std::size_t group) {
        const std::size_t first_lane = group * lanes_per_group;
        std::array<Row, 256>* const lane_next = &next[first_lane];
        const std::size_t lane_start = first_lane * length;
        for (std::size_t i = 0; i < length; ++i) {
            for (std::size_t lane = 0; lane < lanes_per_group; ++lane) {
                const std::size_t at = lane_start + lane * length + i;
                previous[at] = lane_next[lane][last_column[at]]++;
            }
        }
        if (group + 1 == counts.groups()) {
            for (std::size_t i = counts.rest(); i < counts.size(); ++i) {
                previous[i] = next[counts.lanes() - 1][last_column[i]]++;
            }
        }
    });
}

// Calls work(begin, end) for ranges that tile [0, n), spread over up to `threads` threads of
// `team`.
template <class Work>
void for_each_range(ThreadTeam& team, unsigned threads, std::size_t n, Work work)
{
    // A few ranges a thread, so that a thread held up elsewhere delays little of the work.
    const std::size_t parts = threads == 1 ? 1 : 4 * std::size_t{threads};
    const std::size_t length = n / parts;
    const std::size_t longer = n % parts;
    for_each_part(&team, threads, parts, [&](std::size_t part) {
        const std::size_t begin = part * length + std::min(part, longer);
        work(begin, begin + length + (part < longer ? 1 : 0));
    });
}

// How a walk tells that it has reached the start of a piece.
enum class StartMarks {
    // The top bit of the entry of each row where a piece starts: one test of the entry the walk
    // fetches anyway. The rows must then fit in the other bits.
    in_rows,
    // Worked out from the row, since pieces start at the multiples of the spacing: a multiply a
    // step, no memory, and every bit left to the rows.
    computed,
};

// The programs' spacing of the pieces for a text of n bytes. It is odd, and the chunks are an
// odd number of cache lines: walks that run side by side at the same pace (as they do through
// runs of one byte) then read and write at addresses that fall in different cache sets, rather
// than all in the same few, as with powers of two (b a^(2^28 - 1): 2.7 ns a step against
// 9.6 ns with both powers of two).
std::size_t default_piece_spacing(std::size_t n)
{
    return std::max(min_piece_spacing, (n + max_pieces - 1) / max_pieces) | 1;
}

// The rows of the table are all rotations of one word, so a walk from any row spells a stretch
// of it, backwards. Walks start at every spacing-th row; each piece ends where its walk reaches
// the start of another piece. The pieces on the cycle through row 0, joined in the order the
// walks meet, spell row 0's rotation from its end. Each thread runs walker_count walks at a time
// and takes the next piece not yet taken whenever one of them ends.
template <typename Row, StartMarks marks> class PieceWalk {
  public:
    // Sets up the walk over previous[0..n) with pieces `spacing` rows apart, an odd number, on up
    // to `threads` threads, and takes the memory it needs. Writes nothing yet.
    PieceWalk(Row* previous, const FirstColumn<Row>& first, std::size_t n, std::size_t spacing,
              unsigned threads, ProgressReport report)
        : previous_(previous), first_(first), report_(report), spacing_(spacing),
          piece_count_(piece_count(n, spacing)), chunk_size_(chunk_size(n)),
          text_chunks_(n / chunk_size_), pieces_(piece_count_),
          segments_(std::make_unique_for_overwrite<Segment[]>(segment_count(n, spacing, threads))),
          spare_(std::make_unique_for_overwrite<unsigned char[]>(std::size_t{threads} *
                                                                 walker_count * chunk_size_)),
          starts_piece_(piece_start_test(spacing_))
    {
    }

    // The bytes the walk takes for a text of n bytes.
    static std::size_t memory(std::size_t n, std::size_t spacing, unsigned threads)
    {
        return piece_count(n, spacing) * sizeof(Piece) +
               segment_count(n, spacing, threads) * sizeof(Segment) +
               std::size_t{threads} * walker_count * chunk_size(n);
    }

    // Walks every piece on up to `threads` threads of `team`, no more than the walk was set up
    // for, writing what each spells into chunks of text[0..n) (whose bytes are no longer needed)
    // and of the spare room. The array is as it was when it returns, and when the report throws.
    void run(unsigned char* text, ThreadTeam& team, unsigned threads)
    {
        text_ = text;
        mark_starts(start_mark);
        std::exception_ptr failure;
        team.run(
            threads, [](unsigned) {},
            [&](unsigned thread) {
                try {
                    walk_pieces(thread);
                } catch (...) {
                    // Only the calling thread reports, so only it throws: the others stop at
                    // their next piece.
                    failure = std::current_exception();
                    stopped_.store(true, std::memory_order_relaxed);
                }
            });
        mark_starts(0);
        if (failure) {
            std::rethrow_exception(failure);
        }
    }

    // The length of the cycle through row 0, the sum of its pieces.
    std::size_t cycle_length() const
    {
        std::size_t length = 0;
        std::uint32_t piece = 0;
        do {
            length += pieces_[piece].length;
            piece = pieces_[piece].end;
        } while (piece != 0);
        return length;
    }

    // How many bytes after row 0's rotation the rotation of `row`, a row on the cycle through
    // row 0 of `cycle_length` rows, starts. The walk back from the row reaches the start of a
    // piece within a piece's length; the pieces before it on the cycle tell where that is.
    std::size_t shift_of_row(Row row, std::size_t cycle_length) const
    {
        std::size_t steps = 0;
        while (row % spacing_ != 0) {
            row = previous_[row];
            ++steps;
        }
        // Piece 0 spells the end of row 0's rotation; each piece after it on the cycle starts
        // where the ones before it have spelled, counted back from the end.
        const auto target = static_cast<std::uint32_t>(row / spacing_);
        std::size_t spelled = 0;
        for (std::uint32_t piece = 0; piece != target; piece = pieces_[piece].end) {
            spelled += pieces_[piece].length;
        }
        return (cycle_length - spelled + steps) % cycle_length;
    }

    // Writes the start of row 0's rotation, as much as the cycle through row 0 spells, to
    // out[0..cycle_length), the pieces copied on up to `threads` threads of `team`. The walks go
    // backwards, so their bytes fill it from the end.
    void copy_cycle(unsigned char* out, std::size_t cycle_length, ThreadTeam& team,
                    unsigned threads)
    {
        // Where each piece on the cycle ends in the output; the others are left out.
        std::size_t end = cycle_length;
        std::uint32_t piece = 0;
        do {
            pieces_[piece].end_in_cycle = static_cast<Count>(end);
            end -= pieces_[piece].length;
            piece = pieces_[piece].end;
        } while (piece != 0);
        for_each_part(&team, threads, piece_count_, [&](std::size_t at) {
            if (pieces_[at].end_in_cycle == none) {
                return;
            }
            unsigned char* back = out + pieces_[at].end_in_cycle;
            for (Count s = pieces_[at].first_segment; s != none; s = segments_[s].next) {
                back -= segments_[s].length;
                std::memcpy(back, segments_[s].bytes, segments_[s].length);
            }
        });
    }

  private:
    // One thread's walks: walker_count at a time, until no piece is left.
    void walk_pieces(unsigned thread)
    {
        std::array<Walker, walker_count> walkers;
        std::size_t active = 0;
        while (active < walker_count) {
            const std::uint32_t piece = take_piece(thread);
            if (piece == piece_count_) {
                break;
            }
            take_chunk(walkers[active]);
            start(walkers[active++], piece);
        }
        // Copies the compiler can keep in registers: the bytes written might otherwise alias
        // the members and have them read again at every step.
        const Row* const previous = previous_;
        const typename FirstColumn<Row>::Lookup first = first_.lookup();
        const PieceStartTest starts_piece = starts_piece_;
        while (active > 0) {
            for (std::size_t i = 0; i < active;) {
                Walker& walker = walkers[i];
                const Row entry = previous[walker.row];
                if (!starts_piece(walker.row, entry)) {
                    step(walker, entry, previous, first);
                    ++i;
                    continue;
                }
                // The walk has reached the start of a piece: its own piece ends here.
                close_segment(walker);
                pieces_[walker.piece].end = static_cast<std::uint32_t>(walker.row / spacing_);
                const std::uint32_t piece = take_piece(thread);
                if (piece != piece_count_) {
                    start(walker, piece);
                    ++i;
                } else {
                    walker = walkers[--active];
                }
            }
        }
    }

    // With marks in the rows, rows take all bits but the top one, which marks the rows where
    // pieces start.
    static constexpr Row start_mark =
        marks == StartMarks::in_rows ? Row{1} << (std::numeric_limits<Row>::digits - 1) : 0;

    // Lengths and numbers of segments up to n: the narrower of the row type and std::size_t,
    // which both hold n.
    using Count = std::conditional_t<(sizeof(Row) < sizeof(std::size_t)), Row, std::size_t>;

    // Every segment holds a byte at least, so no segment has this number.
    static constexpr Count none = std::numeric_limits<Count>::max();

    // Tells whether the walk's row, whose entry is `entry`, starts a piece.
    struct PieceStartTest {
        // For computed marks: multiplying by the spacing's inverse modulo 2^bits, which exists
        // as the spacing is odd, permutes the row numbers and takes the multiples of the spacing
        // to their quotients, 0 to Row max / spacing. So a row is such a multiple exactly when
        // its product falls there.
        Row inverse;
        Row largest_quotient;

        bool operator()(Row row, Row entry) const
        {
            if constexpr (marks == StartMarks::in_rows) {
                return (entry & start_mark) != 0;
            } else {
                return static_cast<Row>(row * inverse) <= largest_quotient;
            }
        }
    };

    // A walker fills its chunk from the end down, so that each segment holds its bytes in the
    // word's order.
    struct Walker {
        Row row;             // the row whose last byte comes next
        std::uint32_t piece; // the piece being walked
        unsigned char* out;  // that byte goes just before it
        unsigned char* segment_end;
        unsigned char* chunk_begin;
    };

    // A stretch of one piece's bytes that lies in one chunk. A piece's segments are written one
    // after the other, each linked to the next, and each lies before the one before it in the
    // word.
    struct Segment {
        const unsigned char* bytes;
        std::uint32_t length;
        Count next;
    };

    // There are at most 2^32 - 1 pieces, so 32 bits number them; but a piece may be nearly the
    // whole word long, and there are about n / chunk_size segments.
    struct Piece {
        // The piece that starts where this one ends.
        std::uint32_t end = std::numeric_limits<std::uint32_t>::max();
        Count length = 0;
        Count first_segment = none;
        Count last_segment = none;
        // For the pieces on the cycle through row 0, where the piece ends in the joined cycle.
        Count end_in_cycle = none;
    };

    static std::size_t piece_count(std::size_t n, std::size_t spacing)
    {
        return (n + spacing - 1) / spacing;
    }

    static std::size_t chunk_size(std::size_t n)
    {
        return std::clamp(n / 1024, min_chunk, max_chunk) / 128 * 128 + 64;
    }

    // A segment ends where a chunk fills up or a piece ends.
    static std::size_t segment_count(std::size_t n, std::size_t spacing, unsigned threads)
    {
        return n / chunk_size(n) + std::size_t{threads} * walker_count + piece_count(n, spacing);
    }

    static PieceStartTest piece_start_test(std::size_t spacing)
    {
        const auto odd = static_cast<Row>(spacing);
        // Each step doubles the low bits that are right, from the 3 an odd number's own
        // inverse has modulo 8: 5 steps give 96 bits.
        Row inverse = odd;
        for (int i = 0; i < 5; ++i) {
            inverse = static_cast<Row>(inverse * (Row{2} - odd * inverse));
        }
        return {inverse, static_cast<Row>(std::numeric_limits<Row>::max() / odd)};
    }

    void mark_starts(Row mark)
    {
        if constexpr (marks == StartMarks::in_rows) {
            for (std::size_t piece = 0; piece < piece_count_; ++piece) {
                Row& entry = previous_[piece * spacing_];
                entry = (entry & ~start_mark) | mark;
            }
        }
    }

    // The next piece no thread has taken, or piece_count_ where none is left or the walk has
    // been stopped. The calling thread reports how far the walks have gone.
    std::uint32_t take_piece(unsigned thread)
    {
        if (stopped_.load(std::memory_order_relaxed)) {
            return static_cast<std::uint32_t>(piece_count_);
        }
        const std::size_t piece =
            std::min(next_piece_.fetch_add(1, std::memory_order_relaxed), piece_count_);
        if (thread == 0) {
            report_taken(piece);
        }
        return static_cast<std::uint32_t>(piece);
    }

    // Reports the share of the pieces taken, `taken` of them, at report_steps evenly spaced
    // points, each once, when the calling thread next takes a piece or finds none left. Every
    // run then makes the same calls, however the pieces fall to the threads; and the pieces
    // are about equally long and taken in turn, so their count shows how far the walks have
    // gone.
    void report_taken(std::size_t taken)
    {
        const std::uint64_t steps = std::min<std::size_t>(report_steps, piece_count_);
        while (reported_ < steps && reported_ * piece_count_ <= taken * steps) {
            report_(static_cast<double>(reported_) / static_cast<double>(steps));
            ++reported_;
        }
    }

    void start(Walker& walker, std::uint32_t piece)
    {
        walker.piece = piece;
        walker.row = static_cast<Row>(piece * spacing_);
        step(walker, previous_[walker.row] & ~start_mark, previous_, first_.lookup());
    }

    // Writes the last byte of the walker's row and moves it on to the previous row, whose entry
    // it fetches ahead: the other walkers' steps hide the wait.
    void step(Walker& walker, Row entry, const Row* previous,
              typename FirstColumn<Row>::Lookup first)
    {
        *--walker.out = first[entry];
        walker.row = entry;
        __builtin_prefetch(previous + entry);
        if (walker.out == walker.chunk_begin) {
            close_segment(walker);
            take_chunk(walker);
        }
    }

    void close_segment(Walker& walker)
    {
        const auto length = static_cast<std::uint32_t>(walker.segment_end - walker.out);
        if (length == 0) {
            return;
        }
        const auto index =
            static_cast<Count>(next_segment_.fetch_add(1, std::memory_order_relaxed));
        segments_[index] = {walker.out, length, none};
        Piece& piece = pieces_[walker.piece];
        if (piece.last_segment == none) {
            piece.first_segment = index;
        } else {
            segments_[piece.last_segment].next = index;
        }
        piece.last_segment = index;
        piece.length += length;
        walker.segment_end = walker.out;
    }

    // Chunks come from the text first, then from the spare room. Every walker holds one chunk
    // and has filled all it held before, and the walks write at most n bytes in all; so at most
    // n / chunk_size chunks and one for each of the walkers of all threads are ever taken, and
    // the spare room's chunks are enough.
    void take_chunk(Walker& walker)
    {
        const std::size_t taken = next_chunk_.fetch_add(1, std::memory_order_relaxed);
        unsigned char* const chunk = taken < text_chunks_
                                         ? text_ + taken * chunk_size_
                                         : spare_.get() + (taken - text_chunks_) * chunk_size_;
        walker.chunk_begin = chunk;
        walker.out = chunk + chunk_size_;
        walker.segment_end = walker.out;
    }

    Row* previous_;
    const FirstColumn<Row>& first_;
    ProgressReport report_;
    std::size_t spacing_;
    std::size_t piece_count_;
    std::size_t chunk_size_;
    std::size_t text_chunks_;
    std::vector<Piece> pieces_;
    std::unique_ptr<Segment[]> segments_;
    std::unique_ptr<unsigned char[]> spare_;
    PieceStartTest starts_piece_;
    unsigned char* text_ = nullptr;
    std::atomic<std::size_t> next_chunk_ = 0;
    std::atomic<std::size_t> next_segment_ = 0;
    std::atomic<std::size_t> next_piece_ = 0;
    std::atomic<bool> stopped_ = false;
    std::uint64_t reported_ = 0; // the calling thread's reports so far
};

// For a cycle through row 0 of n / copies rows: true when the text is `copies` copies of each
// byte of a primitive word's transform. Such a text counts every byte a multiple of `copies`
// times, and its permutation moves whole blocks of `copies` rows: rows j copies + t, t below
// `copies`, go to rows previous[j copies] + t. (The blocks' images then tile the rows, so they
// start at multiples of `copies` too.) Conversely, a text whose permutation does so repeats each
// byte `copies` times, and the cycle through row 0, over the blocks' first rows, spells the
// primitive root. The blocks are checked on up to `threads` threads of `team`.
template <typename Row>
bool is_power_of_root(const Row* previous, std::size_t n, const FirstColumn<Row>& first,
                      std::size_t copies, ThreadTeam& team, unsigned threads)
{
    for (std::size_t byte = 0; byte < 256; ++byte) {
        if (first.count(byte) % copies != 0) {
            return false;
        }
    }
    std::atomic<bool> moves_blocks = true;
    for_each_range(team, threads, n / copies, [&](std::size_t begin, std::size_t end) {
        for (std::size_t j = begin * copies; j < end * copies; j += copies) {
            for (std::size_t t = 1; t < copies; ++t) {
                if (previous[j + t] != previous[j] + t) {
                    moves_blocks.store(false, std::memory_order_relaxed);
                    return;
                }
            }
        }
    });
    return moves_blocks.load(std::memory_order_relaxed);
}

// Writes n bytes to out: the rotation by `shift` places to the left of cycle[0..length), shift
// below length, repeated n / length times, on up to `threads` threads of `team`.
void spread_rotated(const unsigned char* cycle, std::size_t length, std::size_t shift,
                    unsigned char* out, std::size_t n, ThreadTeam& team, unsigned threads)
{
    for_each_range(team, threads, n, [&](std::size_t begin, std::size_t end) {
        std::size_t from = (begin + shift) % length;
        for (std::size_t at = begin; at < end;) {
            const std::size_t run = std::min(end - at, length - from);
            std::memcpy(out + at, cycle + from, run);
            at += run;
            from = 0;
        }
    });
}

// The first column's samples take at most this many bytes.
constexpr std::size_t max_samples = std::size_t{1} << 16;

// What each thread takes besides its chunks: its share of the team's bookkeeping.
constexpr std::size_t thread_bytes = 4096;

// The most rows that 32-bit rows number, with counts of up to n that fit as well; the most that
// leave their top bit free is half as many.
constexpr std::uint64_t max_32_bit_rows = 0xFFFFFFFF;
constexpr std::uint64_t max_marked_32_bit_rows = max_32_bit_rows / 2;

// What an inverse of n bytes runs with: its threads and the spacing of its pieces.
struct Plan {
    unsigned threads;
    std::size_t spacing;
};

Plan plan_of(std::size_t n, const InverseBwtSettings& settings)
{
    const unsigned threads = settings.threads != 0
                                 ? settings.threads
                                 : std::min(bwt_threads(n), std::max(settings.most_threads, 1u));
    // Pieces are numbered in 32 bits.
    const std::size_t fewest_rows = (n >> 31) + 1;
    const std::size_t spacing = settings.piece_spacing != 0
                                    ? std::max(settings.piece_spacing, fewest_rows) | 1
                                    : default_piece_spacing(n);
    return {threads, spacing};
}

// The bytes that invert<Row>() allocates for n rows.
template <typename Row, StartMarks marks> std::uint64_t invert_memory(std::size_t n, Plan plan)
{
    return std::uint64_t{n} * sizeof(Row) +
           PieceWalk<Row, marks>::memory(n, plan.spacing, plan.threads) + max_samples +
           LaneCounts<Row>::memory(plan.threads) + std::uint64_t{plan.threads} * thread_bytes;
}

// inverse_bwt() on text[0..n), n > 0, with rows of type Row, which must number n rows beside the
// start marks they hold.
template <typename Row, StartMarks marks>
bool invert(unsigned char* bytes, std::size_t n, const InverseBwtSettings& settings)
{
    // Linux hands out memory it may not have when it is touched: refuse what does not fit
    // before anything is allocated.
    const Plan plan = plan_of(n, settings);
    const std::uint64_t needed = invert_memory<Row, marks>(n, plan);
    if (needed > settings.memory_limit || needed > std::numeric_limits<std::size_t>::max()) {
        throw std::bad_alloc();
    }
    // The caller's team, or one of the inverse's own.
    ThreadTeam own_team(settings.team != nullptr ? 1 : plan.threads);
    ThreadTeam& team = settings.team != nullptr ? *settings.team : own_team;
    const unsigned threads = std::min(plan.threads, team.size());
    LaneCounts<Row> counts(n, threads);
    for_each_part(&team, threads, counts.groups(),
                  [&](std::size_t group) { count_group(bytes, counts, group); });
    const FirstColumn<Row> first(counts, n);
    const auto previous = std::make_unique_for_overwrite<Row[]>(n);
    find_previous_rows(bytes, counts, first, previous.get(), team, threads);
    // Row i's last byte is the first byte of the row whose rotation starts a byte earlier: the
    // text, given back when the walks' output has taken its place.
    const auto restore_text = [&] {
        for_each_range(team, threads, n, [&](std::size_t begin, std::size_t end) {
            for (std::size_t i = begin; i < end; ++i) {
                bytes[i] = first[previous[i]];
            }
        });
    };

    // From here on the first column and the permutation hold all there is to know: the text's
    // storage takes the walks' output.
    PieceWalk<Row, marks> walk(previous.get(), first, n, plan.spacing, threads, settings.report);
    try {
        walk.run(bytes, team, threads);
    } catch (...) {
        restore_text();
        throw;
    }
    const std::size_t cycle = walk.cycle_length();
    // A permutation of one cycle always belongs to a primitive word: its rows spell distinct
    // rotations in increasing order, and each row's last byte is the text's byte.
    const std::size_t copies = n / cycle;
    if (cycle != n &&
        (n % cycle != 0 || !is_power_of_root(previous.get(), n, first, copies, team, threads))) {
        restore_text();
        return false;
    }
    // Rows j copies + t, t below `copies`, hold the same rotation, and row j copies lies on the
    // cycle through row 0.
    const std::size_t shift =
        walk.shift_of_row(static_cast<Row>(settings.row - settings.row % copies), cycle);
    try {
        settings.report(1);
    } catch (...) {
        restore_text();
        throw;
    }
    // The row array is not needed once the word is known: the pieces are joined there.
    auto* const joined = reinterpret_cast<unsigned char*>(previous.get());
    walk.copy_cycle(joined, cycle, team, threads);
    spread_rotated(joined, cycle, shift, bytes, n, team, threads);
    return true;
}

} // namespace

std::uint64_t inverse_bwt_memory(std::size_t n, const InverseBwtSettings& settings)
{
    if (n == 0) {
        return 0;
    }
    const Plan plan = plan_of(n, settings);
    const InverseBwtRows narrowest_rows = settings.narrowest_rows;
    if (narrowest_rows == InverseBwtRows::marked_32 && n <= max_marked_32_bit_rows) {
        return invert_memory<std::uint32_t, StartMarks::in_rows>(n, plan);
    }
    if (narrowest_rows != InverseBwtRows::wide_64 && n <= max_32_bit_rows) {
        return invert_memory<std::uint32_t, StartMarks::computed>(n, plan);
    }
    return invert_memory<std::uint64_t, StartMarks::in_rows>(n, plan);
}

bool inverse_bwt(unsigned char* bytes, std::size_t n, const InverseBwtSettings& settings)
{
    if (n == 0) {
        return true;
    }
    const InverseBwtRows narrowest_rows = settings.narrowest_rows;
    if (narrowest_rows == InverseBwtRows::marked_32 && n <= max_marked_32_bit_rows) {
        return invert<std::uint32_t, StartMarks::in_rows>(bytes, n, settings);
    }
    if (narrowest_rows != InverseBwtRows::wide_64 && n <= max_32_bit_rows) {
        return invert<std::uint32_t, StartMarks::computed>(bytes, n, settings);
    }
    // No memory holds 2^63 rows of 8 bytes: the top bit is always free.
    return invert<std::uint64_t, StartMarks::in_rows>(bytes, n, settings);
}

bool inverse_bwt(std::string& text, const InverseBwtSettings& settings)
{
    return inverse_bwt(reinterpret_cast<unsigned char*>(text.data()), text.size(), settings);
}
