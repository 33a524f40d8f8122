/*
 * Checks where a dialog goes beside a reference rectangle while staying on a given screen. One
 * table feeds PlaceWindowBeside, and its rows walk through the order of preference: right, left,
 * below, above, then the corners. A row meant for a later branch must leave too little room for
 * the earlier ones, or it stops reaching its branch.
 */
#include "core/base/window_placement.h"

#include <gtest/gtest.h>

namespace orvel {
namespace {

constexpr ScreenRect kScreen{0, 0, 1024, 768};
constexpr ScreenSize kDialog{200, 150};

TEST(PlaceWindowBeside, EveryBranchOfTheRule) {
    struct Case {
        const char* name;
        ScreenRect reference;
        ScreenSize dialog;
        ScreenRect screen;
        ScreenPoint expected;
    };
    // Rectangles are left, top, right, bottom, and room equal to the dialog is enough: 824 + 200 =
    // 1024 still goes right, while 825 does not, so x becomes 300 - 200 = 100. A dialog larger
    // than the screen is pinned to the top left corner, which keeps its origin visible.
    const Case cases[] = {
        {"right, tops aligned", {100, 100, 500, 400}, kDialog, kScreen, {500, 100}},
        {"right room exactly the width", {100, 100, 824, 400}, kDialog, kScreen, {824, 100}},
        {"left when right is one short", {300, 100, 825, 400}, kDialog, kScreen, {100, 100}},
        {"left room exactly the width", {200, 100, 900, 400}, kDialog, kScreen, {0, 100}},
        {"below, left edges aligned", {150, 100, 900, 400}, kDialog, kScreen, {150, 400}},
        {"below room exactly the height", {150, 100, 900, 618}, kDialog, kScreen, {150, 618}},
        {"above when below is short", {150, 300, 900, 700}, kDialog, kScreen, {150, 150}},
        // Corners: right unless the left has more room, below unless above has more room;
        // then clamped onto the screen.
        {"corner left and below", {150, 100, 900, 650}, kDialog, kScreen, {0, 618}},
        {"corner right and above", {100, 100, 900, 700}, kDialog, kScreen, {824, 0}},
        {"corner ties go right and below", {100, 100, 924, 668}, kDialog, kScreen, {824, 618}},
        {"clamped to the top edge", {-50, -30, 300, 400}, kDialog, kScreen, {300, 0}},
        {"dialog larger than the screen", {100, 100, 200, 200}, {1200, 900}, kScreen, {0, 0}},
        {"screen with its own origin",
         {1100, 100, 1500, 400},
         kDialog,
         {1024, 0, 2048, 768},
         {1500, 100}},
        {"clamped to that screen's left",
         {1100, 100, 1948, 400},
         kDialog,
         {1024, 0, 2048, 768},
         {1100, 400}},
    };
    for (const auto& c : cases) {
        const ScreenPoint p = PlaceWindowBeside(c.reference, c.dialog, c.screen);
        EXPECT_EQ(p, c.expected) << c.name << ": got " << p.x << ", " << p.y;
    }
}

}  // namespace
}  // namespace orvel
