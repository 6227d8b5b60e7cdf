// The three update routines against a built content root that has no
// remote: the check finds nothing, the size is zero, the download is done
// at once. (The networked flow is the end-to-end test's.)
#include <gtest/gtest.h>

#include "../platform/catalog/ContentSandbox.h"
#include "managers/VersionUpdateManager.h"
#include "platform/core/GameObject.h"
#include "support/ConsoleCapture.h"

namespace {

using zeb::test::ContentSandbox;
using zeb::test::WriteFile;
using ZebFramework::VersionUpdateManager;

// Runs the update routines on a freshly built content tree holding a single text asset, and
// records what their callbacks receive. SetUp builds the content first, then forgets the
// remembered version values, then runs PreInit and adds the manager, so that the manager starts
// from this tree. Catalog checks finish after some frames and are waited for, while the size and
// download calls are judged with no frame in between.
class UpdateRoutines : public ::testing::Test {
  protected:
    ContentSandbox sandbox;
    zeb::test::ConsoleCapture console;
    VersionUpdateManager* updates = nullptr;

    void SetUp() override {
        const auto src = sandbox.root() / "src";
        WriteFile(src / "Assets/Res/Config/a.txt", "a");
        ContentSandbox::Build(src, sandbox.root() / "app" / "StreamingAssets", "1.0.0");
        VersionUpdateManager::ForgetVersionValues();
        VersionUpdateManager::PreInit();
        updates = engine::GameObject::Create("GameManager")->AddComponent<VersionUpdateManager>();
    }
};

TEST_F(UpdateRoutines, ACheckThatFindsNothingReportsZeroLikeAFailure) {
    std::vector<int> results;
    updates->CheckCatalogAsync([&](int r) { results.push_back(r); });
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return !results.empty(); }));
    // Comparing the whole vector also catches a callback that has run twice by now.
    EXPECT_EQ(results, std::vector<int>{0});
    // Finding nothing and failing both report 0, so the console line is what tells them apart.
    EXPECT_EQ(console.Count("未检测到catalog的更新"), 1u);
}

TEST_F(UpdateRoutines, AFailedCheckReportsZeroAndLogsWhy) {
    // The shipped settings name a remote that nothing answers on.
    const auto src = sandbox.root() / "src";
    // Builds over the same folder after PreInit, so the check must work with the settings as they
    // are when it is called.
    ContentSandbox::Build(src, sandbox.root() / "app" / "StreamingAssets", "1.0.0", "http://127.0.0.1:9/");
    std::vector<int> results;
    updates->CheckCatalogAsync([&](int r) { results.push_back(r); });
    ASSERT_TRUE(ContentSandbox::FramesUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results, std::vector<int>{0});
    // A warning: the default console shows it.
    EXPECT_EQ(console.Count("catalog更新检查失败: http://127.0.0.1:9/catalog_1.0.0.hash: ",
                            engine::LogType::Warning),
              1u);
    EXPECT_EQ(console.Count("未检测到catalog的更新"), 0u);
}

TEST_F(UpdateRoutines, NothingToFetchReportsAtOnceWithoutProgress) {
    // Initialization is completed first because the calls below are expected to answer before they
    // return.
    auto init = engine::content::Initialize();
    ASSERT_TRUE(ContentSandbox::FramesUntilDone(init));
    std::vector<std::pair<int, std::int64_t>> sizes;
    updates->CheckDownloadSizeAsync("Assets/Res/Config/a.txt", [&](int r, std::optional<std::int64_t> bytes) {
        // -1 stands for an absent size, which keeps "no size given" apart from a size of 0 bytes.
        sizes.emplace_back(r, bytes.value_or(-1));
    });
    EXPECT_EQ(sizes, (std::vector<std::pair<int, std::int64_t>>{{1, 0}}));

    int percentCalls = 0;
    std::vector<int> results;
    updates->StartDownloadAsync(
        "Assets/Res/Config/a.txt", [&](int r) { results.push_back(r); },
        [&](float, float) { ++percentCalls; });
    EXPECT_EQ(results, std::vector<int>{1});  // before any frame
    EXPECT_EQ(percentCalls, 0);

    updates->CheckDownloadSizeAsync(
        "Assets/Res/Config/none.txt",
        [&](int r, std::optional<std::int64_t> bytes) { sizes.emplace_back(r, bytes.value_or(-1)); });
    // A null progress callback has to be accepted here.
    updates->StartDownloadAsync(
        "Assets/Res/Config/none.txt", [&](int r) { results.push_back(r); }, nullptr);
    // An unknown key gives result 0 and no size at all, whereas the known key gave 1 and 0 bytes.
    EXPECT_EQ(sizes.back(), (std::pair<int, std::int64_t>{0, -1}));
    EXPECT_EQ(results.back(), 0);
    // Both the size check and the download used the unknown key, yet this line is expected once.
    EXPECT_EQ(console.Count("下载失败Content key \"Assets/Res/Config/none.txt\" is not in the catalog",
                            engine::LogType::Warning),
              1u);
}

}  // namespace
