#include "capture/board_table.h"

#include "base/string_table.h"

namespace orvel {

namespace {
constexpr Board kBoards[] = {
    {25022, 25072}, {25023, 25073}, {25024, 25074}, {25025, 25075}, {40500, 40502}, {40501, 40503},
};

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

int BoardIndexOfLibrary(const std::string& library) {
    for (int i = 0; i < static_cast<int>(std::size(kBoards)); ++i)
        if (BoardLibrary(i) == library) return i;
    return -1;
}

}  // namespace orvel
