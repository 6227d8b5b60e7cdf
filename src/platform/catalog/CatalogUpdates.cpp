#include "platform/catalog/CatalogUpdates.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/catalog/Catalog.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/catalog/ContentRuntime.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/FileIo.h"
#include "platform/catalog/Sha256.h"
#include "platform/catalog/WorkQueue.h"

namespace engine::content {

namespace {

constexpr std::size_t kMaxCatalogBytes = 64u << 20;

// The hook's answer for a catalog location of the settings, or empty.
std::string CatalogId(const char* key) {
    const CatalogLocationRecord* record = ContentRuntime::Instance().settings().Find(key);
    return record ? TransformInternalId(record->ToLocation()) : std::string();
}

// A fetched hash file: 64 hex digits, whitespace around them ignored.
std::optional<std::string> FetchHash(const std::string& id, std::string& why) {
    auto text = FetchText(id, &why, 4096);
    if (!text) return std::nullopt;
    std::string hash;
    for (char c : *text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            hash += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (hash.size() != 64 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        why = id + ": not a catalog hash";
        return std::nullopt;
    }
    return hash;
}

std::string ReadyProblem() {
    ContentRuntime& runtime = ContentRuntime::Instance();
    if (runtime.mode() == ContentMode::Failed)
        return "the content system is not initialised: " + runtime.initError();
    if (runtime.mode() == ContentMode::Built && !runtime.settings().Find(kRemoteHashKey))
        return "the settings name no remote catalog hash";
    return {};
}

struct UpdateJob {
    std::string hashId, catalogId, cacheFolder;
};

struct UpdateOutcome {
    std::shared_ptr<const ContentCatalog> catalog;
    std::string hash;
    std::string error;
};

// Background: fetch, check, parse, then write json and hash into the cache.
UpdateOutcome RunUpdate(const UpdateJob& job) {
    UpdateOutcome out;
    // The hash is fetched again: the remote may have moved on since the check.
    auto fetched = FetchHash(job.hashId, out.error);
    if (!fetched) return out;
    const std::string hash = *fetched;
    const std::string fileName = std::filesystem::path(job.catalogId).filename().string();
    if (!fileName.ends_with(".json") || !IsPlainFileName(fileName)) {
        out.error = job.catalogId + ": not a catalog file name";
        return out;
    }
    auto json = FetchText(job.catalogId, &out.error, kMaxCatalogBytes);
    if (!json) return out;
    if (Sha256::Of(*json) != hash) {
        out.error = job.catalogId + ": SHA-256 does not match the catalog hash";
        return out;
    }
    auto catalog = ContentCatalog::Parse(*json, &out.error);
    if (!catalog) {
        out.error = job.catalogId + ": " + out.error;
        return out;
    }
    const std::string jsonPath = job.cacheFolder + "/" + fileName;
    const std::string hashPath = jsonPath.substr(0, jsonPath.size() - 5) + ".hash";
    // The json first: a cache with the json but not its hash is never used.
    if (!WriteFileAtomic(jsonPath, *json, &out.error)) return out;
    if (!WriteFileAtomic(hashPath, hash + "\n", &out.error)) {
        std::error_code ec;
        std::filesystem::remove(jsonPath, ec);
        return out;
    }
    out.catalog = std::make_shared<const ContentCatalog>(std::move(*catalog));
    out.hash = hash;
    return out;
}

}  // namespace

std::shared_ptr<CatalogsOperation> CheckForCatalogUpdates() {
    auto op = std::make_shared<CatalogsOperation>("check for catalog updates");
    ContentRuntime::Instance().WhenReady([op] {
        if (std::string why = ReadyProblem(); !why.empty()) return op->Fail(why);
        ContentRuntime& runtime = ContentRuntime::Instance();
        if (runtime.mode() == ContentMode::Folder) return op->Succeed();  // a plain folder has no catalog
        WorkQueue::Instance().Submit(
            [op, id = CatalogId(kRemoteHashKey), current = runtime.catalogHash()] {
                std::string why;
                auto remote = FetchHash(id, why);
                WorkQueue::Instance().PostToMain([op, remote, current, why] {
                    if (!remote) return op->Fail(why);
                    if (*remote != current) op->SetResult({kMainCatalogId});
                    op->Succeed();
                });
            },
            0, Lane::Network);
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

std::shared_ptr<CatalogsOperation> UpdateCatalogs(std::vector<std::string> catalogIds) {
    auto op = std::make_shared<CatalogsOperation>("update catalogs");
    ContentRuntime::Instance().WhenReady([op, catalogIds] {
        if (std::string why = ReadyProblem(); !why.empty()) return op->Fail(why);
        for (auto& id : catalogIds)
            if (id != kMainCatalogId) return op->Fail("unknown catalog \"" + id + "\"");
        ContentRuntime& runtime = ContentRuntime::Instance();
        if (runtime.mode() == ContentMode::Folder) return op->Succeed();
        UpdateJob job{CatalogId(kRemoteHashKey), CatalogId(kRemoteCatalogKey), CatalogCacheFolder()};
        WorkQueue::Instance().Submit(
            [op, job] {
                UpdateOutcome out = RunUpdate(job);
                WorkQueue::Instance().PostToMain([op, out] {
                    if (!out.catalog) return op->Fail(out.error);
                    ContentRuntime::Instance().InstallCatalog(out.catalog, out.hash);
                    op->SetResult({kMainCatalogId});
                    op->Succeed();
                });
            },
            0, Lane::Network);
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

}  // namespace engine::content
