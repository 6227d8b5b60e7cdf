/*
 * Builds the triangles that graphics, images and raw images draw, and decides which screen points
 * hit them. GetMesh asks PopulateMesh for the vertices and then lets the object's mesh modifiers
 * change them; Image picks a plain, sliced, filled or tiled layout there. Hit-testing goes the
 * other way: PassesRaycastFilters asks the filters up the hierarchy, and Image, itself such a
 * filter, maps the point back to a sprite pixel and compares its alpha. The forward and backward
 * mappings must stay in step, or clicks would no longer match the picture. RectMask2D supplies the
 * screen rectangle that the event system uses to cut off whole subtrees.
 */
#include "platform/toolkit/Graphic.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/toolkit/Canvas.h"

namespace engine {

namespace {
// Texture coordinates of a sprite's rectangle.
void SpriteUV(const Sprite* s, Vector2& uvMin, Vector2& uvMax) {
    // The full texture range is the fallback without a usable texture, which also avoids dividing
    // by a zero size. Otherwise a sprite at (32,0) of 32 by 64 pixels in a 128 by 64 texture gives
    // (0.25,0) to (0.5,1).
    uvMin = Vector2(0);
    uvMax = Vector2(1);
    if (!s || !s->texture() || s->texture()->width() <= 0 || s->texture()->height() <= 0) return;
    Vector2 size(s->texture()->width(), s->texture()->height());
    Rect r = s->rect();
    uvMin = Vector2(r.x, r.y) / size;
    uvMax = Vector2(r.xMax(), r.yMax()) / size;
}
}  // namespace

// Although const, this can change the object: a missing RectTransform is added on the first
// request.
RectTransform* Graphic::rectTransform() const {
    GameObject* go = gameObject();
    if (!go) return nullptr;
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) return rt;
    return go->AddComponent<RectTransform>();
}

