/*
 * Pins down the text that a chain of exceptions is turned into for the log. Tests build an
 * ExceptionInfo by hand, from caught C++ or script errors, or as a table in a script, and compare
 * the result character by character, so a moved newline is a failure. A block is "#n: message", a
 * newline and the trace, then any data lines; two newlines part it from the block of the inner
 * exception.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/ExceptionInfo.h"
#include "log/Log.h"
#include "log/bind_log.h"
#include "platform/lua/Error.h"
#include "platform/lua/LuaState.h"

namespace {

using ZebFramework::ExceptionInfo;
using ZebFramework::Log;

TEST(ExceptionChainTest, DataBlockThenBlankLineThenInnerBlock) {
    ExceptionInfo outer("outer failed", "at A\nat B");
    outer.WithData("key1", "v1").WithData("key2", "2");
    outer.WithInner(ExceptionInfo("inner failed", "at C"));
    EXPECT_EQ(Log::GetExceptionTrack(outer),
              "#1: outer failed\nat A\nat B\n    Data: \n\tkey1: v1\n\tkey2: 2\n\n#2: inner failed\nat C");
}

TEST(ExceptionChainTest, ScriptsReadTheChainOfTheirOwnRecords) {
    engine::lua::LuaState state;
    ZebFramework::BindLog(state.binder());
    state.DoString(R"(
        local Log = ZebFramework.Log
        assert(Log.GetExceptionTrack({message = "m", stackTrace = "at X"}) == "#1: m\nat X")
        assert(Log.GetExceptionTrack("plain") == "#1: plain\n")
        assert(Log.ExtractAllStackTrace("m", "before\n", 2) == "before\n#2: m\n")
    )");
}

TEST(ExceptionChainTest, NumberingAndPreviousTextContinue) {
    ExceptionInfo e("third", "t3");
    // The earlier text is put in front as it stands, so the caller brings the blank line with it.
    EXPECT_EQ(Log::ExtractAllStackTrace(e, "earlier\n\n", 3), "earlier\n\n#3: third\nt3");
}

TEST(ExceptionChainTest, NestedExceptionsBecomeInnerExceptions) {
    ExceptionInfo info;
    try {
        try {
            try {
                throw std::logic_error("root cause");
            } catch (...) {
                std::throw_with_nested(std::runtime_error("middle"));
            }
        } catch (...) {
            std::throw_with_nested(std::runtime_error("top"));
        }
    } catch (const std::exception& e) {
        info = ExceptionInfo(e);
    }
    // These exceptions have no trace: the newline after "top" and the two that part the blocks
    // make three in a row.
    EXPECT_EQ(Log::GetExceptionTrack(info), "#1: top\n\n\n#2: middle\n\n\n#3: root cause\n");
}

TEST(ExceptionChainTest, ScriptErrorsBringTheirTraceback) {
    engine::lua::ScriptError error("Main.lua:3: attempt to call nil",
                                   "stack traceback:\n\tMain.lua:3: in main chunk");
    EXPECT_EQ(Log::GetExceptionTrack(error),
              "#1: Main.lua:3: attempt to call nil\nstack traceback:\n\tMain.lua:3: in main chunk");
}

TEST(ExceptionChainTest, NonStandardExceptionsAreStillDescribed) {
    ExceptionInfo info;
    try {
        throw 42;
    } catch (...) {
        // An int has no what(), so it can only be handed over as an exception_ptr.
        info = ExceptionInfo(std::current_exception());
    }
    EXPECT_EQ(info.message, "unknown exception");
}

}  // namespace
