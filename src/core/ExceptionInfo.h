#pragma once
// The record of an exception chain as the log writes it. C++ exceptions have
// no stack trace, data entries or inner exception of their own, so the chain
// is read into this record: the message from what(), the stack trace from
// exception types that carry one (script errors carry their Lua traceback),
// and the inner exception from std::nested_exception (std::throw_with_nested).
// Native code that wants data entries builds or extends the record itself.
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ZebFramework {

struct ExceptionInfo {
    std::string message;
    std::string stackTrace;                                 // empty when unknown
    std::vector<std::pair<std::string, std::string>> data;  // in insertion order
    std::shared_ptr<const ExceptionInfo> inner;

    ExceptionInfo() = default;
    explicit ExceptionInfo(std::string message, std::string stackTrace = {})
        : message(std::move(message)), stackTrace(std::move(stackTrace)) {}
    // Reads the chain of a caught exception (nested exceptions become inner).
    ExceptionInfo(const std::exception& e);      // NOLINT: converts like a caught exception
    ExceptionInfo(const std::exception_ptr& e);  // NOLINT

    ExceptionInfo& WithData(std::string key, std::string value) {
        data.emplace_back(std::move(key), std::move(value));
        return *this;
    }
    ExceptionInfo& WithInner(ExceptionInfo innerInfo) {
        inner = std::make_shared<const ExceptionInfo>(std::move(innerInfo));
        return *this;
    }
};

// The chain as the log writes it: "#1: message\ntrace", its data entries,
// then each inner exception numbered on, after a blank line.
std::string ExceptionChainText(const ExceptionInfo& exception, const std::string& lastStackTrace = {},
                               int exCount = 1);

}  // namespace ZebFramework
