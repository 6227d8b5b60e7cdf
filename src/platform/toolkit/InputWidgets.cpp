#include "platform/toolkit/InputWidgets.h"

#include <algorithm>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/system/Input.h"
#include "platform/toolkit/Canvas.h"

namespace engine {

namespace {
std::u32string ToU32(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        if (i + n > s.size()) n = 1;
        char32_t cp = n == 1 ? c : c & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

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

Canvas* RootCanvasOf(const Component& c) {
    for (Transform* t = c.transform(); t; t = t->parent())
        if (auto* canvas = t->gameObject()->GetComponent<Canvas>(); canvas && canvas->isRootCanvas())
            return canvas;
    return nullptr;
}
}  // namespace

// ---- Dropdown ----

void Dropdown::AddOptions(const std::vector<std::string>& texts) {
    for (auto& t : texts) options.push_back({t, nullptr});
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    options.clear();
    value_ = 0;
    RefreshShownValue();
}

void Dropdown::Set(int v, bool notify) {
    int last = static_cast<int>(options.size()) - 1;
    int next = std::clamp(v, 0, std::max(0, last));
    if (next == value_ && !options.empty()) {
        RefreshShownValue();
        return;
    }
    value_ = next;
    RefreshShownValue();
    if (notify && !options.empty()) onValueChanged.Invoke(value_);
}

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

void Dropdown::Show() {
    RectTransform* tpl = templateRect.get();
    Canvas* canvas = RootCanvasOf(*this);
    if (IsExpanded() || !tpl || !canvas || !isActiveAndEnabled() || !IsInteractable()) return;
    // The blocker covers the screen below the list and closes it.
    GameObject* blocker = GameObject::Create("Blocker");
    auto* brt = blocker->AddComponent<RectTransform>();
    brt->SetParent(canvas->transform(), false);
    brt->set_anchorMin(Vector2(0));
    brt->set_anchorMax(Vector2(1));
    brt->set_sizeDelta(Vector2(0));
    blocker->AddComponent<Image>()->color = {0, 0, 0, 0};
    auto* close = blocker->AddComponent<Button>();
    Ref<Dropdown> self(this);
    close->onClick.AddListener([self] {
        if (Dropdown* d = self.get()) d->Hide();
    });
    blocker_ = blocker;

    GameObject* list = Instantiate(tpl->gameObject(), tpl->parent());
    list->set_name("Dropdown List");
    list->SetActive(true);
    list_ = list;
    auto* listRt = dynamic_cast<RectTransform*>(list->transform());
    listRt->SetParent(canvas->transform(), true);  // above the blocker, on top of everything
    auto* item = list->GetComponentInChildren<engine::Toggle>(true);
    if (!item) return;
    Transform* content = item->transform()->parent();
    item->gameObject()->SetActive(false);
    for (std::size_t i = 0; i < options.size(); ++i) {
        GameObject* copy = Instantiate(item->gameObject(), content);
        copy->set_name("Item " + std::to_string(i) + ": " + options[i].text);
        copy->SetActive(true);
        auto* toggle = copy->GetComponent<engine::Toggle>();
        toggle->SetIsOnWithoutNotify(static_cast<int>(i) == value_);
        if (auto* label = copy->GetComponentInChildren<Text>()) label->set_text(options[i].text);
        auto* rt = dynamic_cast<RectTransform*>(copy->transform());
        if (rt) rt->set_anchoredPosition(rt->anchoredPosition() - Vector2(0, rt->rect().height * float(i)));
        int index = static_cast<int>(i);
        toggle->onValueChanged.AddListener([self, index](bool) {
            if (Dropdown* d = self.get()) {
                d->set_value(index);
                d->Hide();
            }
        });
    }
}

void Dropdown::Hide() {
    if (GameObject* l = list_.get()) World::Instance().Destroy(l);
    if (GameObject* b = blocker_.get()) World::Instance().Destroy(b);
    list_ = nullptr;
    blocker_ = nullptr;
}

void Dropdown::OnDisable() {
    Selectable::OnDisable();
    Hide();
}

// ---- InputField ----

void InputField::set_characterLimit(int v) {
    characterLimit_ = std::max(0, v);
    Set(text_, true);
}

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

void InputField::Set(std::string v, bool notify) {
    std::u32string chars = ToU32(v);
    if (characterLimit_ > 0 && chars.size() > static_cast<std::size_t>(characterLimit_)) {
        chars.resize(static_cast<std::size_t>(characterLimit_));
        v = ToUtf8(chars);
    }
    if (v == text_) return UpdateLabel();
    text_ = std::move(v);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(text_);
}

void InputField::Append(std::string_view typed) {
    std::u32string now = ToU32(text_);
    for (char32_t c : ToU32(typed)) {
        if (characterLimit_ > 0 && now.size() >= static_cast<std::size_t>(characterLimit_)) break;
        std::string before = text_;
        text_ = ToUtf8(now);  // Accepts looks at the text so far
        if (Accepts(c, now.size())) now.push_back(c);
        text_ = before;
    }
    Set(ToUtf8(now), true);
}

void InputField::UpdateLabel() {
    if (Text* t = textComponent.get())
        t->set_text(contentType == ContentType::Password ? std::string(ToU32(text_).size(), '*') : text_);
    if (Graphic* p = placeholder.get()) p->set_enabled(text_.empty());
}

void InputField::ActivateInputField() {
    if (focused_ || readOnly || !isActiveAndEnabled() || !IsInteractable()) return;
    focused_ = true;
    original_ = text_;
    Select();
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    focused_ = false;
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(PointerEventData&) {
    ActivateInputField();
}

void InputField::OnSubmit(BaseEventData&) {
    ActivateInputField();
}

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
    if (Input::GetKeyDown("Escape")) {
        Set(original_, true);
        DeactivateInputField();
        return;
    }
    if (Input::GetKeyDown("Return") || Input::GetKeyDown("KeypadEnter")) {
        if (lineType == LineType::MultiLineNewline) {
            Append("\n");
        } else {
            onSubmit.Invoke(text_);
            DeactivateInputField();
        }
        return;
    }
    if (Input::GetKeyDown("Backspace") || Input::GetKeyDown("Delete")) {
        std::u32string chars = ToU32(text_);
        if (!chars.empty()) chars.pop_back();
        Set(ToUtf8(chars), true);
    }
    if (Input::GetKeyDown("Space")) Append(" ");
    for (const std::string& key : Input::keysDownThisFrame())
        if (ToU32(key).size() == 1) Append(key);
}

}  // namespace engine
