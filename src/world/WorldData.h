#pragma once
// Plain data for world layout: integer grids for map and building plans (with
// a comma-separated text form for maps), room pieces and their joints, a
// checkerboard mesh generator and three settings holders for scripts.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/core/Transform.h"
#include "platform/render/Mesh.h"

namespace ZebFramework {

class MapData {
  public:
    int32_t mapLen = 0;    // rows
    int32_t mapWidth = 0;  // values per row
    std::vector<int32_t> values;

    // Past the end (or negative): the error through the log facade, and 0.
    int32_t GetValue(int32_t index) const;
    int32_t GetValue(int32_t y, int32_t x) const { return GetValue(y + x * mapWidth); }
    // Raises std::out_of_range for an index that does not exist.
    void SetValue(int32_t x, int32_t y, int32_t value);
    void AddValue(int32_t value) { values.push_back(value); }
    int32_t GetValuesCount() const { return static_cast<int32_t>(values.size()); }
    void ClearValues() { values.clear(); }

    // "len,width,\n" then each row as "v,v,...,\n".
    std::string Serialized() const;
    // Reads the text form whole: text cut short, a count that does not match,
    // rows without columns (or columns without rows) or a piece that is not
    // an integer raises std::invalid_argument naming it, and leaves this map
    // as it was.
    MapData& DeSerialized(std::string_view data);
};

class BuildingData {
  public:
    int32_t buildLen = 0;                      // rows
    int32_t buildWidth = 0;                    // values per row
    std::vector<std::vector<int32_t>> values;  // a row is empty until first written

    void Init();
    // Raise std::out_of_range outside the rows made by Init or the row width.
    void SetValue(int32_t x, int32_t y, int32_t value);
    int32_t GetValue(int32_t x, int32_t y) const;
    void ClearValues() { values.clear(); }
};

class Joint {
  public:
    enum class Type : int32_t { Up = 0, Right = 1, Down = 2, Left = 3 };
    Type type = Type::Up;
    engine::Ref<engine::Transform> transform;
    bool isUsed = false;

    Type GetLocalLeft() const { return static_cast<Type>((static_cast<int32_t>(type) + 3) % 4); }
    Type GetLocalRight() const { return static_cast<Type>((static_cast<int32_t>(type) + 1) % 4); }
    int32_t GetTypeInt() const;
};

class Cell : public engine::Behaviour {
  public:
    enum class Type : int32_t { Room = 0, ILShaped = 1, TShaped = 2, Hall = 3, Seal = 4, Road = 5 };
    Type type = Type::Room;
    std::vector<std::shared_ptr<Joint>> joints;
    std::string assetName;
    int32_t number = 0;
    engine::Vector2 matrix{0, 0};

    void GetAvailableJoints(std::vector<std::shared_ptr<Joint>>& results) const;
    int32_t GetAvailableJointsCount() const;
    std::shared_ptr<Joint> GetJoint(Joint::Type jointType) const;
    bool HasJoint(Joint::Type jointType) const { return GetJoint(jointType) != nullptr; }
    bool IsJointAvailable(Joint::Type jointType) const;
};

// x by y unit quads in the z = 0 plane, texture halves alternating.
class MeshUtil : public engine::Behaviour {
  public:
    int32_t x = 0;
    int32_t y = 0;
    std::vector<engine::Vector2> discardArr;  // not read
    std::shared_ptr<engine::Mesh> mesh;
    std::vector<engine::Vector3> vertices;
    std::vector<int> triangles;
    std::vector<engine::Vector2> uvs;

    void Awake() override;
    void Start() override { Generate(); }
    // Negative sizes count as 0.
    void Generate();
    void UpdateMesh();
};

class BuildConst : public engine::Behaviour {
  public:
    int32_t width = 0;
    int32_t length = 0;
    std::vector<std::string> buildBlockList;
    bool canBuild = false;
};

class MoveConst : public engine::Behaviour {
  public:
    float runSpeed = 3;
    float walkRatio = 0.5f;
    bool verticalSupport = false;
    float rotateSpeed = 30;
    float weight = 0;
    float idleS_count = 1;
    float patrolDistance = 20;
    float max_single_patrol = 12;
    float min_single_patrol = 4;
    float runDistance = 8;
    float restDuration = 10;
};

class TriggerConst : public engine::Behaviour {
  public:
    int32_t type = -1;
    std::string param;
};

}  // namespace ZebFramework
