/*
 * Implements a drop-down list and an editable text field on top of the toolkit's layout and
 * pointer events. Opening the drop-down clones its template list, fills it with one toggle per
 * option and puts it above a full-screen blocker; picking an option or pressing the blocker closes
 * both. The text field stores UTF-8 but counts caret and selection in characters, so edits decode
 * the text, change it and pass it through Set, which limits it, refreshes the label and reports
 * changes. Pointer and vertical caret movement reads places from the label's layout. Editing needs
 * focus, gained through ActivateInputField and ended by DeactivateInputField.
 */
#include "platform/toolkit/InputWidgets.h"

#include <algorithm>
#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"
#include "platform/system/Input.h"
#include "platform/toolkit/Canvas.h"
#include "platform/toolkit/Layout.h"
#include "platform/toolkit/ScrollRect.h"

namespace engine {

namespace {
// Decodes UTF-8 into one element per code point. The lead byte gives the sequence length and its
// low bits start the value: C3 A9 has length 2, keeps 3 from C3, then (3 << 6) | 0x29 gives E9.
std::u32string ToU32(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // A byte that cannot start a sequence counts as length 1 and is kept as its own value, so
        // decoding always advances.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // A sequence cut off by the end of the string is taken byte by byte, which keeps the inner
        // loop from reading past the end.
        if (i + n > s.size()) n = 1;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// The reverse of ToU32: the size of the code point picks one to four bytes. E9 is below 0x800, so
// it becomes C0 | 3 and 80 | 29, that is C3 A9.
std::string ToUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Starts at the component's own object and climbs, passing over nested canvases that are not root.
// Null when no root canvas lies above, in which case Show opens nothing.
Canvas* RootCanvasOf(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* canvas = t->gameObject()->GetComponent<Canvas>(); canvas && canvas->isRootCanvas())
            return canvas;
    return nullptr;
}
}  // namespace

// ---- Dropdown ----

void FlipLayoutOnAxis(RectTransform& rt, int axis) {
    // Mirrors the rectangle within its parent along one axis. A list hanging below its parent with
    // anchors 0 to 0, pivot 1 and position -2 ends up above it with anchors 1 to 1, pivot 0 and
    // position 2.
    Vector2 pivot = rt.pivot(), anchorMin = rt.anchorMin(), anchorMax = rt.anchorMax(),
            position = rt.anchoredPosition();
    pivot[axis] = 1 - pivot[axis];
    // Saved because anchorMin is overwritten first; the two anchors swap as they mirror, so min
    // stays at or below max.
    float lo = anchorMin[axis];
    anchorMin[axis] = 1 - anchorMax[axis];
    anchorMax[axis] = 1 - lo;
    position[axis] = -position[axis];
    rt.set_pivot(pivot);
    rt.set_anchorMin(anchorMin);
    rt.set_anchorMax(anchorMax);
    rt.set_anchoredPosition(position);
}

// The chosen index stays as it is; the caption is refreshed because that index may name an option
// only now.
void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

// Clamps to the existing options: 7 with three options becomes 2, and with no options the value is
// 0. The event fires only when the index really changes and there is an option to report.
void Dropdown::Set(int v, bool notify) {
    int last = static_cast<int>(options.size()) - 1;
    int next = std::clamp(v, 0, std::max(0, last));
    // Same index, but the option's text or image may have changed, so the caption is still
    // redrawn, without an event.
    if (next == value_ && !options.empty()) {
        RefreshShownValue();
        return;
    }
    value_ = next;
    RefreshShownValue();
    if (notify && !options.empty()) onValueChanged.Invoke(value_);
}

// An index outside the options clears the caption text. The caption image is disabled when there
// is no option or the option has no image.
void Dropdown::RefreshShownValue() {
    const OptionData* option = value_ >= 0 && value_ < static_cast<int>(options.size())
                                   ? &options[static_cast<std::size_t>(value_)]
                                   : nullptr;
    if (Text* t = captionText.get()) t->set_text(option ? option->text : std::string());
    if (Image* i = captionImage.get()) {
        i->sprite = option ? option->image : Ref<Sprite>();
        i->set_enabled(option && option->image);
    }
}

void Dropdown::Toggle() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    IsExpanded() ? Hide() : Show();
}

