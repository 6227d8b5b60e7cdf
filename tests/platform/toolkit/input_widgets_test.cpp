// Dropdown lists shown and picked with pointers; input fields typed into
// with keys, filtered, limited, ended by Return and Escape.
#include "ToolkitFixture.h"
#include "platform/toolkit/InputWidgets.h"
#include "platform/toolkit/ScrollRect.h"

namespace toolkit_test {
namespace {

class InputWidgetsTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        es = MakeEventSystem();
        canvas = MakeCanvas();
    }
    // Both halves are queued at once; Input holds the release back a frame, so a key takes more
    // than one frame to play out and callers must step enough of them.
    void Key(const std::string& name) {
        InputSimulator::Key(name, true);
        InputSimulator::Key(name, false);
    }
    // Keys one after another (each down and up), then the frames they take.
    void Keys(std::initializer_list<const char*> names, const char* held = nullptr) {
        // The modifier goes down before the first key and up after the last, so it is held for all
        // of them.
        if (held) InputSimulator::Key(held, true);
        for (const char* k : names) Key(k);
        if (held) InputSimulator::Key(held, false);
        // Two frames per key plus one to settle, or three with a modifier: six keys run 13 frames,
        // and two keys under Shift run 7. With too few, queued keys would spill into the next
        // check.
        Frames(static_cast<int>(names.size()) * 2 + (held ? 3 : 1));
    }
    InputField* MakeField(Rect r = {0, 0, 600, 40}) {
        auto* field = MakeGraphic("Field", canvas->transform(), r)->gameObject()->AddComponent<InputField>();
        field->textComponent = MakeGraphic<Text>("Text", field->transform(), {0, 0, r.width, r.height});
        // The label covers the whole field, so it must let the pointer through to the field's own
        // graphic.
        field->textComponent->raycastTarget = false;
        return field;
    }
    // The screen x of the place before character i of the field's label
    // (the field sits at the screen's lower left).
    static float XOf(InputField* f, std::size_t i) {
        // An index past the last character gives the right edge of the text: for "abcdef", 3 is
        // the left edge of d and 6 the right edge of f. The layout must hold at least one
        // character, since back() needs one.
        TextLayoutResult layout = f->textComponent->Layout();
        return i < layout.characters.size()
                   ? layout.characters[i].origin.x
                   : layout.characters.back().origin.x + layout.characters.back().advance;
    }
    // A 200-wide dropdown at (x, y) whose 150-high list hangs below it: a
    // scroll view whose content holds one 30-high item at its top.
    Dropdown* MakeDropdown(float x, float y) {
        auto* dd = MakeGraphic("Dropdown", canvas->transform(), {x, y, 200, 40})
                       ->gameObject()
                       ->AddComponent<Dropdown>();
        auto* tpl = MakeRect("Template", dd->transform(), {0, 0, 200, 150});
        // Moving the pivot to the top left makes the template hang from the dropdown's lower edge:
        // with the dropdown at y 500 it spans 350 to 500.
        tpl->set_pivot({0, 1});
        tpl->gameObject()->AddComponent<Image>();
        auto* content = MakeRect("Content", tpl, {0, 0, 200, 30});
        // Content and item are fixed to the top of their parents, so the column grows downward as
        // options are added.
        TopLeft(content);
        auto* item = MakeGraphic("Item", content, {0, 0, 200, 30});
        TopLeft(item->rectTransform());
        item->gameObject()->AddComponent<Toggle>();
        MakeGraphic<Text>("ItemLabel", item->transform(), {0, 0, 200, 30})->raycastTarget = false;
        auto* scroll = tpl->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
        scroll->horizontal = false;
        scroll->movementType = ScrollRect::MovementType::Clamped;
        // The template stays hidden and serves as the pattern; tests look at dd->list() for what
        // is shown.
        tpl->gameObject()->SetActive(false);
        dd->templateRect = tpl;
        return dd;
    }
    static void TopLeft(RectTransform* rt) {
        rt->set_anchorMin({0, 1});
        rt->set_anchorMax({0, 1});
        rt->set_pivot({0, 1});
        rt->set_anchoredPosition({0, 0});
    }
    static Rect WorldRect(RectTransform* rt) {
        // Corner 0 is the lower left and corner 2 the upper right, which gives the true rectangle
        // as long as nothing is rotated.
        auto c = rt->GetWorldCorners();
        return Rect{c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
    }
    EventSystem* es = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(InputWidgetsTest, DropdownShowsOneItemPerOptionAndPicks) {
    auto* dd = MakeGraphic("Dropdown", canvas->transform(), {100, 500, 200, 40})
                   ->gameObject()
                   ->AddComponent<Dropdown>();
    dd->captionText = MakeGraphic<Text>("Label", dd->transform(), {0, 0, 200, 40});
    dd->captionText->raycastTarget = false;
    // Template below the dropdown: one 40 px item with a toggle and a label.
    auto* tpl = MakeRect("Template", dd->transform(), {0, -200, 200, 200});
    auto* item = MakeGraphic("Item", tpl, {0, 160, 200, 40});
    item->gameObject()->AddComponent<Toggle>();
    MakeGraphic<Text>("ItemLabel", item->transform(), {0, 0, 200, 40})->raycastTarget = false;
    tpl->gameObject()->SetActive(false);
    dd->templateRect = tpl;
    dd->AddOptions({"Low", "Mid", "High"});
    EXPECT_EQ(dd->captionText->text(), "Low");
    std::vector<int> picked;
    dd->onValueChanged.AddListener([&](int v) { picked.push_back(v); });

    Tap(150, 520);
    ASSERT_TRUE(dd->IsExpanded());
    int items = 0;
    // Counts active children whose name starts with "Item " including the space, so the pattern
    // item, named plain "Item", is left out.
    for (Transform* t : dd->list()->transform()->children())
        if (t->gameObject()->activeSelf() && t->gameObject()->name().rfind("Item ", 0) == 0) ++items;
    EXPECT_EQ(items, 3);
    // The rows are 40 high from y 500 down, so the second covers 420 to 460 and the tap at 440
    // lands in its middle, which picks index 1.
    Tap(150, 500 - 40 - 40 + 20);  // the second item (rows go down from the template's top)
    EXPECT_EQ(picked, (std::vector<int>{1}));
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->captionText->text(), "Mid");
    // One more frame runs before the lookup, so that objects on their way out are gone.
    Frames();
    EXPECT_EQ(GameObject::Find("Blocker"), nullptr) << "the blocker went with the list";

    Tap(150, 520);
    ASSERT_TRUE(dd->IsExpanded());
    // Far from both list and dropdown, so the tap reaches the blocker, which closes the list
    // without picking.
    Tap(1000, 100);  // the blocker
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(picked.size(), 1u);
    // Three options allow 0 to 2, so 99 becomes 2.
    dd->set_value(99);
    EXPECT_EQ(dd->value(), 2) << "clamped to the options";
}

TEST_F(InputWidgetsTest, DropdownListHoldsEveryOptionScrollsToTheChosenAndShrinks) {
    Dropdown* dd = MakeDropdown(100, 500);
    for (int i = 0; i < 10; ++i) dd->options.push_back({"Option " + std::to_string(i), nullptr});
    // Choosing the last option before Show makes the list open scrolled to its end: the column is
    // 10 x 30 = 300 high, the list shows 150, and normalized position 0 is the bottom.
    dd->SetValueWithoutNotify(9);
    dd->Show();
    ASSERT_TRUE(dd->IsExpanded());
    auto* list = dynamic_cast<RectTransform*>(dd->list()->transform());
    auto* scroll = dd->list()->GetComponent<ScrollRect>();
    ASSERT_TRUE(list && scroll && scroll->content);
    EXPECT_FLOAT_EQ(scroll->content->rect().height, 300) << "ten items of 30";
    EXPECT_FLOAT_EQ(list->rect().height, 150) << "a longer column scrolls inside the list";
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f) << "the last option shows";
    Rect shown = WorldRect(list);
    EXPECT_NEAR(shown.y + shown.height, 500, 1e-3f) << "hanging below the dropdown";
    // Dragging over the items scrolls the column and picks nothing.
    std::vector<int> picked;
    dd->onValueChanged.AddListener([&](int v) { picked.push_back(v); });
    // Pulling the column 60 pixels down reveals earlier options and moves the position from 0
    // towards 60 / 150 = 0.4. The wide bounds leave room for the drag threshold and the inertia.
    InputSimulator::Drag({200, 400}, {200, 340}, 4);
    Frames(10);
    // Up to 60 of the 150 hidden pixels, and the scroll view's inertia after.
    EXPECT_GT(scroll->verticalNormalizedPosition(), 0.2f);
    EXPECT_LT(scroll->verticalNormalizedPosition(), 0.8f);
    EXPECT_TRUE(dd->IsExpanded());
    EXPECT_TRUE(picked.empty());
    dd->Hide();

