// The interface record a chip declares: APIs it provides and consumes, events it handles
// and fires. The board reads it at plug-in and binds the consumed APIs at start.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "ChipTypes.h"
#include "UtilDebug.h"

namespace glx {

struct ProvidedApi {
    std::string name;
    std::type_index sig;
    std::string sigName;
    std::shared_ptr<void> fn;  // std::function of the signature
};

struct ConsumedApi {
    std::string name;
    std::type_index sig;
    std::string sigName;
    std::function<void(const std::shared_ptr<void>&)> bind;  // stores the producer's function
    bool optional = false;  // a missing producer leaves the slot empty instead of stopping the boot
};

struct HandledEvent {
    std::string name;
    std::type_index sig;
    std::string sigName;
    std::string method;        // for tracing and to recognise the same handler twice
    std::shared_ptr<void> fn;  // std::function<void(A...)>
};

struct FiredEvent {
    std::string name;
    std::type_index sig;
    std::string sigName;
};

class ChipInterface {
public:
    // A provided function runs behind a guard: an exception never crosses into the caller's
    // chip; it is logged, and the caller gets the result type's failure value (ApiFailureResult).
    template <typename R, typename... A>
    ChipInterface& Provide(const Api<R(A...)>& api, std::function<R(A...)> fn) {
        static_assert(std::is_void_v<R> || std::is_default_constructible_v<R>,
                      "API results must have an empty value to return after a failure");
        const std::string& name = api.name();
        auto guarded = std::make_shared<std::function<R(A...)>>([name, fn = std::move(fn)](A... args) -> R {
            try {
                return fn(std::forward<A>(args)...);
            } catch (...) {
                UtilDebug::ERR("Exception in API \"" + name + "\": " + UtilDebug::GetExceptionMsg());
                if constexpr (!std::is_void_v<R>) return ApiFailureResult<R>::Value();
            }
        });
        inApi.push_back({api.name(), Api<R(A...)>::Sig(), Api<R(A...)>::SigName(), guarded});
        return *this;
    }

    template <typename C, typename R, typename... A>
    ChipInterface& Provide(const Api<R(A...)>& api, C* obj, R (C::*method)(A...)) {
        return Provide(
            api, std::function<R(A...)>([obj, method](A... a) -> R { return (obj->*method)(std::forward<A>(a)...); }));
    }

    // `slot` receives the producer's function when the board starts.
    template <typename R, typename... A>
    ChipInterface& Consume(const Api<R(A...)>& api, std::function<R(A...)>& slot) {
        auto* target = &slot;
        outApi.push_back(
            {api.name(), Api<R(A...)>::Sig(), Api<R(A...)>::SigName(), [target](const std::shared_ptr<void>& fn) {
                 *target = *std::static_pointer_cast<std::function<R(A...)>>(fn);
             }});
        return *this;
    }

    // For features whose provider may be absent from a chip list (a reduced tool, a window not
    // assembled in this edition): the slot stays empty when nobody provides the API, and the
    // consumer checks it before calling. A provider with another signature still stops the boot.
    template <typename R, typename... A>
    ChipInterface& ConsumeOptional(const Api<R(A...)>& api, std::function<R(A...)>& slot) {
        Consume(api, slot);
        outApi.back().optional = true;
        return *this;
    }

    template <typename... A>
    ChipInterface& Handle(const Event<A...>& ev, std::string method, std::function<void(A...)> handler) {
        inEvent.push_back({ev.name(), Event<A...>::Sig(), Event<A...>::SigName(), std::move(method),
                           std::make_shared<std::function<void(A...)>>(std::move(handler))});
        return *this;
    }

    template <typename C, typename... A>
    ChipInterface& Handle(const Event<A...>& ev, C* obj, void (C::*method)(A...), std::string methodName) {
        return Handle(ev, std::move(methodName),
                      std::function<void(A...)>([obj, method](A... a) { (obj->*method)(std::forward<A>(a)...); }));
    }

    template <typename... A>
    ChipInterface& Fires(const Event<A...>& ev) {
        outEvent = true;
        fired.push_back({ev.name(), Event<A...>::Sig(), Event<A...>::SigName()});
        return *this;
    }

    // Declares that the chip fires events whose names are formed at run time.
    ChipInterface& FiresEvents() {
        outEvent = true;
        return *this;
    }

    std::vector<ProvidedApi> inApi;
    std::vector<ConsumedApi> outApi;
    std::vector<HandledEvent> inEvent;
    std::vector<FiredEvent> fired;
    bool outEvent = false;
    bool bound = false;  // outApi bound by the board
};

}  // namespace glx
