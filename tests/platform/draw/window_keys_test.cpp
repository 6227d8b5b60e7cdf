// The window's keys reach Input by the engine's names.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/draw/Window.h"

namespace {

// Both Return and the keypad's Enter must come out as "Return", and arrows carry the "Arrow"
// suffix, so SDLK_UP gives "UpArrow". Letters stay lower case and digits are their own names.
TEST(WindowKeys, SdlKeysTakeTheEnginesNames) {
    struct Case {
        int key;
        const char* name;
    } cases[] = {{SDLK_RETURN, "Return"},
                 {SDLK_KP_ENTER, "Return"},
                 {SDLK_ESCAPE, "Escape"},
                 {SDLK_SPACE, "Space"},
                 {SDLK_BACKSPACE, "Backspace"},
                 {SDLK_UP, "UpArrow"},
                 {SDLK_LEFT, "LeftArrow"},
                 {SDLK_a, "a"},
                 {SDLK_z, "z"},
                 {SDLK_0, "0"},
                 {SDLK_F1, "F1"},
                 {SDLK_F12, "F12"},
                 {SDLK_CAPSLOCK, ""}};
    // A failed case prints its numeric SDL key code, which tells the two "Return" rows apart.
    for (const Case& c : cases) EXPECT_EQ(engine::KeyNameOfSdlKey(c.key), c.name) << c.key;
}

}  // namespace
