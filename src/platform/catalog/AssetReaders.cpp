/*
 * Turns raw bytes into engine objects or a parsed document, according to the asset kind.
 * DecodeAsset picks the reader: self-contained kinds come back as finished objects through One or
 * Image, while prefabs, materials and shaders come back from Document with the references to load
 * first. Data assets take both steps, parsing with Document and then building the object at once.
 * Failure is an empty optional with a reason in *error, except for images, which fall back to a
 * placeholder.
 */
#include "platform/catalog/AssetReaders.h"

#include "platform/anim/AnimatorController.h"
#include "platform/anim/TimelineAsset.h"
#include "platform/audio/Audio.h"
#include "platform/catalog/DataAssets.h"
#include "platform/catalog/TextAsset.h"
#include "platform/render/Font.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/render/VideoClip.h"

namespace engine::content {

namespace {

// Reads `width` bytes, at most 4, with the lowest byte first. The bytes 44 AC 00 00 give 0xAC44,
// which is 44100. The cast to unsigned char stops a byte such as AC from being sign-extended over
// the higher bits. The caller must make sure that at + width is within the data.
std::uint32_t Le(std::string_view b, std::size_t at, int width) {
    std::uint32_t v = 0;
    for (int i = width - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

std::optional<DecodedAsset> One(std::unique_ptr<Object> object) {
    DecodedAsset out;
    out.objects.push_back(std::move(object));
    return out;
}

std::optional<DecodedAsset> Image(AssetKind kind, const std::string& name, std::string_view bytes,
                                  std::string* error) {
    auto texture = std::make_unique<Texture2D>(0, 0, name);
    if (!texture->LoadImage(bytes, error)) {
        // Bytes that are no image still give the asset, marked as broken, as
        // engines import one: a magenta box of kBrokenImageSize pixels that
        // the renderer draws (saying why once), and the game goes on.
        texture = std::make_unique<Texture2D>(kBrokenImageSize, kBrokenImageSize, name);
        texture->SetPixels32(std::vector<Color32>(std::size_t(kBrokenImageSize) * kBrokenImageSize,
                                                  Color32{255, 0, 255, 255}));
        // Decoding the same bytes again records the failure on the texture that is returned; the
        // first attempt marked the one just thrown away. The error is then cleared because this
        // load counts as a success.
        texture->LoadImage(bytes);
        if (error) error->clear();
    }
    DecodedAsset out;
    if (kind == AssetKind::Sprite) {
        Rect rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
        // The sprite covers the whole texture and points to it, so both go into the result. Moving
        // the unique_ptr below does not move the texture itself, so the pointer stays good. The
        // sprite must be pushed last to be taken as the asset.
        auto sprite = std::make_unique<Sprite>(texture.get(), rect, Vector2(0.5f, 0.5f), 100.0f, name);
        out.objects.push_back(std::move(texture));
        out.objects.push_back(std::move(sprite));
    } else {
        out.objects.push_back(std::move(texture));
    }
    return out;
}

// Only the header is used: the clip gets its length, frequency and channel count, not the samples.
std::optional<DecodedAsset> Audio(const std::string& name, std::string_view bytes, std::string* error) {
    auto wav = ReadWavHeader(bytes, error);
    if (!wav) return std::nullopt;
    return One(std::make_unique<AudioClip>(name, wav->length(), wav->frequency, wav->channels));
}

// Prefabs, materials and shaders: parsed here, built on the main thread.
std::optional<DecodedAsset> Document(std::string_view key, std::string_view bytes, std::string* error) {
    std::string why;
    auto doc = JsonValue::Parse(bytes, &why);
    if (!doc || !doc->IsObject()) {
        if (error) {
            // Built by appending in a local: "\"" + std::string(key) trips GCC 12's
            // false -Wrestrict at -O3.
            std::string message = "\"";
            message.append(key).append("\" is not a JSON object");
            if (!why.empty()) message.append(": ").append(why);
            *error = std::move(message);
        }
        return std::nullopt;
    }
    DecodedAsset out;
    if (!CollectReferences(*doc, out.references, error)) return std::nullopt;
    out.document = std::move(doc);
    return out;
}

std::optional<DecodedAsset> DataAsset(AssetKind kind, std::string_view key, std::string_view bytes,
                                      std::string* error) {
    // Document also checks the "$asset" references, so a malformed one fails here too, but the
    // result carries no reference list to wait for.
    auto doc = Document(key, bytes, error);
    if (!doc) return std::nullopt;
    std::unique_ptr<Object> object = MakeDataAsset(kind, AssetNameOf(key), *doc->document, error);
    if (!object) return std::nullopt;
    return One(std::move(object));
}

}  // namespace

// Two channels at 44100 Hz and 16 bits make 2 * 44100 * 2 = 176400 bytes a second, so 352800 data
// bytes last 2 seconds. The product is 64-bit to avoid overflow, and a zero rate gives length 0
// instead of a division by zero.
float WavInfo::length() const {
    const std::uint64_t bytesPerSecond =
        std::uint64_t(channels) * std::uint64_t(frequency) * std::uint64_t(bitsPerSample / 8);
    return bytesPerSecond
               ? static_cast<float>(static_cast<double>(dataBytes) / static_cast<double>(bytesPerSecond))
               : 0.0f;
}

std::optional<WavInfo> ReadWavHeader(std::string_view b, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<WavInfo> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE")
        return fail("not a RIFF/WAVE file");
    WavInfo info;
    bool haveFormat = false;
    // Steps from chunk to chunk, starting after the 12-byte file header and skipping unknown ids.
    // The format has to come before the data, as the walk ends at the first data chunk.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        std::string_view id = b.substr(at, 4);
        const std::uint64_t size = Le(b, at + 4, 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= b.size()) {
            info.channels = static_cast<int>(Le(b, body + 2, 2));
            info.frequency = static_cast<int>(Le(b, body + 4, 4));
            info.bitsPerSample = static_cast<int>(Le(b, body + 14, 2));
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat) return fail("WAVE data before its format");
            // A header written before the length was known may claim more than is there.
            info.dataBytes = std::min<std::uint64_t>(size, b.size() - body);
            // A frequency too large for int turns negative in the cast above and is refused here
            // as well.
            if (info.channels <= 0 || info.frequency <= 0 || info.bitsPerSample < 8)
                return fail("WAVE format is not PCM audio");
            return info;
        }
        // Chunks are padded to an even length: a body at 44 with size 3 puts the next chunk at 48.
        at = body + static_cast<std::size_t>(size) + (size & 1);
    }
    return fail("WAVE file has no data");
}

std::optional<DecodedAsset> DecodeAsset(AssetKind kind, std::string_view key, std::string bytes,
                                        std::string* error) {
    const std::string name = AssetNameOf(key);
    // There is no default case. A kind without one would reach the last return, which gives no
    // reason in *error, so a new kind needs its own case.
    switch (kind) {
        case AssetKind::Text:
            return One(std::make_unique<TextAsset>(name, std::move(bytes)));
        case AssetKind::Texture:
        case AssetKind::Sprite:
            return Image(kind, name, bytes, error);
        case AssetKind::Audio:
            return Audio(name, bytes, error);
        case AssetKind::Font: {
            auto font = Font::FromData(name, bytes, error);
            if (!font) return std::nullopt;
            return One(std::move(font));
        }
        case AssetKind::Video: {
            auto clip = VideoClip::FromMp4(name, std::string(key), bytes, error);
            if (!clip) return std::nullopt;
            return One(std::move(clip));
        }
        case AssetKind::RenderTexture:
        case AssetKind::Timeline:
        case AssetKind::AnimatorController:
            return DataAsset(kind, key, bytes, error);
        case AssetKind::Prefab:
        case AssetKind::Material:
        case AssetKind::Shader:
            return Document(key, bytes, error);
    }
    return std::nullopt;
}

}  // namespace engine::content
