/*
 * Keeps one process-wide record of the chosen quality level, with a built-in list of level names
 * as its range. Setting a level only checks and stores it, and the getters read the same record
 * back.
 */
#include "platform/render/QualitySettings.h"

#include <stdexcept>

namespace engine {

namespace {
struct State {
    int level = 5;
    bool expensive = false;
    int changes = 0;
};
State& S() {
    static State state;
    return state;
}
}  // namespace

const std::vector<std::string>& QualitySettings::names() {
    static const std::vector<std::string> levels{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"};
    return levels;
}

int QualitySettings::GetQualityLevel() {
    return S().level;
}

void QualitySettings::SetQualityLevel(int index, bool applyExpensiveChanges) {
    // Checked before anything is written, so a refused index leaves level, flag and count as they
    // were.
    if (index < 0 || index >= static_cast<int>(names().size()))
        throw std::out_of_range("quality level " + std::to_string(index) + " is not one of 0.." +
                                std::to_string(names().size() - 1));
    S().level = index;
    S().expensive = applyExpensiveChanges;
    // Counts accepted calls, so setting the level already in force counts too.
    ++S().changes;
}

bool QualitySettings::lastChangeAppliedExpensive() {
    return S().expensive;
}

int QualitySettings::changeCount() {
    return S().changes;
}

void QualitySettings::Reset() {
    S() = State{};
}

}  // namespace engine
