/*
 * Measures and places UI rectangles, either below each root canvas or below one given rectangle. A
 * pass gathers active rectangles parents first, then finishes the x axis before y: sizes are
 * calculated from children up to parents, then controllers run from parents down. Groups collect
 * their children in the horizontal calculation and store per-axis totals, which the later
 * placement steps read, so those steps rely on the calculations having run first. Groups move
 * children through SetChildAlongAxis, while fitters resize their own rectangle. Sizes asked of a
 * child go through LayoutUtility, which settles disagreements between its components by priority.
 */
#include "platform/toolkit/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Graphic.h"

namespace engine {

namespace {

// NaN and infinity become 0, so one bad input cannot spread through sums into totals and
// positions. Negative values pass through.
float Finite0(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// One enabled LayoutElement with ignoreLayout is enough to leave the object out; a disabled one
// has no say.
bool Ignored(const RectTransform* rt) {
    for (auto* le : rt->gameObject()->GetComponents<LayoutElement>())
        if (le->isActiveAndEnabled() && le->ignoreLayout) return true;
    return false;
}

// An enabled behaviour's interface, or null.
template <class I>
std::vector<I*> Enabled(const GameObject& go) {
    std::vector<I*> out;
    for (auto& c : go.components()) {
        // Both casts must succeed: the first finds the interface, the second reaches the Behaviour
        // that carries the enabled state. A component already asked to be destroyed is skipped
        // even while it still sits in the list.
        auto* i = dynamic_cast<I*>(c.get());
        auto* b = dynamic_cast<Behaviour*>(c.get());
        if (i && b && b->isActiveAndEnabled() && !c->IsDestroyRequested()) out.push_back(i);
    }
    return out;
}

enum class Size { Min, Preferred, Flexible };

// The engine's rule: the highest priority with an opinion wins; among
// equals the largest.
float Query(const RectTransform& rect, int axis, Size which, float fallback) {
    // Priority beats size: 20 at priority 1 wins over 50 at priority 0, whereas 30 and 50 both at
    // priority 0 give 50. The fallback remains when no component offers a usable value.
    float best = fallback;
    int bestPriority = -1000000;
    auto consider = [&](float v, int priority) {
        // A negative value means no opinion. Writing the test as !(v >= 0) also rejects NaN, which
        // v < 0 would let through.
        if (!(v >= 0) || !std::isfinite(v)) return;
        if (priority > bestPriority) {
            best = v;
            bestPriority = priority;
        } else if (priority == bestPriority && v > best) {
            best = v;
        }
    };
    for (ILayoutElement* e : Enabled<ILayoutElement>(*rect.gameObject())) {
        float v = which == Size::Min         ? (axis ? e->minHeight() : e->minWidth())
                  : which == Size::Preferred ? (axis ? e->preferredHeight() : e->preferredWidth())
                                             : (axis ? e->flexibleHeight() : e->flexibleWidth());
        consider(v, e->layoutPriority());
    }
    // Graphics offer their natural size (an image's sprite).
    if (which == Size::Preferred)
        for (Graphic* g : rect.gameObject()->GetComponents<Graphic>())
            if (g->isActiveAndEnabled()) consider(axis ? g->preferredHeight() : g->preferredWidth(), 0);
    return best;
}

// Adds a parent before its children, an order RunPass depends on. An inactive object, or a child
// without a RectTransform, cuts off its whole subtree.
void CollectRects(RectTransform* rt, std::vector<RectTransform*>& out) {
    if (!rt->gameObject()->activeSelf()) return;
    out.push_back(rt);
    for (Transform* c : rt->children())
        if (auto* child = dynamic_cast<RectTransform*>(c)) CollectRects(child, out);
}

void RunPass(RectTransform* root) {
    // Gathered once and used for both axes, so a rectangle activated by a controller during the
    // pass is not picked up until a later one.
    std::vector<RectTransform*> order;
    CollectRects(root, order);
    for (int axis = 0; axis < 2; ++axis) {
        // Walking the list backwards reaches children before their parent, so a group sums sizes
        // its children have just calculated.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            for (ILayoutElement* e : Enabled<ILayoutElement>(*(*it)->gameObject()))
                axis ? e->CalculateLayoutInputVertical() : e->CalculateLayoutInputHorizontal();
        // Forwards, a parent has already sized a child when the child's own controllers divide
        // that space. With x complete before y begins, heights may depend on final widths.
        for (RectTransform* rt : order) {
            // Groups before fitters on the same object, as the engine orders them.
            auto controllers = Enabled<ILayoutController>(*rt->gameObject());
            std::stable_partition(controllers.begin(), controllers.end(), [](ILayoutController* c) {
                return dynamic_cast<LayoutGroup*>(c) != nullptr;
            });
            for (ILayoutController* c : controllers) axis ? c->SetLayoutVertical() : c->SetLayoutHorizontal();
        }
    }
}

}  // namespace

float LayoutUtility::GetMinSize(const RectTransform& rect, int axis) {
    return Query(rect, axis, Size::Min, 0);
}
// Never below the minimum: a minimum of 100 with a preferred size of 40 gives 100. Layout code
// that interpolates from minimum to preferred relies on this.
float LayoutUtility::GetPreferredSize(const RectTransform& rect, int axis) {
    return std::max(GetMinSize(rect, axis), Query(rect, axis, Size::Preferred, 0));
}
float LayoutUtility::GetFlexibleSize(const RectTransform& rect, int axis) {
    return Query(rect, axis, Size::Flexible, 0);
}

// Records nothing, since RebuildDirty lays out root canvases whether or not anything was marked.
void LayoutRebuilder::MarkLayoutForRebuild(RectTransform*) {}

void LayoutRebuilder::RebuildDirty() {
    for (Canvas* c : Canvas::SortedCanvases())
        if (c->isRootCanvas())
            if (RectTransform* rt = c->rectTransform()) RunPass(rt);
}

// Null is accepted and does nothing. The pass starts at rect itself, so groups above it do not
// react to a size that changes here.
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
    if (rect && rect->gameObject()) RunPass(rect);
}

// ---- LayoutGroup ----

RectTransform* LayoutGroup::rectTransform() const {
    // Although const, this can change the object: if its transform is not a RectTransform, one is
    // added. Null comes back when there is no game object.
    GameObject* go = gameObject();
    if (!go) return nullptr;
    if (auto* rt = dynamic_cast<RectTransform*>(go->transform())) return rt;
    return go->AddComponent<RectTransform>();
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // This list serves the later steps on both axes, so derived groups call this base version
    // before measuring. A child activated afterwards is not laid out until the list is rebuilt.
    children_.clear();
    RectTransform* rt = rectTransform();
    if (!rt) return;
    for (Transform* t : rt->children()) {
        auto* child = dynamic_cast<RectTransform*>(t);
        if (child && child->gameObject()->activeInHierarchy() && !Ignored(child)) children_.push_back(child);
    }
}

float LayoutGroup::AlignmentOnAxis(int axis) const {
    // Reads the alignment as a cell in a 3 by 3 table, row by row. Value 5 gives column 2 and row
    // 1, hence 1.0 on x (right) and 0.5 on y (middle).
    int a = static_cast<int>(childAlignment);
    return axis == 0 ? (a % 3) * 0.5f : (a / 3) * 0.5f;
}

float LayoutGroup::GetStartOffset(int axis, float requiredSpaceWithoutPadding) const {
    // Distance from the left or top edge to the content. With width 200, padding 10 on both sides,
    // content 100 and centre alignment: 10 + (200 - 120) * 0.5 = 50. Content that does not fit
    // makes the difference negative, so it overflows according to the alignment.
    float required = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal() : padding.vertical());
    Rect r = rectTransform()->rect();
    float available = axis == 0 ? r.width : r.height;
    return (axis == 0 ? padding.left : padding.top) + (available - required) * AlignmentOnAxis(axis);
}