// Does nothing when already open, without a template or root canvas, or while the control is
// disabled. The order matters: blocker first, then the list, its items, its size, the flip against
// the canvas edges, and last the move to the canvas and the scroll.
void Dropdown::Show() {
    RectTransform* tpl = templateRect.get();
    Canvas* canvas = RootCanvasOf(*this);
    if (IsExpanded() || !tpl || !canvas || !isActiveAndEnabled() || !IsInteractable()) return;
    // The blocker covers the screen below the list and closes it.
    GameObject* blocker = GameObject::Create("Blocker");
    // Anchors from 0 to 1 with no size difference stretch the blocker over the whole canvas. Its
    // image is fully transparent but keeps raycastTarget on, so it catches presses without being
    // seen.
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->SetParent(canvas->transform(), false);
    brt->set_anchorMin(Vector2(0));
    brt->set_anchorMax(Vector2(1));
    brt->set_sizeDelta(Vector2(0));
    blocker->AddComponent<Image>()->color = {0, 0, 0, 0};
    auto* close = blocker->AddComponent<Button>();
    // The listeners live on other objects, so they hold a Ref and do nothing once it yields null.
    Ref<Dropdown> self(this);
    close->onClick.AddListener([self] {
        if (Dropdown* d = self.get()) d->Hide();
    });
    blocker_ = blocker;

    // Cloned beside the template so that it keeps the template's placement, which the measuring
    // and the flip below depend on.
    GameObject* list = Instantiate(tpl->gameObject(), tpl->parent());
    list->set_name("Dropdown List");
    list->SetActive(true);
    // Stored before the item is looked up, so Hide can remove the list even if it turns out to
    // have no item.
    list_ = list;
    auto* listRt = dynamic_cast<RectTransform*>(list->transform());
    auto* item = list->GetComponentInChildren<engine::Toggle>(true);
    if (!item || !listRt) {
        listRt->SetParent(canvas->transform(), true);
        return;
    }
    auto* itemRt = dynamic_cast<RectTransform*>(item->transform());
    Transform* content = item->transform()->parent();
    auto* contentRt = dynamic_cast<RectTransform*>(content);
    // The item inside the list serves as a pattern and stays hidden; the copies made from it are
    // activated one by one.
    item->gameObject()->SetActive(false);
    // The item's gaps to the content's edges stay around the whole column.
    Vector2 itemSize(0), gapBelow(0), gapAbove(0);
    if (itemRt && contentRt) {
        Rect ir = itemRt->rect(), cr = contentRt->rect();
        Vector2 at(itemRt->localPosition());
        itemSize = Vector2(ir.width, ir.height);
        // Both gaps are in the content's local space, with the item's rectangle shifted by its
        // position. An item spanning -10 to 10 in content spanning -14 to 14 gives 4 below and -4
        // above, hence the subtraction of gapAbove further down.
        gapBelow = Vector2(ir.x - cr.x, ir.y - cr.y) + at;
        gapAbove = Vector2(ir.xMax() - cr.xMax(), ir.yMax() - cr.yMax()) + at;
    }
    for (std::size_t i = 0; i < options.size(); ++i) {
        GameObject* copy = Instantiate(item->gameObject(), content);
        copy->set_name("Item " + std::to_string(i) + ": " + options[i].text);
        copy->SetActive(true);
        auto* toggle = copy->GetComponent<engine::Toggle>();
        // The mark is set silently and before the listener is attached, so opening the list does
        // not count as a choice.
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        if (auto* label = copy->GetComponentInChildren<Text>()) label->set_text(options[i].text);
        auto* rt = dynamic_cast<RectTransform*>(copy->transform());
        // Items stack downwards from the pattern's place: at height 20 the third one sits 40
        // lower.
        if (rt) rt->set_anchoredPosition(rt->anchoredPosition() - Vector2(0, itemSize.y * float(i)));
        int index = static_cast<int>(i);
        // The toggle's new state is ignored: whichever way it flips, the option is taken and the
        // list closes.
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (Dropdown* d = self.get()) {
                d->set_value(index);
                d->Hide();
            }
        });
    }
    if (contentRt) {
        // The content holds every item; a list taller than that shrinks to it.
        Vector2 size = contentRt->sizeDelta();
        // Three items of height 20 with gaps 4 and -4 need 60 + 4 + 4 = 68. If the list is 150
        // high, the surplus of 82 is then taken off it.
        size.y = itemSize.y * float(options.size()) + gapBelow.y - gapAbove.y;
        contentRt->set_sizeDelta(size);
        float extra = listRt->rect().height - contentRt->rect().height;
        if (extra > 0) listRt->set_sizeDelta(listRt->sizeDelta() - Vector2(0, extra));
    }
    // A list that would leave the canvas opens the other way on that axis.
    if (auto* canvasRt = canvas->rectTransform()) {
        Rect bounds = canvasRt->rect();
        // The corners are taken once, before any flip, so both axes are judged from the list's
        // first placement.
        auto corners = listRt->GetWorldCorners();
        for (int axis = 0; axis < 2; ++axis) {
            bool outside = false;
            for (const Vector3& c : corners) {
                float v = canvasRt->InverseTransformPoint(c)[axis];
                float lo = axis == 0 ? bounds.xMin() : bounds.yMin();
                float hi = axis == 0 ? bounds.xMax() : bounds.yMax();
                // The small tolerance keeps rounding from flipping a list that just touches the
                // edge.
                if ((v < lo && lo - v > 1e-3f) || (v > hi && v - hi > 1e-3f)) outside = true;
            }
            if (outside) FlipLayoutOnAxis(*listRt, axis);
        }
    }
    listRt->SetParent(canvas->transform(), true);  // above the blocker, on top of everything
    // Scrolled so that the chosen option shows.
    if (auto* scroll = list->GetComponentInChildren<ScrollRect>(); scroll && options.size() > 1) {
        // Pending layout is applied first so that the scroll works with the new sizes. Position 1
        // is the top: with five options, index 0 gives 1, index 1 gives 0.75 and index 4 gives 0.
        // The check for more than one option avoids dividing by zero.
        LayoutRebuilder::RebuildDirty();
        scroll->set_verticalNormalizedPosition(1 - float(value_) / float(options.size() - 1));
    }
}

