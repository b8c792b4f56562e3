// Typed names of APIs and events.
//
// Chips find each other only by name, but every name is declared once together with its
// signature: `Api<R(A...)>` for a function a chip provides, `Event<A...>` for an event with its
// positional arguments. The board compares signatures when it binds, so a consumer that
// expects another signature than its producer offers stops the boot with an error naming the
// API and both chips, instead of failing at call time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <utility>

namespace glx {

// What a provided API returns to its caller when the provider raised. The empty value by
// default; a result type whose empty value means success (an error info: "no error") says
// here what failure looks like instead, so a failing provider never reads as a good result.
template <typename R>
struct ApiFailureResult {
    static R Value() { return R{}; }
};

// A (value, error) or (error, value) pair fails in each part.
template <typename A, typename B>
struct ApiFailureResult<std::pair<A, B>> {
    static std::pair<A, B> Value() { return {ApiFailureResult<A>::Value(), ApiFailureResult<B>::Value()}; }
};

// Readable form of a type, for binding errors ("void (std::string const&)").
std::string DemangleTypeName(const char* mangled);

template <typename Sig>
class Api;

template <typename R, typename... A>
class Api<R(A...)> {
public:
    using Signature = R(A...);
    using Fn = std::function<R(A...)>;

    explicit Api(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    static std::type_index Sig() { return std::type_index(typeid(Signature)); }
    static std::string SigName() { return DemangleTypeName(typeid(Signature).name()); }

private:
    std::string m_name;
};

template <typename... A>
class Event {
public:
    using Signature = void(A...);
    using Handler = std::function<void(A...)>;

    explicit Event(std::string name) : m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    static std::type_index Sig() { return std::type_index(typeid(Signature)); }
    static std::string SigName() { return DemangleTypeName(typeid(Signature).name()); }

    // Per-window names are formed at run time: base name + "_" + chip id.
    Event For(const std::string& chipId) const { return Event(m_name + "_" + chipId); }

private:
    std::string m_name;
};

// Names formed at run time for one chip keep the base's signature.
template <typename R, typename... A>
Api<R(A...)> ApiFor(const Api<R(A...)>& base, const std::string& chipId) {
    return Api<R(A...)>(base.name() + "_" + chipId);
}

}  // namespace glx
