// glx-cli: the configuration core on the command line.
//
//   glx-cli inspect FILE [--export-dir DIR] [--panel PROFILE]
//   glx-cli convert IN OUT [--wallpaper PNG [--wallpaper-layout L]] [--notification KEY=VALUE]... [--panel PROFILE]
//   [--force]
//   glx-cli render FILE --out DIR [--page N] [--panel PROFILE]
//   glx-cli download HOST OUT [--items LIST] [--user NAME] [--force]
//   glx-cli upload FILE (HOST... | --hosts LIST) [--items LIST] [--jobs N] [--user NAME]
//
// Exit status: 0 success, 1 failure (the English text of what failed on standard error), 2 usage.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <openssl/crypto.h>

#include "CliSession.h"
#include "ConsoleServices.h"
#include "CsvFileSource.h"
#include "DeviceCommands.h"
#include "PlainImage.h"
#include "Platform.h"
#include "PlatformExec.h"
#ifdef GLX_CLI_RENDERER
#include "PageRender.h"
#include "ToolkitText_ui.h"
#endif
#include "UtilDebug.h"
#include "UtilEncryption.h"
#include "UtilFileSystem.h"
#include "UtilJson.h"

namespace fs = std::filesystem;
using glx::cli::CliSession;
using glx::cli::StepErrors;

