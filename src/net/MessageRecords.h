#pragma once
// Plain records of the JSON parameters of server calls. Serialized, each
// member becomes a JSON member of the same name; the clients never use them.
#include <map>
#include <string>

namespace ZebFramework {

// The single parameter of "ClientRPC.Login".
struct LoginMsg {
    std::string Account, Token, Version;
    std::string ToJson() const;
    // Members missing from the object stay empty; throws on text that is not a JSON object.
    static LoginMsg FromJson(const std::string& json);
};

struct HelloMsg {
    std::string Content;
    std::string ToJson() const;
    static HelloMsg FromJson(const std::string& json);
};

struct FetchEventMsg {
    std::string UserName, SID, MSGACK;
    std::string ToJson() const;
};

struct MethodCallMsg {
    std::string URL, UserName, SID, GameHost;
    std::map<std::string, std::string> ParaMap;
    std::string ToJson() const;
};

struct UserData {
    std::string UserName, SID, GameHost;
    std::string ToJson() const;
    static UserData FromJson(const std::string& json);
};

struct UserInfo {
    std::string UserName, SID;
    std::string ToJson() const;
};

}  // namespace ZebFramework
