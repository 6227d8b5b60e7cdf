// The interface toolkit for scripts: rectangles, canvases, graphics, the
// event system and the widgets, under the engine's names. Widget events
// (Button.onClick, Slider.onValueChanged, ...) are objects with
// AddListener(fn) -> id, RemoveListener(id), RemoveAllListeners() and
// Invoke(...); they read as unusable once their widget is destroyed.
#include "platform/lua/engine/BindEngine.h"

#include <memory>
#include <optional>
#include <string>

#include "platform/core/GameObject.h"
#include "platform/lua/Binder.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Layout.h"
#include "platform/toolkit/RectTransform.h"
#include "platform/toolkit/ScrollRect.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"
#include "platform/toolkit/Toolkit.h"
#include "platform/toolkit/ToolkitFields.h"

namespace engine::lua {

// Scripts reach the screen-point helpers through this name.
struct RectTransformUtility {};

namespace {

// A widget's event as scripts hold it: the widget (weakly) and the event.
template <class... A>
struct EventHandle {
    // The handle does not keep the widget alive. This reference tests false once the widget is
    // destroyed, and that is what Get() relies on.
    Ref<Component> owner;
    // Points at a member inside the widget itself, so it is valid only as long as owner is. Reach
    // it through Get(), not directly.
    UIEvent<A...>* event = nullptr;
    // Checks the owner on each access, because a script may keep a handle longer than the widget.
    // For example, a script stores button.onClick in a variable, the button is destroyed, and a
    // later Invoke on the variable ends in a script error instead of a read of freed memory.
    UIEvent<A...>& Get() const {
        // The message names self because the handle is the receiver of the method the script
        // called, not one of its numbered arguments.
        if (!owner) throw ArgError("self: the event's widget was destroyed");
        return *event;
    }
};

// Registers the handle class for one event signature. The pack A gives both the arguments that
// listeners are called with and those that Invoke expects, so the two cannot differ.
template <class... A>
void BindEventClass(Binder& b, const char* name, const char* doc) {
    using H = EventHandle<A...>;
    // Each method works through h.Get(), so after the widget is destroyed even RemoveListener and
    // GetListenerCount raise the error. Scripts that clean up late must expect that.
    b.Class<H>("", name, doc)
        .Method(
            "AddListener",
            [](H& h, LuaFunction fn) {
                // Rejects a missing function when it is added, so the error points at the
                // AddListener call and not at some later Invoke. It comes before Get(), so a call
                // with both a bad argument and a dead widget reports the argument.
                if (!fn.IsSet()) throw ArgError("argument 1: a function is needed");
                // The lambda captures fn by copy, so the listener stays callable after this method
                // returns. The id goes out as a double, the form script numbers take, and
                // RemoveListener casts it back to an integer; ids up to 2^53 survive that round
                // trip exactly.
                return static_cast<double>(h.Get().AddListener([fn](A... args) { fn.Call(args...); }));
            },
            "Adds a function called on every Invoke; answers an id for RemoveListener")
        .Method(
            "RemoveListener", [](H& h, double id) { h.Get().RemoveListener(static_cast<std::uint64_t>(id)); },
            "Removes the listener of that id (nothing when unknown)")
        .Method(
            "RemoveAllListeners", [](H& h) { h.Get().RemoveAllListeners(); }, "Removes every listener")
        .Method(
            "GetListenerCount", [](H& h) { return h.Get().GetListenerCount(); }, "Number of listeners")
        .Method(
            "Invoke", [](H& h, A... args) { h.Get().Invoke(args...); }, "Calls every listener now");
}

// Builds what a widget's event property returns. The pack A is deduced from the member's type, so
// the handle class follows from the event: a UIEvent<float> member yields EventHandle<float>,
// which scripts know as UIEventFloat. Each read of the property creates a new handle, but all
// handles of one widget's event reach the same listener list.
template <class W, class... A>
std::shared_ptr<EventHandle<A...>> HandleOf(W& widget, UIEvent<A...> W::*member) {
    // The widget is stored as a plain Component, so the handle type depends on the event's
    // arguments alone. That lets Slider and Scrollbar share one registered class.
    return std::make_shared<EventHandle<A...>>(EventHandle<A...>{Ref<Component>(&widget), &(widget.*member)});
}

// Registers one handle class for each argument type used by the widget events bound further down.
// An event with a new argument type needs its own line here, since HandleOf would otherwise return
// a handle of a class that was not registered.
void BindEvents(Binder& b) {
    // The empty argument list gives listeners and Invoke no parameters.
    BindEventClass<>(b, "UIEvent", "A widget event without arguments (Button.onClick)");
    BindEventClass<bool>(b, "UIEventBool", "A widget event with a boolean (Toggle.onValueChanged)");
    // Used by both Slider and Scrollbar for onValueChanged.
    BindEventClass<float>(b, "UIEventFloat", "A widget event with a number (Slider.onValueChanged)");
    BindEventClass<Vector2>(b, "UIEventVector2", "A widget event with a Vector2 (ScrollRect.onValueChanged)");
    BindEventClass<int>(b, "UIEventInt", "A widget event with a whole number (Dropdown.onValueChanged)");
    // Used by the three InputField events: onValueChanged, onEndEdit and onSubmit.
    BindEventClass<std::string>(b, "UIEventString", "A widget event with a string (InputField.onEndEdit)");
}

// Registers RectTransform, the two enums its sizing methods take, and the screen-point helpers.
void BindRects(Binder& b) {
    // The enum is nested in C++ but gets a flat script name, with the outer class as prefix. The
    // other nested enums in the toolkit bindings follow the same pattern.
    b.Enum<RectTransform::Axis>(
        "", "RectTransformAxis",
        {{"Horizontal", RectTransform::Axis::Horizontal}, {"Vertical", RectTransform::Axis::Vertical}},
        "A rectangle's axis");
    // Used as the first argument of SetInsetAndSizeFromParentEdge: the edge Left with inset 10 and
    // size 100 puts the left side 10 in from the parent's left edge and makes the width 100.
    b.Enum<RectTransform::Edge>("", "RectTransformEdge",
                                {{"Left", RectTransform::Edge::Left},
                                 {"Right", RectTransform::Edge::Right},
                                 {"Top", RectTransform::Edge::Top},
                                 {"Bottom", RectTransform::Edge::Bottom}},
                                "A side of the parent's rectangle");
    // Transform is named as the base class. offsetMin and offsetMax go through setters rather than
    // being bound as fields, while rect has a getter only and changes through the anchors, offsets
    // and sizes.
    b.Class<RectTransform, Transform>("", "RectTransform",
                                      "A rectangle placed in its parent's by anchors, pivot and size; "
                                      "screen-space canvases use pixels with the origin at the bottom left")
        .Fields()
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin,
                  "Lower left corner's offset from the lower left anchor")
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax,
                  "Upper right corner's offset from the upper right anchor")
        .Property("rect", &RectTransform::rect, "Local rectangle, relative to the pivot")
        .Method(
            "GetWorldCorners",
            [](const RectTransform& rt) {
                // The corners are copied into a vector so that they reach the script as a table.
                // The table is a snapshot: changing its entries does not move the rectangle, and
                // it does not follow later moves.
                auto c = rt.GetWorldCorners();
                return std::vector<Vector3>(c.begin(), c.end());
            },
            "Lower left, upper left, upper right, lower right (a table of 4 Vector3)")
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors,
                "(axis, size): sets the width or height, keeping the anchors")
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge,
                "(edge, inset, size): places it at that distance from a parent edge with that size");
    // The struct behind this class is empty and serves only as a name for the two static
    // functions, which forward to free C++ functions. The camera is taken as a pointer because
    // scripts may pass nil for screen space.
    b.Class<RectTransformUtility>("", "RectTransformUtility", "Screen points and rectangles")
        .Static(
            "ScreenPointToLocalPointInRectangle",
            [](const RectTransform& rt, Vector2 screen, Camera* cam) -> std::optional<Vector2> {
                // The C++ helper reports success by its return value and the point through this
                // reference; the lambda folds both into one result, a point or nil.
                Vector2 local;
                // A failed conversion must not return local, which would look like a real point.
                // Scripts have to test for nil before using the result.
                if (!ScreenPointToLocalPointInRectangle(rt, screen, cam, local)) return std::nullopt;
                return local;
            },
            "The local point along the camera's ray (nil camera: screen space), or nil when the "
            "rectangle's plane is edge-on or behind the camera")
        .Static(
            "RectangleContainsScreenPoint",
            [](const RectTransform& rt, Vector2 screen, Camera* cam) {
                // Answers a plain boolean, so unlike the conversion above it gives a script no nil
                // to handle.
                return RectangleContainsScreenPoint(rt, screen, cam);
            },
            "(rect, screenPoint, camera): whether the point lies inside (nil camera: screen space)");
}

