#pragma once
// The progress box of long operations: a QProgressDialog that appears when the work takes
// longer than a moment, with a Cancel button that the loop sees on its next step.

#include <QProgressDialog>
#include <memory>

#include "base/progress.h"

namespace orvel {

class QtProgress : public Progress {
  public:
    explicit QtProgress(const QString& title, QWidget* parent = nullptr);
    bool Step(int64_t done, int64_t total) override;
    void SetRange(int fromPercent, int toPercent) override;
    void SetText(const std::string& title, const std::string& line) override;

  private:
    std::unique_ptr<QProgressDialog> box_;
    int from_ = 0, to_ = 100;
};

}  // namespace orvel
