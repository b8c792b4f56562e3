/*
 * Covers the Board, which wires chips together: APIs are provided and consumed by name and bound
 * at Start, and fired events are dispatched to every hooked handler. It also covers the exact
 * error texts for wiring faults, how exceptions from providers and handlers are contained, and how
 * Machine creates chips and powers them on. TestChip takes a Definer lambda that declares its
 * interface, so each test builds only the wiring it needs. When g_trace is set, PowerOn records
 * the order in which chips power on.
 */
#include <gtest/gtest.h>

#include <map>

#include "Machine.h"

using namespace glx;

namespace {

// API and event handles are matched by their name string, and their template signature is checked
// against the other side's.
const Api<int(int)> API_TWICE{"api_twice"};
const Api<std::string(const std::string&)> API_ECHO{"api_echo"};
const Api<int(int)> API_THROWS{"api_throws"};
const Event<> EVT_PING{"event_ping"};
const Event<std::map<std::string, int>&> EVT_FILL{"event_fill"};
const Event<int> EVT_NUMBER{"event_number"};

// A result whose empty value means "all went well", like an error report.
struct Outcome {
    // The default false means success, and the ApiFailureResult specialization below makes the
    // failure value true. A default-constructed result can therefore be told apart from the
    // board's fallback.
    bool failed = false;
};

// Null except while a test records power-on order; tests point it at a local vector and reset it
// to null before that vector goes out of scope.
std::vector<std::string>* g_trace = nullptr;

// A configurable chip: lambdas decide what it declares.
class TestChip : public mixinChip {
public:
    using Definer = std::function<void(TestChip&, ChipInterface&)>;
    TestChip(std::string id, Definer def = {}, std::vector<mixinChip*> subs = {})
        : mixinChip(std::move(id)), m_def(std::move(def)), m_subs(std::move(subs)) {}
    // Returning false stands for a chip that defines no interface, which PlugInChip rejects with
    // "No interface defined".
    bool DefineInterface(ChipInterface& itf) override {
        if (m_def) m_def(*this, itf);
        return !m_noInterface;
    }
    void PowerOn() override {
        if (g_trace) g_trace->push_back("power:" + GetChipId());
        ++powered;
    }
    std::vector<mixinChip*> GetSubChipList() override { return m_subs; }
    // Fire is called on the chip's own behalf; this wrapper lets tests fire events from outside
    // with any forwarded arguments.
    template <typename... A, typename... Args>
    bool Send(const Event<A...>& ev, Args&&... args) {
        return Fire(ev, std::forward<Args>(args)...);
    }

    // These slots stay empty until Board::Start binds each Consume to its provider; an optional
    // consume with no provider leaves its slot empty.
    std::function<int(int)> twice;
    std::function<std::string(const std::string&)> echo;
    std::function<int(int)> throws;
    int powered = 0;
    bool m_noInterface = false;

private:
    Definer m_def;
    std::vector<mixinChip*> m_subs;
};

TestChip::Definer Producer() {
    return [](TestChip&, ChipInterface& itf) {
        itf.Provide(API_TWICE, std::function<int(int)>([](int x) { return 2 * x; }));
    };
}
TestChip::Definer Consumer() {
    return [](TestChip& c, ChipInterface& itf) { itf.Consume(API_TWICE, c.twice); };
}

}  // namespace

// When a provider throws, its consumer gets Value() instead of an exception. For Outcome that is
// {true}, which the throwing-provider test checks, including an Outcome nested inside a pair.
template <>
struct glx::ApiFailureResult<Outcome> {
    static Outcome Value() { return {true}; }
};

// The consumer is plugged in before its producer exists, yet it still gets bound, because binding
// waits until Start. Example: 21 doubled gives 42.
TEST(Board, ConsumerBeforeProducerIsBoundAtStart) {
    TestChip consumer("chip_consumer", Consumer());
    TestChip producer("chip_producer", Producer());
    Board board;
    ASSERT_FALSE(board.PlugInChip(&consumer));
    ASSERT_FALSE(board.PlugInChip(&producer));
    ASSERT_FALSE(board.Start());
    ASSERT_TRUE(consumer.twice);
    EXPECT_EQ(consumer.twice(21), 42);
}