// Registers the canvas, the scaler that sets its scale factor, and the group that affects a
// subtree.
void BindCanvases(Binder& b) {
    // planeDistance and worldCamera on Canvas matter to the camera-space mode.
    b.Enum<RenderMode>("", "RenderMode",
                       {{"ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay},
                        {"ScreenSpaceCamera", RenderMode::ScreenSpaceCamera},
                        {"WorldSpace", RenderMode::WorldSpace}},
                       "Where a canvas is drawn: over the screen, through a camera, or in the world");
    // scaleFactor is bound through its setter, which keeps it above 0; binding the member directly
    // would let a script bypass that limit. ForceUpdateCanvases is for scripts that need final
    // sizes in the middle of a frame, before the regular pass has run.
    b.Class<Canvas, Behaviour>("", "Canvas", "The root of an interface tree")
        .Fields()
        .Field("planeDistance", &Canvas::planeDistance,
               "Distance from the camera a camera-space canvas is placed at, in world units")
        .Field("worldCamera", &Canvas::worldCamera, "The camera a camera-space canvas stands in front of")
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor, "Kept above 0")
        .Property("isRootCanvas", &Canvas::isRootCanvas, "Whether no canvas lies above it")
        .Property("rootCanvas", &Canvas::rootCanvas, "The topmost canvas above it (itself for a root canvas)")
        .Static(
            "ForceUpdateCanvases", [] { Canvas::UpdateCanvases(true); },
            "Fits every root canvas to the screen (or its camera) and lays out now");
    using S = CanvasScaler;
    b.Enum<S::ScaleMode>("", "CanvasScalerScaleMode",
                         {{"ConstantPixelSize", S::ScaleMode::ConstantPixelSize},
                          {"ScaleWithScreenSize", S::ScaleMode::ScaleWithScreenSize}},
                         "How a CanvasScaler scales its canvas");
    // Says how the scaler copes when the screen and the reference have different aspects; it has a
    // meaning only where the canvas is scaled with the screen size.
    b.Enum<S::ScreenMatchMode>("", "CanvasScalerScreenMatchMode",
                               {{"MatchWidthOrHeight", S::ScreenMatchMode::MatchWidthOrHeight},
                                {"Expand", S::ScreenMatchMode::Expand},
                                {"Shrink", S::ScreenMatchMode::Shrink}},
                               "How a CanvasScaler matches a screen of another aspect");
    // Works on the root canvas's scale factor, so a script that writes Canvas.scaleFactor on the
    // same canvas competes with this component.
    b.Class<S, Behaviour>("", "CanvasScaler", "Sets the root canvas's scale factor from the screen size")
        .Fields();
    // Its interactable flag reaches the widgets below it: Selectable's IsInteractable combines the
    // widget's own flag with each group above it.
    b.Class<CanvasGroup, Behaviour>("", "CanvasGroup",
                                    "Alpha, interactable and raycast blocking for a subtree")
        .Fields();
}

