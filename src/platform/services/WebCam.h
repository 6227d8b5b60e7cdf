#pragma once
// The device's cameras. There is no camera hardware on the host: a camera is
// a feed of image files (PNG or JPEG) that the host or a test installs; its
// picture shows one file after the other, cycled, one file per frame read.
// Access is granted unless the host says otherwise.
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Texture.h"

namespace engine {

struct WebCamDevice {
    std::string name;
    bool isFrontFacing = false;
};

// One installed camera: its device and the files it shows.
struct CameraFeed {
    WebCamDevice device;
    std::vector<std::string> frames;
    bool verticallyMirrored = false;
    int rotationAngle = 0;  // degrees, as a phone reports its sensor's turn
};

class WebCam {
  public:
    static std::vector<WebCamDevice> devices();
    static void SetFeeds(std::vector<CameraFeed> feeds);
    static void AddFeed(CameraFeed feed);
    // Whether a request for camera access is granted (default true).
    static bool authorized();
    static void SetAuthorized(bool granted);
    // The feed of a device name; null when there is none.
    static std::shared_ptr<const CameraFeed> Find(const std::string& deviceName);
};

// The live picture of one camera. While playing, each ReadFrame() shows the
// feed's next file; a file that cannot be read is reported and skipped.
class WebCamTexture : public Texture2D {
  public:
    WebCamTexture(std::string deviceName, int requestedWidth, int requestedHeight);

    static const char* StaticTypeName() { return "WebCamTexture"; }
    const char* TypeName() const override { return StaticTypeName(); }

    const std::string& deviceName() const { return deviceName_; }
    int requestedWidth() const { return requestedWidth_; }
    int requestedHeight() const { return requestedHeight_; }
    void Play();
    void Pause();
    void Stop();
    bool isPlaying() const { return playing_; }
    bool videoVerticallyMirrored() const;
    int videoRotationAngle() const;

    // Loads the next frame into the texture; false when not playing or the
    // feed has no readable file. The pixels are GetPixels32().
    bool ReadFrame();
    int framesRead() const { return framesRead_; }

  private:
    std::string deviceName_;
    int requestedWidth_;
    int requestedHeight_;
    bool playing_ = false;
    std::size_t next_ = 0;
    int framesRead_ = 0;
};

}  // namespace engine
