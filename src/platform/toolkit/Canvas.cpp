/*
 * Keeps a list of enabled canvases per context, fits the root ones to the screen, and answers
 * questions of order, camera and group state by walking up the parents. Enabling a canvas lists
 * it; disabling or destroying it takes it out. UpdateCanvases goes through that list, letting a
 * scaler set the factor before the fit that divides by it, and lays out last. SortedCanvases
 * builds its order afresh from the same list at each call.
 */
#include "platform/toolkit/Canvas.h"
#include "platform/core/Context.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Layout.h"

namespace engine {

namespace {
struct LiveCanvases {
    std::vector<Ref<Canvas>> list;
};

// One list per context (platform/core/Context.h), like the world.
std::vector<Ref<Canvas>>& Live() {
    return Context::Current().Get<LiveCanvases>().list;
}

// Also sweeps out entries whose canvas is gone; a canvas that isn't listed is no error, so
// disabling and then destroying one is fine.
void Forget(Canvas* c) {
    std::erase_if(Live(), [c](const Ref<Canvas>& r) { return !r || r.get() == c; });
}

// Depth-first order of an object among all roots, for canvases of equal
// sort order: later in the hierarchy draws on top.
void HierarchyPath(const Transform* t, std::vector<int>& path) {
    // The parent's path goes in first, so paths compare from the root down: sibling 0 under
    // sibling 2 of the root at index 5 gives {5, 2, 0}.
    if (t->parent()) {
        HierarchyPath(t->parent(), path);
        path.push_back(t->GetSiblingIndex());
        return;
    }
    // Roots in the order they were made.
    const auto& objects = World::Instance().objects();
    auto it = std::find_if(objects.begin(), objects.end(), [t](auto& o) { return o->transform() == t; });
    path.push_back(static_cast<int>(it - objects.begin()));
}
}  // namespace

void Canvas::set_scaleFactor(float v) {
    // NaN, infinity and values up to 1e-4 leave the former factor standing, since FitToScreen
    // divides by it.
    scaleFactor_ = (std::isfinite(v) && v > 1e-4f) ? v : scaleFactor_;
}

RectTransform* Canvas::rectTransform() const {
    GameObject* go = gameObject();
    if (!go) return nullptr;
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) return rt;
    return go->AddComponent<RectTransform>();
}

// The walk doesn't stop at the first canvas found, so the outermost enabled one wins. Disabled
// ancestors are passed over, and a canvas with no enabled one above it is its own root.
Canvas* Canvas::rootCanvas() const {
    Canvas* found = const_cast<Canvas*>(this);
    for (Transform* t = transform() ? transform()->parent() : nullptr; t; t = t->parent())
        if (auto* c = t->gameObject()->GetComponent<Canvas>(); c && c->enabled()) found = c;
    return found;
}

bool Canvas::isRootCanvas() const {
    return rootCanvas() == this;
}

// Mode and camera are read from the root, so a nested canvas's own renderMode and worldCamera have
// no say here.
Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    Camera* cam = root->worldCamera.get();
    return cam && cam->isActiveAndEnabled() ? cam : nullptr;
}

Matrix4x4 Canvas::WorldToScreenMatrix() const {
    Camera* cam = eventCamera();
    if (!cam) return Matrix4x4(1);
    const Vector2 screen(std::max(0, Screen::width()), std::max(0, Screen::height()));
    // Depth of this canvas's plane along the view: a perspective camera's
    // pixels per unit are taken there.
    const Matrix4x4 view = cam->worldToCameraMatrix();
    const Vector3 origin(view * Vector4(transform()->position(), 1));
    const float perPixel = cam->UnitsPerPixel(origin.z, screen);
    // The inverse of units per pixel; 0 stands in when there is no usable scale, which avoids a
    // division by zero. With 0.5 units per pixel k is 2, so on a 1280 wide screen a point 10 units
    // right of the view axis lands at 640 + 20 = 660.
    const float k = perPixel > 0 ? 1 / perPixel : 0;
    Matrix4x4 toPixels(1);
    toPixels[0][0] = k;
    toPixels[1][1] = k;
    toPixels[3][0] = screen.x * 0.5f;
    toPixels[3][1] = screen.y * 0.5f;
    return toPixels * view;
}

