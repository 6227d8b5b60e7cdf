// What the path module's components look like in a frame: a tilemap's tiles
// where their cells are, and an agent with its path in the debug view.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "PathTestUtil.h"
#include "PathWorldTest.h"
#include "path/AStarAgent.h"
#include "path/Tilemap.h"
#include "platform/core/DebugDraw.h"
#include "platform/draw/Renderer.h"
#include "platform/render/Camera.h"
#include "platform/system/Screen.h"

namespace {

using namespace Pathwright;
using pathtest::PathWorldTest;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool empty() const { return x1 < 0; }
};

// 640 x 360 through an orthographic camera at the origin, 100 pixels a unit:
// world (x, y) is pixel (320 + 100x, 180 + 100y).
class SnapshotTest : public PathWorldTest {
  protected:
    void SetUp() override {
        PathWorldTest::SetUp();
        engine::Screen::SetResolution(640, 360);
        auto* go = engine::GameObject::Create("Main Camera");
        go->set_tag("MainCamera");
        go->transform()->set_position({0, 0, -10});
        go->AddComponent<engine::Camera>()->orthographicSize = 1.8f;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) white.SetPixel(x, y, {1, 1, 1, 1});
        white.Apply();
    }
    void TearDown() override {
        engine::DebugDraw::set_enabled(false);
        PathWorldTest::TearDown();
        engine::Screen::SetResolution(1280, 720);
    }
    void Render() { ASSERT_TRUE(renderer.Render()); }
    engine::Color32 At(int x, int y) const { return renderer.PixelAt(x, y); }
    template <class P>
    Box Where(P pred) const {
        Box b;
        for (int y = 0; y < renderer.height(); ++y)
            for (int x = 0; x < renderer.width(); ++x)
                if (pred(renderer.PixelAt(x, y))) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }

    engine::Renderer renderer;
    engine::Texture2D white{4, 4};
    engine::Sprite tileSprite{&white, {0, 0, 4, 4}, {0.5f, 0.5f}, 4};  // a unit square
};

bool IsRed(engine::Color32 c) {
    return c.r > 200 && c.g < 40 && c.b < 40;
}
bool IsBlue(engine::Color32 c) {
    return c.b > 200 && c.r < 40 && c.g < 40;
}
bool IsYellow(engine::Color32 c) {
    return c.r > 200 && c.g > 170 && c.b < 60;
}
bool IsCyan(engine::Color32 c) {
    return c.g > 200 && c.b > 200 && c.r < 60;
}

TEST_F(SnapshotTest, TilemapTilesShowWhereTheirCellsAreInTheirCodesColour) {
    engine::GameObject* tileTemplate = engine::GameObject::Create("template");
    tileTemplate->SetActive(false);
    tileTemplate->AddComponent<engine::SpriteRenderer>();
    tileTemplate->AddComponent<Tile>();
    // 3 x 2 tiles, 2 units apart across and 1 down, centred on the origin.
    auto* map = engine::GameObject::Create("map")->AddComponent<Tilemap>();
    map->mapName = "m";
    map->width = 3;
    map->height = 2;
    map->gridWidth = 2.0f;
    map->gridHeight = 1.0f;
    map->tileTemplate = tileTemplate;
    map->spriteDefinitions = {{99, "#", &tileSprite, {1, 0, 0, 1}}};
    Frames(1);
    map->ApplyMap(*pathtest::GridFromRows({"#0", "0#"}), 0);  // column 2 is outside: border
    Frames(1);
    Render();
    // Row 0 at the top: tile (col, row) centred on (-2 + 2 col, 0.5 - row).
    EXPECT_TRUE(IsRed(At(120, 230))) << "(0, 0) is a wall";
    EXPECT_FALSE(IsRed(At(320, 230))) << "(1, 0) has no definition: hidden";
    EXPECT_FALSE(IsRed(At(120, 130))) << "(0, 1) too";
    EXPECT_TRUE(IsRed(At(320, 130)));
    EXPECT_TRUE(IsRed(At(520, 230)));
    EXPECT_TRUE(IsRed(At(520, 130)));
    Box red = Where(IsRed);
    EXPECT_EQ(red.x0, 70);
    EXPECT_EQ(red.x1, 569);
    EXPECT_EQ(red.y0, 80);
    EXPECT_EQ(red.y1, 279);
    EXPECT_FALSE(IsRed(At(220, 230))) << "a unit square in a 2 unit cell: a gap between";

    map->spriteDefinitions.push_back({0, " ", &tileSprite, {0, 0, 1, 1}});
    Frames(1);
    Render();
    EXPECT_TRUE(IsBlue(At(320, 230))) << "a definition for code 0 shows its tiles";
    EXPECT_TRUE(IsBlue(At(120, 130)));
}

TEST_F(SnapshotTest, AgentsAndTheirPathsShowOnlyInTheDebugView) {
    auto* agent = engine::GameObject::Create("agent")->AddComponent<AStarAgent>();
    agent->map = std::make_shared<Grid3di>(10, 4, 1);
    agent->map->cellSize = 0.5f;
    agent->ownPosition = std::make_shared<Vec3df>(Vec3df(0, 0, 0));
    // Along +x to cell 6 (world 3, pixel 620), then up a cell (pixel 230).
    std::vector<Vec3di> path;
    for (int x = 0; x <= 6; ++x) path.emplace_back(x, 0, 0);
    path.emplace_back(6, 1, 0);
    agent->Follow(path);
    Frames(3);
    Render();
    EXPECT_TRUE(Where(IsYellow).empty()) << "off by default";
    EXPECT_TRUE(Where(IsCyan).empty());

    engine::DebugDraw::set_enabled(true);
    Frames(1);
    Render();
    const float at = agent->ownPosition->x;  // cells along x
    ASSERT_GT(at, 0.1f);
    ASSERT_LT(at, 1.0f);
    const int cx = 320 + static_cast<int>(at * 50);
    EXPECT_TRUE(IsYellow(At(500, 180))) << "the path ahead";
    EXPECT_TRUE(IsYellow(At(620, 195))) << "its turn up to (6, 1)";
    EXPECT_FALSE(IsYellow(At(500, 190))) << "a thin line";
    Box ring = Where(IsCyan);
    // 0.35 cells of 0.5 units: a radius of 17.5 pixels about the agent.
    EXPECT_NEAR((ring.x0 + ring.x1) / 2.0, cx, 2);
    EXPECT_NEAR((ring.y0 + ring.y1) / 2.0, 180, 2);
    EXPECT_NEAR(ring.x1 - ring.x0, 36, 3);
    EXPECT_FALSE(IsCyan(At(cx, 188))) << "a ring, not a disc";

    // Half way: the cells behind are not drawn, those ahead still are.
    FramesUntil([&] { return agent->ownPosition->x > 3.2f; });
    Render();
    EXPECT_FALSE(IsYellow(At(395, 180))) << "cell 1.5, passed";
    EXPECT_TRUE(IsYellow(At(570, 180))) << "cell 5, ahead";

    FramesUntil([&] { return !agent->IsWalking(); });
    Frames(1);
    Render();
    EXPECT_TRUE(Where(IsYellow).empty()) << "a finished walk has no path left";
    EXPECT_NEAR((Where(IsCyan).x0 + Where(IsCyan).x1) / 2.0, 620, 2);
    EXPECT_NEAR((Where(IsCyan).y0 + Where(IsCyan).y1) / 2.0, 230, 2);
}

}  // namespace
