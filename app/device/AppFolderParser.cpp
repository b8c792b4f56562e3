/*
 * Reads each file of a folder as a ZIP package, checks it and collects the good ones for the
 * board. CheckPackage lists the archive's entries and finds exactly one ".apk" and one ".dalp" by
 * extension. It parses the descriptor through XmlSimple, then checks that its hrefs name both
 * files and that its information blocks give one title and one version. The helpers walk the JSON
 * form XmlSimple produces: attributes under ATTR_KEY, text under TEXT_KEY, repeated elements as
 * arrays. ParseFolder runs CheckPackage over the files in name order, and OnOpenAppFolderDone
 * either reports the folder's error or fires the parse-done event with the packages and the
 * name-to-path map.
 */
#include "AppFolderParser.h"

#include <algorithm>

#include "AppInstallConst.h"
#include "ChipNames.h"
#include "InstallChipNames.h"
#include "StrFormat.h"
#include "UtilDebug.h"
#include "UtilFileSystem.h"
#include "XmlSimple.h"

namespace glx {

namespace {

using Json = nlohmann::json;

// ASCII only: bytes outside 'A'..'Z', UTF-8 bytes included, pass unchanged, so "APK" and "Apk"
// both become "apk".
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// The part after the last "/" or "\".
std::string BaseName(const std::string& entry) {
    const size_t cut = entry.find_last_of("/\\");
    return cut == std::string::npos ? entry : entry.substr(cut + 1);
}

// Called on the base name so that a dot in a folder part is not taken: "dist.v2/app.APK" gives
// "apk"; a name without a dot, or ending in one, gives "".
std::string Extension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : Lower(name.substr(dot + 1));
}

// An element's attribute, when the element and the attribute exist.
std::optional<std::string> Attribute(const Json* element, const char* name) {
    if (!element || !element->is_object()) return std::nullopt;
    auto attrs = element->find(XmlSimple::ATTR_KEY);
    if (attrs == element->end() || !attrs->is_object()) return std::nullopt;
    auto it = attrs->find(name);
    if (it == attrs->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A repeated element comes as an array and its first item is taken; an empty array counts as
// missing. A null element gives null, so calls can be chained.
const Json* Child(const Json* element, const char* name) {
    if (!element || !element->is_object()) return nullptr;
    auto it = element->find(name);
    if (it == element->end()) return nullptr;
    if (it->is_array()) return it->empty() ? nullptr : &it->front();
    return &*it;
}

// A leaf element is a plain string; one with attributes is an object holding its text under
// TEXT_KEY.
std::optional<std::string> Text(const Json* element) {
    if (!element) return std::nullopt;
    if (element->is_string()) return element->get<std::string>();
    if (element->is_object()) {
        auto it = element->find(XmlSimple::TEXT_KEY);
        if (it != element->end() && it->is_string()) return it->get<std::string>();
    }
    return std::nullopt;
}

// True only for a non-empty attribute object; CheckPackage takes its name from the first
// information block for which this is false.
bool HasAttributes(const Json& element) {
    if (!element.is_object()) return false;
    auto attrs = element.find(XmlSimple::ATTR_KEY);
    return attrs != element.end() && attrs->is_object() && !attrs->empty();
}

}  // namespace

AppFolderParser::AppFolderParser(const std::string& chipId) : mixinChip(chipId) {}

bool AppFolderParser::DefineInterface(ChipInterface& itf) {
    itf.Consume(API_REPORT_ERROR, m_reportError);
    itf.Handle(EVT_OPEN_APP_FOLDER_DONE, this, &AppFolderParser::OnOpenAppFolderDone, "OnOpenAppFolderDone");
    itf.Fires(EVT_APP_FOLDER_PARSE_DONE);
    return true;
}

// Each check returns at the first failure, with a reason that ParseFolder logs when it skips the
// file.
std::pair<std::optional<AppPackageInfo>, std::string> AppFolderParser::CheckPackage(const std::string& zipFile) {
    auto fail = [](std::string why) { return std::make_pair(std::optional<AppPackageInfo>(), std::move(why)); };
    const std::optional<std::vector<std::string>> names = UtilFileSystem::ReadNameListInZipFile(zipFile);
    // A missing or unreadable archive fails the same way as an empty one.
    if (!names || names->empty()) return fail("No file in zip file.");
    std::optional<std::string> apk;
    std::optional<std::string> dalp;
    for (const std::string& name : *names) {
        const std::string ext = Extension(BaseName(name));
        // `slot` picks which of the two results the entry fills; other extensions are ignored. A
        // second entry of one kind fails: "a.apk" and "lib/b.APK" give "More than one apk file".
        std::optional<std::string>* slot = ext == InstallConst::EXT_APK    ? &apk
                                           : ext == InstallConst::EXT_DALP ? &dalp
                                                                           : nullptr;
        if (!slot) continue;
        if (*slot) return fail(Format("More than one %s file in zip file.", ext));
        *slot = name;
    }
    if (!apk || !dalp) return fail("Invalid zip file.");

    auto [text, readError] = UtilFileSystem::ReadFileInZipFile(zipFile, *dalp);
    if (readError) return fail("Invalid zip file.");
    // The code below requires `information` to come back as a non-empty array; a parse error or a
    // document that is not an object fails here.
    auto [doc, parseError] = XmlSimple::ParseString(text, {}, {"information"}, true);
    if (parseError || !doc.is_object()) return fail("Xml parse error.");
    const Json* root = Child(&doc, "dalp");
    if (!root) return fail("Text error in xml.");
    const std::optional<std::string> href = Attribute(root, "href");
    if (!href) return fail("No href info in dalp file.");
    // A substring test: an href of "files/pkg.dalp" matches the entry "pkg.dalp".
    if (href->find(BaseName(*dalp)) == std::string::npos)
        return fail("File name in dalp href is different from dalp file.");
    // Child of a null gives null, so a missing "resources" element ends in the same message as a
    // missing "apk".
    const Json* apkInfo = Child(Child(root, "resources"), "apk");
    if (!apkInfo) return fail("No apk info in dalp file.");
    const std::optional<std::string> apkHref = Attribute(apkInfo, "href");
    if (!apkHref) return fail("No apk href in dalp file.");
    if (apkHref->find(BaseName(*apk)) == std::string::npos)
        return fail("File name in apk href is different with apk file.");

    auto infos = root->find("information");
    if (infos == root->end() || !infos->is_array() || infos->empty()) return fail("Text error in xml.");
    AppPackageInfo out;
    out.path = zipFile;
    // With one information block, its title and version are taken without the '&' and "Ver."
    // checks below.
    if (infos->size() == 1) {
        const std::optional<std::string> title = Text(Child(&infos->front(), "title"));
        const std::optional<std::string> version = Text(Child(&infos->front(), "application-ver"));
        if (!title || !version) return fail("Text error in xml.");
        out.name = *title;
        out.version = *version;
        return {out, {}};
    }
    // With several blocks, every one needs a title and a version, and all versions must equal the
    // first. Example: blocks (with attributes, "A", "1.0") and (without, "B", "1.0") give name "B"
    // and version "1.0".
    std::optional<std::string> firstVersion;
    bool named = false;
    for (const Json& info : *infos) {
        const std::optional<std::string> title = Text(Child(&info, "title"));
        const std::optional<std::string> version = Text(Child(&info, "application-ver"));
        if (!title || !version) return fail("Text error in xml.");
        if (title->find('&') != std::string::npos) return fail("Title format is incorrect.");
        if (!firstVersion) firstVersion = version;
        if (*version != *firstVersion || version->find("Ver.") != std::string::npos)
            return fail("Version info is not correct.");
        if (!named && !HasAttributes(info)) {
            out.name = *title;
            named = true;
        }
    }
    // Every block has attributes, so there is no name to use.
    if (!named) return fail("Text error in xml.");
    out.version = *firstVersion;
    return {out, {}};
}

AppFolderResult AppFolderParser::ParseFolder(const std::string& folder) {
    AppFolderResult out;
    std::vector<std::string> files = UtilFileSystem::EnumFolderFiles(folder, {"*"}, true);
    // Name order, so that of two packages with one title the same file wins every time.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        auto [info, why] = CheckPackage(file);
        if (!info) {
            GLX_WRN("Skipped \"%s\": \"%s\"", UtilDebug::EscapeControl(file), why);
            continue;
        }
        // The map keeps one path per title; the files are sorted, so the last of them in name
        // order wins. `infos` keeps every package.
        out.paths[info->name] = info->path;
        out.infos.push_back(std::move(*info));
        // Checked after adding, so with MAX_APP_COUNT 10 the 11th valid package sets the error.
        // The packages found so far are returned but only the error is reported.
        if (out.infos.size() > static_cast<size_t>(InstallConst::MAX_APP_COUNT)) {
            out.error = WordRef("too_many_zip_files", {std::to_string(InstallConst::MAX_APP_COUNT)});
            return out;
        }
    }
    if (out.infos.empty()) {
        out.error = WordRef("no_card_file_open");
        return out;
    }
    // Stable, so packages with the same title stay in file-name order.
    std::stable_sort(out.infos.begin(), out.infos.end(),
                     [](const AppPackageInfo& a, const AppPackageInfo& b) { return a.name < b.name; });
    return out;
}

// `success` may be null; it gets true only after the event is fired, never on error.
void AppFolderParser::OnOpenAppFolderDone(const std::string& folder, std::vector<bool>* success) {
    const AppFolderResult r = ParseFolder(folder);
    if (r.error) {
        if (m_reportError) m_reportError(nullptr, r.error);
        return;
    }
    Fire(EVT_APP_FOLDER_PARSE_DONE, r.infos, r.paths);
    if (success) success->push_back(true);
}

}  // namespace glx
