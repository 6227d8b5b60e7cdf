// The sample game's QR code: written under the data folder as a PNG, shown
// to the host's camera and read back by a QRScanHelper, as `make run` shows.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/TestEnvironment.h"

namespace {

TEST(SampleQrDemo, TheCodeWrittenIsTheCodeTheCameraReads) {
    std::string dir = zebtest::TempDir("cli/SampleQrDemo");
    std::string out = dir + "/stdout.txt";
    std::string command = std::string(ZEB_CLI_PATH) + " run " + ZEB_SOURCE_DIR +
                          "/content/sample --frames 60 --fps 30 --data-dir " + dir + "/data >" + out +
                          " 2>&1 </dev/null";
    int status = std::system(command.c_str());
    std::ifstream in(out, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
    EXPECT_NE(text.find("bytes to " + dir + "/data/qr/invite.png"), std::string::npos) << text;
    EXPECT_NE(text.find("QR code: the camera read \"zeb://sample/invite?room=7\"\n"), std::string::npos)
        << text;
    std::ifstream png(dir + "/data/qr/invite.png", std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
