// wordgen: turns the wording sources (res/wording/<set>.txt) into the C++ tables the program
// compiles in, and refuses sources that would show a wrong or missing text at run time.
//
// Usage: wordgen --cpp OUT.cpp [--names OUT.h] SET.txt...
//
// Checks: each id has exactly seven lines, in the order eng ger fre ita spa dut chs; no id
// repeats within its set; every translation has the same placeholders as English, in kind and
// order ("%%" included), by the rules the program's formatter uses; "_cmn_" ids live in the
// common set and nowhere else, and every common id is one. Every error is printed as
// "file:line: error: ..." naming the id; with any error nothing is written and the exit code
// is 1, which fails the build.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "StrFormat.h"
#include "WordingData.h"

namespace {

constexpr std::string_view COMMON_SET = "common";
constexpr std::string_view CMN_PREFIX = "_cmn_";

struct Entry {
    std::string id;
    int line = 0;  // of the "[id]" line
    std::vector<std::string> texts;
    std::vector<int> textLines;
};

struct WordingSet {
    std::string name;
    std::string file;
    std::vector<Entry> entries;
};

class Errors {
public:
    void Add(const std::string& file, int line, const std::string& id, const std::string& msg) {
        std::string text = file + ":" + std::to_string(line) + ": error: ";
        if (!id.empty()) text += "id \"" + id + "\": ";
        m_list.push_back(text + msg);
    }
    bool Empty() const { return m_list.empty(); }
    void Print() const {
        for (const std::string& e : m_list) std::cerr << e << "\n";
        std::cerr << "wordgen: " << m_list.size() << " error(s); no wording tables written.\n";
    }

private:
    std::vector<std::string> m_list;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsIdChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsIdentifier(std::string_view s) {
    if (s.empty() || (s[0] >= '0' && s[0] <= '9')) return false;
    return std::all_of(s.begin(), s.end(), IsIdChar);
}

int LanguageColumn(std::string_view code) {
    for (size_t i = 0; i < glx::WORDING_LANGUAGE_COUNT; ++i)
        if (code == glx::WORDING_TABLE_CODES[i]) return static_cast<int>(i);
    return -1;
}

// Well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        size_t n;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            auto d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000)) return false;
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += n + 1;
    }
    return true;
}

// Resolves the escapes of the source format; false names the bad escape in `bad`.
bool Unescape(std::string_view raw, std::string& out, std::string& bad) {
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        if (i + 1 >= raw.size()) {
            bad = "\\ at the end of the line";
            return false;
        }
        char e = raw[++i];
        switch (e) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 's':
                out += ' ';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                bad = std::string("\\") + e;
                return false;
        }
    }
    return true;
}

// Placeholders of a text in order, "%%" included. A conversion never holds a '%' after its
// first character, so cutting the text at each "%%" pair (found the way the formatter finds
// them) leaves the conversions of every piece exactly as the formatter sees them in the whole.
std::vector<std::string> Placeholders(std::string_view text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == '%') {
            for (std::string& p : glx::FormatPlaceholders(text.substr(start, i - start))) out.push_back("%" + p);
            out.push_back("%%");
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    for (std::string& p : glx::FormatPlaceholders(text.substr(start))) out.push_back("%" + p);
    return out;
}

std::string JoinPlaceholders(const std::vector<std::string>& list) {
    if (list.empty()) return "none";
    std::string out;
    for (const std::string& p : list) out += (out.empty() ? "" : " ") + p;
    return out;
}

void CheckEntry(const WordingSet& set, const Entry& entry, Errors& errors) {
    const bool common = set.name == COMMON_SET;
    const bool cmnId = entry.id.rfind(CMN_PREFIX, 0) == 0;
    if (cmnId && !common) errors.Add(set.file, entry.line, entry.id, "\"_cmn_\" ids belong to the common set only");
    if (!cmnId && common)
        errors.Add(set.file, entry.line, entry.id, "every id of the common set begins with \"_cmn_\"");
    if (entry.texts.size() != glx::WORDING_LANGUAGE_COUNT) return;  // reported while reading
    const std::vector<std::string> english = Placeholders(entry.texts[0]);
    for (size_t k = 1; k < glx::WORDING_LANGUAGE_COUNT; ++k) {
        std::vector<std::string> other = Placeholders(entry.texts[k]);
        if (other != english)
            errors.Add(set.file, entry.textLines[k], entry.id,
                       std::string("placeholders of \"") + glx::WORDING_TABLE_CODES[k] + "\" (" +
                           JoinPlaceholders(other) + ") differ from English (" + JoinPlaceholders(english) + ")");
    }
}

