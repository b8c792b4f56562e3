/*
 * Writes the program's log lines and data dumps to standard output or a given stream, and passes
 * each line to a per-level hook. All callers share module-wide state: three hooks behind one
 * mutex, an atomic debug-output switch, and a line cache behind its own mutex. DBG, WRN and ERR
 * all go through Log, which builds one line, prints it unless suppressed and hands it to its hook;
 * Dump renders a JSON tree the same way. StartCache must come before FlushCache: it turns debug
 * output off and points every hook at the cache. FlushCache appends the cache to the file, removes
 * all hooks and turns debug output back on.
 */
#include "UtilDebug.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace glx {

namespace {

std::mutex g_hookMutex;
// Indexed by hook slot: DBG, ERR and WRN pass 0, 1 and 2 to Log; Dump also uses 0 and
// PrintTracebackInfo 1.
UtilDebug::Hook g_hooks[3];  // 0 debug, 1 error, 2 warning
// Starts on; only debug lines and dumps check it, while warnings and errors are printed whatever
// its value.
std::atomic<bool> g_debugOn{true};

std::mutex g_cacheMutex;
// Lines collected while StartCache's hooks are set; FlushCache takes them all at once by swapping.
std::vector<std::string> g_cache;

std::string Demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates with malloc, so the result is released with free; when demangling
    // fails (status not 0) the raw mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? std::string(out.get()) : std::string(name);
}

std::string BaseName(const char* path) {
    // A null path gives an empty name; the last '/' or '\' ends the directory part, so
    // "src/a/b.cpp" gives "b.cpp".
    std::string_view p(path ? path : "");
    size_t pos = p.find_last_of("/\\");
    return std::string(pos == std::string_view::npos ? p : p.substr(pos + 1));
}

std::string NowHMS() {
    std::time_t t = std::time(nullptr);
    std::tm tmv{};
#ifdef _WIN32
    localtime_s(&tmv, &t);
#else
    localtime_r(&t, &tmv);
#endif
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    return buf;
}

void CallHook(int slot, const std::string& line) {
    // The hook is copied under the mutex and called after the lock is released, so a hook that
    // logs, hooks or unhooks does not wait on g_hookMutex held by this same thread.
    UtilDebug::Hook h;
    {
        std::lock_guard<std::mutex> lk(g_hookMutex);
        h = g_hooks[slot];
    }
    if (!h) return;
    try {
        h(line);
    } catch (...) {
        // A hook that fails must not take logging down with it.
    }
}

// Line breaks the logger itself puts into an entry ("\n") in the host's form.
std::string HostLineEnds(std::string_view text) {
#ifdef _WIN32
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        // Each '\n' gets a '\r' in front, so "a\nb" becomes "a\r\nb".
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
#else
    return std::string(text);
#endif
}

void WriteOut(FILE* fp, const std::string& text, bool flush) {
    if (!fp) fp = stdout;
    std::string out = text;
    // The line end is appended before writing so that text and line end leave in a single fwrite
    // call.
    out += UtilDebug::LineEnd();
    std::fwrite(out.data(), 1, out.size(), fp);  // one write per line
    // Flushing is requested by Log's default only for debug lines; Dump and the traceback block
    // always flush.
    if (flush) std::fflush(fp);
}

