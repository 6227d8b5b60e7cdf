/*
 * Tests a tilemap from coordinate conversion to the tiles it shows. The map's first frame copies
 * the template once per cell; ApplyMap then writes a grid's codes into the tiles, and a later
 * frame turns those codes into sprite, colour and visibility. The tests therefore run a frame
 * between a change and the check of its look. Other cases cover a destroyed tile, cloning, adding
 * types by name and the maze component that feeds the map.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "PathTestUtil.h"
#include "PathWorldTest.h"
#include "path/AStarMaze.h"
#include "path/Tilemap.h"
#include "platform/core/Debug.h"
#include "platform/core/Transform.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"
#include "support/ConsoleCapture.h"

namespace {

using namespace Pathwright;
using pathtest::PathWorldTest;

// A 3 x 2 map of 2 x 1 tiles copied from an inactive template.
class TilemapTest : public PathWorldTest {
  protected:
    // No frame runs after the map is made, so no tiles exist yet and each test can still change
    // the settings before its first Frames call.
    void SetUp() override {
        PathWorldTest::SetUp();
        engine::GameObject* tileTemplate = engine::GameObject::Create("template");
        tileTemplate->SetActive(false);
        tileTemplate->AddComponent<engine::SpriteRenderer>();
        tileTemplate->AddComponent<Tile>();
        map = engine::GameObject::Create("map")->AddComponent<Tilemap>();
        map->mapName = "m";
        map->width = 3;
        map->height = 2;
        map->gridWidth = 2.0f;
        map->gridHeight = 1.0f;
        map->z = -0.5f;
        map->tileTemplate = tileTemplate;
    }

    // Tiles are stored row by row: (2, 1) is 2 + 1 * 3 = 5. The at() call throws if they have not
    // been made yet.
    Tile& TileAt(int col, int row) { return *map->tiles.at(static_cast<size_t>(col + row * map->width)); }
    bool Shown(int col, int row) { return TileAt(col, row).gameObject()->activeSelf(); }

    engine::Texture2D texture{4, 4};
    engine::Sprite wall{&texture, {0, 0, 4, 4}, {0.5f, 0.5f}};
    engine::Sprite floor{&texture, {0, 0, 2, 2}, {0.5f, 0.5f}};
    Tilemap* map = nullptr;
};

TEST_F(TilemapTest, TilePositionsRoundTripAndOutsidePointsAnswerTheNearestEdgeTile) {
    // The tiles are centred on the map's origin: x = (0 - 1) * 2 = -2 and y = (0.5 - 0) * 1 = 0.5,
    // with y falling as the row grows.
    EXPECT_EQ(map->TilePosToLocalPos(0, 0, 0), engine::Vector3(-2.0f, 0.5f, 0.0f)) << "row 0 at the top";
    EXPECT_EQ(map->TilePosToLocalPos(2, 1, 3), engine::Vector3(2.0f, -0.5f, 3.0f));
    EXPECT_EQ(map->TilePosToLocalPos(0.5f, 0.5f, 0), engine::Vector3(-1.0f, 0.0f, 0.0f));
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col) {
            const engine::Vector3 centre =
                map->TilePosToLocalPos(static_cast<float>(col), static_cast<float>(row), 0);
            // Offsets of 0.9 and 0.4 stay inside the half tile of 1 by 0.5, so the same tile must
            // answer; z plays no part.
            EXPECT_EQ(map->LocalPosToTilePos(centre + engine::Vector3(0.9f, -0.4f, 7)), Vec3di(col, row, 0));
            EXPECT_EQ(map->LocalPosToTilePos(centre - engine::Vector3(0.9f, -0.4f, 0)), Vec3di(col, row, 0));
        }
    }
    EXPECT_EQ(map->LocalPosToTilePos({-100, 100, 0}), Vec3di(0, 0, 0));
    EXPECT_EQ(map->LocalPosToTilePos({100, -100, 0}), Vec3di(2, 1, 0));
    EXPECT_EQ(map->LocalPosToTilePos({-2.5f, 0.5f, 0}), Vec3di(0, 0, 0)) << "just left of the edge";
    map->gridWidth = 0.0f;
    EXPECT_EQ(map->LocalPosToTilePos({1, 0, 0}).x, 2) << "no spacing: every point is past the edge";
    EXPECT_EQ(map->LocalPosToTilePos({0, 0, 0}).x, 0);
}

TEST_F(TilemapTest, StartCopiesTheTemplateOncePerCell) {
    Frames(1);
    ASSERT_EQ(map->tiles.size(), 6u);
    engine::Transform* parent = map->transform();
    ASSERT_EQ(parent->childCount(), 6);
    // Children follow the same order as tiles, and a name is made of map name, column and row.
    EXPECT_EQ(parent->GetChild(5)->gameObject()->name(), "m_2_1");
    EXPECT_EQ(TileAt(2, 1).gameObject()->name(), "m_2_1");
    EXPECT_EQ(TileAt(1, 0).transform()->localPosition(), map->TilePosToLocalPos(1, 0, -0.5f));
    EXPECT_EQ(TileAt(1, 0).spriteRenderer.get(), TileAt(1, 0).GetComponent<engine::SpriteRenderer>())
        << "each tile keeps its own renderer";
}

TEST_F(TilemapTest, TilesShowTheirCodesDefinitionAndHideWithoutOne) {
    map->spriteDefinitions = {{99, "#", &wall, {1, 0, 0, 1}}};
    Frames(1);
    auto grid = pathtest::GridFromRows({"#0", "0#"});  // 2 x 2: column 2 is outside, so border
    // Codes change at once, as the checks below show, but sprites and visibility wait for the next
    // frame.
    map->ApplyMap(*grid, 0);
    EXPECT_EQ(TileAt(0, 0).code, 99);
    EXPECT_EQ(TileAt(1, 0).code, 0);
    EXPECT_EQ(TileAt(2, 0).code, 99);
    Frames(1);
    EXPECT_TRUE(Shown(0, 0));
    EXPECT_FALSE(Shown(1, 0));
    EXPECT_FALSE(Shown(0, 1));
    EXPECT_TRUE(Shown(2, 1));
    engine::SpriteRenderer& renderer = *TileAt(0, 0).spriteRenderer;
    EXPECT_EQ(renderer.sprite.get(), &wall);
    EXPECT_EQ(renderer.color, (engine::Color{1, 0, 0, 1}));

    // A definition added later is picked up without another ApplyMap, since the tiles still hold
    // code 0.
    map->spriteDefinitions.push_back({0, " ", &floor, {1, 1, 1, 1}});
    Frames(1);
    EXPECT_TRUE(Shown(1, 0));
    EXPECT_EQ(TileAt(1, 0).spriteRenderer->sprite.get(), &floor);

    map->spriteDefinitions.clear();  // definitions once seen are kept
    // Code 7 never had a definition, so a tile that was showing the floor must hide and drop its
    // sprite.
    TileAt(0, 1).code = 7;
    Frames(1);
    EXPECT_TRUE(Shown(1, 0));
    EXPECT_FALSE(Shown(0, 1));
    EXPECT_EQ(TileAt(0, 1).sprite.get(), nullptr);
}

TEST_F(TilemapTest, ValueLookupMapsCharactersWithTheLaterDefinitionWinning) {
    // Both 99 and 5 claim '#', and the entry further down the list, 5, wins. A null sprite does
    // not keep an entry out.
    map->spriteDefinitions = {{99, "#", &wall, {}}, {0, " ", nullptr, {}}, {5, "#", nullptr, {}}};
    EXPECT_EQ(map->ValueLookup(), (ValueLookup{{"#", 5}, {" ", 0}}));
}

TEST_F(TilemapTest, ApplyMapLogsAMissingTileAndStops) {
    Frames(1);
    // Destroyed at once, not at the end of a frame, so ApplyMap already meets the gap.
    engine::World::Instance().DestroyImmediate(TileAt(1, 0).gameObject());
    zeb::test::ConsoleCapture console;
    auto grid = pathtest::GridFromRows({"111", "111"});
    EXPECT_NO_THROW(map->ApplyMap(*grid, 0));
    EXPECT_EQ(console.Count("no tile 1,0", engine::LogType::Error), 1u);
    EXPECT_EQ(TileAt(0, 0).code, 1);
    EXPECT_EQ(TileAt(2, 0).code, 0) << "the call ended at the missing tile";
}

TEST_F(TilemapTest, DisplayTypesAreAddedByNameAndClonedWithTheirDefinitions) {
    map->spriteDefinitions = {{99, "#", &wall, {1, 0, 0, 1}}, {0, " ", nullptr, {0, 0, 1, 1}}};
    engine::GameObject* copy = engine::Instantiate(map->gameObject());
    auto* copied = copy->GetComponent<Tilemap>();
    ASSERT_NE(copied, nullptr);
    ASSERT_EQ(copied->spriteDefinitions.size(), 2u);
    EXPECT_EQ(copied->spriteDefinitions[0].sprite.get(), &wall);
    EXPECT_EQ(copied->spriteDefinitions[1].color, (engine::Color{0, 0, 1, 1}));
    EXPECT_EQ(copied->ValueLookup(), map->ValueLookup());
    // The template lies outside the cloned object, so the copy still refers to the same one.
    EXPECT_EQ(copied->tileTemplate, map->tileTemplate);
    EXPECT_EQ(copied->gridWidth, 2.0f);

    engine::GameObject* other = engine::GameObject::Create("other");
    for (const char* type : {"Tilemap", "Tile", "SpriteRenderer", "ZebFramework.AStarMaze"}) {
        EXPECT_NE(other->AddComponent(type), nullptr) << type;
    }
}

TEST_F(TilemapTest, AStarMazeShowsItsGridTheFrameAfterParseGrid) {
    auto* maze = map->gameObject()->AddComponent<ZebFramework::AStarMaze>();
    maze->tilemap = map;
    maze->srcGrid = pathtest::GridFromRows({"123", "456"});
    Frames(1);
    // Setting srcGrid alone changes nothing; ParseGrid has to ask for the update.
    EXPECT_EQ(TileAt(2, 1).code, 0);
    maze->ParseGrid();
    Frames(1);
    EXPECT_EQ(TileAt(2, 1).code, 6);
    EXPECT_FALSE(maze->mapNeedUpdate);

    zeb::test::ConsoleCapture console;
    maze->srcGrid.reset();
    maze->ParseGrid();
    // Two frames but one error: a request that fails is not tried again on the next frame.
    Frames(2);
    EXPECT_EQ(console.Count("AStarMaze", engine::LogType::Error), 1u);
}

}  // namespace
