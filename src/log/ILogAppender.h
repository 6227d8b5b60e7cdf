#pragma once
// Where the log facade hands its records for the file. Called from any thread.
#include "log/LogData.h"

namespace ZebFramework {

class ILogAppender {
  public:
    virtual ~ILogAppender() = default;
    virtual void Log(LogData logData) = 0;
};

}  // namespace ZebFramework
