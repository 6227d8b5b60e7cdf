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

template <>
struct SharedFields<RectTransform> {
    template <class V>
    static void Visit(V&& visit) {
        visit("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin);
        visit("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax);
        visit("pivot", &RectTransform::pivot, &RectTransform::set_pivot);
        visit("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta,
              "Size beyond the anchors' span; NaN or infinite parts read as 0");
        visit("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition,
              "The pivot's offset from the anchors' reference point");
    }
};

template <>
struct SharedFields<Canvas> {
    template <class V>
    static void Visit(V&& visit) {
        visit("renderMode", &Canvas::renderMode);
        visit("overrideSorting", &Canvas::overrideSorting);
        visit("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder,
              "Higher draws above and takes pointers first");
    }
};

template <>
struct SharedFields<CanvasScaler> {
    template <class V>
    static void Visit(V&& visit) {
        visit("uiScaleMode", &CanvasScaler::uiScaleMode);
        visit("scaleFactor", &CanvasScaler::scaleFactor);
        visit("referenceResolution", &CanvasScaler::referenceResolution);
        visit("screenMatchMode", &CanvasScaler::screenMatchMode);
        visit("matchWidthOrHeight", &CanvasScaler::matchWidthOrHeight,
              "0 width, 1 height, a log blend between");
    }
};

template <>
struct SharedFields<CanvasGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha, "Clamped to 0..1");
        visit("interactable", &CanvasGroup::interactable);
        visit("blocksRaycasts", &CanvasGroup::blocksRaycasts);
        visit("ignoreParentGroups", &CanvasGroup::ignoreParentGroups);
    }
};

template <>
struct SharedFields<Graphic> {
    template <class V>
    static void Visit(V&& visit) {
        visit("color", &Graphic::color);
        visit("raycastTarget", &Graphic::raycastTarget, "Whether it catches pointers");
    }
};

template <>
struct SharedFields<Image> {
    template <class V>
    static void Visit(V&& visit) {
        visit("sprite", &Image::sprite);
        visit("type", &Image::type, "An ImageType value");
        visit("fillMethod", &Image::fillMethod, "An ImageFillMethod value");
        visit("fillAmount", &Image::fillAmount, &Image::set_fillAmount, "Clamped to 0..1");
        visit("fillOrigin", &Image::fillOrigin);
        visit("fillClockwise", &Image::fillClockwise);
        visit("preserveAspect", &Image::preserveAspect);
    }
};

template <>
struct SharedFields<RawImage> {
    template <class V>
    static void Visit(V&& visit) {
        visit("texture", &RawImage::texture);
        visit("uvRect", &RawImage::uvRect);
    }
};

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
        visit("pixelDragThreshold", &EventSystem::pixelDragThreshold);
        visit("sendNavigationEvents", &EventSystem::sendNavigationEvents);
    }
};

template <>
struct SharedFields<Selectable> {
    template <class V>
    static void Visit(V&& visit) {
        visit("interactable", &Selectable::interactable, &Selectable::set_interactable);
        visit("targetGraphic", &Selectable::targetGraphic);
    }
};

template <>
struct SharedFields<Toggle> {
    template <class V>
    static void Visit(V&& visit) {
        visit("isOn", &Toggle::isOn, &Toggle::set_isOn);
        visit("graphic", &Toggle::graphic);
    }
};

template <>
struct SharedFields<ToggleGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("allowSwitchOff", &ToggleGroup::allowSwitchOff);
    }
};

template <>
struct SharedFields<Slider> {
    template <class V>
    static void Visit(V&& visit) {
        visit("minValue", &Slider::minValue, &Slider::set_minValue);
        visit("maxValue", &Slider::maxValue, &Slider::set_maxValue);
        visit("wholeNumbers", &Slider::wholeNumbers, &Slider::set_wholeNumbers);
        visit("value", &Slider::value, &Slider::set_value, "Clamped; NaN is ignored");
        visit("direction", &Slider::direction);
        visit("fillRect", &Slider::fillRect);
        visit("handleRect", &Slider::handleRect);
    }
};

template <>
struct SharedFields<Scrollbar> {
    template <class V>
    static void Visit(V&& visit) {
        visit("value", &Scrollbar::value, &Scrollbar::set_value);
        visit("size", &Scrollbar::size, &Scrollbar::set_size);
        visit("numberOfSteps", &Scrollbar::numberOfSteps, &Scrollbar::set_numberOfSteps);
        visit("direction", &Scrollbar::direction);
        visit("handleRect", &Scrollbar::handleRect);
    }
};