void LayoutGroup::SetTotals(int axis, float min, float preferred, float flexible) {
    totalMin_[axis] = Finite0(min);
    totalPreferred_[axis] = Finite0(preferred);
    totalFlexible_[axis] = Finite0(flexible);
}

// Takes pos as a distance from the parent's left or top edge. A negative or non-finite size keeps
// the child's present size. Setters are called only for values that differ.
void LayoutGroup::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    if (!child) return;
    pos = Finite0(pos);
    Vector2 amin = child->anchorMin(), amax = child->anchorMax();
    // Both anchors meet on the left or top edge, so sizeDelta on this axis becomes the actual size
    // instead of a difference from the parent's.
    amin[axis] = amax[axis] = axis == 0 ? 0.0f : 1.0f;
    if (amin != child->anchorMin()) child->set_anchorMin(amin);
    if (amax != child->anchorMax()) child->set_anchorMax(amax);
    Vector2 sd = child->sizeDelta();
    if (size >= 0 && std::isfinite(size) && sd[axis] != size) {
        sd[axis] = size;
        child->set_sizeDelta(sd);
    }
    float s = child->sizeDelta()[axis];
    Vector2 ap = child->anchoredPosition();
    // Converts an edge distance to a pivot position; y is negated because it points up from the
    // top anchor. With pos 10, size 40 and pivot 0.5, x becomes 30 and y becomes -30.
    float want = axis == 0 ? pos + s * child->pivot().x : -pos - s * (1 - child->pivot().y);
    if (ap[axis] != want) {
        ap[axis] = want;
        child->set_anchoredPosition(ap);
    }
}