// Registers the drawable components. Graphic comes first as the base of Image and RawImage here
// and of Text in BindText.
void BindGraphics(Binder& b) {
    // rectTransform and canvas have getters only. canvas can be nil, so a script must check it for
    // a graphic that is not under a canvas.
    b.Class<Graphic, Behaviour>("", "Graphic", "A coloured rectangle a canvas draws")
        .Fields()
        .Property("rectTransform", &Graphic::rectTransform, "Its rectangle")
        .Property("canvas", &Graphic::canvas, "The canvas that draws it, nil outside a canvas")
        .Method("SetNativeSize", &Graphic::SetNativeSize,
                "Sizes the rectangle to its picture's size in pixels");
    b.Enum<Image::Type>("", "ImageType",
                        {{"Simple", Image::Type::Simple},
                         {"Sliced", Image::Type::Sliced},
                         {"Tiled", Image::Type::Tiled},
                         {"Filled", Image::Type::Filled}},
                        "How an image draws its sprite: simple, sliced, tiled or filled");
    // Applies to an image of type Filled; the other types draw without a fill method.
    b.Enum<Image::FillMethod>("", "ImageFillMethod",
                              {{"Horizontal", Image::FillMethod::Horizontal},
                               {"Vertical", Image::FillMethod::Vertical},
                               {"Radial90", Image::FillMethod::Radial90},
                               {"Radial180", Image::FillMethod::Radial180},
                               {"Radial360", Image::FillMethod::Radial360}},
                              "How a filled image fills: horizontally, vertically or radially");
    // With alphaHitTestMinimumThreshold at 0.5, a pointer over a pixel of alpha 0.3 misses the
    // image and one over alpha 0.8 hits it. At 0 the sprite's opacity plays no part.
    b.Class<Image, Graphic>("", "Image", "A sprite drawn simple, sliced or filled")
        .Fields()
        .Field("alphaHitTestMinimumThreshold", &Image::alphaHitTestMinimumThreshold,
               "Pointers hit only where the sprite is at least this opaque (0: everywhere)")
        .Field("fillCenter", &Image::fillCenter, "Whether a sliced image draws its middle");
    b.Class<RawImage, Graphic>("", "RawImage", "A texture drawn with a UV rectangle").Fields();
    // Derives from Behaviour and not from Graphic: it draws nothing itself but limits what is
    // drawn and hit below it.
    b.Class<RectMask2D, Behaviour>("", "RectMask2D", "Clips drawing and pointers below it to its rectangle")
        .Fields();
}