WordingSet ReadSet(const std::string& file, Errors& errors) {
    WordingSet set;
    set.file = file;
    set.name = std::filesystem::path(file).stem().string();
    if (!IsIdentifier(set.name)) errors.Add(file, 0, "", "the set name \"" + set.name + "\" is not a plain name");

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.Add(file, 0, "", "cannot be read");
        return set;
    }
    std::map<std::string, int> seen;  // id -> line
    Entry* current = nullptr;
    auto finish = [&](int line) {
        if (current && current->texts.size() < glx::WORDING_LANGUAGE_COUNT)
            errors.Add(file, line, current->id,
                       std::string("missing line \"") + glx::WORDING_TABLE_CODES[current->texts.size()] +
                           "\" (each id needs the seven lines eng ger fre ita spa dut chs)");
        current = nullptr;
    };

    std::string raw;
    int lineNo = 0;
    while (std::getline(in, raw)) {
        ++lineNo;
        std::string_view line(raw);
        if (lineNo == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.remove_prefix(3);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = Trim(line);
        if (trimmed.empty() || trimmed.front() == '#') continue;

        if (trimmed.front() == '[') {
            finish(lineNo);
            if (trimmed.back() != ']') {
                errors.Add(file, lineNo, "", "an id line is written \"[id]\"");
                continue;
            }
            std::string id(Trim(trimmed.substr(1, trimmed.size() - 2)));
            if (!IsIdentifier(id)) {
                errors.Add(file, lineNo, id, "an id holds only letters, digits and \"_\"");
                continue;
            }
            if (auto it = seen.find(id); it != seen.end()) {
                errors.Add(file, lineNo, id, "duplicate id (first at line " + std::to_string(it->second) + ")");
                continue;
            }
            seen[id] = lineNo;
            set.entries.push_back({id, lineNo, {}, {}});
            current = &set.entries.back();
            continue;
        }

        size_t eq = trimmed.find('=');
        std::string code(eq == std::string_view::npos ? std::string_view() : Trim(trimmed.substr(0, eq)));
        int column = LanguageColumn(code);
        if (column < 0) {
            errors.Add(file, lineNo, current ? current->id : "",
                       "expected \"[id]\" or \"<language code> = <text>\" with one of eng ger fre ita spa dut chs");
            continue;
        }
        if (!current) {
            errors.Add(
                file, lineNo, set.entries.empty() ? "" : set.entries.back().id,
                "language line \"" + code + "\" outside an id (more than seven lines, or no \"[id]\" before it)");
            continue;
        }
        size_t expected = current->texts.size();
        if (static_cast<size_t>(column) != expected) {
            errors.Add(file, lineNo, current->id,
                       std::string("expected line \"") + glx::WORDING_TABLE_CODES[expected] + "\", found \"" + code +
                           "\" (each id needs the seven lines eng ger fre ita spa dut chs, in this order)");
            current = nullptr;  // the rest of this id would only repeat the same error
            continue;
        }
        std::string text, bad;
        if (!Unescape(Trim(trimmed.substr(eq + 1)), text, bad))
            errors.Add(file, lineNo, current->id, "unknown escape " + bad + " (use \\n \\t \\s \\\\)");
        if (!IsValidUtf8(text)) errors.Add(file, lineNo, current->id, "the text is not valid UTF-8");
        current->texts.push_back(std::move(text));
        current->textLines.push_back(lineNo);
        if (current->texts.size() == glx::WORDING_LANGUAGE_COUNT) current = nullptr;
    }
    finish(lineNo);
    for (const Entry& e : set.entries) CheckEntry(set, e, errors);
    return set;
}