// ---- horizontal and vertical ----

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    // Children must be collected before they are measured. On x a vertical group takes its widest
    // child rather than a sum.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

void HorizontalOrVerticalLayoutGroup::ChildSizes(RectTransform* child, int axis, bool control, bool expand,
                                                 float& min, float& pref, float& flex) const {
    if (!control) {
        // An uncontrolled child has one fixed size, so minimum and preferred agree. sizeDelta is
        // that size once the anchors meet on this axis, as SetChildAlongAxis leaves them.
        min = pref = std::max(0.0f, child->sizeDelta()[axis]);
        flex = 0;
    } else {
        min = LayoutUtility::GetMinSize(*child, axis);
        pref = LayoutUtility::GetPreferredSize(*child, axis);
        flex = LayoutUtility::GetFlexibleSize(*child, axis);
    }
    // Applies to uncontrolled children too: their cell takes a share of the spare room while they
    // keep their own size within it.
    if (expand) flex = std::max(flex, 1.0f);
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool isVertical) {
    float combinedPadding = axis == 0 ? padding.horizontal() : padding.vertical();
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float gap = std::max(0.0f, Finite0(spacing));
    float totalMin = combinedPadding, totalPref = combinedPadding, totalFlex = 0;
    // True on the axis across the stacking direction: x for a vertical group, y for a horizontal
    // one. There the children overlap in extent, so the largest counts; otherwise they add up.
    bool alongOtherAxis = isVertical ^ (axis == 1);
    for (RectTransform* child : children_) {
        float min, pref, flex;
        ChildSizes(child, axis, control, expand, min, pref, flex);
        if (alongOtherAxis) {
            totalMin = std::max(min + combinedPadding, totalMin);
            totalPref = std::max(pref + combinedPadding, totalPref);
            totalFlex = std::max(flex, totalFlex);
        } else {
            totalMin += min + gap;
            totalPref += pref + gap;
            totalFlex += flex;
        }
    }
    // The loop added a gap after each child, including the last. Three children of 20 with gap 5
    // reach 75, then 70 here, plus padding. An empty group added none, so nothing is removed.
    if (!alongOtherAxis && !children_.empty()) {
        totalMin -= gap;
        totalPref -= gap;
    }
    SetTotals(axis, totalMin, std::max(totalMin, totalPref), totalFlex);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool isVertical) {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    Rect r = rt->rect();
    float size = std::max(0.0f, axis == 0 ? r.width : r.height);
    bool control = axis == 0 ? childControlWidth : childControlHeight;
    bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    float gap = std::max(0.0f, Finite0(spacing));
    float alignment = AlignmentOnAxis(axis);
    bool alongOtherAxis = isVertical ^ (axis == 1);
    // A copy, so reversing leaves children_ in hierarchy order for the next axis.
    std::vector<RectTransform*> list = children_;
    if (reverseArrangement) std::reverse(list.begin(), list.end());
    if (alongOtherAxis) {
        float inner = size - (axis == 0 ? padding.horizontal() : padding.vertical());
        for (RectTransform* child : list) {
            float min, pref, flex;
            ChildSizes(child, axis, control, expand, min, pref, flex);
            // With size 200, inner 180, minimum 20 and preferred 60, a child gets 60, or 180 if it
            // is flexible. The inner max keeps the upper bound from dropping below the lower,
            // which std::clamp requires.
            float required = std::clamp(inner, min, std::max(min, flex > 0 ? size : pref));
            float start = GetStartOffset(axis, required);
            if (control) {
                SetChildAlongAxis(child, axis, start, required);
            } else {
                float offsetInCell = (required - child->sizeDelta()[axis]) * alignment;
                SetChildAlongAxis(child, axis, start + offsetInCell);
            }
        }
        return;
    }
    float pos = axis == 0 ? padding.left : padding.top;
    float flexMultiplier = 0;
    // The totals must come from this axis's calculation in the same pass; stale ones would
    // misjudge the spare room.
    float surplus = size - totalPreferred_[axis];
    if (surplus > 0) {
        // With nobody to absorb the surplus, the whole row is shifted by the alignment. Padding is
        // subtracted because GetStartOffset adds it again.
        if (totalFlexible_[axis] == 0)
            pos = GetStartOffset(
                axis, totalPreferred_[axis] - (axis == 0 ? padding.horizontal() : padding.vertical()));
        else
            flexMultiplier = surplus / totalFlexible_[axis];
    }
    // How far children grow from minimum towards preferred: size 100 between totals 60 and 140
    // gives 0.5. Equal totals would divide by zero, and 0 serves there because each child's two
    // sizes are then equal too.
    float lerp = 0;
    if (totalMin_[axis] != totalPreferred_[axis])
        lerp = std::clamp((size - totalMin_[axis]) / (totalPreferred_[axis] - totalMin_[axis]), 0.0f, 1.0f);
    for (RectTransform* child : list) {
        float min, pref, flex;
        ChildSizes(child, axis, control, expand, min, pref, flex);
        // Size 300 with preferred total 200 and flexible total 2 gives a multiplier of 50, so a
        // child of flex 1 gets its preferred size plus 50.
        float childSize = min + (pref - min) * lerp + flex * flexMultiplier;
        if (control) {
            SetChildAlongAxis(child, axis, pos, childSize);
        } else {
            float offsetInCell = (childSize - child->sizeDelta()[axis]) * alignment;
            SetChildAlongAxis(child, axis, pos + offsetInCell);
        }
        // Advances by the cell, not the child's own size, so an uncontrolled child smaller than
        // its cell does not pull the next one closer.
        pos += childSize + gap;
    }
}