std::string RenderScalar(const nlohmann::json& v, bool asHex, int maxLen) {
    char buf[64];
    // Scalars use the words None, True and False, and floats show six decimals.
    switch (v.type()) {
        case nlohmann::json::value_t::null:
            return "None";
        case nlohmann::json::value_t::boolean:
            return v.get<bool>() ? "True" : "False";
        case nlohmann::json::value_t::number_integer:
            if (asHex) {
                // Negative integers print as a sign plus the hex of the magnitude: -255 gives
                // "-0xFF".
                long long n = v.get<long long>();
                std::snprintf(buf, sizeof buf, n < 0 ? "-0x%llX" : "0x%llX",
                              static_cast<unsigned long long>(n < 0 ? -n : n));
            } else {
                std::snprintf(buf, sizeof buf, "%lld", v.get<long long>());
            }
            return buf;
        case nlohmann::json::value_t::number_unsigned:
            std::snprintf(buf, sizeof buf, asHex ? "0x%llX" : "%llu", v.get<unsigned long long>());
            return buf;
        case nlohmann::json::value_t::number_float:
            std::snprintf(buf, sizeof buf, "%.6f", v.get<double>());
            return buf;
        case nlohmann::json::value_t::string: {
            std::string s = v.get<std::string>();
            // A negative maxLen keeps the whole text; the cut counts bytes and is made before
            // escaping, so the escaped text can be longer than maxLen.
            if (maxLen >= 0 && s.size() > static_cast<size_t>(maxLen)) s.resize(static_cast<size_t>(maxLen));
            return "\"" + UtilDebug::EscapeControl(s) + "\"";
        }
        // Binary and any other remaining JSON type all show the same marker.
        default:
            return "---BINARY-DATA---";
    }
}

void RenderValue(std::string& out, const nlohmann::json& v, const std::string& prefix, int depth,
                 const DumpOptions& opt, bool asHex) {
    // Children are indented four blanks per level: entries of the top value get 4 blanks, their
    // children 8.
    const std::string indent(4 * static_cast<size_t>(depth + 1), ' ');
    if (v.is_object()) {
        out += prefix + "Dict{" + std::to_string(v.size()) + "}\n";
        for (auto it = v.begin(); it != v.end(); ++it) {
            const std::string key = UtilDebug::EscapeControl(it.key());
            // A skipped key leaves no line at all, although the Dict{} count above still includes
            // it.
            if (opt.skipKey.count(it.key())) continue;
            try {
                if (opt.maskKey.count(it.key())) {
                    nlohmann::json masked = "***";
                    // A masked array keeps its length, as n "***" texts; any other masked value is
                    // one "***". Hex is turned off because nothing numeric is left.
                    if (it->is_array()) masked = nlohmann::json(std::vector<std::string>(it->size(), "***"));
                    RenderValue(out, masked, indent + key + " => ", depth + 1, opt, false);
                } else {
                    // Hex applies only where the key is listed; it passes on to list items below
                    // it, but every key of a nested dict is looked up afresh.
                    RenderValue(out, *it, indent + key + " => ", depth + 1, opt, opt.hexList.count(it.key()) > 0);
                }
            } catch (...) {
                // A failing entry adds an error line, and the loop goes on with the next key.
                out += "ERROR: Dump dict failed at key: " + key + ".\n";
            }
        }
    } else if (v.is_array()) {
        out += prefix + "List[" + std::to_string(v.size()) + "]\n";
        for (size_t i = 0; i < v.size(); ++i) {
            try {
                RenderValue(out, v[i], indent + "[" + std::to_string(i) + "]:", depth + 1, opt, asHex);
            } catch (...) {
                out += "ERROR: Dump list failed at item No." + std::to_string(i) + ".\n";
            }
        }
    } else {
        out += prefix + RenderScalar(v, asHex, opt.maxLength) + "\n";
    }
}

}  // namespace

const char* UtilDebug::LineEnd() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

std::string UtilDebug::EscapeControl(std::string_view text) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        // Bytes from 0x20 up pass unchanged except DEL, so UTF-8 multibyte characters stay
        // readable; 0x01 becomes "\x01" and 0x7F becomes "\x7F".
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
        } else if (c == '\t') {
            out += ch;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            out += "\\x";
            out += HEX[c >> 4];
            out += HEX[c & 0xF];
        }
    }
    return out;
}

