// Textures and sprites made by scripts, levels of detail, quality levels,
// tweens, the navigation mesh, 2D point hits and the host's cameras.
#include <memory>

#include "platform/core/TypeRegistry.h"
#include "platform/core/World.h"
#include "platform/lua/Binder.h"
#include "platform/lua/Error.h"
#include "platform/lua/engine/BindEngine.h"
#include "platform/physics/NavMesh.h"
#include "platform/physics/Physics.h"
#include "platform/render/LODGroup.h"
#include "platform/render/QualitySettings.h"
#include "platform/render/Sprite.h"
#include "platform/render/Texture.h"
#include "platform/services/Tween.h"
#include "platform/services/WebCam.h"

namespace engine::lua {

namespace {

void BindTextures(Binder& b) {
    // The names in this table are what scripts write, so renaming one breaks scripts even if the
    // C++ value stays the same. Texture2D.New takes one of these as its optional third argument.
    b.Enum<TextureFormat>("", "TextureFormat",
                          {{"RGB24", TextureFormat::RGB24},
                           {"RGBA32", TextureFormat::RGBA32},
                           {"DXT1", TextureFormat::DXT1},
                           {"DXT5", TextureFormat::DXT5},
                           {"ETC_RGB4", TextureFormat::ETC_RGB4},
                           {"ETC2_RGB", TextureFormat::ETC2_RGB},
                           {"ETC2_RGBA8", TextureFormat::ETC2_RGBA8},
                           {"ASTC_RGB_4x4", TextureFormat::ASTC_RGB_4x4},
                           {"ASTC_RGBA_4x4", TextureFormat::ASTC_RGBA_4x4}},
                          "How a texture's pixels are stored");
    // Width and height have getters only: a script chooses a texture's size when it creates it and
    // can't assign it here afterwards.
    b.Class<Texture, Object>("", "Texture", "An image in pixels")
        .Property("width", &Texture::width, "Width in pixels")
        .Property("height", &Texture::height, "Height in pixels");
    // Textures made by scripts belong to the world until Object.Destroy.
    b.Class<Texture2D, Texture>("", "Texture2D",
                                "A texture held in memory: RGBA pixels, or compressed blocks")
        .New(
            [](int width, int height, std::optional<TextureFormat> format, std::optional<bool> mipChain) {
                // Pixels live in memory: at most 8192 a side (256 MiB).
                if (width < 0 || height < 0 || width > 8192 || height > 8192)
                    throw ArgError("Texture2D.New: the size must be 0..8192 on each side");
                // The size has been checked by now, so a refused one allocates nothing; 0 on a
                // side is allowed. The unique_ptr hands ownership to the world, and the script
                // works with what AdoptAsset returns. Left-out arguments mean RGBA32 and no mip
                // chain.
                return World::Instance().AdoptAsset(std::make_unique<Texture2D>(
                    width, height, format.value_or(TextureFormat::RGBA32), mipChain.value_or(false)));
            },
            "Texture2D.New(width, height[, format[, mipChain]])")
        .Property("format", &Texture2D::format, "How its pixels are stored")
        .Property("isReadable", &Texture2D::isReadable, "Whether scripts can read its pixels")
        .Property("mipmapCount", &Texture2D::mipmapCount, "Number of mipmap levels (1 without a mip chain)")
        .Method("GetPixel", &Texture2D::GetPixel, "(x, y) from the bottom left")
        .Method("SetPixel", &Texture2D::SetPixel, "(x, y, color) from the bottom left; shows after Apply")
        .Method(
            "Apply",
            [](Texture2D& t, std::optional<bool> mips, std::optional<bool> noLongerReadable) {
                // The two defaults differ: a bare Apply() updates the mipmaps and keeps the pixels
                // readable, so a script can go on calling SetPixel. Passing true as the second
                // argument asks for the readable copy to be given up.
                t.Apply(mips.value_or(true), noLongerReadable.value_or(false));
            },
            "(updateMipmaps = true, makeNoLongerReadable = false): uploads pixel changes")
        .Method("EncodeToPNG", &Texture2D::EncodeToPNG, "The PNG file's bytes")
        .Method(
            "LoadImage", [](Texture2D& t, const std::string& bytes) { return t.LoadImage(bytes); },
            "Decodes PNG or JPEG bytes into the texture; false when they are no image")
        .Method("GetRawTextureData", &Texture2D::GetRawTextureData, "Its pixel data as stored, in bytes")
        .Method("LoadRawTextureData", &Texture2D::LoadRawTextureData,
                "Replaces the pixel data with bytes in its format");
    b.Class<Sprite, Object>("", "Sprite", "A rectangle of a texture with a pivot and a nine-slice border")
        .Static(
            "Create",
            [](Texture2D* texture, Rect rect, Vector2 pivot, std::optional<float> pixelsPerUnit) {
                // The constructor below receives this pointer directly, so a null texture is
                // turned into a script error that names the argument before any sprite exists.
                if (!texture) throw ArgError("argument 1: a texture is needed");
                // As with textures, the world takes ownership of the new sprite. At the default of
                // 100 pixels per unit, a rect 200 pixels wide and 50 high measures 2 by 0.5 world
                // units.
                return World::Instance().AdoptAsset(
                    std::make_unique<Sprite>(texture, rect, pivot, pixelsPerUnit.value_or(100.0f)));
            },
            "(texture, rect, pivot[, pixelsPerUnit])")
        .Property("texture", &Sprite::texture, "The texture it is cut from")
        .Property("rect", &Sprite::rect, "In pixels of the texture")
        .Property("pivot", &Sprite::pivot, "In pixels from the rect's lower left corner")
        .Property("pixelsPerUnit", &Sprite::pixelsPerUnit, "Texture pixels per world unit")
        .Property("border", &Sprite::border, "Left, bottom, right, top in pixels")
        .Property("size", &Sprite::size, "In world units");
}

void BindLevels(Binder& b) {
    b.Class<BillboardRenderer, Component>("", "BillboardRenderer",
                                          "Draws a camera-facing picture of its object")
        .Field("enabled", &BillboardRenderer::enabled, "Whether it draws");
    // Scripts reach the levels by index, counted from 0. AddLevel makes levels and GetRenderers
    // reads them; both work on a copy of the level list taken from GetLODs.
    b.Class<LODGroup, Component>("", "LODGroup", "Renderers per level of detail")
        .Property("lodCount", &LODGroup::lodCount, "Number of detail levels")
        .Method(
            "AddLevel",
            [](LODGroup& g, float height) {
                // This is a copy, so the push below does not touch the group. The change takes
                // effect only when the whole list goes back through SetLODs.
                auto lods = g.GetLODs();
                // The new level goes to the end with no renderers in it. In a group that had two
                // levels it gets index 2.
                lods.push_back(LOD{height, {}});
                g.SetLODs(std::move(lods));
            },
            "Adds a level that ends at that screen height (0..1)")
        .Method(
            "GetRenderers",
            [](const LODGroup& g, int level) {
                auto lods = g.GetLODs();
                // Valid levels run from 0 to one less than the count: with three levels, 3 is
                // refused with "no level 3". The size is cast to int so that the comparison is
                // signed.
                if (level < 0 || level >= static_cast<int>(lods.size()))
                    throw ArgError("argument 1: no level " + std::to_string(level));
                // Collected as Component pointers, so the list is not tied to one kind of
                // renderer.
                std::vector<Component*> out;
                // Entries whose renderer is gone are skipped, not returned as nil. With three
                // entries and the middle one gone, the script gets two, so a position in the
                // result need not match the position in the level.
                for (auto& r : lods[level].renderers)
                    if (r) out.push_back(r.get());
                return out;
            },
            "The renderers of a level, in order");
    b.Class<QualitySettings>("", "QualitySettings", "Named quality levels and the current one")
        .Static("names", &QualitySettings::names, "The names of the quality levels")
        .Static("GetQualityLevel", &QualitySettings::GetQualityLevel, "The index of the quality level in use")
        .Static(
            "SetQualityLevel",
            [](int index, std::optional<bool> expensive) {
                // A missing second argument counts as true, so a script that wants to avoid the
                // costly changes, for example in the middle of play, has to pass false.
                QualitySettings::SetQualityLevel(index, expensive.value_or(true));
            },
            "(index[, applyExpensiveChanges]); an index out of range is an error");
}

void BindTweens(Binder& b) {
    // Each script name is spelled like its C++ value. A new curve has to be added to this table as
    // well before scripts can name it.
    b.Enum<Ease>("", "Ease",
                 {{"Unset", Ease::Unset},       {"Linear", Ease::Linear},         {"InSine", Ease::InSine},
                  {"OutSine", Ease::OutSine},   {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},
                  {"OutQuad", Ease::OutQuad},   {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},
                  {"OutCubic", Ease::OutCubic}, {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},
                  {"OutQuart", Ease::OutQuart}, {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},
                  {"OutQuint", Ease::OutQuint}, {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},
                  {"OutExpo", Ease::OutExpo},   {"InOutExpo", Ease::InOutExpo},   {"InCirc", Ease::InCirc},
                  {"OutCirc", Ease::OutCirc},   {"InOutCirc", Ease::InOutCirc}},
                 "Easing curves of tweens");
    // No New is bound, so this class lets scripts steer and query a tween that they were given,
    // not make one. Kill without an argument passes false and leaves the animated value where it
    // stands, while Complete and Kill(true) both take it to the end.
    b.Class<Tween>("", "Tween", "A running numeric tween")
        .Method("IsActive", &Tween::IsActive, "Whether it has not been killed or completed")
        .Method("IsPlaying", &Tween::IsPlaying, "Whether it runs now (not paused)")
        .Method("IsComplete", &Tween::IsComplete, "Whether it has reached its end")
        .Method("Pause", &Tween::Pause, "Pauses it where it is")
        .Method("Play", &Tween::Play, "Runs it again after Pause")
        .Method(
            "Kill", [](Tween& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); },
            "Stops it; Kill(true) sets the end value first")
        .Method("Complete", &Tween::Complete, "Jumps to the end value")
        .Method("Elapsed", &Tween::Elapsed, "Seconds played of the current loop")
        .Method("Duration", &Tween::Duration, "Length of one loop in seconds");
}

void BindNavigation(Binder& b) {
    // Plain result data. The hit field says whether the other fields hold a found point, so read
    // it before them.
    b.Class<NavMeshHit>("", "NavMeshHit", "The result of a navigation-mesh query")
        .Field("position", &NavMeshHit::position, "The point found on the mesh")
        .Field("normal", &NavMeshHit::normal, "Surface normal there")
        .Field("distance", &NavMeshHit::distance, "Distance from the query point")
        .Field("mask", &NavMeshHit::mask, "Area mask of the area found")
        .Field("hit", &NavMeshHit::hit, "Whether anything was found");
    // The area is used in two forms: AddTriangles takes a single area number, while SamplePosition
    // takes a mask that can select several areas. AllAreas is meant for the mask.
    b.Class<NavMesh>("", "NavMesh", "Walkable triangles by area")
        .StaticField("AllAreas", &NavMesh::AllAreas, "Area mask with every area (-1)")
        .Static(
            "AddTriangles",
            [](const std::vector<Vector3>& v, const std::vector<int>& i, std::optional<int> area) {
                // Triangles added without an area go into area 0. The count that comes back lets a
                // script check how many of its triangles were taken.
                return NavMesh::AddTriangles(v, i, area.value_or(0));
            },
            "(vertices, indices[, area]): the number of triangles added")
        .Static("Clear", &NavMesh::Clear, "Removes every baked area")
        .Static(
            "SamplePosition",
            [](Vector3 p, float maxDistance, int mask) {
                // SamplePosition fills this local through a reference, and the tuple then carries
                // it back to the script by value.
                NavMeshHit hit;
                bool ok = NavMesh::SamplePosition(p, hit, maxDistance, mask);
                // The hit is returned even when nothing was found, unlike Physics.Raycast, which
                // gives nil on a miss. Scripts must therefore test the first value and not whether
                // the second is nil.
                return std::make_tuple(ok, hit);
            },
            "Answers whether a point was found, and the NavMeshHit");
    // The getter passes the collider on as it is, so a null becomes nil in the script and serves
    // as the test for an empty hit.
    b.Class<RaycastHit2D>("", "RaycastHit2D", "One hit of a 2D query")
        .Field("point", &RaycastHit2D::point, "The world point hit")
        .Field("normal", &RaycastHit2D::normal, "Surface normal at the point hit")
        .Field("distance", &RaycastHit2D::distance, "Distance from the cast's origin")
        .Property(
            "collider", [](const RaycastHit2D& h) { return h.collider; }, "nil when nothing was hit");
}

// The host has no camera hardware: a camera is a feed of image files.
void BindCameras(Binder& b) {
    b.Class<WebCam>("", "WebCam", "The device's cameras; on the host, feeds of image files")
        .Static(
            "DeviceNames",
            [] {
                // Only the names are copied out, in the order of the device list. The result is a
                // snapshot: a feed added later shows up in the next call, not in a list a script
                // already holds.
                std::vector<std::string> names;
                for (auto& d : WebCam::devices()) names.push_back(d.name);
                return names;
            },
            "The cameras' names")
        .Static(
            "AddFeed",
            [](const std::string& name, const std::vector<std::string>& files, std::optional<bool> front) {
                // Scripts see cameras by name through DeviceNames, so a feed without one could not
                // be told apart there.
                if (name.empty()) throw ArgError("argument 1: a camera needs a name");
                // The inner braces describe the device, its name and whether it faces front; the
                // files follow. A camera counts as not front-facing unless the script says so.
                WebCam::AddFeed(CameraFeed{{name, front.value_or(false)}, files, false, 0});
            },
            "(name, files[, isFrontFacing]): a camera showing the files one after the other")
        .Static("authorized", &WebCam::authorized, "Whether camera access is granted");
}

}  // namespace

// Registers the two component types bound in this file by name, with Component as their base. The
// strings match the class names in BindLevels, so change both together. BindServices does not call
// this function, so it needs a call of its own.
void RegisterServiceTypes() {
    auto& r = TypeRegistry::Instance();
    r.Register<LODGroup>("LODGroup").Base<Component>();
    r.Register<BillboardRenderer>("BillboardRenderer").Base<Component>();
}

// Each helper declares a group of its own, and a new group of services needs a call here to reach
// scripts. Within BindTextures, Texture comes before Texture2D, which names it as base.
void BindServices(Binder& b) {
    BindTextures(b);
    BindLevels(b);
    BindTweens(b);
    BindNavigation(b);
    BindCameras(b);
}

}  // namespace engine::lua
