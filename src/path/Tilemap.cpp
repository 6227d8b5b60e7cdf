/*
 * Builds a rectangle of tile objects once in Start and then repaints it from the tiles' codes in
 * every Update. ApplyMap only writes codes, so a new map becomes visible at the next refresh, and
 * it needs the tiles that Start creates. CreateTiles and CopyCodes share one row-by-row order of
 * the tile list. The two position methods convert between tile indices and local points around the
 * component's centre.
 */
#include "path/Tilemap.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/core/Debug.h"
#include "platform/core/Transform.h"
#include "platform/core/World.h"

namespace {

// The tile index of a scaled coordinate: truncated toward zero, then held to
// 0..count-1. NaN (a spacing of 0) gives tile 0.
int32_t TileIndex(float scaled, int32_t count) {
    // A count of 0 still gives an upper bound of 0, because std::clamp needs its low bound not to
    // exceed the high one.
    const float last = static_cast<float>(std::max(count - 1, 0));
    // Tested first: std::clamp would pass NaN through, and converting NaN to an integer is
    // undefined.
    if (std::isnan(scaled)) return 0;
    return static_cast<int32_t>(std::clamp(scaled, 0.0f, last));
}

}  // namespace

void Tile::Awake() {
    if (!spriteRenderer) spriteRenderer = GetComponent<engine::SpriteRenderer>();
}

void Tilemap::Start() {
    CreateTiles();
}

void Tilemap::Update() {
    RefreshTiles();
}

engine::Vector3 Tilemap::TilePosToLocalPos(float X, float Y, float Z) const {
    const float tw = gridWidth;
    const float th = gridHeight;
    // With width 4 and spacing 1 the columns lie at x = -1.5, -0.5, 0.5 and 1.5. Y is subtracted,
    // so with height 3 the rows lie at 1, 0 and -1.
    return {tw * X - tw * static_cast<float>(width - 1) * 0.5f,
            th * static_cast<float>(height - 1) * 0.5f - th * Y, Z};
}

Pathwright::Vec3di Tilemap::LocalPosToTilePos(const engine::Vector3& local) const {
    const float tw = gridWidth;
    const float th = gridHeight;
    // The extra half spacing moves the origin from the first tile's centre to its edge, so
    // truncation finds the tile: with width 4 and spacing 1, local x -1.5 gives 0.5 and tile 0,
    // while -1.0 gives 1.0 and tile 1.
    const float x = (local.x + tw * 0.5f + tw * static_cast<float>(width - 1) * 0.5f) / tw;
    const float y = (th * 0.5f - local.y + th * static_cast<float>(height - 1) * 0.5f) / th;
    return {TileIndex(x, width), TileIndex(y, height), 0};
}

Pathwright::ValueLookup Tilemap::ValueLookup() const {
    Pathwright::ValueLookup lookup;
    for (const SpriteDefinitions& definition : spriteDefinitions)
        lookup[definition.stringRep] = definition.code;
    return lookup;
}

void Tilemap::ApplyMap(const Pathwright::Grid3di& m, int32_t layer) {
    try {
        CopyCodes(m, layer);
    } catch (const std::exception& e) {
        engine::Debug::LogError(e.what());
    }
}

// Stops at the first missing tile by throwing; the tiles before it keep their new codes.
void Tilemap::CopyCodes(const Pathwright::Grid3di& m, int32_t layer) {
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            const size_t index =
                static_cast<size_t>(col) + static_cast<size_t>(row) * static_cast<size_t>(width);
            if (index >= tiles.size() || !tiles[index]) {
                throw std::out_of_range("Tilemap.ApplyMap: no tile " + std::to_string(col) + "," +
                                        std::to_string(row));
            }
            // A grid smaller than the tilemap leaves the tiles beyond its edge with the grid's own
            // border code.
            tiles[index]->code = m.GetAt(col, row, layer, m.BorderCode());
        }
    }
}

void Tilemap::CreateTiles() {
    // Cleared before the checks, so a build that cannot go ahead leaves an empty list.
    tiles.clear();
    if (width <= 0 || height <= 0) return;
    if (!tileTemplate) {
        engine::Debug::LogError("Tilemap " + gameObject()->name() + ": no tileTemplate to copy");
        return;
    }
    tiles.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row) {
        for (int32_t col = 0; col < width; ++col) {
            engine::GameObject* copy = engine::Instantiate(tileTemplate.get(), transform());
            copy->set_name(mapName + "_" + std::to_string(col) + "_" + std::to_string(row));
            copy->transform()->set_localPosition(
                TilePosToLocalPos(static_cast<float>(col), static_cast<float>(row), z));
            Tile* tile = copy->GetComponent<Tile>();
            if (!tile) tile = copy->AddComponent<Tile>();
            // A copy of an inactive template has not woken yet: give it its renderer now.
            if (!tile->spriteRenderer) tile->spriteRenderer = copy->GetComponent<engine::SpriteRenderer>();
            tiles.emplace_back(tile);
        }
    }
}

void Tilemap::RefreshTiles() {
    // Copied again on every refresh, so an edited sprite or colour shows in the next frame. Of two
    // definitions with the same code the later wins.
    for (const SpriteDefinitions& definition : spriteDefinitions) spriteLookup[definition.code] = definition;
    for (const engine::Ref<Tile>& tile : tiles) {
        if (tile) ShowTile(*tile);
    }
}

void Tilemap::ShowTile(Tile& tile) const {
    engine::GameObject* object = tile.gameObject();
    const auto found = spriteLookup.find(tile.code);
    if (found == spriteLookup.end()) {
        if (!object->activeSelf()) return;
        tile.sprite = nullptr;
        if (tile.spriteRenderer) tile.spriteRenderer->sprite = nullptr;
        object->SetActive(false);
        return;
    }
    // Brings back a tile that was hidden while its code had no definition.
    if (!object->activeSelf()) object->SetActive(true);
    tile.sprite = found->second.sprite;
    if (engine::SpriteRenderer* renderer = tile.spriteRenderer.get()) {
        renderer->sprite = found->second.sprite;
        renderer->color = found->second.color;
    }
}
