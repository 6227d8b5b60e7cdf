// LuaHelper: files and photos, PNG, QR codes, block textures, mesh UVs and
// levels of detail.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/render/LODGroup.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/services/QrCodec.h"
#include "platform/system/FileRead.h"
#include "platform/toolkit/Graphic.h"
#include "script/GamePaths.h"
#include "script/LuaHelper.h"

namespace ScriptKit {

namespace fs = std::filesystem;

namespace {
// The world takes ownership of the texture through the unique_ptr; the pointer handed back only
// refers to it, so callers must not delete it.
engine::Texture2D* NewTexture(int width, int height, const std::string& name) {
    return engine::World::Instance().AdoptAsset(std::make_unique<engine::Texture2D>(width, height, name));
}

// Reads four bytes per pixel in R, G, B, A order: a 256 x 256 picture arrives as 262144 bytes and
// gives 65536 pixels. It does not call Apply, so each caller does that afterwards.
void Fill(engine::Texture2D& texture, const std::vector<std::uint8_t>& rgba) {
    std::vector<engine::Color32> pixels(rgba.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]};
    texture.SetPixels32(std::move(pixels));
}
}  // namespace

std::string LuaHelper::WriteAllBytes(const std::string& username, const std::string& filename,
                                     const std::vector<std::uint8_t>& bytes, const std::string& pathConst) {
    CheckPlainName("LuaHelper.WriteAllBytes username", username, true);
    CheckPlainName("LuaHelper.WriteAllBytes filename", filename, false);
    fs::path folder = InsideGameFolders("LuaHelper.WriteAllBytes", pathConst) / username;
    // Makes every missing level of the path and accepts a folder that already exists, so a user's
    // first save needs no preparation.
    fs::create_directories(folder);
    fs::path file = folder / filename;
    // Written beside, then renamed: a failed write leaves the old file whole.
    fs::path part = file;
    // The suffix is appended to the whole name ("a.png" gives "a.png.part"). Staying in the same
    // folder keeps the rename within one file system, where it needs no copy.
    part += ".part";
    {
        // The inner scope closes the stream before the rename; Windows may refuse to rename a file
        // that is still open.
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error("LuaHelper.WriteAllBytes: cannot write " + file.string());
    }
    // Replaces a file that already has this name, so saving twice keeps the latest bytes.
    fs::rename(part, file);
    return file.string();
}

