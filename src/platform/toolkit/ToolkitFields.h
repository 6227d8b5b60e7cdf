/*
 * Describes each component's fields as a list of calls on a visitor, so one list serves several
 * readers and no component object is needed to walk it. An entry gives the public name, then
 * either a pointer to the member or a getter and setter pair, then the description. A setter pair
 * marks a field whose writes must pass through code that clamps, checks or notifies; a lone member
 * pointer gives direct access. A specialization lists only what its own class adds, and fields of
 * a base stay in the base's list, joined by the Base link made at registration. The quoted names
 * are what prefabs and scripts refer to, so a member can be renamed freely but a quoted name
 * cannot.
 */
#pragma once
// The serializable fields of the toolkit's components, listed once: the type
// registry (prefabs, Instantiate) and the script binder both read them
// (TypeRegistry's SharedFields). Each script-visible entry keeps its one line
// of description here.
#include "platform/core/TypeRegistry.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Layout.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"

namespace engine {

// All five go through setters, so no write from a prefab or a script bypasses RectTransform's own
// handling of a change.
template <>
struct SharedFields<RectTransform> {
    template <class V>
    static void Visit(V&& visit) {
        visit("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin,
              "Lower left anchor, as a fraction of the parent's rectangle");
        visit("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax,
              "Upper right anchor, as a fraction of the parent's rectangle");
        visit("pivot", &RectTransform::pivot, &RectTransform::set_pivot,
              "The point it rotates and scales around, as a fraction of its own rectangle");
        // Added to the span of the anchors, so it is the plain size only when the anchors
        // coincide. With anchors at 0 and 1 across a parent 200 wide, the span is 200 and a
        // sizeDelta of -20 gives a width of 180.
        visit("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta,
              "Size beyond the anchors' span; NaN or infinite parts read as 0");
        visit("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition,
              "The pivot's offset from the anchors' reference point");
    }
};

// sortingOrder is the one entry with a setter. On a nested canvas it counts only while
// overrideSorting is on; otherwise the parent's order is used.
template <>
struct SharedFields<Canvas> {
    template <class V>
    static void Visit(V&& visit) {
        visit("renderMode", &Canvas::renderMode,
              "Screen-space overlay, screen space through a camera, or world space");
        visit("overrideSorting", &Canvas::overrideSorting,
              "Whether a nested canvas uses its own sortingOrder instead of its parent's");
        visit("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder,
              "Higher draws above and takes pointers first");
    }
};

// uiScaleMode decides which of the others matter: scaleFactor belongs to constant pixel size,
// while the reference resolution and the match settings belong to scaling with the screen.
template <>
struct SharedFields<CanvasScaler> {
    template <class V>
    static void Visit(V&& visit) {
        visit("uiScaleMode", &CanvasScaler::uiScaleMode,
              "Constant pixel size, scale with screen size, or constant physical size");
        visit("scaleFactor", &CanvasScaler::scaleFactor, "Scale of the canvas in constant pixel size mode");
        visit("referenceResolution", &CanvasScaler::referenceResolution,
              "The screen size the interface was laid out for, in pixels");
        visit("screenMatchMode", &CanvasScaler::screenMatchMode,
              "How the canvas scales when the screen's aspect differs from the reference");
        // The blend is between the logarithms of the two ratios. For a reference of 800x600 on a
        // 1600x600 screen the width ratio is 2 and the height ratio 1; at 0.5 the scale is the
        // square root of 2, about 1.41, where a linear blend would give 1.5.
        visit("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
              "0 width, 1 height, a log blend between");
    }
};

// Only alpha needs a setter, for its clamp: writing 1.5 leaves 1. The three flags act on what lies
// below the group, not just on the object that holds it.
template <>
struct SharedFields<CanvasGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha, "Clamped to 0..1");
        visit("interactable", &CanvasGroup::interactable, "Whether the widgets below accept input");
        visit("blocksRaycasts", &CanvasGroup::blocksRaycasts, "Whether the graphics below catch pointers");
        visit("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, "Whether groups above it are ignored");
    }
};

// Image, RawImage and Text are registered with Graphic as their base, so these two entries serve
// them too and must not be repeated in their lists.
template <>
struct SharedFields<Graphic> {
    template <class V>
    static void Visit(V&& visit) {
        visit("color", &Graphic::color, "Tint multiplied into what it draws");
        visit("raycastTarget", &Graphic::raycastTarget, "Whether it catches pointers");
    }
};