// Registers the text wrap modes, fonts and the Text component.
void BindText(Binder& b) {
    b.Enum<HorizontalWrapMode>(
        "", "HorizontalWrapMode",
        {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}},
        "Whether text wraps at its rectangle's width or runs past it");
    b.Enum<VerticalWrapMode>(
        "", "VerticalWrapMode",
        {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}},
        "Whether text is cut at its rectangle's height or runs past it");
    // Derives from Object, as a font is an asset and not a component on a game object.
    // HasCharacter takes the code point as a number, so 65 asks for "A". It answers for the font
    // itself, so a character supplied only by a fallback font still gives false.
    b.Class<Font, Object>("", "Font", "A TrueType or OpenType font with real glyph metrics")
        .Property("fontSize", &Font::fontSize, "The size the font was loaded at, in points")
        .Property(
            "fontNames", [](const Font& f) { return f.fontNames(); }, "Names of the font faces it holds")
        .Method(
            "HasCharacter",
            [](const Font& f, double code) { return f.HasCharacter(static_cast<char32_t>(code)); },
            "Whether the font itself has a glyph for the code point")
        .Static(
            "CreateDynamicFontFromOSFont",
            [](const std::string& family, int size) -> Font* {
                // The result is owned by this local until it is moved into the kept list below.
                auto font = Font::CreateDynamicFontFromOSFont(family, size);
                // Leaves before the list is touched, so a failed lookup stores nothing and the
                // script gets nil.
                if (!font) return nullptr;
                // Fonts made for scripts live for the run, as loaded assets do.
                static std::vector<std::unique_ptr<Font>> kept;
                // Adds the default font, if there is one, for characters the system font lacks.
                // This has to happen before the move on the next line, which leaves the local
                // empty.
                if (Font* fallback = Font::Default()) font->AddFallback(fallback);
                // The list takes ownership, and nothing here removes entries. Fonts are not shared
                // between calls: asking twice for the same family and size keeps two fonts, so a
                // script does best to make one and reuse it.
                kept.push_back(std::move(font));
                // The raw pointer stays valid when the list grows, because growing moves the
                // owning pointers and not the fonts they point to.
                return kept.back().get();
            },
            "A system font by family name (fontconfig's closest match), or nil");
    // The four extra properties are measurements with getters only. preferredWidth ignores
    // wrapping, whereas preferredHeight depends on the current width, so set the width before
    // reading the height. vertexCount is the size of the generated mesh: three visible characters
    // give 18.
    b.Class<Text, Graphic>("", "Text",
                           "Text in a font, wrapped and aligned in its rectangle; rich-text colour tags")
        .Fields()
        .Property(
            "preferredWidth", [](const Text& t) { return t.preferredWidth(); }, "Widest line, unwrapped")
        .Property(
            "preferredHeight", [](const Text& t) { return t.preferredHeight(); }, "Wrapped at its width")
        .Property(
            "lineCount", [](const Text& t) { return t.Layout().lineCount; },
            "Number of lines the text is laid out in")
        .Property(
            "vertexCount", [](const Text& t) { return static_cast<int>(t.GetMesh().size()); },
            "Six per visible character");
}

// Registers the data object that describes one pointer. The state members are bound as fields,
// while the three object references need lambdas.
void BindEventData(Binder& b) {
    using P = PointerEventData;
    // The lambdas call get() to turn each stored reference into a plain object pointer, with nil
    // when there is no object. They have getters only, so scripts can read the pointer's targets
    // but cannot replace them.
    b.Class<P>("", "PointerEventData",
               "One pointer's event: where it is, where it was pressed, what it is over")
        .Field("pointerId", &P::pointerId, "Which pointer: the touch's finger id (-1 for a wheel event)")
        .Field("position", &P::position, "Screen pixels, origin bottom left")
        .Field("delta", &P::delta, "Movement since the last event")
        .Field("pressPosition", &P::pressPosition, "Screen point where the press began")
        .Field("scrollDelta", &P::scrollDelta, "Wheel movement of this event")
        .Field("clickTime", &P::clickTime, "Time of the last click, in seconds of unscaled time")
        .Field("clickCount", &P::clickCount, "Clicks in a row (2 for a double click)")
        .Field("eligibleForClick", &P::eligibleForClick, "Whether releasing now counts as a click")
        .Field("dragging", &P::dragging, "Whether a drag is under way")
        .Property(
            "pointerEnter", [](const P& e) { return e.pointerEnter.get(); },
            "The object the pointer is over, nil for none")
        .Property(
            "pointerPress", [](const P& e) { return e.pointerPress.get(); },
            "The object that took the press, nil for none")
        .Property(
            "pointerDrag", [](const P& e) { return e.pointerDrag.get(); },
            "The object being dragged, nil for none")
        .Property("IsPointerMoving", &P::IsPointerMoving, "Whether the pointer moved this frame");
}

