/*
 * Holds the screen settings of the current context and fills its size and safe area from a named
 * profile or from four typed insets. S() supplies the state and makes the default context's first,
 * so a client begins with a snapshot that later changes to the default don't reach. A comma in the
 * option text sends it to the inset parser, otherwise it is looked up as a profile. Insets are
 * measured from the current size, so the resolution has to be set before them.
 */
#include "platform/system/Screen.h"

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "platform/core/Context.h"

namespace engine {

// The default context's state is made first (before any client's) and
// copied into each client's.
Screen::State::State() {
    if (const State* process = Context::Default().Find<State>()) *this = *process;
}

Screen::State& Screen::S() {
    Context& current = Context::Current();
    // Called for its effect alone: State's constructor looks with Find and would keep the built-in
    // defaults if it found nothing.
    if (&current != &Context::Default()) Context::Default().Get<State>();
    return current.Get<State>();
}

const std::vector<DeviceProfile>& Screen::DeviceProfiles() {
    // The three screens the interface's safe-area rules are known by: a wide
    // phone (inset 88), a narrower one (44) and a portrait one (none).
    static const std::vector<DeviceProfile> profiles = {
        {"landscape-2400x1080", 2400, 1080, {0, 0, 2400, 1080}},
        {"landscape-2160x1080", 2160, 1080, {0, 0, 2160, 1080}},
        {"portrait-1080x1920", 1080, 1920, {0, 0, 1080, 1920}},
    };
    return profiles;
}

bool Screen::UseDeviceProfile(const std::string& name) {
    for (const auto& p : DeviceProfiles())
        if (name == p.name) {
            SetResolution(p.width, p.height);
            SetSafeArea(p.safeArea);
            return true;
        }
    return false;
}

bool Screen::SetSafeAreaInsets(const std::string& text, std::string& why) {
    float v[4];
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
        std::size_t end = text.find(',', at);
        // The comma must be missing at the fourth part and nowhere else: "1,2,3" fails at i = 2,
        // "1,2,3,4,5" at i = 3.
        if ((end == std::string::npos) != (i == 3)) {
            why = "wants four insets L,B,R,T in pixels, got \"" + text + "\"";
            return false;
        }
        std::string part = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        char* stop = nullptr;
        v[i] = std::strtof(part.c_str(), &stop);
        // strtof accepts "nan" and "inf" and stops at the terminator of an empty part, so these
        // need tests of their own.
        if (part.empty() || *stop != '\0' || !std::isfinite(v[i]) || v[i] < 0) {
            why = "inset \"" + part + "\" is not a number of pixels at or above 0";
            return false;
        }
        at = end + 1;
    }
    if (v[0] + v[2] >= float(width()) || v[1] + v[3] >= float(height())) {
        std::ostringstream o;
        o << "insets " << text << " leave nothing of the " << width() << "x" << height() << " screen";
        why = o.str();
        return false;
    }
    // On a 1280x720 screen "10,0,20,5" becomes x 10, y 0, width 1250, height 715.
    SetSafeArea({v[0], v[1], float(width()) - v[0] - v[2], float(height()) - v[1] - v[3]});
    return true;
}

bool Screen::ApplySafeAreaOption(const std::string& text, std::string& why) {
    if (text.find(',') == std::string::npos) {
        if (UseDeviceProfile(text)) return true;
        why = "\"" + text + "\" is neither L,B,R,T nor a device profile (";
        for (const auto& p : DeviceProfiles())
            why += std::string(p.name) + (&p == &DeviceProfiles().back() ? ")" : ", ");
        return false;
    }
    return SetSafeAreaInsets(text, why);
}

}  // namespace engine
