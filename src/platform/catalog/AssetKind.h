#pragma once
// The kinds of asset the content system loads by key, and the engine type
// each kind yields.
#include <string_view>

namespace engine {
class AudioClip;
class Font;
class GameObject;
class Material;
class PlayableAsset;
class RenderTexture;
class RuntimeAnimatorController;
class Shader;
class Sprite;
class Texture2D;
class TextAsset;
class VideoClip;
}  // namespace engine

namespace engine::content {

enum class AssetKind {
    Text,                // TextAsset: text and raw bytes of any entry
    Texture,             // Texture2D from PNG or JPEG
    Sprite,              // Sprite over a whole PNG or JPEG
    Prefab,              // GameObject template from a JSON object tree
    Material,            // Material from JSON
    Shader,              // Shader from JSON
    Audio,               // AudioClip from a WAV file's header
    Font,                // Font from TrueType/OpenType data
    RenderTexture,       // RenderTexture from JSON
    Timeline,            // TimelineAsset (a PlayableAsset) from JSON
    Video,               // VideoClip from an MP4 file's headers
    AnimatorController,  // RuntimeAnimatorController from JSON
};

std::string_view AssetKindName(AssetKind kind);

template <class T>
struct AssetKindOf;
template <>
struct AssetKindOf<TextAsset> {
    static constexpr AssetKind value = AssetKind::Text;
};
template <>
struct AssetKindOf<Texture2D> {
    static constexpr AssetKind value = AssetKind::Texture;
};
template <>
struct AssetKindOf<Sprite> {
    static constexpr AssetKind value = AssetKind::Sprite;
};
template <>
struct AssetKindOf<GameObject> {
    static constexpr AssetKind value = AssetKind::Prefab;
};
template <>
struct AssetKindOf<Material> {
    static constexpr AssetKind value = AssetKind::Material;
};
template <>
struct AssetKindOf<Shader> {
    static constexpr AssetKind value = AssetKind::Shader;
};
template <>
struct AssetKindOf<AudioClip> {
    static constexpr AssetKind value = AssetKind::Audio;
};
template <>
struct AssetKindOf<Font> {
    static constexpr AssetKind value = AssetKind::Font;
};
template <>
struct AssetKindOf<RenderTexture> {
    static constexpr AssetKind value = AssetKind::RenderTexture;
};
template <>
struct AssetKindOf<PlayableAsset> {
    static constexpr AssetKind value = AssetKind::Timeline;
};
template <>
struct AssetKindOf<VideoClip> {
    static constexpr AssetKind value = AssetKind::Video;
};
template <>
struct AssetKindOf<RuntimeAnimatorController> {
    static constexpr AssetKind value = AssetKind::AnimatorController;
};

}  // namespace engine::content
