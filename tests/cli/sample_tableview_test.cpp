// The sample game's interface screen under its shipped touches: the button
// is clicked and the table view's drag comes to rest, as `make run` shows.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TestEnvironment.h"

namespace {

TEST(SampleTableDemo, ShippedTouchesDriveTheScreen) {
    std::string dir = zebtest::TempDir("cli/SampleTableDemo");
    std::string source = ZEB_SOURCE_DIR;
    std::string out = dir + "/stdout.txt";
    std::string command =
        std::string(ZEB_CLI_PATH) + " run " + source + "/content/sample --frames 150 --fps 60" + " --input " +
        source + "/content/sample/input.jsonl --data-dir " + dir + "/data >" + out + " 2>&1 </dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("TableDemo: button clicked (1) at frame 32"), std::string::npos) << text;
    EXPECT_NE(text.find("TableDemo: the scroll view moved"), std::string::npos) << text;
    EXPECT_NE(text.find("TableDemo: the table view came to rest"), std::string::npos) << text;
    EXPECT_EQ(text.find("uncatch error"), std::string::npos) << text;
}

}  // namespace