// Registers the pointer data and the event system that routes pointers, scroll and keys.
void BindEventSystem(Binder& b) {
    BindEventData(b);
    // current can be nil, so a script has to check it before calling a method on it. The selection
    // is read through a property but changed through SetSelectedGameObject, where nil clears it.
    b.Class<EventSystem, Behaviour>("", "EventSystem", "Routes touches, scroll and keys to interface objects")
        .Fields()
        .StaticProperty("current", &EventSystem::current,
                        "The event system that routes pointers now, nil when none")
        .Property("currentSelectedGameObject", &EventSystem::currentSelectedGameObject,
                  "The selected object (focus for keys), nil for none")
        .Method("SetSelectedGameObject", &EventSystem::SetSelectedGameObject,
                "Selects that object (nil clears the selection)")
        .Method(
            "IsPointerOverGameObject",
            [](const EventSystem& es, std::optional<int> id) {
                // An omitted id means pointer 0: IsPointerOverGameObject() asks about pointer 0,
                // and IsPointerOverGameObject(2) about the touch with finger id 2.
                return es.IsPointerOverGameObject(id.value_or(0));
            },
            "Whether the pointer (default 0) is over an interface object")
        .Method(
            "RaycastAll",
            [](const EventSystem& es, Vector2 p) {
                // Only the game object of each hit is handed to scripts; the other details of the
                // hit are dropped.
                std::vector<GameObject*> out;
                // Appending in order keeps the raycast's sorting, so the first entry of the table
                // is the topmost object. With no hits the script gets an empty table, not nil.
                for (auto& r : es.RaycastAll(p)) out.push_back(r.gameObject.get());
                return out;
            },
            "The objects under a screen point, topmost first");
}

// Registers the interactive widgets. Selectable comes first as the base of Button, Toggle, Slider
// and Scrollbar here, and of Dropdown and InputField in BindInputWidgets. ToggleGroup and
// ScrollRect are plain behaviours.
void BindWidgets(Binder& b) {
    // IsInteractable can be false although the widget's own flag is on, when a CanvasGroup above
    // it is switched off. Scripts should ask the method rather than read the flag.
    b.Class<Selectable, Behaviour>("", "Selectable", "A widget that takes pointers and the selection")
        .Fields()
        .Method("IsInteractable", &Selectable::IsInteractable, "Its flag, and every CanvasGroup above it")
        .Method("Select", &Selectable::Select, "Makes it the event system's selected object");
    // onClick returns a handle, not a function: scripts write button.onClick:AddListener(fn). The
    // property has no setter, so assigning a function to it is not a way to add a listener.
    b.Class<Button, Selectable>("", "Button", "Clicks on release over itself (or on submit)")
        .Property(
            "onClick", [](Button& w) { return HandleOf(w, &Button::onClick); },
            "Raised when the button is clicked");
    // SetIsOnWithoutNotify suits scripts that copy outside state into the widget or correct it
    // from within an onValueChanged listener, where assigning isOn could call the listener again.
    b.Class<Toggle, Selectable>("", "Toggle", "An on/off switch, optionally in a ToggleGroup")
        .Fields()
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify,
                "Sets isOn without raising onValueChanged")
        .Property("group", &Toggle::group, &Toggle::set_group, "The group it belongs to, nil for none")
        .Property(
            "onValueChanged", [](Toggle& w) { return HandleOf(w, &Toggle::onValueChanged); },
            "Raised with isOn when it changes");
    // SetAllTogglesOff uses an optional so that an omitted argument differs from false:
    // SetAllTogglesOff() notifies listeners, SetAllTogglesOff(false) stays silent. A plain bool
    // could not tell the two apart.
    b.Class<ToggleGroup, Behaviour>("", "ToggleGroup",
                                    "At most one toggle on (exactly one unless allowSwitchOff)")
        .Fields()
        .Method("AnyTogglesOn", &ToggleGroup::AnyTogglesOn, "Whether any toggle of the group is on")
        .Method("ActiveToggles", &ToggleGroup::ActiveToggles, "The toggles of the group that are on")
        .Method(
            "SetAllTogglesOff",
            [](ToggleGroup& g, std::optional<bool> notify) { g.SetAllTogglesOff(notify.value_or(true)); },
            "(sendCallback = true): turns every toggle off")
        .Method("EnsureValidState", &ToggleGroup::EnsureValidState,
                "Turns one toggle on when the group needs one and none is on");
    // One enum serves both Slider and Scrollbar, so a new direction would have to be handled by
    // both.
    b.Enum<SliderDirection>("", "SliderDirection",
                            {{"LeftToRight", SliderDirection::LeftToRight},
                             {"RightToLeft", SliderDirection::RightToLeft},
                             {"BottomToTop", SliderDirection::BottomToTop},
                             {"TopToBottom", SliderDirection::TopToBottom}},
                            "Which way a slider or scrollbar value grows");
    // normalizedValue is derived from value and the two limits: with minValue 10, maxValue 30 and
    // value 15 it reads 0.25, and setting it to 0.5 selects 20.
    b.Class<Slider, Selectable>("", "Slider", "A value between minValue and maxValue set by dragging")
        .Fields()
        .Property("normalizedValue", &Slider::normalizedValue, &Slider::set_normalizedValue,
                  "The value mapped to 0..1 between minValue and maxValue")
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify,
                "Sets the value without raising onValueChanged")
        .Property(
            "onValueChanged", [](Slider& w) { return HandleOf(w, &Slider::onValueChanged); },
            "Raised with the value when it changes");
    // Has no separate normalized property as Slider does, since its value already runs from 0 to
    // 1.
    b.Class<Scrollbar, Selectable>("", "Scrollbar", "A handle over a track, value 0..1")
        .Fields()
        .Method("SetValueWithoutNotify", &Scrollbar::SetValueWithoutNotify,
                "Sets the value without raising onValueChanged")
        .Property(
            "onValueChanged", [](Scrollbar& w) { return HandleOf(w, &Scrollbar::onValueChanged); },
            "Raised with the value (0..1) when it changes");
    using M = ScrollRect::MovementType;
    // Clamped stops the content at its edges, Elastic lets it go past and pulls it back, and
    // Unrestricted sets no limit.
    b.Enum<M>("", "ScrollRectMovementType",
              {{"Unrestricted", M::Unrestricted}, {"Elastic", M::Elastic}, {"Clamped", M::Clamped}},
              "What a scroll view does past its content's edges");
    // Positions are fractions of the scrollable range and not pixels. The vertical one grows
    // upwards, so setting verticalNormalizedPosition to 1 shows the top of a list and 0 its end.
    // Listeners receive both axes as one Vector2.
    b.Class<ScrollRect, Behaviour>("", "ScrollRect", "Content dragged and scrolled inside a viewport")
        .Fields()
        .Property("velocity", &ScrollRect::velocity, &ScrollRect::set_velocity,
                  "Content speed in pixels per second")
        .Property("normalizedPosition", &ScrollRect::normalizedPosition, &ScrollRect::set_normalizedPosition,
                  "(0,0) bottom left of the content, (1,1) top right")
        .Property("horizontalNormalizedPosition", &ScrollRect::horizontalNormalizedPosition,
                  &ScrollRect::set_horizontalNormalizedPosition,
                  "Horizontal scroll position, 0 left to 1 right")
        .Property("verticalNormalizedPosition", &ScrollRect::verticalNormalizedPosition,
                  &ScrollRect::set_verticalNormalizedPosition, "Vertical scroll position, 0 bottom to 1 top")
        .Method("StopMovement", &ScrollRect::StopMovement, "Stops the inertia at once")
        .Property(
            "onValueChanged", [](ScrollRect& w) { return HandleOf(w, &ScrollRect::onValueChanged); },
            "Raised with the normalized position when the content moves");
}

