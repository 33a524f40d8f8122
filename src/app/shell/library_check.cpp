#include "app/shell/library_check.h"

#include <muParserDef.h>
#include <tiffio.h>

#include <QtGlobal>
#include <algorithm>
#include <cctype>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/io/jpeg_codec.h"
#include "core/io/png_codec.h"

namespace orvel {

namespace {

constexpr const char* kCaption = "DLL Version Verification";

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string BaseName(const std::string& name) {
    const std::string l = Lower(name);
    const size_t dot = l.find('.');
    return dot == std::string::npos ? l : l.substr(0, dot);
}

constexpr RequiredLibrary kRequired[] = {
    {"qt", 6, 2},
    {"libtiff", 4, 0},
    {"muparser", 2, 2},
    {"orvel_core", 0, 1},
};

void ShowFailure(Prompter& prompter, int id, std::vector<MessageArg> args,
                 const std::string& fallback) {
    Message m;
    m.id = id;
    m.style = kButtonOk | kIconError;
    m.caption = kCaption;
    const char* format = id ? LookupString(id) : nullptr;
    m.text = format ? FormatMessageArgs(format, args) : fallback;
    prompter.Show(m);
}

}  // namespace

LibraryVersion ParseVersion(const std::string& name, const std::string& text) {
    LibraryVersion v{name, 0, 0, text};
    size_t i = text.find_first_of("0123456789");
    if (i == std::string::npos) return v;
    size_t end = i;
    v.major = std::stoi(text.substr(i), &end);
    i += end;
    if (i < text.size() && text[i] == '.' && i + 1 < text.size() &&
        std::isdigit(static_cast<unsigned char>(text[i + 1])))
        v.minor = std::stoi(text.substr(i + 1));
    return v;
}

const std::vector<LibraryVersion>& LinkedLibraries() {
    static const std::vector<LibraryVersion> libs = [] {
        std::string tiff = TIFFGetVersion();
        tiff = tiff.substr(0, tiff.find('\n'));
        return std::vector<LibraryVersion>{
            ParseVersion("qt", std::string("Qt ") + qVersion()),
            ParseVersion("libtiff", tiff),
            ParseVersion("muparser", std::string("muParser ") + mu::ParserVersion),
            ParseVersion("libpng", "libpng " + PngLibraryVersion()),
            ParseVersion("libjpeg", JpegLibraryVersion()),
            ParseVersion("orvel_core", std::string("Orvel core ") + ORVEL_VERSION),
        };
    }();
    return libs;
}

std::span<const RequiredLibrary> RequiredLibraries() {
    return kRequired;
}

std::optional<LibraryVersion> FindLibrary(const std::string& name,
                                          const std::vector<LibraryVersion>& registry) {
    const std::string wanted = BaseName(name);
    for (const auto& lib : registry)
        if (BaseName(lib.name) == wanted) return lib;
    return std::nullopt;
}

bool CheckLibraryVersion(Prompter& prompter, const std::string& name, int major, int minor,
                         const std::vector<LibraryVersion>& registry) {
    const auto lib = FindLibrary(name, registry);
    if (!lib) {
        ShowFailure(prompter, 0, {},
                    "Unable to obtain DLL version for " + name + ": library not found");
        return false;
    }
    if (lib->major != major) {
        ShowFailure(prompter, msg::InvalidVersionMajor, {name, major, lib->text},
                    "You have an invalid version of the file '" + name + ".'");
        return false;
    }
    if (lib->minor < minor) {
        ShowFailure(prompter, msg::InvalidVersionMinor, {name, major, minor, lib->text},
                    "You have an invalid version of the file '" + name + ".'");
        return false;
    }
    return true;
}

bool CheckLibraryVersions(Prompter& prompter, const std::vector<LibraryVersion>& registry) {
    bool ok = true;
    for (const auto& r : kRequired)
        ok = CheckLibraryVersion(prompter, r.name, r.major, r.minor, registry) && ok;
    return ok;
}

}  // namespace orvel
