#pragma once
// Type registrations of the input and event bridges.
namespace ZebFramework {

void RegisterUiEventTypes();

}  // namespace ZebFramework