// With no producer at all, the optional slot stays empty and the chip still powers on once. When a
// producer of the same name exists with another signature, Start fails instead.
TEST(Board, OptionalConsumeStaysEmptyWithoutProducerButChecksSignature) {
    TestChip alone("chip_alone", [](TestChip& c, ChipInterface& itf) { itf.ConsumeOptional(API_TWICE, c.twice); });
    Board board;
    ASSERT_FALSE(board.PlugInChip(&alone));
    ASSERT_FALSE(board.Start());
    EXPECT_FALSE(alone.twice);
    EXPECT_EQ(alone.powered, 1);

    TestChip producer("chip_producer", Producer());
    TestChip wrong("chip_wrong", [](TestChip& c, ChipInterface& itf) {
        static std::function<std::string(const std::string&)> slot;
        // The slot is static so that it outlives the definer lambda that Start later binds into.
        itf.ConsumeOptional(Api<std::string(const std::string&)>("api_twice"), slot);
    });
    Board board2;
    ASSERT_FALSE(board2.PlugInChip(&producer));
    ASSERT_FALSE(board2.PlugInChip(&wrong));
    auto err = board2.Start();
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("signature mismatch"), std::string::npos);
}

TEST(Board, WiringErrorsNameTheApiAndTheChips) {
    struct Case {
        const char* what;
        std::vector<TestChip::Definer> defs;
        std::string error;
    };
    auto mismatched = [](TestChip& c, ChipInterface& itf) {
        static std::function<std::string(const std::string&)> slot;
        itf.Consume(Api<std::string(const std::string&)>("api_twice"), slot);
    };
    const std::vector<Case> cases = {
        {"conflict", {Producer(), Producer()}, "API name \"api_twice\" conflicted by chip \"chip_1\" and \"chip_0\""},
        {"no producer", {Consumer()}, "No producer of API \"api_twice\" for chip \"chip_0\""},
        {"signature",
         {Producer(), mismatched},
         "API \"api_twice\" signature mismatch: chip \"chip_0\" provides int (int), chip \"chip_1\" consumes "
         "std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > "
         "(std::__cxx11::basic_string<char, std::char_traits<char>, std::allocator<char> > const&)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::unique_ptr<TestChip>> chips;
        Board board;
        MaybeError err;
        // Plugging stops at the first error, so each case's error can come either from PlugInChip
        // or, below, from Start.
        for (size_t i = 0; i < c.defs.size() && !err; ++i) {
            chips.push_back(std::make_unique<TestChip>("chip_" + std::to_string(i), c.defs[i]));
            err = board.PlugInChip(chips.back().get());
        }
        if (!err) err = board.Start();
        ASSERT_TRUE(err);
        EXPECT_EQ(*err, c.error);
    }
}

TEST(Board, PlugInErrors) {
    Board board;
    TestChip a("chip_a"), a2("chip_a");
    TestChip none("chip_none");
    none.m_noInterface = true;
    EXPECT_FALSE(board.PlugInChip(&a));
    // A repeated chip id is refused even though it is a different object; a null chip also yields
    // some error.
    EXPECT_EQ(board.PlugInChip(&a2).value_or(""), "Chip id \"chip_a\" repeated");
    EXPECT_EQ(board.PlugInChip(&none).value_or(""), "No interface defined by chip \"chip_none\"");
    EXPECT_TRUE(board.PlugInChip(nullptr));
    // An event handled with another signature than its producer declares stops the plug-in.
    TestChip fires("chip_fires", [](TestChip&, ChipInterface& itf) { itf.Fires(EVT_NUMBER); });
    TestChip wrong("chip_wrong", [](TestChip&, ChipInterface& itf) {
        // The handler takes a string where chip_fires declared an int, so the plug-in fails and
        // names both chips.
        itf.Handle(Event<std::string>("event_number"), "OnNumber",
                   std::function<void(std::string)>([](std::string) {}));
    });
    EXPECT_FALSE(board.PlugInChip(&fires));
    auto err = board.PlugInChip(&wrong);
    ASSERT_TRUE(err);
    EXPECT_NE(err->find("Event \"event_number\" signature mismatch: chip \"chip_wrong\""), std::string::npos);
    EXPECT_NE(err->find("chip \"chip_fires\""), std::string::npos);
}

TEST(Board, EventDispatchOrderCopyAndReferenceArguments) {
    std::vector<std::string> calls;
    Board* boardPtr = nullptr;
    TestChip* lateChip = nullptr;
    std::vector<HandledEvent> selfHook;

    TestChip late("chip_late", [&](TestChip&, ChipInterface& itf) {
        itf.Handle(EVT_PING, "OnLate", std::function<void()>([&] { calls.push_back("late"); }));
    });
    // The handler of first captures this pointer by reference, so it can hook late's events once
    // the board is running.
    lateChip = &late;
    TestChip first("chip_first", [&](TestChip& c, ChipInterface& itf) {
        itf.Fires(EVT_PING).Fires(EVT_FILL);
        // Unhooks itself and hooks another chip's handler during the dispatch.
        itf.Handle(EVT_PING, "OnPing", std::function<void()>([&, &c = c] {
                       calls.push_back("first");
                       boardPtr->UnHookEvent(&c, {c.GetInterface()->inEvent[0]});
                       boardPtr->HookEvent(lateChip, lateChip->GetInterface()->inEvent);
                   }));
        itf.Handle(EVT_PING, "OnPing", std::function<void()>([&] { calls.push_back("dup"); }));  // same handler twice
        itf.Handle(EVT_FILL, "OnFill",
                   std::function<void(std::map<std::string, int>&)>(
                       [](std::map<std::string, int>& m) { m["chip_first"] = 2; }));
    });
    TestChip second("chip_second", [&](TestChip&, ChipInterface& itf) {
        itf.Handle(EVT_PING, "OnPing", std::function<void()>([&] { calls.push_back("second"); }));
        itf.Handle(EVT_FILL, "OnFill",
                   std::function<void(std::map<std::string, int>&)>(
                       [](std::map<std::string, int>& m) { m["chip_second"] = 3; }));
    });
    late.PlugInBoard();
    Board board;
    boardPtr = &board;
    ASSERT_FALSE(board.PlugInChip(&first));
    ASSERT_FALSE(board.PlugInChip(&second));
    ASSERT_FALSE(board.Start());

    EXPECT_TRUE(first.Send(EVT_PING));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    EXPECT_TRUE(first.Send(EVT_PING));
    EXPECT_EQ(calls, (std::vector<std::string>{"second", "late"}));

    // The map is passed by reference, so each handler writes into the caller's own map, and both
    // entries are there afterwards.
    std::map<std::string, int> requests;
    EXPECT_TRUE(first.Send(EVT_FILL, requests));
    EXPECT_EQ(requests, (std::map<std::string, int>{{"chip_first", 2}, {"chip_second", 3}}));
}

TEST(Board, UnknownEventAndFailuresAreLoggedNotThrown) {
    std::vector<std::string> errors;
    UtilDebug::HookErrLog([&](const std::string& l) { errors.push_back(l); });
    TestChip chip("chip_x", [](TestChip& c, ChipInterface& itf) {
        itf.Fires(EVT_PING);
        itf.Provide(API_THROWS, std::function<int(int)>([](int) -> int { throw std::runtime_error("bad input"); }));
        itf.Consume(API_THROWS, c.throws);
        itf.Handle(EVT_NUMBER, "OnNumber", std::function<void(int)>([](int) { throw std::logic_error("handler"); }));
    });
    Board board;
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    // Firing an event nobody handles returns false and logs "Unknown event" rather than throwing.
    // The throwing int API returns 0, and the throwing handler makes HandleEvent return false;
    // each logs one line.
    EXPECT_FALSE(chip.Send(EVT_PING));
    EXPECT_EQ(chip.throws(1), 0);
    EXPECT_FALSE(board.HandleEvent(EVT_NUMBER, 5));
    // Unhooked before the asserts so that no later log line is pushed into this local vector after
    // the test ends.
    UtilDebug::UnHookAll();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find("Unknown event \"event_ping\""), std::string::npos);
    EXPECT_NE(errors[1].find("Exception in API \"api_throws\": std::runtime_error: bad input"), std::string::npos);
    EXPECT_NE(errors[2].find("TestChip::OnNumber of event \"event_number\""), std::string::npos);
}

