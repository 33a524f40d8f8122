/*
 * Keeps one process-wide thread count and the oneTBB arena that goes with it. The count is settled
 * on first use or by SetThreadCount, and Configure then rebuilds the arena to match. The public
 * functions that reach the shared Pool hold its mutex while they do.
 */
#include "core/base/parallel.h"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

#include <tbb/global_control.h>

namespace orvel {
namespace {

int FromEnvironment() {
    const char* v = std::getenv("ORVEL_THREADS");
    if (!v || !*v) return 0;
    char* end = nullptr;
    const long n = std::strtol(v, &end, 10);
    // "8" gives 8, while "8x", "-2" and "2000" give 0, which Resolve takes as unset.
    return (*end == '\0' && n > 0 && n <= 1024) ? static_cast<int>(n) : 0;
}

struct Pool {
    std::mutex mutex;
    int threads = 0;  // 0 until first used
    std::unique_ptr<tbb::global_control> control;
    std::unique_ptr<tbb::task_arena> arena;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

int Resolve(int requested) {
    if (requested <= 0) requested = FromEnvironment();
    return requested > 0 ? requested : HardwareThreads();
}

// Called with the mutex held.
void Configure(Pool& pool, int threads) {
    pool.threads = threads;
    pool.arena.reset();
    pool.control.reset();
    // One thread gets neither object, because ParallelFor then calls the body directly;
    // ThreadArena makes a one-thread arena if asked.
    if (threads > 1) {
        // The global limit lets the arena hold more threads than the default when asked.
        pool.control = std::make_unique<tbb::global_control>(
            tbb::global_control::max_allowed_parallelism, static_cast<size_t>(threads));
        pool.arena = std::make_unique<tbb::task_arena>(threads);
    }
}

}  // namespace

int HardwareThreads() {
    const unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? static_cast<int>(n) : 1;
}

int ThreadCount() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (pool.threads == 0) Configure(pool, Resolve(0));
    return pool.threads;
}

void SetThreadCount(int threads) {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    const int n = Resolve(threads);
    // An unchanged count keeps the arena, so references from ThreadArena stay valid.
    if (n != pool.threads) Configure(pool, n);
}

tbb::task_arena& ThreadArena() {
    Pool& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    if (pool.threads == 0) Configure(pool, Resolve(0));
    if (!pool.arena) pool.arena = std::make_unique<tbb::task_arena>(1);
    return *pool.arena;
}

}  // namespace orvel
