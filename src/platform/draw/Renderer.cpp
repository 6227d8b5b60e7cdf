#include "platform/draw/Renderer.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <optional>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/core/DebugDraw.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"
#include "platform/render/Camera.h"
#include "platform/render/Font.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/Material.h"
#include "platform/render/Mesh.h"
#include "platform/render/ParticleSystem.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"

namespace engine {

namespace {

constexpr int kMaxSize = 16384;
const Color kMissing{1, 0, 1, 1};  // what a texture or font that cannot be drawn shows

Color Times(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

std::uint8_t Byte(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// A surface of the texture's pixels, multiplied by a tint (premultiplied, top row first).
cairo_surface_t* MakeSurface(const Texture2D& t, Color tint) {
    int w = t.width(), h = t.height();
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return s;
    cairo_surface_flush(s);
    std::uint8_t* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    const auto& px = t.GetPixels32();
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(h - 1 - y) * stride);
        for (int x = 0; x < w; ++x) {
            const Color32& c = px[static_cast<std::size_t>(y) * w + x];
            float a = c.a / 255.0f * tint.a;
            auto ch = [&](std::uint8_t v, float k) {
                return static_cast<std::uint32_t>(Byte(v / 255.0f * k * a));
            };
            row[x] = (static_cast<std::uint32_t>(Byte(a)) << 24) | (ch(c.r, tint.r) << 16) |
                     (ch(c.g, tint.g) << 8) | ch(c.b, tint.b);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The affine map taking three destination points onto three source points
// (what a cairo pattern matrix is); none when the destination is degenerate.
std::optional<cairo_matrix_t> MapTriangle(const std::array<Vector2, 3>& dst,
                                          const std::array<Vector2, 3>& src) {
    Vector2 d1 = dst[1] - dst[0], d2 = dst[2] - dst[0];
    Vector2 s1 = src[1] - src[0], s2 = src[2] - src[0];
    double det = double(d1.x) * d2.y - double(d2.x) * d1.y;
    if (std::abs(det) < 1e-9) return std::nullopt;
    // Inverse of [d1 d2], then S * D^-1.
    double ixx = d2.y / det, ixy = -d2.x / det, iyx = -d1.y / det, iyy = d1.x / det;
    cairo_matrix_t m;
    m.xx = s1.x * ixx + s2.x * iyx;
    m.xy = s1.x * ixy + s2.x * iyy;
    m.yx = s1.y * ixx + s2.y * iyx;
    m.yy = s1.y * ixy + s2.y * iyy;
    m.x0 = src[0].x - (m.xx * dst[0].x + m.xy * dst[0].y);
    m.y0 = src[0].y - (m.yx * dst[0].x + m.yy * dst[0].y);
    // Float noise off whole numbers: cairo copies an unscaled, whole-pixel
    // image without filtering, many times faster. The offsets come through
    // float matrices, a few thousandths off at a thousand pixels; cairo's
    // own grid is 1/256 of a pixel.
    for (double* v : {&m.xx, &m.xy, &m.yx, &m.yy})
        if (std::abs(*v - std::round(*v)) < 1e-4) *v = std::round(*v);
    for (double* v : {&m.x0, &m.y0})
        if (std::abs(*v - std::round(*v)) < 1.0 / 256) *v = std::round(*v);
    return m;
}

// Every live object active in the hierarchy, in creation order.
template <class F>
void ForEachActiveObject(F&& f) {
    for (const auto& go : World::Instance().objects())
        if (!go->IsDestroyRequested() && go->activeInHierarchy()) f(go.get());
}

Vector2 Xy(const Matrix4x4& m, Vector3 p) {
    return Vector2(m * Vector4(p, 1));
}

// One FreeType library for every renderer, never freed: cairo keeps faces
// (ours included) in its caches past any one renderer's life and frees
// them when it pleases, which needs their library alive.
FT_Library FreeType() {
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

// What a component is to the renderer, by its dynamic type, found once per
// type: dynamic_cast compares type names, and a frame asks thousands of times.
template <class... Known>
class TypeKinds {
  public:
    template <class T>
    bool Is(Component* c) {
        return (KindsOf(c) & (1u << Index<T>())) != 0;
    }
    template <class T>
    T* As(Component* c) {
        return Is<T>(c) ? static_cast<T*>(c) : nullptr;
    }

  private:
    template <class T>
    static constexpr unsigned Index() {
        unsigned i = 0, at = sizeof...(Known);
        ((std::is_same_v<T, Known> ? (at = i, ++i) : ++i), ...);
        return at;
    }
    unsigned KindsOf(Component* c) {
        const std::type_info* type = &typeid(*c);
        // A chain of As<...>() asks about one component several times in a row.
        if (type == lastType_) return lastKinds_;
        lastType_ = type;
        for (const auto& [t, kinds] : known_)
            if (t == type) return lastKinds_ = kinds;
        unsigned kinds = 0, i = 0;
        ((kinds |= dynamic_cast<Known*>(c) ? 1u << i : 0u, ++i), ...);
        known_.emplace_back(type, kinds);
        return lastKinds_ = kinds;
    }
    std::vector<std::pair<const std::type_info*, unsigned>> known_;
    const std::type_info* lastType_ = nullptr;
    unsigned lastKinds_ = 0;
};

}  // namespace

struct Renderer::State {
    TypeKinds<Camera, SpriteRenderer, LineRenderer, ParticleSystem, ParticleSystemRenderer, MeshRenderer,
              Graphic, Text, Image, RawImage, RectMask2D, CanvasGroup, Canvas, InputField, IMeshModifier>
        kinds;
    std::vector<UIVertex> mesh;  // the graphic being drawn, kept for its room
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int width = 0, height = 0;

    struct TextureEntry {
        Ref<Texture2D> texture;
        int version;
        cairo_surface_t* surface;
    };
    // Keyed by texture and tint; dropped when the texture goes or changes.
    std::unordered_map<std::uint64_t, TextureEntry> textures;
    struct FontEntry {
        Ref<Font> font;
        cairo_font_face_t* face;
        FT_Face ft;  // alive while face is: cairo owns it
    };
    std::unordered_map<int, FontEntry> fonts;
    std::unordered_set<std::string> reported;  // faults logged once

    ~State() {
        ClearCaches();
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
    }

    void ClearCaches() {
        for (auto& [k, e] : textures) cairo_surface_destroy(e.surface);
        textures.clear();
        for (auto& [k, e] : fonts)
            if (e.face) cairo_font_face_destroy(e.face);
        fonts.clear();
        texts.clear();
    }

    void ReportOnce(const std::string& what) {
        if (reported.insert(what).second)
            Debug::LogWarning("renderer: " + what + " (drawn as a magenta box)");
    }

    bool Resize(int w, int h) {
        if (w == width && h == height && surface) return true;
        if (cr) cairo_destroy(cr);
        if (surface) cairo_surface_destroy(surface);
        cr = nullptr;
        surface = nullptr;
        width = height = 0;
        if (w < 1 || h < 1 || w > kMaxSize || h > kMaxSize) return false;
        surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            surface = nullptr;
            return false;
        }
        cr = cairo_create(surface);
        width = w;
        height = h;
        return true;
    }

    // Why a texture cannot be drawn, for the warning.
    static std::string Fault(const Texture* texture) {
        auto* t = dynamic_cast<const Texture2D*>(texture);
        if (t && t->decodeFailed())
            return "texture \"" + texture->name() + "\" failed to decode" +
                   (t->decodeError().empty() ? "" : ": " + t->decodeError());
        return "texture \"" + texture->name() + "\" has no pixels";
    }

    // The tinted surface of a texture, or null when it has no pixels to show.
    cairo_surface_t* SurfaceOf(Texture* texture, Color tint) {
        std::uint64_t key = (std::uint64_t(std::uint32_t(texture->GetInstanceID())) << 32) |
                            (std::uint32_t(Byte(tint.r)) << 24) | (std::uint32_t(Byte(tint.g)) << 16) |
                            (std::uint32_t(Byte(tint.b)) << 8) | Byte(tint.a);
        // The same texture unchanged since (a failed decode changes it too): no cast.
        if (auto it = textures.find(key); it != textures.end() &&
                                          static_cast<Texture*>(it->second.texture.get()) == texture &&
                                          it->second.version == it->second.texture->updateCount())
            return it->second.surface;
        auto* t = dynamic_cast<Texture2D*>(texture);
        if (!t || t->decodeFailed() || t->width() < 1 || t->height() < 1 ||
            t->GetPixels32().size() != static_cast<std::size_t>(t->width()) * t->height())
            return nullptr;
        if (textures.size() > 512) {
            for (auto& [k, e] : textures) cairo_surface_destroy(e.surface);
            textures.clear();
        }
        if (auto it = textures.find(key); it != textures.end()) {
            cairo_surface_destroy(it->second.surface);
            textures.erase(it);
        }
        cairo_surface_t* s = MakeSurface(*t, tint);
        textures.emplace(key, TextureEntry{Ref<Texture2D>(t), t->updateCount(), s});
        return s;
    }

    // The cairo face of a font, or null when its bytes are no font.
    const FontEntry* FaceOf(const Font* font) {
        auto it = fonts.find(font->GetInstanceID());
        if (it != fonts.end() && it->second.font.get() == font)
            return it->second.face ? &it->second : nullptr;
        if (it != fonts.end()) {
            if (it->second.face) cairo_font_face_destroy(it->second.face);
            fonts.erase(it);
        }
        FT_Library ft = FreeType();
        cairo_font_face_t* face = nullptr;
        // A face of our own over a copy of the bytes: cairo may keep it past
        // the font's life, and frees both when it lets go.
        auto* bytes = new std::vector<std::uint8_t>(font->data());
        FT_Face ftFace = nullptr;
        if (ft &&
            FT_New_Memory_Face(ft, bytes->data(), static_cast<FT_Long>(bytes->size()), 0, &ftFace) == 0) {
            face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
            static cairo_user_data_key_t key;
            struct Owned {
                FT_Face face;
                std::vector<std::uint8_t>* bytes;
            };
            auto* owned = new Owned{ftFace, bytes};
            cairo_font_face_set_user_data(face, &key, owned, [](void* p) {
                auto* o = static_cast<Owned*>(p);
                FT_Done_Face(o->face);
                delete o->bytes;
                delete o;
            });
        } else {
            delete bytes;
        }
        auto& e = fonts[font->GetInstanceID()] = FontEntry{Ref<Font>(const_cast<Font*>(font)), face, ftFace};
        return face ? &e : nullptr;
    }

    void FillPolygon(const std::vector<Vector2>& pts) {
        cairo_new_path(cr);
        // An upright rectangle (most sprites and images) as a box: cairo's quickest fill.
        if (pts.size() == 4 &&
            ((pts[0].x == pts[3].x && pts[1].x == pts[2].x && pts[0].y == pts[1].y && pts[2].y == pts[3].y) ||
             (pts[0].x == pts[1].x && pts[2].x == pts[3].x && pts[0].y == pts[3].y &&
              pts[1].y == pts[2].y))) {
            Vector2 lo = glm::min(pts[0], pts[2]), hi = glm::max(pts[0], pts[2]);
            cairo_rectangle(cr, lo.x, lo.y, hi.x - lo.x, hi.y - lo.y);
            cairo_fill(cr);
            return;
        }
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (std::size_t i = 1; i < pts.size(); ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_close_path(cr);
        cairo_fill(cr);
    }

    // A polygon filled with a texture mapped by three of its corners (dst on
    // screen, src in the texture's surface pixels).
    void FillTextured(cairo_surface_t* s, const std::vector<Vector2>& pts, const std::array<Vector2, 3>& dst,
                      const std::array<Vector2, 3>& src, FilterMode filter) {
        auto m = MapTriangle(dst, src);
        if (!m) return;
        // An unscaled, upright, whole-pixel copy samples nothing between
        // pixels: cairo's plain image copy, many times faster than a
        // filtered transform, placed in device space. The rectangle cuts a
        // sprite's part out of a larger atlas.
        cairo_matrix_t ctm, dev;
        cairo_get_matrix(cr, &ctm);
        cairo_matrix_t inv = ctm;
        if (pts.size() == 4 && cairo_matrix_invert(&inv) == CAIRO_STATUS_SUCCESS) {
            cairo_matrix_multiply(&dev, &inv, &*m);  // device to surface pixels
            for (double* v : {&dev.x0, &dev.y0})
                if (std::abs(*v - std::round(*v)) < 1.0 / 256) *v = std::round(*v);
            if (dev.xx == 1 && dev.yy == 1 && dev.xy == 0 && dev.yx == 0 && dev.x0 == std::round(dev.x0) &&
                dev.y0 == std::round(dev.y0)) {
                double lx = 1e30, ly = 1e30, hx = -1e30, hy = -1e30;
                for (Vector2 p : pts) {
                    double x = p.x, y = p.y;
                    cairo_user_to_device(cr, &x, &y);
                    lx = std::min(lx, x), ly = std::min(ly, y), hx = std::max(hx, x), hy = std::max(hy, y);
                }
                bool identity =
                    ctm.xx == 1 && ctm.yy == 1 && ctm.xy == 0 && ctm.yx == 0 && ctm.x0 == 0 && ctm.y0 == 0;
                if (!identity) {
                    cairo_save(cr);
                    cairo_identity_matrix(cr);
                }
                cairo_set_source_surface(cr, s, -dev.x0, -dev.y0);
                cairo_new_path(cr);
                cairo_rectangle(cr, lx, ly, hx - lx, hy - ly);
                cairo_fill(cr);
                if (!identity) cairo_restore(cr);
                return;
            }
        }
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        cairo_pattern_set_matrix(p, &*m);
        cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
        cairo_pattern_set_filter(p,
                                 filter == FilterMode::Point ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
        cairo_set_source(cr, p);
        FillPolygon(pts);
        cairo_pattern_destroy(p);
    }

    void SetColor(Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

    // The scene of one frame, kept between frames for their room.
    enum class Kind { Sprite, Line, Particles, ParticleSprites };
    struct SceneItem {
        int layer, order;
        float distance;
        int seq;
        Kind kind;
        int index;  // into sprites or strokes
    };
    struct SpriteQuad {
        Texture2D* texture;
        Sprite* sprite;
        Color tint;
        std::array<Vector2, 4> poly;  // ll lr ur ul on screen
        std::array<Vector2, 3> src;   // ll lr ul in the texture's surface
    };
    struct Stroke {
        std::size_t begin, count;  // in points
        Color c0, c1;
        float width;  // pixels: the line's width, a particle's side
    };
    struct ParticleQuad {
        Vector2 center;
        float side;  // pixels
        Color color;
    };
    struct ParticleRun {
        std::size_t begin, count;  // in particleQuads
        Texture* texture;          // none: plain squares
    };
    struct Box {
        float distance;
        int seq;
        Vector2 min, max;
        Color color;
    };
    Camera* camera = nullptr;
    std::vector<GameObject*> drawables;
    std::vector<SceneItem> items;
    std::vector<SpriteQuad> sprites;
    std::vector<Stroke> strokes;
    std::vector<Vector2> points;
    std::vector<Box> boxes;
    std::vector<ParticleQuad> particleQuads;
    std::vector<ParticleRun> particleRuns;

    void GatherScene();
    // World points to screen pixels with y down, as cairo's device space is:
    // the scene is drawn under an identity matrix. None behind the camera.
    auto Projection(const Camera* cam) const {
        return [cam, view = cam->worldToCameraMatrix(), screen = Vector2(width, height),
                h = float(height)](Vector3 w) -> std::optional<Vector3> {
            auto p = cam->CameraToScreenPoint(Vector3(view * Vector4(w, 1)), screen);
            if (p) p->y = h - p->y;
            return p;
        };
    }
    void DrawScene(const Camera* camera);
    void DrawSprite(const SpriteQuad& q);
    void DrawStroke(const Stroke& st);
    void DrawParticles(const Stroke& st);
    void DrawParticleSprites(const ParticleRun& run);
    void DrawDebugShapes(const Camera* camera);
    void DrawCanvases(bool layout);
    void DrawCanvas(Canvas* canvas);
    void DrawNode(GameObject* go, GameObject* root, float parentAlpha);
    void DrawGraphic(Graphic* g, float alpha);
    std::vector<Graphic*> graphics;                   // scratch of DrawNode
    Matrix4x4 canvasToScreen{1};                      // world to pixels for the canvas being drawn
    std::unordered_map<const Graphic*, Color> tints;  // of selectables' target graphics, this frame
    void DrawTiled(Image* image, const Matrix4x4& m, Color tint);
    // The whole frame into cr (layout: run the canvases' pass first).
    void Draw(bool layout);
    // Glyph runs of each text, by its instance.
    struct TextKey {
        std::string text;
        const Font* font;
        int size;
        float width, height;
        TextAnchor alignment;
        HorizontalWrapMode horizontal;
        VerticalWrapMode vertical;
        float lineSpacing;
        bool rich;
        Color color;
        bool operator==(const TextKey&) const = default;
    };
    struct TextRun {
        const Font* font;
        Color color;
        std::vector<cairo_glyph_t> glyphs;
    };
    struct TextEntry {
        TextKey key;
        bool valid = false;
        std::uint64_t frame = 0;
        std::vector<TextRun> runs;
    };
    std::unordered_map<int, TextEntry> texts;
    std::vector<cairo_glyph_t> moved;  // scratch of DrawText
    std::uint64_t frame = 0;           // frames rendered, to drop the runs of texts gone
    void DrawText(Text* text, const Matrix4x4& toScreen, float alpha);
};

// ---- the scene ----

void Renderer::State::GatherScene() {
    // One walk for the main camera (as Camera::main picks it: the first
    // enabled one tagged MainCamera, else the first enabled one) and for
    // every object with something to draw.
    camera = nullptr;
    Camera* first = nullptr;
    drawables.clear();
    const char* transformName = typeid(Transform).name();
    ForEachActiveObject([&](GameObject* go) {
        bool any = false;
        for (const auto& c : go->components()) {
            Component* comp = c.get();
            // Most components are transforms: skip them without a cast.
            if (typeid(*comp).name() == transformName || comp->IsDestroyRequested()) continue;
            if (auto* cam = kinds.As<Camera>(comp)) {
                if (!cam->enabled()) continue;
                if (!first) first = cam;
                if (!camera && go->CompareTag("MainCamera")) camera = cam;
            } else {
                any = true;
            }
        }
        if (any) drawables.push_back(go);
    });
    if (!camera) camera = first;
}

void Renderer::State::DrawScene(const Camera* cam) {
    const Vector2 screen(width, height);
    const auto project = Projection(cam);
    items.clear();
    boxes.clear();
    sprites.clear();
    strokes.clear();
    points.clear();
    particleQuads.clear();
    particleRuns.clear();
    int seq = 0;
    auto addPoints = [&](const Matrix4x4& m, const std::vector<Vector3>& from, float& dist) {
        std::size_t begin = points.size();
        for (const Vector3& p : from)
            if (auto s = project(Vector3(m * Vector4(p, 1)))) {
                points.emplace_back(*s);
                dist = s->z;
            }
        return std::pair{begin, points.size() - begin};
    };
    for (GameObject* go : drawables) {
        Transform* tr = go->transform();
        for (const auto& c : go->components()) {
            Component* comp = c.get();
            if (comp->IsDestroyRequested()) continue;
            if (auto* sr = kinds.As<SpriteRenderer>(comp)) {
                if (!sr->enabled || !sr->sprite) continue;
                Sprite* sp = sr->sprite.get();
                Rect r = sp->rect();
                Vector2 pv = sp->pivot();
                float ppu = sp->pixelsPerUnit() > 0 ? sp->pixelsPerUnit() : 100;
                float x0 = -pv.x / ppu, x1 = (r.width - pv.x) / ppu, y0 = -pv.y / ppu,
                      y1 = (r.height - pv.y) / ppu;
                // Mirrored about the pivot: the texture's left edge goes right.
                if (sr->flipX) x0 = -x0, x1 = -x1;
                if (sr->flipY) y0 = -y0, y1 = -y1;
                Matrix4x4 m = tr->localToWorldMatrix();
                auto ll = project(Vector3(m * Vector4(x0, y0, 0, 1)));
                auto lr = project(Vector3(m * Vector4(x1, y0, 0, 1)));
                auto ur = project(Vector3(m * Vector4(x1, y1, 0, 1)));
                auto ul = project(Vector3(m * Vector4(x0, y1, 0, 1)));
                if (!(ll && lr && ur && ul)) continue;
                Texture2D* tex = sp->texture();
                int th = tex ? tex->height() : 0;
                SpriteQuad q;
                q.texture = tex;
                q.sprite = sp;
                q.tint = sr->color;
                q.poly = {Vector2(*ll), Vector2(*lr), Vector2(*ur), Vector2(*ul)};
                q.src = {Vector2(r.x, th - r.y), Vector2(r.xMax(), th - r.y), Vector2(r.x, th - r.yMax())};
                items.push_back(
                    {sr->sortingLayer, sr->sortingOrder, ll->z, seq++, Kind::Sprite, int(sprites.size())});
                sprites.push_back(q);
            } else if (auto* line = kinds.As<LineRenderer>(comp)) {
                if (!line->enabled || line->positionCount() < 2) continue;
                Matrix4x4 m = line->useWorldSpace ? Matrix4x4(1) : tr->localToWorldMatrix();
                float dist = 0;
                auto [begin, count] = addPoints(m, line->positions(), dist);
                if (count < 2) continue;
                float widthPx = 0.5f * (line->startWidth + line->endWidth) / cam->UnitsPerPixel(dist, screen);
                items.push_back({0, 0, dist, seq++, Kind::Line, int(strokes.size())});
                strokes.push_back({begin, count, line->startColor, line->endColor, std::max(widthPx, 1.0f)});
            } else if (auto* ps = kinds.As<ParticleSystem>(comp)) {
                if (ps->particleCount() == 0) continue;
                float dist = 0;
                // With a renderer of its own: squares of each particle's size and colour.
                if (auto* pr = go->GetComponent<ParticleSystemRenderer>()) {
                    if (!pr->enabled) continue;
                    std::size_t begin = particleQuads.size();
                    for (const Particle& p : ps->particles())
                        if (auto s = project(p.position)) {
                            float side = p.startSize / cam->UnitsPerPixel(s->z, screen);
                            if (!(side > 0) || !std::isfinite(side)) continue;
                            particleQuads.push_back({Vector2(*s), side, p.startColor});
                            dist = s->z;
                        }
                    Material* mat = pr->sharedMaterial.get();
                    items.push_back({pr->sortingLayer, pr->sortingOrder, dist, seq++, Kind::ParticleSprites,
                                     int(particleRuns.size())});
                    particleRuns.push_back(
                        {begin, particleQuads.size() - begin, mat ? mat->mainTexture() : nullptr});
                    continue;
                }
                std::size_t begin = points.size();
                for (const Particle& p : ps->particles())
                    if (auto s = project(p.position)) {
                        points.emplace_back(*s);
                        dist = s->z;
                    }
                items.push_back({0, 0, dist, seq++, Kind::Particles, int(strokes.size())});
                strokes.push_back({begin, points.size() - begin, Color{1, 1, 1, 1}, Color{1, 1, 1, 1}, 3});
            } else if (auto* mr = kinds.As<MeshRenderer>(comp)) {
                // A particle renderer is drawn with its system.
                if (!mr->enabled || kinds.As<ParticleSystemRenderer>(mr)) continue;
                cam->WillRenderObject(*go);  // may move the object (a quad that follows the camera)
                auto* mf = go->GetComponent<MeshFilter>();
                if (!mf || !mf->mesh || mf->mesh->vertices.empty()) continue;
                Vector3 lo = mf->mesh->vertices[0], hi = lo;
                for (const Vector3& v : mf->mesh->vertices) {
                    lo = glm::min(lo, v);
                    hi = glm::max(hi, v);
                }
                Matrix4x4 m = tr->localToWorldMatrix();
                Vector2 smin(1e30f), smax(-1e30f);
                float dist = 0;
                bool any = false;
                for (int i = 0; i < 8; ++i) {
                    Vector3 corner((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
                    if (auto p = project(Vector3(m * Vector4(corner, 1)))) {
                        smin = glm::min(smin, Vector2(*p));
                        smax = glm::max(smax, Vector2(*p));
                        dist = std::max(dist, p->z);
                        any = true;
                    }
                }
                Material* mat = mr->sharedMaterial.get();
                if (any)
                    boxes.push_back({dist, seq++, smin, smax,
                                     mat ? mat->GetColor("_Color") : Color{0.7f, 0.7f, 0.7f, 1}});
            }
        }
    }
    // Meshes far to near; then the sorted 2D items (far first within an order).
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const Box& a, const Box& b) { return a.distance > b.distance; });
    std::sort(items.begin(), items.end(), [](const SceneItem& a, const SceneItem& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.seq < b.seq;
    });
    for (const Box& b : boxes) {
        SetColor(b.color);
        cairo_rectangle(cr, b.min.x, b.min.y, b.max.x - b.min.x, b.max.y - b.min.y);
        cairo_fill(cr);
    }
    for (const SceneItem& i : items) {
        switch (i.kind) {
            case Kind::Sprite:
                DrawSprite(sprites[i.index]);
                break;
            case Kind::Line:
                DrawStroke(strokes[i.index]);
                break;
            case Kind::Particles:
                DrawParticles(strokes[i.index]);
                break;
            case Kind::ParticleSprites:
                DrawParticleSprites(particleRuns[i.index]);
                break;
        }
    }
}

void Renderer::State::DrawSprite(const SpriteQuad& q) {
    cairo_surface_t* s = q.texture ? SurfaceOf(q.texture, q.tint) : nullptr;
    if (!s) {
        ReportOnce("sprite \"" + q.sprite->name() + "\": " + (q.texture ? Fault(q.texture) : "no texture"));
        SetColor(kMissing);
        FillPolygon({q.poly.begin(), q.poly.end()});
        return;
    }
    FillTextured(s, {q.poly.begin(), q.poly.end()}, {q.poly[0], q.poly[1], q.poly[3]}, q.src,
                 q.texture->filterMode());
}

void Renderer::State::DrawStroke(const Stroke& st) {
    const Vector2* pts = points.data() + st.begin;
    Vector2 a = pts[0], b = pts[st.count - 1];
    cairo_pattern_t* g = cairo_pattern_create_linear(a.x, a.y, b.x, b.y);
    cairo_pattern_add_color_stop_rgba(g, 0, st.c0.r, st.c0.g, st.c0.b, st.c0.a);
    cairo_pattern_add_color_stop_rgba(g, 1, st.c1.r, st.c1.g, st.c1.b, st.c1.a);
    cairo_set_source(cr, g);
    cairo_set_line_width(cr, st.width);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_new_path(cr);
    cairo_move_to(cr, pts[0].x, pts[0].y);
    for (std::size_t i = 1; i < st.count; ++i) cairo_line_to(cr, pts[i].x, pts[i].y);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
}

void Renderer::State::DrawParticles(const Stroke& st) {
    const Vector2* pts = points.data() + st.begin;
    double half = st.width / 2;
    SetColor(st.c0);
    cairo_new_path(cr);
    for (std::size_t i = 0; i < st.count; ++i)
        cairo_rectangle(cr, pts[i].x - half, pts[i].y - half, st.width, st.width);
    cairo_fill(cr);
}

void Renderer::State::DrawParticleSprites(const ParticleRun& run) {
    const ParticleQuad* q = particleQuads.data() + run.begin;
    if (!run.texture) {
        for (std::size_t i = 0; i < run.count; ++i) {
            float h = q[i].side / 2;
            Vector2 c = q[i].center;
            if (c.x + h < 0 || c.y + h < 0 || c.x - h > width || c.y - h > height) continue;
            SetColor(q[i].color);
            cairo_rectangle(cr, q[i].center.x - q[i].side / 2, q[i].center.y - q[i].side / 2, q[i].side,
                            q[i].side);
            cairo_fill(cr);
        }
        return;
    }
    // Upright squares: one pattern per tinted surface, moved to each
    // particle (scaled from the texture's pixels), and a box fill.
    const float tw = run.texture->width(), th = run.texture->height();
    cairo_pattern_t* pattern = nullptr;
    cairo_surface_t* current = nullptr;
    for (std::size_t i = 0; i < run.count; ++i) {
        const float side = q[i].side, h = side / 2;
        const Vector2 c = q[i].center;
        // Off the screen (rain waiting above it): nothing to draw, no call.
        if (!(side > 0) || c.x + h < 0 || c.y + h < 0 || c.x - h > width || c.y - h > height) continue;
        cairo_surface_t* s = SurfaceOf(run.texture, q[i].color);
        if (!s) {
            ReportOnce("particle " + Fault(run.texture));
            SetColor(kMissing);
            cairo_rectangle(cr, c.x - h, c.y - h, side, side);
            cairo_fill(cr);
            current = nullptr;
            continue;
        }
        if (s != current) {
            if (pattern) cairo_pattern_destroy(pattern);
            pattern = cairo_pattern_create_for_surface(s);
            cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
            cairo_pattern_set_filter(pattern, run.texture->filterMode() == FilterMode::Point
                                                  ? CAIRO_FILTER_NEAREST
                                                  : CAIRO_FILTER_BILINEAR);
            cairo_set_source(cr, pattern);
            current = s;
        }
        // y runs down on screen here: the texture's top row at the top.
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, tw / side, th / side);
        cairo_matrix_translate(&m, -(c.x - h), -(c.y - h));
        cairo_pattern_set_matrix(pattern, &m);
        cairo_rectangle(cr, c.x - h, c.y - h, side, side);
        cairo_fill(cr);
    }
    if (pattern) cairo_pattern_destroy(pattern);
}

void Renderer::State::DrawDebugShapes(const Camera* cam) {
    const Vector2 screen(width, height);
    const auto project = Projection(cam);
    // Thin, over the scene and the canvases.
    cairo_set_line_width(cr, 2);
    for (const DebugShape& sh : DebugDraw::shapes()) {
        auto a = project(sh.a);
        if (!a) continue;
        SetColor(sh.color);
        cairo_new_path(cr);
        if (sh.kind == DebugShape::Kind::Line) {
            auto b = project(sh.b);
            if (!b) continue;
            cairo_move_to(cr, a->x, a->y);
            cairo_line_to(cr, b->x, b->y);
        } else {
            double r = std::abs(sh.radius) / cam->UnitsPerPixel(a->z, screen);
            if (!(r > 0) || !std::isfinite(r)) continue;
            cairo_arc(cr, a->x, a->y, r, 0, 2 * M_PI);
        }
        cairo_stroke(cr);
    }
}

// ---- canvases ----

void Renderer::State::DrawCanvases(bool layout) {
    if (layout) Canvas::UpdateCanvases(true);
    // The tint of each selectable's target graphic: its state's colour
    // times the multiplier, each part kept within 0..1.
    tints.clear();
    for (Selectable* sel : Selectable::allSelectables()) {
        Graphic* g = sel->targetGraphic.get();
        if (!g) continue;
        const ColorBlock& b = sel->colors;
        const Color* c = &b.normalColor;
        switch (sel->currentSelectionState()) {
            case SelectionState::Highlighted:
                c = &b.highlightedColor;
                break;
            case SelectionState::Pressed:
                c = &b.pressedColor;
                break;
            case SelectionState::Selected:
                c = &b.selectedColor;
                break;
            case SelectionState::Disabled:
                c = &b.disabledColor;
                break;
            case SelectionState::Normal:
                break;
        }
        auto k = [&](float v) { return std::clamp(v * b.colorMultiplier, 0.0f, 1.0f); };
        tints[g] = Color{k(c->r), k(c->g), k(c->b), k(c->a)};
    }
    std::vector<Canvas*> sorted = Canvas::SortedCanvases();  // topmost first
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) DrawCanvas(*it);
}

void Renderer::State::DrawCanvas(Canvas* canvas) {
    GameObject* root = canvas->gameObject();
    cairo_save(cr);
    // A nested canvas is still clipped by the masks above it.
    for (Transform* t = root->transform()->parent(); t; t = t->parent())
        for (RectMask2D* m : t->gameObject()->GetComponents<RectMask2D>())
            if (m->isActiveAndEnabled()) {
                Rect r = m->ScreenRect();
                cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                cairo_clip(cr);
            }
    canvasToScreen = canvas->WorldToScreenMatrix();
    Transform* parent = root->transform()->parent();
    DrawNode(root, root, parent ? GroupStateOf(*parent->gameObject()).alpha : 1.0f);
    cairo_restore(cr);
}

void Renderer::State::DrawNode(GameObject* go, GameObject* root, float parentAlpha) {
    if (!go->activeInHierarchy()) return;
    static const char* const transformName = typeid(Transform).name();
    static const char* const rectTransformName = typeid(RectTransform).name();
    // One pass over the components: canvases, masks, groups, graphics.
    graphics.clear();
    bool clipped = false;
    float own = 1;
    bool ignoreParents = false;
    InputField* field = nullptr;
    for (const auto& c : go->components()) {
        Component* comp = c.get();
        const char* type = typeid(*comp).name();
        if (type == rectTransformName || type == transformName || comp->IsDestroyRequested()) continue;
        if (auto* g = kinds.As<Graphic>(comp)) {
            if (g->enabled()) graphics.push_back(g);
        } else if (auto* m = kinds.As<RectMask2D>(comp)) {
            if (!m->enabled()) continue;
            if (!clipped) cairo_save(cr);
            clipped = true;
            Rect r = m->ScreenRect();
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
        } else if (auto* group = kinds.As<CanvasGroup>(comp)) {
            if (!group->enabled()) continue;
            own *= group->alpha();
            ignoreParents = ignoreParents || group->ignoreParentGroups;
        } else if (auto* canvas = kinds.As<Canvas>(comp)) {
            // A nested canvas that sorts on its own draws in its own pass.
            if (go != root && canvas->enabled() && canvas->SortsOnItsOwn()) {
                if (clipped) cairo_restore(cr);
                return;
            }
        } else if (auto* f = kinds.As<InputField>(comp)) {
            if (!field) field = f;
        }
    }
    // Groups multiply down the tree; one that ignores its parents starts afresh.
    float alpha = ignoreParents ? own : parentAlpha * own;
    if (alpha > 0) {
        std::vector<Graphic*> mine;
        mine.swap(graphics);
        for (Graphic* g : mine) DrawGraphic(g, alpha);
        // A focused input field's selection goes under its label, the caret over it.
        Text* label = field && field->isFocused() ? field->textComponent.get() : nullptr;
        auto fillIn = [&](Rect r, Color c) {
            Matrix4x4 m = canvasToScreen * label->rectTransform()->localToWorldMatrix();
            SetColor({c.r, c.g, c.b, c.a * alpha});
            FillPolygon({Xy(m, {r.xMin(), r.yMin(), 0}), Xy(m, {r.xMax(), r.yMin(), 0}),
                         Xy(m, {r.xMax(), r.yMax(), 0}), Xy(m, {r.xMin(), r.yMax(), 0})});
        };
        if (label)
            for (Rect r : field->SelectionRects()) fillIn(r, field->selectionColor);
        for (Transform* child : go->transform()->children()) DrawNode(child->gameObject(), root, alpha);
        if (label && field->caretVisible()) fillIn(field->CaretRect(), field->caretColor);
    }
    if (clipped) cairo_restore(cr);
}

void Renderer::State::DrawGraphic(Graphic* g, float alpha) {
    RectTransform* rt = g->rectTransform();
    if (!rt) return;
    Matrix4x4 m = canvasToScreen * rt->localToWorldMatrix();
    if (auto* text = kinds.As<Text>(g)) return DrawText(text, m, alpha);

    Texture* texture = nullptr;
    FilterMode filter = FilterMode::Bilinear;
    if (auto* image = kinds.As<Image>(g); image && image->sprite) {
        texture = image->sprite->texture();
        if (!texture) ReportOnce("image \"" + g->gameObject()->name() + "\" has a sprite without a texture");
    } else if (auto* raw = kinds.As<RawImage>(g); raw && raw->texture) {
        texture = raw->texture.get();
    }
    if (texture) filter = texture->filterMode();
    // A selectable's state tints its target graphic, over its own colour.
    Color tint{1, 1, 1, 1};
    if (auto it = tints.find(g); it != tints.end()) tint = it->second;
    if (auto* image = kinds.As<Image>(g);
        image && image->type == Image::Type::Tiled && image->sprite && texture)
        return DrawTiled(image, m, Times(tint, Color{1, 1, 1, alpha}));
    bool wantsTexture = texture != nullptr;
    // GetMesh() as it is without modifiers (most graphics): no copy, no cross-casts.
    bool modified = false;
    for (const auto& c : g->gameObject()->components())
        modified = modified || kinds.Is<IMeshModifier>(c.get());
    if (modified) {
        mesh = g->GetMesh();
    } else {
        mesh.clear();
        g->PopulateMesh(mesh);
    }
    const float tw = texture ? texture->width() : 1, th = texture ? texture->height() : 1;
    auto srcOf = [&](const UIVertex& v) { return Vector2(v.uv0.x * tw, (1 - v.uv0.y) * th); };
    auto draw = [&](const std::vector<Vector2>& poly, const UIVertex* a, const UIVertex* b,
                    const UIVertex* c) {
        Color col = Times(a->color, tint);
        col.a *= alpha;
        if (!wantsTexture) {
            SetColor(col);
            FillPolygon(poly);
            return;
        }
        cairo_surface_t* s = SurfaceOf(texture, col);
        if (!s) {
            ReportOnce(Fault(texture));
            SetColor(kMissing);
            FillPolygon(poly);
            return;
        }
        FillTextured(s, poly, {Xy(m, a->position), Xy(m, b->position), Xy(m, c->position)},
                     {srcOf(*a), srcOf(*b), srcOf(*c)}, filter);
    };
    std::vector<Vector2> poly;
    for (std::size_t i = 0; i + 2 < mesh.size();) {
        const UIVertex* v = &mesh[i];
        // A quad as the toolkit writes it (0 1 2, 2 3 0) fills as one polygon: no seam.
        if (i + 5 < mesh.size() && v[3].position == v[2].position && v[5].position == v[0].position) {
            poly = {Xy(m, v[0].position), Xy(m, v[1].position), Xy(m, v[2].position), Xy(m, v[4].position)};
            draw(poly, &v[0], &v[1], &v[2]);
            i += 6;
        } else {
            poly = {Xy(m, v[0].position), Xy(m, v[1].position), Xy(m, v[2].position)};
            draw(poly, &v[0], &v[1], &v[2]);
            i += 3;
        }
    }
}

void Renderer::State::DrawTiled(Image* image, const Matrix4x4& m, Color tint) {
    // The parts the toolkit tiles the rectangle into (one without borders),
    // each repeating its part of the sprite from its lower left corner, so
    // what is drawn is what the alpha hit test reads.
    Sprite* sp = image->sprite.get();
    Texture2D* tex = sp->texture();
    auto quad = [&](const Rect& r) {
        return std::vector<Vector2>{Xy(m, {r.xMin(), r.yMin(), 0}), Xy(m, {r.xMax(), r.yMin(), 0}),
                                    Xy(m, {r.xMax(), r.yMax(), 0}), Xy(m, {r.xMin(), r.yMax(), 0})};
    };
    const Color colour = Times(image->color, tint);
    cairo_surface_t* s = SurfaceOf(tex, colour);
    std::vector<Image::TilePart> parts = image->TiledParts();
    if (!s) {
        ReportOnce(Fault(tex));
        SetColor(kMissing);
        for (const auto& part : parts) FillPolygon(quad(part.area));
        return;
    }
    for (const auto& part : parts) {
        const Rect& a = part.area;
        const Rect& src = part.source;
        // The part's pixels as a surface of their own, to repeat (rows from the top).
        cairo_surface_t* piece =
            cairo_surface_create_for_rectangle(s, src.x, tex->height() - src.yMax(), src.width, src.height);
        auto map = MapTriangle({Xy(m, {a.xMin(), a.yMin(), 0}), Xy(m, {a.xMin() + part.tile.x, a.yMin(), 0}),
                                Xy(m, {a.xMin(), a.yMin() + part.tile.y, 0})},
                               {Vector2(0, src.height), Vector2(src.width, src.height), Vector2(0, 0)});
        if (map) {
            cairo_pattern_t* p = cairo_pattern_create_for_surface(piece);
            cairo_pattern_set_matrix(p, &*map);
            // A part shown once pads its edge instead of blending in the far side.
            const bool once = part.tile.x >= a.width && part.tile.y >= a.height;
            cairo_pattern_set_extend(p, once ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_REPEAT);
            cairo_pattern_set_filter(
                p, tex->filterMode() == FilterMode::Point ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
            cairo_set_source(cr, p);
            FillPolygon(quad(a));
            cairo_pattern_destroy(p);
        }
        cairo_surface_destroy(piece);
    }
}

void Renderer::State::DrawText(Text* text, const Matrix4x4& m, float alpha) {
    Font* font = text->activeFont();
    auto missing = [&](const std::string& why) {
        ReportOnce(why);
        Rect r = text->rectTransform()->rect();
        SetColor(kMissing);
        FillPolygon({Xy(m, {r.xMin(), r.yMin(), 0}), Xy(m, {r.xMax(), r.yMin(), 0}),
                     Xy(m, {r.xMax(), r.yMax(), 0}), Xy(m, {r.xMin(), r.yMax(), 0})});
    };
    if (!font) {
        if (!text->text().empty()) missing("no font for text on \"" + text->gameObject()->name() + "\"");
        return;
    }
    if (!font->readable()) {
        if (!text->text().empty()) missing("font \"" + font->name() + "\" cannot be read");
        return;
    }
    // Laying out and finding glyphs is most of a label's cost, and a label
    // rarely changes: its runs are kept while what shapes them stays.
    RectTransform* rt = text->rectTransform();
    Rect area = rt ? rt->rect() : Rect{};
    Color tint{1, 1, 1, 1};
    if (auto it = tints.find(text); it != tints.end()) tint = it->second;
    TextKey key{text->laidOutText(),
                font,
                text->fontSize(),
                area.width,
                area.height,
                text->alignment,
                text->horizontalOverflow,
                text->verticalOverflow,
                text->lineSpacing(),
                text->supportRichText,
                text->color};
    TextEntry& entry = texts[text->GetInstanceID()];
    entry.frame = frame;
    if (!entry.valid || !(entry.key == key)) {
        entry.key = std::move(key);
        entry.valid = true;
        entry.runs.clear();
        TextLayoutResult layout = text->Layout(area);
        const double size = text->fontSize();
        for (const TextCharacter& c : layout.characters) {
            if (c.max.x <= c.min.x || c.max.y <= c.min.y) continue;  // spaces, newlines
            const Font* f = font->FontFor(c.code);
            const FontEntry* e = f ? FaceOf(f) : nullptr;
            if (!e) continue;  // missing everywhere: nothing honest to draw
            if (entry.runs.empty() || entry.runs.back().font != f || entry.runs.back().color != c.color)
                entry.runs.push_back({f, c.color, {}});
            GlyphMetrics g = font->Glyph(c.code);
            entry.runs.back().glyphs.push_back(
                {FT_Get_Char_Index(e->ft, c.code), c.min.x - g.bearingX * size, c.max.y - g.bearingY * size});
        }
    }
    if (entry.runs.empty()) return;
    const double size = text->fontSize();
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, size, -size);  // y runs up here
    // An upright label (most are) only moves its glyphs: the context's
    // matrix, and with it cairo's scaled font, stays from label to label.
    bool upright = m[0][0] == 1 && m[1][1] == 1 && m[0][1] == 0 && m[1][0] == 0;
    if (!upright) {
        cairo_save(cr);
        cairo_matrix_t local{m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]};
        cairo_transform(cr, &local);
    }
    cairo_set_font_matrix(cr, &fm);
    // Runs of glyphs of one face and colour go to cairo in one call.
    for (const TextRun& run : entry.runs) {
        const FontEntry* e = FaceOf(run.font);
        if (!e) continue;
        cairo_set_font_face(cr, e->face);
        Color c = Times(run.color, tint);
        SetColor({c.r, c.g, c.b, c.a * alpha});
        const cairo_glyph_t* glyphs = run.glyphs.data();
        if (upright) {
            moved.assign(run.glyphs.begin(), run.glyphs.end());
            for (cairo_glyph_t& g : moved) g.x += m[3][0], g.y += m[3][1];
            glyphs = moved.data();
        }
        cairo_show_glyphs(cr, glyphs, static_cast<int>(run.glyphs.size()));
    }
    if (!upright) cairo_restore(cr);
}

// ---- the frame ----

Renderer::Renderer() : s_(std::make_unique<State>()) {}
Renderer::~Renderer() = default;

bool Renderer::Render(Layout layout) {
    return Render(Screen::width(), Screen::height(), layout);
}

bool Renderer::Render(int width, int height, Layout layout) {
    if (!s_->Resize(width, height)) return false;
    s_->Draw(layout == Layout::Run);
    cairo_surface_flush(s_->surface);
    return true;
}

cairo_surface_t* Renderer::Record(int width, int height, Layout layout) {
    if (!s_->Resize(width, height)) return nullptr;
    cairo_rectangle_t extents{0, 0, double(width), double(height)};
    cairo_surface_t* recording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* own = s_->cr;
    s_->cr = cairo_create(recording);
    s_->Draw(layout == Layout::Run);
    cairo_destroy(s_->cr);
    s_->cr = own;
    return recording;
}

void Renderer::State::Draw(bool layout) {
    cairo_save(cr);
    cairo_identity_matrix(cr);
    GatherScene();
    Color bg = camera && (camera->clearFlags == CameraClearFlags::SolidColor ||
                          camera->clearFlags == CameraClearFlags::Skybox)
                   ? camera->backgroundColor
                   : Color{0, 0, 0, 1};
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (camera) DrawScene(camera);
    // The canvases in screen coordinates: origin at the bottom left, y up.
    cairo_save(cr);
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
    DrawCanvases(layout);
    cairo_restore(cr);
    // A debug view is over everything, or panels would hide what it shows.
    if (camera && DebugDraw::enabled()) DrawDebugShapes(camera);
    cairo_restore(cr);
    // Texts not drawn for a while are gone or hidden: their runs go.
    if (++frame % 64 == 0) std::erase_if(texts, [&](const auto& e) { return e.second.frame + 64 < frame; });
}

int Renderer::width() const {
    return s_->width;
}
int Renderer::height() const {
    return s_->height;
}
const std::uint8_t* Renderer::data() const {
    return s_->surface ? cairo_image_surface_get_data(s_->surface) : nullptr;
}
int Renderer::stride() const {
    return s_->surface ? cairo_image_surface_get_stride(s_->surface) : 0;
}

Color32 Renderer::PixelAt(int x, int y) const {
    if (!s_->surface || x < 0 || y < 0 || x >= s_->width || y >= s_->height) return {0, 0, 0, 0};
    const auto* row = reinterpret_cast<const std::uint32_t*>(
        data() + static_cast<std::size_t>(s_->height - 1 - y) * stride());
    std::uint32_t p = row[x];
    std::uint8_t a = p >> 24;
    auto un = [a](std::uint32_t v) {
        return static_cast<std::uint8_t>(a ? std::min(255u, (v * 255 + a / 2) / a) : 0);
    };
    return {un((p >> 16) & 255), un((p >> 8) & 255), un(p & 255), a};
}

bool Renderer::WritePng(const std::string& path, std::string* error) const {
    auto fail = [&](std::string why) {
        if (error) *error = "cannot write " + path + ": " + why;
        return false;
    };
    if (!s_->surface) return fail("nothing has been rendered");
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        return fail("no folder " + parent.string());
    if (std::filesystem::is_directory(path, ec)) return fail("it is a folder");
    cairo_status_t st = cairo_surface_write_to_png(s_->surface, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) return fail(cairo_status_to_string(st));
    return true;
}

Renderer& Renderer::Shared() {
    return Context::Current().Get<Renderer>();
}

bool Renderer::Capture(const std::string& path, std::string* error, Layout layout) {
    Renderer& r = Shared();
    if (!r.Render(layout)) {
        if (error)
            *error = "cannot render a screen of " + std::to_string(Screen::width()) + "x" +
                     std::to_string(Screen::height());
        return false;
    }
    return r.WritePng(path, error);
}

}  // namespace engine