Canvas* Graphic::canvas() const {
    // Starts at the graphic's own object and passes over inactive or disabled canvases to the next
    // one up.
    for (Transform* t = transform(); t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

bool Graphic::Raycast(Vector2 screenPoint) const {
    Canvas* c = canvas();
    return Raycast(screenPoint, c ? c->eventCamera() : nullptr);
}

// Tests only the rectangle and the filters. The raycastTarget flag, groups and masks are not
// looked at here; the event system's walk handles those.
bool Graphic::Raycast(Vector2 screenPoint, const Camera* eventCamera) const {
    RectTransform* rt = rectTransform();
    return rt && RectangleContainsScreenPoint(*rt, screenPoint, eventCamera) &&
           PassesRaycastFilters(screenPoint, eventCamera);
}

// A single refusal from a filter on this object or an ancestor is enough to reject the point.
bool Graphic::PassesRaycastFilters(Vector2 screenPoint, const Camera* eventCamera) const {
    for (Transform* t = transform(); t; t = t->parent()) {
        GameObject* go = t->gameObject();
        for (auto& c : go->components()) {
            auto* filter = dynamic_cast<ICanvasRaycastFilter*>(c.get());
            // A filter that is not a Behaviour has no enabled state and so counts as switched on.
            auto* b = dynamic_cast<Behaviour*>(c.get());
            if (filter && (!b || b->isActiveAndEnabled()) && !c->IsDestroyRequested() &&
                !filter->IsRaycastLocationValid(screenPoint, eventCamera))
                return false;
        }
        // Checked after the canvas object's own filters have been asked, so filters on the root
        // canvas still count and those above it do not.
        if (auto* canvas = go->GetComponent<Canvas>();
            canvas && canvas->isActiveAndEnabled() && canvas->isRootCanvas())
            break;
    }
    return true;
}

std::vector<UIVertex> Graphic::GetMesh() const {
    std::vector<UIVertex> v;
    PopulateMesh(v);
    // Modifiers run in component order, and each works on the vertices left by the one before, so
    // reordering the components can change the result.
    for (auto& c : gameObject()->components()) {
        auto* modifier = dynamic_cast<IMeshModifier*>(c.get());
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (modifier && (!b || b->isActiveAndEnabled()) && !c->IsDestroyRequested()) modifier->ModifyMesh(v);
    }
    return v;
}

void Graphic::AddQuad(std::vector<UIVertex>& out, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax,
                      Color c) {
    UIVertex v[4] = {{Vector3(min.x, min.y, 0), c, Vector2(uvMin.x, uvMin.y)},
                     {Vector3(min.x, max.y, 0), c, Vector2(uvMin.x, uvMax.y)},
                     {Vector3(max.x, max.y, 0), c, Vector2(uvMax.x, uvMax.y)},
                     {Vector3(max.x, min.y, 0), c, Vector2(uvMax.x, uvMin.y)}};
    // Two triangles that share the diagonal from lower left to upper right. Vertices are repeated
    // rather than indexed, so a quad adds six to the list.
    for (int i : {0, 1, 2, 2, 3, 0}) out.push_back(v[i]);
}

void Graphic::PopulateMesh(std::vector<UIVertex>& out) const {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    AddQuad(out, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {0, 0}, {1, 1}, color);
}

void Graphic::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    // Bringing the anchors together first removes any stretching with the parent, so the size
    // delta is then the full size.
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta(Vector2(preferredWidth(), preferredHeight()));
}

// ---- Image ----

void Image::set_fillAmount(float v) {
    // NaN or infinity leaves the old amount in place, since clamping would let a NaN through into
    // the mesh.
    fillAmount_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : fillAmount_;
}

float Image::preferredWidth() const {
    return sprite ? sprite->rect().width : 0;
}
float Image::preferredHeight() const {
    return sprite ? sprite->rect().height : 0;
}

// Fits the sprite's proportions inside the rectangle when preserveAspect is set; the pivot decides
// where the spare room goes. A 100 by 50 sprite in a 300 by 100 rectangle becomes 200 wide, and
// with a pivot of 0.5 it moves 50 to the right. Callers check first that there is a RectTransform.
Rect Image::DrawingRect() const {
    RectTransform* rt = rectTransform();
    Rect r = rt->rect();
    if (preserveAspect && sprite && sprite->rect().width > 0 && sprite->rect().height > 0) {
        float aspect = sprite->rect().width / sprite->rect().height;
        // The small floor keeps a rectangle of zero height from dividing by zero.
        if (r.width / std::max(r.height, 1e-6f) > aspect) {
            float w = r.height * aspect;
            r.x += (r.width - w) * rt->pivot().x;
            r.width = w;
        } else {
            float h = r.width / aspect;
            r.y += (r.height - h) * rt->pivot().y;
            r.height = h;
        }
    }
    return r;
}

void Image::PopulateMesh(std::vector<UIVertex>& out) const {
    if (!rectTransform()) return;
    Rect r = DrawingRect();
    // Without a border there is nothing to slice, and the image falls through to the plain quad.
    if (type == Type::Sliced && sprite && sprite->border() != Vector4(0)) return Sliced(out, r);
    if (type == Type::Filled) return Filled(out, r);
    // Tiled works on the whole rectangle rather than r, so preserveAspect does not affect it.
    // Without a sprite it ends up as a plain coloured quad.
    if (type == Type::Tiled && sprite) return Tiled(out);
    Vector2 uvMin, uvMax;
    SpriteUV(sprite.get(), uvMin, uvMax);
    AddQuad(out, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, uvMin, uvMax, color);
}

// Nine quads: corners keep the border's size, edges and centre stretch. A
// rectangle smaller than the borders shrinks them in proportion.
void Image::Sliced(std::vector<UIVertex>& out, const Rect& r) const {
    Vector4 b = sprite->border();  // left, bottom, right, top
    Vector2 uvMin, uvMax;
    SpriteUV(sprite.get(), uvMin, uvMax);
    Rect sr = sprite->rect();
    // Converts border pixels to texture coordinates; the floor of one pixel guards against an
    // empty sprite rectangle.
    Vector2 uvPerPixel((uvMax - uvMin) / Vector2(std::max(sr.width, 1.0f), std::max(sr.height, 1.0f)));
    float w = std::max(r.width, 0.0f), h = std::max(r.height, 0.0f);
    // Borders of 20 and 20 in a width of 30 give 0.75, so each is drawn 15 wide and the middle
    // vanishes. The texture coordinates below are not scaled, so the whole border art is squeezed
    // instead of cut.
    float sx = (b.x + b.z) > w ? w / (b.x + b.z) : 1.0f;
    float sy = (b.y + b.w) > h ? h / (b.y + b.w) : 1.0f;
    float xs[4] = {r.xMin(), r.xMin() + b.x * sx, r.xMin() + w - b.z * sx, r.xMin() + w};
    float ys[4] = {r.yMin(), r.yMin() + b.y * sy, r.yMin() + h - b.w * sy, r.yMin() + h};
    float us[4] = {uvMin.x, uvMin.x + b.x * uvPerPixel.x, uvMax.x - b.z * uvPerPixel.x, uvMax.x};
    float vs[4] = {uvMin.y, uvMin.y + b.y * uvPerPixel.y, uvMax.y - b.w * uvPerPixel.y, uvMax.y};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            if (x == 1 && y == 1 && !fillCenter) continue;
            // Drops strips with no extent, such as the side of a missing border or a middle that
            // was squeezed out.
            if (xs[x + 1] - xs[x] <= 0 || ys[y + 1] - ys[y] <= 0) continue;
            AddQuad(out, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]},
                    color);
        }
}

