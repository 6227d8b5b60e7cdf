#pragma once
// The entry component: prepares the content and the crash reporter, waits
// for the content system, then starts the application.
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Routine.h"

namespace ScriptKit {

class Main : public engine::Behaviour {
  public:
    // The crash reporter's application identifier (10 hexadecimal digits).
    static inline std::string CrashReporterAppId = "5a3c9e1f07";

    void Start() override;

  private:
    engine::Routine StartGame();
};

}  // namespace ScriptKit
