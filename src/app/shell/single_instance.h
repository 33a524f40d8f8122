#pragma once
// Only one copy of the program runs at a time: a lock file in the runtime directory.

#include <QLockFile>
#include <QString>
#include <memory>
#include "core/base/msg.h"

namespace orvel {

/// String id of the note shown when another copy runs.

class SingleInstance {
  public:
    /// `dir` defaults to the user's runtime directory.
    explicit SingleInstance(const QString& dir = {});
    /// True when this process now holds the lock (a stale lock of a dead process is taken over).
    bool Acquire();

  private:
    std::unique_ptr<QLockFile> lock_;
};

}  // namespace orvel