void Image::Filled(std::vector<UIVertex>& out, const Rect& r) const {
    if (fillAmount_ <= 0) return;
    Vector2 uvMin, uvMax;
    SpriteUV(sprite.get(), uvMin, uvMax);
    Vector2 min(r.xMin(), r.yMin()), max(r.xMax(), r.yMax());
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        int axis = fillMethod == FillMethod::Horizontal ? 0 : 1;
        // Position and texture are cut by the same share, so the picture is uncovered rather than
        // squashed. At 0.25 from the right, a width of 200 keeps its last 50 units and the last
        // quarter of the texture.
        float span = (max[axis] - min[axis]) * fillAmount_,
              uvSpan = (uvMax[axis] - uvMin[axis]) * fillAmount_;
        // Origin 1 fills from the right or top; other values fill from the left or bottom.
        if (fillOrigin == 1) {
            min[axis] = max[axis] - span;
            uvMin[axis] = uvMax[axis] - uvSpan;
        } else {
            max[axis] = min[axis] + span;
            uvMax[axis] = uvMin[axis] + uvSpan;
        }
        AddQuad(out, min, max, uvMin, uvMax, color);
        return;
    }
    // Radial: a fan from the centre (a corner for 90, an edge's middle for
    // 180) sweeping from the origin edge; points lie on the rectangle.
    float sweep = fillMethod == FillMethod::Radial90    ? 90.0f
                  : fillMethod == FillMethod::Radial180 ? 180.0f
                                                        : 360.0f;
    Vector2 centre = (min + max) * 0.5f;
    // Degrees counted anticlockwise from the right, as cos and sin below expect. This start holds
    // only for the full circle; the 90 and 180 cases replace it.
    const float startAngles[4] = {-90, 0, 90, 180};  // from bottom, right, top, left
    float start = startAngles[std::clamp(fillOrigin, 0, 3)];
    float dir = fillClockwise ? -1.0f : 1.0f;
    if (fillMethod == FillMethod::Radial90) {
        centre = min;  // from the lower left corner, top edge first
        // The fan covers the quarter between the bottom and left edges that meet in this corner:
        // clockwise from 90 down to 0, otherwise from 0 up to 90.
        start = fillClockwise ? 90 : 0;
    } else if (fillMethod == FillMethod::Radial180) {
        centre = Vector2(centre.x, min.y);  // from the bottom edge's middle
        // Likewise the upper half, from the left end of the bottom edge over to the right end, or
        // back.
        start = fillClockwise ? 180 : 0;
    }
    auto onRect = [&](float degrees) {
        float a = glm::radians(degrees);
        Vector2 d(std::cos(a), std::sin(a));
        // Distance along the ray to the left or right side, and below to the top or bottom; the
        // nearer one is where the ray leaves the rectangle. A ray parallel to a side never reaches
        // it, so a huge distance takes it out of the choice.
        float tx = std::abs(d.x) > 1e-6f ? ((d.x > 0 ? max.x : min.x) - centre.x) / d.x : 1e30f;
        float ty = std::abs(d.y) > 1e-6f ? ((d.y > 0 ? max.y : min.y) - centre.y) / d.y : 1e30f;
        return centre + d * std::min(tx, ty);
    };
    auto uvOf = [&](Vector2 p) {
        Vector2 size = max - min;
        Vector2 t((p - min) / Vector2(std::max(size.x, 1e-6f), std::max(size.y, 1e-6f)));
        return uvMin + (uvMax - uvMin) * t;
    };
    // One triangle for at most five degrees: a full circle takes 72, half of a 90 degree fill
    // takes 9. At least one is made, so a tiny amount still draws and the division by steps holds.
    int steps = std::max(1, static_cast<int>(std::ceil(fillAmount_ * sweep / 5.0f)));
    float total = sweep * fillAmount_;
    for (int i = 0; i < steps; ++i) {
        // The end of one triangle and the start of the next come from the same formula, so
        // neighbours share their point and no gap opens between them.
        Vector2 a = onRect(start + dir * total * i / steps),
                b = onRect(start + dir * total * (i + 1) / steps);
        for (Vector2 p : {centre, a, b}) out.push_back({Vector3(p, 0), color, uvOf(p)});
    }
}

