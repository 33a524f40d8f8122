/*
 * Checks the exit statuses of the top-level options and the strings command, 0 for success and 2
 * for usage errors, and that strings lists a message's number, a tab and its text.
 */
#include <gtest/gtest.h>

#include "cli_runner.h"
#include "core/base/msg.h"

namespace orvel::test {
namespace {

TEST(CliBasics, HelpVersionAndUsageErrors) {
    EXPECT_EQ(RunCli("--version").status, 0);
    const CliResult help = RunCli("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("strings"), std::string::npos);
    EXPECT_EQ(RunCli("no-such-command").status, 2);
    EXPECT_EQ(RunCli("strings --bogus").status, 2);
    EXPECT_EQ(RunCli("strings extra").status, 2);
    const CliResult strings = RunCli("strings");
    EXPECT_EQ(strings.status, 0);
    const std::string canceled =
        std::to_string(msg::OperationCanceled) + "\tOperation canceled at your request.";
    EXPECT_NE(strings.out.find(canceled), std::string::npos);
}

}  // namespace
}  // namespace orvel::test