// Registers the layout components, their enums and the functions that trigger a layout.
// LayoutGroup precedes the row, column and grid classes that derive from it.
void BindLayout(Binder& b) {
    b.Enum<TextAnchor>("", "TextAnchor",
                       {{"UpperLeft", TextAnchor::UpperLeft},
                        {"UpperCenter", TextAnchor::UpperCenter},
                        {"UpperRight", TextAnchor::UpperRight},
                        {"MiddleLeft", TextAnchor::MiddleLeft},
                        {"MiddleCenter", TextAnchor::MiddleCenter},
                        {"MiddleRight", TextAnchor::MiddleRight},
                        {"LowerLeft", TextAnchor::LowerLeft},
                        {"LowerCenter", TextAnchor::LowerCenter},
                        {"LowerRight", TextAnchor::LowerRight}},
                       "Where text sits in its rectangle");
    // An override of 0 is a real size; only -1 leaves the value to the object's other layout
    // sources.
    b.Class<LayoutElement, Behaviour>("", "LayoutElement",
                                      "Overrides an object's layout sizes; -1 leaves one to others")
        .Fields();
    // Common base of rows, columns and grids. padding is converted by hand between its own struct
    // and a Vector4. The preferred sizes are computed from the children and have no setters.
    b.Class<LayoutGroup, Behaviour>("", "LayoutGroup", "Places its active children")
        .Fields()
        .Property(
            "padding",
            [](LayoutGroup& g) {
                // Packs the four sides as x left, y right, z top, w bottom. The script receives a
                // copy, so changing one component of it does not alter the group; the whole vector
                // has to be assigned back.
                return Vector4(g.padding.left, g.padding.right, g.padding.top, g.padding.bottom);
            },
            [](LayoutGroup& g, Vector4 v) {
                // The order must mirror the getter's, or reading and writing back would swap
                // sides. The casts drop the fraction toward zero: 4.9 becomes 4 and -1.5 becomes
                // -1.
                g.padding = {int(v.x), int(v.y), int(v.z), int(v.w)};
            },
            "Vector4(left, right, top, bottom) in whole units")
        .Property(
            "preferredWidth", [](LayoutGroup& g) { return g.preferredWidth(); },
            "Width its children ask for, padding included")
        .Property(
            "preferredHeight", [](LayoutGroup& g) { return g.preferredHeight(); },
            "Height its children ask for, padding included");
    using HV = HorizontalOrVerticalLayoutGroup;
    // Holds what rows and columns share, so the two classes below are registered with nothing of
    // their own beyond a name and this base.
    b.Class<HV, LayoutGroup>("", "HorizontalOrVerticalLayoutGroup", "A row or a column").Fields();
    b.Class<HorizontalLayoutGroup, HV>("", "HorizontalLayoutGroup", "Children left to right");
    b.Class<VerticalLayoutGroup, HV>("", "VerticalLayoutGroup", "Children top to bottom");
    using G = GridLayoutGroup;
    b.Enum<G::Corner>("", "GridLayoutGroupCorner",
                      {{"UpperLeft", G::Corner::UpperLeft},
                       {"UpperRight", G::Corner::UpperRight},
                       {"LowerLeft", G::Corner::LowerLeft},
                       {"LowerRight", G::Corner::LowerRight}},
                      "The corner a grid places its first cell in");
    // Decides the order of the cells: with three columns and Horizontal the fourth child starts
    // the second row, whereas with Vertical the children run along a column first.
    b.Enum<G::Axis>("", "GridLayoutGroupAxis",
                    {{"Horizontal", G::Axis::Horizontal}, {"Vertical", G::Axis::Vertical}},
                    "Whether a grid fills rows or columns first");
    // With FixedColumnCount the number of rows follows from the number of children: seven children
    // in three columns need three rows. FixedRowCount works the other way round.
    b.Enum<G::Constraint>("", "GridLayoutGroupConstraint",
                          {{"Flexible", G::Constraint::Flexible},
                           {"FixedColumnCount", G::Constraint::FixedColumnCount},
                           {"FixedRowCount", G::Constraint::FixedRowCount}},
                          "What fixes a grid's shape: nothing, the column count or the row count");
    b.Class<G, LayoutGroup>("", "GridLayoutGroup", "Cells of one size in rows and columns").Fields();
    using F = ContentSizeFitter;
    // Set separately for width and height, so a text box can keep its width Unconstrained while
    // its height follows PreferredSize.
    b.Enum<F::FitMode>("", "ContentSizeFitterFitMode",
                       {{"Unconstrained", F::FitMode::Unconstrained},
                        {"MinSize", F::FitMode::MinSize},
                        {"PreferredSize", F::FitMode::PreferredSize}},
                       "How a ContentSizeFitter sizes a side: unconstrained, minimum or preferred size");
    // Binds its two modes one by one, so a further setting of this component needs its own line
    // here before scripts can use it.
    b.Class<F, Behaviour>("", "ContentSizeFitter", "Sizes the object to its layout's min or preferred size")
        .Field("horizontalFit", &F::horizontalFit, "How the width follows the content")
        .Field("verticalFit", &F::verticalFit, "How the height follows the content");
    using A = AspectRatioFitter;
    // FitInParent keeps the whole rectangle inside the parent, while EnvelopeParent makes it cover
    // the parent and may reach past it. In a square parent of 100, a 2:1 ratio gives 100 by 50 for
    // the first and 200 by 100 for the second.
    b.Enum<A::AspectMode>("", "AspectRatioFitterAspectMode",
                          {{"None", A::AspectMode::None},
                           {"WidthControlsHeight", A::AspectMode::WidthControlsHeight},
                           {"HeightControlsWidth", A::AspectMode::HeightControlsWidth},
                           {"FitInParent", A::AspectMode::FitInParent},
                           {"EnvelopeParent", A::AspectMode::EnvelopeParent}},
                          "How an AspectRatioFitter sizes its rectangle");
    b.Class<A, Behaviour>("", "AspectRatioFitter", "Keeps width over height").Fields();
    // Offers static functions only. A script that changes content and reads the resulting sizes in
    // the same frame needs ForceRebuildLayoutImmediate; after MarkLayoutForRebuild the old sizes
    // remain until the next layout pass.
    b.Class<LayoutRebuilder>("", "LayoutRebuilder", "Runs layouts (they also run every frame before render)")
        .Static("ForceRebuildLayoutImmediate", &LayoutRebuilder::ForceRebuildLayoutImmediate,
                "Lays out that rectangle and its children now")
        .Static("MarkLayoutForRebuild", &LayoutRebuilder::MarkLayoutForRebuild,
                "Lays out that rectangle at the next layout pass");
}

