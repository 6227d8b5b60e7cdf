// QRScanHelper on the host's cameras (feeds of image files): the camera
// routine's waits and choices, decoding at the next attempt, album photos.
#include "device/QRScanHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/Texture.h"
#include "platform/services/QrCodec.h"
#include "platform/services/WebCam.h"
#include "platform/system/Application.h"
#include "support/ConsoleCapture.h"
#include "support/TestEnvironment.h"

namespace {

using engine::CameraFeed;
using engine::WebCam;
using ZebFramework::QRScanHelper;

// A PNG file showing the text as an upright code (or a blank picture).
std::string PictureFile(const std::string& name, const std::string& text) {
    engine::Texture2D t(200, 200);
    if (!text.empty()) {
        auto rgba = engine::EncodeQrUpright(text, 200, 200);
        // The encoder's bytes come four to a pixel, so 200 by 200 pixels in 160000 bytes give
        // 40000 colours. Alpha is set to 255 whatever the encoder returned.
        std::vector<engine::Color32> px(rgba.size() / 4);
        for (std::size_t i = 0; i < px.size(); ++i)
            px[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], 255};
        t.SetPixels32(px);
    }
    // The name is part of both folder and file, so pictures of different names in one test cannot
    // overwrite each other.
    std::string path = zebtest::TempDir("device/qr-" + name) + "/" + name + ".png";
    auto png = t.EncodeToPNG();
    // The stream is a temporary: it is closed at the end of this statement, so the file is
    // complete before its path is handed out.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    return path;
}

class QRScan : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = engine::Application::settings();
        world().Reset();
        world().SetClock({10});  // attempts once a second: every 10 frames
        // Feeds and authorization are static state of WebCam. They are set here and again in
        // TearDown, so no test inherits another's cameras or refusal.
        WebCam::SetFeeds({});
        WebCam::SetAuthorized(true);
    }
    void TearDown() override {
        world().Reset();
        WebCam::SetFeeds({});
        WebCam::SetAuthorized(true);
        engine::Application::Configure(saved_);
    }
    static engine::World& world() { return engine::World::Instance(); }
    QRScanHelper* Helper() {
        auto* go = engine::GameObject::Create("Scanner");
        go->AddComponent<engine::RawImage>();
        return go->AddComponent<QRScanHelper>();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world().Frame();
    }
    engine::ApplicationSettings saved_;
};

TEST_F(QRScan, ACodeShownToTheCameraIsDecodedAtTheNextAttempt) {
    std::string blank = PictureFile("blank", ""), code = PictureFile("code", "zeb://room/7");
    WebCam::SetFeeds({CameraFeed{{"back", false}, {blank, code}}});
    QRScanHelper* scan = Helper();
    Frames(2);
    ASSERT_TRUE(scan->webCameraTexture());
    EXPECT_TRUE(scan->webCameraTexture()->isPlaying());
    EXPECT_EQ(scan->GetDecodeContent(), std::nullopt) << "the first frame shows no code";
    Frames(10);  // the next attempt reads the next picture
    EXPECT_EQ(scan->GetDecodeContent(), "zeb://room/7");
    EXPECT_FALSE(scan->webCameraTexture()->isPlaying()) << "a decode stops the camera";
    // The count is taken after the stop. The next 30 frames have room for three attempts, so an
    // equal count shows that none of them touched the camera.
    int read = scan->webCameraTexture()->framesRead();
    Frames(30);
    EXPECT_EQ(scan->webCameraTexture()->framesRead(), read) << "no attempt reads while stopped";
    // A marker no picture contains: a decode made while the camera is stopped would replace it.
    scan->decodeContent = "kept";
    Frames(10);
    EXPECT_EQ(scan->GetDecodeContent(), "kept");
    scan->OnStop(false);  // the camera plays again: scanning resumes
    // 25 frames leave room for two attempts, so the marker is replaced even if one of them finds
    // no code.
    Frames(25);
    EXPECT_EQ(scan->GetDecodeContent(), "zeb://room/7");
}

TEST_F(QRScan, AnAlbumPhotoWithoutACodeGivesPhotoHasNoCode) {
    WebCam::SetFeeds({CameraFeed{{"back", false}, {PictureFile("blank2", "")}}});
    QRScanHelper* scan = Helper();
    Frames(2);
    zeb::test::ConsoleCapture console;
    scan->SetAlbumPhoto(PictureFile("album", ""));
    // Both calls come before any frame runs, so the result below must still be that of the first
    // photo.
    scan->SetAlbumPhoto(zebtest::TempDir("device/qr-missing") + "/missing.png");  // changes nothing
    Frames(10);
    EXPECT_EQ(scan->GetDecodeContent(), QRScanHelper::kPhotoHasNoCode);
    EXPECT_FALSE(scan->webCameraTexture()->isPlaying());
    EXPECT_GE(console.Count("Select Photo Has No Code"), 1u);
    // A photo that holds a code is decoded at the next attempt.
    scan->SetAlbumPhoto(PictureFile("album-code", "from the album"));
    Frames(10);
    EXPECT_EQ(scan->GetDecodeContent(), "from the album");
}

TEST_F(QRScan, DevicesAreAwaitedForThreeHundredFramesAndTheBackOneChosenOnAndroid) {
    auto s = engine::Application::settings();
    s.platform = engine::RuntimePlatform::Android;
    engine::Application::Configure(s);
    QRScanHelper* scan = Helper();
    // Nine frames pass with no camera at all, so the helper has to keep looking. The front camera
    // is then listed first, and taking the first device would fail the name check.
    Frames(9);
    WebCam::SetFeeds({CameraFeed{{"front", true}, {}}, CameraFeed{{"back", false}, {}}});
    Frames(2);
    ASSERT_TRUE(scan->webCameraTexture());
    EXPECT_EQ(scan->webCameraTexture()->deviceName(), "back");

    world().Reset();
    WebCam::SetFeeds({});
    zeb::test::ConsoleCapture console;
    QRScanHelper* none = Helper();
    // Just past the 300 frames of waiting. A count of exactly one shows that the message is not
    // repeated on the frames after it.
    Frames(305);
    EXPECT_FALSE(none->webCameraTexture());
    EXPECT_EQ(console.Count("没有摄像头设备，请检查"), 1u);

    world().Reset();
    WebCam::SetAuthorized(false);
    QRScanHelper* refused = Helper();
    // There are still no feeds here, yet two frames are enough: a refusal is reported without the
    // long wait for devices.
    Frames(2);
    EXPECT_TRUE(refused->GetHasNoWebCamAuthorization());
}

}  // namespace
