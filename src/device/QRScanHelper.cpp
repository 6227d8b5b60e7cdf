/*
 * Shows a camera picture in an interface image and looks for a QR code in it or in a chosen album
 * photo. Start launches the OpenCamera routine, which picks a device, starts it and sets off a
 * single endless decode loop. DecodeAttempt leaves its result in decodeContent for scripts to poll
 * and stops the camera once it has one. Update separately keeps the image's ratio, mirroring and
 * rotation in step with the camera.
 */
#include "device/QRScanHelper.h"

#include <filesystem>

#include "log/Log.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/services/QrCodec.h"
#include "platform/system/Application.h"
#include "platform/system/FileRead.h"
#include "platform/system/Screen.h"

namespace ZebFramework {

using engine::Debug;

namespace {

std::optional<engine::QrDecoded> DecodeTexture(const engine::Texture2D& texture) {
    const auto& pixels = texture.GetPixels32();
    // The decoder takes raw bytes, so a pixel must be exactly four of them: 640 x 480 is 307200
    // pixels, passed as 1228800 bytes.
    static_assert(sizeof(engine::Color32) == 4);
    return engine::DecodeQr(reinterpret_cast<const std::uint8_t*>(pixels.data()), pixels.size() * 4,
                            texture.width(), texture.height(), engine::PixelLayout::RGBA32);
}

}  // namespace

void QRScanHelper::Start() {
    ToOpenCamera();
    if (auto* image = TargetImage()) {
        // The fitter is looked up on the image's object, which may differ from this one when
        // m_cameraTextureScan was set beforehand.
        fit = image->gameObject()->GetComponent<engine::AspectRatioFitter>();
        if (fit) fit->aspectMode = engine::AspectRatioFitter::AspectMode::EnvelopeParent;
    }
}

engine::RawImage* QRScanHelper::TargetImage() {
    if (!m_cameraTextureScan) m_cameraTextureScan = gameObject()->GetComponent<engine::RawImage>();
    return m_cameraTextureScan.get();
}

void QRScanHelper::ToOpenCamera() {
    StartCoroutine(OpenCamera());
}

engine::Routine QRScanHelper::OpenCamera() {
    // The host answers a request for access at once.
    if (!engine::WebCam::authorized()) {
        hasNoWebCamAuthorization = true;
        Log::Instance().error("未获得读取摄像头权限");
        co_return;
    }
    // Reopening stops the previous camera before a new one is created.
    if (m_webCameraTexture) m_webCameraTexture->Stop();
    // The list is tested before each wait, so a device that is already there costs no frame. At 60
    // frames a second, 300 frames are about five seconds.
    for (int frame = 0; frame < kDeviceWaitFrames && engine::WebCam::devices().empty(); ++frame)
        co_await engine::EndOfFrame{};
    auto devices = engine::WebCam::devices();
    if (devices.empty()) {
        Log::Instance().error("没有摄像头设备，请检查");
        co_return;
    }
    Debug::Log("找到摄像头设备");
    // The first device is the fallback. On Android and macOS the first one not facing front
    // replaces it; if there is none, the fallback stays.
    engine::WebCamDevice chosen = devices.front();
    auto platform = engine::Application::platform();
    if (platform == engine::RuntimePlatform::Android || platform == engine::RuntimePlatform::OSXPlayer ||
        platform == engine::RuntimePlatform::OSXEditor)
        for (auto& d : devices)
            if (!d.isFrontFacing) {
                chosen = d;
                break;
            }
    m_webCameraTexture = std::make_unique<engine::WebCamTexture>(chosen.name, engine::Screen::width(),
                                                                 engine::Screen::height());
    // Without an image the camera still runs and is decoded; there is just no picture.
    if (auto* image = TargetImage()) {
        image->texture = engine::Ref<engine::Texture>(m_webCameraTexture.get());
        image->set_enabled(true);
    }
    m_webCameraTexture->Play();
    // The loop never ends, so opening the camera again must not start a second one, which would
    // double the attempts.
    if (!decoding_) {
        decoding_ = true;
        StartCoroutine(DecodeEverySecond());
    }
}

engine::Routine QRScanHelper::DecodeEverySecond() {
    for (;;) {
        DecodeAttempt();
        // The delay is read anew each round, so a changed m_delayTime counts from the next wait
        // on.
        co_await engine::Seconds{m_delayTime};
    }
}

void QRScanHelper::DecodeAttempt() {
    std::optional<engine::QrDecoded> result;
    // A loaded photo takes precedence over the camera, and it stays loaded after an attempt, so
    // later rounds decode it again.
    if (!albumPath.empty() && albumTexture) {
        result = DecodeTexture(*albumTexture);
        if (!result) {
            Debug::Log("Select Photo Has No Code");
            if (m_webCameraTexture) m_webCameraTexture->Stop();
            // The marker lets a polling script tell a photo without a code from a scan still under
            // way. A camera frame without a code leaves decodeContent as it was.
            decodeContent = kPhotoHasNoCode;
            return;
        }
    } else {
        if (!m_webCameraTexture || !m_webCameraTexture->isPlaying()) return;
        if (!m_webCameraTexture->ReadFrame()) return;
        result = DecodeTexture(*m_webCameraTexture);
        if (!result) return;
    }
    Debug::Log(result->text);
    if (m_webCameraTexture) m_webCameraTexture->Stop();
    decodeContent = result->text;
}

void QRScanHelper::SetAlbumPhoto(const std::string& path) {
    std::error_code ec;
    // With the error_code overload a path that cannot be examined counts as no file instead of
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return;
    auto bytes = engine::ReadWholeFile(path);
    if (!bytes) return;
    auto texture =
        std::make_unique<engine::Texture2D>(engine::Screen::width(), engine::Screen::height(), "album");
    std::string error;
    if (!texture->LoadImage(*bytes, &error)) {
        Log::Instance().errorFormat("QRScanHelper: the photo {0} is not an image: {1}", {path, error});
        return;
    }
    // Path and texture change together, after the image has loaded, so a bad file leaves an
    // earlier photo in use.
    albumPath = path;
    albumTexture = std::move(texture);
}

void QRScanHelper::OnStop(bool pause) {
    if (!m_webCameraTexture) return;
    // This stops the camera outright, whereas OnApplicationPause merely pauses it. Neither clears
    // decodeContent, so an earlier result stays readable after a restart.
    if (pause)
        m_webCameraTexture->Stop();
    else
        m_webCameraTexture->Play();
}

void QRScanHelper::OnApplicationPause(bool paused) {
    if (!m_webCameraTexture) return;
    if (paused)
        m_webCameraTexture->Pause();
    else
        m_webCameraTexture->Play();
}

void QRScanHelper::OnDestroy() {
    if (m_webCameraTexture) m_webCameraTexture->Stop();
    // The camera texture is owned here and goes away with this component, so the image must let go
    // of it. The member is used directly to avoid a fresh component lookup during destruction.
    if (m_cameraTextureScan) m_cameraTextureScan->texture = {};
}

void QRScanHelper::Update() {
    if (!m_webCameraTexture) return;
    int w = m_webCameraTexture->width(), h = m_webCameraTexture->height();
    // The test avoids dividing by zero, and the casts keep the fraction: 1280 x 720 gives about
    // 1.78, where integer division would give 1.
    if (fit && h > 0) fit->aspectRatio = static_cast<float>(w) / static_cast<float>(h);
    auto* image = TargetImage();
    if (!image) return;
    engine::Transform* t = image->gameObject()->transform();
    // A vertically mirrored picture is flipped back with a y scale of -1, and a rotation angle of
    // 90 is undone by turning the image to -90 about z.
    t->set_localScale(m_webCameraTexture->videoVerticallyMirrored() ? engine::Vector3(1, -1, 1)
                                                                    : engine::Vector3(1, 1, 1));
    t->set_localEulerAngles(
        engine::Vector3(0, 0, -static_cast<float>(m_webCameraTexture->videoRotationAngle())));
}

}  // namespace ZebFramework
