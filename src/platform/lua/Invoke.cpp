/*
 * Runs a script call on a member that may have several candidates. MemberThunk takes the Member
 * from upvalue 1 and calls Dispatch under Protect, so a C++ exception leaves as a Lua error naming
 * the member.
 */
#include "platform/lua/Invoke.h"

#include <stdexcept>

namespace engine::lua {

namespace detail {
std::string ArgumentLabel(int number, const char* label) {
    return label ? std::string(label) : "argument " + std::to_string(number);
}
}  // namespace detail

namespace {
std::string NoOverloadText(lua_State* L, const Member& m) {
    std::string given;
    // With selfSlots at 1 the loop starts at index 2, which keeps self out of the listed types.
    for (int i = 1 + m.selfSlots; i <= lua_gettop(L); ++i)
        given += (given.empty() ? "" : ", ") + DescribeValue(L, i);
    std::string text = "no overload takes (" + given + "); candidates:";
    for (const auto& c : m.candidates) text += " " + c->Signature() + ";";
    text.pop_back();
    return text;
}
}  // namespace

int Member::Dispatch(lua_State* L) const {
    if (candidates.size() == 1) return candidates.front()->Invoke(L);
    if (candidates.empty()) throw std::logic_error("member has no implementation");
    int nargs = lua_gettop(L) - selfSlots;
    // The first match wins, so the order of candidates decides between overloads that accept the
    // same arguments.
    for (const auto& c : candidates)
        if (c->Matches(L, nargs)) return c->Invoke(L);
    throw ArgError(NoOverloadText(L, *this));
}

int MemberThunk(lua_State* L) {
    const auto* member = static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Protect(L, member->fullName, [L, member] {
        StackGuard guard(L);
        return guard.Returns(member->Dispatch(L));
    });
}

}  // namespace engine::lua