std::optional<std::vector<std::string>> LuaHelper::ReadAllPhotoName(const std::string& username,
                                                                    const std::string& pathConst) {
    CheckPlainName("LuaHelper.ReadAllPhotoName username", username, true);
    fs::path folder = InsideGameFolders("LuaHelper.ReadAllPhotoName", pathConst) / username;
    // A missing folder answers nullopt, while an existing folder without files answers an empty
    // list; scripts can tell the two apart.
    if (!fs::is_directory(folder)) return std::nullopt;
    std::vector<std::string> names;
    // Looks at this folder only, not at subfolders, and collects whole paths rather than bare file
    // names.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) names.push_back(entry.path().string());
    // The directory iterator promises no order, so sorting is what makes the list the same from
    // one call to the next.
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<std::uint8_t>> LuaHelper::ReadPhotoByName(const std::string& path) {
    fs::path file = InsideGameFolders("LuaHelper.ReadPhotoByName", path);
    // A missing file is an ordinary answer (nullopt), but a file that exists and cannot be read
    // throws, so the caller does not take a read failure for absence.
    if (!fs::is_regular_file(file)) return std::nullopt;
    auto bytes = engine::ReadWholeFile(file.string());
    if (!bytes) throw std::runtime_error("LuaHelper.ReadPhotoByName: cannot read " + file.string());
    return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

void LuaHelper::DeleteFileByPath(const std::string& path) {
    fs::path target = InsideGameFolders("LuaHelper.DeleteFileByPath", path, false);
    // A path that resolves to one of the roots itself would reach remove_all below and wipe the
    // whole folder, so it is refused before anything is touched.
    for (const fs::path& root : GameFolders())
        if (target == root)
            throw GamePathError("LuaHelper.DeleteFileByPath: \"" + path + "\" is a whole game folder");
    // symlink_status looks at the entry itself and does not follow it: a link, even a dangling
    // one, is removed as a link and its target stays. A directory goes with all its contents, and
    // a path where nothing exists is left without an error.
    if (fs::is_regular_file(fs::symlink_status(target)) || fs::is_symlink(fs::symlink_status(target)))
        fs::remove(target);
    else if (fs::is_directory(target))
        fs::remove_all(target);
}

std::vector<std::uint8_t> LuaHelper::EncodeTex2DToPNG(const engine::Texture2D& texture) {
    return texture.EncodeToPNG();
}

// Decodes into the caller's texture and returns that same object, so no new asset is created. The
// view passed on borrows the bytes without copying them, and a failed decode throws with the
// decoder's own text.
engine::Texture2D* LuaHelper::LoadPNGtoTex2D(engine::Texture2D& texture,
                                             const std::vector<std::uint8_t>& bytes) {
    std::string error;
    if (!texture.LoadImage(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                           &error))
        throw std::invalid_argument("LuaHelper.LoadPNGtoTex2D: " + error);
    return &texture;
}

std::vector<engine::Color> LuaHelper::Encode(const std::string& textForEncoding, int width, int height) {
    // Each colour becomes a Lua table: keep the list to a million.
    if (static_cast<long long>(width) * height > (1LL << 20))
        throw std::invalid_argument("LuaHelper.Encode: at most 1048576 colours (1024 x 1024), asked " +
                                    std::to_string(width) + " x " + std::to_string(height));
    auto rgba = engine::EncodeQrUpright(textForEncoding, width, height);
    std::vector<engine::Color> colors(rgba.size() / 4);
    // Bytes 0..255 become floats 0..1: 255 gives 1.0 and 128 gives about 0.502.
    for (std::size_t i = 0; i < colors.size(); ++i)
        colors[i] = engine::Color{rgba[i * 4] / 255.0f, rgba[i * 4 + 1] / 255.0f, rgba[i * 4 + 2] / 255.0f,
                                  rgba[i * 4 + 3] / 255.0f};
    return colors;
}

// Takes its size from the arguments, despite the number in its name, and uses the upright encoder.
// Encoding comes before the texture is made, so an encoder that throws leaves no unused texture in
// the world.
engine::Texture2D* LuaHelper::GenerateQRCode256(const std::string& text, int width, int height) {
    auto rgba = engine::EncodeQrUpright(text, width, height);
    engine::Texture2D* texture = NewTexture(width, height, "QRCode");
    Fill(*texture, rgba);
    texture->Apply();
    return texture;
}

// Same steps as GenerateQRCode256 but with the mirrored encoder, so the two are not
// interchangeable for the same text and size.
engine::Texture2D* LuaHelper::GenerateQRCode(const std::string& qrcodeText, int width, int height) {
    auto rgba = engine::EncodeQrMirrored(qrcodeText, width, height);
    engine::Texture2D* texture = NewTexture(width, height, "QRCode");
    Fill(*texture, rgba);
    texture->Apply();
    return texture;
}

namespace {
// Both sides must be 256 for the upright picture; 256 x 512, for example, takes the mirrored path.
engine::Texture2D* QrTexture(const std::string& text, int width, int height) {
    return width == 256 && height == 256 ? LuaHelper::GenerateQRCode256(text, 256, 256)
                                         : LuaHelper::GenerateQRCode(text, width, height);
}
}  // namespace

engine::Image* LuaHelper::CreatQR(engine::Image& image, const std::string& qrcode, int width, int height) {
    engine::Texture2D* texture = QrTexture(qrcode, width, height);
    // A UI image shows a sprite, not a bare texture, so one is cut over the full pixel area with
    // its pivot in the centre. The world owns it, as it owns the texture.
    auto* sprite = engine::World::Instance().AdoptAsset(std::make_unique<engine::Sprite>(
        texture, engine::Rect{0, 0, static_cast<float>(width), static_cast<float>(height)},
        engine::Vector2(0.5f, 0.5f)));
    image.sprite = engine::Ref<engine::Sprite>(sprite);
    return &image;
}

engine::RawImage* LuaHelper::CreatQR(engine::RawImage& image, const std::string& qrcode, int width,
                                     int height) {
    // A raw image takes a texture directly, so this overload needs no sprite.
    image.texture = engine::Ref<engine::Texture>(QrTexture(qrcode, width, height));
    return &image;
}

// Copies a square, tightly packed source of compressed blocks into a larger destination.
// Positions, width and length are in texels, block is the side of a block in texels, bytes is the
// size of one block, and length is the destination's side.
void LuaHelper::CombineBlocks(const std::vector<std::uint8_t>& src, std::vector<std::uint8_t>& dst, int dstx,
                              int dsty, int width, int block, int bytes, int length) {
    // Sizes of real textures, so the offsets below cannot overflow.
    constexpr int kMaxSide = 1 << 24;
    if (block <= 0 || bytes <= 0 || bytes > 64 || dstx < 0 || dsty < 0 || width < 0 || length < 0 ||
        dstx > kMaxSide || dsty > kMaxSide || width > kMaxSide || length > kMaxSide)
        throw std::invalid_argument(
            "LuaHelper.CombineBlocks: block and bytes (1..64) must be positive, positions and sizes 0.." +
            std::to_string(kMaxSide));
    // Only whole blocks count: a width of 2 with blocks of 4 gives n = 0 and nothing is copied.
    long long n = width / block;
    if (n <= 0) return;
    long long m = length / block;
    long long row = n * bytes;
    // Offsets are in bytes. With block 4, bytes 8, dstx 8, dsty 0, width 8 and length 16, n is 2
    // and m is 4: the first row of 16 bytes lands at 8 * 2 = 16, the next one m * bytes = 32
    // further, at 48.
    long long from = 0, to = static_cast<long long>(bytes) * (dstx / block + m * (dsty / block));
    for (long long i = 0; i < n; ++i, from += row, to += m * bytes) {
        // Checked row by row just before each copy, so when this throws, earlier rows may already
        // be in the destination.
        if (from + row > static_cast<long long>(src.size()) || to + row > static_cast<long long>(dst.size()))
            throw std::out_of_range("LuaHelper.CombineBlocks: block row " + std::to_string(i) +
                                    " falls outside the source or destination");
        std::copy_n(src.begin() + from, row, dst.begin() + to);
    }
}

// Builds a texture of twice the side from up to four equal squares: tex1 at (0, 0), tex2 at (w,
// 0), tex3 at (0, w) and tex4 at (w, w). Only tex1 is required.
engine::Texture2D* LuaHelper::Combine4x4(bool isLiner, engine::Texture2D* tex1, engine::Texture2D* tex2,
                                         engine::Texture2D* tex3, engine::Texture2D* tex4) {
    if (!tex1) throw std::invalid_argument("LuaHelper.Combine4x4: tex1 is needed");
    int block = engine::BlockBytes(tex1->format());
    // An unsupported format is logged and answered with nullptr, unlike wrong arguments, which
    // throw; callers have to check the result.
    if (block == 0) {
        engine::Debug::Log("Not supported.");
        return nullptr;
    }
    const int w = tex1->width(), L = 2 * w;
    if (tex1->height() != w) throw std::invalid_argument("LuaHelper.Combine4x4: tex1 must be square");
    // Absent textures are skipped. The rest must match tex1, because raw blocks are copied
    // unconverted and the offsets assume one block size and one width.
    for (engine::Texture2D* t : {tex2, tex3, tex4})
        if (t && (t->format() != tex1->format() || t->width() != w || t->height() != w))
            throw std::invalid_argument("LuaHelper.Combine4x4: every texture needs tex1's format and size");
    // A 4 x 4 block of 8 bytes takes half a byte per texel, one of 16 bytes a whole byte. For w =
    // 8 that is 16 * 8 = 128 bytes or 16 * 16 = 256. The zero fill stays wherever a texture is
    // absent.
    std::vector<std::uint8_t> dst(static_cast<std::size_t>(L) * (block == 8 ? w : L), 0);
    if (w >= 4) {
        auto raw1 = tex1->GetRawTextureData();
        // n is the blocks in a source row and pitch the blocks in a destination row. For w = 8,
        // row 1 is read from block 2 and written at block 4, leaving room for tex2 between the
        // rows.
        const int n = w / 4, pitch = L / 4;
        for (int row = 0; row < n; ++row)
            std::copy_n(raw1.begin() + static_cast<long long>(row) * n * block, n * block,
                        dst.begin() + static_cast<long long>(row) * pitch * block);
    }
    if (tex2) CombineBlocks(tex2->GetRawTextureData(), dst, tex2->width(), 0, tex2->width(), 4, block, L);
    if (tex3) CombineBlocks(tex3->GetRawTextureData(), dst, 0, tex3->width(), tex3->width(), 4, block, L);
    if (tex4)
        CombineBlocks(tex4->GetRawTextureData(), dst, tex4->width(), tex1->width(), tex4->width(), 4, block,
                      L);
    auto* out = engine::World::Instance().AdoptAsset(
        std::make_unique<engine::Texture2D>(L, L, tex1->format(), false, isLiner, "Combine4x4"));
    out->LoadRawTextureData(dst);
    out->Apply(false, true);
    return out;
}

std::vector<engine::Vector2> LuaHelper::CombineMeshUVs(
    const std::vector<engine::Rect>& packedRects, const std::vector<std::vector<engine::Vector2>>& uvsArr) {
    // Spare rectangles are ignored, but every UV array needs its own, since they are paired by
    // index.
    if (packedRects.size() < uvsArr.size())
        throw std::invalid_argument("LuaHelper.CombineMeshUVs: " + std::to_string(uvsArr.size()) +
                                    " UV arrays but " + std::to_string(packedRects.size()) + " rectangles");
    std::vector<engine::Vector2> out;
    for (std::size_t i = 0; i < uvsArr.size(); ++i) {
        const engine::Rect& r = packedRects[i];
        // Maps 0..1 into the rectangle: with x = 0.5 and width = 0.5, u = 0.5 becomes 0.75. Arrays
        // are joined in input order, so the meshes' vertices must be joined in that order too.
        for (const engine::Vector2& uv : uvsArr[i])
            out.emplace_back(r.x + uv.x * r.width, r.y + uv.y * r.height);
    }
    return out;
}

void LuaHelper::InsertVisibleRendererTOLODS(engine::GameObject& lodGo, engine::GameObject& insertGo) {
    auto* renderer = insertGo.AddComponent<engine::BillboardRenderer>();
    auto* group = lodGo.GetComponent<engine::LODGroup>();
    if (!group) return;
    // This is a copy of the levels, so the added renderer takes effect only once SetLODs hands the
    // list back. It joins every level, so switching between levels does not drop it.
    auto lods = group->GetLODs();
    for (engine::LOD& lod : lods) lod.renderers.emplace_back(renderer);
    group->SetLODs(std::move(lods));
}

}  // namespace ScriptKit
