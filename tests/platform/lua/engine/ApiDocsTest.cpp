#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/lua/Binder.h"
#include "platform/lua/LuaState.h"
#include "platform/lua/LuaTestSupport.h"
#include "platform/lua/engine/BindEngine.h"

namespace engine::lua::testing {
namespace {

constexpr const char* kDoc = ZEB_SOURCE_DIR "/docs/lua-engine-api.md";
constexpr const char* kMarker = "<!-- Generated below from the registrations";

// The reference as a section of the page: every heading one level down.
std::string GeneratedReference() {
    LuaState state;
    BindEngine(state.binder());
    std::ostringstream out;
    state.binder().WriteApiReference(out);
    std::istringstream in(out.str());
    std::string text, line;
    while (std::getline(in, line)) text += (line.starts_with("#") ? "#" : "") + line + "\n";
    return text;
}

// The page's intro is written by hand; the rest is generated, and
// ZEB_UPDATE_API_DOCS=1 rewrites it.
TEST(EngineApiDocs, ReferenceMatchesTheRegistrations) {
    std::string page = ReadFileText(kDoc).value_or("");
    std::size_t marker = page.find(kMarker);
    ASSERT_NE(marker, std::string::npos) << kDoc << " lacks its marker line";
    std::size_t body = page.find('\n', marker) + 1;
    std::string generated = "\n";  // appended: "\n" + a temporary trips GCC 12's false -Wrestrict at -O3
    generated += GeneratedReference();
    if (std::getenv("ZEB_UPDATE_API_DOCS")) {
        std::ofstream(kDoc, std::ios::binary) << page.substr(0, body) << generated;
        return;
    }
    EXPECT_TRUE(page.substr(body) == generated)
        << kDoc << " is stale: run test_platform_lua_engine with ZEB_UPDATE_API_DOCS=1";
}

}  // namespace
}  // namespace engine::lua::testing
