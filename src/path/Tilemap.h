#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "path/Grid3di.h"
#include "path/Vec3.h"
#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Ref.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"

// One tile of a Tilemap: the cell code it shows and the renderer that shows it.
class Tile : public engine::Behaviour {
  public:
    int32_t code = 0;
    engine::Ref<engine::Sprite> sprite;
    engine::Ref<engine::SpriteRenderer> spriteRenderer;  // from the template, else the object's own

    void Awake() override;
};

// One layer of a Grid3di shown as a width x height rectangle of tiles, copies
// of a template, centred on the component with row 0 at the top. Each frame
// a tile shows the sprite and colour defined for its code, and is hidden
// while its code has no definition. The definitions double as the
// character-to-code table of map text (ValueLookup).
class Tilemap : public engine::Behaviour {
  public:
    struct SpriteDefinitions {
        int32_t code = 0;
        std::string stringRep;  // the character that stands for code in map text
        engine::Ref<engine::Sprite> sprite;
        engine::Color color{1, 1, 1, 1};
    };

    std::string mapName;  // prefix of the tile object names
    int32_t width = 0;
    int32_t height = 0;
    float gridWidth = 1.0f;   // tile spacing along local x
    float gridHeight = 1.0f;  // and along local y
    float z = 0.0f;           // local z of every tile
    engine::Ref<engine::GameObject> tileTemplate;
    std::vector<SpriteDefinitions> spriteDefinitions;
    std::vector<engine::Ref<Tile>> tiles;  // tile (col, row) at col + row * width
    std::map<int32_t, SpriteDefinitions> spriteLookup;

    // Calls visit(name, member) for each serializable field, so that the
    // type registry and the script binding list the same fields.
    template <class Visit>
    static void VisitFields(Visit&& visit) {
        visit("mapName", &Tilemap::mapName, "Prefix of the tile object names");
        visit("width", &Tilemap::width, "Columns of tiles");
        visit("height", &Tilemap::height, "Rows of tiles");
        visit("gridWidth", &Tilemap::gridWidth, "Tile spacing along local x (default 1)");
        visit("gridHeight", &Tilemap::gridHeight, "Tile spacing along local y (default 1)");
        visit("z", &Tilemap::z, "Local z of every tile");
        visit("tileTemplate", &Tilemap::tileTemplate, "Object copied for each tile; carries a Tile");
        visit("spriteDefinitions", &Tilemap::spriteDefinitions,
              "The code table: each cell code's sprite and colour");
    }

    void Start() override;
    void Update() override;

    engine::Vector3 TilePosToLocalPos(float X, float Y, float Z) const;
    // The tile under a local point; points outside answer the nearest edge tile.
    Pathwright::Vec3di LocalPosToTilePos(const engine::Vector3& local) const;
    // stringRep to code, a later definition of a character winning.
    Pathwright::ValueLookup ValueLookup() const;
    // Every tile takes the code of its cell of the layer (the border code
    // outside m). A failure is logged as an error and ends the call.
    void ApplyMap(const Pathwright::Grid3di& m, int32_t layer);

  private:
    void CreateTiles();
    void RefreshTiles();
    void ShowTile(Tile& tile) const;
    void CopyCodes(const Pathwright::Grid3di& m, int32_t layer);
};