// With nothing open, both lookups give null and only the references are reset.
void Dropdown::Hide() {
    if (GameObject* l = list_.get()) World::Instance().Destroy(l);
    if (GameObject* b = blocker_.get()) World::Instance().Destroy(b);
    list_ = nullptr;
    blocker_ = nullptr;
}

// List and blocker hang under the canvas, not under this object, so they would stay on screen if
// they were not removed here.
void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

// ---- InputField ----

void InputField::set_characterLimit(int v) {
    characterLimit_ = std::max(0, v);
    Set(text_, true);
}

// Counts characters, not bytes, the unit used for caret, selection and limit.
int InputField::Length() const {
    return static_cast<int>(ToU32(text_).size());
}

// Judges one character typed at index `at` against text_. A minus is taken only at the start and a
// point only while the text has none, so typing 1.2.3 leaves 1.23. Other content types refuse
// control characters except a newline the line type allows.
bool InputField::Accepts(char32_t c, std::size_t at) const {
    if (c == '\n' && lineType != LineType::MultiLineNewline) return false;
    switch (contentType) {
        case ContentType::IntegerNumber:
            return (c >= '0' && c <= '9') || (c == '-' && at == 0);
        case ContentType::DecimalNumber:
            return (c >= '0' && c <= '9') || (c == '-' && at == 0) ||
                   (c == '.' && text_.find('.') == std::string::npos);
        case ContentType::Alphanumeric:
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        default:
            return c >= 0x20 || c == '\n';
    }
}