// Colour is in Graphic's list. fillAmount is the only entry with a setter; the enum and integer
// entries are stored as written.
template <>
struct SharedFields<Image> {
    template <class V>
    static void Visit(V&& visit) {
        visit("sprite", &Image::sprite, "The picture it draws, nil for a plain rectangle of its colour");
        visit("type", &Image::type, "An ImageType value");
        visit("fillMethod", &Image::fillMethod, "An ImageFillMethod value");
        visit("fillAmount", &Image::fillAmount, &Image::set_fillAmount, "Clamped to 0..1");
        // The number is read according to fillMethod, so changing the method can change what a
        // stored origin means: 1 is the right edge for a horizontal fill, the top for a vertical
        // one and the right for a radial one.
        visit("fillOrigin", &Image::fillOrigin,
              "Fill start: horizontal 0 left, 1 right; vertical 0 bottom, 1 top; radial 0 bottom, 1 right, 2 "
              "top, 3 left");
        visit("fillClockwise", &Image::fillClockwise, "Whether radial fills run clockwise");
        visit("preserveAspect", &Image::preserveAspect,
              "Whether the picture keeps its aspect ratio inside the rectangle");
    }
};

// uvRect is in fractions of the texture, not pixels: a rectangle from 0 to 0.5 across and 0 to 1
// up covers half of the texture's width, whatever its size.
template <>
struct SharedFields<RawImage> {
    template <class V>
    static void Visit(V&& visit) {
        visit("texture", &RawImage::texture, "The texture it draws");
        visit("uvRect", &RawImage::uvRect, "The part of the texture drawn, in 0..1 texture coordinates");
    }
};

// The order of the parts follows the vector's x, y, z and w: x is left, y bottom, z right and w
// top. It is not the top, right, bottom, left order known from style sheets.
template <>
struct SharedFields<RectMask2D> {
    template <class V>
    static void Visit(V&& visit) {
        visit("padding", &RectMask2D::padding, "Vector4 insets: left, bottom, right, top");
    }
};

template <>
struct SharedFields<EventSystem> {
    template <class V>
    static void Visit(V&& visit) {
        visit("pixelDragThreshold", &EventSystem::pixelDragThreshold,
              "Pixels a pointer moves before a press becomes a drag");
        visit("sendNavigationEvents", &EventSystem::sendNavigationEvents,
              "Whether keys move the selection between widgets");
    }
};

// Shared by Button, Toggle, Slider, Scrollbar, Dropdown and InputField through their Base link.
// This interactable is the widget's own switch; CanvasGroup has a separate one of the same name
// for everything below it.
template <>
struct SharedFields<Selectable> {
    template <class V>
    static void Visit(V&& visit) {
        visit("interactable", &Selectable::interactable, &Selectable::set_interactable,
              "Whether it accepts input");
        visit("targetGraphic", &Selectable::targetGraphic, "The graphic its state colours tint");
    }
};

// isOn is written through set_isOn, so any reader of this list that changes it can run
// onValueChanged listeners. The graphic here shows the on state and is separate from the inherited
// targetGraphic, which takes the state colours.
template <>
struct SharedFields<Toggle> {
    template <class V>
    static void Visit(V&& visit) {
        visit("isOn", &Toggle::isOn, &Toggle::set_isOn,
              "Whether it is on; setting it raises onValueChanged when it changes");
        visit("graphic", &Toggle::graphic, "Graphic shown while it is on");
    }
};

template <>
struct SharedFields<ToggleGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("allowSwitchOff", &ToggleGroup::allowSwitchOff, "Whether every toggle of the group may be off");
    }
};

// The range and the whole-number rule stand before value, because set_value clamps against the
// range in force at that moment. A visitor that writes in list order then gets the right result:
// with a range of 0 to 100, a value of 40 stays 40, but written first against a range of 0 to 1 it
// would be cut to 1.
template <>
struct SharedFields<Slider> {
    template <class V>
    static void Visit(V&& visit) {
        visit("minValue", &Slider::minValue, &Slider::set_minValue, "Value at the start");
        visit("maxValue", &Slider::maxValue, &Slider::set_maxValue, "Value at the end");
        visit("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers,
              "Whether the value snaps to whole numbers");
        visit("value", &Slider::value, &Slider::set_value, "Clamped; NaN is ignored");
        visit("direction", &Slider::direction, "Which way the value grows");
        visit("fillRect", &Slider::fillRect, "Rectangle stretched to show the value");
        visit("handleRect", &Slider::handleRect, "The handle's rectangle");
    }
};

