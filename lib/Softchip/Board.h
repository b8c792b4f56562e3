// Chips and the board that wires them.
//
// `mixinChip` is the base of every component: an id, an interface record, power-on and
// sub-chips. The `Board` keeps the API map (name -> providing function and chip) and the
// event map (name -> ordered handlers); it binds consumers at start and dispatches events
// synchronously on the firing thread. Chips never hold references to one another.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ChipInterface.h"

namespace glx {

class Board;

using MaybeError = std::optional<std::string>;

class mixinChip {
public:
    explicit mixinChip(std::string chipId) : m_chipId(std::move(chipId)) {}
    virtual ~mixinChip() = default;
    mixinChip(const mixinChip&) = delete;
    mixinChip& operator=(const mixinChip&) = delete;

    // Declares the chip's interface; false means the chip defines none (a plug-in error).
    virtual bool DefineInterface(ChipInterface& itf) { return true; }
    // Called once, after the chip's consumed APIs are bound.
    virtual void PowerOn() {}
    // The chips this chip owns (a window returns its panels).
    virtual std::vector<mixinChip*> GetSubChipList() { return {}; }

    const std::string& GetChipId() const { return m_chipId; }
    std::string GetClassName() const;

    // Calls DefineInterface once and keeps the record; null when the chip defines none.
    ChipInterface* PlugInBoard();
    ChipInterface* GetInterface() { return m_interface.get(); }

    Board* GetBoard() const { return m_board; }
    void SetBoard(Board* board);

    MaybeError DynamicPlugIn();
    MaybeError DynamicHookEvent(const std::vector<HandledEvent>& list);
    MaybeError DynamicUnHookEvent(const std::vector<HandledEvent>& list);

    // Set by the board at plug-in when the chip fires events.
    void SetEventSender(Board* board) { m_sender = board; }

protected:
    // Fires an event through the board this chip was plugged into.
    template <typename... A, typename... Args>
    bool Fire(const Event<A...>& ev, Args&&... args);

private:
    std::string m_chipId;
    std::unique_ptr<ChipInterface> m_interface;
    Board* m_board = nullptr;
    Board* m_sender = nullptr;
};

struct EventOptions {
    bool debugOn = true;  // false: no trace line even with the board's debug switch on
};

class Board {
public:
    explicit Board(bool debug = false) : m_debug(debug) {}

    MaybeError PlugInChip(mixinChip* chip, bool dynamic = false);
    // Binds every chip's consumed APIs, then powers the chips on in list order. Null, or the
    // error text: all names that did not resolve (one line each), or the first power-on failure.
    MaybeError Start();

    template <typename... A, typename... Args>
    bool HandleEvent(const Event<A...>& ev, Args&&... args) {
        return HandleEventEx(ev, EventOptions{}, std::forward<Args>(args)...);
    }

    // Runs the handlers of `ev` in hook order on this thread. Returns false when the event is
    // unknown, its signature differs from the handlers', or a handler raised (logged; the
    // dispatch ends there and the exception goes no further).
    template <typename... A, typename... Args>
    bool HandleEventEx(const Event<A...>& ev, const EventOptions& opt, Args&&... args);

    MaybeError HookEvent(mixinChip* chip, const std::vector<HandledEvent>& list);
    void UnHookEvent(mixinChip* chip, const std::vector<HandledEvent>& list);
    void TurnDebugSwitch(bool on) { m_debug = on; }
    // Events the assembly may fire while no chip of its list listens (a tool without windows, an
    // event whose handlers come with a later window). Such a fire is dropped without an error;
    // every other unheard event is logged as unknown.
    void SetUnheardEvents(std::set<std::string> names) { m_unheard = std::move(names); }
    bool GetDebugSwitch() const { return m_debug; }
    void DumpEventMap();

    const std::vector<mixinChip*>& GetChipList() const { return m_chipList; }
    // Writes the chip list, one line per chip, indented by sub-chip depth.
    std::string DumpChipList() const;

    // A provided API looked up by name after start; empty when missing or of another signature.
    template <typename R, typename... A>
    std::function<R(A...)> GetApi(const Api<R(A...)>& api) const {
        auto it = m_apiMap.find(api.name());
        if (it == m_apiMap.end() || !it->second || it->second->sig != Api<R(A...)>::Sig()) return {};
        return *std::static_pointer_cast<std::function<R(A...)>>(it->second->fn);
    }

private:
    struct Producer {
        std::shared_ptr<void> fn;
        std::type_index sig;
        std::string sigName;
        mixinChip* chip;
    };
    struct Handler {
        mixinChip* chip;
        std::string method;
        std::shared_ptr<void> fn;
    };
    struct EventEntry {
        std::type_index sig = typeid(void);
        std::string sigName;
        std::string declaredBy;  // chip id that first named the event with its signature
        bool hooked = false;     // some chip ever hooked it
        std::vector<Handler> handlers;
    };

    MaybeError StartChip(mixinChip* chip);
    // Binds the chip's consumed APIs; appends one line per name that does not resolve.
    void BindChip(mixinChip* chip, std::vector<std::string>& errors);
    MaybeError PowerOnChip(mixinChip* chip);
    MaybeError CheckEventSig(const std::string& name, std::type_index sig, const std::string& sigName,
                             const std::string& chipId);
    bool BeginDispatch(const std::string& name, std::type_index sig, const std::string& sigName,
                       std::vector<Handler>& out);
    void TraceCall(const std::string& name, const Handler& h) const;
    void ReportHandlerFailure(const std::string& name, const Handler& h) const;

    bool m_debug;
    std::vector<mixinChip*> m_chipList;
    std::map<std::string, std::optional<Producer>> m_apiMap;
    std::map<std::string, std::string> m_consumerOf;  // api name -> first consumer id (for errors)
    mutable std::mutex m_eventMutex;                  // events may be fired from worker threads
    std::map<std::string, EventEntry> m_eventMap;
    std::set<std::string> m_unheard;
    int m_subDepth = 0;
};

template <typename... A, typename... Args>
bool Board::HandleEventEx(const Event<A...>& ev, const EventOptions& opt, Args&&... args) {
    std::vector<Handler> handlers;
    if (!BeginDispatch(ev.name(), Event<A...>::Sig(), Event<A...>::SigName(), handlers)) return false;
    for (const Handler& h : handlers) {
        if (m_debug && opt.debugOn) TraceCall(ev.name(), h);
        try {
            (*std::static_pointer_cast<std::function<void(A...)>>(h.fn))(args...);
        } catch (...) {
            ReportHandlerFailure(ev.name(), h);
            return false;
        }
    }
    return true;
}

template <typename... A, typename... Args>
bool mixinChip::Fire(const Event<A...>& ev, Args&&... args) {
    if (!m_sender) {
        UtilDebug::ERR(Format("Chip \"%s\" fires \"%s\" without an event sender.", m_chipId, ev.name()));
        return false;
    }
    return m_sender->HandleEvent(ev, std::forward<Args>(args)...);
}

}  // namespace glx
