#pragma once
// Catalog update check and update, transactional. The check fetches the
// remote catalog hash and compares it with the hash of the catalog in use.
// The update fetches the remote catalog (unless a staged copy already
// matches that hash), checks it against the hash, parses it and stages it:
// json and hash under "catalogs/staged/". The staged catalog is put in use
// only when the bundles it needs are all complete and verified: at once
// when it needs none from the network, else when the download step
// (DownloadDependencies) has fetched them. Putting it in use is a commit:
// a journal naming it, then the json and the hash renamed over the cached
// ones, then the journal removed; a start that finds the journal finishes
// the commit before it reads the cache. Until the commit, and after any
// failure, the catalog in use (and the one the next start uses) is the
// last complete one. Main thread; transfers on background threads.
#include <memory>
#include <string>
#include <vector>

#include "platform/catalog/Operation.h"

namespace engine::content {

// Result: the ids of catalogs with an update (empty: none).
std::shared_ptr<CatalogsOperation> CheckForCatalogUpdates();
// Result: the ids updated (staged or in use). An empty list means every catalog.
std::shared_ptr<CatalogsOperation> UpdateCatalogs(std::vector<std::string> catalogIds);

// The staged catalogs' folder below a catalog cache folder.
std::string StagedCatalogFolder(const std::string& catalogFolder);
// Puts the staged catalog `name` (file stem) in use on disk; any thread.
// Then removes the partial downloads in `bundleFolder` of bundles it does
// not name.
bool CommitStagedCatalog(const std::string& catalogFolder, const std::string& bundleFolder,
                         const std::string& name, std::string* error);
// Finishes a commit the journal of the folder names; true when there was
// none or it is done.
bool FinishCatalogCommit(const std::string& catalogFolder, const std::string& bundleFolder,
                         std::string* error);
// Main thread, after CommitStagedCatalog: the staged catalog with this hash
// (if it is still the staged one) becomes the catalog in use.
void UseCommittedCatalog(const std::string& hash);

}  // namespace engine::content
