#pragma once
// Calling native functions from Lua: signatures of member function pointers,
// free functions and lambdas; argument reading with errors that name the
// argument; candidates of one script-visible member (overloads chosen by
// argument count and types); Sig<>() to pick one overload of a C++ name.
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "platform/lua/Error.h"
#include "platform/lua/Stack.h"
#include "platform/lua/StackGuard.h"

namespace engine::lua {

template <class... T>
struct TypeList {
    static constexpr std::size_t size = sizeof...(T);
};

// ---- signatures ----

template <class F>
struct FnSig;

template <class R, class... A>
struct FnSig<R(A...)> {
    using Result = R;
    using Args = TypeList<A...>;
    using Class = void;  // a free function or a functor
};
template <class R, class... A>
struct FnSig<R (*)(A...)> : FnSig<R(A...)> {};
template <class R, class... A>
struct FnSig<R (*)(A...) noexcept> : FnSig<R(A...)> {};

template <class C, class R, class... A>
struct MemberSig : FnSig<R(A...)> {
    using Class = C;
};
template <class R, class C, class... A>
struct FnSig<R (C::*)(A...)> : MemberSig<C, R, A...> {};
template <class R, class C, class... A>
struct FnSig<R (C::*)(A...) const> : MemberSig<const C, R, A...> {};
template <class R, class C, class... A>
struct FnSig<R (C::*)(A...) noexcept> : MemberSig<C, R, A...> {};
template <class R, class C, class... A>
struct FnSig<R (C::*)(A...) const noexcept> : MemberSig<const C, R, A...> {};

// Lambdas and functors: the signature of their call operator, no class.
template <class M>
struct CallOperatorSig;
template <class R, class C, class... A>
struct CallOperatorSig<R (C::*)(A...) const> : FnSig<R(A...)> {};
template <class R, class C, class... A>
struct CallOperatorSig<R (C::*)(A...)> : FnSig<R(A...)> {};
template <class R, class C, class... A>
struct CallOperatorSig<R (C::*)(A...) const noexcept> : FnSig<R(A...)> {};
template <class R, class C, class... A>
struct CallOperatorSig<R (C::*)(A...) noexcept> : FnSig<R(A...)> {};

template <class F>
requires requires {
    &F::operator();
}
struct FnSig<F> : CallOperatorSig<decltype(&F::operator())> {};

template <class F>
constexpr bool kIsMemberFn = std::is_member_function_pointer_v<F>;

// ---- choosing one C++ overload: Sig<int(int, int)>(&Grid::GetAt) ----

template <class S>
struct ConstSig;
template <class R, class... A>
struct ConstSig<R(A...)> {
    using type = R(A...) const;
};

template <class S, class C>
constexpr auto Sig(S C::*f) {
    return f;
}
template <class S, class C>
constexpr auto Sig(typename ConstSig<S>::type C::*f) {
    return f;
}
template <class S>
constexpr auto Sig(S* f) {
    return f;
}

// Several callables offered under one script name.
template <class... F>
struct OverloadSet {
    std::tuple<F...> fns;
};
template <class... F>
OverloadSet<F...> Overloads(F... f) {
    return {{f...}};
}

// An object that outlives the state (a static or a singleton): pushed
// without an owner. The native side vouches for its lifetime.
template <class T>
struct Unowned {
    T* ptr;
};
template <class T>
Unowned<T> Borrow(T& object) {
    return {&object};
}
template <class T>
struct Stack<Unowned<T>> {
    static void Push(lua_State* L, const Unowned<T>& u) {
        if (!u.ptr) return lua_pushnil(L);
        Holder h{&TypeOf<T>(), u.ptr, u.ptr, nullptr, {}, false};
        detail::ResolveDynamic(L, u.ptr, h);
        PushHolder(L, std::move(h));
    }
    static Unowned<T> Check(lua_State* L, int idx) { return {Stack<T*>::Check(L, idx)}; }
    static bool Is(lua_State* L, int idx) { return Stack<T*>::Is(L, idx); }
    static std::string Name() { return Stack<T*>::Name(); }
};

// ---- reading arguments ----

namespace detail {

template <class A>
using Stored = decltype(ArgStack<A>::Check(nullptr, 0));

std::string ArgumentLabel(int number, const char* label);

// A label, or a function that finds it: read only when an argument is bad.
template <class Label>
const char* LabelText(const Label& label) {
    if constexpr (std::is_invocable_v<const Label&>)
        return label();
    else
        return label;
}

template <class A, class Label = const char*>
[[gnu::always_inline]] inline Stored<A> ReadArg(lua_State* L, int idx, int number, const Label& label) {
    try {
        return ArgStack<A>::Check(L, idx);
    } catch (ArgError& e) {
        e.Prepend(ArgumentLabel(number, LabelText(label)));
        throw;
    }
}

template <class T>
[[gnu::always_inline]] inline T& ReadSelf(lua_State* L) {
    try {
        return CheckObject<T>(L, 1);
    } catch (ArgError& e) {
        e.Prepend("self");
        throw;
    }
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// How many leading parameters a call must supply (trailing optionals may go).
template <class... A>
constexpr int MinArity() {
    constexpr std::array<bool, sizeof...(A) + 1> optional{IsOptional<std::remove_cvref_t<A>>::value...,
                                                          false};
    int n = static_cast<int>(sizeof...(A));
    while (n > 0 && optional[n - 1]) --n;
    return n;
}

template <class R, class... A, class Label, class Callee, std::size_t... I>
[[gnu::always_inline]] inline int CallWithArgs(lua_State* L, [[maybe_unused]] int first,
                                               [[maybe_unused]] const Label& label, Callee&& callee,
                                               std::index_sequence<I...>) {
    // Braced initialisation reads the arguments left to right, so the first
    // bad one is the one reported.
    std::tuple<Stored<A>...> args{
        ReadArg<A>(L, first + static_cast<int>(I), static_cast<int>(I) + 1, label)...};
    if constexpr (std::is_void_v<R>) {
        callee(std::forward<Stored<A>>(std::get<I>(args))...);
        return 0;
    } else {
        return PushValue<R>(L, callee(std::forward<Stored<A>>(std::get<I>(args))...));
    }
}

template <class R, class... A, class Label, class Callee>
[[gnu::always_inline]] inline int CallWith(lua_State* L, int first, const Label& label, TypeList<A...>,
                                           Callee&& callee) {
    return CallWithArgs<R, A...>(L, first, label, std::forward<Callee>(callee),
                                 std::index_sequence_for<A...>{});
}

template <class... A>
bool ArgsMatch([[maybe_unused]] lua_State* L, int first, int nargs, TypeList<A...>) {
    if (nargs < MinArity<A...>() || nargs > static_cast<int>(sizeof...(A))) return false;
    int i = first;
    return (ArgStack<A>::Is(L, i++) && ...);
}

template <class... A>
std::string ArgNames(TypeList<A...>) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + ArgStack<A>::Name()), ...);
    return out;
}

