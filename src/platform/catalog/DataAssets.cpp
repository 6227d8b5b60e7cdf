/*
 * Turns parsed JSON documents into engine objects. MakeDataAsset picks a builder by kind, while
 * shaders and materials have entry points of their own; the builders read members with defaults,
 * translate enum names through the tables at the top and hand the parts to the object's
 * constructor. A refusal returns null with its reason in *error, so no half-built object gets out.
 * A material takes its shader and textures through the resolver, so those must be loaded before it
 * is built.
 */
#include "platform/catalog/DataAssets.h"

#include <array>

#include "platform/anim/AnimatorController.h"
#include "platform/anim/TimelineAsset.h"
#include "platform/render/Material.h"
#include "platform/render/Shader.h"
#include "platform/render/Texture.h"

namespace engine::content {

namespace {

// Compares whole names, case included, and gives the fallback for a name the table lacks, without
// an error: for a render texture "R8" finds R8, but "r8" ends as ARGB32.
template <class E, std::size_t N>
E EnumOr(const std::array<std::pair<std::string_view, E>, N>& table, const std::string& name, E fallback) {
    for (auto& [n, v] : table)
        if (n == name) return v;
    return fallback;
}

// The count in the type must equal the number of rows. Too many rows do not compile; with too few,
// the spare ones are zero-filled and their empty name would match an empty text in a document.
constexpr std::array<std::pair<std::string_view, RenderTextureFormat>, 6> kRenderFormats{
    {{"ARGB32", RenderTextureFormat::ARGB32},
     {"Depth", RenderTextureFormat::Depth},
     {"ARGBHalf", RenderTextureFormat::ARGBHalf},
     {"RGB565", RenderTextureFormat::RGB565},
     {"ARGBFloat", RenderTextureFormat::ARGBFloat},
     {"R8", RenderTextureFormat::R8}}};

constexpr std::array<std::pair<std::string_view, AnimatorControllerParameterType>, 4> kParameterTypes{
    {{"Float", AnimatorControllerParameterType::Float},
     {"Int", AnimatorControllerParameterType::Int},
     {"Bool", AnimatorControllerParameterType::Bool},
     {"Trigger", AnimatorControllerParameterType::Trigger}}};

constexpr std::array<std::pair<std::string_view, AnimatorConditionMode>, 6> kConditionModes{
    {{"If", AnimatorConditionMode::If},
     {"IfNot", AnimatorConditionMode::IfNot},
     {"Greater", AnimatorConditionMode::Greater},
     {"Less", AnimatorConditionMode::Less},
     {"Equals", AnimatorConditionMode::Equals},
     {"NotEqual", AnimatorConditionMode::NotEqual}}};

constexpr std::array<std::pair<std::string_view, ShaderPropertyType>, 5> kPropertyTypes{
    {{"Color", ShaderPropertyType::Color},
     {"Vector", ShaderPropertyType::Vector},
     {"Float", ShaderPropertyType::Float},
     {"Range", ShaderPropertyType::Range},
     {"Texture", ShaderPropertyType::Texture}}};

std::nullptr_t Refuse(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return nullptr;
}

// Takes exactly four elements or none of them: [1, 0, 0] gives the whole fallback, not three
// values and a filled-in fourth. A null v, for an absent member, gives it too.
Vector4 Four(const JsonValue* v, Vector4 fallback) {
    if (!v || v->AsArray().size() != 4) return fallback;
    const auto& a = v->AsArray();
    return Vector4(a[0].AsNumber(), a[1].AsNumber(), a[2].AsNumber(), a[3].AsNumber());
}

Color ToColor(Vector4 v) {
    return Color{v.x, v.y, v.z, v.w};
}

// An absent size reads as 0 and so fails the same test as a size out of range: 16384 passes, 16385
// does not. An unknown format name is not refused but becomes ARGB32.
std::unique_ptr<Object> MakeRenderTexture(const std::string& name, const JsonValue& doc, std::string* error) {
    const int width = doc.IntOr("width", 0), height = doc.IntOr("height", 0);
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
        return Refuse(error, "render texture \"" + name + "\" needs a width and height from 1 to 16384");
    auto format = EnumOr(kRenderFormats, doc.StringOr("format", "ARGB32"), RenderTextureFormat::ARGB32);
    auto rt = std::make_unique<RenderTexture>(width, height, doc.IntOr("depth", 24), format, name);
    rt->set_antiAliasing(doc.IntOr("antiAliasing", 1));
    return rt;
}

// A JSON value as a field value of a clip asset (numbers, text, truth
// values and arrays of them).
FieldValue ToField(const JsonValue& v) {
    if (v.IsBool()) return FieldValue(v.AsBool());
    // Whole numbers are tested before numbers in general, so 3 becomes an integer field value and
    // 3.5 a floating one.
    if (v.IsInt()) return FieldValue(v.AsInt());
    if (v.IsNumber()) return FieldValue(v.AsNumber());
    if (v.IsString()) return FieldValue(v.AsString());
    if (v.IsArray()) {
        FieldList list;
        for (const JsonValue& e : v.AsArray()) list.push_back(ToField(e));
        return FieldValue(std::move(list));
    }
    return {};
}

// Builds from the inside out: fields into a playable, the playable into its clip, clips into a
// track, tracks into the timeline. The first playable that cannot be made or filled refuses the
// whole document.
std::unique_ptr<Object> MakeTimeline(const std::string& name, const JsonValue& doc, std::string* error) {
    std::vector<TrackAsset> tracks;
    for (const JsonValue& t : doc.Items("tracks")) {
        TrackAsset track{
            t.StringOr("name"), t.StringOr("type", "AnimationTrack"), t.BoolOr("muted", false), {}};
        for (const JsonValue& c : t.Items("clips")) {
            // The values go in by position, so their order must follow the members of
            // TimelineClip. The last one stays null for a clip without a "playable" member.
            TimelineClip clip{c.StringOr("name"),
                              c.NumberOr("start", 0),
                              c.NumberOr("duration", 0),
                              c.StringOr("asset"),
                              c.NumberOr("blendIn", 0),
                              c.NumberOr("blendOut", 0),
                              nullptr};
            if (const JsonValue* p = c.Find("playable")) {
                const std::string type = p->StringOr("type");
                std::shared_ptr<PlayableAsset> asset = PlayableAsset::CreateType(type);
                if (!asset)
                    return Refuse(error, "timeline \"" + name + "\": clip \"" + clip.displayName +
                                             "\" has an unknown playable type \"" + type + "\"");
                const auto& fields = p->AsObject();
                // names and values run in parallel, one index for both. "type" is passed over
                // because it chose the class and is no field of it; a field the object does not
                // accept is an error, so a misspelt name does not pass unnoticed.
                for (std::size_t i = 0; i < fields.names.size(); ++i)
                    if (fields.names[i] != "type" &&
                        !asset->SetField(fields.names[i], ToField(fields.values[i])))
                        return Refuse(error, "timeline \"" + name + "\": clip \"" + clip.displayName +
                                                 "\": " + type + " has no field \"" + fields.names[i] +
                                                 "\" of that kind");
                clip.playable = std::move(asset);
            }
            track.clips.push_back(std::move(clip));
        }
        tracks.push_back(std::move(track));
    }
    auto timeline = std::make_unique<TimelineAsset>(name, std::move(tracks), doc.NumberOr("duration", -1));
    if (std::string why = timeline->Check(); !why.empty()) return Refuse(error, why);
    return timeline;
}

// Has no way to refuse: an absent member takes its default, so a state with just a name gets speed
// 1, length 1 and loop true. Motion and behaviours stay names here.
AnimatorState MakeState(const JsonValue& s) {
    AnimatorState state{s.StringOr("name"), s.StringOr("motion"), s.NumberOr("speed", 1),
                        s.NumberOr("length", 1), s.BoolOr("loop", true)};
    for (const JsonValue& e : s.Items("events"))
        state.events.push_back({e.NumberOr("time", 0), e.StringOr("functionName"),
                                e.StringOr("stringParameter"), e.NumberOr("floatParameter", 0),
                                e.IntOr("intParameter", 0)});
    for (const JsonValue& b : s.Items("behaviours")) state.behaviours.push_back(b.AsString());
    return state;
}

// Also without refusals, since states and parameters are referred to by name; MakeController asks
// the finished controller for an error. A transition with only "from" and "to" gets duration 0.25,
// exit time -1 and no conditions, and a condition with an unlisted mode counts as If.
AnimatorControllerLayer MakeLayer(const JsonValue& l) {
    AnimatorControllerLayer layer{
        l.StringOr("name", "Base Layer"), l.StringOr("defaultState"), l.NumberOr("weight", 1), {}, {}};
    for (const JsonValue& s : l.Items("states")) layer.states.push_back(MakeState(s));
    for (const JsonValue& t : l.Items("transitions")) {
        AnimatorStateTransition tr{t.StringOr("from"),
                                   t.StringOr("to"),
                                   t.NumberOr("duration", 0.25),
                                   t.NumberOr("exitTime", -1),
                                   {}};
        for (const JsonValue& c : t.Items("conditions"))
            tr.conditions.push_back(
                {c.StringOr("parameter"),
                 EnumOr(kConditionModes, c.StringOr("mode", "If"), AnimatorConditionMode::If),
                 c.NumberOr("threshold", 0)});
        layer.transitions.push_back(std::move(tr));
    }
    return layer;
}

std::unique_ptr<Object> MakeController(const std::string& name, const JsonValue& doc, std::string* error) {
    std::vector<AnimatorControllerParameter> parameters;
    // A default is stored as a number whatever the parameter's type, so a JSON true becomes 1 and
    // false 0, while an Int with 3 keeps 3. The test looks at the JSON value, not at the declared
    // type.
    for (const JsonValue& p : doc.Items("parameters"))
        parameters.push_back(
            {p.StringOr("name"),
             EnumOr(kParameterTypes, p.StringOr("type", "Float"), AnimatorControllerParameterType::Float),
             p.Find("default") && p.Find("default")->IsBool() ? double(p.BoolOr("default", false))
                                                              : p.NumberOr("default", 0)});
    std::vector<AnimatorControllerLayer> layers;
    for (const JsonValue& l : doc.Items("layers")) layers.push_back(MakeLayer(l));
    auto controller =
        std::make_unique<RuntimeAnimatorController>(name, std::move(parameters), std::move(layers));
    if (!controller->error().empty()) return Refuse(error, controller->error());
    return controller;
}

// The declared type decides how the default is read. Color and Vector need four numbers, else they
// fall back to Vector4(1) and Vector4(0); a Texture starts as an empty reference whatever the
// document says; Float and Range share the number branch, with 0 when no default is given.
MaterialValue PropertyDefault(ShaderPropertyType type, const JsonValue* v) {
    switch (type) {
        case ShaderPropertyType::Color:
            return ToColor(Four(v, Vector4(1)));
        case ShaderPropertyType::Vector:
            return Four(v, Vector4(0));
        case ShaderPropertyType::Texture:
            return Ref<Texture>();
        default:
            return static_cast<float>(v ? v->AsNumber(0) : 0);
    }
}

}  // namespace

std::unique_ptr<Object> MakeDataAsset(AssetKind kind, const std::string& name, const JsonValue& doc,
                                      std::string* error) {
    switch (kind) {
        case AssetKind::RenderTexture:
            return MakeRenderTexture(name, doc, error);
        case AssetKind::Timeline:
            return MakeTimeline(name, doc, error);
        case AssetKind::AnimatorController:
            return MakeController(name, doc, error);
        default:
            return Refuse(error, "\"" + name + "\" is not a data asset kind");
    }
}

// The document's own name wins over the asset's, which stands in when the member is absent. A
// property's type is read before its default because PropertyDefault needs it, and an unlisted
// type becomes Float.
std::unique_ptr<Object> MakeShader(const std::string& name, const JsonValue& doc, std::string* error) {
    std::string shaderName = doc.StringOr("name", name);
    if (shaderName.empty()) return Refuse(error, "shader has no name");
    std::vector<ShaderProperty> properties;
    for (const JsonValue& p : doc.Items("properties")) {
        auto type = EnumOr(kPropertyTypes, p.StringOr("type", "Float"), ShaderPropertyType::Float);
        properties.push_back({p.StringOr("name"), type, PropertyDefault(type, p.Find("default"))});
    }
    return std::make_unique<Shader>(shaderName, std::move(properties), doc.IntOr("renderQueue", 2000));
}

std::unique_ptr<Object> MakeMaterial(const std::string& name, const JsonValue& doc,
                                     const AssetResolver& resolve, std::string* error) {
    // A material without a "shader" member is built with a null shader. One that names a shader
    // must find it: a reference to nothing, or to an object of another class, ends as null through
    // the cast and is refused below.
    Shader* shader = nullptr;
    if (const JsonValue* s = doc.Find("shader")) {
        if (auto ref = AsAssetReference(*s))
            shader = dynamic_cast<Shader*>(resolve(*ref));
        else
            shader = Shader::Find(s->AsString());
        if (!shader) return Refuse(error, "material \"" + name + "\" names a shader that is not loaded");
    }
    auto material = std::make_unique<Material>(shader, name);
    if (const JsonValue* q = doc.Find("renderQueue")) material->set_renderQueue(q->AsInt32(-1));
    for (const JsonValue& k : doc.Items("keywords")) material->EnableKeyword(k.AsString());
    auto each = [&](const char* member, auto&& apply) {
        const JsonValue* table = doc.Find(member);
        if (!table) return;
        for (std::size_t i = 0; i < table->AsObject().names.size(); ++i)
            apply(table->AsObject().names[i], table->AsObject().values[i]);
    };
    each("floats", [&](const std::string& n, const JsonValue& v) {
        material->SetFloat(n, static_cast<float>(v.AsNumber()));
    });
    each("colors", [&](const std::string& n, const JsonValue& v) {
        material->SetColor(n, ToColor(Four(&v, Vector4(1))));
    });
    each("vectors",
         [&](const std::string& n, const JsonValue& v) { material->SetVector(n, Four(&v, Vector4(0))); });
    // Unlike the shader, a texture that is not loaded or is of another class does not refuse the
    // material; the property is set to null.
    each("textures", [&](const std::string& n, const JsonValue& v) {
        auto ref = AsAssetReference(v);
        material->SetTexture(n, ref ? dynamic_cast<Texture*>(resolve(*ref)) : nullptr);
    });
    return material;
}

}  // namespace engine::content
