#pragma once
// The device screen as settings: size, density, safe area, sleep timeout.
#include "platform/core/Math.h"

namespace engine {

struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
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

  private:
    static inline int width_ = 1280;
    static inline int height_ = 720;
    static inline float dpi_ = 320;
    static inline Rect safeArea_{};
    static inline bool hasSafeArea_ = false;
    static inline int sleepTimeout_ = SleepTimeout::SystemSetting;
};

}  // namespace engine
