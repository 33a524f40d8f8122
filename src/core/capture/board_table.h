#pragma once
// The frame-grabber boards the program offers, in list order, and the driver library each
// one loads. Index 0 is "no board" ("<None>").

#include <span>
#include <string>

namespace orvel {

struct Board {
    int textId;     ///< string id of the list text
    int libraryId;  ///< string id of the driver library's file name
};

/// The board table: "No frame grabber installed", three boards of other makers (listed,
/// though no driver for them ships), the test-pattern driver and the Video4Linux camera
/// driver.
std::span<const Board> BoardTable();

/// The library name stored for "no board".
inline constexpr const char* kNoBoard = "<None>";

std::string BoardText(int index);
std::string BoardLibrary(int index);
/// Index of the board whose library is `library` (exact, as stored in the settings), or −1.
int BoardIndexOfLibrary(const std::string& library);

}  // namespace orvel
