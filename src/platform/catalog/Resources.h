#pragma once
// The application's built-in resources, loaded by path without a catalog.
// Objects are owned here and live for the process (or until Clear). Those
// not registered up front come from the loader hook; without one, from the
// file "<application data folder>/Resources/<path><extension>", the
// extensions tried by the requested type (".wav" for an AudioClip, ".png"
// and ".jpg" for a Texture2D or Sprite, ".txt", ".json", ".bytes" for a
// TextAsset, ".ttf" and ".otf" for a Font, ".mp4" for a VideoClip).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Object.h"

namespace engine {

class Resources {
  public:
    using Loader = std::function<std::unique_ptr<Object>(std::string_view path, std::string_view typeName)>;

    template <class T>
    static T* Load(std::string_view path) {
        return dynamic_cast<T*>(LoadObject(path, T::StaticTypeName()));
    }
    static Object* LoadObject(std::string_view path, std::string_view typeName);
    static void Add(std::string path, std::unique_ptr<Object> object);
    // Replaces the file loader; an empty one restores it.
    static void SetLoader(Loader loader);
    // Drops every loaded object (between runs and tests).
    static void Clear();
};

}  // namespace engine
