#pragma once

#include <cstdint>

#include <glm/vec3.hpp>

namespace Pathwright {

struct Vec3df;

// Integer grid coordinates. A plain value: copying makes a new record. Where a
// record must be shared and updated in place (an agent's position, a script's
// userdata), hold it through std::shared_ptr<Vec3di>; the search itself works on
// values so that it never allocates per coordinate.
struct Vec3di {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;

    Vec3di() = default;
    Vec3di(int32_t X, int32_t Y, int32_t Z) : x(X), y(Y), z(Z) {}
    // Rounds each component half up: (c + 0.5) truncated toward zero.
    explicit Vec3di(const Vec3df& p);

    bool Compare(const Vec3di& pos) const { return x == pos.x && y == pos.y && z == pos.z; }
    bool CompareXY(const Vec3di& pos) const { return x == pos.x && y == pos.y; }
    Vec3df ToVec3df() const;

    friend bool operator==(const Vec3di&, const Vec3di&) = default;
};

// Float grid coordinates, same sharing rules as Vec3di.
struct Vec3df {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    Vec3df() = default;
    Vec3df(int32_t X, int32_t Y, int32_t Z)
        : x(static_cast<float>(X)), y(static_cast<float>(Y)), z(static_cast<float>(Z)) {}
    // Without this overload a float argument would silently pick the integer one.
    Vec3df(float X, float Y, float Z) : x(X), y(Y), z(Z) {}
    explicit Vec3df(const glm::vec3& p) : x(p.x), y(p.y), z(p.z) {}
    explicit Vec3df(const Vec3di& p) : Vec3df(p.x, p.y, p.z) {}

    bool Compare(const Vec3df& pos) const { return x == pos.x && y == pos.y && z == pos.z; }
    bool CompareXY(const Vec3df& pos) const { return x == pos.x && y == pos.y; }
    Vec3di ToVec3di() const { return Vec3di(*this); }
    glm::vec3 ToVector3() const { return {x, y, z}; }
};

inline Vec3df Vec3di::ToVec3df() const {
    return Vec3df(*this);
}

}  // namespace Pathwright
