#pragma once
// What `zeb run` and `zeb bots` share: the log level option, the console's
// minimum, and the tally of uncaught errors.
#include <atomic>
#include <optional>
#include <string>

#include "platform/core/Debug.h"

namespace zeb::cli {

// "debug".."fatal", or the level's number (-1: everything).
std::optional<int> ParseLogLevel(const std::string& text);
// Sets the log facade's level the moment start-up registers the dispatcher
// (the facade cannot be made before); in the current context.
engine::LogStream::HandlerId ApplyLogLevelAtStartUp(int level);
// The console's minimum for a --log-level (none: warnings and worse).
engine::LogType ConsoleMinimum(std::optional<int> level);

// Uncaught errors of the run (script errors and exceptions out of engine
// callbacks all reach the engine's log stream as exceptions), on the log
// stream of the context it was made in.
class ErrorTally {
  public:
    ErrorTally()
        : stream_(engine::LogStream::Instance()),
          id_(stream_.Subscribe([this](const std::string&, const std::string&, engine::LogType type) {
              if (type == engine::LogType::Exception) ++count_;
          })) {}
    ~ErrorTally() { stream_.Unsubscribe(id_); }
    ErrorTally(const ErrorTally&) = delete;
    ErrorTally& operator=(const ErrorTally&) = delete;
    int count() const { return count_.load(); }

  private:
    std::atomic<int> count_{0};
    engine::LogStream& stream_;
    engine::LogStream::HandlerId id_;
};

}  // namespace zeb::cli
