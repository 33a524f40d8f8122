// `orvel-cli run PIPELINE INPUT…`: every image through a pipeline file, in parallel, into one
// table whose rows keep the input order whatever order the images finish in.

#include <glob.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "cli/command.h"
#include "cli/commands/measure.h"
#include "core/base/messages.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/pipeline/batch_table.h"
#include "core/pipeline/pipeline.h"

namespace orvel::cli {
namespace {

namespace fs = std::filesystem;

// Set by the signal handler and polled by the workers, the progress object and the waiting main
// thread. It is never reset, so one signal ends the whole run.
std::atomic<bool> gInterrupted{false};

// The handler only sets the flag, since a signal handler may not lock a mutex or notify a
// condition variable. The threads notice the flag at their next poll.
extern "C" void OnInterrupt(int) {
    gInterrupted.store(true);
}

// Cancels every running operation once the run is interrupted or stopped by a failure.
class StopProgress final : public Progress {
  public:
    // Keeps a reference and not a copy, so the flag must outlive this object; Run's flag does,
    // because Run joins its workers before it returns.
    explicit StopProgress(const std::atomic<bool>& stop) : stop_(stop) {}
    bool Step(int64_t, int64_t) override { return stop_.load() || gInterrupted.load(); }

  private:
    const std::atomic<bool>& stop_;
};

bool IsImageName(const fs::path& p) {
    return !FormatForName(p.string()).empty();
}

// Folders give their image files by name, globs their matches sorted; anything else is taken
// as a file name, so a missing file is reported by the image reader with its name.
std::vector<std::string> ExpandInputs(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    for (const std::string& a : args) {
        std::error_code ec;
        // The error_code overload does not throw, so a path that does not exist is simply no
        // folder and falls through to the cases below.
        if (fs::is_directory(a, ec)) {
            std::vector<std::string> inDir;
            for (const auto& entry : fs::directory_iterator(a, ec))
                if (entry.is_regular_file(ec) && IsImageName(entry.path()))
                    inDir.push_back(entry.path().string());
            // A directory is iterated in no particular order, and the table's row order follows
            // this list.
            std::sort(inDir.begin(), inDir.end());
            if (inDir.empty()) throw UsageError{"folder '" + a + "' holds no image files"};
            files.insert(files.end(), inDir.begin(), inDir.end());
        } else if (a.find_first_of("*?[") != std::string::npos && !fs::exists(a, ec)) {
            glob_t g{};
            const int rc = ::glob(a.c_str(), 0, nullptr, &g);
            if (rc == GLOB_NOMATCH || g.gl_pathc == 0) {
                ::globfree(&g);
                throw UsageError{"'" + a + "' matches no file"};
            }
            // The names are copied into files, as globfree releases the strings of the glob
            // result.
            for (size_t i = 0; i < g.gl_pathc; ++i) files.emplace_back(g.gl_pathv[i]);
            ::globfree(&g);
        } else {
            files.push_back(a);
        }
    }
    return files;
}

// What one worker leaves for one input. done stays false for an image that was not started, or was
// cut short because another one failed or the run was interrupted; such an image is neither
// reported nor put into the table.
struct Outcome {
    bool done = false;
    Status status;
    PipelineFailure failure;
    PipelineResult result;
};

std::string OneLine(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// The step is named only when the failure happened inside the pipeline. A failed read or write
// leaves step unset, so the text is just the file and the reason.
std::string FailureText(const std::string& file, const Outcome& o) {
    std::string where = file + ": ";
    if (o.failure.step > 0)
        where += "step " + std::to_string(o.failure.step) + " (line " +
                 std::to_string(o.failure.line) + ", " + o.failure.name + "): ";
    return where + OneLine(StatusText(o.status));
}

// The image after the pipeline and its planes, named by the input's stem.
Status WriteOutputs(const std::string& dir, const std::string& input, const ImageRecord& record) {
    const fs::path target = fs::path(dir) / fs::path(input).filename();
    if (Status s = WriteImage(target.string(), record.image); !s) return s;
    for (int i = 0; i < kUserOverlayCount; ++i) {
        const Dib& plane = record.planes[static_cast<size_t>(i)].bitmap;
        // Overlays that the pipeline left without a bitmap produce no file.
        if (plane.null()) continue;
        if (Status s = WritePlaneFile(OverlayFileName(target.string(), i), plane); !s) return s;
    }
    return {};
}

// Runs on a worker thread and reports only through o, printing nothing itself. Outputs are written
// after the last step has succeeded, so an image that fails in the pipeline leaves no files in
// outDir.
void ProcessImage(const Pipeline& pipeline, const std::string& path, const std::string& outDir,
                  const std::atomic<bool>& stop, Outcome* o) {
    StopProgress progress(stop);
    Dib image;
    if (Status s = ReadImage(path, image); !s) {
        o->status = s;
        return;
    }
    ImageRecord record = CreateImageRecord(path);
    record.SetImage(std::move(image));
    if (Status s = RunPipeline(pipeline, record, &o->result, progress, &o->failure); !s) {
        o->status = s;
        return;
    }
    if (!outDir.empty()) o->status = WriteOutputs(outDir, path, record);
}

int Run(const Args& args) {
    if (args.positionals().size() < 2) throw UsageError{"needs a pipeline and at least one image"};
    const std::string pipelinePath = args.positional(0, "PIPELINE");
    const std::vector<std::string> inputs =
        ExpandInputs({args.positionals().begin() + 1, args.positionals().end()});
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const long jobs = args.integer("jobs", static_cast<long>(cores), 0, 1024);
    // More threads than images would have nothing to do: with 3 inputs and 8 jobs, 3 workers
    // start.
    const int workers = static_cast<int>(
        std::min<size_t>(jobs == 0 ? cores : static_cast<size_t>(jobs), inputs.size()));
    const bool keepGoing = args.flag("continue-on-error");
    const auto csv = args.option("csv");
    const std::string outDir = args.option("out").value_or("");

    Pipeline pipeline;
    if (Status s = ReadPipelineFile(pipelinePath, &pipeline); !s) return Fail(s);
    if (!outDir.empty()) {
        std::error_code ec;
        if (!fs::is_directory(outDir, ec))
            throw UsageError{"--out: '" + outDir + "' is not a folder"};
        // Outputs keep only the file name of their input, so a/x.bmp and b/x.bmp would land on the
        // same target. This is found before any image is processed.
        std::set<std::string> names;
        for (const std::string& in : inputs)
            if (!names.insert(fs::path(in).filename().string()).second)
                throw UsageError{"--out: two inputs are named '" +
                                 fs::path(in).filename().string() +
                                 "'; their outputs would overwrite each other"};
    }

    struct sigaction action {
    }, oldInt{}, oldTerm{};
    // The previous handlers are kept and put back after the join, so the custom handling lasts
    // only while workers may be running.
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt);
    sigaction(SIGTERM, &action, &oldTerm);

    // Sized once and not resized while the workers run, so each of them can write its own element
    // without a lock and the references stay valid. The position matches inputs, which is what
    // keeps the table in input order.
    std::vector<Outcome> outcomes(inputs.size());
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::atomic<size_t> finished{0};
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::thread> pool;
    for (int w = 0; w < workers; ++w)
        pool.emplace_back([&] {
            while (!stop.load() && !gInterrupted.load()) {
                // fetch_add hands each index to exactly one worker. Every worker may take one
                // index past the end, which is its sign to leave.
                const size_t i = next.fetch_add(1);
                if (i >= inputs.size()) break;
                Outcome& o = outcomes[i];
                ProcessImage(pipeline, inputs[i], outDir, stop, &o);
                // An image cancelled by the stop flag did not fail itself, so it is not marked
                // done. One that failed for its own reason is marked even when stop is already
                // set, and gets reported.
                o.done = !gInterrupted.load() && !(stop.load() && o.status.cancelled());
                if (!o.status && !keepGoing) stop.store(true);
                finished.fetch_add(1);
                // finished changes before the lock is taken. The main thread tests it under the
                // same mutex, so the notification cannot fall between its test and its wait and
                // get lost.
                std::lock_guard lock(mutex);
                changed.notify_one();
            }
        });
    {
        Progress& bar = TerminalProgress();
        std::unique_lock lock(mutex);
        while (finished.load() < inputs.size() && !stop.load() && !gInterrupted.load()) {
            bar.Step(static_cast<int64_t>(finished.load()), static_cast<int64_t>(inputs.size()));
            // The timeout is needed because the signal handler cannot notify: an interrupt is seen
            // after at most about 200 ms, even when no image finishes.
            changed.wait_for(lock, std::chrono::milliseconds(200));
        }
    }
    // The outcomes may be read without a lock only after this. After a stop or an interrupt, the
    // running images end when their progress is next polled.
    for (std::thread& t : pool) t.join();
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGTERM, &oldTerm, nullptr);
    if (gInterrupted.load()) {
        std::fprintf(stderr, "\norvel-cli: run: interrupted; no table was written\n");
        // 130 is the shell convention for an end by Ctrl+C, 128 + signal 2; a run ended by SIGTERM
        // returns it too.
        return 130;
    }
    TerminalProgress().Step(static_cast<int64_t>(inputs.size()),
                            static_cast<int64_t>(inputs.size()));

