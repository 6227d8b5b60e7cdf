#pragma once
// The TCP client's connection state, as scripts see it.
#include <cstdint>

namespace ZebFramework {

enum class ESocketState : std::int32_t {
    GOSS_None = 0,           // idle: new, after a requested close, after a loss was reported
    GOSS_Connecting = 1,     // connect issued, not completed
    GOSS_Connected = 2,      // replies are received and delivered
    GOSS_Closed = 3,         // failed or lost; reported at the next tick
    GOSS_RequstConnect = 4,  // for scripts only; the client treats it like GOSS_None
};

}  // namespace ZebFramework
