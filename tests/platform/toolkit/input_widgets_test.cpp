// Dropdown lists shown and picked with pointers; input fields typed into
// with keys, filtered, limited, ended by Return and Escape.
#include "ToolkitFixture.h"
#include "platform/toolkit/InputWidgets.h"

namespace toolkit_test {
namespace {

class InputWidgetsTest : public ToolkitTest {
  protected:
    void SetUp() override {
        ToolkitTest::SetUp();
        es = MakeEventSystem();
        canvas = MakeCanvas();
    }
    void Key(const std::string& name) {
        InputSimulator::Key(name, true);
        InputSimulator::Key(name, false);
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
    for (Transform* t : dd->list()->transform()->children())
        if (t->gameObject()->activeSelf() && t->gameObject()->name().rfind("Item ", 0) == 0) ++items;
    EXPECT_EQ(items, 3);
    Tap(150, 500 - 40 - 40 + 20);  // the second item (rows go down from the template's top)
    EXPECT_EQ(picked, (std::vector<int>{1}));
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(dd->captionText->text(), "Mid");
    Frames();
    EXPECT_EQ(GameObject::Find("Blocker"), nullptr) << "the blocker went with the list";

    Tap(150, 520);
    ASSERT_TRUE(dd->IsExpanded());
    Tap(1000, 100);  // the blocker
    EXPECT_FALSE(dd->IsExpanded());
    EXPECT_EQ(picked.size(), 1u);
    dd->set_value(99);
    EXPECT_EQ(dd->value(), 2) << "clamped to the options";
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
    Key("Backspace");
    Key("Return");
    Frames(4);
    EXPECT_EQ(field->text(), "hi ");
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"hi "}));

    field->contentType = InputField::ContentType::IntegerNumber;
    field->set_characterLimit(3);
    field->set_text("");
    field->Append("-12a34");
    EXPECT_EQ(field->text(), "-12");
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
