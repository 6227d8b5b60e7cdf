// The message records read from JSON: objects only, and never nested deep.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "net/MessageRecords.h"

namespace {

using ZebFramework::HelloMsg;

TEST(MessageRecords, ReadObjectsAndRefuseTheRest) {
    // An unknown member is ignored, and moderate nesting inside it is accepted.
    EXPECT_EQ(HelloMsg::FromJson(R"({"Content":"hi","x":[[1]]})").Content, "hi");
    const std::string deep =
        R"({"Content":"hi","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    try {
        // The depth limit has to stop this before recursion over 100000 levels could exhaust the
        // stack.
        HelloMsg::FromJson(deep);
        ADD_FAILURE() << "a deep document was read";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("nests deeper than 512"), std::string::npos) << e.what();
    }
    // An array is valid JSON but not a record, so it is refused too.
    EXPECT_THROW(HelloMsg::FromJson("[1]"), std::invalid_argument);
}

}  // namespace
