// Script exposure of the ScriptKit managers above the subsystems: timers,
// worker events, panels, sounds and the content version updates.
#include "managers/bind_managers.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "managers/PanelManager.h"
#include "managers/SoundManager.h"
#include "managers/ThreadManager.h"
#include "managers/TimerManager.h"
#include "managers/VersionUpdateManager.h"
#include "platform/lua/Binder.h"
#include "platform/lua/LuaFunction.h"

namespace ScriptKit {

using engine::lua::Binder;
using engine::lua::LuaFunction;
using ZebFramework::VersionUpdateManager;

namespace {

// A target that does not implement ITimerBehaviour can still be put in an entry, but each pass
// skips it and its tick stays 0. The count rises after TimerUpdate returns, so a target reading
// tick during its first update sees 0.
void BindTimers(Binder& b) {
    b.Class<TimerInfo>("ScriptKit", "TimerInfo", "One timer entry")
        .New<std::string, engine::Object*>("TimerInfo(className, target)")
        .Field("tick", &TimerInfo::tick, "Ticks delivered so far")
        .Field("stop", &TimerInfo::stop, "Whether the entry is paused")
        .Field("delete", &TimerInfo::deleted, "Whether the entry is marked for removal")
        .Field("className", &TimerInfo::className, "The entry's label");
    using T = TimerManager;
    // The manager's Start already schedules a pass every second. Setting Interval to 5 leaves that
    // running at one second; StartTimer(5) replaces it, sets Interval itself and ticks the entries
    // at once.
    b.Class<T, ::Manager>("ScriptKit", "TimerManager", "Timer entries at a fixed interval")
        .Method("StartTimer", &T::StartTimer, "Runs the pass now, then every value seconds")
        .Method("StopTimer", &T::StopTimer, "Stops ticking")
        .Method("AddTimerEvent", &T::AddTimerEvent, "Adds the entry unless it is listed already")
        .Method("RemoveTimerEvent", &T::RemoveTimerEvent, "Marks the entry; the next pass drops it")
        .Method("StopTimerEvent", &T::StopTimerEvent, "Pauses the entry")
        .Method("ResumeTimerEvent", &T::ResumeTimerEvent,
                "Clears the removal mark; a paused entry stays paused")
        .Property("Interval", &T::Interval, &T::SetInterval, "Seconds between ticks");
}

// The callback gets one table {evName = ..., evParam = ...} (evParam nil
// when the notification has no text body), on the main thread.
void BindThreadManager(Binder& b) {
    // The manager holds one callback, so each AddEvent replaces the function given before. A
    // download queued earlier then reports to the newest function, and scripts that mix events
    // should tell them apart by data.evName.
    b.Class<ThreadManager, ::Manager>("ScriptKit", "ThreadManager", "Worker events off the main thread")
        .Method(
            "AddEvent",
            [](ThreadManager& m, const std::string& key, std::optional<std::vector<std::string>> params,
               engine::lua::LuaFunction func) {
                ThreadEvent ev;
                ev.Key = key;
                // Parameters are stored as std::string, a form ParamText accepts: {url, file}
                // becomes evParams[0] and evParams[1], the order OnDownloadFile reads. An omitted
                // table gives an empty list; "UpdateDownload" then fails on the worker with a
                // logged error and the function is not called for it.
                for (auto& p : params.value_or(std::vector<std::string>{}))
                    ev.evParams.emplace_back(std::move(p));
                // The function is captured by value because it is called long after this binding
                // returns. The manager keeps it until another AddEvent replaces it or the manager
                // goes away.
                m.AddEvent(std::move(ev), [func](const NotiData& data) {
                    std::map<std::string, std::string> table{{"evName", data.evName}};
                    // The pointer form of any_cast gives null for an empty or non-text value
                    // instead of throwing. "UpdateExtract", for instance, answers with an empty
                    // parameter, so the script receives only evName = "UpdateDownload".
                    if (auto* text = std::any_cast<std::string>(&data.evParam))
                        table.emplace("evParam", *text);
                    func.Call(table);
                });
            },
            "AddEvent(key, {evParams...}, function(data)): queues a worker event; data.evName, data.evParam");
}

void BindPanelAndSound(Binder& b) {
    b.Class<PanelManager, ::Manager>("ScriptKit", "PanelManager", "Panels under the \"GuiCamera\" object")
        .Method("CreatePanel", &PanelManager::CreatePanel, "Creates nothing: there is no panel template")
        .Method("ClosePanel", &PanelManager::ClosePanel, "Destroys the child <name>Panel");
    // The two settings are applied differently. Play checks the effect setting itself, while
    // PlayBacksound obeys only its canPlay argument, so a script that wants to honour the music
    // setting passes CanPlayBackSound() there.
    b.Class<SoundManager, ::Manager>("ScriptKit", "SoundManager", "Clips by key; back sound and effects")
        .Method("LoadAudioClip", &SoundManager::LoadAudioClip, "(path): the clip, loaded once and then kept")
        .Method("CanPlayBackSound", &SoundManager::CanPlayBackSound,
                "Whether background music is on (setting ScriptKit_BackSound, default on)")
        .Method("PlayBacksound", &SoundManager::PlayBacksound,
                "(name, canPlay): loops that clip as background music, or stops it when canPlay is false")
        .Method("CanPlaySoundEffect", &SoundManager::CanPlaySoundEffect,
                "Whether sound effects are on (setting ScriptKit_SoundEffect, default on)")
        .Method("Play", &SoundManager::Play,
                "(clip, position): plays a sound effect at that point when effects are on")
        .Method("GetGameObject", &SoundManager::GetGameObject, "The object that carries the managers");
}

void BindVersionUpdateManager(Binder& b) {
    using V = VersionUpdateManager;
    // The version values are static and need no instance, while the three Async methods do, since
    // they start coroutines on it. The getters are wrapped in lambdas that return copies, so a
    // script's value does not depend on the cached string, which ForgetVersionValues can reset.
    b.Class<V>("ZebFramework", "VersionUpdateManager", "Content versions and catalog updates")
        .Static("PreInit", &V::PreInit,
                "Clears the cached catalogs when the package is newer than the update, and redirects content "
                "addresses")
        .Static("CleanCachedCatalog", &V::CleanCachedCatalog, "Deletes the downloaded catalogs")
        .StaticProperty(
            "BaseFrameVersion", [] { return V::BaseFrameVersion(); }, "The framework's own version")
        .StaticProperty(
            "BaseBundleVersion", [] { return V::BaseBundleVersion(); },
            "The content version the installed package was built with")
        .StaticProperty(
            "CachedBundleVersion", [] { return V::CachedBundleVersion(); },
            [](const std::string& v) { V::SetCachedBundleVersion(v); },
            "The content version updated to; setting it stores it")
        .StaticProperty(
            "CustomRemoteUrl", [] { return V::CustomRemoteUrl(); },
            [](const std::string& v) { V::SetCustomRemoteUrl(v); },
            "Base address that replaces the remote content addresses (empty: none); setting it stores it")
        .Method("CheckCatalogAsync", &V::CheckCatalogAsync, "(function(result)): 1 updated, 0 otherwise")
        .Method(
            "CheckDownloadSizeAsync",
            [](V& m, const std::string& key, LuaFunction onComplete) {
                // Unpacks the optional into a plain argument list: a 2048-byte download calls the
                // function with (1, 2048), a failure with (0) alone. The test is on presence, not
                // value, so a size of 0 still arrives as (1, 0).
                m.CheckDownloadSizeAsync(key, [onComplete](int result, std::optional<std::int64_t> bytes) {
                    if (bytes)
                        onComplete.Call(result, *bytes);
                    else
                        onComplete.Call(result);
                });
            },
            "(key, function(1, bytes) or function(0))")
        .Method("StartDownloadAsync", &V::StartDownloadAsync,
                "(key, function(result)[, function(percent, overall)])");
}

}  // namespace

// The helpers are local to this file, so a new one takes effect only when it is called from here.
void BindManagers(Binder& b) {
    BindPanelAndSound(b);
    BindTimers(b);
    BindThreadManager(b);
    BindVersionUpdateManager(b);
}

}  // namespace ScriptKit