// One quad per repeat of each tiled part, the last ones cut (and their UVs
// with them), so the mesh is what the renderer draws. A rectangle that would
// need more quads than a mesh holds gets one stretched quad per part.
void Image::Tiled(std::vector<UIVertex>& out) const {
    constexpr double kMaxQuads = 65000 / 4;
    const std::vector<TilePart> parts = TiledParts();
    const Texture2D* texture = sprite->texture();
    const Rect sr = sprite->rect();
    const Vector2 size = texture && texture->width() > 0 && texture->height() > 0
                             ? Vector2(texture->width(), texture->height())
                             : Vector2(std::max(sr.xMax(), 1.0f), std::max(sr.yMax(), 1.0f));
    // Counted as a double before any conversion to int, because tiny tiles in a huge rectangle
    // could give a number that an int cannot hold.
    double quads = 0;
    for (const TilePart& p : parts)
        quads += std::ceil(p.area.width / p.tile.x) * std::ceil(p.area.height / p.tile.y);
    for (const TilePart& p : parts) {
        // Over the limit, the tile becomes the whole area, which makes nx and ny 1.
        const Vector2 tile = quads > kMaxQuads ? Vector2(p.area.width, p.area.height) : p.tile;
        const int nx = static_cast<int>(std::ceil(p.area.width / tile.x));
        const int ny = static_cast<int>(std::ceil(p.area.height / tile.y));
        for (int j = 0; j < ny; ++j) {
            const float fy = std::min(1.0f, (p.area.height - j * tile.y) / tile.y);
            for (int i = 0; i < nx; ++i) {
                // Share of this tile that still fits. For an area 250 wide and tiles of 100 there
                // are three columns with shares 1, 1 and 0.5; position and texture end are both
                // cut by it.
                const float fx = std::min(1.0f, (p.area.width - i * tile.x) / tile.x);
                const Vector2 min(p.area.x + i * tile.x, p.area.y + j * tile.y);
                const Vector2 uvMin = Vector2(p.source.x, p.source.y) / size;
                const Vector2 uvMax =
                    Vector2(p.source.x + p.source.width * fx, p.source.y + p.source.height * fy) / size;
                AddQuad(out, min, min + Vector2(tile.x * fx, tile.y * fy), uvMin, uvMax, color);
            }
        }
    }
}

namespace {
// One axis of a nine-slice: the borders keep their size (shrunk in
// proportion when the rectangle is too small), the middle stretches.
float SliceAxis(float local, float min, float size, float spriteMin, float spriteSize, float b0, float b1) {
    // Goes from a position in the rectangle back to a sprite pixel, with the same shrink factor as
    // Sliced. For a size of 100, a 30 pixel sprite and borders of 10, position 50 lies halfway
    // through the middle and gives 10 + 40 / 80 * 10 = 15, while 95 lies in the far border and
    // gives 30 - 5 = 25.
    const float k = b0 + b1 > size && b0 + b1 > 0 ? size / (b0 + b1) : 1.0f;
    const float d = local - min;
    if (d < b0 * k) return spriteMin + d / k;
    if (d > size - b1 * k) return spriteMin + spriteSize - (size - d) / k;
    const float middle = size - (b0 + b1) * k;
    const float spriteMiddle = spriteSize - b0 - b1;
    // With no middle left, the answer is the pixel where the middle would start.
    return spriteMin + b0 + (middle > 0 ? (d - b0 * k) / middle * spriteMiddle : 0);
}

}  // namespace

