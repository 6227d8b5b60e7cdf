#pragma once
// Small interface components: safe-area fitting, a full-screen image, a
// dropdown that can report its selection again, letter spacing and
// clickable links inside a text.
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/toolkit/EventSystem.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/Text.h"
#include "platform/toolkit/UIEvent.h"

namespace ZebFramework {

struct SafeAreaUtils {
    // The horizontal inset of a notched screen, or -1 when the screen needs
    // none (no wider than high and no safe area starting right of 0).
    static int Inset();
    // The whole screen (0, 0, w, h), not the safe area.
    static engine::Rect Get();
};

// Shrinks its panel horizontally by the inset on both sides.
class SafeAreaPanel : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "SafeAreaPanel"; }
    engine::Ref<engine::RectTransform> target;
    void Awake() override;
};

// Moves an element inside such a panel back out to the screen's edge.
class SafeAreaClear : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "SafeAreaClear"; }
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::RectTransform> target_rt;
    bool isFullScreen = false;
    // The fields may be authored after creation: Apply runs the step again.
    void Awake() override { Apply(); }
    void Apply();
};

class DropdownExtend : public engine::Dropdown {
  public:
    const char* TypeName() const override { return "DropdownExtend"; }
    bool AlwaysCallback = false;
    void OnPointerClick(engine::PointerEventData&) override;
    void ShowExtend();
    void OnSelectItemExtend(engine::Toggle* toggle);
};

}  // namespace ZebFramework

// Covers the interface canvas (plus 5 units on each side) with its image
// when the canvas is unusually wide or narrow.
class FullScreenImage : public engine::Behaviour {
  public:
    const char* TypeName() const override { return "FullScreenImage"; }
    bool isAutoFullScreen = true;
    void Start() override;
    // The scale factor for an image of size (w, h) over a canvas (cw, ch);
    // 1 when the aspect needs none and isAutoFullScreen is set.
    static float Factor(float w, float h, float cw, float ch, bool automatic);
};

// Spreads the characters of each line by Spacing, keeping the alignment.
class TextSpacing : public engine::Behaviour, public engine::IMeshModifier {
  public:
    const char* TypeName() const override { return "TextSpacing"; }
    float Spacing = 0;
    void ModifyMesh(std::vector<engine::UIVertex>& stream) override;
};

// A text with <a href=name>shown</a> links that reports clicks on them.
class HyperlinkText : public engine::Text, public engine::IPointerClickHandler {
  public:
    struct HrefInfo {
        int startIndex = 0;
        int endIndex = 0;
        std::string name;
        std::vector<engine::Rect> boxes;
    };
    const char* TypeName() const override { return "HyperlinkText"; }

    engine::UIEvent<std::string> m_OnHrefClick;
    std::function<void(const std::string&)> clickLinkFunc;

    void SetClickLinkFunc(std::function<void(const std::string&)> f) { clickLinkFunc = std::move(f); }
    const std::string& GetHyperlinkInfo() const { return text(); }
    // The text as drawn (link tags removed) and the link records with their
    // boxes, computed from the current text.
    const std::string& OutputText() const;
    const std::vector<HrefInfo>& HrefInfos() const;

    void PopulateMesh(std::vector<engine::UIVertex>& out) const override;
    void OnPointerClick(engine::PointerEventData& e) override;
    void OnEnable() override;
    void OnDisable() override;

  protected:
    const std::string& shownText() const override { return OutputText(); }

  private:
    void Refresh() const;
    mutable std::string source_, output_;
    mutable bool parsed_ = false;
    mutable std::vector<HrefInfo> hrefs_;
    engine::UIEvent<std::string>::Id own_ = 0;
};
