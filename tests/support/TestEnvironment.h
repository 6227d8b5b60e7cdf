#pragma once
// Shared set-up for tests: scratch folders and an application configured on
// the sample content.
#include <string>

namespace zebtest {

// A fresh, empty folder under the test's scratch area.
std::string TempDir(const std::string& name);
// The sample game's folder in the source tree.
std::string SampleContentDir();
// Application folders on the sample content, persistent data in a fresh
// scratch folder, settings store opened there.
void ConfigureSampleApplication(const std::string& name);

}  // namespace zebtest
