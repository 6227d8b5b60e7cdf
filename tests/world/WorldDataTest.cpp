/*
 * Checks the world data types from the outside: the text form and indexing of maps, the lazily
 * made rows of buildings, joint directions, and the two components Cell and MeshUtil. The plain
 * tests build their values directly and need no engine. The component tests create game objects,
 * so they run on the WorldTest fixture, whose Frames call is what makes a component's Start run.
 * Expected log lines are read back through ConsoleCapture, which is set up before the calls that
 * print.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "WorldTest.h"
#include "support/ConsoleCapture.h"
#include "world/WorldData.h"

namespace {

using namespace ZebFramework;

// Two rows of three columns holding 1 to 6 row by row, so mapLen counts rows and mapWidth columns.
// Each value differs, which makes a swapped index show up.
MapData TwoByThree() {
    MapData m;
    m.mapLen = 2;
    m.mapWidth = 3;
    for (int v = 1; v <= 6; ++v) m.AddValue(v);
    return m;
}

TEST(MapDataTest, TextFormRoundTrips) {
    const MapData m = TwoByThree();
    // The header is rows, then columns. Every number is followed by a comma, even the last on its
    // line.
    EXPECT_EQ(m.Serialized(), "2,3,\n1,2,3,\n4,5,6,\n");
    MapData back;
    back.DeSerialized(m.Serialized());
    EXPECT_EQ(back.mapLen, 2);
    EXPECT_EQ(back.mapWidth, 3);
    EXPECT_EQ(back.values, m.values);
    EXPECT_EQ(back.GetValue(2, 1), 6) << "column 2 of row 1: index 2 + 1 * 3";
    MapData spaced;
    spaced.DeSerialized(" 1 , 2 ,\r\n 7 , 8 ,\r\n");
    EXPECT_EQ(spaced.values, (std::vector<int32_t>{7, 8})) << "white space around pieces is dropped";
}

// Each case starts from a filled map, so a parser that stored values before finding the error
// would fail the check after the catch.
TEST(MapDataTest, BadTextIsRefusedAndTheMapKept) {
    const struct {
        const char* text;
        const char* says;
    } cases[] = {
        {"", "ends before"},
        {"2", "ends before"},
        {"2,3,\n1,2,3,\n4,5,", "needs 6 values, the text has 5"},  // cut short
        {"2,3,\n1,2,3,\n4,5,6,7,", "needs 6 values, the text has 7"},
        {"2,x,\n", "column count is not an integer"},
        {"1,2,\n1,two,\n", "a value is not an integer"},
        {"1,1,\n99999999999,\n", "not an integer"},
        {"-1,2,\n", "negative"},
        {"1647483647,0", "has no values; an empty map is 0 x 0"},  // a gigabyte of empty rows written back
        {"0,5,\n", "has no values"},
    };
    for (const auto& c : cases) {
        MapData m = TwoByThree();
        try {
            m.DeSerialized(c.text);
            // ADD_FAILURE records the failure without leaving the loop, so the remaining cases
            // still run.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.text << " -> " << e.what();
        }
        EXPECT_EQ(m.values, TwoByThree().values) << "no partial map: " << c.text;
        EXPECT_EQ(m.mapWidth, 3);
    }
}

TEST(MapDataTest, GetValuePastTheEndAnswersZeroAndLogs) {
    zeb::test::ConsoleCapture console;
    MapData m = TwoByThree();
    // Six values end at index 5, so 6 is the first index outside. A read there logs and gives 0,
    // while a write throws.
    EXPECT_EQ(m.GetValue(6), 0);
    EXPECT_EQ(console.Count("MapData GetValue index is not exsist! index->>6"), 1u);
    // Read as row, then column, (2, 0) is index 2 * 3 + 0 = 6, past the end, and (1, 2) below is 1
    // * 3 + 2 = 5. The two-index GetValue takes the column first.
    EXPECT_THROW(m.SetValue(2, 0, 1), std::out_of_range);
    m.SetValue(1, 2, 60);
    EXPECT_EQ(m.GetValue(5), 60);
}

TEST(BuildingDataTest, RowsAreMadeOnFirstWrite) {
    zeb::test::ConsoleCapture console;
    BuildingData b;
    b.buildLen = 2;
    b.buildWidth = 3;
    b.Init();
    EXPECT_EQ(console.Count("Init,2"), 1u);
    // Init makes the outer list only; a row gets its buildWidth zeros when something is first
    // written to it.
    EXPECT_TRUE(b.values[1].empty());
    b.SetValue(2, 1, 7);
    EXPECT_EQ(b.values[1], (std::vector<int32_t>{0, 0, 7}));
    EXPECT_EQ(b.GetValue(2, 1), 7);
    // Reading does not create the row, and unlike MapData's read past the end it throws instead of
    // answering 0.
    EXPECT_THROW(b.GetValue(0, 0), std::out_of_range) << "row 0 was never written";
    b.ClearValues();
    EXPECT_THROW(b.SetValue(0, 0, 1), std::out_of_range) << "a new Init is needed";
}

// Local sides are those seen when facing the way the joint points: facing Left, the left hand is
// Down and the right hand Up.
TEST(JointTest, LocalSidesAndTypeNumbers) {
    Joint j;
    j.type = Joint::Type::Left;
    EXPECT_EQ(j.GetLocalLeft(), Joint::Type::Down);
    EXPECT_EQ(j.GetLocalRight(), Joint::Type::Up);
    j.type = Joint::Type::Up;
    EXPECT_EQ(j.GetLocalLeft(), Joint::Type::Left);
    EXPECT_EQ(j.GetLocalRight(), Joint::Type::Right);
    EXPECT_EQ(j.GetTypeInt(), 0);
    j.type = static_cast<Joint::Type>(7);
    EXPECT_EQ(j.GetTypeInt(), -1);
}

class WorldDataComponentTest : public worldtest::WorldTest {};

TEST_F(WorldDataComponentTest, CellFindsUnusedJoints) {
    auto* cell = engine::GameObject::Create("room")->AddComponent<Cell>();
    for (auto [type, used] :
         {std::pair{Joint::Type::Up, false}, {Joint::Type::Right, true}, {Joint::Type::Down, false}}) {
        auto j = std::make_shared<Joint>();
        j->type = type;
        j->isUsed = used;
        cell->joints.push_back(j);
    }
    // The list starts with a stray entry. Two joints are free, so a final size of 2 shows that the
    // call replaces old contents; appending would give 3.
    std::vector<std::shared_ptr<Joint>> results{std::make_shared<Joint>()};
    cell->GetAvailableJoints(results);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[1]->type, Joint::Type::Down);
    EXPECT_EQ(cell->GetAvailableJointsCount(), 2);
    EXPECT_TRUE(cell->HasJoint(Joint::Type::Right));
    EXPECT_FALSE(cell->IsJointAvailable(Joint::Type::Right));
    EXPECT_FALSE(cell->IsJointAvailable(Joint::Type::Left)) << "no joint on that side";
    EXPECT_EQ(cell->GetJoint(Joint::Type::Left), nullptr);
}

TEST_F(WorldDataComponentTest, CheckerboardMeshCounts) {
    auto* go = engine::GameObject::Create("floor");
    auto* util = go->AddComponent<MeshUtil>();
    util->x = 2;
    util->y = 3;
    Frames(1);  // Start generates
    auto* filter = go->GetComponent<engine::MeshFilter>();
    ASSERT_NE(filter, nullptr);
    ASSERT_EQ(filter->mesh, util->mesh);
    // 2 x 3 cells make 6 quads with 4 vertices and 6 triangle indices each. Neighbours share no
    // vertices, since each quad has its own texture coordinates.
    EXPECT_EQ(util->mesh->vertices.size(), 24u);
    EXPECT_EQ(util->mesh->triangles.size(), 36u);
    EXPECT_EQ(util->mesh->uv.size(), 24u);
    // Quads are numbered column + row * x, here 5, so this one owns vertices 20 to 23 and indices
    // 30 to 35.
    const std::size_t q = 1 + 2 * 2;  // column 1, row 2
    EXPECT_EQ(util->mesh->vertices[4 * q], engine::Vector3(1, 2, 0));
    EXPECT_EQ(util->mesh->vertices[4 * q + 2], engine::Vector3(2, 3, 0));
    EXPECT_EQ(util->mesh->triangles[6 * q + 5], static_cast<int>(4 * q));
    EXPECT_EQ(util->mesh->uv[4 * q], engine::Vector2(0, 0.5f)) << "odd i + j: the left half";
    EXPECT_EQ(util->mesh->uv[0], engine::Vector2(0.5f, 0.5f)) << "even: the right half";
    // A negative size must give an empty mesh. Start has already run, so Generate is called by
    // hand.
    util->x = -1;
    util->Generate();
    EXPECT_TRUE(util->mesh->vertices.empty());
}

TEST(SettingsTest, InitialValues) {
    MoveConst m;
    EXPECT_EQ(m.runSpeed, 3);
    EXPECT_EQ(m.restDuration, 10);
    TriggerConst t;
    EXPECT_EQ(t.type, -1);
    BuildConst b;
    EXPECT_FALSE(b.canBuild);
}

}  // namespace
