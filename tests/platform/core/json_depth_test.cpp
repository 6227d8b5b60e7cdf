// The nesting check every parse of outside JSON makes first.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/JsonDepth.h"

namespace {

using engine::JsonDepthError;

// Builds bracket nests of a chosen depth and feeds them, with hand-written texts, to
// JsonDepthError, which returns a message when the limit is passed and nothing otherwise.
std::string Nest(std::size_t depth, const std::string& inside = "") {
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

// The check counts brackets and does not judge grammar, so some texts are not valid JSON. In the
// escaped backslash case one brace and three brackets make 4, over the limit of 3, but only if the
// string was seen to close.
TEST(JsonDepth, CountsOnlyTheBracketsOutsideStrings) {
    struct Case {
        const char* what;
        std::string json;
        std::size_t max;
        bool refused;
    } cases[] = {
        {"flat", R"({"a":1,"b":[1,2]})", 2, false},
        {"one too deep", R"({"a":[[1]]})", 2, true},
        {"exactly the limit", Nest(512), 512, false},
        {"one past the default", Nest(513), engine::kMaxJsonDepth, true},
        {"brackets in a string", R"({"a":"[[[[[[{{{{"})", 1, false},
        {"an escaped quote keeps the string open", R"({"a":"\"[[[["})", 1, false},
        {"an escaped backslash closes it", R"({"a":"\\",[[[1]]]})", 3, true},
        {"closers without openers never go negative", "]]]]" + Nest(3), 3, false},
        {"siblings do not add up", Nest(3) + Nest(3) + Nest(3), 3, false},
        {"empty text", "", 1, false},
    };
    for (const Case& c : cases) {
        auto error = JsonDepthError(c.json, c.max);
        EXPECT_EQ(error.has_value(), c.refused) << c.what;
        if (error) {
            EXPECT_EQ(*error, engine::JsonTooDeepMessage(c.max)) << c.what;
        }
    }
}

TEST(JsonDepth, AHugeDocumentIsCheckedWithoutRecursion) {
    // Ten million levels would exhaust the stack if each one took a call.
    EXPECT_TRUE(JsonDepthError(Nest(10'000'000)));
}

}  // namespace