    dd->ClearOptions();
    dd->AddOptions({"A", "B"});
    dd->Show();
    // Fetched again, because the earlier pointer belongs to the list that Hide closed.
    list = dynamic_cast<RectTransform*>(dd->list()->transform());
    EXPECT_FLOAT_EQ(list->rect().height, 60) << "a short column: the list shrinks to it";
    // The shorter list keeps its upper edge at 500 and gives up height from below, so it now spans
    // 440 to 500.
    shown = WorldRect(list);
    EXPECT_NEAR(shown.y + shown.height, 500, 1e-3f) << "still hanging from the dropdown";
    dd->Hide();
}

TEST_F(InputWidgetsTest, DropdownNearTheBottomOpensUpward) {
    // Hanging below y 60, a list of 150 would reach down to -90, off the screen. Flipped, it
    // starts at the dropdown's top edge, 60 + 40 = 100, and ends at 250.
    Dropdown* dd = MakeDropdown(100, 60);
    dd->AddOptions({"A", "B", "C", "D", "E", "F"});  // 180 of column: the list stays 150
    dd->Show();
    ASSERT_TRUE(dd->IsExpanded());
    Rect shown = WorldRect(dynamic_cast<RectTransform*>(dd->list()->transform()));
    EXPECT_NEAR(shown.y, 100, 1e-3f) << "flipped: from the dropdown's top edge";
    EXPECT_NEAR(shown.height, 150, 1e-3f);
    EXPECT_NEAR(shown.x, 100, 1e-3f) << "the x axis fitted and stays";
}

