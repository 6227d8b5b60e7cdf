/*
 * Finds, fetches and installs a newer content catalog. Network and staging work runs on the work
 * queue, and its outcome is posted to the main thread, which changes the runtime's state. An
 * update is first staged beside the catalog in use, then committed: a journal is written, the
 * staged files are moved into place and the journal is removed. A commit that was cut short can
 * therefore be completed later by FinishCatalogCommit. UseCommittedCatalog comes last and switches
 * the runtime to the new catalog.
 */
#include "platform/catalog/CatalogUpdates.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/catalog/AssetLoader.h"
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
    // Whitespace is dropped wherever it stands and letters are lowered, so 64 digits and a newline
    // give 64 characters that compare as text. A file that also holds a file name after the hash
    // is refused.
    for (char c : *text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            hash += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (hash.size() != 64 || hash.find_first_not_of("0123456789abcdef") != std::string::npos) {
        why = id + ": not a catalog hash";
        return std::nullopt;
    }
    return hash;
}

// An empty text means the caller may go on. Folder mode passes too, and both callers then succeed
// at once without touching the network.
std::string ReadyProblem() {
    ContentRuntime& runtime = ContentRuntime::Instance();
    if (runtime.mode() == ContentMode::Failed)
        return "the content system is not initialised: " + runtime.initError();
    if (runtime.mode() == ContentMode::Built && !runtime.settings().Find(kRemoteHashKey))
        return "the settings name no remote catalog hash";
    return {};
}

// Carries by value what the background step needs, so RunUpdate reads no runtime state off the
// main thread.
struct UpdateJob {
    std::string hashId, catalogId, cacheFolder;
    std::string checkedHash;  // from the check just before; empty: fetch the hash
};

// A null catalog marks failure, and error is read only then.
struct UpdateOutcome {
    std::shared_ptr<const ContentCatalog> catalog;
    std::string hash, name;
    std::string error;
};

// While this file exists in the catalog folder, a commit has begun and not finished. Its text is
// the name of the catalog being moved.
constexpr const char* kJournalName = "commit.journal";

// The staged catalog, when both files are there and agree with the hash.
std::optional<std::string> ReadStaged(const std::string& jsonPath, const std::string& hashPath,
                                      const std::string& hash) {
    auto json = ReadWholeFile(jsonPath);
    auto stagedHash = ReadWholeFile(hashPath);
    // substr drops the newline that RunUpdate writes after the hash. The json is hashed again, so
    // a damaged staged copy counts as absent and is downloaded anew.
    if (!json || !stagedHash || stagedHash->substr(0, 64) != hash || Sha256::Of(*json) != hash)
        return std::nullopt;
    return json;
}

// Background: fetch (or take the staged copy), check, parse, then stage
// json and hash.
UpdateOutcome RunUpdate(const UpdateJob& job) {
    UpdateOutcome out;
    std::string hash = job.checkedHash;
    if (hash.empty()) {
        auto fetched = FetchHash(job.hashId, out.error);
        if (!fetched) return out;
        hash = *fetched;
    }
    // The last part of the id names the files on disk: "base/catalog_1.0.17.json" gives the name
    // "catalog_1.0.17", 5 being the length of ".json". An id that ends in a query text fails the
    // check.
    const std::string fileName = std::filesystem::path(job.catalogId).filename().string();
    if (!fileName.ends_with(".json") || !IsPlainFileName(fileName)) {
        out.error = job.catalogId + ": not a catalog file name";
        return out;
    }
    out.name = fileName.substr(0, fileName.size() - 5);
    const std::string staged = StagedCatalogFolder(job.cacheFolder) + "/" + out.name;
    std::optional<std::string> json = ReadStaged(staged + ".json", staged + ".hash", hash);
    const bool alreadyStaged = json.has_value();
    if (!json) {
        json = FetchText(job.catalogId, &out.error, kMaxCatalogBytes);
        if (!json) return out;
        const std::string actual = Sha256::Of(*json);
        // The hash a check remembered may be stale by now (the server has
        // moved on since): the server's current hash decides, fetched once.
        if (actual != hash && !job.checkedHash.empty()) {
            auto fetched = FetchHash(job.hashId, out.error);
            if (!fetched) return out;
            hash = *fetched;
        }
        // Compares again because hash may have been replaced just above. A hash fetched in this
        // run gets no second try.
        if (actual != hash) {
            out.error = job.catalogId + ": SHA-256 does not match the catalog hash";
            return out;
        }
    }
    // Parsed before staging, so a download that matches its hash but is no valid catalog is not
    // written to disk.
    auto catalog = ContentCatalog::Parse(*json, &out.error);
    if (!catalog) {
        out.error = job.catalogId + ": " + out.error;
        return out;
    }
    if (!alreadyStaged) {
        // The json first: a staged json without its hash is fetched again.
        if (!WriteFileAtomic(staged + ".json", *json, &out.error)) return out;
        ReportUpdateStep("catalog staged json");
        if (!WriteFileAtomic(staged + ".hash", hash + "\n", &out.error)) return out;
        ReportUpdateStep("catalog staged hash");
    }
    // Shared and const, so the outcome can be copied into the main-thread task without copying the
    // catalog.
    out.catalog = std::make_shared<const ContentCatalog>(std::move(*catalog));
    out.hash = hash;
    return out;
}

