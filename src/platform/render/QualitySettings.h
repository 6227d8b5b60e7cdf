#pragma once
// Quality levels: a fixed list of named levels and the current one. A change
// of level is recorded with whether expensive changes (anti-aliasing and the
// like) were applied at once.
#include <functional>
#include <string>
#include <vector>

namespace engine {

class QualitySettings {
  public:
    static const std::vector<std::string>& names();
    static int GetQualityLevel();
    // Throws std::out_of_range for an index outside names().
    static void SetQualityLevel(int index, bool applyExpensiveChanges = true);
    static bool lastChangeAppliedExpensive();
    static int changeCount();
    // Back to the default level (the highest), no changes counted.
    static void Reset();
};

}  // namespace engine
