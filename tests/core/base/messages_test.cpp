/*
 * Tests the path from a message id to the box a user sees. FormatMessage fills one argument into a
 * format, ComposeMessage adds the text lookup, buttons and source position, and MessageBoxById
 * shows the result through a prompter. ScriptedPrompter stands in for the user: it logs each
 * message and answers from a script.
 */
#include "core/base/messages.h"

#include <gtest/gtest.h>

#include "core/base/msg.h"
#include "core/base/prompter.h"

namespace orvel {
namespace {

TEST(FormatMessage, ArgumentKinds) {
    struct Case {
        const char* format;
        MessageArg arg;
        const char* expected;
    };
    // There is one argument, and the first conversion takes it. In the fourth row %s gets the a,
    // and the later %1d and %s are filled with 0 and nothing. Precision .2 pads 5 to 05.
    const Case cases[] = {
        {"Note: %s", MessageArg("hello"), "Note: hello"},
        {"ID %u", MessageArg(0), "ID 0"},  // a zero number is still formatted
        {"%d objects", MessageArg(-3), "-3 objects"},
        {"%s (%1dx)%s", MessageArg("a"), "a (0x)"},
        {"100%% done", MessageArg(), "100% done"},
        {"(.%-2.2dx)", MessageArg(5), "(.05x)"},
        {"%ld rows", MessageArg(70000L), "70000 rows"},
        {"no argument", MessageArg(7), "no argument"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatMessage(c.format, c.arg), c.expected) << c.format;
}

TEST(ComposeMessage, MissingIdFallsBackTo16070WithOkButton) {
    // An unknown id yields a text that names the id and ignores the argument. The Yes/No buttons
    // asked for are dropped, since the fallback text poses no question.
    const Message m =
        ComposeMessage(4242, MessageArg("x"), kButtonsYesNo, "Orvel", false, 1, "f.cpp");
    EXPECT_EQ(m.text, "Missing Error Text Error:\nID 4242");
    EXPECT_EQ(m.style & kButtonMask, kButtonOk);
}

TEST(ComposeMessage, TechSuppModeAppendsSourcePosition) {
    const Message off = ComposeMessage(msg::InternalError, MessageArg("Handle is NULL"), kButtonOk,
                                       "Orvel", false, 12, "x.cpp");
    EXPECT_EQ(off.text, "Internal Error: Handle is NULL");
    // The flag before the line number turns the position on; with false, line and file are
    // ignored.
    const Message on = ComposeMessage(msg::InternalError, MessageArg("Handle is NULL"), kButtonOk,
                                      "Orvel", true, 12, "x.cpp");
    EXPECT_EQ(on.text, "Internal Error: Handle is NULL\n\n(Line 12 in x.cpp)");
}

TEST(ComposeMessage, InternalErrorWithoutArgumentReadsEmpty) {
    EXPECT_EQ(ComposeMessage(msg::InternalError, {}, kButtonOk, "Orvel", false, 0, "").text,
              "Internal Error: ");
}

TEST(MessageBoxById, RecordsRealSourceLineAndDefaultsToWarningIcon) {
    ScriptedPrompter p;
    p.techSuppMode = true;
    // The call must stay on the line directly below this one. A line put between them, even a
    // comment, makes the expected number wrong.
    const int line = __LINE__ + 1;
    EXPECT_EQ(MessageBoxById(p, msg::CantLockMemory, 0), kAnswerOk);
    ASSERT_EQ(p.log().size(), 1u);
    EXPECT_EQ(p.log()[0].style & kIconMask, kIconWarning);
    EXPECT_NE(p.log()[0].text.find("(Line " + std::to_string(line) + " in "), std::string::npos);
    EXPECT_NE(p.log()[0].text.find("messages_test.cpp"), std::string::npos);
}

TEST(ScriptedPrompter, AnswersFromScriptThenDefaults) {
    // The script holds one answer. The first box takes No from it; the second finds it empty and
    // gets Yes, the default for Yes/No buttons.
    ScriptedPrompter p{kAnswerNo};
    EXPECT_EQ(MessageBoxById(p, msg::OperationRequiresImage, kButtonsYesNo), kAnswerNo);
    EXPECT_EQ(MessageBoxById(p, msg::OperationRequiresImage, kButtonsYesNo), kAnswerYes);
    // Reporting a cancel returns the message id and is logged like the other boxes, under a
    // caption of its own.
    EXPECT_EQ(ReportCancelled(p), msg::OperationCanceled);
    EXPECT_EQ(p.ids(), (std::vector<int>{msg::OperationRequiresImage, msg::OperationRequiresImage,
                                         msg::OperationCanceled}));
    EXPECT_EQ(p.log().back().caption, "Operation Cancelled");
}

}  // namespace
}  // namespace orvel
