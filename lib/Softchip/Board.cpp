/*
 * Implements the chips' side of plugging in and the board that wires them together. A chip's
 * PlugInBoard builds its interface record once. Board::PlugInChip reads that record to register
 * API producers and placeholders, hook handled events, fix fired-event signatures, and recurse
 * into sub-chips. Start binds every chip's consumed APIs against the API map before any chip
 * powers on, while a dynamic plug-in binds and powers on the new chip tree at once. The event map
 * is guarded by m_eventMutex, and dispatch copies a handler list under the lock so handlers run
 * without holding it.
 */
#include "Board.h"

#include <cxxabi.h>

#include <cstdlib>

namespace glx {

namespace {
// Cuts at the last "::" found outside angle brackets, so "a::b<c::d>" gives "b<c::d>" because its
// inner "::" is met while angle is 1. With no separator, cut stays 0 and the whole string comes
// back; an empty string skips the loop, which stops one short so full[i + 1] stays in range.
std::string ShortClassName(const std::string& full) {
    // "glx::winMain" -> "winMain"; templates keep their arguments.
    int angle = 0;
    size_t cut = 0;
    for (size_t i = 0; i + 1 < full.size(); ++i) {
        if (full[i] == '<')
            ++angle;
        else if (full[i] == '>')
            --angle;
        else if (angle == 0 && full[i] == ':' && full[i + 1] == ':')
            cut = i + 2;
    }
    return full.substr(cut);
}

LogOptions Block() {
    return LogBlock();
}
}  // namespace

std::string DemangleTypeName(const char* mangled) {
    int status = 0;
    // On failure (status not 0) the mangled text is returned as is; free on a null result does
    // nothing.
    char* out = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string text = (status == 0 && out) ? std::string(out) : std::string(mangled);
    std::free(out);
    return text;
}

// ---------------------------------------------------------------- mixinChip

std::string mixinChip::GetClassName() const {
    // typeid on *this yields the most derived type, so a subclass reports its own name.
    return ShortClassName(DemangleTypeName(typeid(*this).name()));
}

ChipInterface* mixinChip::PlugInBoard() {
    // When DefineInterface returns false, nothing is cached and a later call asks again.
    if (!m_interface) {
        auto itf = std::make_unique<ChipInterface>();
        if (!DefineInterface(*itf)) return nullptr;
        m_interface = std::move(itf);
    }
    return m_interface.get();
}

void mixinChip::SetBoard(Board* board) {
    m_board = board;
    // Walks the whole sub-chip tree depth first, skipping null entries.
    for (mixinChip* sub : GetSubChipList())
        if (sub) sub->SetBoard(board);
}

MaybeError mixinChip::DynamicPlugIn() {
    if (!m_board) return std::string("No board found, can NOT plug in dynamically.");
    return m_board->PlugInChip(this, true);
}

MaybeError mixinChip::DynamicHookEvent(const std::vector<HandledEvent>& list) {
    if (!m_board) return std::string("No board found, can NOT hook events dynamically.");
    return m_board->HookEvent(this, list);
}

MaybeError mixinChip::DynamicUnHookEvent(const std::vector<HandledEvent>& list) {
    if (!m_board) return std::string("No board found, can NOT unhook events dynamically.");
    m_board->UnHookEvent(this, list);
    return std::nullopt;
}

// ---------------------------------------------------------------- Board

MaybeError Board::CheckEventSig(const std::string& name, std::type_index sig, const std::string& sigName,
                                const std::string& chipId) {
    std::lock_guard<std::mutex> lk(m_eventMutex);
    // operator[] creates the entry on first mention; an empty declaredBy marks it as not yet
    // typed, so the first chip to name an event fixes its signature and every later one must match
    // it.
    EventEntry& e = m_eventMap[name];
    if (e.declaredBy.empty()) {
        e.sig = sig;
        e.sigName = sigName;
        e.declaredBy = chipId;
        return std::nullopt;
    }
    if (e.sig != sig)
        return Format("Event \"%s\" signature mismatch: chip \"%s\" uses %s, chip \"%s\" uses %s", name, chipId,
                      sigName, e.declaredBy, e.sigName);
    return std::nullopt;
}

MaybeError Board::PlugInChip(mixinChip* chip, bool dynamic) {
    if (!chip) {
        std::string err = "A null chip was met while plugging in.";
        UtilDebug::ERR(err);
        return err;
    }
    // Ids must be unique across every chip plugged so far, sub-chips included.
    const std::string& id = chip->GetChipId();
    if (m_debug) {
        if (m_subDepth > 0)
            UtilDebug::DBG(Format("Pluging in sub chip \"%s\"", id));
        else
            UtilDebug::DBG(Format("Pluging in chip \"%s\"", id));
    }
    for (mixinChip* c : m_chipList)
        if (c->GetChipId() == id) return Format("Chip id \"%s\" repeated", id);

    ChipInterface* itf = chip->PlugInBoard();
    if (!itf) return Format("No interface defined by chip \"%s\"", id);
    m_chipList.push_back(chip);

    for (const ProvidedApi& p : itf->inApi) {
        auto it = m_apiMap.find(p.name);
        // A name present only as an empty placeholder from an earlier consumer is not a conflict,
        // so consumers may be plugged before their producer.
        if (it != m_apiMap.end() && it->second)
            return Format("API name \"%s\" conflicted by chip \"%s\" and \"%s\"", p.name, id,
                          it->second->chip->GetChipId());
        m_apiMap[p.name] = Producer{p.fn, p.sig, p.sigName, chip};
        if (m_debug) UtilDebug::DBG(Format("API \"%s\" producer: chip \"%s\"", p.name, id));
    }
    for (const ConsumedApi& c : itf->outApi) {
        // Adds an empty placeholder without overwriting a producer already registered.
        if (!m_apiMap.count(c.name)) m_apiMap[c.name] = std::nullopt;
        if (m_debug) UtilDebug::DBG(Format("API \"%s\" consumer: chip \"%s\"", c.name, id));
    }
    if (!itf->inEvent.empty())
        if (auto err = HookEvent(chip, itf->inEvent)) return err;
    // FiresEvents alone leaves fired empty but still gives the chip its sender, so Fire works for
    // names formed at run time.
    if (itf->outEvent) {
        for (const FiredEvent& f : itf->fired)
            if (auto err = CheckEventSig(f.name, f.sig, f.sigName, id)) return err;
        chip->SetEventSender(this);
        if (m_debug) UtilDebug::DBG(Format("Event producer: chip \"%s\"", id));
    }

    // m_subDepth only chooses the wording of the debug line above.
    ++m_subDepth;
    for (mixinChip* sub : chip->GetSubChipList()) {
        if (!sub) continue;
        // Sub-chips of a dynamic plug-in are started by their parent's start below.
        if (auto err = PlugInChip(sub, false)) {
            // Depth is restored before the early return so later plug-ins log correctly.
            --m_subDepth;
            return err;
        }
    }
    --m_subDepth;

    if (dynamic) {
        // Collects a depth-first preorder so each parent starts before its sub-chips: P with subs
        // A (holding A1) and B yields P, A, A1, B.
        std::vector<mixinChip*> order{chip};
        std::function<void(mixinChip*)> collect = [&](mixinChip* c) {
            for (mixinChip* s : c->GetSubChipList())
                if (s) {
                    order.push_back(s);
                    collect(s);
                }
        };
        collect(chip);
        for (size_t i = 0; i < order.size(); ++i) {
            if (i > 0) UtilDebug::DBG(Format("------Starting %s as a sub chip of %s.", order[i]->GetChipId(), id));
            if (auto err = StartChip(order[i])) return err;
        }
    }
    return std::nullopt;
}

// Already bound chips are skipped, so Start does not rebind dynamically plugged chips. bound is
// set only when this call added no error. A missing optional API adds none, so its slot stays
// empty for good.
void Board::BindChip(mixinChip* chip, std::vector<std::string>& errors) {
    ChipInterface* itf = chip->GetInterface();
    if (!itf || itf->bound) return;
    const std::string& id = chip->GetChipId();
    size_t before = errors.size();
    for (const ConsumedApi& c : itf->outApi) {
        auto it = m_apiMap.find(c.name);
        // Covers both an unknown name and a placeholder left by consumers with no producer.
        if (it == m_apiMap.end() || !it->second) {
            if (c.optional) {
                if (m_debug) UtilDebug::DBG(Format("No producer of optional API \"%s\" for chip \"%s\"", c.name, id));
                continue;
            }
            errors.push_back(Format("No producer of API \"%s\" for chip \"%s\"", c.name, id));
            continue;
        }
        const Producer& p = *it->second;
        if (!p.fn) {
            errors.push_back(Format("Failed in binding API \"%s\" for chip \"%s\"", c.name, id));
            continue;
        }
        // type_index compares the exact function type, so void(int) and void(long) do not match.
        if (p.sig != c.sig) {
            errors.push_back(Format("API \"%s\" signature mismatch: chip \"%s\" provides %s, chip \"%s\" consumes %s",
                                    c.name, p.chip->GetChipId(), p.sigName, id, c.sigName));
            continue;
        }
        // Writes the producer's guarded function into the consumer's slot.
        c.bind(p.fn);
        if (m_debug) UtilDebug::DBG(Format("Bound \"%s\" to chip \"%s\"", c.name, id));
    }
    if (errors.size() == before) itf->bound = true;
}

namespace {
// One line per unresolved name, so a chip list with several gaps is mended in one round.
MaybeError JoinErrors(const std::vector<std::string>& errors) {
    if (errors.empty()) return std::nullopt;
    std::string text;
    // The newline goes only between entries, so the text never starts with one.
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    return text;
}
}  // namespace

MaybeError Board::PowerOnChip(mixinChip* chip) {
    try {
        chip->PowerOn();
    } catch (...) {
        return Format("Failed in powering on chip \"%s\": %s", chip->GetChipId(), UtilDebug::GetExceptionMsg());
    }
    return std::nullopt;
}

// Binding errors stop the chip before PowerOn is reached.
MaybeError Board::StartChip(mixinChip* chip) {
    std::vector<std::string> errors;
    BindChip(chip, errors);
    if (auto err = JoinErrors(errors)) return err;
    return PowerOnChip(chip);
}

MaybeError Board::Start() {
    if (m_debug) {
        UtilDebug::DBG("Starting the board...", Block());
        UtilDebug::DBG(DumpChipList());
        UtilDebug::DBG("Starting chips...", Block());
    }
    // Every consumed name is resolved before any chip powers on, and all the unresolved ones are
    // reported together.
    const std::vector<mixinChip*> chips(m_chipList);
    std::vector<std::string> errors;
    for (mixinChip* chip : chips) BindChip(chip, errors);
    if (auto err = JoinErrors(errors)) return err;
    for (mixinChip* chip : chips) {
        if (m_debug) UtilDebug::DBG(Format("------Starting %s directly within Start.", chip->GetChipId()));
        if (auto err = PowerOnChip(chip)) return err;
    }
    return std::nullopt;
}

MaybeError Board::HookEvent(mixinChip* chip, const std::vector<HandledEvent>& list) {
    for (const HandledEvent& h : list) {
        // CheckEventSig takes m_eventMutex itself, so it runs before this lock; locking first
        // would block on the non-recursive mutex.
        if (auto err = CheckEventSig(h.name, h.sig, h.sigName, chip->GetChipId())) return err;
        std::lock_guard<std::mutex> lk(m_eventMutex);
        EventEntry& e = m_eventMap[h.name];
        // hooked stays set even after every handler is unhooked, so firing such an event reaches
        // no one without an unknown-event error.
        e.hooked = true;
        bool present = false;
        // A handler counts as present by chip and method name; hooking it again keeps its first
        // function and position.
        for (const Handler& x : e.handlers)
            if (x.chip == chip && x.method == h.method) present = true;
        if (!present) e.handlers.push_back({chip, h.method, h.fn});
        if (m_debug) UtilDebug::DBG(Format("Event \"%s\" consumer: chip \"%s\"", h.name, chip->GetChipId()));
    }
    return std::nullopt;
}

void Board::UnHookEvent(mixinChip* chip, const std::vector<HandledEvent>& list) {
    std::lock_guard<std::mutex> lk(m_eventMutex);
    for (const HandledEvent& h : list) {
        auto it = m_eventMap.find(h.name);
        // Names never seen are ignored. Only the first matching handler is erased, and the break
        // leaves the loop before the erased iterator is advanced.
        if (it == m_eventMap.end()) continue;
        auto& hs = it->second.handlers;
        for (auto x = hs.begin(); x != hs.end(); ++x) {
            if (x->chip == chip && x->method == h.method) {
                hs.erase(x);
                if (m_debug)
                    UtilDebug::DBG(Format("Chip \"%s\" unhooked from event \"%s\"", chip->GetChipId(), h.name));
                break;
            }
        }
    }
}

bool Board::BeginDispatch(const std::string& name, std::type_index sig, const std::string& sigName,
                          std::vector<Handler>& out) {
    std::lock_guard<std::mutex> lk(m_eventMutex);
    auto it = m_eventMap.find(name);
    // Events never hooked are reported as unknown unless listed through SetUnheardEvents.
    if (it == m_eventMap.end() || !it->second.hooked) {
        if (!m_unheard.count(name))
            UtilDebug::ERR(Format("Unknown event \"%s\"", name));
        else if (m_debug)
            UtilDebug::DBG(Format("Event \"%s\" has no handler in this chip list", name));
        return false;
    }
    // The firing signature is checked against the one fixed when the event was first named.
    if (it->second.sig != sig) {
        UtilDebug::ERR(Format("Event \"%s\" fired with %s, its handlers take %s", name, sigName, it->second.sigName));
        return false;
    }
    out = it->second.handlers;  // handlers may hook or unhook during the dispatch
    return true;
}

void Board::TraceCall(const std::string& name, const Handler& h) const {
    UtilDebug::DBG(Format("Event [%s] --> %s::%s", name, h.chip->GetClassName(), h.method));
}

void Board::ReportHandlerFailure(const std::string& name, const Handler& h) const {
    UtilDebug::ERR(Format("Exception in handler %s::%s of event \"%s\": %s", h.chip->GetClassName(), h.method, name,
                          UtilDebug::GetExceptionMsg()));
}

void Board::DumpEventMap() {
    nlohmann::json map = nlohmann::json::object();
    std::lock_guard<std::mutex> lk(m_eventMutex);
    for (const auto& [name, entry] : m_eventMap) {
        nlohmann::json list = nlohmann::json::array();
        // Each handler appears as Class::method in hook order.
        for (const Handler& h : entry.handlers) list.push_back(h.chip->GetClassName() + "::" + h.method);
        map[name] = list;
    }
    DumpOptions o;
    UtilDebug::Dump(map, o, "Event map");
}

std::string Board::DumpChipList() const {
    // Depth of each chip: a chip listed by an earlier chip's GetSubChipList is one deeper.
    std::map<const mixinChip*, int> depth;
    std::string out = "Chip list:";
    for (size_t i = 0; i < m_chipList.size(); ++i) {
        mixinChip* c = m_chipList[i];
        // Works because a parent is pushed before its sub-chips. If W lists P and P lists Q, the
        // depths are 0, 1, 2 and the indents 0, 4, 8 spaces.
        int d = depth.count(c) ? depth[c] : 0;
        for (mixinChip* s : c->GetSubChipList())
            if (s) depth[s] = d + 1;
        out += "\n" + std::string(4 * static_cast<size_t>(d), ' ') +
               Format("[%d] %s (%s)", i, c->GetChipId(), c->GetClassName());
    }
    return out;
}

}  // namespace glx
