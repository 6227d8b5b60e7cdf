// Text laid out with real glyph metrics: the mesh has six vertices per
// character (newlines included), wrapping and alignment follow the
// rectangle, colour tags colour their characters, Chinese text measures in
// the fallback font.
#include "platform/toolkit/Text.h"
#include "ToolkitFixture.h"

namespace toolkit_test {
namespace {

// Each test changes the string, style or rectangle of one label, 200 by 100 at font size 20, and
// then asks for a new layout. Expected values mostly come from the font itself or from the label's
// preferred size, not from fixed pixel counts. Characters are indexed as in the visible text, with
// spaces and newlines keeping their places, and y grows upwards, so later lines have smaller
// values.
class TextTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use the
        // null label.
        ASSERT_NE(Font::Default(), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
        canvas = MakeCanvas();
        text = MakeGraphic<Text>("Label", canvas->transform(), {0, 0, 200, 100});
        text->set_fontSize(20);
    }
    Canvas* canvas = nullptr;
    Text* text = nullptr;
};

TEST_F(TextTest, OneQuadPerCharacterNewlinesIncluded) {
    text->set_text("Ab\ncd e");
    auto mesh = text->GetMesh();
    // Two letters, the newline, two letters, a space and a letter make 7 characters, so index 2 is
    // the newline and index 3 starts the second line.
    EXPECT_EQ(mesh.size(), 7u * 6);
    auto layout = text->Layout();
    ASSERT_EQ(layout.characters.size(), 7u);
    EXPECT_EQ(layout.lineCount, 2);
    EXPECT_EQ(layout.characters[2].min, layout.characters[2].max) << "the newline's quad is empty";
    EXPECT_GT(layout.characters[3].min.y + 10, 0);
    EXPECT_LT(layout.characters[3].max.y, layout.characters[0].min.y + 20) << "line two is below line one";
    // Real metrics: "W" is wider than "i" in DejaVu Sans.
    EXPECT_GT(Font::Default()->Glyph(U'W').advance, 2 * Font::Default()->Glyph(U'i').advance);
}

TEST_F(TextTest, WrapsAtSpacesAndBreaksLongWords) {
    text->set_text("alpha beta gamma delta");
    float oneLine = text->preferredWidth();
    EXPECT_GT(oneLine, 150);
    RectTransform* rt = text->rectTransform();
    // This leaves room for two of the four words on a line but not for three.
    rt->set_sizeDelta({oneLine * 0.6f, 100});
    auto layout = text->Layout();
    EXPECT_EQ(layout.lineCount, 2);
    for (float w : layout.lineWidths) EXPECT_LE(w, oneLine * 0.6f + 0.01f);
    // "gamma" starts the second line at the left edge.
    auto& g = layout.characters[11];
    // "alpha beta " takes indexes 0 to 10, with the space at the break still counted.
    EXPECT_EQ(g.code, U'g');
    EXPECT_EQ(g.line, 1);
    text->set_text("supercalifragilistic");
    // The rectangle is made tall so that truncation at the bottom does not cut the line count.
    rt->set_sizeDelta({60, 400});
    EXPECT_GT(text->Layout().lineCount, 2) << "a long word breaks where it must";
    text->horizontalOverflow = HorizontalWrapMode::Overflow;
    EXPECT_EQ(text->Layout().lineCount, 1);
}

TEST_F(TextTest, AlignmentLineSpacingAndTruncation) {
    text->set_text("x");
    text->alignment = TextAnchor::UpperRight;
    auto right = text->Layout().characters[0];
    text->alignment = TextAnchor::UpperLeft;
    auto left = text->Layout().characters[0];
    // Moving from left to right alignment shifts the character by the free width, which is the
    // rectangle's 200 less the text's own width.
    EXPECT_NEAR(right.min.x - left.min.x, 200 - text->preferredWidth(), 0.01f);
    text->alignment = TextAnchor::LowerLeft;
    EXPECT_LT(text->Layout().characters[0].min.y, left.min.y - 50);

    // Eight digits and seven newlines make the 15 characters expected once nothing is cut off.
    text->set_text("1\n2\n3\n4\n5\n6\n7\n8");
    float h1 = text->preferredHeight();
    text->set_lineSpacing(2);
    EXPECT_NEAR(text->preferredHeight(), 2 * h1, 0.01f);
    EXPECT_LT(text->Layout().characters.size(), 15u) << "lines below the rectangle are truncated";
    text->verticalOverflow = VerticalWrapMode::Overflow;
    EXPECT_EQ(text->Layout().characters.size(), 15u);
    // The two setters treat bad values differently: a NaN spacing leaves the old value in place,
    // while a font size that is too small is raised to 1.
    text->set_lineSpacing(NAN);
    EXPECT_EQ(text->lineSpacing(), 2);
    text->set_fontSize(-4);
    EXPECT_EQ(text->fontSize(), 1);
}

TEST_F(TextTest, ColourTagsAndUnknownTags) {
    text->color = {1, 1, 1, 1};
    text->set_text("a<color=#FF000080>b<color=blue>c</color></color>d<u>e");
    auto chars = text->Layout().characters;
    // Colour tags vanish from the visible text, while the unknown tag stays as literal characters.
    // The end of the inner tag returns to the outer colour and the end of the outer one to the
    // label's own, which "d" shows.
    ASSERT_EQ(text->VisibleText(), U"abcd<u>e");
    EXPECT_EQ(chars[0].color, (Color{1, 1, 1, 1}));
    EXPECT_NEAR(chars[1].color.a, 128 / 255.0f, 1e-4f);
    EXPECT_EQ(chars[2].color, (Color{0, 0, 1, 1}));
    EXPECT_EQ(chars[3].color, (Color{1, 1, 1, 1}));
    text->supportRichText = false;
    // The string is plain ASCII, so its byte count equals its character count once tags are no
    // longer parsed.
    EXPECT_EQ(text->VisibleText().size(), text->text().size());
}

TEST_F(TextTest, ChineseMeasuresInTheFallbackFont) {
    Font* latin = Font::Default();
    // HasCharacter asks about the font's own characters, while Glyph also finds those from the
    // fallback. The test needs the character to be missing from the first and found by the second.
    if (latin->HasCharacter(U'中') || !latin->Glyph(U'中').found)
        GTEST_SKIP() << "no fallback font with Chinese (fonts-wqy-microhei)";
    text->set_text("确定取消");
    auto chars = text->Layout().characters;
    ASSERT_EQ(chars.size(), 4u);
    EXPECT_GT(chars[0].max.x - chars[0].min.x, 10) << "a real glyph box";
    // The advance is per unit of font size, hence the factor of 20, and the four characters are
    // taken to be equally wide.
    EXPECT_NEAR(text->preferredWidth(), 4 * latin->Glyph(U'确').advance * 20, 0.5f);
    // Two characters of about 20 each fit into 45 and a third does not.
    text->rectTransform()->set_sizeDelta({45, 100});
    EXPECT_EQ(text->Layout().lineCount, 2) << "Chinese breaks between any two characters";
    text->set_text("\xff\xfe ok");  // bad UTF-8: replaced, not dropped
    // Each of the two bad bytes becomes one character, and the space and "ok" make up the other
    // three.
    EXPECT_EQ(text->VisibleText().size(), 5u);
}

}  // namespace
}  // namespace toolkit_test