// The common way in for new text. It applies the limit but not Accepts, so text set from code is
// not filtered by content type. The event comes last, when text, caret and label already agree.
void InputField::Set(std::string v, bool notify) {
    std::u32string chars = ToU32(v);
    if (characterLimit_ > 0 && chars.size() > static_cast<std::size_t>(characterLimit_)) {
        chars.resize(static_cast<std::size_t>(characterLimit_));
        v = ToUtf8(chars);
    }
    const bool changed = v != text_;
    text_ = std::move(v);
    // Text set from outside an edit leaves the caret at its end.
    if (!focused_) anchor_ = focus_ = Length();
    // During an edit the caret stays where it was, pulled in only if the text became shorter.
    anchor_ = Clamp(anchor_);
    focus_ = Clamp(focus_);
    UpdateLabel();
    if (changed && notify) onValueChanged.Invoke(text_);
}

// Erases from the caller's decoded copy and collapses the caret to the start of the gap. text_ is
// untouched, so the caller has to hand the result to Set. False means nothing was selected.
bool InputField::DeleteSelection(std::u32string& chars) {
    if (!HasSelection()) return false;
    const int from = std::clamp(selectionStart(), 0, static_cast<int>(chars.size()));
    const int to = std::clamp(selectionEnd(), from, static_cast<int>(chars.size()));
    chars.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from));
    anchor_ = focus_ = from;
    return true;
}

// Replaces the selection with the typed characters, skipping refused ones and stopping at the
// limit. With limit 5 and the caret at 2 in abcd, typing xyz gives abxcd.
void InputField::Append(std::string_view typed) {
    std::u32string now = ToU32(text_);
    DeleteSelection(now);
    std::size_t at = static_cast<std::size_t>(std::clamp(focus_, 0, static_cast<int>(now.size())));
    const std::string before = text_;
    for (char32_t c : ToU32(typed)) {
        if (characterLimit_ > 0 && now.size() >= static_cast<std::size_t>(characterLimit_)) break;
        text_ = ToUtf8(now);  // Accepts looks at the text so far
        if (Accepts(c, at)) now.insert(now.begin() + static_cast<std::ptrdiff_t>(at++), c);
    }
    // The old text is put back so that Set compares against it and reports the change once, for
    // the whole insertion.
    text_ = before;
    const int caret = static_cast<int>(at);
    Set(ToUtf8(now), true);
    // Set moves the caret of an unfocused field to the end, so the place after the inserted
    // characters is restored afterwards, clamped to the text as it now stands.
    anchor_ = focus_ = Clamp(caret);
    blinkStart_ = Time::unscaledTime();
}

// Slices the decoded characters, since cutting bytes at these indices could split a multi-byte
// character.
std::string InputField::SelectedText() const {
    std::u32string chars = ToU32(text_);
    const int from = std::clamp(selectionStart(), 0, static_cast<int>(chars.size()));
    const int to = std::clamp(selectionEnd(), from, static_cast<int>(chars.size()));
    return ToUtf8(chars.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(to - from)));
}

void InputField::SelectAll() {
    anchor_ = 0;
    focus_ = Length();
}

// With shift the anchor stays, so the selection stretches between it and the new caret; without
// shift both meet and the selection vanishes. Restarting the blink shows the caret right after a
// move.
void InputField::MoveCaret(int to, bool shift) {
    focus_ = Clamp(to);
    if (!shift) anchor_ = focus_;
    blinkStart_ = Time::unscaledTime();
}

void InputField::MoveTextStart(bool shift) {
    MoveCaret(0, shift);
}

void InputField::MoveTextEnd(bool shift) {
    MoveCaret(Length(), shift);
}

// A password shows one star per character rather than per byte, and the placeholder is enabled
// only while the text is empty.
void InputField::UpdateLabel() {
    if (Text* t = textComponent.get())
        t->set_text(contentType == ContentType::Password ? std::string(ToU32(text_).size(), '*') : text_);
    if (Graphic* p = placeholder.get()) p->set_enabled(text_.empty());
}