// Reverse of the mesh layout: takes a point in the RectTransform's local space and gives a
// position in texture pixels. It does not limit the point to the rectangle except for tiled
// images, so the caller clamps the result.
std::optional<Vector2> Image::SpritePixelAt(Vector2 local) const {
    if (!sprite || !rectTransform()) return std::nullopt;
    const Rect r = DrawingRect();
    const Rect sr = sprite->rect();
    const Vector4 b = sprite->border();
    if (type == Type::Sliced && b != Vector4(0))
        return Vector2(SliceAxis(local.x, r.x, r.width, sr.x, sr.width, b.x, b.z),
                       SliceAxis(local.y, r.y, r.height, sr.y, sr.height, b.y, b.w));
    if (type == Type::Tiled) {
        // The part under the point (the far side of the rectangle counts as inside).
        for (const TilePart& p : TiledParts()) {
            if (local.x < p.area.xMin() || local.x > p.area.xMax() || local.y < p.area.yMin() ||
                local.y > p.area.yMax())
                continue;
            auto axis = [](float d, float tile, float from, float size) {
                // Folds the distance into a single tile. At 250 with tiles of 100, t is 50, so a
                // source 50 pixels wide that starts at pixel 10 gives 35.
                float t = std::fmod(d, tile);
                if (t < 0) t += tile;
                return from + t / tile * size;
            };
            return Vector2(axis(local.x - p.area.x, p.tile.x, p.source.x, p.source.width),
                           axis(local.y - p.area.y, p.tile.y, p.source.y, p.source.height));
        }
        return std::nullopt;  // the centre left out
    }
    // Plain and filled images spread the sprite evenly over the drawn rectangle; the fill amount
    // plays no part here.
    const Vector2 t((local.x - r.x) / std::max(r.width, 1e-6f), (local.y - r.y) / std::max(r.height, 1e-6f));
    return Vector2(sr.x + t.x * sr.width, sr.y + t.y * sr.height);
}

// Splits the rectangle into up to nine areas, each with its sprite pixels and the size of one
// repeat. Both the mesh and the hit test use it, so they agree on where a tile lies.
std::vector<Image::TilePart> Image::TiledParts() const {
    std::vector<TilePart> parts;
    if (!sprite || !rectTransform()) return parts;
    const Rect r = rectTransform()->rect();
    const Rect sr = sprite->rect();
    const Canvas* c = canvas();
    const float ref = c && c->referencePixelsPerUnit > 0 ? c->referencePixelsPerUnit : 100;
    const float ppu = sprite->pixelsPerUnit() > 0 ? sprite->pixelsPerUnit() : 100;
    // With 100 reference pixels and a sprite of 50 pixels per unit this is 2, so a 16 pixel border
    // is 32 units wide.
    const float unit = ref / ppu;  // canvas units per sprite pixel
    // Written as negated comparisons so that NaN is turned away together with zero and negative
    // values.
    if (!(unit > 0) || !std::isfinite(unit) || !(r.width > 0) || !(r.height > 0)) return parts;
    const Vector4 b = sprite->border();  // left, bottom, right, top
    const float w = r.width, h = r.height;
    const float kx = (b.x + b.z) * unit > w ? w / ((b.x + b.z) * unit) : 1.0f;
    const float ky = (b.y + b.w) * unit > h ? h / ((b.y + b.w) * unit) : 1.0f;
    const float xs[4] = {r.xMin(), r.xMin() + b.x * unit * kx, r.xMax() - b.z * unit * kx, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + b.y * unit * ky, r.yMax() - b.w * unit * ky, r.yMax()};
    const float us[4] = {sr.xMin(), sr.xMin() + b.x, sr.xMax() - b.z, sr.xMax()};
    const float vs[4] = {sr.yMin(), sr.yMin() + b.y, sr.yMax() - b.w, sr.yMax()};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            // Leaving out the centre only makes sense with a border; without one the centre is the
            // entire image.
            if (x == 1 && y == 1 && !fillCenter && b != Vector4(0)) continue;
            const Rect area{xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]};
            const Rect source{us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]};
            // Also guarantees that the tile sizes are above zero, which the divisions in Tiled and
            // SpritePixelAt need. Without a border, only the centre gets past this test.
            if (!(area.width > 0) || !(area.height > 0) || !(source.width > 0) || !(source.height > 0))
                continue;
            // Borders are shown once; the middle row and column repeat at the sprite's scale.
            parts.push_back({area, source,
                             Vector2(x == 1 ? source.width * unit : area.width,
                                     y == 1 ? source.height * unit : area.height)});
        }
    return parts;
}

