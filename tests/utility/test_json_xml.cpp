/*
 * Tests UtilJson's writing, loading and nesting limit, and XmlSimple's conversion of XML into a
 * JSON map. The code under test reports failures as returned pairs of a value and an optional
 * message, never as exceptions, and gives a null value on error. Tests that touch files create a
 * fresh directory under the temp path with NewTempDir and remove it at the end. The table-driven
 * cases use SCOPED_TRACE so a failure names its input.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "XmlSimple.h"

using namespace glx;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

fs::path NewTempDir() {
    std::random_device rd;
    // Two random_device draws make the name unlikely to clash with another run. create_directories
    // also succeeds if the directory exists.
    fs::path p = fs::temp_directory_path() / ("glx_json_test_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(p);
    return p;
}

}  // namespace

TEST(UtilJson, ExactOutputBytes) {
    json v = {{"b", 1},
              {"a", {1, 2.5, json::object(), json::array()}},
              {"\xC3\xA9", "\xC3\xA9\xF0\x9F\x98\x80"},
              {"c", {{"z", nullptr}, {"y", true}}},
              {"t", "tab\t\"q\"/\x7F"}};
    auto [text, err] = UtilJson::SaveToJsonString(v);
    ASSERT_FALSE(err);
    EXPECT_EQ(text,
              "{\n"
              "    \"a\": [\n"
              "        1,\n"
              "        2.5,\n"
              "        {},\n"
              "        []\n"
              "    ],\n"
              "    \"b\": 1,\n"
              "    \"c\": {\n"
              "        \"y\": true,\n"
              "        \"z\": null\n"
              "    },\n"
              "    \"t\": \"tab\\t\\\"q\\\"/\\u007f\",\n"
              "    \"\\u00e9\": \"\\u00e9\\ud83d\\ude00\"\n"
              "}");
    // What we write reads back to the same value.
    EXPECT_EQ(UtilJson::LoadFromString(text).first, v);
}

TEST(UtilJson, ErrorsAreReturnedNotThrown) {
    // Invalid UTF-8 in a value makes the writer return an error and empty text.
    auto [bad, err] = UtilJson::SaveToJsonString(json{{"k", "\xC3\x28"}});
    EXPECT_TRUE(err);
    EXPECT_TRUE(bad.empty());

    // A truncated document yields an error and a null value.
    auto [v, parseErr] = UtilJson::LoadFromString("{\"a\": ");
    EXPECT_TRUE(parseErr);
    EXPECT_TRUE(v.is_null());
    // A leading UTF-8 byte order mark is skipped before parsing.
    auto [bom, bomErr] = UtilJson::LoadFromString("\xEF\xBB\xBF{\"a\": \"\\u00e9\"}");
    EXPECT_FALSE(bomErr);
    EXPECT_EQ(bom["a"], "\xC3\xA9");
}

TEST(UtilJson, NestingBeyondTheLimitIsRefusedBeforeParsing) {
    // Levels alternate between arrays at even depth and objects with key "k" at odd depth, and
    // they close in reverse. For example, nest(2) gives [{"k":1}].
    auto nest = [](int depth, const std::string& inner = "1") {
        std::string t;
        for (int i = 0; i < depth; ++i) t += i % 2 ? "{\"k\":" : "[";
        t += inner;
        for (int i = depth - 1; i >= 0; --i) t += i % 2 ? "}" : "]";
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        bool tooDeep;
    };
    // The limit is 64 levels, and brackets inside strings are not counted. In the backslash case,
    // the escaped backslash lets the next quote close the string, so nest(64) sits inside the
    // outer array at depth 65. Two sibling nests of 63 inside one array reach only 64.
    const Case cases[] = {
        {"64 levels", nest(64), false},
        {"65 levels", nest(65), true},
        {"brackets in strings do not count", "[\"" + std::string(200, '[') + "\\\"{{{\"]", false},
        // An escaped backslash ends before the quote: the brackets after it are outside the string.
        {"string ending in a backslash", "[\"\\\\\"," + nest(64) + "]", true},
        {"closed levels give their depth back", "[" + nest(63) + "," + nest(63) + "]", false},
        {"a document of brackets", std::string(100000, '['), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UtilJson::NestsTooDeep(c.text), c.tooDeep);
        // A document that is too deep is refused with ERR_TOO_DEEP and a null value.
        // ParseOrDiscard gives a discarded value for the same input.
        auto [v, err] = UtilJson::LoadFromString(c.text);
        if (c.tooDeep) {
            EXPECT_EQ(err, std::string(UtilJson::ERR_TOO_DEEP));
            EXPECT_TRUE(v.is_null());
            EXPECT_TRUE(UtilJson::ParseOrDiscard(c.text).is_discarded());
        } else {
            EXPECT_FALSE(err) << *err;
            EXPECT_FALSE(UtilJson::ParseOrDiscard(c.text).is_discarded());
        }
    }
}

TEST(UtilJson, FilesAreWrittenWhole) {
    const fs::path dir = NewTempDir();
    const std::string file = (dir / "doc.json").string();
    // A missing file is reported as its quoted path followed by "not found".
    EXPECT_EQ(UtilJson::LoadFromJsonFile(file).second, "\"" + file + "\" not found");

    json v = {{"name",
               "Gr\xC3\xBC\xC3\x9F"
               "e"}};
    // SaveToJsonFile returns an error only on failure. The bytes it writes equal
    // SaveToJsonString's text.
    EXPECT_FALSE(UtilJson::SaveToJsonFile(file, v));
    EXPECT_EQ(UtilFileSystem::ReadFile(file, true).first, UtilJson::SaveToJsonString(v).first);
    EXPECT_EQ(UtilJson::LoadFromJsonFile(file), std::make_pair(v, std::optional<std::string>{}));

    // A value that cannot be written leaves the old file as it was.
    const std::string before = UtilFileSystem::ReadFile(file, true).first;
    EXPECT_TRUE(UtilJson::SaveToJsonFile(file, json{{"x", "\xFF"}}));
    EXPECT_EQ(UtilFileSystem::ReadFile(file, true).first, before);

    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read.
    std::ofstream(dir / "broken.json") << "{\"a\": [1, 2";
    auto [none, err] = UtilJson::LoadFromJsonFile((dir / "broken.json").string());
    EXPECT_TRUE(err);
    EXPECT_TRUE(none.is_null());
    fs::remove_all(dir);
}

TEST(XmlSimple, ShapeOfTheMap) {
    struct Case {
        const char* xml;
        std::vector<std::string> forceArray;
        bool needAttr;
        json want;
    };
    // A repeated element name becomes a list, while a single one stays a plain value unless it is
    // named in forceArray. With needAttr each element gets "__attr", null when it has no
    // attributes, and leaf text moves under "text".
    const Case cases[] = {
        {"<r><item>1</item><item>2</item><one>x</one></r>", {}, false, {{"r", {{"item", {"1", "2"}}, {"one", "x"}}}}},
        {"<r><item>1</item></r>", {}, false, {{"r", {{"item", "1"}}}}},
        {"<r><item>1</item></r>", {"item"}, false, {{"r", {{"item", {"1"}}}}}},
        // A repeated branch becomes a list of maps; text between children is ignored.
        {"<r> lost <g><v>1</v></g> lost <g><v>2</v><v>3</v></g><e/></r>",
         {},
         false,
         {{"r", {{"g", {{{"v", "1"}}, {{"v", {"2", "3"}}}}}, {"e", ""}}}}},
        {"<r><a k=\"1\">t</a><b/></r>",
         {},
         true,
         {{"r",
           {{"__attr", nullptr},
            {"a", {{"text", "t"}, {"__attr", {{"k", "1"}}}}},
            {"b", {{"text", ""}, {"__attr", nullptr}}}}}}},
        {"<r x=\"y\"><a>t</a></r>", {}, false, {{"r", {{"a", "t"}}}}},  // attributes only on request
        // Qualified names are kept as written.
        {"<s:Envelope xmlns:s=\"urn:e\"><s:Body><m:Reply xmlns:m=\"urn:m\"><m:v>ok</m:v></m:Reply></s:Body>"
         "</s:Envelope>",
         {},
         true,
         {{"s:Envelope",
           {{"__attr", {{"xmlns:s", "urn:e"}}},
            {"s:Body",
             {{"__attr", nullptr},
              {"m:Reply", {{"__attr", {{"xmlns:m", "urn:m"}}}, {"m:v", {{"text", "ok"}, {"__attr", nullptr}}}}}}}}}}},
        // Entities and references; CDATA is text; comments and PIs are no nodes.
        {"<?xml version=\"1.0\"?><!-- c --><r><a>&lt;&amp;&gt;&quot;&apos;&#233;&#x41;</a><!-- c --><?pi x?>"
         "<b>x<!-- c -->y<![CDATA[<z>]]></b><c>  </c></r>",
         {},
         false,
         {{"r",
           {{"a",
             "<&>\"'\xC3\xA9"
             "A"},
            {"b", "xy<z>"},
            {"c", "  "}}}}},
        // A DTD is never applied.
        {"<!DOCTYPE r [<!ENTITY boom \"BOOM\">]><r>&boom;</r>", {}, false, {{"r", "&boom;"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        auto [got, err] = XmlSimple::ParseString(c.xml, "", c.forceArray, c.needAttr);
        EXPECT_FALSE(err) << *err;
        EXPECT_EQ(got, c.want) << got.dump();
    }
}

TEST(XmlSimple, EncodingsAndErrors) {
    // Latin-1 input is converted to UTF-8, so the single byte 0xE9 comes out as the two bytes C3
    // A9.
    EXPECT_EQ(XmlSimple::ParseString("<r>caf\xE9</r>", "ISO-8859-1").first, json({{"r", "caf\xC3\xA9"}}));
    EXPECT_EQ(XmlSimple::ParseString("<r>caf\xC3\xA9</r>", "UTF-8").first, json({{"r", "caf\xC3\xA9"}}));
    const std::string le("\xFF\xFE<\0r\0>\0\x3D\xD8\x00\xDE<\0/\0r\0>\0", 20);  // BOM, <r>U+1F600</r>
    EXPECT_EQ(XmlSimple::ParseString(le, "utf-16").first, json({{"r", "\xF0\x9F\x98\x80"}}));
    const std::string be("\0<\0r\0>\0\xE9\0<\0/\0r\0>", 16);
    EXPECT_EQ(XmlSimple::ParseString(be, "utf-16be").first, json({{"r", "\xC3\xA9"}}));
    // An unknown encoding name is returned as an error message naming it.
    EXPECT_EQ(XmlSimple::ParseString("<r/>", "klingon").second, "Invalid encoding klingon");

    std::vector<std::string> logged;
    UtilDebug::HookErrLog([&](const std::string& line) { logged.push_back(line); });
    // The inputs are a mismatched close tag, empty input, two roots, invalid UTF-8 and text after
    // the root.
    const char* broken[] = {"<r><a></r>", "", "<r/><s/>", "<r>\xC3\x28</r>", "<r/>trailing"};
    for (const char* xml : broken) {
        SCOPED_TRACE(xml);
        auto [got, err] = XmlSimple::ParseString(xml);
        EXPECT_TRUE(err);
        EXPECT_TRUE(got.is_null());
    }
    UtilDebug::UnHookAll();
    // Each failed parse also logs exactly one error line through the hook.
    EXPECT_EQ(logged.size(), std::size(broken));

    const fs::path dir = NewTempDir();
    std::ofstream(dir / "opts.xml") << "<options><url>https://x</url></options>";
    EXPECT_EQ(XmlSimple::ParseFile((dir / "opts.xml").string()).first, json({{"options", {{"url", "https://x"}}}}));
    // A missing file yields an error.
    EXPECT_TRUE(XmlSimple::ParseFile((dir / "none.xml").string()).second);
    fs::remove_all(dir);
}
