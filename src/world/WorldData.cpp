/*
 * Keeps map and building grids as integers, answers which joints of a room piece are free, and
 * builds a mesh of textured unit quads. A map goes to text and back through Serialized and
 * DeSerialized, and reading checks the whole text before a member changes. A building needs Init
 * before SetValue, because Init makes the rows. The mesh path runs from Awake, which hands a mesh
 * to the object's filter, through Generate, which sizes the arrays, to UpdateMesh, which fills
 * them.
 */
#include "world/WorldData.h"

#include <charconv>
#include <stdexcept>

#include "log/Log.h"
#include "platform/core/Debug.h"
#include "platform/core/GameObject.h"

namespace ZebFramework {

namespace {

// Returns a view into the caller's text, so the result lasts only as long as that text. A blank
// piece comes back empty, which is how DeSerialized recognises the line break after the last
// comma.
std::string_view Trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

int32_t ParseInt(std::string_view piece, const char* what) {
    const std::string_view t = Trim(piece);
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole piece has to be a number: from_chars stops at the x of "12x", end falls short and
    // the piece is refused. A value too large for int32_t is refused through ec.
    if (t.empty() || ec != std::errc() || end != t.data() + t.size()) {
        throw std::invalid_argument(std::string("MapData: ") + what + " is not an integer: \"" +
                                    std::string(t) + "\"");
    }
    return v;
}

}  // namespace

int32_t MapData::GetValue(int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) {
        Log::Instance().error("MapData GetValue index is not exsist! index->>" + std::to_string(index));
        return 0;
    }
    return values[static_cast<std::size_t>(index)];
}

// x is the row and y the column: with mapWidth 4, row 2 and column 1 give index 1 + 2 * 4 = 9. The
// sum is made in 64 bits so that large arguments cannot wrap round to an index that exists.
void MapData::SetValue(int32_t x, int32_t y, int32_t value) {
    const int64_t index = static_cast<int64_t>(y) + static_cast<int64_t>(x) * mapWidth;
    if (index < 0 || static_cast<std::size_t>(index) >= values.size()) {
        throw std::out_of_range("MapData.SetValue: no value at row " + std::to_string(x) + ", column " +
                                std::to_string(y));
    }
    values[static_cast<std::size_t>(index)] = value;
}

std::string MapData::Serialized() const {
    std::string out = std::to_string(mapLen) + "," + std::to_string(mapWidth) + ",\n";
    for (int32_t row = 0; row < mapLen; ++row) {
        for (int32_t col = 0; col < mapWidth; ++col) {
            const std::size_t i = static_cast<std::size_t>(col) + static_cast<std::size_t>(row) * mapWidth;
            // Cells beyond the end of values are written as 0, so the number of values in the text
            // agrees with the two counts in front.
            out += std::to_string(i < values.size() ? values[i] : 0);
            out += ',';
        }
        out += '\n';
    }
    return out;
}