bool Image::IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const {
    // A threshold of zero or less turns the alpha test off and the full rectangle answers; above 1
    // no alpha can reach it, so nothing is hit.
    if (!(alphaHitTestMinimumThreshold > 0)) return true;
    if (alphaHitTestMinimumThreshold > 1) return false;
    RectTransform* rt = rectTransform();
    Texture2D* texture = sprite ? sprite->texture() : nullptr;
    if (!rt || !texture) return true;
    if (texture->GetPixels32().empty() || texture->width() <= 0 || texture->height() <= 0) {
        // Raycasts can come every frame, so the error is logged once per image. The point is then
        // accepted, as if there were no alpha test.
        if (!reportedUnreadable_) {
            reportedUnreadable_ = true;
            Debug::LogError("Image \"" + gameObject()->name() + "\": texture \"" + texture->name() +
                            "\" has no pixels in memory, so its alpha cannot be hit-tested");
        }
        return true;
    }
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(*rt, screenPoint, eventCamera, local)) return false;
    const std::optional<Vector2> px = SpritePixelAt(local);
    if (!px) return false;  // a part of a tiled image that draws nothing
    // Within the sprite's own rectangle: an edge pixel answers for the edge.
    const Rect sr = sprite->rect();
    // Keeps the sample inside the sprite, so its neighbours in a shared texture cannot answer. For
    // a sprite from 32 to 64, a point on the far edge gives 64 and is pulled back to 63.
    const int x = std::clamp(static_cast<int>(std::floor(px->x)), static_cast<int>(sr.x),
                             std::max(static_cast<int>(sr.x), static_cast<int>(std::ceil(sr.xMax())) - 1));
    const int y = std::clamp(static_cast<int>(std::floor(px->y)), static_cast<int>(sr.y),
                             std::max(static_cast<int>(sr.y), static_cast<int>(std::ceil(sr.yMax())) - 1));
    // A second limit for a sprite rectangle that reaches past the texture.
    const int cx = std::clamp(x, 0, texture->width() - 1), cy = std::clamp(y, 0, texture->height() - 1);
    // An alpha equal to the threshold is a hit. At 0.5, a byte of 128 passes (about 0.502) and 127
    // does not (about 0.498).
    return texture->GetPixel32(cx, cy).a / 255.0f >= alphaHitTestMinimumThreshold;
}

// ---- RawImage ----

void RawImage::PopulateMesh(std::vector<UIVertex>& out) const {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    // The rectangle goes into the texture coordinates unchanged, so it may show a part of the
    // texture or reach beyond 0 to 1.
    AddQuad(out, {r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}, {uvRect.x, uvRect.y},
            {uvRect.xMax(), uvRect.yMax()}, color);
}

float RawImage::preferredWidth() const {
    // Size of the part shown: half the width of a 256 pixel texture prefers 128.
    return texture ? texture->width() * uvRect.width : 0;
}
float RawImage::preferredHeight() const {
    return texture ? texture->height() * uvRect.height : 0;
}

// ---- RectMask2D ----

RectTransform* RectMask2D::rectTransform() const {
    GameObject* go = gameObject();
    if (!go) return nullptr;
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) return rt;
    return go->AddComponent<RectTransform>();
}

// Gives the upright screen box around the mask with its padding taken off. For a rotated mask this
// is larger than the mask itself, because the box encloses all four corners.
Rect RectMask2D::ScreenRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    auto c = rt->GetWorldCorners();
    // Without an event camera, world units are pixels, so the world scale is enough to convert the
    // padding.
    Vector3 s = rt->lossyScale();
    Canvas* canvas = nullptr;
    for (Transform* t = transform(); t && !canvas; t = t->parent())
        if (auto* found = t->gameObject()->GetComponent<Canvas>(); found && found->isActiveAndEnabled())
            canvas = found;
    if (canvas && canvas->eventCamera()) {
        // Seen through the camera: corners and padding in pixels.
        const Matrix4x4 toScreen = canvas->WorldToScreenMatrix();
        for (Vector3& p : c) p = Vector3(toScreen * Vector4(p, 1));
        // Pixels covered by one local unit along each axis. The zero in the last component makes
        // these directions, so the mask's position does not enter into the lengths.
        s = Vector3(glm::length(Vector3(toScreen * rt->localToWorldMatrix() * Vector4(1, 0, 0, 0))),
                    glm::length(Vector3(toScreen * rt->localToWorldMatrix() * Vector4(0, 1, 0, 0))), 1);
    }
    float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
    float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
    // Padding is left, bottom, right, top in local units, and positive values shrink the box. A
    // left edge at 100 with padding 10 and scale 2 moves to 120.
    x0 += padding.x * s.x;
    y0 += padding.y * s.y;
    x1 -= padding.z * s.x;
    y1 -= padding.w * s.y;
    // Padding larger than the mask leaves a size of zero rather than a negative one.
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace engine
