#pragma once
// Dropdown and InputField.
//
// Dropdown: a caption and a list shown on click. The template is an
// inactive rectangle holding one item with a Toggle (and a Text for the
// option's label), usually inside a ScrollRect's content; Show clones the
// template as "Dropdown List" beside it, one item per option stacked down
// by the item's height, with a full-screen "Blocker" below it that closes
// the list when pressed. The content grows to hold every item (keeping the
// item's gaps to its edges); a list taller than its content shrinks to it;
// a list that would leave the canvas is flipped to open the other way; the
// list is scrolled so that the chosen option shows. Picking an item sets
// value (onValueChanged) and closes the list.
//
// InputField: text edited while focused (a click or submit focuses it).
// Keys arrive as the engine's key names: a name that is one character
// types it; Backspace and Delete erase; Return ends a single-line edit (or
// adds a line break when multi-line); Escape ends the edit restoring the
// text it began with. characterLimit caps the length in characters and the
// content type filters what may be typed.
//
// Caret and selection, in characters (code points) of text: the caret is
// the selection's focus; the anchor is where the selection began, so the
// selection runs between the two (empty when they meet). Typing replaces
// the selection and goes in at the caret; Backspace and Delete erase the
// selection, else the character before or after the caret. LeftArrow and
// RightArrow move the caret (collapsing a selection to its edge), Home and
// End go to the line's ends, UpArrow and DownArrow to the nearest place on
// the line above or below; with Shift held they move the focus only,
// extending the selection; Control with "a" selects all. A press puts the
// caret at the nearest place between characters under the pointer (a
// double click selects everything), a drag extends the selection to the
// pointer. Focusing by keyboard or script selects everything when
// onFocusSelectAll is set, else puts the caret at the end. CaretRect and
// SelectionRects give the renderer what to draw, in the text component's
// local space; caretVisible blinks at caretBlinkRate while focused.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"

namespace engine {

// Mirrors a rectangle's pivot, anchors and anchored position on one axis
// (0 x, 1 y) within its parent: what opened downward opens upward.
void FlipLayoutOnAxis(RectTransform& rt, int axis);

class Dropdown : public Selectable,
                 public IPointerClickHandler,
                 public ISubmitHandler,
                 public ICancelHandler {
  public:
    struct OptionData {
        std::string text;
        Ref<Sprite> image;
    };
    const char* TypeName() const override { return "Dropdown"; }

    std::vector<OptionData> options;
    Ref<RectTransform> templateRect;
    Ref<Text> captionText;
    Ref<Image> captionImage;
    UIEvent<int> onValueChanged;

    int value() const { return value_; }
    void set_value(int v) { Set(v, true); }
    void SetValueWithoutNotify(int v) { Set(v, false); }
    void AddOptions(const std::vector<std::string>& texts);
    void ClearOptions();
    void RefreshShownValue();
    void Show();
    void Hide();
    bool IsExpanded() const { return list_ != nullptr; }
    GameObject* list() const { return list_.get(); }

    void OnPointerClick(PointerEventData&) override { Toggle(); }
    void OnSubmit(BaseEventData&) override { Toggle(); }
    void OnCancel(BaseEventData&) override { Hide(); }
    void OnDisable() override;
    void OnDestroy() override { Hide(); }

  private:
    void Toggle();
    void Set(int v, bool notify);
    int value_ = 0;
    Ref<GameObject> list_, blocker_;
};

class InputField : public Selectable,
                   public IPointerClickHandler,
                   public ISubmitHandler,
                   public IUpdateSelectedHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
  public:
    enum class ContentType {
        Standard = 0,
        IntegerNumber = 1,
        DecimalNumber = 2,
        Alphanumeric = 3,
        Password = 4
    };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    const char* TypeName() const override { return "InputField"; }

    const std::string& text() const { return text_; }
    void set_text(std::string v) { Set(std::move(v), true); }
    void SetTextWithoutNotify(std::string v) { Set(std::move(v), false); }
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;
    int characterLimit() const { return characterLimit_; }
    // 0: no limit; below 0 acts as 0.
    void set_characterLimit(int v);
    ContentType contentType = ContentType::Standard;
    LineType lineType = LineType::SingleLine;
    bool readOnly = false;
    bool isFocused() const { return focused_; }
    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;
    UIEvent<std::string> onSubmit;

    void ActivateInputField();
    void DeactivateInputField();
    // Types text as keys would, at the caret over the selection (filters
    // and limit apply); for tests and tools.
    void Append(std::string_view typed);

    bool onFocusSelectAll = true;
    float caretBlinkRate = 0.85f;  // blinks per second; 0: always shown
    int caretWidth = 1;
    Color caretColor{50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1};
    Color selectionColor{168 / 255.0f, 206 / 255.0f, 1, 192 / 255.0f};
    int caretPosition() const { return focus_; }
    void set_caretPosition(int v) { anchor_ = focus_ = Clamp(v); }
    int selectionAnchorPosition() const { return anchor_; }
    void set_selectionAnchorPosition(int v) { anchor_ = Clamp(v); }
    int selectionFocusPosition() const { return focus_; }
    void set_selectionFocusPosition(int v) { focus_ = Clamp(v); }
    int selectionStart() const { return std::min(anchor_, focus_); }
    int selectionEnd() const { return std::max(anchor_, focus_); }
    bool HasSelection() const { return anchor_ != focus_; }
    std::string SelectedText() const;
    void SelectAll();
    void MoveTextStart(bool shift);
    void MoveTextEnd(bool shift);
    // The place between characters nearest a screen point (0..length).
    int PositionAtScreenPoint(Vector2 screen) const;
    // Whether the caret shows now (focused, no selection, in the blink's on half).
    bool caretVisible() const;
    // The caret's rectangle (caretWidth wide, the line's height) and the
    // selection's, one per line, in the text component's local space.
    Rect CaretRect() const;
    std::vector<Rect> SelectionRects() const;

    void OnPointerDown(PointerEventData&) override;
    void OnBeginDrag(PointerEventData&) override;
    void OnDrag(PointerEventData&) override;
    void OnEndDrag(PointerEventData&) override {}
    void OnPointerClick(PointerEventData& d) override;
    void OnSubmit(BaseEventData&) override;
    void OnUpdateSelected(BaseEventData&) override;
    void OnDeselect(BaseEventData&) override;
    void OnEnable() override;

  private:
    void Set(std::string v, bool notify);
    bool Accepts(char32_t c, std::size_t at) const;
    void UpdateLabel();
    int Length() const;
    int Clamp(int v) const { return std::clamp(v, 0, Length()); }
    // Erases the selection; false when there was none.
    bool DeleteSelection(std::u32string& chars);
    void MoveCaret(int to, bool shift);
    // The caret's place on the laid-out text: x, line and line box.
    struct Place {
        float x = 0, bottom = 0, top = 0;
        int line = 0;
    };
    Place PlaceOf(int index, const TextLayoutResult& layout) const;
    int NearestIndex(Vector2 local, const TextLayoutResult& layout) const;
    int VerticalMove(int lines) const;
    std::string text_, original_;
    int characterLimit_ = 0;
    bool focused_ = false;
    int anchor_ = 0, focus_ = 0;
    float blinkStart_ = 0;
};

}  // namespace engine
