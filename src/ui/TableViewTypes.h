#pragma once
// Type registrations of the table view and the pass-through components.
namespace ZebFramework {

void RegisterTableViewTypes();

}  // namespace ZebFramework
