#pragma once
// Text: a string drawn in a font at a pixel size inside its rectangle, with
// alignment, word wrapping, line spacing and rich-text colour tags
// (<color=#RRGGBB>, <color=#RRGGBBAA>, <color=red>...</color>; <b>, <i> and
// <size=N> are accepted and stripped). Widths come from the font's real
// glyph metrics (a Chinese character from the fallback font when the font
// lacks it). The mesh has one quad per character of the visible text, six
// triangle-stream vertices each, newlines and spaces included (as empty
// quads); lines that fall below a truncating rectangle are left out whole.
#include <string>
#include <vector>

#include "platform/core/Ref.h"
#include "platform/render/Font.h"
#include "platform/toolkit/Graphic.h"
#include "platform/toolkit/Layout.h"

namespace engine {

enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

// One laid-out character.
struct TextCharacter {
    char32_t code = 0;
    Color color{1, 1, 1, 1};
    Vector2 min{0, 0}, max{0, 0};  // its quad, local space
    Vector2 origin{0, 0};          // the pen on the baseline before it
    float advance = 0;
    int line = 0;
    float lineTop = 0, lineBottom = 0;  // its line's box
};

struct TextLayoutResult {
    std::vector<TextCharacter> characters;  // visible ones, in order
    std::vector<float> lineWidths;
    float height = 0;  // of every line, visible or not
    int lineCount = 0;
};

class Text : public Graphic, public ILayoutElement {
  public:
    const char* TypeName() const override { return "Text"; }

    const std::string& text() const { return text_; }
    void set_text(std::string v) { text_ = std::move(v); }
    // Null: the default font (Font::Default()).
    Ref<Font> font;
    int fontSize() const { return fontSize_; }
    // Kept from 1 to 1000 pixels.
    void set_fontSize(int v);
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    float lineSpacing() const { return lineSpacing_; }
    void set_lineSpacing(float v);
    bool supportRichText = true;

    Font* activeFont() const;
    // Lays the text out in a rectangle (its own by default).
    TextLayoutResult Layout(const Rect& area) const;
    TextLayoutResult Layout() const;
    // The text without tags, as it is laid out.
    std::u32string VisibleText() const;
    // The string laid out, tags included (what a layout cache keys on).
    const std::string& laidOutText() const { return shownText(); }

    void PopulateMesh(std::vector<UIVertex>& out) const override;
    float preferredWidth() const override;
    float preferredHeight() const override;
    int layoutPriority() const override { return 0; }

  protected:
    // The string laid out and drawn: the text itself, unless a subclass
    // draws a derived form of it.
    virtual const std::string& shownText() const { return text_; }

  private:
    std::string text_;
    int fontSize_ = 14;
    float lineSpacing_ = 1;
};

}  // namespace engine
