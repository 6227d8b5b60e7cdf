/*
 * Performs the entry sequence when the component starts: update preparation, crash reporting, then
 * a coroutine that waits for the content system and starts the application. Crash reporting is set
 * up before that coroutine, so failures in it can be reported.
 */
#include "startup/Main.h"

#include "core/Facade.h"
#include "managers/VersionUpdateManager.h"
#include "platform/catalog/ContentSystem.h"
#include "platform/core/Debug.h"
#include "platform/lua/Error.h"
#include "platform/services/CrashReporter.h"

namespace ScriptKit {

void Main::Start() {
    ZebFramework::VersionUpdateManager::PreInit();
    auto& reporter = engine::CrashReporter::Instance();
    reporter.ConfigDebugMode(false);
    reporter.Init(CrashReporterAppId);
    engine::Debug::Log("Crash reporter initialised for Android");
    reporter.EnableExceptionHandler();
    reporter.SetScriptTraceWriter(&engine::lua::WriteRunningTraceback);
    StartCoroutine(StartGame());
}

engine::Routine Main::StartGame() {
    auto init = engine::content::Initialize();
    // An operation that is already done is not awaited, so the coroutine goes on without
    // suspending.
    if (!init->isDone()) co_await init;
    engine::Debug::Log("Content system initialisation completed");
    AppFacade::Instance().StartUp();
}

}  // namespace ScriptKit
