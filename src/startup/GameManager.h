#pragma once
// The last manager: keeps the host object across scenes, initialises the
// resources, starts the Lua state and runs the script "Main".
#include <string>
#include <vector>

#include "core/Base.h"
#include "platform/core/Context.h"
#include "platform/core/Routine.h"

namespace ScriptKit {

// How the start of the scripts ended, for hosts that run content.
enum class StartUpOutcome {
    Pending,         // "Main" not run yet
    Started,         // "Main" ran to its end
    ScriptFailed,    // the bootstrap or "Main" raised an error (reported)
    ContentMissing,  // the content lacks Assets/Lua/vandu.lua or Main.lua (reported)
};

class GameManager : public Manager {
  public:
    // False until the main script has been started.
    // One per client context (platform/core/Context.h).
    static inline engine::ContextValue<bool, struct InitializeTag> initialize{false};
    static inline engine::ContextValue<StartUpOutcome, struct OutcomeTag> startUpOutcome{
        StartUpOutcome::Pending};
    std::vector<std::string> downloadFiles;

    void Awake() override { Init(); }
    void OnDestroy() override;

    void Init();
    void OnResourceInited();
    void OnInitialize();
    // Runs the update routine when the data folder is complete, else the
    // extraction from the shipped content into the data folder.
    void CheckExtractResource();

  private:
    engine::Routine OnUpdateResource();
    engine::Routine OnExtractResource();
    // The one line that says which start script the content lacks and what to do.
    static void ReportMissingScript(const std::string& name);
    // Copies shipped content (a path or jar URL) to a file, replacing it.
    bool CopyShipped(const std::string& from, const std::string& to);
};

}  // namespace ScriptKit
