/*
 * Keeps a process-wide list of camera feeds behind one mutex and plays a feed's image files into a
 * texture. The texture stores only the device name and looks the feed up again when it needs it,
 * so a feed that is replaced takes effect at the next read. ReadFrame then picks a file, decodes
 * it into the texture and applies it.
 */
#include "platform/services/WebCam.h"

#include <mutex>

#include "platform/core/Debug.h"
#include "platform/system/FileRead.h"

namespace engine {

namespace {

struct Cameras {
    std::mutex mutex;
    std::vector<std::shared_ptr<const CameraFeed>> feeds;
    bool authorized = true;
};

Cameras& State() {
    static Cameras* cameras = new Cameras();  // read until the process ends
    return *cameras;
}

}  // namespace

std::vector<WebCamDevice> WebCam::devices() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::vector<WebCamDevice> out;
    for (auto& f : s.feeds) out.push_back(f->device);
    return out;
}

// Replaces the whole list. A reader that got a feed from Find earlier still holds the old one
// through its shared pointer.
void WebCam::SetFeeds(std::vector<CameraFeed> feeds) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.feeds.clear();
    for (auto& f : feeds) s.feeds.push_back(std::make_shared<const CameraFeed>(std::move(f)));
}

void WebCam::AddFeed(CameraFeed feed) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.feeds.push_back(std::make_shared<const CameraFeed>(std::move(feed)));
}

bool WebCam::authorized() {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    return s.authorized;
}

void WebCam::SetAuthorized(bool granted) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.authorized = granted;
}

// With duplicate names the feed installed first wins. The result stays valid after the lock is
// released because feeds are shared and const.
std::shared_ptr<const CameraFeed> WebCam::Find(const std::string& deviceName) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    for (auto& f : s.feeds)
        if (f->device.name == deviceName) return f;
    return nullptr;
}

WebCamTexture::WebCamTexture(std::string deviceName, int requestedWidth, int requestedHeight)
    : Texture2D(16, 16, "WebCamTexture"),
      deviceName_(std::move(deviceName)),
      requestedWidth_(requestedWidth),
      requestedHeight_(requestedHeight) {}

void WebCamTexture::Play() {
    playing_ = true;
}
void WebCamTexture::Pause() {
    playing_ = false;
}
// The position in the feed is kept, so a later Play goes on with the next file and not the first.
void WebCamTexture::Stop() {
    playing_ = false;
}

bool WebCamTexture::videoVerticallyMirrored() const {
    auto feed = WebCam::Find(deviceName_);
    return feed && feed->verticallyMirrored;
}

int WebCamTexture::videoRotationAngle() const {
    auto feed = WebCam::Find(deviceName_);
    return feed ? feed->rotationAngle : 0;
}

bool WebCamTexture::ReadFrame() {
    if (!playing_) return false;
    auto feed = WebCam::Find(deviceName_);
    if (!feed || feed->frames.empty()) return false;
    // One call tries as many files as the feed has, so a feed with no readable file ends in false
    // instead of looping.
    for (std::size_t tried = 0; tried < feed->frames.size(); ++tried) {
        // The index is wrapped here too, since the feed may have become shorter since the last
        // read: position 4 in a feed of 3 files reads file 1.
        const std::string& path = feed->frames[next_ % feed->frames.size()];
        // Moving on before the load means that a bad file is not what the next attempt starts
        // with.
        next_ = (next_ + 1) % feed->frames.size();
        std::string error;
        auto bytes = ReadWholeFile(path);
        if (bytes && LoadImage(*bytes, &error)) {
            ++framesRead_;
            Apply();
            return true;
        }
        Debug::LogError("camera " + deviceName_ + ": frame " + path + " is unreadable" +
                        (bytes ? ": " + error : std::string(" (no such file)")));
    }
    return false;
}

}  // namespace engine
