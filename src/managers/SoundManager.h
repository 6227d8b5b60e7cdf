#pragma once
// The template sound manager: clips by key, back sound and effects gated by
// two persistent settings.
#include <map>
#include <string>

#include "core/Base.h"
#include "platform/audio/Audio.h"
#include "platform/core/Math.h"

namespace ScriptKit {

class SoundManager : public Manager {
  public:
    void Start() override;

    void Add(const std::string& key, engine::AudioClip* clip);
    engine::AudioClip* Get(const std::string& key) const;
    // The stored clip for path, or the built-in resource loaded and stored.
    engine::AudioClip* LoadAudioClip(const std::string& path);
    bool CanPlayBackSound() const;
    bool CanPlaySoundEffect() const;
    void PlayBacksound(const std::string& name, bool canPlay);
    void Play(engine::AudioClip* clip, engine::Vector3 position);
    engine::GameObject* GetGameObject() const { return gameObject(); }

    engine::AudioSource* audio() const { return audio_.get(); }

  private:
    engine::Ref<engine::AudioSource> audio_;
    std::map<std::string, engine::Ref<engine::AudioClip>> sounds_;
};

}  // namespace ScriptKit