// Where the place before character `index` lies on the laid-out text. The
// label shows the text one character for one (passwords as stars), so
// indices match the layout's characters; places past the last laid-out
// character follow it.
InputField::Place InputField::PlaceOf(int index, const TextLayoutResult& layout) const {
    const auto& cs = layout.characters;
    Place p;
    Text* t = textComponent.get();
    const Rect area = t && t->rectTransform() ? t->rectTransform()->rect() : Rect{};
    // The remainder by 3 picks the column: 0 left, 1 middle, 2 right. Alignment 4 in an area 200
    // wide puts the caret of an empty text 100 from the left edge.
    const float alignX = t ? (static_cast<int>(t->alignment) % 3) * 0.5f : 0;
    const float lineHeight = t ? t->fontSize() * 1.2f * t->lineSpacing() : 16.8f;
    if (cs.empty()) {
        p.x = area.xMin() + area.width * alignX;
        p.top = area.yMax();
        p.bottom = p.top - lineHeight;
        return p;
    }
    if (index >= 0 && static_cast<std::size_t>(index) < cs.size()) {
        const TextCharacter& c = cs[static_cast<std::size_t>(index)];
        return {c.origin.x, c.lineBottom, c.lineTop, c.line};
    }
    const TextCharacter& last = cs.back();
    // After a final newline no character exists yet on the new line, so its place is built one
    // line height below: a line from 0 down to -24 gives -24 down to -48.
    if (last.code == '\n') {
        const float h = last.lineTop - last.lineBottom;
        return {area.xMin() + area.width * alignX, last.lineBottom - h, last.lineBottom, last.line + 1};
    }
    return {last.origin.x + last.advance, last.lineBottom, last.lineTop, last.line};
}

// Works on all n + 1 places, including the one after the last character. With places at x 0, 10
// and 20 on the chosen line, a point at 14 gives index 1, being 4 away rather than 6.
int InputField::NearestIndex(Vector2 local, const TextLayoutResult& layout) const {
    const int n = Length();
    // The line under the point (the first or last when beyond them), then
    // the place on it nearest in x.
    int bestLine = -1;
    float lineDistance = 1e30f;
    std::vector<Place> places(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        places[static_cast<std::size_t>(i)] = PlaceOf(i, layout);
        const Place& p = places[static_cast<std::size_t>(i)];
        // Zero inside the line's height, otherwise the distance to its nearer edge. The strict
        // comparison lets the earlier line win a tie.
        float d = local.y > p.top ? local.y - p.top : (local.y < p.bottom ? p.bottom - local.y : 0);
        if (d < lineDistance) {
            lineDistance = d;
            bestLine = p.line;
        }
    }
    int best = n;
    float dx = 1e30f;
    for (int i = 0; i <= n; ++i) {
        const Place& p = places[static_cast<std::size_t>(i)];
        if (p.line != bestLine) continue;
        if (std::abs(p.x - local.x) < dx) {
            dx = std::abs(p.x - local.x);
            best = i;
        }
    }
    return best;
}

int InputField::PositionAtScreenPoint(Vector2 screen) const {
    Text* t = textComponent.get();
    RectTransform* rt = t ? t->rectTransform() : nullptr;
    Vector2 local;
    // Without a label, or when the point cannot be mapped onto its rectangle, the caret goes to
    // the end of the text.
    if (!rt || !ScreenPointToLocalPointInRectangle(*rt, screen, EventCameraOf(*t), local)) return Length();
    return NearestIndex(local, t->Layout());
}

// Finds the place nearest in x on the line that many lines away. When that line does not exist, up
// goes to the start of the text and down to its end. The x comes from the current caret, so no
// column is remembered across shorter lines.
int InputField::VerticalMove(int lines) const {
    Text* t = textComponent.get();
    if (!t) return lines < 0 ? 0 : Length();
    const TextLayoutResult layout = t->Layout();
    const Place from = PlaceOf(focus_, layout);
    const int n = Length();
    int best = -1;
    float dx = 1e30f;
    for (int i = 0; i <= n; ++i) {
        const Place p = PlaceOf(i, layout);
        if (p.line != from.line + lines) continue;
        if (std::abs(p.x - from.x) < dx) {
            dx = std::abs(p.x - from.x);
            best = i;
        }
    }
    return best >= 0 ? best : (lines < 0 ? 0 : n);
}