TEST(Machine, CreationRulesAndPowerOnOrder) {
    std::vector<std::string> trace;
    g_trace = &trace;
    TestChip preset("chip_app");
    TestChip panelA("chip_a_panel"), panelB("chip_b_panel");
    std::vector<std::string> created;
    std::vector<mixinChip*> parents;
    std::vector<ChipInfo> list(4);
    // A preset instance is used as is: its onCreated is not called, so created lists only the chip
    // made by a creator.
    list[0].instance = &preset;
    list[0].onCreated = [&](mixinChip*) { created.push_back("preset"); };
    list[1].creator = [&](mixinChip* p) {
        parents.push_back(p);
        return new TestChip("chip_main_window", {}, {&panelA});
    };
    list[1].isParent = true;
    list[1].onCreated = [&](mixinChip* c) { created.push_back(c->GetChipId()); };
    list[2].creator = [&](mixinChip* p) {
        parents.push_back(p);
        return new TestChip("chip_tool", {}, {&panelB});
    };
    // Chips with needParent get the chip created for the isParent entry (list[1].instance, which
    // CreateChips fills in); the plain entry gets null. The flag counts only by being set.
    list[2].needParent = true;  // the key's presence counts, whatever its value
    list[3].creator = [&](mixinChip* p) {
        parents.push_back(p);
        return new TestChip("chip_plain");
    };
    {
        Machine machine;
        machine.CreateChips(list);
        EXPECT_EQ(created, (std::vector<std::string>{"chip_main_window"}));
        ASSERT_EQ(parents.size(), 3u);
        EXPECT_EQ(parents[0], nullptr);
        EXPECT_EQ(parents[1], list[1].instance);
        EXPECT_EQ(parents[2], nullptr);
        ASSERT_FALSE(machine.Boot());
        // Power-on runs in list order, and each chip is followed at once by its sub-chips: main
        // window then panel A, tool then panel B.
        EXPECT_EQ(trace, (std::vector<std::string>{"power:chip_app", "power:chip_main_window", "power:chip_a_panel",
                                                   "power:chip_tool", "power:chip_b_panel", "power:chip_plain"}));
        EXPECT_NE(machine.GetBoard().DumpChipList().find("\n    [2] chip_a_panel (TestChip)"), std::string::npos);
    }
    g_trace = nullptr;
}

