// AudioClip and AudioSource for scripts. Clips come from the content
// system; scripts play them through sources.
#include "platform/lua/engine/BindEngine.h"

#include <optional>

#include "platform/audio/Audio.h"
#include "platform/lua/Binder.h"

namespace engine::lua {

// Registers sound clips and the sources that play them, so that scripts can control playback. A
// clip exposes read-only facts about its data, while a source holds the clip and the playback
// state. Calls pass straight to AudioSource, and only the one-shot helper fills in an argument.
void BindAudio(Binder& binder) {
    binder.Class<AudioClip, Object>("", "AudioClip", "Sound data")
        .Property("length", &AudioClip::length, "Seconds")
        .Property("frequency", &AudioClip::frequency, "Samples per second")
        .Property("channels", &AudioClip::channels, "Number of audio channels (2 for stereo)");
    // The clip, loop and volume have setters; time has only a getter, so a script can read the
    // position but cannot seek through it.
    binder
        .Class<AudioSource, Behaviour>("", "AudioSource", "Plays a clip; time advances with the frame clock")
        .Property("clip", &AudioSource::clip, &AudioSource::set_clip, "Setting it rewinds")
        .Property("loop", &AudioSource::loop, &AudioSource::set_loop,
                  "Whether the clip starts over when it ends")
        .Property("volume", &AudioSource::volume, &AudioSource::set_volume, "Volume 0..1")
        .Property("isPlaying", &AudioSource::isPlaying,
                  "Whether the clip is playing now (not paused or ended)")
        .Property("time", &AudioSource::time, "Seconds into the clip")
        .Method("Play", &AudioSource::Play, "From the start; nothing without a clip")
        .Method("Stop", &AudioSource::Stop, "Stops and rewinds")
        .Method("Pause", &AudioSource::Pause, "Pauses; Play resumes from the same place")
        .Static(
            "PlayClipAtPoint",
            [](AudioClip* clip, Vector3 position, std::optional<float> volume) {
                // Only a missing volume becomes 1, full volume; an explicit 0 is kept and stays
                // silent.
                AudioSource::PlayClipAtPoint(clip, position, volume.value_or(1));
            },
            "Plays a clip once at a world position");
}

}  // namespace engine::lua
