/*
 * Decides where content catalogs and bundles are read from and runs the update steps that scripts
 * request. PreInit installs InternalIdTransformFunc as the location hook and drops cached catalogs
 * that the package has overtaken; from then on the hook rewrites ids from the cached version and
 * the custom address. Those values are static, read on first use and shared by all instances. The
 * update routines are coroutines that report through callbacks and release their content handles
 * when finished.
 */
#include "managers/VersionUpdateManager.h"

#include <regex>

#include "content/ContentVersion.h"
#include "core/TextFormat.h"
#include "platform/catalog/ContentSystem.h"
#include "platform/catalog/JsonTree.h"
#include "platform/core/Debug.h"
#include "platform/system/PlayerPrefs.h"
#include "script/FileUtils.h"

namespace ZebFramework {

namespace content = engine::content;
using engine::Debug;

namespace {

bool StartsWith(const std::string& s, std::string_view prefix) {
    return s.starts_with(prefix);
}
bool EndsWith(const std::string& s, std::string_view suffix) {
    return s.ends_with(suffix);
}

}  // namespace

std::string VersionUpdateManager::ReadBaseBundleVersion() {
    const std::string path = content::RuntimePath() + "/" + content::kSettingsFileName;
    std::string id;
    if (auto text = FileUtils::ReadAllText(path)) {
        if (auto doc = content::JsonValue::Parse(*text)) {
            const auto& locations = doc->Items("m_CatalogLocations");
            if (!locations.empty()) id = locations.front().StringOr("m_InternalId");
        }
    }
    std::smatch match;
    std::string version;
    if (std::regex_search(id, match, std::regex("/catalog_(.*)\\.hash"))) version = match[1].str();
    Debug::Log("BaseBundleVersion: " + id + " -> " + version);
    return version;
}

const std::string& VersionUpdateManager::BaseBundleVersion() {
    // An empty result is kept as well, so a failed read is not repeated until ForgetVersionValues.
    if (!m_BaseBundleVersion) m_BaseBundleVersion = ReadBaseBundleVersion();
    return *m_BaseBundleVersion;
}

const std::string& VersionUpdateManager::CachedBundleVersion() {
    // With nothing stored, the framework version stands in, so catalog names built from this value
    // still carry a version.
    if (!m_CachedBundleVersion)
        m_CachedBundleVersion = engine::PlayerPrefs::GetString(kCachedBundleVersionKey, m_BaseFrameVersion);
    return *m_CachedBundleVersion;
}

void VersionUpdateManager::SetCachedBundleVersion(const std::string& version) {
    // Memory and stored setting change together, so the location hook uses the new version from
    // its next call.
    m_CachedBundleVersion = version;
    engine::PlayerPrefs::SetString(kCachedBundleVersionKey, version);
}

const std::string& VersionUpdateManager::CustomRemoteUrl() {
    if (!m_CustomRemoteUrl) m_CustomRemoteUrl = engine::PlayerPrefs::GetString(kCustomRemoteUrlKey, "");
    return *m_CustomRemoteUrl;
}

void VersionUpdateManager::SetCustomRemoteUrl(const std::string& url) {
    m_CustomRemoteUrl = url;
    engine::PlayerPrefs::SetString(kCustomRemoteUrlKey, url);
}

void VersionUpdateManager::ForgetVersionValues() {
    m_BaseBundleVersion.reset();
    m_CachedBundleVersion.reset();
    m_CustomRemoteUrl.reset();
}

void VersionUpdateManager::PreInit() {
    // Installed ahead of the early returns below, so redirection works even when there is no
    // update or the versions cannot be compared.
    content::SetInternalIdTransform(&VersionUpdateManager::InternalIdTransformFunc);
    // Read directly with an empty default, because CachedBundleVersion() would answer with
    // m_BaseFrameVersion and hide that no update has been stored.
    const std::string cached = engine::PlayerPrefs::GetString(kCachedBundleVersionKey, "");
    if (cached.empty()) return;  // nothing has been updated yet
    auto base = ContentVersion::Parse(BaseBundleVersion());
    auto updated = ContentVersion::Parse(cached);
    if (!base || !updated) {
        // An unreadable version must not stop the start-up: the cache stays.
        Debug::LogWarning("Content versions not comparable (package \"" + BaseBundleVersion() +
                          "\", cached \"" + cached + "\"); the catalog cache is kept");
        return;
    }
    // Equal versions keep the cache; the package must be strictly newer for it to be removed.
    if (*base > *updated) {
        Debug::Log("检测到底包版本不低于当前版本，需要清理版本catalog缓存");
        CleanCachedCatalog();
    }
}

void VersionUpdateManager::CleanCachedCatalog() {
    const std::string folder = content::CatalogCacheFolder();
    if (FileUtils::IsDirectoryExists(folder)) FileUtils::RemoveDirectory(folder, true);
}

std::string VersionUpdateManager::InternalIdTransformFunc(const content::ResourceLocation& location) {
    if (location.IsAssetBundle()) return TransformBundle(location);
    // Without a custom address catalog ids pass through unchanged, including the local hash names.
    if (location.internalId.find("/catalog") != std::string::npos && !CustomRemoteUrl().empty())
        return TransformCatalog(location.internalId);
    return location.internalId;
}

std::string VersionUpdateManager::TransformBundle(const content::ResourceLocation& location) {
    const std::string shipped =
        TextFormat::Format("{0}/Android/{1}", {content::RuntimePath(), location.primaryKey});
    // A bundle shipped in the package wins over any remote address, so it is not downloaded. This
    // check comes first and applies with or without a custom address.
    if (FileUtils::IsFileExists(shipped)) return shipped;
    const std::string& id = location.internalId;
    if (CustomRemoteUrl().empty() || !StartsWith(id, "http://")) return id;
    // Address and key are joined with nothing between them, so CustomRemoteUrl has to end with its
    // own slash.
    std::string redirected = TextFormat::Format("{0}{1}", {CustomRemoteUrl(), location.primaryKey});
    Debug::Log(TextFormat::Format("bundle更新地址重定向: {0}->{1}", {id, redirected}));
    return redirected;
}

std::string VersionUpdateManager::TransformCatalog(const std::string& id) {
    if (StartsWith(id, "http://")) {
        Debug::Log(TextFormat::Format("catalog地址重定向: {0}, trans to {1}catalog_{2}.xx",
                                      {id, CustomRemoteUrl(), CachedBundleVersion()}));
        if (EndsWith(id, ".json"))
            return TextFormat::Format("{0}catalog_{1}.json", {CustomRemoteUrl(), CachedBundleVersion()});
        if (EndsWith(id, ".hash"))
            return TextFormat::Format("{0}catalog_{1}.hash", {CustomRemoteUrl(), CachedBundleVersion()});
        return id;
    }
    // Only local ids name the cached hash; https ids are never rewritten.
    if (EndsWith(id, ".hash") && !StartsWith(id, "https://")) {
        std::string local =
            std::regex_replace(id, std::regex("/catalog_.*\\.hash"),
                               TextFormat::Format("/catalog_{0}.hash", {CachedBundleVersion()}),
                               std::regex_constants::format_first_only);
        Debug::Log(TextFormat::Format("本地缓存catalog文件名重定向: {0}->{1}", {id, local}));
        return local;
    }
    return id;
}

void VersionUpdateManager::CheckCatalogAsync(CompleteFunc onComplete) {
    StartCoroutine(CheckCatalog(std::move(onComplete)));
}

void VersionUpdateManager::CheckDownloadSizeAsync(const std::string& key, SizeCompleteFunc onComplete) {
    StartCoroutine(CheckDownloadSize(key, std::move(onComplete)));
}

void VersionUpdateManager::StartDownloadAsync(const std::string& key, CompleteFunc onComplete,
                                              PercentFunc onPercent) {
    StartCoroutine(StartDownload(key, std::move(onComplete), std::move(onPercent)));
}

engine::Routine VersionUpdateManager::CheckCatalog(CompleteFunc onComplete) {
    auto check = content::CheckForCatalogUpdates();
    co_await check;
    // Capturing by reference works because onComplete is a by-value parameter and lives in the
    // coroutine frame, as this lambda does.
    auto complete = [&onComplete](OperateResult r) {
        if (onComplete) onComplete(static_cast<int>(r));
    };
    if (!check->Succeeded()) {
        // The fixed line, with the reason (the transfer error) after it; a
        // warning, so a quiet console still shows why nothing was updated.
        Debug::LogWarning("catalog更新检查失败: " + check->error());
        complete(OperateResult::Fail);
    } else if (!check->Result().empty()) {
        for (const std::string& id : check->Result()) Debug::Log("Check catalog result: " + id);
        Debug::Log("UpdateCatalogs start ");
        auto update = content::UpdateCatalogs(check->Result());
        co_await update;
        if (update->Succeeded()) {
            Debug::Log(std::string("Catalog更新完成: ") + content::StatusName(update->status()));
            complete(OperateResult::Succ);
        } else {
            Debug::LogWarning("Catalog更新失败: " + update->error());
            complete(OperateResult::Fail);
        }
        content::Release(update);
    } else {
        Debug::Log("未检测到catalog的更新");
        // Having nothing to update also reports 0, so the result alone does not tell it from a
        // failure; 1 means that catalogs were updated.
        complete(OperateResult::Fail);
    }
    onComplete = nullptr;
    // Released last, since the list of catalogs passed to UpdateCatalogs and the error text are
    // read from this handle.
    content::Release(check);
}

// The key is taken by value so that the coroutine owns it; a reference to the caller's string
// could dangle once the routine is suspended.
engine::Routine VersionUpdateManager::CheckDownloadSize(std::string key, SizeCompleteFunc onComplete) {
    auto size = content::GetDownloadSizeAsync(key);
    co_await size;
    // A failure passes no size, which keeps it distinct from a successful answer of 0 bytes, where
    // nothing needs downloading.
    if (onComplete) {
        if (size->Succeeded())
            onComplete(static_cast<int>(OperateResult::Succ), size->Result());
        else
            onComplete(static_cast<int>(OperateResult::Fail), std::nullopt);
    }
    onComplete = nullptr;
    content::Release(size);
}

engine::Routine VersionUpdateManager::StartDownload(std::string key, CompleteFunc onComplete,
                                                    PercentFunc onPercent) {
    auto download = content::DownloadDependenciesAsync(key);
    // Polled once per frame instead of awaited, so that progress can be reported while the
    // download runs.
    while (true) {
        // Completion is tested before progress, so a download that is already done calls
        // onComplete without any onPercent call. Callers should not wait for a final percentage of
        // 1.
        if (download->isDone()) {
            OperateResult result = OperateResult::Succ;
            if (!download->Succeeded()) {
                result = OperateResult::Fail;
                Debug::LogWarning("下载失败" + download->error());
            }
            // Runs before the release and in the same frame that completion is seen; either
            // callback may be empty.
            if (onComplete) onComplete(static_cast<int>(result));
            content::Release(download);
            onPercent = nullptr;
            onComplete = nullptr;
            co_return;
        }
        if (onPercent) onPercent(download->downloadStatus().Percent(), download->progress());
        co_await engine::NextFrame{};
    }
}

}  // namespace ZebFramework
