#pragma once
// Dropdown and InputField.
//
// Dropdown: a caption and a list shown on click. The template is an
// inactive rectangle holding one item with a Toggle (and a Text for the
// option's label); Show clones the template as "Dropdown List" beside it,
// one item per option, with a full-screen "Blocker" below it that closes
// the list when pressed. Picking an item sets value (onValueChanged) and
// closes the list.
//
// InputField: text edited while focused (a click or submit focuses it).
// Keys arrive as the engine's key names: a name that is one character
// types it; Backspace and Delete erase; Return ends a single-line edit (or
// adds a line break when multi-line); Escape ends the edit restoring the
// text it began with. characterLimit caps the length in characters and the
// content type filters what may be typed.
#include <string>
#include <vector>

#include "platform/render/Sprite.h"
#include "platform/toolkit/Selectable.h"
#include "platform/toolkit/Text.h"

namespace engine {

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
                   public IUpdateSelectedHandler {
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
    // Types text as keys would (filters and limit apply); for tests and tools.
    void Append(std::string_view typed);

    void OnPointerClick(PointerEventData&) override;
    void OnSubmit(BaseEventData&) override;
    void OnUpdateSelected(BaseEventData&) override;
    void OnDeselect(BaseEventData&) override;
    void OnEnable() override;

  private:
    void Set(std::string v, bool notify);
    bool Accepts(char32_t c, std::size_t at) const;
    void UpdateLabel();
    std::string text_, original_;
    int characterLimit_ = 0;
    bool focused_ = false;
};

}  // namespace engine
