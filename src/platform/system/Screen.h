#pragma once
// The device screen as settings: size, density, safe area, sleep timeout.
#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace engine {

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

// A named screen for tries: size and safe area.
struct DeviceProfile {
    const char* name;
    int width, height;
    Rect safeArea;
};

// One per client context (platform/core/Context.h); a client's screen starts
// as the process's default context's.
class Screen {
  public:
    static int width() { return S().width; }
    static int height() { return S().height; }
    static float dpi() { return S().dpi; }
    // The safe area defaults to the whole screen.
    static Rect safeArea() {
        const State& s = S();
        return s.hasSafeArea ? s.safeArea : Rect{0, 0, float(s.width), float(s.height)};
    }
    static int sleepTimeout() { return S().sleepTimeout; }
    static void set_sleepTimeout(int v) { S().sleepTimeout = v; }

    static void SetResolution(int width, int height) {
        S().width = width;
        S().height = height;
    }
    static void SetDpi(float dpi) { S().dpi = dpi; }
    static void SetSafeArea(Rect r) {
        S().safeArea = r;
        S().hasSafeArea = true;
    }
    static void ClearSafeArea() { S().hasSafeArea = false; }
    static const std::vector<DeviceProfile>& DeviceProfiles();
    // Sets the size and safe area of the profile of that name; false when
    // there is none.
    static bool UseDeviceProfile(const std::string& name);
    // "L,B,R,T": insets in pixels from the current screen's edges; false with
    // the reason (and nothing changed) when they are not four numbers at or
    // above 0 that leave some screen.
    static bool SetSafeAreaInsets(const std::string& text, std::string& why);
    // A profile name or "L,B,R,T", as `zeb run --safe-area` takes them.
    static bool ApplySafeAreaOption(const std::string& text, std::string& why);

  private:
    struct State {
        State();
        int width = 1280;
        int height = 720;
        float dpi = 320;
        Rect safeArea{};
        bool hasSafeArea = false;
        int sleepTimeout = SleepTimeout::SystemSetting;
    };
    static State& S();
};

}  // namespace engine