// Shown during the first half of each period: a rate of 2 gives a period of 0.5 s, visible for
// 0.25 s. A rate that is not above zero keeps the caret on, and a selection hides it.
bool InputField::caretVisible() const {
    if (!focused_ || HasSelection()) return false;
    if (!(caretBlinkRate > 0)) return true;
    const float period = 1 / caretBlinkRate;
    return std::fmod(Time::unscaledTime() - blinkStart_, period) < period * 0.5f;
}

Rect InputField::CaretRect() const {
    Text* t = textComponent.get();
    const Place p = PlaceOf(focus_, t ? t->Layout() : TextLayoutResult{});
    return Rect{p.x, p.bottom, static_cast<float>(std::max(1, caretWidth)), p.top - p.bottom};
}

std::vector<Rect> InputField::SelectionRects() const {
    std::vector<Rect> out;
    Text* t = textComponent.get();
    if (!HasSelection() || !t) return out;
    const TextLayoutResult layout = t->Layout();
    const int from = selectionStart(), to = selectionEnd();
    // One rectangle per line the selection touches, from its first place on
    // that line to its last.
    for (int i = from; i <= to; ++i) {
        const Place p = PlaceOf(i, layout);
        // The empty check comes first, so the place before index 0 is never asked for.
        if (out.empty() || p.line != PlaceOf(i - 1, layout).line || i == from) {
            out.push_back(Rect{p.x, p.bottom, 0, p.top - p.bottom});
            continue;
        }
        Rect& r = out.back();
        r.width = std::max(r.width, p.x - r.x);
    }
    // A line where the selection covers only a single place has no width and is dropped.
    std::erase_if(out, [](const Rect& r) { return r.width <= 0; });
    return out;
}

// Returning early on a focused field protects original_, which Escape restores, and the current
// selection.
void InputField::ActivateInputField() {
    if (focused_ || readOnly || !isActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
    original_ = text_;
    if (onFocusSelectAll)
        SelectAll();
    else
        anchor_ = focus_ = Length();
    blinkStart_ = Time::unscaledTime();
    Select();
}

// The flag is cleared before the event, so a listener that ends the edit again returns at the
// guard and onEndEdit fires once.
void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    anchor_ = focus_ = Clamp(focus_);
    onEndEdit.Invoke(text_);
}

// The first press focuses (selecting everything when onFocusSelectAll is
// set); a press on a focused field places the caret. The click of a
// second press in quick succession selects everything (the press itself
// still sees the earlier count).
void InputField::OnPointerDown(PointerEventData& d) {
    Selectable::OnPointerDown(d);
    if (readOnly || !IsInteractable()) return;
    // Read before activation, which would otherwise make a first press look like one on a focused
    // field.
    const bool wasFocused = focused_;
    ActivateInputField();
    if (!focused_) return;
    if (wasFocused || !onFocusSelectAll) MoveCaret(PositionAtScreenPoint(d.position), false);
}

void InputField::OnBeginDrag(PointerEventData& d) {
    OnDrag(d);
}

void InputField::OnDrag(PointerEventData& d) {
    if (!focused_) return;
    // The anchor stays where the press left it, so dragging selects from there to the pointer.
    MoveCaret(PositionAtScreenPoint(d.position), true);
}

void InputField::OnPointerClick(PointerEventData& d) {
    ActivateInputField();
    if (focused_ && d.clickCount >= 2) SelectAll();
}

void InputField::OnSubmit(BaseEventData&) {
    ActivateInputField();
}

// Losing the selection ends the edit and keeps the text typed so far.
void InputField::OnDeselect(BaseEventData& d) {
    DeactivateInputField();
    Selectable::OnDeselect(d);
}

