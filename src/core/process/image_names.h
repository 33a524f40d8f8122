#pragma once
// Names of new unsaved images (duplicate, paste, capture): "Image%d" numbered by one
// process-wide counter that starts at 0, so the first name is "Image1".

#include <string>

namespace orvel {

/// The next name; the counter grows by one.
std::string MakeImageName();
/// The number of the last name made (0 before the first).
int LastImageNumber();
/// Sets the counter (sessions restore it; tests reset it).
void SetLastImageNumber(int n);

}  // namespace orvel
