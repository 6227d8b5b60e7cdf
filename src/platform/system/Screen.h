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

class Screen {
  public:
    static int width() { return width_; }
    static int height() { return height_; }
    static float dpi() { return dpi_; }
    // The safe area defaults to the whole screen.
    static Rect safeArea() { return hasSafeArea_ ? safeArea_ : Rect{0, 0, float(width_), float(height_)}; }
    static int sleepTimeout() { return sleepTimeout_; }
    static void set_sleepTimeout(int v) { sleepTimeout_ = v; }

    static void SetResolution(int width, int height) {
        width_ = width;
        height_ = height;
    }
    static void SetDpi(float dpi) { dpi_ = dpi; }
    static void SetSafeArea(Rect r) {
        safeArea_ = r;
        hasSafeArea_ = true;
    }
    static void ClearSafeArea() { hasSafeArea_ = false; }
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
    static inline int width_ = 1280;
    static inline int height_ = 720;
    static inline float dpi_ = 320;
    static inline Rect safeArea_{};
    static inline bool hasSafeArea_ = false;
    static inline int sleepTimeout_ = SleepTimeout::SystemSetting;
};

}  // namespace engine
