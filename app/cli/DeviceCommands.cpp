/*
 * Runs the download and upload commands of the command-line tool: each parses its arguments, reads
 * the device password from the first line of the input, boots a CliSession and prints one JSON
 * report on the results stream. A download loads the chosen items from one device through a
 * NetworkSource into the session, builds a per-item report and saves the result as a card CSV or a
 * save file. An upload loads FILE, submits it once into a captured raw set, then lets up to N
 * worker threads each identify and upload to one device at a time. Workers share only the
 * read-only send set, an atomic index and a mutex for the progress job. Each worker writes only
 * its own DeviceReport slot, so the report can later be built on one thread in host order.
 */
#include "DeviceCommands.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "CliSession.h"
#include "ConfigSession.h"
#include "AppSettings.h"
#include "CommonHelpers.h"
#include "ConsoleServices.h"
#include "DeviceAccess.h"
#include "DeviceIdentifier.h"
#include "DeviceOptions.h"
#include "ErrorReport.h"
#include "NetDataManager.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"
#include "UtilNetwork.h"

namespace glx::cli {

using namespace Common;
using Clock = std::chrono::steady_clock;

// Printed on the results stream for -h or --help, and after the problem line on the error stream
// for a usage error.
const char* const DOWNLOAD_HELP =
    "Usage: glx-cli download HOST OUT [--items LIST] [--user NAME] [--force]\n"
    "\n"
    "Downloads the configuration items of the device at HOST (an IPv4 address) and\n"
    "saves them as OUT: an SD-card preference CSV when OUT ends in .csv, else a save\n"
    "file (\".DZN_CFG\" is appended when OUT lacks it). The result is printed on\n"
    "standard output as JSON, with every item's outcome.\n"
    "\n"
    "The device password is read from the first line of standard input (an empty\n"
    "line for none); when the device's file is encrypted, its key from the next.\n"
    "\n"
    "Options:\n"
    "  --items LIST    comma-separated items (default: all): layout, priority,\n"
    "                  meterpost, dealerinfo, bulletin, smtp, notification\n"
    "  --user NAME     the device user name (default: none)\n"
    "  --force         replace an existing OUT.DZN_CFG without asking\n"
    "  -v, --verbose   print the program's status messages on standard error\n"
    "  -h, --help      show this help\n"
    "\n"
    "Exit status: 0 when every item arrived and was saved, 1 otherwise, 2 for usage\n"
    "errors.\n";

const char* const UPLOAD_HELP =
    "Usage: glx-cli upload FILE (HOST... | --hosts LIST) [--items LIST] [--jobs N]\n"
    "                      [--user NAME]\n"
    "\n"
    "Uploads the configuration of FILE (a save file or an SD-card preference CSV) to\n"
    "every device, each device's items in the program's fixed order. The result is\n"
    "printed on standard output as JSON: every device in the order given, with\n"
    "every item's outcome, failure id, English text and duration.\n"
    "\n"
    "The device password (the same for every device) is read from the first line\n"
    "of standard input (an empty line for none); when FILE is encrypted, its key\n"
    "from the next.\n"
    "\n"
    "Options:\n"
    "  --hosts LIST    a file with one device address per line (\"#\" starts a comment)\n"
    "  --items LIST    comma-separated items (default: all FILE holds): layout,\n"
    "                  priority, meterpost, dealerinfo, bulletin, smtp, notification\n"
    "  --jobs N        serve up to N devices at once (default 1; 1 to 64)\n"
    "  --user NAME     the device user name (default: none)\n"
    "  -v, --verbose   print the program's status messages on standard error\n"
    "  -h, --help      show this help\n"
    "\n"
    "Exit status: 0 when every device took every item, 1 otherwise, 2 for usage\n"
    "errors.\n";

namespace {

// These three values are the exit statuses the help texts promise; RunDownload and RunUpload
// return them directly.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;
// Upper bound for --jobs; the usage texts that reject a bad --jobs value state the same 1 to 64.
constexpr int MAX_JOBS = 64;

// Item names on the command line.
constexpr std::array<std::pair<std::string_view, std::string_view>, 7> ITEM_ALIASES{{
    {"layout", IO_ITEM_MASTER},
    {"priority", IO_ITEM_PRIORITY},
    {"meterpost", IO_ITEM_METER_POST},
    {"dealerinfo", IO_ITEM_DEALER_INFO},
    {"bulletin", IO_ITEM_BULLETIN},
    {"smtp", IO_ITEM_SMTP},
    {"notification", IO_ITEM_NOTIFICATION},
}};

// Writes "glx-cli: message", a blank line and the whole help text to the error stream, and returns
// EXIT_USAGE so callers can write `return Usage(...)`.
int Usage(DeviceCommandContext& c, const std::string& message, const char* help) {
    std::fprintf(c.err, "glx-cli: %s\n\n%s", message.c_str(), help);
    return EXIT_USAGE;
}

// The user items of a LIST in the program's item order; null when a name is unknown.
std::optional<std::vector<std::string>> ParseItems(const std::string& list, std::string& bad) {
    // A set removes repeats, and the output order comes from IO_USER_ITEM_LIST, not from the list.
    // For example, "smtp, layout,smtp" yields the master item followed by the smtp item, in
    // whatever order that list keeps them.
    std::set<std::string> chosen;
    size_t start = 0;
    // The `<=` lets a trailing comma produce one last empty name, which the empty check below
    // skips.
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string name = list.substr(start, comma - start);
        start = comma + 1;
        // Only spaces are trimmed; a name made of spaces alone is cleared here and skipped.
        name.erase(0, name.find_first_not_of(' '));
        name.erase(name.find_last_not_of(' ') + 1);
        if (name.empty()) continue;
        bool found = false;
        for (const auto& [alias, item] : ITEM_ALIASES) {
            // A name matches either the short alias or the item id itself, so both "layout" and
            // IO_ITEM_MASTER are accepted.
            if (name == alias || name == item) {
                chosen.insert(std::string(item));
                found = true;
            }
        }
        if (!found) {
            bad = name;
            return std::nullopt;
        }
    }
    std::vector<std::string> out;
    out.reserve(IO_USER_ITEM_LIST.size());
    for (const UserItemInfo& info : IO_USER_ITEM_LIST)
        if (chosen.count(std::string(info.item))) out.emplace_back(info.item);
    // A list holding only empty names also gives null, with `bad` left as the caller passed it.
    if (out.empty()) return std::nullopt;
    return out;
}

// Every user item, in the program's item order; used when --items was not given for a download.
std::vector<std::string> AllItems() {
    std::vector<std::string> out;
    out.reserve(IO_USER_ITEM_LIST.size());
    for (const UserItemInfo& info : IO_USER_ITEM_LIST) out.emplace_back(info.item);
    return out;
}

// Lowercases ASCII letters only; used to compare file extensions case-insensitively.
std::string Lower(std::string text) {
    for (char& ch : text)
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    return text;
}

// The installation's keys and token (the priority key, the access token) before the first call.
void LoadDeviceSettings() {
    // Must run before any device call in the command, since the device layer needs these settings.
    Common::LoadInstallationSettings(AppSettings::DEFAULT_FILE);
    DeviceOptions::LoadOptions();
}

// Rounds to whole milliseconds: 1.23456 s becomes 1.235.
double Seconds(Clock::duration d) {
    return std::round(std::chrono::duration<double>(d).count() * 1000.0) / 1000.0;
}

void PrintJson(DeviceCommandContext& c, const nlohmann::json& doc) {
    auto [text, err] = UtilJson::SaveToJsonString(doc);
    // Falls back to the library's own indented dump if the formatter reports an error, so a report
    // is always printed.
    if (err) text = doc.dump(4);
    std::fwrite(text.data(), 1, text.size(), c.results);
    std::fputc('\n', c.results);
    // Flushed at once so the report is on the stream even if later cleanup fails.
    std::fflush(c.results);
}

// A password or key held for the run and wiped when it ends.
struct Secret {
    std::string text;
    // The destructor wipes the text, so the password is overwritten whichever return path ends the
    // command.
    ~Secret() { Wipe(text); }
};

// The English text of a failure code with its arguments (its Problem line).
std::string FailureText(ConsoleServices& console, const std::string& code, const std::vector<std::string>& args) {
    // A code that has no entry in the failure table is returned as it is, as its own text.
    if (const FailureTexts* f = FindFailure(code)) return console.Text(WordRef(f->what, args));
    return code;
}

// One raised failure.
struct RaisedFailure {
    std::string code;
    std::vector<std::string> args;
};

// What a device was told about an item, for the report.
struct ItemReport {
    // The explicit constructor with a default name lets ItemReport be both value-initialised (as a
    // map value) and built from an item name.
    explicit ItemReport(std::string name = {}) : item(std::move(name)) {}
    std::string item;
    bool ok = false;
    std::string id;
    std::string text;
    double seconds = 0;
    // Set only for a download whose device holds none of the item; it then also counts as ok.
    bool empty = false;  // the device holds no such configuration
};

nlohmann::json ItemJson(const ItemReport& r) {
    // "id" and "text" are null for a successful item, and "empty" appears only when it is true.
    nlohmann::json j = {{"item", r.item}, {"ok", r.ok}, {"duration", r.seconds}};
    if (r.empty) j["empty"] = true;
    j["id"] = r.ok ? nlohmann::json() : nlohmann::json(r.id);
    j["text"] = r.ok ? nlohmann::json() : nlohmann::json(r.text);
    return j;
}

// A device over the network as a source of the configuration session.
class NetworkSource : public ConfigSource {
public:
    // The progress job may be null; the progress hook then shows nothing.
    NetworkSource(HostInfo host, std::vector<std::string> items, CsvTransportTiming timing, ProgressJob* progress)
        : m_host(std::move(host)), m_items(std::move(items)), m_timing(timing), m_progress(progress) {}