std::pair<std::string, std::string> UtilDebug::SplitFunctionName(std::string_view sig) {
    // Cut the parameter list: the first '(' outside template brackets.
    int angle = 0;
    // paren stays at the end when no '(' is found, so the whole text is kept as the name.
    size_t paren = sig.size();
    for (size_t i = 0; i < sig.size(); ++i) {
        char c = sig[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (c == '(' && angle <= 0) {
            paren = i;
            break;
        }
    }
    std::string_view head = sig.substr(0, paren);
    // Drop the return type: the last blank outside template brackets.
    angle = 0;
    size_t start = 0;
    for (size_t i = 0; i < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (c == ' ' && angle <= 0)
            start = i + 1;
    }
    head = head.substr(start);
    // Split the qualified name on its last two "::" outside template brackets.
    std::vector<std::string> parts;
    angle = 0;
    size_t from = 0;
    for (size_t i = 0; i + 1 < head.size(); ++i) {
        char c = head[i];
        if (c == '<')
            ++angle;
        else if (c == '>')
            --angle;
        else if (c == ':' && head[i + 1] == ':' && angle <= 0) {
            parts.emplace_back(head.substr(from, i - from));
            from = i + 2;
            ++i;
        }
    }
    // Example: "void ns::Cls<int>::run(int)" is cut to "void ns::Cls<int>::run", then to
    // "ns::Cls<int>::run". That gives the parts ns, Cls<int> and run, and the result {"Cls<int>",
    // "run"}; "int main()" gives {"", "main"}.
    parts.emplace_back(head.substr(from));
    std::string func = parts.back();
    std::string cls = parts.size() >= 2 ? parts[parts.size() - 2] : std::string();
    return {cls, func};
}

std::string UtilDebug::GetCallerName(Loc loc) {
    auto [cls, func] = SplitFunctionName(loc.function_name());
    // An empty function name gives an empty text rather than "(), line N".
    if (func.empty()) return "";
    // Our namespaces are lower case; classes are CamelCase or carry the "mixin"/"win" prefixes.
    bool isMethod =
        !cls.empty() && ((cls[0] >= 'A' && cls[0] <= 'Z') || cls.rfind("mixin", 0) == 0 || cls.rfind("win", 0) == 0);
    if (isMethod) return Format("%s::%s(),line %d", cls, func, loc.line());
    return Format("%s(), line %d", func, loc.line());
}

std::string UtilDebug::Log(const char* level, std::string_view msg, const LogOptions& opt, const Loc& loc, bool isDebug,
                           int hookSlot) {
    try {
        auto [cls, func] = SplitFunctionName(loc.function_name());
        std::string line;
        line.reserve(msg.size() + 96);
        // newLine puts a line end in front, so the printed entry starts with an empty line.
        if (opt.newLine) line += LineEnd();
        line += level;
        line += ":[";
        line += NowHMS();
        line += "]:";
        // Only the message is escaped; the postfix goes in with host line ends, so LogBlock's "\n"
        // really ends a line.
        line += EscapeControl(msg);
        line += "; [@";
        line += BaseName(loc.file_name());
        line += ":";
        line += std::to_string(loc.line());
        line += "_";
        line += func;
        line += "()]";
        line += HostLineEnds(opt.postfix);
        // Turning toPrint off, or debug output off for a debug line, suppresses only the write;
        // the hook below still gets the line.
        bool print = opt.toPrint && (!isDebug || g_debugOn.load());
        if (print) {
            // toFlush -1 follows the level, so debug flushes and warning and error do not; 0
            // forces no flush and any other value forces a flush.
            bool flush = opt.toFlush < 0 ? isDebug : opt.toFlush != 0;
            WriteOut(opt.fp, line, flush);
        }
        CallHook(hookSlot, line);
        return line;
    } catch (...) {
        // On any exception the caller gets its unformatted message back and nothing propagates.
        return std::string(msg);
    }
}

std::string UtilDebug::DBG(std::string_view msg, const LogOptions& opt, Loc loc) {
    return Log("DEBUG", msg, opt, loc, true, 0);
}
std::string UtilDebug::WRN(std::string_view msg, const LogOptions& opt, Loc loc) {
    return Log("WARNING", msg, opt, loc, false, 2);
}
std::string UtilDebug::ERR(std::string_view msg, const LogOptions& opt, Loc loc) {
    return Log("ERROR", msg, opt, loc, false, 1);
}

std::string UtilDebug::Dump(const nlohmann::json& data, const DumpOptions& opt, std::string_view title, Loc loc) {
    try {
        std::string out;
        if (!title.empty()) out += "****** Dump: <" + EscapeControl(title) + "> ******\n";
        if (opt.wrapper) out += "****** Begin of DataBlock Dumping ******\n";
        if (opt.trace) out += GetCallerName(loc) + "\n";
        RenderValue(out, data, "", 0, opt, false);
        if (opt.wrapper) out += "------ End of DataBlock Dumping ------\n";
        // The last line feed is dropped because WriteOut adds the platform line end itself.
        if (!out.empty() && out.back() == '\n') out.pop_back();
        // The dump's own lines are structure; the texts in it were escaped while rendering.
        out = HostLineEnds(out);
        // A dump is printed only while debug output is on, always to standard output; its hook is
        // the debug slot.
        if (opt.print && g_debugOn.load()) WriteOut(nullptr, out, true);
        CallHook(0, out);
        return out;
    } catch (...) {
        // The exception text is taken first, while it is still the one being handled; then an
        // error line and a traceback are logged, and the text is returned.
        std::string text = GetExceptionMsg();
        ERR("Dump failed at: " + GetCallerName(loc) + ".", {}, loc);
        PrintTracebackInfo();
        return text;
    }
}

std::string UtilDebug::GetExceptionMsg(const std::exception& e) {
    return Demangle(typeid(e).name()) + ": " + e.what();
}

std::string UtilDebug::GetExceptionMsg(const std::exception_ptr& e) {
    // A null pointer, meaning no exception is being handled, gives an empty text.
    if (!e) return "";
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return GetExceptionMsg(ex);
    } catch (...) {
        // For a thrown type not derived from std::exception only the type name is known, taken
        // from the exception this catch is handling.
        const std::type_info* t = abi::__cxa_current_exception_type();
        return t ? Demangle(t->name()) + ": unknown exception" : std::string("unknown exception");
    }
}

