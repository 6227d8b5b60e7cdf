// Util.ExecuteCommand: off by default; when enabled, words without a shell.
#include <gtest/gtest.h>

#include "script/Util.h"

namespace {

using ScriptKit::Util;

TEST(ExecuteCommand, RunsProgramsWithoutAShellOnlyWhenEnabled) {
    Util::executeCommandEnabled = false;
    EXPECT_EQ(Util::ExecuteCommand("true"), -1);

    Util::executeCommandEnabled = true;
    struct Case {
        const char* command;
        int exitCode;
    };
    const Case cases[] = {
        {"true", 0},
        {"false", 1},
        {"test 'a b' = \"a b\"", 0},  // quotes group words
        {"test $HOME = '$HOME'", 0},  // nothing expands the text
        {"test a = b ; true", 2},     // ";" is an argument of test, not a separator
        {"no-such-program-zeb", -1},
        {"   ", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(Util::ExecuteCommand(c.command), c.exitCode) << c.command;
    Util::executeCommandEnabled = false;
}

}  // namespace