TEST_F(InputWidgetsTest, CaretAndSelectionByKeys) {
    InputField* field = MakeField();
    field->set_text("hello world");
    EXPECT_EQ(field->caretPosition(), 11) << "text set from outside: the caret at its end";
    Tap(50, 20);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(field->SelectedText(), "hello world") << "focusing selects everything";
    Keys({"RightArrow"});
    EXPECT_FALSE(field->HasSelection());
    EXPECT_EQ(field->caretPosition(), 11) << "collapsed to the selection's end";
    // Five steps left from 11 put the caret at 6, before "world"; typing x there moves it to 7.
    Keys({"LeftArrow", "LeftArrow", "LeftArrow", "LeftArrow", "LeftArrow", "x"});
    EXPECT_EQ(field->text(), "hello xworld");
    EXPECT_EQ(field->caretPosition(), 7);
    // With Shift held the anchor stays at 7 while the focus moves to 5, so the selection runs
    // backwards. SelectedText still reads left to right.
    Keys({"LeftArrow", "LeftArrow"}, "LeftShift");
    EXPECT_EQ(field->selectionAnchorPosition(), 7);
    EXPECT_EQ(field->selectionFocusPosition(), 5);
    EXPECT_EQ(field->SelectedText(), " x");
    // With a selection, Backspace removes just that and no character before it; the caret ends at
    // the lower end, 5.
    Keys({"Backspace"});
    EXPECT_EQ(field->text(), "helloworld");
    EXPECT_EQ(field->caretPosition(), 5);
    // Delete takes the w after the caret and leaves it at 5; Backspace then takes the o before it
    // and moves it to 4.
    Keys({"Delete", "Backspace"});
    EXPECT_EQ(field->text(), "hellorld");
    EXPECT_EQ(field->caretPosition(), 4);
    Keys({"Home"});
    EXPECT_EQ(field->caretPosition(), 0);
    Keys({"Backspace"});
    EXPECT_EQ(field->text(), "hellorld") << "nothing before the start";
    Keys({"End"}, "LeftShift");
    EXPECT_EQ(field->SelectedText(), "hellorld");
    Keys({"LeftArrow"});
    EXPECT_EQ(field->caretPosition(), 0) << "collapsed to the selection's start";
    Keys({"a"}, "LeftControl");
    EXPECT_EQ(field->SelectedText(), "hellorld");
    EXPECT_EQ(field->text(), "hellorld") << "a shortcut types nothing";
    Keys({"z"});
    EXPECT_EQ(field->text(), "z") << "typing replaces the selection";

    // One character is already there, so the limit of 3 leaves room for two: "12" goes in before
    // the z and the rest is dropped.
    field->set_characterLimit(3);
    field->set_caretPosition(0);
    field->Append("1234");
    EXPECT_EQ(field->text(), "12z") << "typed at the caret up to the limit";
    EXPECT_EQ(field->caretPosition(), 2);
}