std::string UtilDebug::PrintTracebackInfo(const std::exception_ptr& e) {
    // The block is written whatever the debug switch says, and it goes to the error hook.
    std::string text = HostLineEnds("------ See trace back below for error detail ------\n" +
                                    EscapeControl(GetExceptionMsg(e)) + "\n------ trace back end ------");
    WriteOut(nullptr, text, true);
    CallHook(1, text);
    return text;
}

void UtilDebug::HookDbgLog(Hook h) {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    g_hooks[0] = std::move(h);
}
void UtilDebug::HookErrLog(Hook h) {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    g_hooks[1] = std::move(h);
}
void UtilDebug::HookWrnLog(Hook h) {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    g_hooks[2] = std::move(h);
}
void UtilDebug::UnHookDbgLog() {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    g_hooks[0] = nullptr;
}
void UtilDebug::UnHookErrLog() {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    g_hooks[1] = nullptr;
}
void UtilDebug::UnHookWrnLog() {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    g_hooks[2] = nullptr;
}
void UtilDebug::UnHookAll() {
    std::lock_guard<std::mutex> lk(g_hookMutex);
    for (auto& h : g_hooks) h = nullptr;
}

void UtilDebug::SetDebugOutput(bool on) {
    g_debugOn.store(on);
}
bool UtilDebug::GetDebugOutput() {
    return g_debugOn.load();
}

