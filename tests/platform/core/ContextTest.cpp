// Per-client contexts: each has its own world, clock, input and log stream;
// objects are made once, on first use, and go in the reverse order; threads
// carry their context; a single-client run sees the default one.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/core/Context.h"
#include "platform/core/Debug.h"
#include "platform/core/Time.h"
#include "platform/core/World.h"

namespace {

using engine::Context;

std::vector<std::string>* order = nullptr;

struct First {
    ~First() { order->push_back("first"); }
};
struct Second {
    Second() { Context::Current().Get<First>(); }  // made while making this one
    ~Second() { order->push_back("second"); }
};

TEST(ContextTest, ObjectsAreMadeOncePerContextAndGoInReverse) {
    std::vector<std::string> gone;
    order = &gone;
    {
        Context a;
        Context::Scope in(a);
        Second& s = a.Get<Second>();
        EXPECT_EQ(&a.Get<Second>(), &s);
        EXPECT_NE(a.Find<First>(), nullptr);
    }
    // First was made first (inside Second's constructor finished later), so
    // it outlives Second.
    EXPECT_EQ(gone, (std::vector<std::string>{"second", "first"}));
    order = nullptr;
}

TEST(ContextTest, EachContextHasItsOwnWorldClockAndLogStream) {
    engine::World& defaultWorld = engine::World::Instance();
    Context a, b;
    engine::World *worldA = nullptr, *worldB = nullptr;
    int framesA = 0, framesB = 0;
    auto step = [](Context& c, int frames, engine::World*& world, int& count) {
        Context::Scope in(c);
        world = &engine::World::Instance();
        world->SetClock({10});
        for (int i = 0; i < frames; ++i) world->Frame();
        count = engine::Time::frameCount();
    };
    std::thread t1([&] { step(a, 3, worldA, framesA); });
    std::thread t2([&] { step(b, 5, worldB, framesB); });
    t1.join();
    t2.join();
    EXPECT_NE(worldA, worldB);
    EXPECT_NE(worldA, &defaultWorld);
    EXPECT_EQ(framesA, 3);
    EXPECT_EQ(framesB, 5);
    EXPECT_EQ(&engine::World::Instance(), &defaultWorld);  // back outside any scope
    engine::LogStream* streamA = nullptr;
    {
        Context::Scope in(a);
        streamA = &engine::LogStream::Instance();
        EXPECT_NEAR(engine::Time::timeAsDouble(), 0.2, 1e-6);  // the first frame does not advance
    }
    {
        Context::Scope in(b);
        EXPECT_NE(&engine::LogStream::Instance(), streamA);
        EXPECT_NEAR(engine::Time::timeAsDouble(), 0.4, 1e-6);
    }
}

TEST(ContextTest, BoundWorkRunsInTheContextItWasMadeIn) {
    Context a;
    engine::World* seen = nullptr;
    engine::World* expected = nullptr;
    std::function<void()> work;
    {
        Context::Scope in(a);
        expected = &engine::World::Instance();
        work = Context::Bound([&] { seen = &engine::World::Instance(); });
    }
    std::thread([&] { work(); }).join();
    EXPECT_EQ(seen, expected);
}

struct FlagTag;
engine::ContextValue<int, FlagTag> flag{7};

TEST(ContextTest, AContextValueStartsFromItsInitialValueInEachContext) {
    Context a, b;
    {
        Context::Scope in(a);
        EXPECT_EQ(static_cast<int>(flag), 7);
        flag = 1;
    }
    {
        Context::Scope in(b);
        EXPECT_EQ(static_cast<int>(flag), 7);
    }
    Context::Scope in(a);
    EXPECT_EQ(static_cast<int>(flag), 1);
}

}  // namespace
