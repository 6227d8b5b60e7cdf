// Placeholders, escaped braces and format errors of the framework's one
// text formatter (the KCP framing and most log lines go through it).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/TextFormat.h"

namespace {

struct Case {
    const char* format;
    std::vector<FormatArg> args;
    const char* expected;  // nullptr: a format error
};

TEST(TextFormatTest, FillsPlaceholdersAndUnescapesDoubledBraces) {
    const Case cases[] = {
        {"{0} of {1}", {3, "ten"}, "3 of ten"},
        {"{1}{0}{1}", {"a", "b"}, "bab"},
        {"{{", {}, "{"},
        {"}}", {}, "}"},
        {"a}}b{{c", {}, "a}b{c"},
        {"{{0}}", {5}, "{0}"},
        {"{{{0}}}", {5}, "{5}"},
        {"{0}}}", {5}, "5}"},
        {"{{}}", {}, "{}"},
        {"{0:X8}", {255}, "000000FF"},
        {"{0:D2}", {5}, "05"},
        {"{0:0.00}", {1.5}, "1.50"},
        {"", {}, ""},
        {"}", {}, nullptr},
        {"a}b", {}, nullptr},
        {"{", {}, nullptr},
        {"{0", {1}, nullptr},
        {"}}}", {}, nullptr},
        {"{1}", {1}, nullptr},
        {"{x}", {1}, nullptr},
        {"{}", {1}, nullptr},
    };
    for (const Case& c : cases) {
        if (c.expected) {
            EXPECT_EQ(TextFormat::Format(c.format, c.args), c.expected) << c.format;
        } else {
            EXPECT_THROW(TextFormat::Format(c.format, c.args), std::invalid_argument) << c.format;
        }
    }
}

}  // namespace
