/*
 * Splits path strings at the last slash and dot; ExtensionDot alone decides what counts as an
 * extension, and FindSideFile feeds recased extensions through ReplaceExtension until one names an
 * existing file.
 */
#include "core/base/file_names.h"

#include <algorithm>
#include <cctype>

#include "core/base/file_util.h"

namespace orvel {

namespace {
size_t ExtensionDot(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) return std::string::npos;
    // A dot inside a folder name is no extension: in "img.v2/scan" the dot is at 3 and the slash
    // at 6, so there is none.
    if (slash != std::string::npos && dot < slash) return std::string::npos;
    return dot;
}
std::string Cased(std::string s, bool upper) {
    // The cast matters because toupper and tolower are undefined for negative char values, which
    // bytes above 127 can be.
    for (char& c : s)
        c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                    : std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

std::string ReplaceExtension(const std::string& path, const std::string& ext) {
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + ext;
}

std::string FileExtension(const std::string& path) {
    const size_t dot = ExtensionDot(path);
    return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

std::string FileNamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FindSideFile(const std::string& path, const std::string& ext) {
    for (const std::string& e : {Cased(ext, true), Cased(ext, false), ext}) {
        const std::string candidate = ReplaceExtension(path, e);
        if (FileExists(candidate)) return candidate;
    }
    return {};
}

}  // namespace orvel