void InputField::OnEnable() {
    Selectable::OnEnable();
    UpdateLabel();
}

// Keys pressed this frame while focused; the event is used, so the event
// system does not also submit or navigate with them.
void InputField::OnUpdateSelected(BaseEventData& d) {
    if (!focused_) return;
    d.Use();
    const bool shift = Input::GetKey("LeftShift") || Input::GetKey("RightShift");
    const bool control = Input::GetKey("LeftControl") || Input::GetKey("RightControl") ||
                         Input::GetKey("LeftCommand") || Input::GetKey("RightCommand");
    if (Input::GetKeyDown("Escape")) {
        // Restored before the edit ends, so onEndEdit receives the original text.
        Set(original_, true);
        DeactivateInputField();
        return;
    }
    if (Input::GetKeyDown("Return") || Input::GetKeyDown("KeypadEnter")) {
        if (lineType == LineType::MultiLineNewline) {
            Append("\n");
        } else {
            // onSubmit comes before the onEndEdit that deactivation raises.
            onSubmit.Invoke(text_);
            DeactivateInputField();
        }
        return;
    }
    if (control && Input::GetKeyDown("a")) {
        SelectAll();
        return;
    }
    // A plain arrow first collapses a selection to its side: with 2 to 5 selected, left goes to 2
    // and right to 5. Stepping past the ends is left to the clamp in MoveCaret.
    if (Input::GetKeyDown("LeftArrow"))
        MoveCaret(HasSelection() && !shift ? selectionStart() : focus_ - 1, shift);
    if (Input::GetKeyDown("RightArrow"))
        MoveCaret(HasSelection() && !shift ? selectionEnd() : focus_ + 1, shift);
    if (Input::GetKeyDown("UpArrow")) MoveCaret(VerticalMove(-1), shift);
    if (Input::GetKeyDown("DownArrow")) MoveCaret(VerticalMove(1), shift);
    if (Input::GetKeyDown("Home") || Input::GetKeyDown("End")) {
        // The ends of the caret's line (of the text when there is no label).
        const bool home = Input::GetKeyDown("Home");
        int to = home ? 0 : Length();
        if (Text* t = textComponent.get()) {
            const TextLayoutResult layout = t->Layout();
            const int line = PlaceOf(focus_, layout).line;
            int first = -1, last = -1;
            // Collects the first and last place on the caret's line. In ab, newline, cd with the
            // caret at 1, Home goes to 0 and End to 2, just before the newline.
            for (int i = 0; i <= Length(); ++i)
                if (PlaceOf(i, layout).line == line) {
                    if (first < 0) first = i;
                    last = i;
                }
            if (first >= 0) to = home ? first : last;
        }
        MoveCaret(to, shift);
    }
    if (Input::GetKeyDown("Backspace") || Input::GetKeyDown("Delete")) {
        std::u32string chars = ToU32(text_);
        // A selection is removed as a whole by either key. Otherwise, with the caret at 2 in abc,
        // Backspace gives ac with the caret at 1, and Delete gives ab with the caret still at 2.
        if (!DeleteSelection(chars)) {
            const std::size_t at =
                static_cast<std::size_t>(std::clamp(focus_, 0, static_cast<int>(chars.size())));
            if (Input::GetKeyDown("Backspace") && at > 0) {
                chars.erase(at - 1, 1);
                focus_ = static_cast<int>(at) - 1;
            } else if (Input::GetKeyDown("Delete") && at < chars.size()) {
                chars.erase(at, 1);
            }
        }
        const int caret = focus_;
        Set(ToUtf8(chars), true);
        anchor_ = focus_ = Clamp(caret);
        blinkStart_ = Time::unscaledTime();
    }
    if (control) return;  // shortcuts type nothing
    if (Input::GetKeyDown("Space")) Append(" ");
    // Keys whose name is a single character type that character; longer names such as LeftArrow
    // are skipped, which is why Space is handled by itself.
    for (const std::string& key : Input::keysDownThisFrame())
        if (ToU32(key).size() == 1) Append(key);
}

}  // namespace engine