    bool failed = false;
    // Failures are printed here and not by the workers, so they come in input order and do not mix
    // on the terminal.
    for (size_t i = 0; i < inputs.size(); ++i) {
        const Outcome& o = outcomes[i];
        if (o.done && !o.status) {
            Fail(FailureText(inputs[i], o));
            failed = true;
        }
    }
    if (failed && !keepGoing) {
        std::fprintf(stderr,
                     "orvel-cli: run stopped at the first failed image; no table was "
                     "written (--continue-on-error runs the others)\n");
        return kExitFailed;
    }
    if (csv) {
        std::vector<std::string> columns;
        std::vector<BatchRow> rows;
        bool measured = false;
        // The first measured image provides the headings for the whole table. This works because
        // all images went through the same pipeline.
        for (const Outcome& o : outcomes)
            if (o.done && o.status.ok() && o.result.measured) {
                columns = o.result.columns;
                measured = true;
                break;
            }
        if (measured) columns.insert(columns.begin(), "object-id");
        for (size_t i = 0; i < inputs.size(); ++i) {
            const Outcome& o = outcomes[i];
            if (!o.done || !o.status.ok()) continue;
            // Without a measure step the row holds the file name and no values.
            if (!measured) {
                rows.push_back({inputs[i], {}});
                continue;
            }
            // Object ids start at 1 again for every image: three objects give rows 1, 2 and 3. A
            // measured image without objects adds no row.
            for (size_t r = 0; r < o.result.rows.size(); ++r) {
                BatchRow row{inputs[i], {static_cast<double>(r + 1)}};
                row.values.insert(row.values.end(), o.result.rows[r].begin(),
                                  o.result.rows[r].end());
                rows.push_back(std::move(row));
            }
        }
        if (Status s = WriteText(*csv, EncodeBatchTable(columns, rows)); !s) return Fail(s, *csv);
    }
    // With --continue-on-error the table has been written by now, but a single failed image still
    // makes the exit status a failure.
    return failed ? kExitFailed : kExitOk;
}

const Register reg(
    {"run",
     "run a pipeline file over images, folders or globs into one table",
     "usage: orvel-cli run PIPELINE IMAGE|FOLDER|GLOB... [--csv TABLE] [--out DIR]\n"
     "                     [-j N] [--continue-on-error]\n\n"
     "Runs every step of PIPELINE (docs/pipelines.md) on each image, N images at a time\n"
     "(default: all cores; -j 0 likewise). A folder gives its image files by name; a glob\n"
     "its matches in order. --csv writes one table for all images: file, object-id, then\n"
     "the measure step's columns, rows in input order ('-' for standard output); without a\n"
     "measure step one row per image. --out writes each image after the pipeline and its\n"
     "overlay planes into DIR under the input's name.\n"
     "A failed image is reported with its file and step and the run exits 1 without a\n"
     "table; with --continue-on-error the other images still finish and the table holds\n"
     "them. An interrupted run (Ctrl+C) writes no table and exits 130.",
     {"jobs", "out"},
     {"continue-on-error"},
     &Run});

}  // namespace
}  // namespace orvel::cli
