/*
 * Brings scroll views to rest on a child or a page, and maps a pointer to a handle position. The
 * two snapping components work alike: a list of rest positions is worked out first, the end of a
 * drag picks the nearest entry as target, and Update eases towards it. ScrollRectCenterChild needs
 * Init to be called for its list and works in content coordinates, while PageView rebuilds its
 * list in Update and works in normalized scroll positions. The pad has no easing: each press or
 * drag step places the handle at once.
 */
#include "ui/ScrollSnap.h"

#include <algorithm>
#include <cmath>

#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/system/Screen.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Layout.h"

using namespace engine;

float ZebLerp(float a, float b, float t) {
    // The clamp makes a long frame land on b instead of passing it.
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

namespace {

// The first entry with the smallest distance to x; -1 when there is none.
int Nearest(const std::vector<float>& values, float x) {
    int best = -1;
    for (int i = 0; i < static_cast<int>(values.size()); ++i)
        if (best < 0 || std::abs(values[i] - x) < std::abs(values[best] - x)) best = i;
    return best;
}

// Moves a rectangle's local coordinate along one axis through its anchored
// position, which is what a rectangle keeps when its parent is placed again.
void SetLocalAxis(RectTransform* rt, int axis, float value) {
    float delta = value - rt->localPosition()[axis];
    Vector2 p = rt->anchoredPosition();
    p[axis] += delta;
    rt->set_anchoredPosition(p);
}

}  // namespace

void ScrollRectCenterChild::Init() {
    childrenPos_.clear();
    scrollView_ = gameObject()->GetComponent<ScrollRect>();
    if (!scrollView_) {
        Debug::LogError("ScrollRect is null.");
        return;
    }
    content_ = scrollView_->content;
    LayoutGroup* layout = content_ ? content_->gameObject()->GetComponent<LayoutGroup>() : nullptr;
    if (!layout) {
        Debug::LogError("LayoutGroup comment is null.");
        return;
    }
    auto* own = dynamic_cast<RectTransform*>(transform());
    int axis = Dir == ScrollDir::Vertical ? 1 : 0;
    float view = own ? engine::Vector2(own->rect().width, own->rect().height)[axis] : 0;
    auto size = [&](int i) {
        auto* rt = dynamic_cast<RectTransform*>(content_->GetChild(i));
        return rt ? engine::Vector2(rt->rect().width, rt->rect().height)[axis] : 0.0f;
    };
    auto active = [&](int i) { return content_->GetChild(i)->gameObject()->activeSelf(); };
    int n = content_->childCount();
    // Vertical positions grow with the index, horizontal ones shrink.
    float sign = axis == 1 ? 1.0f : -1.0f;
    // A layout that runs along the other axis fails the cast and leaves list null, so it ends in
    // the error below; a grid is accepted for both directions.
    auto* list = axis == 1 ? static_cast<LayoutGroup*>(dynamic_cast<VerticalLayoutGroup*>(layout))
                           : static_cast<LayoutGroup*>(dynamic_cast<HorizontalLayoutGroup*>(layout));
    auto* grid = dynamic_cast<GridLayoutGroup*>(layout);
    if (!list && !grid) {
        Debug::LogError(axis == 1 ? "Vertical ScrollView is using HorizontalLayoutGroup."
                                  : "Horizontal ScrollView is using VerticalLayoutGroup.");
        return;
    }
    if (n == 0) return;
    if (list) {
        float g = static_cast<HorizontalOrVerticalLayoutGroup*>(list)->spacing;
        float p = view / 2 - size(0) / 2;
        childrenPos_.push_back(p);
        for (int i = 1; i < n; ++i) {
            if (!active(i)) continue;
            // Centre to centre: half of each neighbour plus the gap. With a view of 500, children
            // of 100 and spacing 10, vertical positions are 200, 310, 420 and horizontal ones 200,
            // 90, -20.
            p += sign * (g + size(i) / 2 + size(i - 1) / 2);
            childrenPos_.push_back(p);
        }
    } else {
        float c = grid->cellSize[axis], g = grid->spacing[axis];
        float p = view / 2 - c / 2;
        childrenPos_.push_back(p);
        for (int i = 1; i < n; ++i) {
            if (!active(i)) continue;
            p += sign * (c + g);
            childrenPos_.push_back(p);
        }
    }
}

void ScrollRectCenterChild::DOBeginDrag() {
    // The old centre is kept for CheckValueChange. The -1 makes CurCenterChildItem answer null
    // during the drag, and clearing the flag stops Update from pulling against the pointer.
    dragStartIndex = centerIndex;
    centerIndex = -1;
    isCentering_ = false;
}

float ScrollRectCenterChild::ContentCoord() const {
    return content_ ? content_->localPosition()[Dir == ScrollDir::Vertical ? 1 : 0] : 0.0f;
}

void ScrollRectCenterChild::DOEndDrag() {
    // The choice is made, and a change reported, at release, before the easing has moved anything.
    // Without positions the index is -1 and the target 0.
    centerIndex = Nearest(childrenPos_, ContentCoord());
    targetPos_ = centerIndex >= 0 ? childrenPos_[centerIndex] : 0;
    isCentering_ = true;
    CheckValueChange();
}

void ScrollRectCenterChild::CheckValueChange() {
    if (centerIndex != dragStartIndex && dbValueChangeFunc) dbValueChangeFunc(centerIndex);
}

GameObject* ScrollRectCenterChild::CurCenterChildItem() const {
    if (!content_ || centerIndex < 0 || centerIndex >= content_->childCount()) return nullptr;
    return content_->GetChild(centerIndex)->gameObject();
}

void ScrollRectCenterChild::Update() {
    if (!isCentering_) return;
    if (!content_) {
        isCentering_ = false;
        return;
    }
    int axis = Dir == ScrollDir::Vertical ? 1 : 0;
    // Covers a fraction of what is left: speed 10 and a frame of 0.02 s move a fifth of the way,
    // so the motion slows near the target and is ended within 0.01 of it.
    float now = ZebLerp(ContentCoord(), targetPos_, MoveToCenterSpeed * Time::deltaTime());
    // The scroll view keeps its own inertia; the centring motion wins.
    scrollView_->StopMovement();
    SetLocalAxis(content_.get(), axis, now);
    if (std::abs(now - targetPos_) < 0.01f) isCentering_ = false;
}

void PageView::Start() {
    if (!rect) rect = gameObject()->GetComponent<ScrollRect>();
    startime = Time::time();
}

void PageView::Update() {
    if (Time::time() - startime < delay || !rect) return;
    int n = 0;
    if (rect->content)
        for (Transform* t : rect->content->children()) n += t->gameObject()->activeSelf() ? 1 : 0;
    // A changed count of active children rebuilds the pages. EndDrag then picks the page nearest
    // to the current position, which also ends a drag in progress.
    if (n != static_cast<int>(pages.size())) {
        if (n > 0) {
            pages.clear();
            // Four pages sit at 0, 1/3, 2/3 and 1. A single page is put at 0, since n - 1 would
            // divide by zero.
            for (int i = 0; i < n; ++i) pages.push_back(n == 1 ? 0.0f : float(i) / float(n - 1));
        }
        EndDrag();
    }
    if (!isDrag && !pages.empty())
        rect->set_horizontalNormalizedPosition(
            ZebLerp(rect->horizontalNormalizedPosition(), targethorizontal, Time::deltaTime() * smooting));
    // Read again after the easing and checked during drags too, so a view outside 0 to 1 is put
    // back to the nearer end.
    float p = rect->horizontalNormalizedPosition();
    if (p > 1) rect->set_horizontalNormalizedPosition(1);
    if (p < 0) rect->set_horizontalNormalizedPosition(0);
}

void PageView::EndDrag() {
    isDrag = false;
    if (pages.empty() || !rect) return;
    targethorizontal = pages[Nearest(pages, rect->horizontalNormalizedPosition())];
}

void ZebScrollRectClick::Awake() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    Vector2 size = rt ? engine::Vector2(rt->rect().width, rt->rect().height) : Vector2(0);
    // Measured once, as half the size to each side of the local origin: a 200 by 100 pad gives
    // -100 to 100 and -50 to 50. This takes the pivot to be at the pad's centre.
    limitBounds[0] = -size.x / 2;
    limitBounds[1] = size.x / 2;
    limitBounds[2] = -size.y / 2;
    limitBounds[3] = size.y / 2;
    if (GameObject* go = GameObject::Find(kCameraPath)) m_camera = go->GetComponent<engine::Camera>();
}

void ZebScrollRectClick::Track(Vector2 screen) {
    Vector3 world(screen.x, screen.y, 0);
    engine::Camera* cam = m_camera ? m_camera.get() : engine::EventCameraOf(*this);
    if (isScreenSpace || !cam) {
        screenPoint = world;
    } else {
        const Vector2 size(float(std::max(0, engine::Screen::width())),
                           float(std::max(0, engine::Screen::height())));
        // The pad's own depth along the view; a pad behind the camera keeps z 0.
        screenPoint = cam->WorldToScreenPoint(transform()->position(), size).value_or(Vector3(0));
        world = cam->ScreenToWorldPoint(Vector3(screen.x, screen.y, screenPoint.z), size);
    }
    contentPoint = transform()->InverseTransformPoint(world);
    // contentPoint keeps the unclamped point, while the handle and the event get the clamped one:
    // on a pad 200 wide, x 130 becomes 100. The event fires on each press or drag step, even when
    // the result is unchanged.
    float x = std::max(limitBounds[0], std::min(limitBounds[1], contentPoint.x));
    float y = std::max(limitBounds[2], std::min(limitBounds[3], contentPoint.y));
    if (content) content->set_anchoredPosition({x, y});
    onValueChanged.Invoke({x, y});
}
