#pragma once
// Reports of the overlay operations that wrap a second text in a class ("Warning: %s",
// "Internal Error: %s"): the status carries the class id and the composed inner text.

#include <source_location>

#include "core/base/messages.h"
#include "core/base/status.h"

namespace orvel {

inline Status WrappedStatus(int classId, int textId,
                            std::source_location where = std::source_location::current()) {
    return Status(classId, MessageArg(MessageText(textId)), where);
}

/// True when `s` is the class report `classId` wrapping the text of `textId`.
inline bool IsWrapped(const Status& s, int classId, int textId) {
    return s.id() == classId && s.arg().text() == MessageText(textId);
}

}  // namespace orvel
