#include <gtest/gtest.h>

#include <cmath>

#include "StrFormat.h"
#include "UtilDebug.h"

using namespace glx;

TEST(Format, ConversionsAndMismatches) {
    struct Case { std::string got, want; };
    const Case cases[] = {
        {Format("%s=%d", "a", 5), "a=5"},
        {Format("[%02d]:x", 7), "[07]:x"},
        {Format("%d.%d %s", 12, 3, "seconds"), "12.3 seconds"},
        {Format("%.2f", 1.005), "1.00"},
        {Format("100%% done"), "100% done"},
        {Format("%s and %s", "only one"), "only one and %s"},  // missing argument
        {Format("%d items", "seven"), "seven items"},          // argument of another kind
        {Format("50% off %s", "x"), "50% off x"},              // stray percent
        {Format("trailing %"), "trailing %"},
        {Format("%X", 255u), "FF"},
        // A double is truncated for an integer conversion only when it fits; NaN, infinities,
        // values out of range and negative values for an unsigned one are shown as themselves.
        {Format("%d|%u|%c", 3.7, 2.0, 65.0), "3|2|A"},
        {Format("%d", -0x1p63), "-9223372036854775808"},
        {Format("%d|%i", std::nan(""), 0x1p63), "nan|9.22337e+18"},
        {Format("%u|%x|%o", -1.0, 1e300, 0x1p64), "-1|1e+300|1.84467e+19"},
        {Format("%c|%X", HUGE_VAL, -HUGE_VAL), "inf|-inf"},
        {Format("[%4d]", std::nan("")), "[ nan]"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].got, cases[i].want);
    }
    EXPECT_EQ(FormatPlaceholders("a %s b %d %% c %02d"), (std::vector<std::string>{"s", "d", "d"}));
}

TEST(UtilDebug, LineFormatAndHooks) {
    std::vector<std::string> seen;
    UtilDebug::HookErrLog([&](const std::string& l) { seen.push_back(l); });
    LogOptions quiet;
    quiet.toPrint = false;
    std::string line = UtilDebug::ERR("boom", quiet);
    UtilDebug::UnHookAll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], line);
    EXPECT_EQ(line.rfind("ERROR:[", 0), 0u);
    EXPECT_NE(line.find("]:boom; [@test_format_and_log.cpp:"), std::string::npos);
    EXPECT_NE(line.find("_TestBody()]"), std::string::npos);
}

TEST(UtilDebug, DumpRendersNestedValuesWithMasks) {
    DumpOptions o;
    o.print = false;
    o.trace = false;
    o.mask_key = {"to", "pw"};
    o.hex_list = {"flags"};
    nlohmann::json v = {{"to", {"a@b", "c@d"}}, {"pw", "secret"}, {"flags", 255}, {"r", 1.5}, {"n", nullptr},
                        {"ok", true}, {"list", {1, "x"}}};
    std::string out = UtilDebug::Dump(v, o, "T");
    EXPECT_EQ(out,
              "****** Dump: <T> ******\n"
              "****** Begin of DataBlock Dumping ******\n"
              "Dict{7}\n"
              "    flags => 0xFF\n"
              "    list => List[2]\n"
              "        [0]:1\n"
              "        [1]:\"x\"\n"
              "    n => None\n"
              "    ok => True\n"
              "    pw => \"***\"\n"
              "    r => 1.500000\n"
              "    to => List[2]\n"
              "        [0]:\"***\"\n"
              "        [1]:\"***\"\n"
              "------ End of DataBlock Dumping ------");
    EXPECT_EQ(out.find("secret"), std::string::npos);
}

TEST(UtilDebug, CallerNameAndSignatureSplit) {
    auto [cls, fn] = UtilDebug::SplitFunctionName("void glx::Board::HandleEvent(const string&, int)");
    EXPECT_EQ(cls, "Board");
    EXPECT_EQ(fn, "HandleEvent");
    auto [cls2, fn2] = UtilDebug::SplitFunctionName("int main(int, char**)");
    EXPECT_EQ(cls2, "");
    EXPECT_EQ(fn2, "main");
    EXPECT_EQ(UtilDebug::MaskEmail(R"({"to": "a@b.com", "url": "http://x@y"})"), R"({"to": "***", "url": "http://x@y"})");
    EXPECT_EQ(UtilDebug::MaskEmail("abcdef", 3), "abc");
}
