#pragma once
// Catalog update check and update. The check fetches the remote catalog
// hash and compares it with the hash of the catalog in use; the update
// fetches the remote catalog, checks it against that hash and parses it,
// writes it and its hash into the catalog cache, and only then puts it in
// use. A failure anywhere leaves the catalog in use and the cache as they
// were. Main thread; transfers on background threads.
#include <memory>
#include <string>
#include <vector>

#include "platform/catalog/Operation.h"

namespace engine::content {

// Result: the ids of catalogs with an update (empty: none).
std::shared_ptr<CatalogsOperation> CheckForCatalogUpdates();
// Result: the ids updated. An empty list means every catalog.
std::shared_ptr<CatalogsOperation> UpdateCatalogs(std::vector<std::string> catalogIds);

}  // namespace engine::content