// A C++ string literal; every byte outside printable ASCII as a three-digit octal escape,
// which cannot run into the next character the way a hex escape can.
std::string Literal(std::string_view text) {
    std::string out = "\"";
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            out += ch;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string GenerateTables(const std::vector<WordingSet>& sets) {
    std::ostringstream o;
    o << "// Generated by wordgen from res/wording/*.txt; do not edit.\n"
         "#include \"WordingData.h\"\n\n"
         "namespace glx {\n\nnamespace {\n\n";
    for (size_t s = 0; s < sets.size(); ++s) {
        const WordingSet& set = sets[s];
        if (set.entries.empty()) continue;
        o << "// " << set.name << "\n";
        o << "const char* const IDS_" << s << "[] = {\n";
        for (const Entry& e : set.entries) o << "    " << Literal(e.id) << ",\n";
        o << "};\n";
        o << "const char* const TEXTS_" << s << "[][WORDING_LANGUAGE_COUNT] = {\n";
        for (const Entry& e : set.entries) {
            o << "    {";
            for (size_t k = 0; k < e.texts.size(); ++k) o << (k ? ",\n     " : "") << Literal(e.texts[k]);
            o << "},\n";
        }
        o << "};\n\n";
    }
    if (!sets.empty()) {
        o << "const WordingSetData SETS[] = {\n";
        for (size_t s = 0; s < sets.size(); ++s) {
            const WordingSet& set = sets[s];
            if (set.entries.empty())
                o << "    {" << Literal(set.name) << ", 0, nullptr, nullptr},\n";
            else
                o << "    {" << Literal(set.name) << ", " << set.entries.size() << ", IDS_" << s << ", TEXTS_" << s
                  << "},\n";
        }
        o << "};\n\n";
    }
    o << "}  // namespace\n\n"
         "WordingDataView GetWordingData() { return {"
      << (sets.empty() ? "nullptr" : "SETS") << ", " << sets.size()
      << "}; }\n\n"
         "}  // namespace glx\n";
    return o.str();
}

std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Id-name constants, one class per set, so that code naming an id that the tables lack does
// not compile.
std::string GenerateNames(const std::vector<WordingSet>& sets) {
    static const std::set<std::string> keywords = {
        "alignas",       "alignof",     "and",        "and_eq",   "asm",       "auto",
        "bitand",        "bitor",       "bool",       "break",    "case",      "catch",
        "char",          "class",       "compl",      "concept",  "const",     "consteval",
        "constexpr",     "constinit",   "const_cast", "continue", "co_await",  "co_return",
        "co_yield",      "decltype",    "default",    "delete",   "do",        "double",
        "dynamic_cast",  "else",        "enum",       "explicit", "export",    "extern",
        "false",         "float",       "for",        "friend",   "goto",      "if",
        "inline",        "int",         "long",       "mutable",  "namespace", "new",
        "noexcept",      "not",         "not_eq",     "nullptr",  "operator",  "or",
        "or_eq",         "private",     "protected",  "public",   "register",  "reinterpret_cast",
        "requires",      "return",      "short",      "signed",   "sizeof",    "static",
        "static_assert", "static_cast", "struct",     "switch",   "template",  "this",
        "thread_local",  "throw",       "true",       "try",      "typedef",   "typeid",
        "typename",      "union",       "unsigned",   "using",    "virtual",   "void",
        "volatile",      "wchar_t",     "while",      "xor",      "xor_eq"};
    std::ostringstream o;
    o << "// Generated by wordgen from res/wording/*.txt; do not edit.\n"
         "#pragma once\n\n"
         "namespace glx::WordingNameList {\n";
    for (const WordingSet& set : sets) {
        o << "\nstruct " << UpperCase(set.name) << " {\n"
          << "    static constexpr const char* SET = " << Literal(set.name) << ";\n";
        for (const Entry& e : set.entries) {
            std::string member = keywords.count(e.id) || e.id == "SET" ? e.id + "_" : e.id;
            o << "    static constexpr const char* " << member << " = " << Literal(e.id) << ";\n";
        }
        o << "};\n";
    }
    o << "\n}  // namespace glx::WordingNameList\n";
    return o.str();
}

// Leaves an unchanged file untouched, so that what includes it is not rebuilt for nothing.
bool WriteIfChanged(const std::string& path, const std::string& data) {
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::ostringstream old;
        old << in.rdbuf();
        if (old.str() == data) return true;
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (auto err = glx::WriteFileAtomic(path, data)) {
        std::cerr << path << ": error: " << *err << "\n";
        return false;
    }
    return true;
}

int Usage() {
    std::cerr << "usage: wordgen --cpp OUT.cpp [--names OUT.h] SET.txt...\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string cppOut, namesOut;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--cpp" && i + 1 < argc)
            cppOut = argv[++i];
        else if (arg == "--names" && i + 1 < argc)
            namesOut = argv[++i];
        else if (arg.rfind("--", 0) == 0)
            return Usage();
        else
            files.push_back(arg);
    }
    if (cppOut.empty()) return Usage();

    Errors errors;
    std::vector<WordingSet> sets;
    std::map<std::string, std::string> setFiles;
    for (const std::string& f : files) {
        WordingSet set = ReadSet(f, errors);
        if (auto it = setFiles.find(set.name); it != setFiles.end()) {
            errors.Add(f, 0, "", "set \"" + set.name + "\" is given twice (also " + it->second + ")");
            continue;
        }
        setFiles[set.name] = f;
        sets.push_back(std::move(set));
    }
    if (!errors.Empty()) {
        errors.Print();
        return 1;
    }
    std::sort(sets.begin(), sets.end(), [](const WordingSet& a, const WordingSet& b) { return a.name < b.name; });
    if (!WriteIfChanged(cppOut, GenerateTables(sets))) return 1;
    if (!namesOut.empty() && !WriteIfChanged(namesOut, GenerateNames(sets))) return 1;
    return 0;
}
