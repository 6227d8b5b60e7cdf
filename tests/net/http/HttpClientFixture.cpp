/*
 * Runs HTTP requests against a simulated main loop and records how each one completes. SetUp notes
 * the test's thread and builds a fresh world with a task manager; Make then ties a request to a
 * shared Outcome that its callback fills in. Finish looks that record up by the request's address,
 * so it accepts just those requests that came from Make. Completions arrive while PumpUntil steps
 * frames, which is why waiting without pumping would get nowhere.
 */
#include "HttpClientFixture.h"
#include "platform/system/NetworkSettings.h"

#include "core/MultiThreadManager.h"
#include "net/http/HttpSettings.h"
#include "platform/core/GameObject.h"
#include "platform/core/World.h"

namespace zebtest {

using ZebFramework::HTTPRequest;
using ZebFramework::MultiThreadManager;

void HttpClientTest::SetUp() {
    mainThread_ = std::this_thread::get_id();
    auto& world = engine::World::Instance();
    world.Reset();
    world.SetClock({60});
    engine::GameObject::Create("GameManager")->AddComponent<MultiThreadManager>();
}

void HttpClientTest::TearDown() {
    // A failed test may leave a task running: let it end before the reset.
    PumpUntil([] { return MultiThreadManager::TaskCount() == 0; });
    engine::World::Instance().Reset();
    // These settings are static and outlive the fixture, so a test's changes would otherwise leak
    // into the next one.
    engine::NetworkSettings::caFile.clear();
    ZebFramework::http::HttpSettings::maxResponseBytes = 64LL * 1024 * 1024;
}

std::shared_ptr<HTTPRequest> HttpClientTest::Make(const std::string& url, const std::string& method,
                                                  int timeout) {
    // The callback and the map share ownership, and the callback captures no `this`, so the record
    // stays valid for as long as either holds it.
    auto outcome = std::make_shared<Outcome>();
    auto main = mainThread_;
    auto request = std::make_shared<HTTPRequest>(
        url, method, timeout, [outcome, main](std::shared_ptr<ZebFramework::HTTPResponse> response) {
            ++outcome->calls;
            // The flag accumulates: one call on a wrong thread leaves it false, even if a later
            // call is on the right one.
            outcome->onMainThread = outcome->onMainThread && std::this_thread::get_id() == main;
            outcome->response = std::move(response);
        });
    outcomes_[request.get()] = outcome;
    return request;
}

const HttpClientTest::Outcome& HttpClientTest::StartAndFinish(const std::shared_ptr<HTTPRequest>& request) {
    request->Start();
    return Finish(*request);
}

const HttpClientTest::Outcome& HttpClientTest::Finish(const HTTPRequest& request) {
    const Outcome& outcome = *outcomes_.at(&request);
    // The callback can run before its task has ended, so both conditions are awaited.
    EXPECT_TRUE(PumpUntil([&] { return outcome.calls > 0 && MultiThreadManager::TaskCount() == 0; }))
        << "no completion within the bound";
    for (int i = 0; i < 3; ++i) engine::World::Instance().Frame();
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_TRUE(outcome.onMainThread);
    return outcome;
}

bool HttpClientTest::PumpUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    // The condition is tested before the deadline and before a frame, so one that already holds
    // returns true without stepping the world.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        engine::World::Instance().Frame();
        // Polling interval while the background thread works.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace zebtest