template <class R>
std::string ResultName() {
    if constexpr (std::is_void_v<R>)
        return "";
    else if constexpr (IsTuple<std::remove_cvref_t<R>>::value)
        return "...";
    else
        return ArgStack<R>::Name();
}

// The parameters a script supplies: without the self parameter of a callable.
template <bool DropSelf, class List>
struct ScriptParams {
    using type = List;
};
template <class First, class... Rest>
struct ScriptParams<true, TypeList<First, Rest...>> {
    using type = TypeList<Rest...>;
};

}  // namespace detail

// ---- candidates and members ----

class Candidate {
  public:
    virtual ~Candidate() = default;
    virtual int Invoke(lua_State* L) const = 0;
    // Arguments of this call (self excluded) fit this candidate.
    virtual bool Matches(lua_State* L, int nargs) const = 0;
    // "(integer, string) -> boolean", for docs and errors.
    virtual std::string Signature() const = 0;
    // The thunk that calls this candidate alone.
    virtual lua_CFunction Direct() const = 0;
    // The same native function as `other` (so states can share one
    // candidate); false when that cannot be told.
    virtual bool Same(const Candidate& /*other*/) const { return false; }
};

namespace detail {
// Two callables of one type are the same when they hold nothing or the same
// bytes (equal bytes of a trivially copyable object are an equal value; a
// padding byte can only make two equal ones look different).
template <class F>
bool SameCallable(const F& a, const F& b) {
    if constexpr (std::is_empty_v<F>)
        return true;
    else if constexpr (std::is_trivially_copyable_v<F>)
        return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(F)) == 0;
    else
        return false;
}
}  // namespace detail

// One script-visible name: its candidates and the Lua closure that calls it.
struct Member {
    std::string fullName;  // "ZebFramework.TableView.SetCount"
    int selfSlots = 0;     // 1 when the first Lua argument is self
    std::vector<std::shared_ptr<const Candidate>> candidates;

    int Dispatch(lua_State* L) const;
};

// The lua_CFunction of a member with overloads; upvalue 1 is the Member.
int MemberThunk(lua_State* L);

// The lua_CFunction of a member with one candidate of final class C: no
// dispatch, no virtual call, no lookup. Upvalue 2 is the candidate itself;
// the member (upvalue 1) is read only for an error's context.
// A candidate whose callable holds no state (a lambda without captures)
// needs no object at all: not even the upvalue is read unless the call fails.
template <class C>
int DirectThunk(lua_State* L) {
    const auto name = [L]() -> const std::string& {
        return static_cast<const Member*>(lua_touserdata(L, lua_upvalueindex(1)))->fullName;
    };
    if constexpr (requires { C::InvokeStateless(L); }) {
        return Protect(L, name, [L] {
            StackGuard guard(L);
            return guard.Returns(C::InvokeStateless(L));
        });
    } else {
        const auto* candidate = static_cast<const C*>(lua_touserdata(L, lua_upvalueindex(2)));
        return Protect(L, name, [L, candidate] {
            StackGuard guard(L);
            return guard.Returns(candidate->C::Invoke(L));
        });
    }
}

