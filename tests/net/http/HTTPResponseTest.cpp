// HTTPResponse: text of the bytes and saving them under the streaming assets.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "core/BuildConstants.h"
#include "net/HTTPResponse.h"
#include "platform/system/Application.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using ZebFramework::HTTPResponse;
using Bytes = std::vector<std::uint8_t>;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

TEST(HTTPResponse, TextOfTheBytes) {
    EXPECT_EQ(HTTPResponse(200, Bytes{'h', 0xC3, 0xA9}).GetResponseText(), "h\xC3\xA9");
    // 0xFF can't start a UTF-8 sequence, so it comes back as U+FFFD, the bytes EF BF BD, instead
    // of failing the call.
    EXPECT_EQ(HTTPResponse(200, Bytes{0xFF}).GetResponseText(), "\xEF\xBF\xBD");
    EXPECT_EQ(HTTPResponse(200, Bytes{}).GetResponseText(), "");
    // Built from an error text, the response holds no bytes, so the result is nullopt even with
    // status 200. The empty body above gives an empty string instead.
    EXPECT_EQ(HTTPResponse(200, std::optional<std::string>("body in error")).GetResponseText(), std::nullopt);
}

TEST(HTTPResponse, SaveResponseToFileStaysInTheStreamingAssets) {
    engine::ApplicationSettings settings;
    settings.dataPath = zebtest::TempDir("http-save");
    engine::Application::Configure(settings);
    // Runs after Configure so that ABOutputPath is derived from the new dataPath; the assertion
    // below stops the test before it creates folders elsewhere.
    ZebFramework::ZebConst::Reinitialize();
    const fs::path folder = ZebFramework::ZebConst::ABOutputPath;
    ASSERT_EQ(folder, fs::path(settings.dataPath) / "StreamingAssets");
    fs::create_directories(folder / "sub");

    HTTPResponse(200, Bytes{'l', 'o', 'n', 'g', 0x00}).SaveResponseToFile("sub/out.bin");
    // Two bytes replace five. Without truncation the file would read back as "abng" and a zero
    // byte.
    HTTPResponse(200, Bytes{'a', 'b'}).SaveResponseToFile("sub/out.bin");  // truncates
    EXPECT_EQ(ReadFile(folder / "sub/out.bin"), "ab");

    HTTPResponse(404, std::optional<std::string>("ProtocolError")).SaveResponseToFile("none.bin");
    EXPECT_FALSE(fs::exists(folder / "none.bin"));

    const HTTPResponse bytes(200, Bytes{'x'});
    // The names climb out directly, climb out after entering a real folder, replace the base as an
    // absolute path, or name no file.
    for (const char* name : {"../escape.bin", "sub/../../escape.bin", "/tmp/escape.bin", ""}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(bytes.SaveResponseToFile(name), std::invalid_argument);
    }
    EXPECT_FALSE(fs::exists(fs::path(settings.dataPath) / "escape.bin"));
    // A missing parent folder isn't created. It raises runtime_error, a type unrelated to the
    // invalid_argument for a bad name.
    EXPECT_THROW(bytes.SaveResponseToFile("missing/out.bin"), std::runtime_error);
}

}  // namespace
