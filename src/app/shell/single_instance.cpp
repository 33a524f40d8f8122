#include "app/shell/single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace orvel {

SingleInstance::SingleInstance(const QString& dir) {
    QString where = dir;
    if (where.isEmpty()) where = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (where.isEmpty()) where = QDir::tempPath();
    lock_ = std::make_unique<QLockFile>(where + "/orvel.lock");
    lock_->setStaleLockTime(0);  // only a dead owner makes the lock stale
}

bool SingleInstance::Acquire() {
    return lock_->tryLock(0);
}

}  // namespace orvel