namespace {

// main returns one of these: Usage always gives EXIT_USAGE and Fail always gives EXIT_FAILED.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// Standard output as it was when the tool started; stdout itself carries the log.
std::FILE* g_results = stdout;

// Standard input without a buffer of the C library: the key line is read a byte at a time, so
// no copy of it stays behind in memory the tool cannot wipe.
class UnbufferedInput : public std::streambuf {
protected:
    // The get area is the single member byte, so each refill reads exactly one byte straight from
    // descriptor 0, and no more than that byte is ever held. A read of 0 (end of input), -1
    // (error) or anything else but 1 is end of file to the stream.
    int_type underflow() override {
#ifdef _WIN32
        const int n = _read(0, &m_byte, 1);
#else
        const ssize_t n = ::read(0, &m_byte, 1);
#endif
        if (n != 1) return traits_type::eof();
        setg(&m_byte, &m_byte, &m_byte + 1);
        return traits_type::to_int_type(m_byte);
    }

public:
    // OPENSSL_cleanse wipes the last byte read in a way the compiler does not drop as a dead
    // store.
    ~UnbufferedInput() override {
        OPENSSL_cleanse(&m_byte, 1);
    }

private:
    char m_byte = 0;
};

// One stream serves every command. CliSession reads the key line from it, and the device commands
// read the password line first, then the key, since the stream only moves forward.
UnbufferedInput g_keyBuffer;
std::istream g_keyInput(&g_keyBuffer);

// This text is printed for --help on the results stream, and after a missing or unknown command on
// standard error.
const char* const MAIN_HELP =
    "Usage: glx-cli COMMAND [OPTIONS]\n"
    "\n"
    "Reads and writes GLX Designer configurations without the designer window.\n"
    "\n"
    "Commands:\n"
    "  inspect FILE       print the configuration held by a save file or an SD-card\n"
    "                     preference CSV as JSON\n"
    "  convert IN OUT     convert between a save file (.DZN_CFG) and an SD-card\n"
    "                     preference CSV (.csv), optionally changing values\n"
    "  render FILE        draw the home-screen pages of a configuration as PNG files\n"
    "  download HOST OUT  download a device's configuration into a save file or an\n"
    "                     SD-card preference CSV\n"
    "  upload FILE HOST.. upload a configuration to one or many devices\n"
    "\n"
    "Run \"glx-cli COMMAND --help\" for the options of a command.\n"
    "When a file is encrypted, the key is read from the first line of standard input\n"
    "(download and upload read the device password first, then the key).\n";

const char* const INSPECT_HELP =
    "Usage: glx-cli inspect FILE [--export-dir DIR] [--panel PROFILE]\n"
    "\n"
    "FILE is a save file (.DZN_CFG) or an SD-card preference CSV. The configuration\n"
    "is printed on standard output as JSON; pictures appear as width, height and the\n"
    "SHA-256 of their RGBA pixels. When some items of the file fail to load, what did\n"
    "load is printed with a list of the failed items under \"errors\" (exit status 1).\n"
    "\n"
    "Options:\n"
    "  --export-dir DIR   also write the pictures as PNG files into DIR\n"
    "                     (wallpaper.png, icons/NAME)\n"
    "  --panel PROFILE    the screen profile of the device a preference CSV comes\n"
    "                     from: G1, G2, G2_7inch, G2.5 or G25_7inch (a bare CSV does\n"
    "                     not say; without it the file is read as an SD-card file)\n"
    "  -v, --verbose      print the program's status messages on standard error\n"
    "  -h, --help         show this help\n"
    "\n"
    "An encrypted preference CSV asks for its key on the first line of standard input.\n";

const char* const RENDER_HELP =
    "Usage: glx-cli render FILE --out DIR [--page N] [--panel PROFILE]\n"
    "\n"
    "Draws the home-screen pages of FILE (a save file or an SD-card preference CSV)\n"
    "as the designer shows them, at the panel's pixel size: chrome, wallpaper, icons,\n"
    "titles and page balls (no focus frame). Writes DIR/pageN.png for pages 1 to 5\n"
    "and DIR/render.json, which lists every drawn item with its page, top-left cell,\n"
    "rectangle and the rectangles of its icon, icon background and title.\n"
    "Titles are drawn with the system's fonts, which needs a display: without one,\n"
    "run the command under xvfb-run.\n"
    "\n"
    "Options:\n"
    "  --out DIR          the folder to write into (made when missing)\n"
    "  --page N           only page N (1 to 5)\n"
    "  --panel PROFILE    the screen profile of the device a preference CSV comes\n"
    "                     from: G1, G2, G2_7inch, G2.5 or G25_7inch\n"
    "  -v, --verbose      print the program's status messages on standard error\n"
    "  -h, --help         show this help\n";

const char* const CONVERT_HELP =
    "Usage: glx-cli convert IN OUT [OPTIONS]\n"
    "\n"
    "Loads IN (a save file or an SD-card preference CSV) and saves it as OUT: an\n"
    "SD-card preference CSV when OUT ends in .csv, else a save file (\".DZN_CFG\" is\n"
    "appended when OUT lacks it). Lines of the preference CSV that no option changes\n"
    "are written back byte for byte.\n"
    "\n"
    "Options:\n"
    "  --wallpaper PNG          replace the wallpaper with this picture\n"
    "  --wallpaper-layout L     how the picture covers the page: center (default),\n"
    "                           stretch, fit, fill or tile\n"
    "  --notification KEY=VALUE change one e-mail notification value (repeatable);\n"
    "                           only a save file carries notification settings\n"
    "  --panel PROFILE          the screen profile of the device a preference CSV IN\n"
    "                           comes from: G1, G2, G2_7inch, G2.5 or G25_7inch\n"
    "  --force                  replace an existing OUT.DZN_CFG without asking\n"
    "  -v, --verbose            print the program's status messages on standard error\n"
    "  -h, --help               show this help\n";

// The message and then the command's full help go to standard error, never to the results stream.
int Usage(const std::string& message, const char* help) {
    std::fprintf(stderr, "glx-cli: %s\n\n%s", message.c_str(), help);
    return EXIT_USAGE;
}

// Checks a --panel value: it names a screen profile, and only a bare preference CSV needs one.
std::optional<std::string> PanelProblem(const std::optional<std::string>& panel, const std::string& file) {
    // With no --panel there is nothing to check. The name is checked before the file kind, so
    // `--panel G3` given with a save file reports the unknown profile.
    if (!panel) return std::nullopt;
    if (!glx::cli::CsvFileSource::IsProfileName(*panel))
        return "unknown panel profile \"" + *panel + "\" (G1, G2, G2_7inch, G2.5 or G25_7inch).";
    if (CliSession::DetectKind(file) == glx::cli::FileKind::LocalSave)
        return "--panel is for a preference CSV; a save file names its own panel.";
    return std::nullopt;
}

// The profile the load chose must be the one asked for: a G2 file is never drawn as G1.
std::optional<std::string> ProfileMismatch(const std::optional<std::string>& panel, const nlohmann::json& profile) {
    if (!panel) return std::nullopt;
    // `chosen` is empty when the profile has no string "version", and then no mismatch is
    // reported. With --panel G2 and a version of "G1", the run fails.
    const std::string chosen = profile.is_object() && profile.contains("version") && profile["version"].is_string()
                                   ? profile["version"].get<std::string>()
                                   : "";
    if (chosen.empty() || chosen == *panel) return std::nullopt;
    return "The file is read with the screen profile " + chosen + ", not " + *panel +
           ": its generation does not fit that panel.";
}

int Fail(const StepErrors& errors) {
    // Each error goes on its own line of standard error, in the order given.
    for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
    return EXIT_FAILED;
}

bool EndsWithNoCase(const std::string& s, const std::string& tail) {
    // The size check keeps the pointer arithmetic inside `s`. The comparison ignores case, so
    // "OUT.CSV" ends with ".csv".
    if (s.size() < tail.size()) return false;
    return strcasecmp(s.c_str() + s.size() - tail.size(), tail.c_str()) == 0;
}

// Width, height and the SHA-256 of the RGBA pixels (alpha 255 where the picture has none).
// The stored picture is hashed as it is: a PNG of it would decode to the same pixels. The
// RGBA form is made and hashed a row at a time, so the picture is never held twice.
nlohmann::json PictureSummary(const glx::PlainImage& image) {
    // Negative dimensions are clamped to 0, so the loops do nothing and the hash covers no bytes;
    // the JSON still reports the stored width and height.
    const size_t width = static_cast<size_t>(std::max(image.width, 0));
    const size_t height = static_cast<size_t>(std::max(image.height, 0));
    const unsigned char* rgb = image.rgb.data();
    // An empty alpha plane means an opaque picture: every pixel gets 255.
    const unsigned char* alpha = image.alpha.empty() ? nullptr : image.alpha.data();
    // One row buffer of width × 4 bytes is reused for every row. RGB is 3 bytes per pixel at index
    // y × width + x. In a picture 4 wide, pixel (2,1) has i = 6, reads RGB bytes 18 to 20 and
    // fills row bytes 8 to 11.
    std::vector<unsigned char> row(width * 4);
    glx::SHA256Stream sha;
    for (size_t y = 0; y < height; ++y) {
        const size_t first = y * width;
        for (size_t x = 0; x < width; ++x) {
            const size_t i = first + x;
            row[x * 4] = rgb[i * 3];
            row[x * 4 + 1] = rgb[i * 3 + 1];
            row[x * 4 + 2] = rgb[i * 3 + 2];
            row[x * 4 + 3] = alpha ? alpha[i] : 255;
        }
        sha.Update(row.data(), row.size());
    }
    return {{"width", image.width}, {"height", image.height}, {"sha256", sha.Final(true)}};
}

// Without `dir`, Write does nothing. Write failures are collected rather than stopping the walk,
// so Inspect reports every file it could not write at once.
struct Exporter {
    std::optional<fs::path> dir;
    StepErrors errors;
    void Write(const fs::path& rel, const std::string& png) {
        if (!dir) return;
        std::error_code ec;
        // The target's parent folders are made first, such as DIR/icons for an icon named under
        // icons.
        fs::create_directories((*dir / rel).parent_path(), ec);
        if (auto err = glx::UtilFileSystem::WriteFile(glx::UtilFileSystem::FromPath(*dir / rel), png, true))
            errors.push_back("Cannot write \"" + glx::UtilFileSystem::FromPath(*dir / rel) + "\".");
    }
};

// Adds "icon_image" to every record whose "icon" names a stored icon.
void DescribeIcons(nlohmann::json& node, CliSession& session, Exporter& out) {
    // The walk reaches arrays and objects at any depth, and each node's children are handled
    // before the node's own "icon".
    if (node.is_array()) {
        for (auto& child : node) DescribeIcons(child, session, out);
        return;
    }
    if (!node.is_object()) return;
    for (auto& [key, value] : node.items())
        if (value.is_array() || value.is_object()) DescribeIcons(value, session, out);
    auto icon = node.find("icon");
    if (icon == node.end() || !icon->is_string()) return;
    const std::string name = icon->get<std::string>();
    glx::ImageRef image = session.IconImage(name);
    if (!image) return;
    // When exporting, an icon whose PNG cannot be had gets no "icon_image" either, so the printed
    // summaries match the files written.
    if (out.dir) {
        auto png = session.IconPng(name);
        if (!png) return;
        out.Write(fs::path("icons") / glx::UtilFileSystem::ToPath(name), *png);
    }
    node["icon_image"] = PictureSummary(*image);
}

int Inspect(const std::vector<std::string>& args) {
    std::optional<std::string> file, exportDir, panel;
    bool verbose = false;
    // The first argument that is not an option is FILE, and a second one is a usage error. An
    // option that needs a value takes the next argument whatever it is.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(INSPECT_HELP, g_results);
            return EXIT_OK;
        } else if (a == "--export-dir") {
            if (++i >= args.size()) return Usage("--export-dir needs a folder.", INSPECT_HELP);
            exportDir = args[i];
        } else if (a == "--panel") {
            if (++i >= args.size()) return Usage("--panel needs a profile name.", INSPECT_HELP);
            panel = args[i];
        } else if (a == "-v" || a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a + ".", INSPECT_HELP);
        } else if (!file) {
            file = a;
        } else {
            return Usage("too many arguments.", INSPECT_HELP);
        }
    }
    if (!file) return Usage("no FILE given.", INSPECT_HELP);
    if (auto problem = PanelProblem(panel, *file)) return Usage(*problem, INSPECT_HELP);

    // An inspection holds a device file and its pictures, tens of megabytes, for a fraction of a
    // second: filling fresh memory page by page would cost more than the decoding itself. (A
    // conversion holds more at once and keeps the library's usual heap, which gives memory back
    // between its steps.)
    glx::platform::PrepareHeapForLargeBuffers(size_t{64} << 20);
    CliSession session(g_keyInput, stderr);
    session.Console().SetVerbose(verbose);
    if (auto err = session.Boot()) return Fail({*err});
    StepErrors loadErrors = session.Load(*file, false, panel);
    // A file some of whose items failed still shows what did load, with the failures listed.
    if (!loadErrors.empty() && (session.ItemFailures().empty() || !session.LoadedAnyItem())) return Fail(loadErrors);

    Exporter out;
    if (exportDir) out.dir = glx::UtilFileSystem::ToPath(*exportDir);
    nlohmann::json set = session.ConfigurationSet();
    // Icons are looked for only under these three keys of the configuration set.
    for (const char* name : {"layout", "program_list", "app_list"}) DescribeIcons(set[name], session, out);
    if (set["wallpaper"].is_object()) {
        const auto& fn = set["wallpaper"]["filename"];
        // When the wallpaper has no string filename, "wallpaper.png" is used both to look up the
        // stored image and as the exported file's name.
        const std::string name = fn.is_string() ? fn.get<std::string>() : "wallpaper.png";
        // Encoding the wallpaper is what takes the time here: only an export needs the PNG.
        glx::ImageRef image = session.WallpaperImage(name);
        std::optional<std::string> png;
        if (image && out.dir) png = session.WallpaperPng(name);
        // A summary is given when the image exists and, if exporting, its PNG could be made;
        // otherwise "image" is null.
        if (image && (png || !out.dir)) {
            set["wallpaper"]["image"] = PictureSummary(*image);
            if (png) out.Write(glx::UtilFileSystem::ToPath(name), *png);
        } else {
            set["wallpaper"]["image"] = nullptr;
        }
    }
    // Write failures and a profile mismatch stop the run before anything is printed, so no partial
    // JSON reaches the results stream.
    if (!out.errors.empty()) return Fail(out.errors);
    if (auto mismatch = ProfileMismatch(panel, set["profile"])) return Fail({*mismatch});
    // After a partial load, the document is printed with the failed items under "errors". The exit
    // at the end then gives status 1 and puts the load errors on standard error too.
    if (!loadErrors.empty()) {
        nlohmann::json errors = nlohmann::json::array();
        for (const glx::cli::ItemFailure& f : session.ItemFailures())
            errors.push_back({{"item", f.item}, {"id", f.id}, {"text", f.text}});
        set["errors"] = std::move(errors);
    }
    auto [text, jerr] = glx::UtilJson::SaveToJsonString(set);
    if (jerr) return Fail({*jerr});
    std::fwrite(text.data(), 1, text.size(), g_results);
    std::fputc('\n', g_results);
    std::fflush(g_results);
    if (!loadErrors.empty()) return Fail(loadErrors);
    return EXIT_OK;
}