// ---- grid ----

Vector2 GridLayoutGroup::Cell() const {
    return glm::max(FiniteOr0(cellSize), Vector2(0));
}
Vector2 GridLayoutGroup::Gap() const {
    return glm::max(FiniteOr0(spacing), Vector2(0));
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    int n = static_cast<int>(children_.size());
    int minColumns = 1, preferredColumns = 1;
    if (constraint == Constraint::FixedColumnCount) {
        minColumns = preferredColumns = Count();
    } else if (constraint == Constraint::FixedRowCount) {
        // The small subtraction keeps a rounding error in an exact division from adding a column:
        // 9 children in 3 rows give 3, while 10 still give 4.
        minColumns = preferredColumns = std::max(1, static_cast<int>(std::ceil(n / float(Count()) - 0.001f)));
    } else {
        // Prefers a roughly square grid: 10 children ask for 4 columns. The minimum stays at one
        // column.
        preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(float(n)))));
    }
    Vector2 cell = Cell(), gap = Gap();
    // Each column brings a gap and the last one's is taken back: three cells of 50 with gap 10
    // need 170 plus padding. An empty grid bypasses this, as it has no gap to take back.
    auto width = [&](int cols) { return padding.horizontal() + (cell.x + gap.x) * cols - gap.x; };
    float min = n == 0 ? padding.horizontal() : width(minColumns);
    float pref = n == 0 ? padding.horizontal() : width(preferredColumns);
    SetTotals(0, min, std::max(min, pref), -1);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    int n = static_cast<int>(children_.size());
    Vector2 cell = Cell(), gap = Gap();
    int rows = 1;
    if (constraint == Constraint::FixedColumnCount) {
        rows = static_cast<int>(std::ceil(n / float(Count()) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        rows = Count();
    } else {
        // Needs the width settled by the horizontal step, since it decides how many columns fit
        // and therefore the height.
        float width = rectTransform()->rect().width;
        // Adding one gap makes up for the last column having none: width 320, cell 100 and gap 10
        // give 330 / 110 = 3 columns without padding. A zero pitch would divide by zero, so all
        // children go in one row.
        int cols = (cell.x + gap.x) > 0
                       ? std::max(1, static_cast<int>(std::floor(
                                         (width - padding.horizontal() + gap.x + 0.001f) / (cell.x + gap.x))))
                       : std::max(1, n);
        rows = static_cast<int>(std::ceil(n / float(cols)));
    }
    float h = n == 0 ? padding.vertical() : padding.vertical() + (cell.y + gap.y) * rows - gap.y;
    SetTotals(1, h, h, -1);
}

void GridLayoutGroup::SetCellsAlongAxis(int axis) {
    int n = static_cast<int>(children_.size());
    Vector2 cell = Cell(), gap = Gap();
    // Sizes first (the engine sets both sizes in the horizontal step).
    if (axis == 0) {
        for (RectTransform* child : children_) {
            Vector2 amin(0, 1);
            if (child->anchorMin() != amin) child->set_anchorMin(amin);
            if (child->anchorMax() != amin) child->set_anchorMax(amin);
            if (child->sizeDelta() != cell) child->set_sizeDelta(cell);
        }
        return;
    }
    // From here n is at least 1, which the clamps below need for a valid upper bound.
    if (n == 0) return;
    // Both axes are placed in this vertical step, because the cell counts may depend on the final
    // width and height together.
    Rect r = rectTransform()->rect();
    float width = std::max(0.0f, r.width), height = std::max(0.0f, r.height);
    int cellCountX = 1, cellCountY = 1;
    if (constraint == Constraint::FixedColumnCount) {
        cellCountX = Count();
        cellCountY = std::max(1, static_cast<int>(std::ceil(n / float(cellCountX) - 0.001f)));
    } else if (constraint == Constraint::FixedRowCount) {
        cellCountY = Count();
        cellCountX = std::max(1, static_cast<int>(std::ceil(n / float(cellCountY) - 0.001f)));
    } else {
        cellCountX =
            (cell.x + gap.x) > 0
                ? std::max(1, static_cast<int>(std::floor((width - padding.horizontal() + gap.x + 0.001f) /
                                                          (cell.x + gap.x))))
                : n;
        cellCountY =
            (cell.y + gap.y) > 0
                ? std::max(1, static_cast<int>(std::floor((height - padding.vertical() + gap.y + 0.001f) /
                                                          (cell.y + gap.y))))
                : n;
    }
    // The remainder selects left or right and the quotient top or bottom, so value 3 mirrors both
    // axes.
    int cornerX = static_cast<int>(startCorner) % 2, cornerY = static_cast<int>(startCorner) / 2;
    int cellsPerMainAxis, actualX, actualY;
    if (startAxis == Axis::Horizontal) {
        cellsPerMainAxis = cellCountX;
        // Alignment uses the cells occupied, not those that would fit: 2 children where 5 columns
        // fit count as 2 wide and 1 high, so they are centred as a pair.
        actualX = std::clamp(cellCountX, 1, n);
        actualY = std::clamp(cellCountY, 1, static_cast<int>(std::ceil(n / float(cellsPerMainAxis))));
    } else {
        cellsPerMainAxis = cellCountY;
        actualY = std::clamp(cellCountY, 1, n);
        actualX = std::clamp(cellCountX, 1, static_cast<int>(std::ceil(n / float(cellsPerMainAxis))));
    }
    Vector2 required(actualX * cell.x + (actualX - 1) * gap.x, actualY * cell.y + (actualY - 1) * gap.y);
    Vector2 start(GetStartOffset(0, required.x), GetStartOffset(1, required.y));
    for (int i = 0; i < n; ++i) {
        int posX, posY;
        if (startAxis == Axis::Horizontal) {
            // With 3 cells per row, child 5 lands in column 2, row 1. Mirroring below then turns
            // column 2 of 3 into column 0.
            posX = i % cellsPerMainAxis;
            posY = i / cellsPerMainAxis;
        } else {
            posX = i / cellsPerMainAxis;
            posY = i % cellsPerMainAxis;
        }
        if (cornerX == 1) posX = actualX - 1 - posX;
        if (cornerY == 1) posY = actualY - 1 - posY;
        SetChildAlongAxis(children_[i], 0, start.x + (cell.x + gap.x) * posX, cell.x);
        SetChildAlongAxis(children_[i], 1, start.y + (cell.y + gap.y) * posY, cell.y);
    }
}

// ---- fitters ----

void ContentSizeFitter::Fit(int axis) {
    FitMode mode = axis == 0 ? horizontalFit : verticalFit;
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (mode == FitMode::Unconstrained || !rt) return;
    float size = mode == FitMode::MinSize ? LayoutUtility::GetMinSize(*rt, axis)
                                          : LayoutUtility::GetPreferredSize(*rt, axis);
    // Compares the resolved rectangle, not sizeDelta, which differs from the size when anchors are
    // apart.
    Rect r = rt->rect();
    if ((axis == 0 ? r.width : r.height) != size)
        rt->SetSizeWithCurrentAnchors(
            axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

void AspectRatioFitter::SetLayoutHorizontal() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt) return;
    // Zero, negative and NaN ratios become 0.001, so the divisions by aspect stay finite for
    // finite sizes.
    float aspect = (std::isfinite(aspectRatio) && aspectRatio > 0.001f) ? aspectRatio : 0.001f;
    if (aspectMode == AspectMode::HeightControlsWidth) {
        float w = rt->rect().height * aspect;
        if (rt->rect().width != w) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, w);
    } else if (aspectMode == AspectMode::FitInParent || aspectMode == AspectMode::EnvelopeParent) {
        Rect p = rt->ParentRect();
        Vector2 parent(std::max(0.0f, p.width), std::max(0.0f, p.height));
        // Tries the parent's full width first. In a 200 by 100 parent with aspect 1 that is 200 by
        // 200: too tall to fit, so FitInParent switches to 100 by 100, while EnvelopeParent keeps
        // it because it covers the parent.
        Vector2 size(parent.x, parent.x / aspect);
        bool byHeight = aspectMode == AspectMode::FitInParent ? size.y > parent.y : size.y < parent.y;
        if (byHeight) size = Vector2(parent.y * aspect, parent.y);
        if (rt->anchorMin() != Vector2(0)) rt->set_anchorMin(Vector2(0));
        if (rt->anchorMax() != Vector2(1)) rt->set_anchorMax(Vector2(1));
        if (rt->anchoredPosition() != Vector2(0)) rt->set_anchoredPosition(Vector2(0));
        // With anchors stretched over the parent, sizeDelta is the difference from it: 100 by 100
        // in 200 by 100 gives -100 and 0. This sets both axes, so the vertical step has nothing
        // left to do in these modes.
        Vector2 sd = size - parent;
        if (rt->sizeDelta() != sd) rt->set_sizeDelta(sd);
    }
}

void AspectRatioFitter::SetLayoutVertical() {
    auto* rt = dynamic_cast<RectTransform*>(transform());
    if (!rt || aspectMode != AspectMode::WidthControlsHeight) return;
    float aspect = (std::isfinite(aspectRatio) && aspectRatio > 0.001f) ? aspectRatio : 0.001f;
    // Waits for the vertical step so that it reads the width settled on x: width 300 with aspect
    // 1.5 gives height 200.
    float h = rt->rect().width / aspect;
    if (rt->rect().height != h) rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, h);
}

}  // namespace engine
