#pragma once
// Reports and questions in message boxes.

#include <QPointer>
#include <QWidget>

#include "core/base/prompter.h"

namespace orvel {

/// Shows each message in a QMessageBox with the message's caption, icon and buttons, owned by
/// the active window (or `fallbackOwner`), with the user interface locked meanwhile.
class QtPrompter : public Prompter {
  public:
    explicit QtPrompter(QWidget* fallbackOwner = nullptr) : owner_(fallbackOwner) {}
    void setOwner(QWidget* owner) { owner_ = owner; }
    int Show(const Message& message) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace orvel