int Convert(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    std::optional<std::string> wallpaper, panel;
    std::string layout = "center";
    std::map<std::string, std::string> notification;
    bool force = false, verbose = false;
    // Options may come in any order, and every argument that is not an option is a file; exactly
    // two must remain.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(CONVERT_HELP, g_results);
            return EXIT_OK;
        } else if (a == "--wallpaper") {
            if (++i >= args.size()) return Usage("--wallpaper needs a PNG file.", CONVERT_HELP);
            wallpaper = args[i];
        } else if (a == "--wallpaper-layout") {
            if (++i >= args.size()) return Usage("--wallpaper-layout needs a layout name.", CONVERT_HELP);
            layout = args[i];
        } else if (a == "--panel") {
            if (++i >= args.size()) return Usage("--panel needs a profile name.", CONVERT_HELP);
            panel = args[i];
        } else if (a == "--notification") {
            if (++i >= args.size()) return Usage("--notification needs KEY=VALUE.", CONVERT_HELP);
            // The split is at the first '=', so "to=a=b" gives key "to" and value "a=b". An empty
            // key is refused and an empty value is allowed. When a key is repeated, its last value
            // wins.
            size_t eq = args[i].find('=');
            if (eq == std::string::npos || eq == 0) return Usage("--notification needs KEY=VALUE.", CONVERT_HELP);
            notification[args[i].substr(0, eq)] = args[i].substr(eq + 1);
        } else if (a == "--force") {
            force = true;
        } else if (a == "-v" || a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a + ".", CONVERT_HELP);
        } else {
            files.push_back(a);
        }
    }
    if (files.size() != 2) return Usage("convert needs IN and OUT.", CONVERT_HELP);
    const std::string& in = files[0];
    const std::string& outFile = files[1];
    // Only OUT's extension, in any case, decides between a preference CSV and a save file.
    const bool toCard = EndsWithNoCase(outFile, ".csv");
    if (toCard && !notification.empty())
        return Usage("an SD-card preference CSV carries no notification settings; save to a .DZN_CFG file.",
                     CONVERT_HELP);

    if (auto problem = PanelProblem(panel, in)) return Usage(*problem, CONVERT_HELP);

    std::optional<std::string> wallpaperPng;
    // The new wallpaper is read before the session boots, so a bad path fails before any loading.
    if (wallpaper) {
        auto [bytes, err] = glx::UtilFileSystem::ReadFile(*wallpaper, true);
        if (err) return Fail({"Cannot read \"" + *wallpaper + "\"."});
        wallpaperPng = std::move(bytes);
    }

    CliSession session(g_keyInput, stderr);
    session.Console().SetVerbose(verbose);
    if (auto err = session.Boot()) return Fail({*err});
    if (StepErrors e = session.Load(in, toCard, panel); !e.empty()) return Fail(e);
    // The steps run as load, profile check, wallpaper, notifications and save. Any step's errors
    // return before the save, so OUT is written only when every earlier step succeeded.
    if (auto mismatch = ProfileMismatch(panel, session.Value("profile"))) return Fail({*mismatch});
    if (wallpaperPng) {
        if (StepErrors e = session.ReplaceWallpaper(*wallpaperPng, layout); !e.empty()) return Fail(e);
    }
    if (!notification.empty()) {
        if (StepErrors e = session.ChangeNotification(notification); !e.empty()) return Fail(e);
    }
    // --force matters only for a save file; a CSV target is saved without it.
    StepErrors e = toCard ? session.SaveCard(outFile) : session.SaveLocal(outFile, force);
    if (!e.empty()) return Fail(e);
    return EXIT_OK;
}

