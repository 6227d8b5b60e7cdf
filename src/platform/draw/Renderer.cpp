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
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/core/Debug.h"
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
#include "platform/toolkit/Text.h"

namespace engine {

namespace {

constexpr int kMaxSize = 16384;
const Color kMissing{1, 0, 1, 1};  // what a texture or font that cannot be drawn shows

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
    // image without filtering, many times faster.
    for (double* v : {&m.xx, &m.xy, &m.yx, &m.yy, &m.x0, &m.y0})
        if (std::abs(*v - std::round(*v)) < 1e-4) *v = std::round(*v);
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

}  // namespace

struct Renderer::State {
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

    // The tinted surface of a texture, or null when it has no pixels to show.
    cairo_surface_t* SurfaceOf(Texture* texture, Color tint) {
        auto* t = dynamic_cast<Texture2D*>(texture);
        if (!t || t->width() < 1 || t->height() < 1 ||
            t->GetPixels32().size() != static_cast<std::size_t>(t->width()) * t->height())
            return nullptr;
        if (textures.size() > 512) {
            for (auto& [k, e] : textures) cairo_surface_destroy(e.surface);
            textures.clear();
        }
        std::uint64_t key = (std::uint64_t(std::uint32_t(t->GetInstanceID())) << 32) |
                            (std::uint32_t(Byte(tint.r)) << 24) | (std::uint32_t(Byte(tint.g)) << 16) |
                            (std::uint32_t(Byte(tint.b)) << 8) | Byte(tint.a);
        auto it = textures.find(key);
        if (it != textures.end()) {
            if (it->second.texture.get() == t && it->second.version == t->updateCount())
                return it->second.surface;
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
        // filtered transform, placed in device space (y down). The rectangle
        // cuts a sprite's part out of a larger atlas.
        if (m->xx == 1 && m->yy == -1 && m->xy == 0 && m->yx == 0 && m->x0 == std::round(m->x0) &&
            m->y0 == std::round(m->y0) && pts.size() == 4) {
            Vector2 lo = glm::min(glm::min(pts[0], pts[1]), glm::min(pts[2], pts[3]));
            Vector2 hi = glm::max(glm::max(pts[0], pts[1]), glm::max(pts[2], pts[3]));
            cairo_save(cr);
            cairo_identity_matrix(cr);
            cairo_set_source_surface(cr, s, -m->x0, height - m->y0);
            cairo_rectangle(cr, lo.x, height - hi.y, hi.x - lo.x, hi.y - lo.y);
            cairo_fill(cr);
            cairo_restore(cr);
            return;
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

    void DrawScene(const Camera* camera);
    void DrawCanvases();
    void DrawCanvas(Canvas* canvas);
    void DrawNode(GameObject* go, GameObject* root, float parentAlpha);
    void DrawGraphic(Graphic* g, float alpha);
    std::vector<Graphic*> graphics;  // scratch of DrawNode
    void DrawText(Text* text, const Matrix4x4& toScreen, float alpha);
};

// ---- the scene ----

void Renderer::State::DrawScene(const Camera* cam) {
    const Vector2 screen(width, height);
    const Matrix4x4 view = cam->worldToCameraMatrix();
    auto project = [&](Vector3 w) { return cam->CameraToScreenPoint(Vector3(view * Vector4(w, 1)), screen); };

    struct Item {
        int layer, order;
        float distance;
        int seq;
        std::function<void()> draw;
    };
    std::vector<Item> meshes, items;
    int seq = 0;
    ForEachActiveObject([&](GameObject* go) {
        Transform* tr = go->transform();
        if (auto* mr = go->GetComponent<MeshRenderer>(); mr && mr->enabled) {
            auto* mf = go->GetComponent<MeshFilter>();
            if (mf && mf->mesh && !mf->mesh->vertices.empty()) {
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
                    Vector3 c((i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
                    if (auto p = project(Vector3(m * Vector4(c, 1)))) {
                        smin = glm::min(smin, Vector2(*p));
                        smax = glm::max(smax, Vector2(*p));
                        dist = std::max(dist, p->z);
                        any = true;
                    }
                }
                Material* mat = mr->sharedMaterial.get();
                Color color = mat ? mat->GetColor("_Color") : Color{0.7f, 0.7f, 0.7f, 1};
                if (any)
                    meshes.push_back({0, 0, dist, seq++, [this, smin, smax, color] {
                                          SetColor(color);
                                          cairo_rectangle(cr, smin.x, smin.y, smax.x - smin.x,
                                                          smax.y - smin.y);
                                          cairo_fill(cr);
                                      }});
            }
        }
        if (auto* sr = go->GetComponent<SpriteRenderer>(); sr && sr->enabled && sr->sprite) {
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
            if (ll && lr && ur && ul) {
                Texture2D* tex = sp->texture();
                Color tint = sr->color;
                int th = tex ? tex->height() : 0;
                std::array<Vector2, 3> src{Vector2(r.x, th - r.y), Vector2(r.xMax(), th - r.y),
                                           Vector2(r.x, th - r.yMax())};
                std::array<Vector2, 3> dst{Vector2(*ll), Vector2(*lr), Vector2(*ul)};
                std::vector<Vector2> poly{Vector2(*ll), Vector2(*lr), Vector2(*ur), Vector2(*ul)};
                Ref<Texture2D> texRef(tex);
                std::string name = sp->name();
                items.push_back({sr->sortingLayer, sr->sortingOrder, ll->z, seq++, [=, this] {
                                     cairo_surface_t* s = texRef ? SurfaceOf(texRef.get(), tint) : nullptr;
                                     if (!s) {
                                         ReportOnce("sprite \"" + name + "\" has no texture pixels");
                                         SetColor(kMissing);
                                         FillPolygon(poly);
                                         return;
                                     }
                                     FillTextured(s, poly, dst, src, texRef->filterMode());
                                 }});
            }
        }
        if (auto* line = go->GetComponent<LineRenderer>();
            line && line->enabled && line->positionCount() > 1) {
            Matrix4x4 m = line->useWorldSpace ? Matrix4x4(1) : tr->localToWorldMatrix();
            std::vector<Vector2> pts;
            float dist = 0;
            for (const Vector3& p : line->positions())
                if (auto s = project(Vector3(m * Vector4(p, 1)))) {
                    pts.emplace_back(*s);
                    dist = s->z;
                }
            float widthPx = 0.5f * (line->startWidth + line->endWidth) / cam->UnitsPerPixel(dist, screen);
            Color c0 = line->startColor, c1 = line->endColor;
            if (pts.size() > 1)
                items.push_back({0, 0, dist, seq++, [=, this] {
                                     cairo_pattern_t* g = cairo_pattern_create_linear(
                                         pts.front().x, pts.front().y, pts.back().x, pts.back().y);
                                     cairo_pattern_add_color_stop_rgba(g, 0, c0.r, c0.g, c0.b, c0.a);
                                     cairo_pattern_add_color_stop_rgba(g, 1, c1.r, c1.g, c1.b, c1.a);
                                     cairo_set_source(cr, g);
                                     cairo_set_line_width(cr, std::max(widthPx, 1.0f));
                                     cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                                     cairo_new_path(cr);
                                     cairo_move_to(cr, pts[0].x, pts[0].y);
                                     for (std::size_t i = 1; i < pts.size(); ++i)
                                         cairo_line_to(cr, pts[i].x, pts[i].y);
                                     cairo_stroke(cr);
                                     cairo_pattern_destroy(g);
                                 }});
        }
        if (auto* ps = go->GetComponent<ParticleSystem>(); ps && ps->particleCount() > 0) {
            std::vector<Vector2> pts;
            float dist = 0;
            for (const Particle& p : ps->particles())
                if (auto s = project(p.position)) {
                    pts.emplace_back(*s);
                    dist = s->z;
                }
            items.push_back({0, 0, dist, seq++, [=, this] {
                                 cairo_set_source_rgba(cr, 1, 1, 1, 1);
                                 for (Vector2 p : pts) cairo_rectangle(cr, p.x - 1.5, p.y - 1.5, 3, 3);
                                 cairo_fill(cr);
                             }});
        }
    });
    // Meshes far to near; then the sorted 2D items (far first within an order).
    std::stable_sort(meshes.begin(), meshes.end(),
                     [](const Item& a, const Item& b) { return a.distance > b.distance; });
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        if (a.layer != b.layer) return a.layer < b.layer;
        if (a.order != b.order) return a.order < b.order;
        if (a.distance != b.distance) return a.distance > b.distance;
        return a.seq < b.seq;
    });
    for (auto& i : meshes) i.draw();
    for (auto& i : items) i.draw();
}

// ---- canvases ----

void Renderer::State::DrawCanvases() {
    Canvas::UpdateCanvases(true);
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
    Transform* parent = root->transform()->parent();
    DrawNode(root, root, parent ? GroupStateOf(*parent->gameObject()).alpha : 1.0f);
    cairo_restore(cr);
}

void Renderer::State::DrawNode(GameObject* go, GameObject* root, float parentAlpha) {
    if (!go->activeInHierarchy()) return;
    // One pass over the components: canvases, masks, groups, graphics.
    graphics.clear();
    bool clipped = false;
    float own = 1;
    bool ignoreParents = false;
    for (const auto& c : go->components()) {
        if (c->IsDestroyRequested()) continue;
        Component* comp = c.get();
        if (auto* g = dynamic_cast<Graphic*>(comp)) {
            if (g->enabled()) graphics.push_back(g);
        } else if (auto* m = dynamic_cast<RectMask2D*>(comp)) {
            if (!m->enabled()) continue;
            if (!clipped) cairo_save(cr);
            clipped = true;
            Rect r = m->ScreenRect();
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
            cairo_clip(cr);
        } else if (auto* group = dynamic_cast<CanvasGroup*>(comp)) {
            if (!group->enabled()) continue;
            own *= group->alpha();
            ignoreParents = ignoreParents || group->ignoreParentGroups;
        } else if (auto* canvas = dynamic_cast<Canvas*>(comp)) {
            // A nested canvas that sorts on its own draws in its own pass.
            if (go != root && canvas->enabled() && canvas->SortsOnItsOwn()) {
                if (clipped) cairo_restore(cr);
                return;
            }
        }
    }
    // Groups multiply down the tree; one that ignores its parents starts afresh.
    float alpha = ignoreParents ? own : parentAlpha * own;
    if (alpha > 0) {
        std::vector<Graphic*> mine;
        mine.swap(graphics);
        for (Graphic* g : mine) DrawGraphic(g, alpha);
        for (Transform* child : go->transform()->children()) DrawNode(child->gameObject(), root, alpha);
    }
    if (clipped) cairo_restore(cr);
}

void Renderer::State::DrawGraphic(Graphic* g, float alpha) {
    RectTransform* rt = g->rectTransform();
    if (!rt) return;
    Matrix4x4 m = rt->localToWorldMatrix();
    if (auto* text = dynamic_cast<Text*>(g)) return DrawText(text, m, alpha);

    Texture* texture = nullptr;
    FilterMode filter = FilterMode::Bilinear;
    if (auto* image = dynamic_cast<Image*>(g); image && image->sprite) {
        texture = image->sprite->texture();
        if (!texture) ReportOnce("image \"" + g->gameObject()->name() + "\" has a sprite without a texture");
    } else if (auto* raw = dynamic_cast<RawImage*>(g); raw && raw->texture) {
        texture = raw->texture.get();
    }
    if (texture) filter = texture->filterMode();
    bool wantsTexture = texture != nullptr;
    std::vector<UIVertex> mesh = g->GetMesh();
    const float tw = texture ? texture->width() : 1, th = texture ? texture->height() : 1;
    auto srcOf = [&](const UIVertex& v) { return Vector2(v.uv0.x * tw, (1 - v.uv0.y) * th); };
    auto draw = [&](const std::vector<Vector2>& poly, const UIVertex* a, const UIVertex* b,
                    const UIVertex* c) {
        Color col = a->color;
        col.a *= alpha;
        if (!wantsTexture) {
            SetColor(col);
            FillPolygon(poly);
            return;
        }
        cairo_surface_t* s = SurfaceOf(texture, col);
        if (!s) {
            ReportOnce("texture \"" + texture->name() + "\" has no pixels");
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

void Renderer::State::DrawText(Text* text, const Matrix4x4& m, float alpha) {
    Font* font = text->activeFont();
    if (!font) {
        if (!text->text().empty()) {
            ReportOnce("no font for text on \"" + text->gameObject()->name() + "\"");
            Rect r = text->rectTransform()->rect();
            SetColor(kMissing);
            FillPolygon({Xy(m, {r.xMin(), r.yMin(), 0}), Xy(m, {r.xMax(), r.yMin(), 0}),
                         Xy(m, {r.xMax(), r.yMax(), 0}), Xy(m, {r.xMin(), r.yMax(), 0})});
        }
        return;
    }
    TextLayoutResult layout = text->Layout();
    if (layout.characters.empty()) return;
    cairo_save(cr);
    cairo_matrix_t local{m[0][0], m[0][1], m[1][0], m[1][1], m[3][0], m[3][1]};
    cairo_transform(cr, &local);
    const double size = text->fontSize();
    cairo_matrix_t fm;
    cairo_matrix_init_scale(&fm, size, -size);  // y runs up here
    cairo_set_font_matrix(cr, &fm);
    // Runs of glyphs of one face and colour go to cairo in one call.
    std::vector<cairo_glyph_t> run;
    const FontEntry* runFace = nullptr;
    Color runColor;
    auto flush = [&] {
        if (run.empty()) return;
        cairo_set_font_face(cr, runFace->face);
        SetColor({runColor.r, runColor.g, runColor.b, runColor.a * alpha});
        cairo_show_glyphs(cr, run.data(), static_cast<int>(run.size()));
        run.clear();
    };
    for (const TextCharacter& c : layout.characters) {
        if (c.max.x <= c.min.x || c.max.y <= c.min.y) continue;  // spaces, newlines
        const Font* f = font->FontFor(c.code);
        const FontEntry* e = f ? FaceOf(f) : nullptr;
        if (!e) continue;  // missing everywhere: nothing honest to draw
        if (e != runFace || c.color != runColor) {
            flush();
            runFace = e;
            runColor = c.color;
        }
        GlyphMetrics g = font->Glyph(c.code);
        run.push_back(
            {FT_Get_Char_Index(e->ft, c.code), c.min.x - g.bearingX * size, c.max.y - g.bearingY * size});
    }
    flush();
    cairo_restore(cr);
}

// ---- the frame ----

Renderer::Renderer() : s_(std::make_unique<State>()) {}
Renderer::~Renderer() = default;

bool Renderer::Render() {
    return Render(Screen::width(), Screen::height());
}

bool Renderer::Render(int width, int height) {
    if (!s_->Resize(width, height)) return false;
    cairo_t* cr = s_->cr;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Screen coordinates: origin at the bottom left, y up.
    cairo_translate(cr, 0, height);
    cairo_scale(cr, 1, -1);
    Camera* cam = Camera::main();
    Color bg = cam && (cam->clearFlags == CameraClearFlags::SolidColor ||
                       cam->clearFlags == CameraClearFlags::Skybox)
                   ? cam->backgroundColor
                   : Color{0, 0, 0, 1};
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, bg.r, bg.g, bg.b, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (cam) s_->DrawScene(cam);
    s_->DrawCanvases();
    cairo_restore(cr);
    cairo_surface_flush(s_->surface);
    return true;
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
    cairo_status_t st = cairo_surface_write_to_png(s_->surface, path.c_str());
    if (st != CAIRO_STATUS_SUCCESS) return fail(cairo_status_to_string(st));
    return true;
}

Renderer& Renderer::Shared() {
    static Renderer renderer;
    return renderer;
}

bool Renderer::Capture(const std::string& path, std::string* error) {
    Renderer& r = Shared();
    if (!r.Render()) {
        if (error)
            *error = "cannot render a screen of " + std::to_string(Screen::width()) + "x" +
                     std::to_string(Screen::height());
        return false;
    }
    return r.WritePng(path, error);
}

}  // namespace engine