TEST_F(InputWidgetsTest, CaretAndSelectionByPointer) {
    InputField* field = MakeField();
    field->set_text("abcdef");
    // Otherwise the tap that focuses the field would select all the text instead of placing the
    // caret.
    field->onFocusSelectAll = false;
    Tap(XOf(field, 3) + 1, 20);
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(field->caretPosition(), 3) << "the nearest place between characters";
    EXPECT_FALSE(field->HasSelection());
    Rect caret = field->CaretRect();
    EXPECT_FLOAT_EQ(caret.x, XOf(field, 3));
    EXPECT_EQ(caret.width, 1);
    EXPECT_GT(caret.height, field->textComponent->fontSize() * 0.9f);
    EXPECT_TRUE(field->caretVisible());
    Frames(36);  // 0.6 s: past half the blink
    EXPECT_FALSE(field->caretVisible());
    // Now 1.2 s after the first check, the caret is in its next visible phase.
    Frames(36);
    EXPECT_TRUE(field->caretVisible());

    // A drag from before b to past e selects "bcde".
    Frames(30);
    // The press sets the anchor before b and the moves carry the focus along. Two pixels past the
    // place before f is still nearest to that place, so the focus ends at 5. Five frames cover the
    // four queued ones.
    Pointer(InputEvent::Phase::Down, XOf(field, 1), 20);
    Pointer(InputEvent::Phase::Move, XOf(field, 3), 20, 0, 1);
    Pointer(InputEvent::Phase::Move, XOf(field, 5) + 2, 20, 0, 2);
    Pointer(InputEvent::Phase::Up, XOf(field, 5) + 2, 20, 0, 3);
    Frames(5);
    EXPECT_EQ(field->selectionAnchorPosition(), 1);
    EXPECT_EQ(field->selectionFocusPosition(), 5);
    EXPECT_EQ(field->SelectedText(), "bcde");
    EXPECT_FALSE(field->caretVisible()) << "a selection shows no caret";
    std::vector<Rect> sel = field->SelectionRects();
    ASSERT_EQ(sel.size(), 1u);
    EXPECT_FLOAT_EQ(sel[0].x, XOf(field, 1));
    EXPECT_FLOAT_EQ(sel[0].x + sel[0].width, XOf(field, 5));
    // Still inside the 600-wide field but right of the text, so the caret goes to the last place,
    // 6.
    Pointer(InputEvent::Phase::Down, 580, 20);  // past the end of the text
    Pointer(InputEvent::Phase::Up, 580, 20, 0, 1);
    Frames(3);
    EXPECT_EQ(field->caretPosition(), 6);

    // Half a second sets the press above apart from the two quick taps below, which are meant to
    // count as the pair.
    Frames(30);
    Tap(XOf(field, 2), 20);
    Tap(XOf(field, 2), 20);
    EXPECT_EQ(field->SelectedText(), "abcdef") << "a double press selects everything";
}

