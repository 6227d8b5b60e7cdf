// The one whole-file read: bytes, or an error that says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/system/FileRead.h"
#include "support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

// Success and failure are told apart by the optional, not by the text: an empty file yields an
// empty string, while a folder or a missing file yields no value and fills in the error.
TEST(FileRead, ReadsFilesAndRefusesWhatIsNone) {
    const fs::path dir = zebtest::TempDir("platform/file-read");
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "empty", std::ios::binary).close();
    // The explicit length keeps the zero byte; built from the literal alone, the string would stop
    // after "a".
    std::ofstream(dir / "bytes", std::ios::binary) << std::string("a\0b", 3);

    std::string error;
    EXPECT_EQ(engine::ReadWholeFile((dir / "bytes").string(), &error), std::string("a\0b", 3));
    EXPECT_EQ(engine::ReadWholeFile((dir / "empty").string(), &error), "");
    struct Case {
        const char* what;
        fs::path path;
        const char* reason;
    } failures[] = {
        {"a folder", dir / "folder", "Is a directory"},
        {"a missing file", dir / "missing", "No such file"},
    };
    for (const Case& c : failures) {
        // Cleared for each case so that a message left by the previous one cannot satisfy the
        // checks.
        error.clear();
        EXPECT_FALSE(engine::ReadWholeFile(c.path.string(), &error)) << c.what;
        EXPECT_EQ(error.rfind("cannot read " + c.path.string() + ": ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

}  // namespace
