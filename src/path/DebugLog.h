#pragma once

#include <functional>
#include <string_view>

namespace Pathwright {

// The debug channel of the grid types (grid dumps, node info). It writes one
// message per call to a sink that the host sets once at start-up, so this
// module needs nothing from the engine; until then messages go to stderr.
// Main thread only, like the rest of this module.
class DebugLog {
  public:
    using Sink = std::function<void(std::string_view)>;

    // An empty sink restores the stderr default.
    static void SetSink(Sink sink);
    static void Write(std::string_view message);
};

}  // namespace Pathwright
