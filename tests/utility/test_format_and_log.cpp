/*
 * Tests the printf-style Format helper and the UtilDebug logger against exact expected strings.
 * The Format cases cover ordinary conversions and how missing, mismatched or stray placeholders
 * are passed through rather than treated as failures. The logging tests install a capture hook
 * with HookErrLog or HookDbgLog and emit lines with printing off or sent to a temporary file. They
 * call UnHookAll before checking, so no hook outlives the locals it captures. Dump is checked with
 * masked keys, hex fields and escaped control characters, and the last test caches start-up lines
 * and flushes them to a file to check line ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "StrFormat.h"
#include "UtilDebug.h"

using namespace glx;

TEST(Format, ConversionsAndMismatches) {
    struct Case {
        std::string got, want;
    };
    // Each got string is produced when the array is initialised. The loop only compares, and
    // SCOPED_TRACE reports the index of a failing case.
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
    // Only conversion letters are returned, in order. The escaped %% is skipped and flags or
    // widths such as 02 are dropped, so "%02d" yields "d".
    EXPECT_EQ(FormatPlaceholders("a %s b %d %% c %02d"), (std::vector<std::string>{"s", "d", "d"}));
}

TEST(UtilDebug, LineFormatAndHooks) {
    std::vector<std::string> seen;
    // The lambda captures seen by reference, so the hook must be removed with UnHookAll while seen
    // is still alive.
    UtilDebug::HookErrLog([&](const std::string& l) { seen.push_back(l); });
    LogOptions quiet;
    quiet.toPrint = false;
    // With toPrint false nothing goes to the console, but the hook still receives the line, and
    // ERR returns that same text.
    std::string line = UtilDebug::ERR("boom", quiet);
    UtilDebug::UnHookAll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], line);
    // rfind at position 0 is a starts-with test.
    EXPECT_EQ(line.rfind("ERROR:[", 0), 0u);
    EXPECT_NE(line.find("]:boom; [@test_format_and_log.cpp:"), std::string::npos);
    // The line ends with the call site: the file name and the calling function, which inside a
    // gtest body ends in _TestBody().
    EXPECT_NE(line.find("_TestBody()]"), std::string::npos);
}

TEST(UtilDebug, DumpRendersNestedValuesWithMasks) {
    DumpOptions o;
    o.print = false;
    o.trace = false;
    // Values under a masked key become "***", including each string inside a list. hexList prints
    // integers in upper-case hex, so 255 becomes 0xFF.
    o.maskKey = {"to", "pw"};
    o.hexList = {"flags"};
    nlohmann::json v = {{"to", {"a@b", "c@d"}}, {"pw", "secret"}, {"flags", 255},    {"r", 1.5},
                        {"n", nullptr},         {"ok", true},     {"list", {1, "x"}}};
    std::string out = UtilDebug::Dump(v, o, "T");
    // Keys appear sorted because nlohmann::json keeps objects in key order. A float gets six
    // decimals, null prints as None, and true prints as True.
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
    // The class is the last qualifier before the function name, with namespaces, the return type
    // and parameters dropped. A free function gives an empty class.
    auto [cls, fn] = UtilDebug::SplitFunctionName("void glx::Board::HandleEvent(const string&, int)");
    EXPECT_EQ(cls, "Board");
    EXPECT_EQ(fn, "HandleEvent");
    auto [cls2, fn2] = UtilDebug::SplitFunctionName("int main(int, char**)");
    EXPECT_EQ(cls2, "");
    EXPECT_EQ(fn2, "main");
    EXPECT_EQ(UtilDebug::MaskEmail(R"({"to": "a@b.com", "url": "http://x@y"})"),
              R"({"to": "***", "url": "http://x@y"})");
    // The second argument caps the result length: "abcdef" with 3 gives "abc".
    EXPECT_EQ(UtilDebug::MaskEmail("abcdef", 3), "abc");
}

TEST(UtilDebug, TextFromDataCannotBreakTheLineButTheLoggersOwnBreaksStay) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    std::vector<std::string> seen;
    UtilDebug::HookDbgLog([&](const std::string& l) { seen.push_back(l); });
    LogOptions toFile;
    toFile.fp = out;
    // A name as a corrupt file or a device may deliver it.
    static constexpr char RAW[] = "name=a\r\nERROR:[00:00:00]:forged\x01\x1b\x7f\tend\0z";
    // sizeof RAW - 1 keeps the embedded NUL and the z after it, dropping only the array's own
    // terminator.
    UtilDebug::DBG(std::string(RAW, sizeof RAW - 1), toFile);
    // LogBlock frames the entry with an empty line before and after. These breaks come from the
    // logger itself and survive the escaping of message text.
    LogOptions block = LogBlock();
    block.fp = out;
    UtilDebug::DBG("block", block);
    DumpOptions d;
    d.print = false;
    d.trace = false;
    d.wrapper = false;
    const std::string dump = UtilDebug::Dump({{"k\ney", "v\r\nal"}}, d);
    UtilDebug::UnHookAll();

    // After the writes the temporary file's position is at its end, so it must be rewound before
    // reading.
    std::rewind(out);
    std::string written;
    for (int c; (c = std::fgetc(out)) != EOF;) written += static_cast<char>(c);
    std::fclose(out);

    ASSERT_EQ(seen.size(), 3u);
    const std::string first = seen[0];
    EXPECT_EQ(first.find('\n'), std::string::npos);
    // Control bytes in the message become \r, \n or \xHH escapes with upper-case hex, and tab
    // stays as is. A forged "ERROR:" therefore cannot start a line of its own.
    EXPECT_NE(first.find("]:name=a\\r\\nERROR:[00:00:00]:forged\\x01\\x1B\\x7F\tend\\x00z; [@"), std::string::npos)
        << first;
    EXPECT_EQ(written.find('\r'), std::string::npos);
    // Exactly: the first entry's line, then the block with an empty line before and after.
    EXPECT_EQ(written, first + "\n" + seen[1] + "\n");
    EXPECT_EQ(seen[1].rfind("\nDEBUG:[", 0), 0u);
    EXPECT_EQ(seen[1].substr(seen[1].size() - 3), ")]\n");
    EXPECT_EQ(dump, "Dict{1}\n    k\\ney => \"v\\r\\nal\"");
}

TEST(UtilDebug, StartUpCacheIsWrittenWithTheHostsLineEnds) {
    // A random suffix keeps concurrent runs from sharing one cache file.
    const std::string file =
        (std::filesystem::temp_directory_path() / ("glx_cache_" + std::to_string(std::random_device{}()) + ".txt"))
            .string();
    std::filesystem::remove(file);
    // Between StartCache and FlushCache, log lines are collected and then written to the given
    // file.
    UtilDebug::StartCache();
    UtilDebug::DBG("first");
    UtilDebug::WRN("second", LogBlock());
    UtilDebug::FlushCache(file);
    // Binary mode stops the stream from translating the line ends under test.
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    const std::string sep(58, '=');
    const std::string end = UtilDebug::LineEnd();
    // Every break around the runs of 58 '=' separators, and the final one, must be LineEnd(), so
    // on hosts other than Windows no '\r' may appear.
    EXPECT_NE(text.find(end + sep + end + sep + end + sep + end), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
#ifndef _WIN32
    EXPECT_EQ(text.find('\r'), std::string::npos);
#endif
}