// How a callable meets the script's self.
enum class SelfMode {
    None,        // static: every Lua argument is a parameter
    Registered,  // self is the registered class T; a member function or a
                 // callable whose first parameter takes it
};

template <class T, class F, SelfMode Mode>
class FnCandidate final : public Candidate {
    using Sig = FnSig<F>;
    using R = typename Sig::Result;
    static constexpr bool kMember = kIsMemberFn<F>;
    static constexpr bool kSelf = Mode == SelfMode::Registered;
    static_assert(kSelf || !kMember, "a member function needs an object: use Method, not Static");
    using Params = typename detail::ScriptParams<kSelf && !kMember, typename Sig::Args>::type;

  public:
    explicit FnCandidate(F fn, const char* label = nullptr) : fn_(std::move(fn)), label_(label) {}

    int Invoke(lua_State* L) const override {
        if constexpr (!kSelf) {
            return detail::CallWith<R>(L, 1, label_, Params{}, [this](auto&&... a) -> R {
                return std::invoke(fn_, std::forward<decltype(a)>(a)...);
            });
        } else {
            T& self = detail::ReadSelf<T>(L);
            return detail::CallWith<R>(L, 2, label_, Params{}, [this, &self](auto&&... a) -> R {
                if constexpr (kMember)
                    return std::invoke(fn_, self, std::forward<decltype(a)>(a)...);
                else
                    return std::invoke(fn_, SelfAs(self), std::forward<decltype(a)>(a)...);
            });
        }
    }

    // Invoke for a callable without state, made afresh: the candidate (upvalue 2
    // of its direct thunk) is read only for the label of a bad argument.
    [[gnu::always_inline]] static int InvokeStateless(lua_State* L) requires(
        std::is_empty_v<F>&& std::is_default_constructible_v<F> && !kMember) {
        const auto label = [L] {
            return static_cast<const FnCandidate*>(lua_touserdata(L, lua_upvalueindex(2)))->label_;
        };
        if constexpr (!kSelf) {
            return detail::CallWith<R>(L, 1, label, Params{}, [](auto&&... a) -> R {
                return std::invoke(F{}, std::forward<decltype(a)>(a)...);
            });
        } else {
            T& self = detail::ReadSelf<T>(L);
            return detail::CallWith<R>(L, 2, label, Params{}, [&self](auto&&... a) -> R {
                return std::invoke(F{}, SelfAs(self), std::forward<decltype(a)>(a)...);
            });
        }
    }

    bool Matches(lua_State* L, int nargs) const override {
        if (kSelf && !IsObject(L, 1, &TypeOf<T>(), false)) return false;
        return detail::ArgsMatch(L, kSelf ? 2 : 1, nargs, Params{});
    }

    lua_CFunction Direct() const override { return &DirectThunk<FnCandidate>; }

    bool Same(const Candidate& other) const override {
        const auto* o = dynamic_cast<const FnCandidate*>(&other);
        return o && (label_ == o->label_ || (label_ && o->label_ && std::strcmp(label_, o->label_) == 0)) &&
               detail::SameCallable(fn_, o->fn_);
    }

    std::string Signature() const override {
        // Appended, not "(" + ...: GCC 12 at -O3 reports a false -Wrestrict on
        // prepending to a temporary string.
        std::string signature = "(";
        signature += detail::ArgNames(Params{});
        signature += ")";
        if (std::string result = detail::ResultName<R>(); !result.empty())
            signature.append(" -> ").append(result);
        return signature;
    }

  private:
    // A callable's first parameter may take the object as T&, const T& or T*.
    static decltype(auto) SelfAs(T& self) {
        using P = std::tuple_element_t<0, ToTuple<typename Sig::Args>>;
        if constexpr (std::is_pointer_v<std::remove_cvref_t<P>>)
            return &self;
        else
            return (self);
    }
    template <class List>
    struct ToTupleT;
    template <class... A>
    struct ToTupleT<TypeList<A...>> {
        using type = std::tuple<A...>;
    };
    template <class List>
    using ToTuple = typename ToTupleT<List>::type;

    F fn_;
    const char* label_;
};

template <class F>
struct IsOverloadSet : std::false_type {};
template <class... F>
struct IsOverloadSet<OverloadSet<F...>> : std::true_type {};

// Calls add(candidate) for f, or for each callable of an overload set.
template <class T, SelfMode Mode, class F, class Add>
void ForEachCandidate(F f, Add&& add) {
    if constexpr (IsOverloadSet<F>::value) {
        std::apply([&](auto... g) { (ForEachCandidate<T, Mode>(g, add), ...); }, f.fns);
    } else {
        add(std::make_unique<FnCandidate<T, F, Mode>>(std::move(f)));
    }
}

}  // namespace engine::lua
