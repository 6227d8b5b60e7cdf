/*
 * Keeps clips in a map keyed by path and plays them in two ways: background sound loops on one
 * AudioSource, effects play once at a point. Start has to run before PlayBacksound, which returns
 * early while no source is held.
 */
#include "managers/SoundManager.h"

#include "core/Names.h"
#include "platform/catalog/Resources.h"
#include "platform/core/GameObject.h"
#include "platform/system/PlayerPrefs.h"
#include "script/ClearMemory.h"

namespace ScriptKit {

void SoundManager::Start() {
    audio_ = GetComponent<engine::AudioSource>();
}

void SoundManager::Add(const std::string& key, engine::AudioClip* clip) {
    if (!clip) return;
    // An entry whose reference has become empty does not count as present, so a fresh clip
    // replaces it.
    if (auto it = sounds_.find(key); it != sounds_.end() && it->second) return;
    sounds_[key] = clip;
}

engine::AudioClip* SoundManager::Get(const std::string& key) const {
    auto it = sounds_.find(key);
    return it == sounds_.end() ? nullptr : it->second.get();
}

engine::AudioClip* SoundManager::LoadAudioClip(const std::string& path) {
    if (engine::AudioClip* clip = Get(path)) return clip;
    engine::AudioClip* clip = engine::Resources::Load<engine::AudioClip>(path);
    // Add ignores null, so a failed load leaves no entry and the next call tries again.
    Add(path, clip);
    return clip;
}

bool SoundManager::CanPlayBackSound() const {
    return engine::PlayerPrefs::GetInt("ScriptKit_BackSound", 1) == 1;
}

bool SoundManager::CanPlaySoundEffect() const {
    return engine::PlayerPrefs::GetInt("ScriptKit_SoundEffect", 1) == 1;
}

void SoundManager::PlayBacksound(const std::string& name, bool canPlay) {
    engine::AudioSource* source = audio_.get();
    if (!source) return;
    // With the clip "theme" set, a request for "Audio/theme" returns here and the music is not
    // restarted.
    if (source->clip() && name.find(source->clip()->name()) != std::string::npos && canPlay) return;
    if (canPlay) {
        source->set_loop(true);
        source->set_clip(LoadAudioClip(name));
        source->Play();
    } else {
        source->Stop();
        // Without a clip, the next request for the same name passes the check above and plays
        // again.
        source->set_clip(nullptr);
        ClearMemory();
    }
}

void SoundManager::Play(engine::AudioClip* clip, engine::Vector3 position) {
    if (!CanPlaySoundEffect()) return;
    engine::AudioSource::PlayClipAtPoint(clip, position);
}

}  // namespace ScriptKit

// The typed accessor of the manager bases (core/Base.h).
ScriptKit::SoundManager* ManagerAccess::SoundManager() {
    return Cached(m_SoundMgr, ScriptKit::ManagerName::Sound);
}