// Unlike Slider, there is no range to set: value is always a position from 0 to 1.
template <>
struct SharedFields<Scrollbar> {
    template <class V>
    static void Visit(V&& visit) {
        visit("value", &Scrollbar::value, &Scrollbar::set_value, "Position 0..1");
        // Relative to the bar's length, so a size of 0.2 on a bar 300 pixels long makes a handle
        // of 60.
        visit("size", &Scrollbar::size, &Scrollbar::set_size, "Handle size as a fraction of the bar, 0..1");
        visit("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::set_numberOfSteps,
              "Number of distinct positions; 0 for a continuous bar");
        visit("direction", &Scrollbar::direction, "Which way the value grows");
        visit("handleRect", &Scrollbar::handleRect, "The handle's rectangle");
    }
};

// Every entry is a plain member, so values are stored unchecked. elasticity matters only for the
// Elastic movement type, and decelerationRate only while inertia is on.
template <>
struct SharedFields<ScrollRect> {
    template <class V>
    static void Visit(V&& visit) {
        visit("content", &ScrollRect::content, "The rectangle that scrolls");
        visit("viewport", &ScrollRect::viewport, "Its own rectangle when nil");
        visit("horizontal", &ScrollRect::horizontal, "Whether it scrolls sideways");
        visit("vertical", &ScrollRect::vertical, "Whether it scrolls up and down");
        visit("movementType", &ScrollRect::movementType,
              "What happens past the edges: Unrestricted, Elastic or Clamped");
        visit("elasticity", &ScrollRect::elasticity, "Seconds an elastic overshoot takes to spring back");
        visit("inertia", &ScrollRect::inertia, "Whether the content keeps moving after a drag");
        // A fraction kept, not lost, so a higher value glides longer. At 0.1, a speed of 1000
        // falls to 100 after one second and to 10 after two; at 1 it would not slow down.
        visit("decelerationRate", &ScrollRect::decelerationRate,
              "Fraction of the speed kept per second of inertia (0..1)");
        visit("scrollSensitivity", &ScrollRect::scrollSensitivity, "Pixels moved per wheel step");
        visit("horizontalScrollbar", &ScrollRect::horizontalScrollbar,
              "Scrollbar tied to the horizontal position, nil for none");
        visit("verticalScrollbar", &ScrollRect::verticalScrollbar,
              "Scrollbar tied to the vertical position, nil for none");
    }
};

// The public names differ from the members, which end in Value or, for layoutPriority, are
// shortened. The bare names are those of layout methods, such as the preferredWidth() that Text
// overrides, so the data members need others.
template <>
struct SharedFields<LayoutElement> {
    template <class V>
    static void Visit(V&& visit) {
        visit("ignoreLayout", &LayoutElement::ignoreLayout,
              "Whether layout groups leave this rectangle alone");
        // -1 means not set, here and in the five size entries that follow. 0 is a real value: it
        // asks for no size at all and does not fall back to the content.
        visit("minWidth", &LayoutElement::minWidthValue,
              "Smallest width it is given; -1 leaves it to the content");
        visit("minHeight", &LayoutElement::minHeightValue,
              "Smallest height it is given; -1 leaves it to the content");
        visit("preferredWidth", &LayoutElement::preferredWidthValue,
              "Width it asks for; -1 leaves it to the content");
        visit("preferredHeight", &LayoutElement::preferredHeightValue,
              "Height it asks for; -1 leaves it to the content");
        // A weight and not a size: if two children have 1 and 3 and 80 pixels are spare, they take
        // 20 and 60.
        visit("flexibleWidth", &LayoutElement::flexibleWidthValue, "Share of spare width it takes; -1 none");
        visit("flexibleHeight", &LayoutElement::flexibleHeightValue,
              "Share of spare height it takes; -1 none");
        // Text reports a layoutPriority of 0, so an element with priority 1 on the same object
        // overrides the preferred size the text measures for itself.
        visit("layoutPriority", &LayoutElement::priority,
              "Higher wins over other layout sources on the same object");
    }
};

// Base list for the row, column and grid groups, which is why childAlignment is missing from
// theirs.
template <>
struct SharedFields<LayoutGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("childAlignment", &LayoutGroup::childAlignment,
              "Where the children sit when they do not fill it");
    }
};

// The only field list for both HorizontalLayoutGroup and VerticalLayoutGroup, so a change here
// affects rows and columns alike.
template <>
struct SharedFields<HorizontalOrVerticalLayoutGroup> {
    template <class V>
    static void Visit(V&& visit) {
        // Counted between children only, not at the ends: three children of width 50 with a
        // spacing of 10 take 150 plus 2 gaps, 170 in all.
        visit("spacing", &HorizontalOrVerticalLayoutGroup::spacing, "Gap between neighbouring children");
        visit("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth,
              "Whether children share the spare width");
        visit("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight,
              "Whether children share the spare height");
        visit("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth,
              "Whether the group sets its children's widths");
        visit("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight,
              "Whether the group sets its children's heights");
        visit("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement,
              "Whether children are placed last first");
    }
};

