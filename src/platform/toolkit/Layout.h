#pragma once
// Layout: groups that place their children (vertical, horizontal, grid)
// and fitters that size an object (to its content, to an aspect ratio).
//
// A layout pass runs over every canvas before render (and on demand with
// LayoutRebuilder::ForceRebuildLayoutImmediate), the engine's way: sizes
// are measured children first and set parents first, widths before heights.
// Values that did not change are not written, so a settled layout costs one
// walk. Children with a LayoutElement that ignores layout, and inactive
// ones, take no part.
//
// Bad values are clamped, not refused: negative cell sizes, spacing that
// would fold cells onto each other and constraint counts below 1 act as 0,
// 0 and 1; a group with no children measures as its padding.
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/render/TextAnchor.h"
#include "platform/toolkit/RectTransform.h"

namespace engine {

// Sizes an element offers a layout; -1 means "no opinion" for LayoutElement.
struct ILayoutElement {
    virtual ~ILayoutElement() = default;
    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float minWidth() const { return 0; }
    virtual float preferredWidth() const { return 0; }
    virtual float flexibleWidth() const { return 0; }
    virtual float minHeight() const { return 0; }
    virtual float preferredHeight() const { return 0; }
    virtual float flexibleHeight() const { return 0; }
    virtual int layoutPriority() const { return 0; }
};

struct ILayoutController {
    virtual ~ILayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
};

// Overrides an object's layout sizes; -1 leaves a size to the others.
class LayoutElement : public Behaviour, public ILayoutElement {
  public:
    const char* TypeName() const override { return "LayoutElement"; }
    bool ignoreLayout = false;
    float minWidthValue = -1, minHeightValue = -1;
    float preferredWidthValue = -1, preferredHeightValue = -1;
    float flexibleWidthValue = -1, flexibleHeightValue = -1;
    int priority = 1;
    float minWidth() const override { return minWidthValue; }
    float preferredWidth() const override { return preferredWidthValue; }
    float flexibleWidth() const override { return flexibleWidthValue; }
    float minHeight() const override { return minHeightValue; }
    float preferredHeight() const override { return preferredHeightValue; }
    float flexibleHeight() const override { return flexibleHeightValue; }
    int layoutPriority() const override { return priority; }
};

struct RectOffset {
    int left = 0, right = 0, top = 0, bottom = 0;
    int horizontal() const { return left + right; }
    int vertical() const { return top + bottom; }
};

class LayoutGroup : public Behaviour, public ILayoutElement, public ILayoutController {
  public:
    RectOffset padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    float minWidth() const override { return totalMin_[0]; }
    float preferredWidth() const override { return totalPreferred_[0]; }
    float flexibleWidth() const override { return totalFlexible_[0]; }
    float minHeight() const override { return totalMin_[1]; }
    float preferredHeight() const override { return totalPreferred_[1]; }
    float flexibleHeight() const override { return totalFlexible_[1]; }
    void CalculateLayoutInputHorizontal() override;

    RectTransform* rectTransform() const;
    void Awake() override { rectTransform(); }
    // The children it lays out, in sibling order.
    const std::vector<RectTransform*>& rectChildren() const { return children_; }

  protected:
    float GetStartOffset(int axis, float requiredSpaceWithoutPadding) const;
    float AlignmentOnAxis(int axis) const;
    void SetTotals(int axis, float min, float preferred, float flexible);
    // Anchors the child at the top left and places (and sizes) it on an axis.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size = -1);

    std::vector<RectTransform*> children_;
    Vector2 totalMin_{0, 0}, totalPreferred_{0, 0}, totalFlexible_{0, 0};
};

class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
  public:
    float spacing = 0;
    bool childForceExpandWidth = true, childForceExpandHeight = true;
    bool childControlWidth = true, childControlHeight = true;
    bool reverseArrangement = false;

  protected:
    void CalcAlongAxis(int axis, bool isVertical);
    void SetChildrenAlongAxis(int axis, bool isVertical);

  private:
    void ChildSizes(RectTransform* child, int axis, bool control, bool expand, float& min, float& pref,
                    float& flex) const;
};

class HorizontalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    const char* TypeName() const override { return "HorizontalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
};

class VerticalLayoutGroup : public HorizontalOrVerticalLayoutGroup {
  public:
    const char* TypeName() const override { return "VerticalLayoutGroup"; }
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
};

class GridLayoutGroup : public LayoutGroup {
  public:
    enum class Corner { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };
    enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };

    const char* TypeName() const override { return "GridLayoutGroup"; }
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Vector2 cellSize{100, 100};
    Vector2 spacing{0, 0};
    Constraint constraint = Constraint::Flexible;
    int constraintCount = 2;

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    void SetLayoutHorizontal() override { SetCellsAlongAxis(0); }
    void SetLayoutVertical() override { SetCellsAlongAxis(1); }

  private:
    Vector2 Cell() const;
    Vector2 Gap() const;
    int Count() const { return constraintCount < 1 ? 1 : constraintCount; }
    void SetCellsAlongAxis(int axis);
};

class ContentSizeFitter : public Behaviour, public ILayoutController {
  public:
    enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
    const char* TypeName() const override { return "ContentSizeFitter"; }
    FitMode horizontalFit = FitMode::Unconstrained;
    FitMode verticalFit = FitMode::Unconstrained;
    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }

  private:
    void Fit(int axis);
};

class AspectRatioFitter : public Behaviour, public ILayoutController {
  public:
    enum class AspectMode {
        None = 0,
        WidthControlsHeight = 1,
        HeightControlsWidth = 2,
        FitInParent = 3,
        EnvelopeParent = 4
    };
    const char* TypeName() const override { return "AspectRatioFitter"; }
    AspectMode aspectMode = AspectMode::None;
    // Width over height; kept above zero.
    float aspectRatio = 1;
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;
};

namespace LayoutUtility {
float GetMinSize(const RectTransform& rect, int axis);
float GetPreferredSize(const RectTransform& rect, int axis);
float GetFlexibleSize(const RectTransform& rect, int axis);
}  // namespace LayoutUtility

class LayoutRebuilder {
  public:
    // Kept for callers that mark a change: the next pass picks it up.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // The pass over every canvas.
    static void RebuildDirty();
    // Lays the rectangle's subtree out now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

}  // namespace engine
