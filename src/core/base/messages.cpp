/*
 * Turns a string id and its argument into the text shown to the user. MessageText and
 * ComposeMessage look the id up, FormatMessage spreads a list argument into several, and
 * FormatMessageArgs walks the format and hands each conversion to FormatOne. The argument's own
 * kind, not the format, decides what reaches snprintf, so "%d" given a text prints 0 and "%s"
 * given a number prints its digits.
 */
#include "core/base/messages.h"

#include <cstdio>
#include <vector>

#include "core/base/string_table.h"

namespace orvel {
namespace {

// Formats one printf conversion (`conversion` is e.g. "%-2.2d") with `arg`, adapting the length
// modifier to the argument's real type so that no format can read a wrong vararg.
std::string FormatOne(std::string conversion, const MessageArg& arg) {
    const char conv = conversion.back();
    // Strip length modifiers; we supply our own.
    std::string flags;
    // Starts after the "%" and stops before the conversion letter, so "%-5ld" leaves "-5"; the
    // integer case then rebuilds it as "%-5lld" to match long long.
    for (size_t i = 1; i + 1 < conversion.size(); ++i) {
        const char c = conversion[i];
        if (c != 'l' && c != 'h' && c != 'L' && c != 'q' && c != 'j' && c != 'z' && c != 't')
            flags += c;
    }
    char buf[512];
    switch (conv) {
        case 's': {
            const std::string text = arg.kind() == MessageArg::Kind::Text ? arg.text()
                                     : arg.kind() == MessageArg::Kind::Number
                                         ? std::to_string(arg.number())
                                         : std::string();
            // A bare "%s" skips the buffer, so long texts come through whole; with a width or
            // precision the result is cut to 511 characters.
            if (flags.empty()) return text;
            std::snprintf(buf, sizeof buf, ("%" + flags + "s").c_str(), text.c_str());
            return buf;
        }
        case 'c': {
            const char c = arg.kind() == MessageArg::Kind::Number
                               ? static_cast<char>(arg.number())
                               : (arg.text().empty() ? ' ' : arg.text()[0]);
            return std::string(1, c);
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            long long n = 0;
            if (arg.kind() == MessageArg::Kind::Number) n = arg.number();
            const std::string f = "%" + flags + "ll" + conv;
            if (conv == 'd' || conv == 'i')
                std::snprintf(buf, sizeof buf, f.c_str(), n);
            else
                std::snprintf(buf, sizeof buf, f.c_str(), static_cast<unsigned long long>(n));
            return buf;
        }
        case 'f':
        case 'g':
        case 'e':
        case 'G':
        case 'E': {
            const double v =
                arg.kind() == MessageArg::Kind::Number ? static_cast<double>(arg.number()) : 0.0;
            std::snprintf(buf, sizeof buf, ("%" + flags + conv).c_str(), v);
            return buf;
        }
        default:
            return conversion;
    }
}

}  // namespace

std::string FormatMessageArgs(const std::string& format, const std::vector<MessageArg>& args) {
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%') {
            out += c;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // j runs over flags, width, precision and length modifiers to the conversion letter: for
        // "%-2.2d" at i = 0 it stops at 5, and the six characters go to FormatOne.
        size_t j = i + 1;
        while (j < format.size() &&
               std::string_view("-+ #0123456789.lhLqjzt").find(format[j]) != std::string_view::npos)
            ++j;
        // No conversion letter follows, so the rest, including the "%", is copied as it stands.
        if (j >= format.size()) {
            out += format.substr(i);
            break;
        }
        const MessageArg none;
        out += FormatOne(format.substr(i, j - i + 1), next < args.size() ? args[next] : none);
        ++next;
        i = j;
    }
    return out;
}

std::string FormatMessage(const std::string& format, const MessageArg& arg) {
    if (arg.kind() == MessageArg::Kind::List) return FormatMessageArgs(format, arg.list());
    return FormatMessageArgs(format, {arg});
}

std::string MessageText(int id, const MessageArg& arg) {
    if (const char* text = LookupString(id)) return FormatMessage(text, arg);
    // The fallback string may be absent too, and then a fixed sentence stands in, so a failed
    // lookup needs nothing from the table.
    const char* missing = LookupString(msg::MissingErrorText);
    return missing ? FormatMessage(missing, MessageArg(id))
                   : std::string("Insufficient memory for this operation.");
}

Message ComposeMessage(int id, const MessageArg& arg, int style, std::string caption,
                       bool techSuppMode, int line, const char* file) {
    Message m;
    m.id = id;
    m.arg = arg;
    m.style = style;
    m.caption = std::move(caption);
    if (const char* text = LookupString(id)) {
        if (id == msg::InternalError && arg.kind() == MessageArg::Kind::None)
            m.text = FormatMessage(text, MessageArg(""));
        else
            m.text = FormatMessage(text, arg);
    } else {
        // MessageText repeats the failed lookup and supplies the fallback text; the requested
        // buttons and icon are dropped, leaving OK as the one answer.
        m.text = MessageText(id, arg);
        m.style = kButtonOk;
    }
    // The finished text goes in as an argument, so percent signs in it are not read as conversions
    // again.
    if (techSuppMode)
        m.text = FormatMessageArgs("%s\n\n(Line %d in %s)",
                                   {MessageArg(m.text), MessageArg(line), MessageArg(file)});
    return m;
}

std::string StatusText(const Status& status) {
    if (status.ok()) return {};
    return MessageText(status.id(), status.arg());
}

}  // namespace orvel
