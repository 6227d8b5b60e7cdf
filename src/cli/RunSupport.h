#pragma once
// What `zeb run` and `zeb bots` share: the log level option, the console's
// minimum, and the tally of uncaught errors.
#include <atomic>
#include <mutex>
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
          id_(stream_.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
              if (type == engine::LogType::Exception) ++count_;
              if (type != engine::LogType::Exception && type != engine::LogType::Error) return;
              std::lock_guard lock(firstLock_);
              std::string& slot = type == engine::LogType::Exception ? firstException_ : firstError_;
              if (slot.empty()) slot = text;
          })) {}
    ~ErrorTally() { stream_.Unsubscribe(id_); }
    ErrorTally(const ErrorTally&) = delete;
    ErrorTally& operator=(const ErrorTally&) = delete;
    int count() const { return count_.load(); }
    // The first uncaught error's text, else the first error line, else empty
    // (why a client did not start).
    std::string first() const {
        std::lock_guard lock(firstLock_);
        return firstException_.empty() ? firstError_ : firstException_;
    }

  private:
    std::atomic<int> count_{0};
    mutable std::mutex firstLock_;
    std::string firstException_, firstError_;
    engine::LogStream& stream_;
    engine::LogStream::HandlerId id_;
};

}  // namespace zeb::cli