// Main thread: whether every bundle of the catalog is shipped or cached.
bool NeedsNoDownload(const ContentCatalog& catalog) {
    // An empty url means the bundle needs no download. One bundle with a url is enough for false;
    // a catalog without bundles gives true.
    for (const auto& [name, record] : catalog.bundles)
        if (!AssetLoader::Instance().ResolveBundle(record).url.empty()) return false;
    return true;
}

}  // namespace

// Fetches the remote hash and compares it with that of the catalog in use. Success without a
// result means nothing is new; otherwise the result holds the main catalog id. The fetched hash is
// remembered, so a following UpdateCatalogs can start from it.
std::shared_ptr<CatalogsOperation> CheckForCatalogUpdates() {
    auto op = std::make_shared<CatalogsOperation>("check for catalog updates");
    ContentRuntime::Instance().WhenReady([op] {
        if (std::string why = ReadyProblem(); !why.empty()) return op->Fail(why);
        ContentRuntime& runtime = ContentRuntime::Instance();
        if (runtime.mode() == ContentMode::Folder) return op->Succeed();  // a plain folder has no catalog
        runtime.SetCheckedRemoteHash({});  // a failed check leaves no older hash behind
        WorkQueue::Instance().Submit(
            [op, id = CatalogId(kRemoteHashKey), current = runtime.catalogHash()] {
                std::string why;
                auto remote = FetchHash(id, why);
                WorkQueue::Instance().PostToMain([op, remote, current, why] {
                    if (!remote) return op->Fail(why);
                    ContentRuntime::Instance().SetCheckedRemoteHash(*remote);
                    if (*remote != current) op->SetResult({kMainCatalogId});
                    op->Succeed();
                });
            },
            0, Lane::Network);
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

// Fetches and stages the remote catalog, and commits it at once when no bundle has to be
// downloaded. Ids other than the main one are refused, while an empty list still updates the one
// catalog.
std::shared_ptr<CatalogsOperation> UpdateCatalogs(std::vector<std::string> catalogIds) {
    auto op = std::make_shared<CatalogsOperation>("update catalogs");
    ContentRuntime::Instance().WhenReady([op, catalogIds] {
        if (std::string why = ReadyProblem(); !why.empty()) return op->Fail(why);
        for (auto& id : catalogIds)
            if (id != kMainCatalogId) return op->Fail("unknown catalog \"" + id + "\"");
        ContentRuntime& runtime = ContentRuntime::Instance();
        if (runtime.mode() == ContentMode::Folder) return op->Succeed();
        // When no check has left a hash, checkedHash is empty and RunUpdate fetches it first.
        UpdateJob job{CatalogId(kRemoteHashKey), CatalogId(kRemoteCatalogKey), CatalogCacheFolder(),
                      runtime.TakeCheckedRemoteHash()};
        WorkQueue::Instance().Submit(
            [op, job] {
                UpdateOutcome out = RunUpdate(job);
                WorkQueue::Instance().PostToMain([op, out, folder = job.cacheFolder] {
                    if (!out.catalog) return op->Fail(out.error);
                    ContentRuntime& runtime = ContentRuntime::Instance();
                    op->SetResult({kMainCatalogId});
                    if (out.hash == runtime.catalogHash()) {
                        runtime.DropStaged();  // already in use
                        return op->Succeed();
                    }
                    // Must come before UseCommittedCatalog, which takes the catalog from the
                    // runtime's staged slot.
                    runtime.Stage({out.catalog, out.hash, out.name});
                    // Nothing to wait for: every bundle is already here.
                    if (NeedsNoDownload(*out.catalog)) {
                        std::string why;
                        if (!CommitStagedCatalog(folder, BundleCacheFolder(), out.name, &why))
                            return op->Fail(why);
                        UseCommittedCatalog(out.hash);
                    }
                    op->Succeed();
                });
            },
            0, Lane::Network);
    });
    WorkQueue::Instance().PumpWhilePending(op);
    return op;
}

std::string StagedCatalogFolder(const std::string& catalogFolder) {
    return catalogFolder + "/staged";
}

// Writes the journal before any file moves, so a stop at any later point leaves a record of what
// to finish. The name is checked with its extension because it becomes part of paths.
bool CommitStagedCatalog(const std::string& catalogFolder, const std::string& bundleFolder,
                         const std::string& name, std::string* error) {
    if (!IsPlainFileName(name + ".json")) {
        if (error) *error = "\"" + name + "\" is not a catalog name";
        return false;
    }
    if (!WriteFileAtomic(catalogFolder + "/" + kJournalName, name + "\n", error)) return false;
    ReportUpdateStep("commit journal");
    return FinishCatalogCommit(catalogFolder, bundleFolder, error);
}

bool FinishCatalogCommit(const std::string& catalogFolder, const std::string& bundleFolder,
                         std::string* error) {
    namespace fs = std::filesystem;
    const std::string journal = catalogFolder + "/" + kJournalName;
    auto text = ReadWholeFile(journal);
    // No journal means no commit is pending, so a call without one is harmless and succeeds.
    if (!text) return true;
    std::string name = *text;
    while (!name.empty() && std::isspace(static_cast<unsigned char>(name.back()))) name.pop_back();
    std::error_code ec;
    if (!IsPlainFileName(name + ".json")) {
        // A journal that names no usable catalog is removed, or each later call would fail on it
        // again.
        fs::remove(journal, ec);
        if (error) *error = journal + " names no catalog";
        return false;
    }
    // The json first: a cached json without its matching hash is not used.
    for (const char* ext : {".json", ".hash"}) {
        const std::string from = StagedCatalogFolder(catalogFolder) + "/" + name + ext;
        // If the earlier run stopped after moving the json, this run skips it and moves only the
        // hash.
        if (!fs::exists(from, ec)) continue;  // moved before the cut
        fs::rename(from, catalogFolder + "/" + name + ext, ec);
        // The journal stays in place here, so a later call can try the remaining moves again.
        if (ec) {
            if (error) *error = "cannot move " + from + " into place: " + ec.message();
            return false;
        }
        ReportUpdateStep(std::string_view(ext) == ".json" ? "commit json" : "commit hash");
    }
    // Removed only after the moves: without it, a stop between them could not be completed.
    fs::remove(journal, ec);
    if (ec) {
        if (error) *error = "cannot remove " + journal + ": " + ec.message();
        return false;
    }
    // Partial downloads of bundles the new catalog no longer names would
    // never be resumed: they go. Those it names stay for their download.
    std::string why;
    // The catalog is read back from disk, since a resumed commit has none in memory. If it cannot
    // be read or parsed, partial downloads stay and the commit still counts as done.
    if (auto json = ReadWholeFile(catalogFolder + "/" + name + ".json"))
        if (auto committed = ContentCatalog::Parse(*json, &why))
            RemovePartialDownloads(
                bundleFolder, [&](const std::string& bundle) { return committed->bundles.contains(bundle); });
    ReportUpdateStep("commit done");
    return true;
}

void UseCommittedCatalog(const std::string& hash) {
    ContentRuntime& runtime = ContentRuntime::Instance();
    // Another catalog may have been staged since, or none may be left; the one in use then stays.
    if (runtime.staged().hash != hash) return;
    // Installed before DropStaged, which gives up the staged slot this line reads from.
    runtime.InstallCatalog(runtime.staged().catalog, hash);
    runtime.DropStaged();
}

}  // namespace engine::content
