#pragma once
// Bundles a key still needs from the network: how many bytes, and fetching
// them into the cache ahead of the load, with progress. Main thread.
#include <memory>
#include <string>

#include "platform/catalog/Operation.h"

namespace engine::content {

// Completes as soon as the content is initialised: the bytes of the key's
// bundles that are neither shipped nor cached.
std::shared_ptr<SizeOperation> GetDownloadSize(const std::string& key);
// Done at once when nothing is to fetch; otherwise the bundles download on
// a background thread, one after another, and the first failure ends it.
std::shared_ptr<DownloadOperation> DownloadDependencies(const std::string& key);

}  // namespace engine::content