void Canvas::FitToScreen() {
    if (!isRootCanvas() || renderMode == RenderMode::WorldSpace) return;
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Vector2 screen(std::max(0, Screen::width()), std::max(0, Screen::height()));
    float s = scaleFactor_;
    // Size and scale cancel out: a 1920x1080 screen at factor 1.5 gives a 1280x720 canvas scaled
    // by 1.5, centred at (960, 540) when no camera is used.
    Vector2 size = screen / s;
    Vector3 center(screen * 0.5f, 0);
    Quaternion rotation(1, 0, 0, 0);
    Camera* cam = renderMode == RenderMode::ScreenSpaceCamera ? eventCamera() : nullptr;
    // A camera inside its own canvas would be carried off by every placing:
    // such a canvas keeps its pose and takes the camera's scale only.
    bool carriesCamera = false;
    // Starts at the camera's own transform, so a camera on the canvas object itself counts as
    // carried too.
    for (Transform* t = cam ? cam->transform() : nullptr; t && !carriesCamera; t = t->parent())
        carriesCamera = t == rt;
    if (cam && carriesCamera) {
        float distance = std::isfinite(planeDistance) && planeDistance > 0 ? planeDistance : 100;
        s *= cam->UnitsPerPixel(distance, screen);
        center = rt->position();
        rotation = rt->rotation();
    } else if (cam) {
        // Planted in front of the camera, one canvas unit times the factor per pixel.
        float distance = std::isfinite(planeDistance) && planeDistance > 0 ? planeDistance : 100;
        Transform* ct = cam->transform();
        center = ct->position() + ct->forward() * distance;
        rotation = ct->rotation();
        s *= cam->UnitsPerPixel(distance, screen);
    }
    // From here on a value is written only when it differs, so a canvas that already fits gets no
    // setter calls. Both anchors go to one point first, which makes sizeDelta the plain size.
    // Position comes last, once the pivot is in the middle, because center is where the middle
    // must stand.
    if (rt->anchorMin() != Vector2(0) || rt->anchorMax() != Vector2(0)) {
        rt->set_anchorMin(Vector2(0));
        rt->set_anchorMax(Vector2(0));
    }
    if (rt->pivot() != Vector2(0.5f)) rt->set_pivot(Vector2(0.5f));
    if (rt->sizeDelta() != size) rt->set_sizeDelta(size);
    if (rt->localScale() != Vector3(s, s, s)) rt->set_localScale(Vector3(s, s, s));
    if (rt->rotation() != rotation) rt->set_rotation(rotation);
    if (rt->position() != center) rt->set_position(center);
}

void Canvas::OnEnable() {
    // Called for its effect: nested and world-space canvases return early from FitToScreen and
    // would otherwise not get their RectTransform here.
    rectTransform();
    // Removing before adding keeps a canvas from being listed twice.
    Forget(this);
    Live().emplace_back(this);
    FitToScreen();
}

void Canvas::OnDisable() {
    Forget(this);
}

void Canvas::OnDestroy() {
    Forget(this);
}

std::vector<Canvas*> Canvas::SortedCanvases() {
    struct Entry {
        Canvas* canvas;
        int modeRank;
        int order;
        std::vector<int> path;
    };
    std::vector<Entry> entries;
    for (auto& r : Live()) {
        Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled() || !c->SortsOnItsOwn()) continue;
        Canvas* root = c->rootCanvas();
        // The rank comes from the root's mode while the sort order is the canvas's own. The path
        // is worked out once per entry, not in each comparison.
        Entry e{c, root->renderMode == RenderMode::ScreenSpaceOverlay ? 2 : 1, c->sortingOrder_, {}};
        HierarchyPath(c->transform(), e.path);
        entries.push_back(std::move(e));
    }
    // All three keys run downwards, topmost first. With equal rank and order, path {3, 1} comes
    // before {3}, so a nested canvas lies above its parent.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.modeRank != b.modeRank) return a.modeRank > b.modeRank;
        if (a.order != b.order) return a.order > b.order;
        return a.path > b.path;
    });
    std::vector<Canvas*> out;
    out.reserve(entries.size());
    for (auto& e : entries) out.push_back(e.canvas);
    return out;
}

