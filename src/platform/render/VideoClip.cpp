/*
 * Reads the length, picture size and frame rate of an MP4 movie from its headers, without decoding
 * any video. An MP4 file is a tree of sized, tagged boxes; ForEachBox() walks one level and the
 * callbacks descend into the containers that matter. FromMp4() takes the length from the movie
 * header and the rest from the first video track. A movie header is required, but a video track is
 * not: without one, size and rate are 0.
 */
#include "platform/render/VideoClip.h"

#include <cmath>
#include <functional>

#include "platform/render/BinaryReader.h"

namespace engine {

namespace {

struct Box {
    std::string_view type;
    std::size_t body = 0;  // offset of the contents
    std::size_t end = 0;
};

// Calls visit for each box between begin and end; stops at a malformed size.
void ForEachBox(BinaryReader& r, std::size_t begin, std::size_t end,
                const std::function<void(const Box&)>& visit) {
    for (std::size_t at = begin; at + 8 <= end;) {
        // The size field covers the header too. A value of 1 means a 64-bit size follows the tag,
        // making the header 16 bytes; 0 means the box runs to the end of its parent.
        std::uint64_t size = r.U32(at);
        std::size_t header = 8;
        if (size == 1)
            size = r.U64(at + 8), header = 16;
        else if (size == 0)
            size = end - at;
        // A size below the header would put the contents past the box's end, and one above end -
        // at would leave the parent. Comparing with the remainder also avoids overflow from a huge
        // 64-bit size.
        if (r.failed() || size < header || size > end - at) return;
        visit(Box{r.Tag(at + 4), at + header, at + static_cast<std::size_t>(size)});
        at += static_cast<std::size_t>(size);
    }
}

struct Track {
    bool video = false;
    double width = 0, height = 0;
    std::uint64_t timescale = 0, duration = 0, samples = 0;
};

// Version 0 headers hold 32-bit times, version 1 64-bit ones.
void ReadTrackHeader(BinaryReader& r, const Box& b, Track& t) {
    const bool v1 = r.Be(b.body, 1) == 1;
    const std::size_t size = v1 ? 96 : 84;  // width and height end the header
    // Both are 16.16 fixed point, so 125829120 / 65536 gives 1920.
    t.width = r.U32(b.body + size - 8) / 65536.0;
    t.height = r.U32(b.body + size - 4) / 65536.0;
}

void ReadMediaHeader(BinaryReader& r, const Box& b, Track& t) {
    const bool v1 = r.Be(b.body, 1) == 1;
    // After 4 bytes of version and flags come two times, 4 bytes each or 8 in version 1, which
    // puts the timescale at 12 or 20 and the duration right behind it.
    t.timescale = r.U32(b.body + (v1 ? 20 : 12));
    t.duration = v1 ? r.U64(b.body + 24) : r.U32(b.body + 16);
}

void ReadSampleTimes(BinaryReader& r, const Box& b, Track& t) {
    const std::uint32_t entries = r.U32(b.body + 4);
    // Each 8-byte entry is a sample count and a duration per sample; only the counts are summed.
    // The failed() test ends the loop early when the entry count claims more than the data holds.
    for (std::uint32_t i = 0; i < entries && !r.failed(); ++i)
        t.samples += r.U32(b.body + 8 + std::size_t(i) * 8);
}

void ReadTrack(BinaryReader& r, const Box& trak, Track& t) {
    // A named std::function, since it passes itself to ForEachBox() to descend into nested
    // containers. The fields land in t in whatever order the boxes come.
    std::function<void(const Box&)> visit = [&](const Box& b) {
        if (b.type == "tkhd")
            ReadTrackHeader(r, b, t);
        else if (b.type == "mdhd")
            ReadMediaHeader(r, b, t);
        else if (b.type == "hdlr")
            t.video = r.Tag(b.body + 8) == "vide";
        else if (b.type == "stts")
            ReadSampleTimes(r, b, t);
        else if (b.type == "mdia" || b.type == "minf" || b.type == "stbl")
            ForEachBox(r, b.body, b.end, visit);
    };
    ForEachBox(r, trak.body, trak.end, visit);
}

}  // namespace

VideoClip::VideoClip(std::string name, std::string originalPath, double length, int width, int height,
                     double frameRate)
    : Object(std::move(name)),
      originalPath_(std::move(originalPath)),
      length_(length),
      width_(width),
      height_(height),
      frameRate_(frameRate) {}

std::uint64_t VideoClip::frameCount() const {
    // Rounded because the rate is seldom exact: 2.5 s at 29.97 gives 74.925, hence 75 frames.
    return static_cast<std::uint64_t>(std::llround(length_ * frameRate_));
}

std::unique_ptr<VideoClip> VideoClip::FromMp4(std::string name, std::string originalPath,
                                              std::string_view bytes, std::string* error) {
    BinaryReader r(bytes);
    bool haveMovie = false;
    double length = 0;
    Track video;
    ForEachBox(r, 0, r.size(), [&](const Box& moov) {
        if (moov.type != "moov") return;
        ForEachBox(r, moov.body, moov.end, [&](const Box& b) {
            if (b.type == "mvhd") {
                const bool v1 = r.Be(b.body, 1) == 1;
                const std::uint64_t scale = r.U32(b.body + (v1 ? 20 : 12));
                const std::uint64_t duration = v1 ? r.U64(b.body + 24) : r.U32(b.body + 16);
                // A zero timescale is refused here, which keeps the division below valid.
                haveMovie = scale > 0 && !r.failed();
                // Ticks divided by ticks per second: 5000 at a scale of 1000 is 5 seconds.
                if (haveMovie) length = static_cast<double>(duration) / static_cast<double>(scale);
            } else if (b.type == "trak" && !video.video) {
                // Each track is read into a fresh Track and kept only if it is video, so an audio
                // track leaves no values behind. Once one is kept, later tracks are skipped.
                Track t;
                ReadTrack(r, b, t);
                if (t.video) video = t;
            }
        });
    });
    if (!haveMovie) {
        if (error) *error = "not an MP4 movie (no movie header)";
        return nullptr;
    }
    double rate = 0;
    // Samples over seconds, in the track's own timescale: 300 samples lasting 300300 ticks at
    // 30000 per second give about 29.97. Without a usable duration the rate stays 0.
    if (video.timescale > 0 && video.duration > 0)
        rate = static_cast<double>(video.samples) * static_cast<double>(video.timescale) /
               static_cast<double>(video.duration);
    return std::make_unique<VideoClip>(std::move(name), std::move(originalPath), length,
                                       static_cast<int>(video.width), static_cast<int>(video.height), rate);
}

}  // namespace engine
