// The toolkit from scripts: a canvas with a button and a scroll view built
// by AddComponent and fields, driven by InputSimulator; widget events reach
// script listeners.
#include "EngineLuaTest.h"
#include "platform/core/Context.h"
#include "platform/system/Input.h"
#include "platform/system/Screen.h"

namespace engine::lua::testing {
namespace {

// Builds UI trees from Lua, feeds them simulated pointer gestures and checks the clicks, values
// and positions that result. InputSimulator queues a gesture and later frames deliver it, so a
// step is a chunk that sets things up, then frames, then a chunk that asserts. Lua globals such as
// clicks and button carry state between chunks, where locals would be lost. The fixture resets
// input before and after a test so that no pointer is left over, and sets the screen to 1280x720,
// on which the pixel arithmetic rests.
class ToolkitApiTest : public EngineLuaTest {
  protected:
    void SetUp() override {
        EngineLuaTest::SetUp();
        Input::Reset();
        Screen::SetResolution(1280, 720);
    }
    void TearDown() override {
        Input::Reset();
        EngineLuaTest::TearDown();
    }
};

TEST_F(ToolkitApiTest, ScriptBuildsACanvasAndClicksAButton) {
    // The scale is 1280 / 640 = 720 / 360 = 2, the same on both axes. The button therefore spans
    // 50 * 2 = 100 to (50 + 100) * 2 = 300 across and 100 to (50 + 40) * 2 = 180 up. The tap at
    // (299, 179) is just inside its far corner. The label's 30 vertices fit 2 + 1 + 2 characters
    // at six each, with the newline counted and the colour tags adding none.
    Run(R"lua(
        local canvasGo = GameObject.New("Canvas")
        canvas = canvasGo:AddComponent("Canvas")
        local scaler = canvasGo:AddComponent("CanvasScaler")
        scaler.uiScaleMode = CanvasScalerScaleMode.ScaleWithScreenSize
        scaler.referenceResolution = Vector2(640, 360)
        GameObject.New("EventSystem"):AddComponent("EventSystem")

        local go = GameObject.New("OK")
        local rt = go:AddComponent("RectTransform")
        rt:SetParent(canvasGo.transform, false)
        rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)
        rt.sizeDelta = Vector2(100, 40)
        rt.anchoredPosition = Vector2(50, 50)      -- canvas units: pixels 100..300 x 100..180
        local label = GameObject.New("Label"):AddComponent("Text")
        label.transform:SetParent(rt, false)
        label.text = "<color=red>确定</color>\nOK"
        label.fontSize = 20
        label.raycastTarget = false                -- a label passes pointers to the button
        assert(label.vertexCount == 5 * 6 and label.lineCount == 2, label.vertexCount)
        assert(label.preferredWidth > 30)
        local image = go:AddComponent("Image")
        image.color = Color(1, 0, 0, 1)
        button = go:AddComponent("Button")
        clicks = {}
        button.onClick:AddListener(function() clicks[#clicks + 1] = Time.frameCount end)
        assert(go.transform == rt and button.onClick:GetListenerCount() == 1)
        assert(image.rectTransform == rt)

        InputSimulator.Tap(150, 120)               -- on the button
        InputSimulator.Tap(50, 50)                 -- beside it
        InputSimulator.Tap(299, 179)
    )lua");
    // Each tap takes two frames, a press and a release, and the taps run one after another. The
    // first clicks in frame 2, the miss uses frames 3 and 4, and the last clicks in frame 6, so
    // eight frames cover them all.
    Frames(8);
    // The selection is still the button because the last press landed on it. The tap queued at the
    // end meets a button that is no longer interactable.
    Run(R"lua(
        assert(#clicks == 2, "clicks: " .. #clicks .. " at " .. tostring(clicks[1]))
        assert(clicks[1] == 2 and clicks[2] == 6, clicks[1] .. " " .. tostring(clicks[2]))
        assert(canvas.scaleFactor == 2)
        assert(EventSystem.current.currentSelectedGameObject == button.gameObject, "a press selects")
        button.interactable = false
        InputSimulator.Tap(150, 120)
    )lua");
    Frames(3);
    // The count stays at 2, so the disabled button ignored its tap. Corners start at the bottom
    // left and Lua counts from 1, so corner 3 is the top right. With the pivot at the bottom left,
    // pixel (150, 120) becomes ((150 - 100) / 2, (120 - 100) / 2) = (25, 10). Once the canvas
    // hangs before the camera, the same pixel must give the same local point when the camera is
    // passed, and must miss the rectangle when it is not.
    Run(R"lua(
        assert(#clicks == 2)
        local corners = button.transform:GetWorldCorners()
        assert(corners[1].x == 100 and corners[3].y == 180)
        local rt = button.transform
        local here = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, Vector2(150, 120))
        assert(here.x == 25 and here.y == 10, "no camera: screen space")
        assert(RectTransformUtility.RectangleContainsScreenPoint(rt, Vector2(150, 120), nil))

        -- The same canvas in front of a camera: points go through it.
        local cam = GameObject.New("UICamera"):AddComponent("Camera")
        cam.orthographic = false
        cam.transform.position = Vector3(10, 0, -50)
        canvas.renderMode = RenderMode.ScreenSpaceCamera
        canvas.worldCamera = cam
        Canvas.ForceUpdateCanvases()
        local through = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, Vector2(150, 120), cam)
        assert(math.abs(through.x - 25) < 1e-3 and math.abs(through.y - 10) < 1e-3, through.x)
        assert(not RectTransformUtility.RectangleContainsScreenPoint(rt, Vector2(150, 120)))
        button.interactable = true
        InputSimulator.Tap(150, 120)
    )lua");
    // The button is interactable again, and the tap uses the same pixel as before, so only the way
    // through the camera is new.
    Frames(3);
    Run(R"lua(
        assert(#clicks == 3, "a click through the camera")
    )lua");
}

TEST_F(ToolkitApiTest, ScriptDrivesAScrollViewAndASlider) {
    // There is no CanvasScaler, so canvas units are pixels here. The content hangs from the view's
    // top left corner, which makes y = 0 the top of the list and a larger y further down. Without
    // inertia and with clamped movement, the end position depends on the drag alone. The tap on
    // the slider uses pointer 1, so it can run beside the drag.
    Run(R"lua(
        local canvas = GameObject.New("Canvas")
        canvas:AddComponent("Canvas")
        GameObject.New("EventSystem"):AddComponent("EventSystem")
        local function rect(name, parent, x, y, w, h)
            local rt = GameObject.New(name):AddComponent("RectTransform")
            rt:SetParent(parent, false)
            rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)
            rt.sizeDelta, rt.anchoredPosition = Vector2(w, h), Vector2(x, y)
            return rt
        end
        local view = rect("View", canvas.transform, 100, 100, 200, 200)
        view.gameObject:AddComponent("Image")
        view.gameObject:AddComponent("RectMask2D")
        scroll = view.gameObject:AddComponent("ScrollRect")
        local content = rect("Content", view, 0, 0, 200, 1000)
        content.anchorMin, content.anchorMax, content.pivot = Vector2(0, 1), Vector2(0, 1), Vector2(0, 1)
        content.anchoredPosition = Vector2(0, 0)
        scroll.content = content
        scroll.horizontal = false
        scroll.inertia = false
        scroll.movementType = ScrollRectMovementType.Clamped
        positions = {}
        scroll.onValueChanged:AddListener(function(p) positions[#positions + 1] = p.y end)
        InputSimulator.Drag(200, 120, 200, 280, 4)

        local sliderRt = rect("Slider", canvas.transform, 500, 100, 200, 20)
        sliderRt.gameObject:AddComponent("Image")
        slider = sliderRt.gameObject:AddComponent("Slider")
        slider.maxValue = 10
        values = {}
        slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
        InputSimulator.Tap(550, 110, 1)            -- a second pointer, at the same time
    )lua");
    Frames(8);
    // The content is 1000 tall in a view of 200, which leaves 800 to scroll. An offset of 120 is a
    // normalized position of 1 - 120 / 800 = 0.85, and position 0 is the bottom, at offset 800.
    // The slider covers x from 500 to 700, so a tap at 550 is a quarter of the way, or 2.5 of 10.
    // Pointer 99 is refused with an error.
    Run(R"lua(
        assert(scroll.content.anchoredPosition.y == 120, scroll.content.anchoredPosition.y)
        assert(#positions > 0 and math.abs(positions[#positions] - (1 - 120 / 800)) < 1e-4)
        assert(slider.value == 2.5 and values[1] == 2.5)
        scroll.verticalNormalizedPosition = 0
        assert(scroll.content.anchoredPosition.y == 800)
        local ok, err = pcall(function() InputSimulator.Tap(1, 1, 99) end)
        assert(not ok and err:find("pointer: 0 to 63"), err)
    )lua");
}

// Each world whose state binds the toolkit gets its frame passes, not only
// the first in the process (zeb bots binds one state per client context).
TEST(ToolkitInEachWorld, EveryClientContextsButtonIsClicked) {
    for (int client = 0; client < 2; ++client) {
        SCOPED_TRACE(client);
        // The context and its scope are declared before the Lua state, so C++ destroys the state
        // first, while its context is still the current one.
        Context context;
        Context::Scope in(context);
        World::Instance().SetClock({50});
        Screen::SetResolution(1280, 720);
        LuaState state;
        state.SetScriptReader(ReadTestScript);
        // The engine is bound before Start, and the script that needs the bindings runs after it.
        BindEngine(state.binder());
        state.Start();
        // The button is 100 by 40 at the canvas corner, so (50, 20) is its middle. Clicks is a
        // global function so that C++ can call it afterwards.
        state.DoString(R"lua(
            local canvasGo = GameObject.New("Canvas")
            canvasGo:AddComponent("Canvas")
            GameObject.New("EventSystem"):AddComponent("EventSystem")
            local go = GameObject.New("OK")
            local rt = go:AddComponent("RectTransform")
            rt:SetParent(canvasGo.transform, false)
            rt.anchorMin, rt.anchorMax, rt.pivot = Vector2(0, 0), Vector2(0, 0), Vector2(0, 0)
            rt.sizeDelta = Vector2(100, 40)
            go:AddComponent("Image")
            clicks = 0
            go:AddComponent("Button").onClick:AddListener(function() clicks = clicks + 1 end)
            function Clicks() return clicks end
            InputSimulator.Tap(50, 20)
        )lua",
                       "=client");
        // This test has no fixture, so it steps the current context's world itself. Four frames
        // are enough for the two that a tap takes.
        for (int i = 0; i < 4; ++i) World::Instance().Frame();
        EXPECT_EQ(state.Call<int>("Clicks"), 1);
    }
}

}  // namespace
}  // namespace engine::lua::testing
