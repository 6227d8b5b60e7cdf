// The screen is one per client context: a client's starts as the process's
// and what it changes stays its own.
#include <gtest/gtest.h>

#include "platform/core/Context.h"
#include "platform/system/Screen.h"

namespace {

using engine::Screen;

TEST(Screen, AClientStartsWithTheProcessScreenAndKeepsItsChanges) {
    Screen::SetResolution(1920, 1080);
    Screen::ClearSafeArea();
    {
        engine::Context client;
        engine::Context::Scope in(client);
        EXPECT_EQ(Screen::width(), 1920);
        EXPECT_EQ(Screen::height(), 1080);
        ASSERT_TRUE(Screen::UseDeviceProfile(Screen::DeviceProfiles().front().name));
        std::string why;
        ASSERT_TRUE(Screen::SetSafeAreaInsets("0,0,0,10", why)) << why;
        EXPECT_NE(Screen::width(), 1920);
    }
    EXPECT_EQ(Screen::width(), 1920);
    EXPECT_EQ(Screen::height(), 1080);
    EXPECT_EQ(Screen::safeArea().height, 1080.0f);
    Screen::SetResolution(1280, 720);
}

}  // namespace
