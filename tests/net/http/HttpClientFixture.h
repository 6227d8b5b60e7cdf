#pragma once
// A main thread for the HTTP client tests: a MultiThreadManager on a scene
// object and frames stepped on a fixed clock until a request's completion
// has run and its task has finished (bounded, never a fixed sleep).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "net/HTTPRequest.h"
#include "net/HTTPResponse.h"

namespace zebtest {

class HttpClientTest : public ::testing::Test {
  protected:
    struct Outcome {
        int calls = 0;
        bool onMainThread = true;
        std::shared_ptr<ZebFramework::HTTPResponse> response;
    };

    void SetUp() override;
    void TearDown() override;

    // A request whose completion is recorded for Finish.
    std::shared_ptr<ZebFramework::HTTPRequest> Make(const std::string& url, const std::string& method,
                                                    int timeout = 5000);
    // Starts the request and steps frames until it completed and its task
    // ended, then a few frames more (a second completion would show).
    const Outcome& StartAndFinish(const std::shared_ptr<ZebFramework::HTTPRequest>& request);
    const Outcome& Finish(const ZebFramework::HTTPRequest& request);
    // Steps frames until `done` holds; false when the bound passed first.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(20));

  private:
    std::thread::id mainThread_;
    std::map<const ZebFramework::HTTPRequest*, std::shared_ptr<Outcome>> outcomes_;
};

}  // namespace zebtest
