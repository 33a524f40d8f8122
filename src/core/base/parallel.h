#pragma once
// Parallel loops over image rows on the oneTBB worker threads.
//
// Every loop here splits its rows into bands that do not depend on one another, so the
// result is the same for any number of threads. Progress and Cancel stay on the calling
// thread: ParallelRows polls between chunks of rows, never from a worker, so a Progress sink
// need not be thread-safe.

#include <algorithm>
#include <cstdint>

#include "core/base/progress.h"
#include "core/base/status.h"

// Qt programs define `emit` as a macro, which oneTBB uses as a name.
#pragma push_macro("emit")
#undef emit
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#pragma pop_macro("emit")

namespace orvel {

/// The processor's hardware threads (at least 1).
int HardwareThreads();
/// The threads the parallel loops use: the last SetThreadCount, else ORVEL_THREADS, else
/// every hardware thread. At least 1.
int ThreadCount();
/// 0 = every hardware thread (or ORVEL_THREADS when set); 1 runs everything on the caller.
/// Replaces the arena, so call it between operations, never while one runs.
void SetThreadCount(int threads);

/// The arena holding ThreadCount() threads.
tbb::task_arena& ThreadArena();

/// Rows per band so that a band holds at least `pixels` pixels of a `width`-pixel row.
inline int RowsForPixels(int width, int64_t pixels = 1 << 15) {
    return static_cast<int>(std::max<int64_t>(1, pixels / std::max(1, width)));
}

/// body(first, last) over disjoint bands of rows [begin, end), each of `grain` rows or more;
/// returns when every band is done.
template <class Body>
void ParallelFor(int begin, int end, int grain, Body&& body) {
    if (end <= begin) return;
    grain = std::max(1, grain);
    if (ThreadCount() == 1 || end - begin <= grain) {
        body(begin, end);
        return;
    }
    ThreadArena().execute([&] {
        tbb::parallel_for(tbb::blocked_range<int>(begin, end, static_cast<size_t>(grain)),
                          [&](const tbb::blocked_range<int>& r) { body(r.begin(), r.end()); });
    });
}

/// Rows [begin, end) in chunks, each chunk in bands of `grain` rows or more. Before a chunk
/// runs, the calling thread calls step(r) for each row r of the chunk for which polls(r)
/// holds, in order; the first true answer (Cancel) stops before that chunk and returns false.
/// Chunks are about a sixteenth of the rows, so the bar moves and Cancel is seen promptly.
template <class Polls, class Step, class Body>
bool ParallelRows(int begin, int end, int grain, Polls&& polls, Step&& step, Body&& body) {
    const int threads = ThreadCount();
    const int total = end - begin;
    // On one thread too, so that bands (and their scratch rows) stay long.
    const int chunk = std::max((total + 15) / 16, 2 * threads * std::max(1, grain));
    for (int a = begin; a < end; a += chunk) {
        const int b = std::min(end, a + chunk);
        for (int r = a; r < b; ++r)
            if (polls(r) && step(r)) return false;
        ParallelFor(a, b, grain, body);
    }
    return true;
}

/// The common row loop: rows 0 … height − 1 of a `width`-pixel image, polling at every
/// `every`-th row with position y of height. Returns Status::Cancelled() on Cancel.
template <class Body>
Status RowsInBands(int height, int width, int64_t every, Progress& progress, Body&& body) {
    const bool done = ParallelRows(
        0, height, RowsForPixels(width, 1 << 16), [&](int y) { return y % every == 0; },
        [&](int y) { return progress.Step(y, height); }, body);
    return done ? Status{} : Status::Cancelled();
}

}  // namespace orvel