bool UtilDebug::PreprocessLogFile(const std::string& logFile, const std::string& oldLogFile,
                                  unsigned long long maxSize) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A missing file, or one whose state cannot be read, means there is nothing to rotate.
    if (!fs::exists(logFile, ec)) {
        WRN(Format("No specific log file found: %s.", logFile));
        return false;
    }
    auto size = fs::file_size(logFile, ec);
    if (ec) {
        ERR(ec.message());
        return false;
    }
    // With maxSize 20 MiB, a file of exactly 20971520 bytes is rotated too, since the test is >=.
    if (size >= maxSize) {
        DBG(Format("Log file size %d exceeded max value %d.", size, maxSize));
        // Any earlier old-generation file is deleted first; its error code is overwritten by the
        // rename's, so only a failed rename counts.
        fs::remove(oldLogFile, ec);
        fs::rename(logFile, oldLogFile, ec);
        if (ec) {
            // A locked file cannot be renamed: keep appending to it.
            WRN(Format("Failed in renaming log file \"%s\": %s", logFile, ec.message()));
            return false;
        }
        return true;
    }
    DBG("Log file size is not greater than max size.");
    return false;
}

void UtilDebug::StartCache() {
    {
        std::lock_guard<std::mutex> lk(g_cacheMutex);
        // Lines left from an earlier cache run are dropped.
        g_cache.clear();
    }
    // While caching, debug lines go only into the cache; warnings and errors are still printed as
    // well.
    SetDebugOutput(false);
    auto append = [](const std::string& line) {
        std::lock_guard<std::mutex> lk(g_cacheMutex);
        g_cache.push_back(line);
    };
    // All three hooks are replaced, so any hook set before is lost; the lambda takes only the
    // cache mutex, never g_hookMutex.
    HookDbgLog(append);
    HookErrLog(append);
    HookWrnLog(append);
}

void UtilDebug::FlushCache(const std::string& logFile) {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lk(g_cacheMutex);
        lines.swap(g_cache);
    }
    const std::string sep(58, '=');
    // Three rules of 58 '=' mark the end of the cached part; the empty last entry makes the joined
    // text end with a line end.
    lines.push_back(sep);
    lines.push_back(sep);
    lines.push_back(sep);
    lines.push_back("");
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) text += LineEnd();
        text += lines[i];
    }
    // Standard output may already be this file: flush it first so the order holds.
    std::fflush(stdout);
    // Appending in binary keeps the line ends exactly as LineEnd gave them; when the file cannot
    // be opened the lines are lost, but hooks and output are still restored below.
    std::ofstream f(logFile, std::ios::binary | std::ios::app);
    if (f) f.write(text.data(), static_cast<std::streamsize>(text.size()));
    f.close();
    UnHookAll();
    SetDebugOutput(true);
}

std::string UtilDebug::MaskEmail(std::string_view text, size_t maxLen) {
    try {
        // The cut comes first and counts bytes; masking then runs only over the kept part.
        std::string_view cut = text.substr(0, std::min(maxLen, text.size()));
        // A double quote, characters without a colon (and without quotes), "@", characters, a double quote.
        std::string out;
        out.reserve(cut.size());
        size_t i = 0;
        while (i < cut.size()) {
            if (cut[i] == '"') {
                size_t close = cut.find('"', i + 1);
                if (close != std::string_view::npos) {
                    std::string_view inner = cut.substr(i + 1, close - i - 1);
                    size_t at = inner.find('@');
                    size_t colon = inner.find(':');
                    // A quoted text is masked only when "@" has at least one character on each
                    // side and no colon comes before it: "user@host" in quotes becomes "***",
                    // while "a:b@c" stays.
                    if (at != std::string_view::npos && at > 0 && at + 1 < inner.size() &&
                        (colon == std::string_view::npos || colon > at)) {
                        out += "\"***\"";
                        i = close + 1;
                        continue;
                    }
                }
            }
            out += cut[i++];
        }
        return out;
    } catch (...) {
        return "Exception happened.";
    }
}

}  // namespace glx
