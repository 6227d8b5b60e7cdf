/*
 * Finds which bundles of a key still have to come from the network and reports their size or
 * fetches them. Both entry points go through WhenResolved, which waits for the content, resolves
 * the key and passes on the bundles to fetch; a download with something to fetch then runs
 * FetchAll on the network lane, which posts the outcome back to the main thread. When a catalog
 * update is staged, a successful download also commits it and puts it in use.
 */
#include "platform/catalog/DependencyDownload.h"

#include "platform/catalog/AssetLoader.h"
#include "platform/catalog/CatalogUpdates.h"
#include "platform/catalog/ContentPaths.h"
#include "platform/catalog/ContentRuntime.h"
#include "platform/catalog/Download.h"
#include "platform/catalog/DownloadProgress.h"
#include "platform/catalog/WorkQueue.h"

namespace engine::content {

namespace {

// A bundle with an empty url needs no fetch; the others keep their order.
std::vector<BundleSource> ToFetch(const EntrySource& source) {
    std::vector<BundleSource> out;
    for (const BundleSource& b : source.bundles)
        if (!b.url.empty()) out.push_back(b);
    return out;
}

// The staged update the download step completes: its name and hash.
struct StagedUpdate {
    // Copied on the main thread, so the worker need not read the staged state of ContentRuntime.
    // An empty name means that no update is staged.
    std::string name, hash, catalogFolder, bundleFolder;
};

// Background: fetches each bundle, advancing the operation's counters; then
// commits the staged update whose bundles these are.
void FetchAll(const std::shared_ptr<DownloadOperation>& op, const std::vector<BundleSource>& todo,
              std::size_t ready, std::size_t all, const std::string& key, std::int64_t bytes,
              const StagedUpdate& staged) {
    std::string failure;
    DownloadBatch batch("bundles of \"" + key + "\"", todo.size(), bytes);
    for (std::size_t i = 0; i < todo.size() && failure.empty(); ++i) {
        std::int64_t got = 0;
        // Keeps the division below from dividing by a size of 0.
        const double size = static_cast<double>(todo[i].size > 0 ? todo[i].size : 1);
        DownloadResult r = FetchBundle(todo[i], [&](std::int64_t n) {
            got += n;
            op->AddDownloaded(n);
            // Each bundle weighs the same whatever its size. With 4 bundles, 1 of them ready, half
            // of the second fetch gives (1 + 1 + 0.5) / 4 = 0.625.
            op->SetProgress(
                static_cast<float>((static_cast<double>(ready + i) + got / size) / static_cast<double>(all)));
            batch.AddBytes(n);
        });
        if (!r.ok) {
            failure = r.error;
        } else {
            batch.FileDone();
            ReportUpdateStep("bundle done");
        }
    }
    batch.Finish(failure);
    std::string why;
    // The commit waits until all bundles have arrived, so after a failed fetch the staged update
    // is not put in use.
    if (failure.empty() && !staged.name.empty() &&
        !CommitStagedCatalog(staged.catalogFolder, staged.bundleFolder, staged.name, &why))
        failure = "cannot put the updated catalog in use: " + why;
    // The catalog in use changes on the main thread and before Succeed, so whoever waits for the
    // operation finds the new catalog active.
    WorkQueue::Instance().PostToMain([op, failure, staged] {
        if (!failure.empty()) return op->Fail(failure);
        if (!staged.name.empty()) UseCommittedCatalog(staged.hash);
        op->Succeed();
    });
}

// Runs then(source, bytes to fetch) once the content is ready, or fails op
// with the reason the key resolves to nothing.
// Keys resolve against the staged update when there is one: the download
// step fetches what the update needs.
template <class Op, class Then>
void WhenResolved(const std::shared_ptr<Op>& op, const std::string& key, Then then) {
    ContentRuntime::Instance().WhenReady([op, key, then] {
        std::string why;
        auto catalog = ContentRuntime::Instance().downloadCatalog();
        auto source = AssetLoader::Instance().Resolve(key, &why, catalog.get());
        if (!source) return op->Fail(why);
        std::vector<BundleSource> todo = ToFetch(*source);
        std::int64_t bytes = 0;
        for (const BundleSource& b : todo) bytes += b.size;
        then(*source, todo, bytes);
    });
    WorkQueue::Instance().PumpWhilePending(op);
}

}  // namespace

std::shared_ptr<SizeOperation> GetDownloadSize(const std::string& key) {
    auto op = std::make_shared<SizeOperation>("download size of \"" + key + "\"");
    WhenResolved(op, key, [op](const EntrySource&, const std::vector<BundleSource>&, std::int64_t bytes) {
        op->SetResult(bytes);
        op->Succeed();
    });
    return op;
}

std::shared_ptr<DownloadOperation> DownloadDependencies(const std::string& key) {
    auto op = std::make_shared<DownloadOperation>("download dependencies of \"" + key + "\"");
    WhenResolved(
        op, key,
        [op, key](const EntrySource& source, const std::vector<BundleSource>& todo, std::int64_t bytes) {
            op->SetTotalBytes(bytes);
            const ContentRuntime::Staged& s = ContentRuntime::Instance().staged();
            StagedUpdate staged;
            if (s.catalog) staged = {s.name, s.hash, CatalogCacheFolder(), BundleCacheFolder()};
            if (todo.empty()) {
                // Nothing to fetch: the staged update is complete already.
                std::string why;
                if (!staged.name.empty() &&
                    !CommitStagedCatalog(staged.catalogFolder, staged.bundleFolder, staged.name, &why))
                    return op->Fail("cannot put the updated catalog in use: " + why);
                if (!staged.name.empty()) UseCommittedCatalog(staged.hash);
                return op->Succeed();
            }
            // Of 4 bundles with 3 to fetch, 1 is ready, and progress starts from there.
            const std::size_t all = source.bundles.size(), ready = all - todo.size();
            WorkQueue::Instance().Submit([op, todo, ready, all, key, bytes,
                                          staged] { FetchAll(op, todo, ready, all, key, bytes, staged); },
                                         0, Lane::Network);
        });
    return op;
}

}  // namespace engine::content