// Registers Dropdown and InputField, which both derive from Selectable and so need BindWidgets to
// have introduced that class.
void BindInputWidgets(Binder& b) {
    // Scripts see the options as plain strings, while the widget stores option objects. The
    // options property converts in both directions through its two lambdas.
    b.Class<Dropdown, Selectable>("", "Dropdown", "A caption and a list of options shown on click")
        .Fields()
        .Property(
            "options",
            [](const Dropdown& d) {
                // Builds a new table on each read. Adding a string to that table does not change
                // the dropdown; assign the table back or call AddOptions.
                std::vector<std::string> out;
                // Takes the text alone; whatever else an option holds does not reach the script.
                for (auto& o : d.options) out.push_back(o.text);
                return out;
            },
            [](Dropdown& d, std::vector<std::string> texts) {
                // AddOptions appends, so without clearing first an assignment would extend the old
                // list instead of replacing it. The texts arrive as a separate copy, so clearing
                // is harmless even when they were read from this same dropdown.
                d.options.clear();
                d.AddOptions(texts);
            },
            "The options' texts (a table of strings)")
        .Method("AddOptions", &Dropdown::AddOptions, "Appends options from a table of strings")
        .Method("ClearOptions", &Dropdown::ClearOptions, "Removes every option")
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify,
                "Selects that option index without raising onValueChanged")
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue,
                "Redraws the caption from the selected option")
        .Method("Show", &Dropdown::Show, "Opens the list")
        .Method("Hide", &Dropdown::Hide, "Closes the list")
        .Property("IsExpanded", &Dropdown::IsExpanded, "Whether the list is open")
        .Property(
            "onValueChanged", [](Dropdown& w) { return HandleOf(w, &Dropdown::onValueChanged); },
            "Raised with the new option index when the selection changes");
    using F = InputField;
    // Covers both the filter on typed characters and the display, which is why Password stands
    // beside the number types.
    b.Enum<F::ContentType>("", "InputFieldContentType",
                           {{"Standard", F::ContentType::Standard},
                            {"IntegerNumber", F::ContentType::IntegerNumber},
                            {"DecimalNumber", F::ContentType::DecimalNumber},
                            {"Alphanumeric", F::ContentType::Alphanumeric},
                            {"Password", F::ContentType::Password}},
                           "Which characters an input field accepts and how it shows them");
    // The two multi-line modes differ in what Enter does: MultiLineSubmit submits the text,
    // MultiLineNewline inserts a line break.
    b.Enum<F::LineType>("", "InputFieldLineType",
                        {{"SingleLine", F::LineType::SingleLine},
                         {"MultiLineSubmit", F::LineType::MultiLineSubmit},
                         {"MultiLineNewline", F::LineType::MultiLineNewline}},
                        "Whether an input field takes one line or several");
    // A selection runs from the anchor to the focus, and the focus is the caret. To select
    // characters 2 to 5, set selectionAnchorPosition to 2 and selectionFocusPosition to 5. Setting
    // caretPosition instead of the focus would collapse the selection, so do that before placing
    // the anchor. The three events pass the text: on each change, at the end of editing and on
    // submit.
    b.Class<F, Selectable>("", "InputField",
                           "Text typed while focused (keys by name; one character types it)")
        .Fields()
        .Method("SetTextWithoutNotify", &F::SetTextWithoutNotify,
                "Sets the text without raising onValueChanged")
        .Property("isFocused", &F::isFocused, "Whether it takes the keyboard now")
        .Method("ActivateInputField", &F::ActivateInputField, "Gives it the keyboard")
        .Method("DeactivateInputField", &F::DeactivateInputField, "Takes the keyboard away, ending the edit")
        .Property("caretPosition", &F::caretPosition, &F::set_caretPosition,
                  "In characters; setting it collapses the selection there")
        .Property("selectionAnchorPosition", &F::selectionAnchorPosition, &F::set_selectionAnchorPosition,
                  "Where the selection starts, in characters; the caret is the other end")
        .Property("selectionFocusPosition", &F::selectionFocusPosition, &F::set_selectionFocusPosition,
                  "The caret's end of the selection")
        .Field("onFocusSelectAll", &F::onFocusSelectAll, "Whether getting focus selects the whole text")
        .Field("caretBlinkRate", &F::caretBlinkRate, "Caret blinks per second")
        .Field("caretWidth", &F::caretWidth, "Caret width in pixels")
        .Field("caretColor", &F::caretColor, "Caret colour")
        .Field("selectionColor", &F::selectionColor, "Colour behind selected text")
        .Method("SelectAll", &F::SelectAll, "Selects the whole text")
        .Method("MoveTextStart", &F::MoveTextStart,
                "(shift): caret to the start; shift extends the selection")
        .Method("MoveTextEnd", &F::MoveTextEnd, "(shift): caret to the end; shift extends the selection")
        .Property(
            "onValueChanged", [](F& w) { return HandleOf(w, &F::onValueChanged); },
            "Raised with the text on every change")
        .Property(
            "onEndEdit", [](F& w) { return HandleOf(w, &F::onEndEdit); },
            "Raised with the text when editing ends")
        .Property(
            "onSubmit", [](F& w) { return HandleOf(w, &F::onSubmit); },
            "Raised with the text when the user submits (Enter)");
}

}  // namespace

// Entry point for the toolkit bindings. It prepares the toolkit itself and then registers the
// classes in groups, base classes ahead of the classes that name them.
void BindToolkit(Binder& binder) {
    // Runs ahead of the binding calls, so the toolkit's types are registered before any class is
    // described to scripts.
    RegisterToolkitTypes();
    InstallToolkit();  // the world's canvas and event passes, once per world
    // The event handle classes come first because the property getters of the widgets bound later
    // return them.
    BindEvents(binder);
    BindRects(binder);
    BindCanvases(binder);
    // Has to stay ahead of BindText, whose Text class names Graphic as its base.
    BindGraphics(binder);
    BindText(binder);
    BindEventSystem(binder);
    // Has to stay ahead of BindInputWidgets, whose two widgets name Selectable as their base.
    BindWidgets(binder);
    BindLayout(binder);
    BindInputWidgets(binder);
}

}  // namespace engine::lua
