#pragma once
// A timeline clip that calls script functions when it starts playing. Its
// authored strings hold method entries (any text containing
// "TimelineFunctions.", the dotted name of a global script function) each
// followed by its string arguments.
#include <memory>
#include <string>
#include <vector>

#include "platform/anim/TimelineAsset.h"

namespace ZebFramework {

class CallLuaPlayable : public engine::PlayableBehaviour {
  public:
    std::vector<std::vector<std::string>> methodArgsList;
    bool m_playing = false;

    // Calls each array once per start of the clip, in order.
    void OnBehaviourPlay(const engine::FrameData&) override;
    void OnBehaviourPause(const engine::FrameData&) override { m_playing = false; }

    // One call: the function named by args[0] with the rest as strings. A
    // function the state does not know is logged and skipped; an error
    // inside the function is thrown.
    static void CallMethod(const std::vector<std::string>& args);
};

class CallLuaPlayableAsset : public engine::PlayableAsset {
  public:
    CallLuaPlayableAsset() : PlayableAsset("CallLuaPlayableAsset") {}
    static const char* StaticTypeName() { return "CallLuaPlayableAsset"; }
    const char* TypeName() const override { return StaticTypeName(); }

    std::vector<std::string> args;
    std::string curMethodName;
    std::vector<std::string> curArgs;

    // Groups `args` into one array per method entry.
    std::unique_ptr<engine::PlayableBehaviour> CreatePlayable(engine::GameObject* owner) override;
    // "args": an array of strings.
    bool SetField(std::string_view name, const engine::FieldValue& value) override;
};

}  // namespace ZebFramework