#ifdef GLX_CLI_RENDERER
int Render(const std::vector<std::string>& args) {
    std::optional<std::string> file, outDir, panel;
    std::optional<int> page;
    bool verbose = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "-h" || a == "--help") {
            std::fputs(RENDER_HELP, g_results);
            return EXIT_OK;
        } else if (a == "--out") {
            if (++i >= args.size()) return Usage("--out needs a folder.", RENDER_HELP);
            outDir = args[i];
        } else if (a == "--page") {
            if (++i >= args.size()) return Usage("--page needs a page number.", RENDER_HELP);
            const std::string& n = args[i];
            // Only a single digit from 1 to 5 is taken, so "05" and "10" are both refused.
            if (n.size() != 1 || n[0] < '1' || n[0] > '5') return Usage("--page takes 1 to 5.", RENDER_HELP);
            page = n[0] - '0';
        } else if (a == "--panel") {
            if (++i >= args.size()) return Usage("--panel needs a profile name.", RENDER_HELP);
            panel = args[i];
        } else if (a == "-v" || a == "--verbose") {
            verbose = true;
        } else if (!a.empty() && a[0] == '-') {
            return Usage("unknown option " + a + ".", RENDER_HELP);
        } else if (!file) {
            file = a;
        } else {
            return Usage("too many arguments.", RENDER_HELP);
        }
    }
    if (!file) return Usage("no FILE given.", RENDER_HELP);
    if (!outDir) return Usage("no --out folder given.", RENDER_HELP);
    if (auto problem = PanelProblem(panel, *file)) return Usage(*problem, RENDER_HELP);

    // The display is checked before the file is read, so a run without one fails at once.
    glx::designer::ToolkitText text;
    // Start returns the reason when the toolkit cannot start, and the run ends before any file is
    // read.
    if (auto why = text.Start()) return Fail({*why});

    CliSession session(g_keyInput, stderr);
    session.Console().SetVerbose(verbose);
    if (auto err = session.Boot()) return Fail({*err});
    if (StepErrors e = session.Load(*file, false, panel); !e.empty()) return Fail(e);
    if (auto mismatch = ProfileMismatch(panel, session.Value("profile"))) return Fail({*mismatch});
    // Drawing warnings go to standard error, so the results stream stays unused by render.
    if (StepErrors e = glx::cli::RenderPages(session, text.Painter(), *outDir, page, stderr); !e.empty())
        return Fail(e);
    return EXIT_OK;
}

