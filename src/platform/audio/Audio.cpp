/*
 * Models playback as a clock without sound: Update adds frame time while playing, then wraps or
 * stops at the clip's end.
 */
#include "platform/audio/Audio.h"

#include "platform/core/Time.h"

namespace engine {

void AudioSource::Play() {
    if (!clip_) return;
    playing_ = true;
    time_ = 0;
}

void AudioSource::Stop() {
    playing_ = false;
    time_ = 0;
}

void AudioSource::Update() {
    if (!playing_ || !clip_) return;
    time_ += Time::deltaTime();
    if (time_ < clip_->length()) return;
    // Subtracting lengths keeps the overshoot: 2.5 in a 1-second clip becomes 0.5. A zero length
    // would loop forever, so it stops.
    if (loop_ && clip_->length() > 0) {
        while (time_ >= clip_->length()) time_ -= clip_->length();
    } else {
        Stop();
    }
}

void AudioSource::PlayClipAtPoint(AudioClip* clip, Vector3 position, float) {
    if (!clip) return;
    lastOneShot_.clip = clip;
    lastOneShot_.position = position;
    ++lastOneShot_.count;
}

}  // namespace engine