MapData& MapData::DeSerialized(std::string_view data) {
    // "2,2,\n1,2,\n3,4,\n" splits into seven pieces: two counts, four values (some with a leading
    // line break) and a last piece holding only a line break.
    std::vector<std::string_view> pieces;
    for (std::size_t start = 0;;) {
        const std::size_t comma = data.find(',', start);
        pieces.push_back(
            data.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (pieces.size() < 2 || Trim(pieces[1]).empty()) {
        throw std::invalid_argument("MapData: the text ends before the row and column counts");
    }
    const int32_t len = ParseInt(pieces[0], "the row count");
    const int32_t width = ParseInt(pieces[1], "the column count");
    if (len < 0 || width < 0) throw std::invalid_argument("MapData: negative row or column count");
    // Rows of no values would let a short text ask for billions of empty
    // lines when written back.
    if ((len == 0) != (width == 0)) {
        throw std::invalid_argument("MapData: " + std::to_string(len) + " x " + std::to_string(width) +
                                    " has no values; an empty map is 0 x 0");
    }
    std::vector<int32_t> read;
    for (std::size_t i = 2; i < pieces.size(); ++i) {
        // Skips the piece after the final comma. A blank between two values is skipped as well,
        // and the count check below then decides whether enough values remain.
        if (Trim(pieces[i]).empty()) continue;
        read.push_back(ParseInt(pieces[i], "a value"));
    }
    const int64_t expected = static_cast<int64_t>(len) * width;
    if (static_cast<int64_t>(read.size()) != expected) {
        throw std::invalid_argument("MapData: " + std::to_string(len) + " x " + std::to_string(width) +
                                    " needs " + std::to_string(expected) + " values, the text has " +
                                    std::to_string(read.size()));
    }
    // The members change only after the last check that can throw, which keeps the old map whole
    // when the text is refused.
    mapLen = len;
    mapWidth = width;
    values = std::move(read);
    return *this;
}

void BuildingData::Init() {
    engine::Debug::Log("Init," + std::to_string(buildLen));
    values.assign(buildLen > 0 ? static_cast<std::size_t>(buildLen) : 0, {});
}

// Here x is the place within the row and y the row, the reverse of MapData::SetValue. The first
// write to a row fills it with buildWidth zeros before storing the value.
void BuildingData::SetValue(int32_t x, int32_t y, int32_t value) {
    if (y < 0 || static_cast<std::size_t>(y) >= values.size() || x < 0 || x >= buildWidth) {
        throw std::out_of_range("BuildingData.SetValue: no entry " + std::to_string(x) + " in row " +
                                std::to_string(y));
    }
    auto& row = values[static_cast<std::size_t>(y)];
    if (row.empty()) row.assign(static_cast<std::size_t>(buildWidth), 0);
    row[static_cast<std::size_t>(x)] = value;
}

// The bound on x is the row's real size, not buildWidth, so reading a row that was never written
// throws even for x = 0.
int32_t BuildingData::GetValue(int32_t x, int32_t y) const {
    if (y < 0 || static_cast<std::size_t>(y) >= values.size() || x < 0 ||
        static_cast<std::size_t>(x) >= values[static_cast<std::size_t>(y)].size()) {
        throw std::out_of_range("BuildingData.GetValue: no entry " + std::to_string(x) + " in row " +
                                std::to_string(y));
    }
    return values[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
}

int32_t Joint::GetTypeInt() const {
    const auto v = static_cast<int32_t>(type);
    return v >= 0 && v <= 3 ? v : -1;
}

void Cell::GetAvailableJoints(std::vector<std::shared_ptr<Joint>>& results) const {
    results.clear();
    for (const auto& j : joints)
        if (j && !j->isUsed) results.push_back(j);
}

int32_t Cell::GetAvailableJointsCount() const {
    int32_t n = 0;
    for (const auto& j : joints)
        if (j && !j->isUsed) ++n;
    return n;
}

// The first joint of the type wins, used or not. IsJointAvailable relies on this and looks at that
// one joint alone.
std::shared_ptr<Joint> Cell::GetJoint(Joint::Type jointType) const {
    for (const auto& j : joints)
        if (j && j->type == jointType) return j;
    return nullptr;
}

bool Cell::IsJointAvailable(Joint::Type jointType) const {
    const std::shared_ptr<Joint> j = GetJoint(jointType);
    return j && !j->isUsed;
}

void MeshUtil::Awake() {
    mesh = std::make_shared<engine::Mesh>();
    engine::MeshFilter* filter = GetComponent<engine::MeshFilter>();
    if (!filter) filter = gameObject()->AddComponent<engine::MeshFilter>();
    filter->mesh = mesh;
}

// Each quad has four vertices of its own, because neighbours use different texture halves and
// cannot share corners. For x = 3 and y = 2 that makes 6 quads, 24 vertices and 36 indices.
void MeshUtil::Generate() {
    const std::size_t quads =
        static_cast<std::size_t>(x > 0 ? x : 0) * static_cast<std::size_t>(y > 0 ? y : 0);
    vertices.assign(quads * 4, engine::Vector3(0));
    triangles.assign(quads * 6, 0);
    uvs.assign(quads * 4, engine::Vector2(0));
    UpdateMesh();
}

void MeshUtil::UpdateMesh() {
    for (int32_t i = 0; i < y; ++i) {
        for (int32_t j = 0; j < x; ++j) {
            try {
                // With x = 3, row 1 and column 2 give quad 5, which owns vertices 20 to 23 and
                // indices 30 to 35. If x or y grew since Generate, quads without room are logged
                // and skipped while the rest are still filled.
                const std::size_t q = static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * x;
                if (q * 6 + 5 >= triangles.size())
                    throw std::out_of_range("quad " + std::to_string(q) + " has no room");
                const engine::Vector3 p(static_cast<float>(j), static_cast<float>(i), 0);
                const bool even = (i + j) % 2 == 0;
                // Even quads take u from 0.5 to 1 and odd ones from 0 to 0.5; both take v from 0
                // to 0.5, with 0.5 at the quad's lower edge.
                const float a = even ? 0.5f : 0.0f, b = 0.0f, c = even ? 1.0f : 0.5f, d = 0.5f;
                vertices[4 * q] = p;
                vertices[4 * q + 1] = p + engine::Vector3(0, 1, 0);
                vertices[4 * q + 2] = p + engine::Vector3(1, 1, 0);
                vertices[4 * q + 3] = p + engine::Vector3(1, 0, 0);
                uvs[4 * q] = {a, d};
                uvs[4 * q + 1] = {a, b};
                uvs[4 * q + 2] = {c, b};
                uvs[4 * q + 3] = {c, d};
                const int v = static_cast<int>(4 * q);
                // Two triangles share the diagonal from the first corner to the third, and both
                // wind the same way so that the quad faces one side.
                const int tri[6] = {v, v + 1, v + 2, v + 2, v + 3, v};
                for (int k = 0; k < 6; ++k) triangles[6 * q + static_cast<std::size_t>(k)] = tri[k];
            } catch (const std::exception& e) {
                Log::Instance().error(std::string(e.what()));
            }
        }
    }
    if (!mesh) mesh = std::make_shared<engine::Mesh>();
    mesh->vertices = vertices;
    mesh->triangles = triangles;
    mesh->uv = uvs;
}

}  // namespace ZebFramework