TEST(Machine, DynamicPlugInStartsChipThenSubChipsOnce) {
    std::vector<std::string> trace;
    g_trace = &trace;
    TestChip sub("chip_sub");
    TestChip dyn("chip_dyn", Consumer(), {&sub});
    // Without a board, both dynamic calls return an error text instead of plugging in.
    EXPECT_EQ(dyn.DynamicPlugIn().value_or(""), "No board found, can NOT plug in dynamically.");
    EXPECT_EQ(dyn.DynamicHookEvent({}).value_or(""), "No board found, can NOT hook events dynamically.");
    TestChip producer("chip_producer", Producer());
    Board board;
    ASSERT_FALSE(board.PlugInChip(&producer));
    ASSERT_FALSE(board.Start());
    trace.clear();
    dyn.SetBoard(&board);
    // SetBoard passes the board on to the sub-chips as well.
    EXPECT_EQ(sub.GetBoard(), &board);
    // Plugging in after Start powers dyn and then its sub-chip, each exactly once, and binds its
    // consume to the producer already running, so 4 doubled gives 8.
    ASSERT_FALSE(dyn.DynamicPlugIn());
    EXPECT_EQ(trace, (std::vector<std::string>{"power:chip_dyn", "power:chip_sub"}));
    EXPECT_EQ(dyn.twice(4), 8);
    g_trace = nullptr;
}

