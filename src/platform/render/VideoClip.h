#pragma once
// A video clip: where it came from and what a player needs to know before
// playing it (length, picture size, frame rate). Decoding frames is the
// player's business.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace engine {

class VideoClip : public Object {
  public:
    VideoClip(std::string name, std::string originalPath, double length, int width, int height,
              double frameRate);

    static const char* StaticTypeName() { return "VideoClip"; }
    const char* TypeName() const override { return StaticTypeName(); }

    // Reads an MP4/QuickTime file's movie and track headers. Null with
    // *error set when the bytes hold no readable movie header.
    static std::unique_ptr<VideoClip> FromMp4(std::string name, std::string originalPath,
                                              std::string_view bytes, std::string* error = nullptr);

    const std::string& originalPath() const { return originalPath_; }
    double length() const { return length_; }
    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    std::uint64_t frameCount() const;

  private:
    std::string originalPath_;
    double length_;
    int width_;
    int height_;
    double frameRate_;
};

}  // namespace engine
