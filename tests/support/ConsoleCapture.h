#pragma once
// Records every message written to the engine's log stream while it lives
// (console lines, the log facade's console output, exceptions). Thread-safe;
// the subscriber holds the record alone, so a message still in flight on
// another thread after destruction harms nothing.
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Debug.h"

namespace zeb::test {

class ConsoleCapture {
  public:
    struct Line {
        std::string text;
        std::string stackTrace;
        engine::LogType type;
    };

    ConsoleCapture() : lines_(std::make_shared<Lines>()) {
        id_ = engine::LogStream::Instance().Subscribe(
            [lines = lines_](const std::string& text, const std::string& trace, engine::LogType type) {
                std::lock_guard lock(lines->mutex);
                lines->all.push_back({text, trace, type});
            });
    }
    ~ConsoleCapture() { engine::LogStream::Instance().Unsubscribe(id_); }
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    std::vector<Line> All() const {
        std::lock_guard lock(lines_->mutex);
        return lines_->all;
    }
    // Lines containing the text, optionally of one type only.
    std::vector<Line> Matching(std::string_view text,
                               std::optional<engine::LogType> type = std::nullopt) const {
        std::vector<Line> out;
        for (auto& l : All())
            if (l.text.find(text) != std::string::npos && (!type || l.type == *type)) out.push_back(l);
        return out;
    }
    std::size_t Count(std::string_view text, std::optional<engine::LogType> type = std::nullopt) const {
        return Matching(text, type).size();
    }
    void Clear() {
        std::lock_guard lock(lines_->mutex);
        lines_->all.clear();
    }

  private:
    struct Lines {
        std::mutex mutex;
        std::vector<Line> all;
    };
    std::shared_ptr<Lines> lines_;
    engine::LogStream::HandlerId id_ = 0;
};

}  // namespace zeb::test