// These are plain members, so the limits named in the descriptions apply when the grid uses a
// value, not when it is written: a script that stores a negative cell size reads the same number
// back.
template <>
struct SharedFields<GridLayoutGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("startCorner", &GridLayoutGroup::startCorner, "Corner the first cell is placed in");
        visit("startAxis", &GridLayoutGroup::startAxis, "Whether cells fill rows or columns first");
        visit("cellSize", &GridLayoutGroup::cellSize, "Negative parts act as 0");
        // Has a part for each axis, unlike the single gap of the same name in the row and column
        // groups.
        visit("spacing", &GridLayoutGroup::spacing, "Negative parts act as 0");
        visit("constraint", &GridLayoutGroup::constraint,
              "Flexible, a fixed column count or a fixed row count");
        // Used only with a fixed column or row count. With 3 fixed columns, 7 children fill rows
        // of 3, 3 and 1.
        visit("constraintCount", &GridLayoutGroup::constraintCount, "Below 1 acts as 1");
    }
};

template <>
struct SharedFields<AspectRatioFitter> {
    template <class V>
    static void Visit(V&& visit) {
        visit("aspectMode", &AspectRatioFitter::aspectMode, "How the rectangle is sized to keep aspectRatio");
        visit("aspectRatio", &AspectRatioFitter::aspectRatio, "Kept above 0");
    }
};

// text, fontSize and lineSpacing are private in Text and so need their accessor pairs; the rest
// are public members.
template <>
struct SharedFields<Text> {
    template <class V>
    static void Visit(V&& visit) {
        visit("text", &Text::text, &Text::set_text, "The text shown");
        visit("font", &Text::font, "nil: the default font (DejaVu Sans, Chinese from WenQuanYi Micro Hei)");
        // The setter brings a size outside the range to its nearest end: 0 becomes 1 and 5000
        // becomes 1000.
        visit("fontSize", &Text::fontSize, &Text::set_fontSize, "Pixels, kept to 1..1000");
        visit("alignment", &Text::alignment, "A TextAnchor value");
        visit("horizontalOverflow", &Text::horizontalOverflow,
              "Wrap at the rectangle's width, or run past it");
        // Cutting works by whole lines: a line that falls below the rectangle is left out
        // entirely, not sliced.
        visit("verticalOverflow", &Text::verticalOverflow, "Cut at the rectangle's height, or run past it");
        visit("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing, "Line height multiplier, 1 normal");
        // When it is on, colour tags take effect, while bold, italic and size tags are removed
        // without changing the look.
        visit("supportRichText", &Text::supportRichText, "Whether markup such as <b> and <color> is read");
    }
};

// The public name template is a C++ keyword, so the member has to be called templateRect.
template <>
struct SharedFields<Dropdown> {
    template <class V>
    static void Visit(V&& visit) {
        visit("template", &Dropdown::templateRect, "An inactive rectangle with one item holding a Toggle");
        visit("captionText", &Dropdown::captionText, "Text that shows the selected option's text");
        visit("captionImage", &Dropdown::captionImage, "Image that shows the selected option's picture");
        // With three options the valid values are 0 to 2, so writing 7 selects 2.
        visit("value", &Dropdown::value, &Dropdown::set_value, "0-based; clamped to the options");
    }
};

// text and characterLimit go through setters. Writing text through this list notifies listeners
// just as a script's own assignment does, so they must cope with being called while fields are
// being filled in.
template <>
struct SharedFields<InputField> {
    template <class V>
    static void Visit(V&& visit) {
        visit("text", &InputField::text, &InputField::set_text,
              "The text being edited; setting it raises onValueChanged");
        visit("textComponent", &InputField::textComponent, "The Text that shows the input");
        visit("placeholder", &InputField::placeholder, "Graphic shown while the field is empty");
        visit("characterLimit", &InputField::characterLimit, &InputField::set_characterLimit, "0: none");
        visit("contentType", &InputField::contentType,
              "Which characters it accepts and how it shows them (password, number ...)");
        visit("lineType", &InputField::lineType, "Single line, or several lines ended by Enter or by submit");
        visit("readOnly", &InputField::readOnly, "Whether the text can be selected but not changed");
    }
};

}  // namespace engine