    // Hooks let NetDataManager reach the session: failures are collected in `raised`, CSV bytes
    // are split by the session's parser, and the panel type and grid go through the session. Texts
    // stay as bare ids here because English texts are made later by the console.
    SourceData Read(ConfigSession& session) override {
        NetDataManager::Hooks h;
        h.onFailure = [this](const std::string& code, const std::vector<std::string>& args) {
            UtilDebug::WRN("Failure code: " + code);
            raised.push_back({code, args});
        };
        h.splitCsv = [&session](std::string bytes, RawDataSet& data) {
            return session.Parser().ExtractCsvData(std::move(bytes), data, true);
        };
        h.panelTypeDecided = [&session](const std::string& panel) { session.DecidePanelType(panel); };
        h.gridArray = [&session] { return session.Facts().gridArray; };
        h.textOf = [](const std::string& id) { return id; };
        h.progress = [this](const std::string& text) {
            if (m_progress) m_progress->Show(text);
        };
        NetDataManager manager(std::move(h), m_timing);
        // The whole download is kept in the public `download` member so RunDownload can read the
        // machine type, panel type and per-task timings after Load returns.
        download = manager.Download(m_host, m_items);
        SourceData out;
        out.source = DataSource::Network(m_host.address, m_host.user, m_host.password);
        out.items = m_items;
        // On a download error the source returns no data, only the error wrapped as a WordRef.
        if (download.error) {
            out.error = WordRef(*download.error);
            return out;
        }
        out.data = download.data;
        return out;
    }

