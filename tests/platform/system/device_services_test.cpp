#include "platform/system/DeviceServices.h"

#include <gtest/gtest.h>

#include "platform/system/AndroidActivity.h"
#include "platform/system/Application.h"
#include "support/ConsoleCapture.h"

namespace {

using engine::DeviceServices;

TEST(DeviceServices, DialogsAnswerWhatWasSetAndNothingOnPhones) {
    DeviceServices::Reset();
    auto saved = engine::Application::settings();
    EXPECT_EQ(DeviceServices::OpenFileDialog(), std::nullopt);
    DeviceServices::SetDialogAnswer("/data/in.png");
    // One preset answer serves both the open and the save dialog.
    EXPECT_EQ(DeviceServices::SaveFileDialog(), "/data/in.png");
    auto s = saved;
    s.platform = engine::RuntimePlatform::IPhonePlayer;
    engine::Application::Configure(s);
    EXPECT_EQ(DeviceServices::OpenFileDialog(), std::nullopt);
    engine::Application::Configure(saved);
    // Two opens and one save were asked for; those that gave no answer count as well.
    EXPECT_EQ(DeviceServices::dialogCount(), 3);
    DeviceServices::Reset();
}

TEST(DeviceServices, TheHostRunActivityRecordsAndAnswersTheBridge) {
    auto activity = engine::RecordingActivity::ForHostRun();
    zeb::test::ConsoleCapture console;
    EXPECT_EQ(activity->Call("getDeviceId", {}), "host-device-0001");
    EXPECT_EQ(activity->Call("getNetworkName", {}), "WIFI");
    EXPECT_EQ(activity->Call("shareImgWithBytes", {engine::AndroidActivity::Bytes{1, 2}, std::string("d")}),
              std::nullopt);
    EXPECT_EQ(activity->Methods(),
              (std::vector<std::string>{"getDeviceId", "getNetworkName", "shareImgWithBytes"}));
    // The log shows a byte array by its length, not its contents.
    EXPECT_EQ(console.Count("android activity: shareImgWithBytes(byte[2], d)"), 1u);
    // Files come from the local file system and are not recorded.
    EXPECT_FALSE(activity->isFileExists("/no/such/file"));
    EXPECT_EQ(activity->Methods().size(), 3u);
}

}  // namespace
