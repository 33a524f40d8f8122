#pragma once
// Progress and cancel for long loops. Loops call Step every few rows; a true answer means
// the user asked to cancel, and the loop then leaves its input as it was.

#include <cstdint>
#include <string>

namespace orvel {

class Progress {
public:
    virtual ~Progress() = default;
    /// Reports `done` of `total` units; returns true when the user pressed Cancel.
    virtual bool Step(int64_t done, int64_t total) = 0;
    /// The following steps fill only the part `fromPercent` … `toPercent` of the bar.
    virtual void SetRange(int fromPercent, int toPercent) {
        (void)fromPercent;
        (void)toPercent;
    }
    /// Title and text lines of the progress box.
    virtual void SetText(const std::string& title, const std::string& line = {}) {
        (void)title;
        (void)line;
    }
};

/// Never cancels, shows nothing.
class NullProgress final : public Progress {
public:
    bool Step(int64_t, int64_t) override { return false; }
};

/// Answers Cancel on the `n`-th call of Step (1-based) and on every later call; counts calls.
/// For tests of the cancel path.
class CancelAfter final : public Progress {
public:
    explicit CancelAfter(int64_t n) : n_(n) {}
    bool Step(int64_t, int64_t) override { return ++calls_ >= n_; }
    int64_t calls() const { return calls_; }

private:
    int64_t n_;
    int64_t calls_ = 0;
};

/// Maps Step onto a sub-range of a parent progress (for operations made of phases).
class SubProgress final : public Progress {
public:
    SubProgress(Progress& parent, int fromPercent, int toPercent)
        : parent_(parent), from_(fromPercent), to_(toPercent) {}
    bool Step(int64_t done, int64_t total) override {
        const int64_t span = to_ - from_;
        const int64_t pct = total > 0 ? from_ + span * done / total : to_;
        return parent_.Step(pct, 100);
    }

private:
    Progress& parent_;
    int from_, to_;
};

/// How often a loop over `total` rows reports: every `total / parts + 1` rows.
inline int64_t StepInterval(int64_t total, int64_t parts = 20) { return total / parts + 1; }

}  // namespace orvel