#else
// The program that draws pages, beside this one: only it starts the toolkit.
inline constexpr const char* RENDERER_PROGRAM = "glx-cli-render";

int Render(int argc, char** argv) {
    fs::path self = glx::UtilFileSystem::ToPath(glx::platform::GetExecutablePath());
    // When the executable's own path is unknown, the bare program name is used.
    fs::path helper = self.empty() ? fs::path(RENDERER_PROGRAM) : self.parent_path() / RENDERER_PROGRAM;
#ifdef _WIN32
    helper += ".exe";
#endif
    std::vector<std::string> args{RENDERER_PROGRAM};
    // The arguments are passed on from argv[1], so "render" stays first. `glx-cli render f --out
    // d` becomes `glx-cli-render render f --out d`, which the renderer's own main dispatches as
    // the render command.
    args.insert(args.end(), argv + 1, argv + argc);
    // Any return from ReplaceProcess ends in failure, with `err` read as an errno value for
    // strerror.
    const int err = glx::platform::ReplaceProcess(glx::UtilFileSystem::FromPath(helper), args);
    return Fail({"Cannot start the page renderer \"" + glx::UtilFileSystem::FromPath(helper) + "\" (" +
                 std::strerror(err) + ")."});
}
#endif

// The log stays with its user: a folder of the user's own, never a fixed name in the shared
// temporary folder that another user could have put a link at.
std::optional<std::string> LogFile() {
    // Without a user state folder, or when the owner-only folder cannot be made, there is no log
    // file.
    const std::string base = glx::platform::GetUserStateDir();
    if (base.empty()) return std::nullopt;
    const fs::path dir = glx::UtilFileSystem::ToPath(base) / "glx-designer";
    if (!glx::platform::MakeOwnerOnlyDir(glx::UtilFileSystem::FromPath(dir))) return std::nullopt;
    return glx::UtilFileSystem::FromPath(dir / "glx-cli.log");
}

}  // namespace