TEST(Board, EveryUnresolvedNameIsReportedBeforeAnyChipPowersOn) {
    std::vector<std::string> trace;
    g_trace = &trace;
    TestChip first("chip_first", [](TestChip& c, ChipInterface& itf) {
        itf.Consume(API_TWICE, c.twice);
        itf.Consume(API_ECHO, c.echo);
    });
    TestChip second("chip_second", [](TestChip& c, ChipInterface& itf) { itf.Consume(API_THROWS, c.throws); });
    std::vector<ChipInfo> list(2);
    list[0].instance = &first;
    list[1].instance = &second;
    Machine machine;
    machine.CreateChips(list);
    // Every missing producer is listed, one per line, in chip order and then in declaration order.
    // Boot stops before any chip powers on, so the trace stays empty.
    EXPECT_EQ(machine.Boot().value_or(""),
              "No producer of API \"api_twice\" for chip \"chip_first\"\n"
              "No producer of API \"api_echo\" for chip \"chip_first\"\n"
              "No producer of API \"api_throws\" for chip \"chip_second\"");
    EXPECT_TRUE(trace.empty());
    g_trace = nullptr;
}

TEST(Board, ThrowingProviderYieldsTheResultTypesFailureValue) {
    const Api<Outcome(int)> apiOutcome{"api_outcome"};
    const Api<std::pair<int, Outcome>()> apiPair{"api_pair"};
    const Api<void()> apiVoid{"api_void"};
    std::vector<std::string> errors;
    UtilDebug::HookErrLog([&](const std::string& l) { errors.push_back(l); });
    std::function<Outcome(int)> outcome;
    std::function<std::pair<int, Outcome>()> pair;
    std::function<void()> voidFn;
    TestChip chip("chip_x", [&](TestChip&, ChipInterface& itf) {
        itf.Provide(apiOutcome, std::function<Outcome(int)>([](int x) -> Outcome {
                        if (x < 0) throw std::runtime_error("disk full");
                        return {};
                    }));
        // A thrown value that is not a std::exception is contained too: the pair comes back as {0,
        // failed Outcome}.
        itf.Provide(apiPair, std::function<std::pair<int, Outcome>()>([]() -> std::pair<int, Outcome> { throw 1; }));
        itf.Provide(apiVoid, std::function<void()>([] { throw std::runtime_error("void"); }));
        itf.Consume(apiOutcome, outcome).Consume(apiPair, pair).Consume(apiVoid, voidFn);
    });
    Board board;
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    EXPECT_FALSE(outcome(1).failed);
    EXPECT_TRUE(outcome(-1).failed);
    auto [value, part] = pair();
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(part.failed);
    EXPECT_NO_THROW(voidFn());
    UtilDebug::UnHookAll();
    // One error line per throw: outcome(-1), pair() and voidFn().
    EXPECT_EQ(errors.size(), 3u);
}

TEST(Board, EventsDeclaredUnheardAreDroppedWithoutError) {
    const Event<> quiet{"event_quiet"};
    std::vector<std::string> errors;
    UtilDebug::HookErrLog([&](const std::string& l) { errors.push_back(l); });
    TestChip chip("chip_x", [&](TestChip&, ChipInterface& itf) { itf.Fires(EVT_PING).Fires(quiet); });
    Board board;
    // Events named here as unheard are dropped silently when fired, returning false with no log.
    // Other unhandled events, such as event_ping, still log "Unknown event".
    board.SetUnheardEvents({"event_quiet"});
    ASSERT_FALSE(board.PlugInChip(&chip));
    ASSERT_FALSE(board.Start());
    EXPECT_FALSE(chip.Send(quiet));
    EXPECT_FALSE(chip.Send(EVT_PING));
    UtilDebug::UnHookAll();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Unknown event \"event_ping\""), std::string::npos);
}
