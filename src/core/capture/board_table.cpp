/*
 * Pairs each board's list text with its driver library as string ids and resolves them to text on
 * request, so a board is known to callers by its position in kBoards.
 */
#include "core/capture/board_table.h"

#include "core/base/msg.h"
#include "core/base/string_table.h"

namespace orvel {

namespace {
constexpr Board kBoards[] = {
    {msg::NoFrameGrabberInstalled, msg::NoneBoard},  {msg::BoardTarga, msg::DriverA},
    {msg::BoardVisionsPlus, msg::DriverB},           {msg::BoardDT2855, msg::DriverC},
    {msg::BoardTestPattern, msg::DriverTestPattern}, {msg::BoardVideo4Linux, msg::DriverV4l2},
};

// A missing string becomes empty text, because a std::string must not be built from a null
// pointer.
std::string Text(int id) {
    const char* s = LookupString(id);
    return s ? s : "";
}
}  // namespace

std::span<const Board> BoardTable() {
    return kBoards;
}

std::string BoardText(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kBoards))) return {};
    return Text(kBoards[index].textId);
}

std::string BoardLibrary(int index) {
    if (index < 0 || index >= static_cast<int>(std::size(kBoards))) return {};
    return Text(kBoards[index].libraryId);
}

// Compares resolved texts, not ids, and returns the first match.
int BoardIndexOfLibrary(const std::string& library) {
    for (int i = 0; i < static_cast<int>(std::size(kBoards)); ++i)
        if (BoardLibrary(i) == library) return i;
    return -1;
}

}  // namespace orvel