// In a build without the renderer, "render" is handed off before any other setup. Otherwise
// arguments are parsed only after stdout is sorted out.
int main(int argc, char** argv) {
#ifndef GLX_CLI_RENDERER
    // Before the log takes standard output: the renderer sets up its own.
    if (argc > 1 && std::strcmp(argv[1], "render") == 0) return Render(argc, argv);
#endif
    // The program logs on stdout; here the log goes to a file of the user's, and stdout keeps
    // only the tool's results. Without such a file there is no log.
    std::optional<std::string> logFile = LogFile();
    // When the log file opens, stdout goes to it and the results use the stream returned.
    // Otherwise debug output is switched off, so stdout carries only results.
    if (std::FILE* results = logFile ? glx::platform::DetachStdoutForResults(*logFile) : nullptr) {
        g_results = results;
    } else {
        glx::UtilDebug::SetDebugOutput(false);
    }
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return Usage("no command given.", MAIN_HELP);
    const std::string command = args.front();
    // The command word is removed, so each command sees only its own arguments.
    args.erase(args.begin());
    if (command == "-h" || command == "--help") {
        std::fputs(MAIN_HELP, g_results);
        return EXIT_OK;
    }
    // An exception thrown by any command becomes status 1 with an "internal error" line instead of
    // ending the process.
    try {
        if (command == "inspect") return Inspect(args);
        if (command == "convert") return Convert(args);
        if (command == "download" || command == "upload") {
            // The context keeps its default transport timing; only the streams are set here.
            glx::cli::DeviceCommandContext context{g_keyInput, g_results, stderr};
            return command == "download" ? glx::cli::RunDownload(args, context) : glx::cli::RunUpload(args, context);
        }
#ifdef GLX_CLI_RENDERER
        if (command == "render") return Render(args);
#endif
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "internal error: %s\n", ex.what());
        return EXIT_FAILED;
    }
    // Reached only by a command that none of the branches above took.
    return Usage("unknown command \"" + command + "\".", MAIN_HELP);
}
