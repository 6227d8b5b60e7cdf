// zeb run --exec: files run after "Main" in the same state; Application.Quit
// sets the exit code, an uncaught error in a file gives 1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "support/TestEnvironment.h"

namespace {

int RunCli(const std::string& dir, const std::string& script) {
    std::ofstream(dir + "/exec.lua") << script;
    std::string command = std::string(ZEB_CLI_PATH) + " run --fps 30 --frames 60 --data-dir " + dir +
                          "/data --exec " + dir + "/exec.lua > " + dir + "/out.txt 2>&1";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Output(const std::string& dir) {
    std::ifstream in(dir + "/out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RunExec, QuitCodeAndFailuresBecomeTheExitCode) {
    std::string dir = zebtest::TempDir("script/run_exec");
    EXPECT_EQ(RunCli(dir, "assert(Game, 'Main ran first') Application.Quit(3)"), 3) << Output(dir);
    EXPECT_EQ(RunCli(dir, "error('exec file broke')"), 1);
    EXPECT_NE(Output(dir).find("exec file broke"), std::string::npos) << Output(dir);
    EXPECT_EQ(RunCli(dir, "Ran = true"), 0) << Output(dir);
}

}  // namespace
