#pragma once
// Content version rules and catalog update: which content version the
// package carries and which one the client updated to, dropping stale
// cached catalogs at start, redirecting catalog and bundle locations (the
// location hook), and the three update routines scripts call.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/Base.h"
#include "platform/catalog/Location.h"
#include "platform/core/Routine.h"

namespace ZebFramework {

// The values handed to the completion functions.
enum class OperateResult : std::int32_t { Fail = 0, Succ = 1 };

class VersionUpdateManager : public ZebManager {
  public:
    // onComplete(result): 1 or 0.
    using CompleteFunc = std::function<void(int result)>;
    // onComplete(1, bytes) on success; onComplete(0, nothing) on failure.
    using SizeCompleteFunc = std::function<void(int result, std::optional<std::int64_t> bytes)>;
    // onPercent(download percentage, overall completion), both 0 to 1.
    using PercentFunc = std::function<void(float percent, float overall)>;

    static constexpr const char* m_BaseFrameVersion = "1.0.17.0";
    static constexpr const char* kCachedBundleVersionKey = "CachedBundleVersion";
    static constexpr const char* kCustomRemoteUrlKey = "CustomRemoteUrl";

    static std::string BaseFrameVersion() { return m_BaseFrameVersion; }
    // Read once, from the content runtime folder's settings.json.
    static const std::string& BaseBundleVersion();
    static const std::string& CachedBundleVersion();
    static void SetCachedBundleVersion(const std::string& version);
    static const std::string& CustomRemoteUrl();
    static void SetCustomRemoteUrl(const std::string& url);

    // First thing at start: installs the location hook and drops the cached
    // catalogs when the package's content is newer than the cached version.
    static void PreInit();
    // Removes the content system's catalog cache folder.
    static void CleanCachedCatalog();
    // The location hook.
    static std::string InternalIdTransformFunc(const engine::content::ResourceLocation& location);

    void CheckCatalogAsync(CompleteFunc onComplete);
    void CheckDownloadSizeAsync(const std::string& key, SizeCompleteFunc onComplete);
    void StartDownloadAsync(const std::string& key, CompleteFunc onComplete, PercentFunc onPercent);

    // Forgets the four values read so far, as a restart would (tests).
    static void ForgetVersionValues();

  private:
    static std::string ReadBaseBundleVersion();
    static std::string TransformBundle(const engine::content::ResourceLocation& location);
    static std::string TransformCatalog(const std::string& id);
    engine::Routine CheckCatalog(CompleteFunc onComplete);
    engine::Routine CheckDownloadSize(std::string key, SizeCompleteFunc onComplete);
    engine::Routine StartDownload(std::string key, CompleteFunc onComplete, PercentFunc onPercent);

    static inline std::optional<std::string> m_BaseBundleVersion;
    static inline std::optional<std::string> m_CachedBundleVersion;
    static inline std::optional<std::string> m_CustomRemoteUrl;
};

}  // namespace ZebFramework