template <>
struct SharedFields<ScrollRect> {
    template <class V>
    static void Visit(V&& visit) {
        visit("content", &ScrollRect::content);
        visit("viewport", &ScrollRect::viewport, "Its own rectangle when nil");
        visit("horizontal", &ScrollRect::horizontal);
        visit("vertical", &ScrollRect::vertical);
        visit("movementType", &ScrollRect::movementType);
        visit("elasticity", &ScrollRect::elasticity);
        visit("inertia", &ScrollRect::inertia);
        visit("decelerationRate", &ScrollRect::decelerationRate);
        visit("scrollSensitivity", &ScrollRect::scrollSensitivity);
        visit("horizontalScrollbar", &ScrollRect::horizontalScrollbar);
        visit("verticalScrollbar", &ScrollRect::verticalScrollbar);
    }
};

template <>
struct SharedFields<LayoutElement> {
    template <class V>
    static void Visit(V&& visit) {
        visit("ignoreLayout", &LayoutElement::ignoreLayout);
        visit("minWidth", &LayoutElement::minWidthValue);
        visit("minHeight", &LayoutElement::minHeightValue);
        visit("preferredWidth", &LayoutElement::preferredWidthValue);
        visit("preferredHeight", &LayoutElement::preferredHeightValue);
        visit("flexibleWidth", &LayoutElement::flexibleWidthValue);
        visit("flexibleHeight", &LayoutElement::flexibleHeightValue);
        visit("layoutPriority", &LayoutElement::priority);
    }
};

template <>
struct SharedFields<LayoutGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("childAlignment", &LayoutGroup::childAlignment);
    }
};

template <>
struct SharedFields<HorizontalOrVerticalLayoutGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("spacing", &HorizontalOrVerticalLayoutGroup::spacing);
        visit("childForceExpandWidth", &HorizontalOrVerticalLayoutGroup::childForceExpandWidth);
        visit("childForceExpandHeight", &HorizontalOrVerticalLayoutGroup::childForceExpandHeight);
        visit("childControlWidth", &HorizontalOrVerticalLayoutGroup::childControlWidth);
        visit("childControlHeight", &HorizontalOrVerticalLayoutGroup::childControlHeight);
        visit("reverseArrangement", &HorizontalOrVerticalLayoutGroup::reverseArrangement);
    }
};

template <>
struct SharedFields<GridLayoutGroup> {
    template <class V>
    static void Visit(V&& visit) {
        visit("startCorner", &GridLayoutGroup::startCorner);
        visit("startAxis", &GridLayoutGroup::startAxis);
        visit("cellSize", &GridLayoutGroup::cellSize, "Negative parts act as 0");
        visit("spacing", &GridLayoutGroup::spacing, "Negative parts act as 0");
        visit("constraint", &GridLayoutGroup::constraint);
        visit("constraintCount", &GridLayoutGroup::constraintCount, "Below 1 acts as 1");
    }
};

template <>
struct SharedFields<AspectRatioFitter> {
    template <class V>
    static void Visit(V&& visit) {
        visit("aspectMode", &AspectRatioFitter::aspectMode);
        visit("aspectRatio", &AspectRatioFitter::aspectRatio, "Kept above 0");
    }
};

template <>
struct SharedFields<Text> {
    template <class V>
    static void Visit(V&& visit) {
        visit("text", &Text::text, &Text::set_text);
        visit("font", &Text::font, "nil: the default font (DejaVu Sans, Chinese from WenQuanYi Micro Hei)");
        visit("fontSize", &Text::fontSize, &Text::set_fontSize, "Pixels, kept to 1..1000");
        visit("alignment", &Text::alignment, "A TextAnchor value");
        visit("horizontalOverflow", &Text::horizontalOverflow);
        visit("verticalOverflow", &Text::verticalOverflow);
        visit("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing);
        visit("supportRichText", &Text::supportRichText);
    }
};

template <>
struct SharedFields<Dropdown> {
    template <class V>
    static void Visit(V&& visit) {
        visit("template", &Dropdown::templateRect, "An inactive rectangle with one item holding a Toggle");
        visit("captionText", &Dropdown::captionText);
        visit("captionImage", &Dropdown::captionImage);
        visit("value", &Dropdown::value, &Dropdown::set_value, "0-based; clamped to the options");
    }
};

template <>
struct SharedFields<InputField> {
    template <class V>
    static void Visit(V&& visit) {
        visit("text", &InputField::text, &InputField::set_text);
        visit("textComponent", &InputField::textComponent);
        visit("placeholder", &InputField::placeholder);
        visit("characterLimit", &InputField::characterLimit, &InputField::set_characterLimit, "0: none");
        visit("contentType", &InputField::contentType);
        visit("lineType", &InputField::lineType);
        visit("readOnly", &InputField::readOnly);
    }
};

}  // namespace engine
