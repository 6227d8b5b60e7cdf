#pragma once
// QRScanHelper: placed on an interface image, it asks for the camera, opens
// the back camera, shows its picture in the image and once a second tries to
// decode a QR code from the current frame, or from an album photo the script
// chose. Scripts poll GetDecodeContent().
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"
#include "platform/render/Texture.h"
#include "platform/services/WebCam.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/Layout.h"

namespace ZebFramework {

class QRScanHelper : public engine::Behaviour {
  public:
    static constexpr const char* kPhotoHasNoCode = "PhotoHasNoCode";
    // Frames the camera routine waits for a device before giving up.
    static constexpr int kDeviceWaitFrames = 300;

    const char* TypeName() const override { return "QRScanHelper"; }

    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;

    void ToOpenCamera();
    engine::Routine OpenCamera();
    std::optional<std::string> GetDecodeContent() const { return decodeContent; }
    bool GetHasNoWebCamAuthorization() const { return hasNoWebCamAuthorization; }
    // Decodes the photo file into albumTexture; a missing or unreadable file
    // changes nothing.
    void SetAlbumPhoto(const std::string& path);
    // Stops the camera (pause true) or starts it again.
    void OnStop(bool pause);

    // One decode attempt; the routine runs it every m_delayTime seconds.
    void DecodeAttempt();

    engine::WebCamTexture* webCameraTexture() const { return m_webCameraTexture.get(); }
    engine::AspectRatioFitter* fitter() const { return fit.get(); }

    engine::Ref<engine::RawImage> m_cameraTextureScan;
    std::optional<std::string> decodeContent;
    float m_delayTime = 1.0f;
    std::string albumPath;
    std::unique_ptr<engine::Texture2D> albumTexture;
    bool hasNoWebCamAuthorization = false;

  private:
    engine::Routine DecodeEverySecond();
    engine::RawImage* TargetImage();

    std::unique_ptr<engine::WebCamTexture> m_webCameraTexture;
    engine::Ref<engine::AspectRatioFitter> fit;
    bool decoding_ = false;
};

}  // namespace ZebFramework
