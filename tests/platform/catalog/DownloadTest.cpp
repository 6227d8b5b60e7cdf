// A download reaches its target only whole and correct.
#include <gtest/gtest.h>

#include "ContentSandbox.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/Sha256.h"

namespace {

using namespace engine::content;
using zeb::test::ContentSandbox;
using zeb::test::WriteFile;
namespace fs = std::filesystem;

// Uses the error-code forms throughout, so a missing folder gives an empty list instead of an
// exception. The order is not fixed, so compare it directly only when one name at most is
// expected.
std::vector<std::string> FilesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

// The target already has content, so each failed download must leave that content, and nothing
// else, in the folder.
TEST(Download, OnlyAWholeAndCorrectFileTakesTheTargetsName) {
    ContentSandbox sandbox;
    const fs::path source = sandbox.root() / "source.bin", cache = sandbox.root() / "cache";
    const std::string bytes(100000, 'z');
    WriteFile(source, bytes);
    const std::string hash = Sha256::Of(bytes);
    WriteFile(cache / "old.bundle", "previous content");
    struct Case {
        const char* what;
        std::int64_t size;
        std::string sha;
        const char* reason;
    };
    // The source has 100000 bytes. The first two cases carry its true hash and miss the size by
    // one either way; the third has the right size, so only the hash can refuse it.
    const Case bad[] = {
        {"a short transfer", 100001, hash, "got 100000 of 100001 bytes"},
        {"a long transfer", 99999, hash, "more bytes than the expected 99999"},
        {"other bytes", 100000, std::string(64, '0'), "SHA-256 mismatch"},
    };
    for (const Case& c : bad) {
        auto r = DownloadToFile(
            {source.string(), (cache / "old.bundle").string(), c.size, c.sha, nullptr, nullptr});
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.what << ": " << r.error;
        EXPECT_EQ(zeb::test::ReadFile(cache / "old.bundle"), "previous content") << c.what;
        EXPECT_EQ(FilesIn(cache), std::vector<std::string>{"old.bundle"}) << c.what << ": no temporary left";
    }
    // The callback receives the bytes added since its last call, not a running total, so their sum
    // must equal the file's size.
    std::int64_t reported = 0;
    auto ok = DownloadToFile({source.string(), (cache / "old.bundle").string(), 100000, hash,
                              [&](std::int64_t n) { reported += n; }, nullptr});
    ASSERT_TRUE(ok.ok) << ok.error;
    EXPECT_EQ(reported, 100000);
    EXPECT_EQ(zeb::test::ReadFile(cache / "old.bundle"), bytes);
}

TEST(Download, AnUnwritableCacheFailsCleanly) {
    ContentSandbox sandbox;
    const fs::path source = sandbox.root() / "source.bin";
    WriteFile(source, "abc");
    // A file where the cache folder should be: nothing below it can be written.
    WriteFile(sandbox.root() / "cache", "a file, not a folder");
    // The size matches the three bytes of the source, which leaves the target's folder as the only
    // fault.
    auto r = DownloadToFile(
        {source.string(), (sandbox.root() / "cache/x.bundle").string(), 3, "", nullptr, nullptr});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("cannot write"), std::string::npos) << r.error;

    // A source that does not exist must fail without leaving an empty target behind.
    auto missing = DownloadToFile(
        {(sandbox.root() / "nope").string(), (sandbox.root() / "t").string(), -1, "", nullptr, nullptr});
    EXPECT_FALSE(missing.ok);
    EXPECT_FALSE(fs::exists(sandbox.root() / "t"));
}

}  // namespace