void Canvas::UpdateCanvases(bool layout) {
    // A copy, so the loop stays valid if a call inside it enables or disables a canvas and changes
    // the live list.
    auto snapshot = Live();
    for (auto& r : snapshot) {
        Canvas* c = r.get();
        if (!c || !c->isActiveAndEnabled()) continue;
        // Scalers first, so a scaler set up this frame counts for its pointers.
        if (auto* scaler = c->GetComponent<CanvasScaler>(); scaler && scaler->isActiveAndEnabled())
            scaler->Apply();
        else
            c->FitToScreen();
    }
    // Runs after the whole loop, so layout sees the new canvas sizes.
    if (layout) LayoutRebuilder::RebuildDirty();
}

// The nearest enabled canvas settles the answer even when its camera is null; the search doesn't
// go on to a higher one.
Camera* EventCameraOf(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* canvas = t->gameObject()->GetComponent<Canvas>(); canvas && canvas->isActiveAndEnabled())
            return canvas->eventCamera();
    return nullptr;
}

// ---- scaler ----

float CanvasScaler::ComputeScaleFactor(Vector2 screen) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor;
    Vector2 ref = referenceResolution;
    // Written as negated comparisons so that NaN is caught along with zero and negative sizes.
    if (!(ref.x > 0) || !(ref.y > 0) || !(screen.x > 0) || !(screen.y > 0)) return 1;
    switch (screenMatchMode) {
        case ScreenMatchMode::Expand:
            // For 1920x1080 against 800x600 the ratios are 2.4 and 1.8. Expand takes 1.8, so the
            // canvas is at least the reference size both ways; Shrink takes 2.4, so it is at most
            // that.
            return std::min(screen.x / ref.x, screen.y / ref.y);
        case ScreenMatchMode::Shrink:
            return std::max(screen.x / ref.x, screen.y / ref.y);
        case ScreenMatchMode::MatchWidthOrHeight:
        default: {
            float match =
                std::clamp(std::isfinite(matchWidthOrHeight) ? matchWidthOrHeight : 0.0f, 0.0f, 1.0f);
            // Blending logarithms treats doubling and halving alike: ratios 2 and 0.5 at match 0.5
            // give 1, where a plain average would give 1.25.
            float logW = std::log2(screen.x / ref.x), logH = std::log2(screen.y / ref.y);
            return std::pow(2.0f, logW + (logH - logW) * match);
        }
    }
}

void CanvasScaler::Apply() {
    auto* canvas = GetComponent<Canvas>();
    if (!canvas || !canvas->isRootCanvas()) return;
    // The factor must be set before FitToScreen reads it. A refused value leaves the canvas's
    // previous factor in use.
    canvas->set_scaleFactor(ComputeScaleFactor(Vector2(Screen::width(), Screen::height())));
    canvas->referencePixelsPerUnit = referencePixelsPerUnit;
    canvas->FitToScreen();
}

// ---- groups ----

void CanvasGroup::set_alpha(float v) {
    alpha_ = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : alpha_;
}

GroupState GroupStateOf(const GameObject& go) {
    GroupState s;
    for (const Transform* t = go.transform(); t; t = t->parent()) {
        bool stop = false;
        for (auto* g : t->gameObject()->GetComponents<CanvasGroup>()) {
            if (!g->isActiveAndEnabled()) continue;
            s.alpha *= g->alpha();
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // Noted here but acted on after the loop, so the other groups on the same object still
            // count whatever their order. A disabled group was skipped above and can't cut off the
            // parents.
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) break;
    }
    return s;
}

}  // namespace engine
