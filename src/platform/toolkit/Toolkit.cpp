/*
 * Fills the process-wide TypeRegistry with the toolkit's component types, each under the string
 * name that scripts and prefabs use, linked to its base type. RegisterToolkitTypes is the way in,
 * and it runs the private RegisterTypes list behind a once flag. Fields() takes a type's fields
 * from its SharedFields list in ToolkitFields.h, so a new field normally goes there and not here.
 */
#include "platform/toolkit/Toolkit.h"

#include <mutex>

#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Layout.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"
#include "platform/toolkit/ToolkitFields.h"

namespace engine {

namespace {
// Toolkit bases stand above the types that name them: Graphic before Image, Selectable before
// Button, LayoutGroup before HorizontalOrVerticalLayoutGroup. Keep that order when adding a type.
void RegisterTypes() {
    auto& r = TypeRegistry::Instance();
    r.Register<RectTransform>("RectTransform").Base<Transform>().Fields();
    r.Register<Canvas>("Canvas").Base<Behaviour>().Fields();
    r.Register<CanvasScaler>("CanvasScaler").Base<Behaviour>().Fields();
    r.Register<CanvasGroup>("CanvasGroup").Base<Behaviour>().Fields();
    r.Register<Graphic>("Graphic").Base<Behaviour>().Fields();
    r.Register<Image>("Image").Base<Graphic>().Fields();
    r.Register<RawImage>("RawImage").Base<Graphic>().Fields();
    r.Register<RectMask2D>("RectMask2D").Base<Behaviour>().Fields();
    r.Register<EventSystem>("EventSystem").Base<Behaviour>().Fields();
    r.Register<Selectable>("Selectable").Base<Behaviour>().Fields();
    // No Fields() call, since Button has no SharedFields list; interactable and targetGraphic are
    // in the list of its base, Selectable.
    r.Register<Button>("Button").Base<Selectable>();
    r.Register<Toggle>("Toggle").Base<Selectable>().Fields();
    r.Register<ToggleGroup>("ToggleGroup").Base<Behaviour>().Fields();
    r.Register<Slider>("Slider").Base<Selectable>().Fields();
    r.Register<Scrollbar>("Scrollbar").Base<Selectable>().Fields();
    r.Register<ScrollRect>("ScrollRect").Base<Behaviour>().Fields();
    r.Register<LayoutElement>("LayoutElement").Base<Behaviour>().Fields();
    r.Register<LayoutGroup>("LayoutGroup").Base<Behaviour>().Fields();
    r.Register<HorizontalOrVerticalLayoutGroup>("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Fields();
    // This type and VerticalLayoutGroup add only a name and a base link; their settings are those
    // of HorizontalOrVerticalLayoutGroup and, above it, LayoutGroup.
    r.Register<HorizontalLayoutGroup>("HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    r.Register<VerticalLayoutGroup>("VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
    r.Register<GridLayoutGroup>("GridLayoutGroup").Base<LayoutGroup>().Fields();
    // ContentSizeFitter has no SharedFields list, so its two fields are named by hand and carry no
    // description text.
    r.Register<ContentSizeFitter>("ContentSizeFitter")
        .Base<Behaviour>()
        .Field("horizontalFit", &ContentSizeFitter::horizontalFit)
        .Field("verticalFit", &ContentSizeFitter::verticalFit);
    r.Register<AspectRatioFitter>("AspectRatioFitter").Base<Behaviour>().Fields();
    r.Register<Text>("Text").Base<Graphic>().Fields();
    r.Register<Dropdown>("Dropdown").Base<Selectable>().Fields();
    r.Register<InputField>("InputField").Base<Selectable>().Fields();
}
}  // namespace

void RegisterToolkitTypes() {
    // Once: a second registration would append the fields again. Clients
    // binding on several threads wait for the first.
    static std::once_flag registered;
    // Returns only once RegisterTypes has finished, whichever thread ran it, so a caller can use
    // the types straight away. An exception from RegisterTypes reaches the caller and leaves the
    // flag unset, so the next call runs the list again.
    std::call_once(registered, RegisterTypes);
}

}  // namespace engine
