#pragma once
// One log record: the stamped text, the level tag and an optional track (a
// stack trace or other multi-line detail written after the record's line).
#include <optional>
#include <string>

namespace ZebFramework {

struct LogData {
    std::string Log;                   // "[HH:mm:ss.fff]" followed by the message text
    std::string Tag;                   // "DEBUG", "INFO", "WARN", "ERROR", "FATAL"
    std::optional<std::string> Track;  // absent: the record is one line

    // The text the console and the error interceptor see.
    std::string ToString() const { return Track ? Log + "\n" + *Track : Log; }
};

}  // namespace ZebFramework
