// HTTPRequest and HTTPResponse as scripts see them.
#include <gtest/gtest.h>

#include <string>

#include "HttpClientFixture.h"
#include "Httplib.h"
#include "LocalServers.h"
#include "core/MultiThreadManager.h"
#include "net/bind_http.h"
#include "platform/lua/LuaState.h"

namespace {

class HttpScripts : public zebtest::HttpClientTest {};

TEST_F(HttpScripts, ScriptsMakeResponsesOfTheirOwn) {
    engine::lua::LuaState state;
    ZebFramework::http::BindHttp(state.binder());
    state.DoString(R"(
        local HTTPResponse = ZebFramework.HTTPResponse
        local r = HTTPResponse.New()
        assert(r.StatusCode == -1 and r.Error == nil and r.ResponseBytes == nil and r:GetResponseText() == nil)
        local e = HTTPResponse.New(404, "not found")
        assert(e.StatusCode == 404 and e.Error == "not found")
        e.StatusCode = 200
        assert(e.StatusCode == 200)
    )");
}

TEST_F(HttpScripts, ScriptMakesConfiguresAndHearsBack) {
    zebtest::LocalHttpServer server([](httplib::Server& s) {
        s.Get("/hello", [](const httplib::Request&, httplib::Response& r) {
            // Five bytes in UTF-8: three ASCII characters and one two-byte letter. The length the
            // script reports counts bytes, not characters.
            r.set_content("hi \xC3\xA9", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
    });
    engine::lua::LuaState state;
    std::string errors;
    // Collects what the state reports, so the last check can demand silence.
    state.SetErrorReporter([&](const std::string& m, const std::string&) { errors += m + "\n"; });
    ZebFramework::http::BindHttp(state.binder());
    // The server's address is known only at run time, so it enters Lua as a global ahead of the
    // fixed script.
    state.DoString("BASE = '" + server.Url("") + "'");
    // heard, encoding, startedBad, badError and noStatus are globals because later chunks and
    // calls read them. tostring turns nil into text, since table.concat raises an error on nil.
    // The third request has no callback and adds no line to heard. The ftp one starts under pcall,
    // so its error becomes a value to check.
    state.DoString(R"(
        local HTTPRequest = ZebFramework.HTTPRequest
        heard = {}
        local function done(r)
            heard[#heard + 1] = table.concat({tostring(r.StatusCode), tostring(r.Error), tostring(r:GetResponseText()),
                                              tostring(r.ResponseBytes and #r.ResponseBytes)}, "|")
        end
        local req = HTTPRequest.New(BASE .. "/hello", "get", 5000, done)
        req.Encoding = "latin1"
        encoding = req.Encoding
        req.ContentType = "text/plain"
        req:AddPostData("k", "v")
        req:SetPostFileData("bytes", "f.bin")
        req:Start()
        HTTPRequest.New(BASE .. "/missing", "GET", 5000, done):Start()
        HTTPRequest.New(BASE .. "/hello", "GET", 5000, nil):Start()
        local bad = HTTPRequest.New("ftp://127.0.0.1/x", "GET", 1000, done)
        startedBad, badError = pcall(bad.Start, bad)
        noStatus = HTTPRequest.ERR_EXCEPTION
        function Summary() table.sort(heard) return table.concat(heard, "\n") end
    )");
    ASSERT_TRUE(PumpUntil([&] {
        // The task count also covers the request without a callback. A newline appears only once
        // Summary joins two entries, so both callbacks have run by then.
        return ZebFramework::MultiThreadManager::TaskCount() == 0 &&
               state.Call<std::string>("Summary").value_or("").find('\n') != std::string::npos;
    }));
    // The two replies may finish in either order; Summary sorts them, which puts 200 before 404.
    EXPECT_EQ(state.Call<std::string>("Summary"),
              std::string("200|nil|hi \xC3\xA9|5\n404|ProtocolError|nil|nil"));
    state.DoString(
        "function Facts() return encoding .. '|' .. tostring(startedBad) .. '|' .. badError .. '|' .. "
        "noStatus end");
    auto facts = state.Call<std::string>("Facts").value_or("");
    // Seventeen characters: 10 for the encoding, 5 for false and two bars. The script set latin1
    // but reads back iso-8859-1.
    EXPECT_EQ(facts.substr(0, 17), "iso-8859-1|false|") << facts;
    EXPECT_NE(facts.find("ftp"), std::string::npos) << facts;
    EXPECT_TRUE(facts.ends_with("|-1")) << facts;
    EXPECT_EQ(errors, "");
}

}  // namespace
