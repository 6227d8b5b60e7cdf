#pragma once
// Audio clips and sources. The host has no sound device: sources keep the
// state a game observes (clip, loop, playing, time) and advance it with the
// frame clock.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace engine {

class AudioClip : public Object {
  public:
    AudioClip(std::string name, float length, int frequency = 44100, int channels = 2)
        : Object(std::move(name)), length_(length), frequency_(frequency), channels_(channels) {}
    static const char* StaticTypeName() { return "AudioClip"; }
    const char* TypeName() const override { return StaticTypeName(); }
    float length() const { return length_; }
    int frequency() const { return frequency_; }
    int channels() const { return channels_; }

  private:
    float length_;
    int frequency_;
    int channels_;
};

// The last clip played at a point, for hosts without a sound device.
struct AudioOneShot {
    Ref<AudioClip> clip;
    Vector3 position{0, 0, 0};
    int count = 0;
};

class AudioSource : public Behaviour {
  public:
    const char* TypeName() const override { return "AudioSource"; }
    AudioClip* clip() const { return clip_.get(); }
    void set_clip(AudioClip* clip) {
        clip_ = clip;
        time_ = 0;
    }
    bool loop() const { return loop_; }
    void set_loop(bool v) { loop_ = v; }
    float volume() const { return volume_; }
    void set_volume(float v) { volume_ = v; }
    bool isPlaying() const { return playing_; }
    float time() const { return time_; }
    void Play();
    void Stop();
    void Pause() { playing_ = false; }
    void Update() override;

    // Plays a clip once at a scene position; the last call is remembered.
    static void PlayClipAtPoint(AudioClip* clip, Vector3 position, float volume = 1);
    static const AudioOneShot& LastOneShot() { return lastOneShot_; }

  private:
    Ref<AudioClip> clip_;
    bool loop_ = false;
    bool playing_ = false;
    float volume_ = 1;
    float time_ = 0;
    static inline AudioOneShot lastOneShot_{};
};

}  // namespace engine
