#pragma once
// Result of an operation that may report: 0 for success, otherwise the string id of the
// report, its argument and where it was raised. The core never shows a report; the program
// shows it through a Prompter and the batch tool prints it.

#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <utility>
#include <vector>
#include "core/base/msg.h"

namespace orvel {

/// String id of the cancel report and of the status a cancelled operation returns.

/// The argument of a message: none, a text (for "%s"), a number (for "%d", "%u"), or a list
/// of these for texts with several conversions ("row %d, column %d"), used in order.
/// A number argument of 0 is still formatted.
class MessageArg {
  public:
    enum class Kind { None, Text, Number, List };
    MessageArg() = default;
    MessageArg(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}
    MessageArg(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}
    MessageArg(long long number) : kind_(Kind::Number), number_(number) {}
    MessageArg(int number) : kind_(Kind::Number), number_(number) {}
    MessageArg(unsigned number) : kind_(Kind::Number), number_(number) {}
    MessageArg(long number) : kind_(Kind::Number), number_(number) {}
    static MessageArg List(std::vector<MessageArg> args) {
        MessageArg a;
        a.kind_ = Kind::List;
        a.list_ = std::move(args);
        return a;
    }

    Kind kind() const { return kind_; }
    const std::string& text() const { return text_; }
    long long number() const { return number_; }
    /// The arguments of a list (empty for the other kinds).
    const std::vector<MessageArg>& list() const { return list_; }
    bool operator==(const MessageArg&) const = default;

  private:
    Kind kind_ = Kind::None;
    std::string text_;
    long long number_ = 0;
    std::vector<MessageArg> list_;
};

// Kept small, with the argument behind a pointer, because success is returned by value from
// every cell write and pixel-row call: a success is a few zero words, and only a report with
// an argument allocates.
class Status {
  public:
    Status() = default;
    Status(int id, MessageArg arg = {},
           std::source_location where = std::source_location::current())
        : id_(id),
          line_(static_cast<int>(where.line())),
          file_(where.file_name()),
          arg_(arg.kind() == MessageArg::Kind::None
                   ? nullptr
                   : std::make_shared<const MessageArg>(std::move(arg))) {}

    static Status Ok() { return {}; }
    static Status Cancelled(std::source_location where = std::source_location::current()) {
        return Status(msg::OperationCanceled, {}, where);
    }

    bool ok() const { return id_ == 0; }
    bool cancelled() const { return id_ == msg::OperationCanceled; }
    explicit operator bool() const { return ok(); }
    int id() const { return id_; }
    const MessageArg& arg() const { return arg_ ? *arg_ : kNoArg; }
    int line() const { return line_; }
    const char* file() const { return file_; }

  private:
    static inline const MessageArg kNoArg{};
    int id_ = 0;
    int line_ = 0;
    const char* file_ = "";
    std::shared_ptr<const MessageArg> arg_;
};

}  // namespace orvel