TEST_F(InputWidgetsTest, MultiLineCaretMovesBetweenLinesAndSelectsPerLine) {
    InputField* field = MakeField({0, 0, 600, 200});
    field->lineType = InputField::LineType::MultiLineNewline;
    field->set_text("ab\ncd");
    // The focusing tap selects everything, which is what gives the two rectangles below.
    Tap(300, 100);
    ASSERT_TRUE(field->isFocused());
    std::vector<Rect> sel = field->SelectionRects();
    ASSERT_EQ(sel.size(), 2u) << "one rectangle per line";
    EXPECT_GT(sel[0].y, sel[1].y) << "the first line above the second";
    Keys({"End"});  // collapsed at the very end, after d
    EXPECT_EQ(field->caretPosition(), 5);
    // The newline counts as a character: a 0, b 1, newline 2, c 3, d 4. Left goes from 5 to 4,
    // before d, and Up to 1, before b.
    Keys({"LeftArrow", "UpArrow"});
    EXPECT_EQ(field->caretPosition(), 1) << "the place above, nearest in x";
    Keys({"DownArrow", "Home"});
    EXPECT_EQ(field->caretPosition(), 3) << "the start of the second line";
    // The caret is at 3, just after the newline, so Backspace joins the lines and leaves it at 2,
    // where Return then breaks them again.
    Keys({"Backspace"});
    EXPECT_EQ(field->text(), "abcd");
    Keys({"Return"});
    EXPECT_EQ(field->text(), "ab\ncd") << "Return breaks the line at the caret";
}

TEST_F(InputWidgetsTest, InputFieldTypesFiltersAndEnds) {
    auto* field =
        MakeGraphic("Field", canvas->transform(), {0, 0, 300, 40})->gameObject()->AddComponent<InputField>();
    field->textComponent = MakeGraphic<Text>("Text", field->transform(), {0, 0, 300, 40});
    field->textComponent->raycastTarget = false;
    std::vector<std::string> ended, changed;
    field->onEndEdit.AddListener([&](std::string s) { ended.push_back(s); });
    field->onValueChanged.AddListener([&](std::string s) { changed.push_back(s); });
    Tap(50, 20);
    ASSERT_TRUE(field->isFocused());
    for (const char* k : {"h", "i", "Space", "确"}) Key(k);
    Frames(8);
    EXPECT_EQ(field->text(), "hi 确");
    EXPECT_EQ(field->textComponent->text(), "hi 确");
    // Removes the last typed character whole although it takes several bytes in UTF-8, leaving "hi
    // " with its space.
    Key("Backspace");
    Key("Return");
    Frames(4);
    EXPECT_EQ(field->text(), "hi ");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"hi "}));

    field->contentType = InputField::ContentType::IntegerNumber;
    field->set_characterLimit(3);
    field->set_text("");
    // The minus sign and two digits pass, a is refused by the integer filter, and 3 and 4 come
    // after the limit of three is reached.
    field->Append("-12a34");
    EXPECT_EQ(field->text(), "-12");
    // A negative limit is stored as 0, which does not hold text back: the three letters set below
    // are all kept.
    field->set_characterLimit(-5);
    EXPECT_EQ(field->characterLimit(), 0);

    Tap(50, 20);
    Key("5");
    Key("Escape");
    Frames(4);
    EXPECT_EQ(field->text(), "-12") << "Escape restores the text the edit began with";
    EXPECT_FALSE(field->isFocused());
    field->contentType = InputField::ContentType::Password;
    field->set_text("abc");
    EXPECT_EQ(field->textComponent->text(), "***");
}

}  // namespace
}  // namespace toolkit_test
