// The sample game's number wheel and colour picker under the touches its
// own module queues: the wheel settles on the next value once and the
// picker reports the colours under the finger, as `make run` shows.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TestEnvironment.h"

namespace {

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

TEST(SampleWidgetsDemo, WheelAndPickerReportWhatTheTouchesChose) {
    std::string dir = zebtest::TempDir("cli/SampleWidgetsDemo");
    std::string source = ZEB_SOURCE_DIR;
    std::string out = dir + "/stdout.txt";
    std::string command =
        std::string(ZEB_CLI_PATH) + " run " + source + "/content/sample --frames 150 --fps 60 --input " +
        source + "/content/sample/input.jsonl --data-dir " + dir + "/data >" + out + " 2>&1 </dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("WidgetsDemo: a number wheel of 12 items, 01 in the middle"), std::string::npos)
        << text;
    EXPECT_EQ(Count(text, "WidgetsDemo: the number wheel settled on "), 1u) << text;
    EXPECT_NE(text.find("WidgetsDemo: the number wheel settled on 03"), std::string::npos) << text;
    // A quarter of the pad up and right of its centre: saturation and value 0.75.
    EXPECT_NE(text.find("WidgetsDemo: the colour picker chose #BF2F2F"), std::string::npos) << text;
    EXPECT_NE(text.find("WidgetsDemo: the colour picker chose #FF0000"), std::string::npos) << text;
    // The shipped touches still reach the table screen beside it.
    EXPECT_NE(text.find("TableDemo: button clicked (1) at frame 32"), std::string::npos) << text;
    EXPECT_EQ(text.find("uncatch error"), std::string::npos) << text;
}

}  // namespace
