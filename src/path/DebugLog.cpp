/*
 * Holds the one sink in a function-local static, so it is constructed even when first used during
 * static initialisation.
 */
#include "path/DebugLog.h"

#include <cstdio>
#include <utility>

namespace Pathwright {

namespace {

DebugLog::Sink& CurrentSink() {
    static DebugLog::Sink sink;
    return sink;
}

}  // namespace

void DebugLog::SetSink(Sink sink) {
    CurrentSink() = std::move(sink);
}

void DebugLog::Write(std::string_view message) {
    const Sink& sink = CurrentSink();
    if (sink) {
        sink(message);
        return;
    }
    // A string_view need not end in a null, so the precision bounds the read.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace Pathwright
