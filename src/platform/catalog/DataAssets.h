#pragma once
// Assets written as JSON documents: render textures, timelines, animator
// controllers (built anywhere), shaders and materials (built on the main
// thread: shaders join the by-name registry, materials refer to loaded
// shaders and textures). Formats in docs/content-format.md.
#include <functional>
#include <memory>
#include <string>

#include "platform/catalog/AssetKind.h"
#include "platform/catalog/AssetReferences.h"
#include "platform/catalog/JsonTree.h"
#include "platform/core/Object.h"

namespace engine::content {

// The loaded asset a reference stands for, or null.
using AssetResolver = std::function<Object*(const AssetReference&)>;

// RenderTexture, Timeline or AnimatorController from its document; null
// with *error when the document does not describe one.
std::unique_ptr<Object> MakeDataAsset(AssetKind kind, const std::string& name, const JsonValue& doc,
                                      std::string* error);

std::unique_ptr<Object> MakeShader(const std::string& name, const JsonValue& doc, std::string* error);
std::unique_ptr<Object> MakeMaterial(const std::string& name, const JsonValue& doc,
                                     const AssetResolver& resolve, std::string* error);

}  // namespace engine::content