    // Both public members are filled during Read and read by RunDownload only after Load has
    // finished.
    NetDownload download;
    std::vector<RaisedFailure> raised;

private:
    HostInfo m_host;
    std::vector<std::string> m_items;
    CsvTransportTiming m_timing;
    ProgressJob* m_progress;
};

// The item text id a download or upload failure of `item` is raised with.
std::string_view TextIdOf(const std::string& item, bool download) {
    // Looks up the item's data-error row through its data name and picks the download or the
    // upload text id; an empty view when no row exists.
    const DataErrorRow* row = FindDataError(DataNameOfItem(item));
    if (!row) return {};
    return download ? row->downloadText : row->uploadText;
}

// The first failure raised for `item` (matched by its text id), or null.
const RaisedFailure* RaisedFor(const std::vector<RaisedFailure>& raised, const std::string& item, bool download) {
    // Raised failures carry the item's text id as their first argument; the first failure whose
    // first argument matches is returned.
    const std::string_view id = TextIdOf(item, download);
    for (const RaisedFailure& r : raised)
        if (!r.args.empty() && r.args[0] == id) return &r;
    return nullptr;
}

// Host addresses normalised (F-5.1); the problem when one is not an address or repeats.
std::optional<std::string> NormaliseHosts(std::vector<std::string>& hosts) {
    // Each address is replaced in place by its normal form, and repeats are checked after
    // normalising, so two spellings of the same address count as one device named twice.
    std::set<std::string> seen;
    for (std::string& h : hosts) {
        auto [normal, err] = DeviceAccess::IsAddressFormatValid(h, true);
        if (err || !normal) return "\"" + UtilDebug::EscapeControl(h) + "\" is not a device address.";
        if (!seen.insert(*normal).second) return "the device " + *normal + " is named twice.";
        h = *normal;
    }
    return std::nullopt;
}

// Null only when the file cannot be opened; a readable file with no addresses gives an empty list,
// which RunUpload rejects as "no device given".
std::optional<std::vector<std::string>> ReadHostsFile(const std::string& path) {
    std::ifstream in(UtilFileSystem::ToPath(path));
    if (!in) return std::nullopt;
    std::vector<std::string> hosts;
    std::string line;
    while (std::getline(in, line)) {
        // Everything from '#' on is dropped before trimming, and '\r' is trimmed so files with
        // CRLF line ends read the same.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line.erase(0, line.find_first_not_of(" \t\r"));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (!line.empty()) hosts.push_back(line);
    }
    return hosts;
}

// The options both commands take.
struct SharedOptions {
    // Null when --items was not given; each command then picks its own default.
    std::optional<std::vector<std::string>> items;
    std::string user;
    bool verbose = false;
};

// Takes args[i] when it is one of the shared options (moving i past its value). Returns false
// when it is not; sets `exit` when the command ends there (help shown or a usage error).
bool TakeSharedOption(const std::vector<std::string>& args, size_t& i, SharedOptions& o, DeviceCommandContext& c,
                      const char* help, std::optional<int>& exit) {
    const std::string& a = args[i];
    // Help goes to the results stream with exit status 0, unlike usage errors, which go to the
    // error stream.
    if (a == "-h" || a == "--help") {
        std::fputs(help, c.results);
        exit = EXIT_OK;
    } else if (a == "--items") {
        // The pre-increment moves i onto the option's value, so the caller's loop resumes after
        // it.
        if (++i >= args.size()) {
            exit = Usage(c, "--items needs a list.", help);
            return true;
        }
        std::string bad;
        o.items = ParseItems(args[i], bad);
        // A bad list still returns true; the caller sees the set exit status and stops.
        if (!o.items) exit = Usage(c, "unknown item \"" + bad + "\".", help);
    } else if (a == "--user") {
        if (++i >= args.size()) {
            exit = Usage(c, "--user needs a name.", help);
            return true;
        }
        o.user = args[i];
    } else if (a == "-v" || a == "--verbose") {
        o.verbose = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

// ---- download -----------------------------------------------------------------------------------

int RunDownload(const std::vector<std::string>& args, DeviceCommandContext& c) {
    std::vector<std::string> files;
    SharedOptions shared;
    bool force = false;
    // TakeSharedOption is tried first; only arguments it does not take are checked for --force or
    // kept as positionals.
    for (size_t i = 0; i < args.size(); ++i) {
        std::optional<int> exit;
        if (TakeSharedOption(args, i, shared, c, DOWNLOAD_HELP, exit)) {
            if (exit) return *exit;
            continue;
        }
        const std::string& a = args[i];
        if (a == "--force") {
            force = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage(c, "unknown option " + a + ".", DOWNLOAD_HELP);
        } else {
            files.push_back(a);
        }
    }
    // Exactly two positionals are required: the host first, then OUT.
    if (files.size() != 2) return Usage(c, "download needs HOST and OUT.", DOWNLOAD_HELP);
    // The single host goes through the same normalising and checking as the upload list.
    std::vector<std::string> hosts{files[0]};
    if (auto problem = NormaliseHosts(hosts)) return Usage(c, *problem, DOWNLOAD_HELP);
    const std::string host = hosts[0];
    const std::string out = files[1];
    // A case-insensitive ".csv" ending selects the card CSV form; any other name is saved as a
    // save file.
    const bool toCard = out.size() >= 4 && Lower(out.substr(out.size() - 4)) == ".csv";
    const std::vector<std::string> chosen = shared.items ? *shared.items : AllItems();

    LoadDeviceSettings();
    // The password is read before the session is built, so it takes the first input line and a
    // decryption key asked for later takes the next.
    Secret password{ReadSecretLine(c.input)};
    CliSession session(c.input, c.err);
    session.Console().SetVerbose(shared.verbose);
    // Boot returns an error text on failure; it is printed and the command ends with status 1
    // without any JSON report.
    if (auto err = session.Boot()) {
        std::fprintf(c.err, "%s\n", err->c_str());
        return EXIT_FAILED;
    }
    ConsoleServices& console = session.Console();
    std::unique_ptr<ProgressJob> job = console.BeginProgress("download");
    // Without a progress job there is no child, and NetworkSource shows no progress.
    std::unique_ptr<ProgressJob> child = job ? job->AddChild(host) : nullptr;

    const Clock::time_point start = Clock::now();
    NetworkSource source({host, shared.user, password.text}, chosen, c.timing, child.get());
    LoadResult loaded = session.Config().Load(source);
    // The key is wiped right after the load, and what the console recorded during it is discarded.
    console.ForgetKey();
    console.Take();

    // "out" stays null unless the save below succeeds.
    nlohmann::json doc = {{"host", host}, {"out", nullptr}};
    doc["machine_type"] =
        source.download.machineType.empty() ? nlohmann::json() : nlohmann::json(source.download.machineType);
    doc["panel_type"] =
        source.download.panelType.empty() ? nlohmann::json() : nlohmann::json(source.download.panelType);
    bool ok = !loaded.error;
    doc["error"] = nullptr;
    if (loaded.error) {
        // When the load failed, the device's first raised failure describes the whole device with
        // the host as its argument; otherwise the load's own error is used.
        const RaisedFailure* identify = source.raised.empty() ? nullptr : &source.raised.front();
        const std::string id = identify ? identify->code : loaded.error->id;
        doc["error"] = {{"id", id},
                        {"text", identify ? FailureText(console, identify->code, {host}) : console.Text(loaded.error)}};
    }

    // Each item: the device's failure when the download failed, else the release's.
    std::map<std::string, Clock::duration> took;
    // Durations are summed per data name; an item with no task of its own is given the master
    // item's time, which is zero if there was no master task.
    for (const ItemOutcome& t : source.download.tasks) took[t.name] += t.took;
    nlohmann::json list = nlohmann::json::array();
    bool anyLoaded = false;
    for (const std::string& item : chosen) {
        ItemReport r{item};
        const std::string name(DataNameOfItem(item));
        r.seconds = Seconds(took.count(name) ? took[name] : took[DS_DATA_MASTER]);
        // After a failed load, every item repeats the document's error id and text.
        if (loaded.error) {
            r.id = doc["error"]["id"];
            r.text = doc["error"]["text"];
            list.push_back(ItemJson(r));
            continue;
        }
        // Error precedence: the downloaded entry's error, then the release error for the item,
        // then NO_CONFIG when the item neither arrived nor was released.
        auto entry = source.download.data.find(name);
        ErrorInfo err = entry != source.download.data.end() ? entry->second.error : std::nullopt;
        auto released = loaded.itemErrors.find(item);
        if (!err && released != loaded.itemErrors.end()) err = released->second;
        if (!err && released == loaded.itemErrors.end() && entry == source.download.data.end())
            err = WordRef(NO_CONFIG);
        if (!err) {
            r.ok = true;
            anyLoaded = true;
        } else if (err->id == NO_CONFIG) {
            // The device holds none of it: nothing failed, and the program's report leaves it out.
            r.ok = true;
            r.empty = true;
        } else if (const RaisedFailure* f = RaisedFor(source.raised, item, true)) {
            r.id = f->code;
            r.text = FailureText(console, f->code, {console.CommonText(f->args[0])});
        } else if (err->id == INVALID_CONFIG_FAILURE) {
            r.id = FERROR_IDENTIFY_MACHINE_TYPE;
            r.text = FailureText(console, r.id, {host});
        } else {
            r.id = err->id;
            r.text = console.Text(err);
        }
        ok = ok && r.ok;
        list.push_back(ItemJson(r));
    }
    doc["items"] = std::move(list);

    // Nothing is saved unless at least one item actually loaded; a device that holds only empty
    // items leaves no file and fails the command.
    if (anyLoaded) {
        StepErrors saveErrors = toCard ? session.SaveCard(out) : session.SaveLocal(out, force);
        if (saveErrors.empty()) {
            // A card keeps OUT as given; a save file gains "." plus the save extension unless OUT
            // already ends in ".dzn_cfg" in any case. For example, "dump" becomes "dump." plus
            // that extension, while "a.DZN_CFG" stays unchanged.
            doc["out"] = toCard || out.size() < 8 || Lower(out.substr(out.size() - 8)) != ".dzn_cfg"
                             ? (toCard ? out : out + "." + SAVE_CFG_FILE_EXT)
                             : out;
        } else {
            ok = false;
            std::string text;
            // Save errors are joined with single spaces into one text.
            for (const std::string& e : saveErrors) text += (text.empty() ? "" : " ") + e;
            doc["error"] = {{"id", "save_fail"}, {"text", text}};
        }
    } else {
        ok = false;
    }
    doc["ok"] = ok;
    // Measured from just before the load, so it covers the download, the report and the save.
    doc["duration"] = Seconds(Clock::now() - start);
    PrintJson(c, doc);
    return ok ? EXIT_OK : EXIT_FAILED;
}

// ---- upload -------------------------------------------------------------------------------------

namespace {

// One device's outcome; each is written only by the worker that took its index and read only after
// all workers have joined.
struct DeviceReport {
    std::string host;
    std::optional<std::string> machineType;
    std::optional<RaisedFailure> error;  // the device as a whole (identification, generation)
    std::vector<RaisedFailure> raised;
    NetUpload upload;
    Clock::duration took{};
};

}  // namespace

// FILE is the first positional argument and every later one is a host, unless --hosts names a file
// of hosts instead.
int RunUpload(const std::vector<std::string>& args, DeviceCommandContext& c) {
    std::optional<std::string> file, hostsFile;
    std::vector<std::string> hosts;
    SharedOptions shared;
    int jobs = 1;
    for (size_t i = 0; i < args.size(); ++i) {
        std::optional<int> exit;
        if (TakeSharedOption(args, i, shared, c, UPLOAD_HELP, exit)) {
            if (exit) return *exit;
            continue;
        }
        const std::string& a = args[i];
        if (a == "--hosts") {
            if (++i >= args.size()) return Usage(c, "--hosts needs a file.", UPLOAD_HELP);
            hostsFile = args[i];
        } else if (a == "--jobs") {
            if (++i >= args.size()) return Usage(c, "--jobs needs a number.", UPLOAD_HELP);
            const std::string& n = args[i];
            // At most two digits, so stoi cannot overflow; "0" and "00" pass this check and are
            // rejected by the range check that follows.
            if (n.empty() || n.size() > 2 ||
                !std::all_of(n.begin(), n.end(), [](char ch) { return ch >= '0' && ch <= '9'; }))
                return Usage(c, "--jobs takes 1 to 64.", UPLOAD_HELP);
            jobs = std::stoi(n);
            if (jobs < 1 || jobs > MAX_JOBS) return Usage(c, "--jobs takes 1 to 64.", UPLOAD_HELP);
        } else if (!a.empty() && a[0] == '-') {
            return Usage(c, "unknown option " + a + ".", UPLOAD_HELP);
        } else if (!file) {
            file = a;
        } else {
            hosts.push_back(a);
        }
    }
    if (!file) return Usage(c, "no FILE given.", UPLOAD_HELP);
    if (hostsFile) {
        // Hosts on the command line and a --hosts file are exclusive.
        if (!hosts.empty()) return Usage(c, "give the devices either as HOST... or with --hosts.", UPLOAD_HELP);
        auto read = ReadHostsFile(*hostsFile);
        if (!read) return Usage(c, "cannot read the host list \"" + *hostsFile + "\".", UPLOAD_HELP);
        hosts = std::move(*read);
    }
    if (hosts.empty()) return Usage(c, "no device given.", UPLOAD_HELP);
    if (auto problem = NormaliseHosts(hosts)) return Usage(c, *problem, UPLOAD_HELP);

    LoadDeviceSettings();
    Secret password{ReadSecretLine(c.input)};
    CliSession session(c.input, c.err);
    session.Console().SetVerbose(shared.verbose);
    if (auto err = session.Boot()) {
        std::fprintf(c.err, "%s\n", err->c_str());
        return EXIT_FAILED;
    }
    // Loading FILE may read the decryption key from the next input line, after the password.
    if (StepErrors e = session.Load(*file); !e.empty()) {
        for (const std::string& line : e) std::fprintf(c.err, "%s\n", line.c_str());
        return EXIT_FAILED;
    }
    ConsoleServices& console = session.Console();

    // The configuration is submitted once; every device then gets the same raw data.
    ConfigSession& config = session.Config();
    // The network data IO is replaced by one that only copies the submitted raw set, so Submit
    // prepares the data without contacting any device; the empty address and password are never
    // used.
    RawSubmitSet raw;
    config.WorkArea().RegisterDataIO(DS_TYPE_NETWORK, [&raw](const RawSubmitSet& set, const std::vector<std::string>&) {
        raw = set;
        return ErrorInfo();
    });
    const SubmitResult submitted = config.Submit(SubmitRequest{DS_TYPE_NETWORK, {"", shared.user, ""}});
    console.Take();
    // The file's machine type; each device is checked against it when the layout item is sent.
    const std::string loadedType = config.Parser().GetMachineType();

    std::vector<std::string> chosen;
    if (shared.items) {
        chosen = *shared.items;
    } else {
        // By default the chosen items are those the submit actually produced.
        for (const UserItemInfo& info : IO_USER_ITEM_LIST)
            if (raw.count(std::string(DataNameOfItem(info.item)))) chosen.emplace_back(info.item);
    }
    RawSubmitSet send;
    std::map<std::string, ItemReport> notSent;  // items that cannot go to any device
    for (const std::string& item : chosen) {
        const std::string name(DataNameOfItem(item));
        if (raw.count(name)) {
            send[name] = raw[name];
            continue;
        }
        ItemReport r{item};
        auto made = std::find_if(submitted.items.begin(), submitted.items.end(),
                                 [&item](const SavedItem& s) { return s.item == item; });
        // An item the submit attempted and failed is an internal error; any other missing item is
        // simply not in the file.
        r.id = made != submitted.items.end() && !made->ok ? INTERNAL_ERROR : "no_config_in_file";
        r.text = made != submitted.items.end() && !made->ok ? console.Text(WordRef(INTERNAL_ERROR))
                                                            : "The file holds no such configuration.";
        notSent[item] = r;
    }
    // The machine-type comparison applies only when the master item is going out.
    const bool withMaster = send.count(DS_DATA_MASTER) > 0;

    // Devices are served by up to `jobs` workers; each device's calls run in order on one.
    std::vector<DeviceReport> reports(hosts.size());
    std::unique_ptr<ProgressJob> job = console.BeginProgress("upload");
    std::mutex progressMutex;
    // Each index is taken exactly once across workers; a worker stops at the first index past the
    // end.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < hosts.size(); i = next++) {
            DeviceReport& r = reports[i];
            r.host = hosts[i];
            std::unique_ptr<ProgressJob> child;
            {
                // AddChild on the shared progress job is guarded because several workers call it.
                std::lock_guard<std::mutex> lk(progressMutex);
                if (job) child = job->AddChild(r.host);
            }
            // Identification and upload of one device share its connections.
            UtilNetwork::KeepConnections keep;
            const Clock::time_point start = Clock::now();
            const MachineTypeResult type = DeviceIdentifier::GetMachineType(r.host, shared.user, password.text);
            // A failed or empty identification marks the whole device as failed, and nothing is
            // uploaded to it.
            if (type.error || !type.machineType) {
                r.error = RaisedFailure{FERROR_IDENTIFY_MACHINE_TYPE, {r.host}};
            } else {
                r.machineType = type.machineType;
                if (withMaster && *type.machineType != loadedType) {
                    UtilDebug::WRN(Format("The configuration of %s cannot go to the %s device \"%s\".", loadedType,
                                          *type.machineType, r.host));
                    r.error = RaisedFailure{FERROR_DIFFERENT_MACHINE_TYPE, {r.host}};
                }
            }
            // With an empty send set nothing is uploaded; the item reports then come from notSent.
            if (!r.error && !send.empty()) {
                NetDataManager::Hooks h;
                h.onFailure = [&r](const std::string& code, const std::vector<std::string>& a) {
                    r.raised.push_back({code, a});
                };
                h.textOf = [](const std::string& id) { return id; };
                h.progress = [&child](const std::string& text) {
                    if (child) child->Show(text);
                };
                NetDataManager manager(std::move(h), c.timing);
                r.upload = manager.Upload(send, {r.host, shared.user, password.text}, loadedType);
            }
            r.took = Clock::now() - start;
        }
    };
    const Clock::time_point start = Clock::now();
    {
        std::vector<std::thread> workers;
        // The calling thread is one of the workers, so only n−1 threads are started; for example,
        // --jobs 8 with 3 hosts starts 2 threads.
        const size_t n = std::min<size_t>(static_cast<size_t>(jobs), hosts.size());
        for (size_t i = 1; i < n; ++i) workers.emplace_back(work);
        work();
        for (std::thread& t : workers) t.join();
    }
    // The progress job ends only after every worker has joined.
    job.reset();

    // The report, in host order (texts are made here, on one thread).
    bool ok = true;
    nlohmann::json devices = nlohmann::json::array();
    for (const DeviceReport& r : reports) {
        nlohmann::json d = {{"host", r.host}, {"duration", Seconds(r.took)}};
        d["machine_type"] = r.machineType ? nlohmann::json(*r.machineType) : nlohmann::json();
        d["error"] = r.error ? nlohmann::json{{"id", r.error->code},
                                              {"text", FailureText(console, r.error->code, r.error->args)}}
                             : nlohmann::json();
        bool deviceOk = !r.error;
        nlohmann::json list = nlohmann::json::array();
        for (const std::string& item : chosen) {
            ItemReport ir{item};
            // Items that could not be sent to any device report the same reason for every device,
            // ahead of a device error.
            if (auto it = notSent.find(item); it != notSent.end()) {
                ir = it->second;
            } else if (r.error) {
                ir.id = r.error->code;
                ir.text = "Not sent: " + FailureText(console, r.error->code, r.error->args);
            } else {
                const std::string name(DataNameOfItem(item));
                auto o = std::find_if(r.upload.items.begin(), r.upload.items.end(),
                                      [&name](const ItemOutcome& x) { return x.name == name; });
                // A sent item with no outcome from the upload is reported as an internal error.
                if (o == r.upload.items.end()) {
                    ir.id = INTERNAL_ERROR;
                    ir.text = console.Text(WordRef(INTERNAL_ERROR));
                } else {
                    ir.seconds = Seconds(o->took);
                    ir.ok = !o->error;
                    if (!ir.ok) {
                        // A raised failure code is preferred over the error id; its first argument
                        // is turned into the item's English name.
                        ir.id = o->code.empty() ? o->error->id : o->code;
                        std::vector<std::string> a = o->codeArgs;
                        if (!a.empty()) a[0] = console.CommonText(a[0]);
                        ir.text = o->code.empty() ? console.Text(o->error) : FailureText(console, o->code, a);
                    }
                }
            }
            deviceOk = deviceOk && ir.ok;
            list.push_back(ItemJson(ir));
        }
        d["items"] = std::move(list);
        d["ok"] = deviceOk;
        ok = ok && deviceOk;
        devices.push_back(std::move(d));
    }
    // "items" lists the chosen items in the program's order, and the duration covers the upload
    // phase only, not loading FILE.
    nlohmann::json doc = {{"file", *file}, {"items", chosen},
                          {"jobs", jobs},  {"devices", std::move(devices)},
                          {"ok", ok},      {"duration", Seconds(Clock::now() - start)}};
    PrintJson(c, doc);
    return ok ? EXIT_OK : EXIT_FAILED;
}

}  // namespace glx::cli
