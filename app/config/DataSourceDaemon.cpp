/*
 * Implements the work area that holds one configuration's temporary state: a private temporary
 * folder handled by WorkArea, two ImageStore maps of icons and wallpapers, and the routing of raw
 * data between registered data IO receivers and one RawDataReceiver. Every caller-given name
 * reaches the disk only through FolderOf and FileIn, which check the name and the folder before
 * any file call. DataSourceDaemon wraps these calls and turns their plain error texts into logged
 * INTERNAL_ERROR infos. DataSourceDaemonChip binds its methods to board APIs and events, so folder
 * calls succeed only between the boot event (Start) and the closing event (Close).
 */
#include "DataSourceDaemon.h"

#include <algorithm>
#include <filesystem>

#include "UtilDebug.h"
#include "UtilFileSystem.h"

namespace glx {

namespace fs = std::filesystem;

namespace {

// Joins as filesystem paths, so the platform separator is used; every caller in this file passes a
// name IsSafeName has already accepted.
std::string Join(const std::string& folder, const std::string& name) {
    return UtilFileSystem::FromPath(UtilFileSystem::ToPath(folder) / UtilFileSystem::ToPath(name));
}

bool IsFolder(const std::string& path) {
    std::error_code ec;
    // The error_code overload turns any failure, such as a missing path or no permission, into
    // false instead of an exception.
    return fs::is_directory(UtilFileSystem::ToPath(path), ec);
}

// Logs a plain failure text and gives the error info the callers show.
ErrorInfo Failed(const std::string& text) {
    UtilDebug::ERR(text);
    // The caller sees only the generic INTERNAL_ERROR word; the detailed text stays in the log.
    return WordRef(INTERNAL_ERROR);
}

std::string JoinNames(const RawSubmitSet& data) {
    std::string out;
    // Builds "a, b, c" from the set's keys alone, so no item value is logged; an empty set gives
    // an empty text.
    for (const auto& [name, _] : data) out += (out.empty() ? "" : ", ") + name;
    return out;
}

}  // namespace

// ---------------------------------------------------------------- WorkArea

WorkArea::~WorkArea() {
    // After Close has run the folder path is empty, so this call returns at once.
    Remove();
}

// Accepts "icon_1.png"; refuses "", ".", "..", "a/b" and "a b", so a joined path cannot name a
// parent or step outside the folder.
bool WorkArea::IsSafeName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

ErrorText WorkArea::Create() {
    // The lock covers the whole creation, so two concurrent calls cannot each make a folder.
    std::lock_guard<std::mutex> lk(m_mutex);
    // A second call keeps the folder already made and reports success.
    if (!m_folder.empty()) return std::nullopt;
    auto [folder, err] = UtilFileSystem::CreateTempFolder(Common::WORK_FOLDER_PREFIX);
    if (err) return err;
    m_folder = folder;
    GLX_DBG("Work folder: \"%s\"", m_folder);
    return std::nullopt;
}

void WorkArea::Remove() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // Swapping under the lock empties m_folder at once, so a concurrent or later Remove finds
        // nothing to do while the slow deletion below runs unlocked.
        folder.swap(m_folder);
    }
    if (folder.empty()) return;
    // Folders of earlier runs that ended without closing (a crash, a power cut) go when this one
    // closes, not while the program starts: looking for them reads the whole temporary folder.
    UtilFileSystem::RemoveStaleTempFolders(Common::WORK_FOLDER_PREFIX);
    if (!IsFolder(folder)) return;
    // Files with the listed extensions go first; the folder itself is removed only when that step
    // succeeds.
    if (ErrorText err = UtilFileSystem::RemoveFileByExt(folder, Common::WORK_FILE_EXT_LIST)) {
        GLX_ERR("Failed in removing temp files due to:\n%s", *err);
        return;
    }
    if (ErrorText err = UtilFileSystem::RemoveFolder(folder)) {
        GLX_ERR("Failed in removing temp dir due to:\n%s", *err);
        return;
    }
    GLX_DBG("Work folder \"%s\" removed.", folder);
}

std::string WorkArea::GetFolder() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_folder;
}

std::pair<std::string, ErrorText> WorkArea::FolderOf(const std::optional<std::string>& sub, bool mustExist) const {
    // The path is copied once under the lock; everything below works on the copy.
    const std::string folder = GetFolder();
    // Before Start, or after Remove, every folder operation fails here.
    if (folder.empty()) return {{}, std::string("No work folder found.")};
    // No sub-folder means the work folder itself, whose existence is not checked again.
    if (!sub) return {folder, std::nullopt};
    if (!IsSafeName(*sub)) return {{}, Format("Invalid sub-folder name \"%s\" in the work folder.", *sub)};
    std::string path = Join(folder, *sub);
    // mustExist is false only for MakeSubFolder, which needs the path of a folder it has yet to
    // make.
    if (mustExist && !IsFolder(path)) return {{}, Format("Can NOT find specified folder \"%s\"", path)};
    return {std::move(path), std::nullopt};
}

std::pair<std::string, ErrorText> WorkArea::FileIn(const std::string& name,
                                                   const std::optional<std::string>& sub) const {
    // The name is checked before the folder, so a bad name is reported even when the folder is
    // missing.
    if (!IsSafeName(name)) return {{}, Format("Invalid file name \"%s\" in the work folder.", name)};
    // A named sub-folder must already exist; files are never placed in a missing one.
    auto [folder, err] = FolderOf(sub, true);
    if (err) return {{}, err};
    return {Join(folder, name), std::nullopt};
}

ErrorText WorkArea::CleanWorkDir() {
    auto [folder, err] = FolderOf(std::nullopt, true);
    if (err) return err;
    // Only files whose extension is in WORK_FILE_EXT_LIST are deleted; sub-folders stay.
    return UtilFileSystem::RemoveFileByExt(folder, Common::WORK_FILE_EXT_LIST);
}

ErrorText WorkArea::CleanSubFolder(const std::string& sub, const std::vector<std::string>& extensions) {
    auto [folder, err] = FolderOf(sub, true);
    if (err) return err;
    return UtilFileSystem::RemoveFileByExt(folder, extensions);
}

std::pair<std::string, ErrorText> WorkArea::MakeSubFolder(const std::string& sub) {
    auto [path, err] = FolderOf(sub, false);
    if (err) return {{}, err};
    std::error_code ec;
    // create_directory reports no error when the folder already exists, so an existing sub-folder
    // is reused.
    fs::create_directory(UtilFileSystem::ToPath(path), ec);
    // The path must be a folder afterwards; when ec is clear yet it is not, a file of that name
    // blocks it, which is the reason given.
    if (ec || !IsFolder(path))
        return {{},
                Format("Failed in creating folder \"%s\" due to:\n <%s>", path,
                       ec ? ec.message() : std::string("a file of that name exists"))};
    return {std::move(path), std::nullopt};
}

bool WorkArea::HasSubFolder(const std::string& sub) const {
    // Any error, an unsafe name included, reads as "no such sub-folder".
    return !FolderOf(sub, true).second;
}

std::pair<std::string, ErrorText> WorkArea::SaveTempFile(const std::string& name, std::string_view data,
                                                         const std::optional<std::string>& sub) {
    auto [file, err] = FileIn(name, sub);
    if (err) return {{}, err};
    if (ErrorText werr = UtilFileSystem::WriteFile(file, data, true)) return {{}, werr};
    return {std::move(file), std::nullopt};
}

std::pair<std::optional<std::string>, ErrorText> WorkArea::LoadTempFile(const std::string& name) const {
    // Loading reads only from the work folder itself, never from a sub-folder.
    auto [file, err] = FileIn(name, std::nullopt);
    if (err) return {std::nullopt, err};
    auto [data, rerr] = UtilFileSystem::ReadFile(file, true);
    if (rerr) return {std::nullopt, rerr};
    return {std::move(data), std::nullopt};
}

bool WorkArea::HasTempFile(const std::string& name) const {
    auto [file, err] = FileIn(name, std::nullopt);
    if (err) return false;
    std::error_code ec;
    // Only a regular file counts; a folder of that name gives false.
    return fs::is_regular_file(UtilFileSystem::ToPath(file), ec);
}

std::optional<std::vector<std::string>> WorkArea::EnumFileByExt(const std::vector<std::string>& extensions,
                                                                const std::optional<std::string>& sub,
                                                                bool fullName) const {
    auto [folder, err] = FolderOf(sub, true);
    if (err) {
        // A bad name or a missing folder is logged at debug level only and reported as nullopt,
        // not as an error text.
        UtilDebug::DBG(*err);
        return std::nullopt;
    }
    return UtilFileSystem::EnumFolderFiles(folder, extensions, fullName);
}

ErrorText WorkArea::ZipTempFile(const std::string& zipFile, const std::optional<std::string>& sub) const {
    auto [folder, err] = FolderOf(sub, true);
    if (err) return err;
    // zipFile is passed as given, without the IsSafeName check, so it can be a full path.
    return UtilFileSystem::ZipFile(folder, zipFile);
}

ErrorText WorkArea::UnzipTempFile(const std::string& zipFile, const std::optional<std::string>& sub) {
    auto [folder, err] = FolderOf(sub, true);
    if (err) return err;
    // Unpacks only into a folder that already exists.
    return UtilFileSystem::UnzipFile(zipFile, folder);
}

// ---------------------------------------------------------------- ImageStore

bool ImageStore::Has(const std::string& name) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_map.count(name) > 0;
}

void ImageStore::Put(const std::string& name, ImageRef image, std::shared_ptr<const std::string> png) {
    // The entry is built before the lock is taken, so the locked part is just the map assignment;
    // an existing name is replaced.
    Entry e{std::move(image), std::move(png)};
    std::lock_guard<std::mutex> lk(m_mutex);
    m_map[name] = std::move(e);
}

ImageRef ImageStore::Get(const std::string& name) const {
    std::lock_guard<std::mutex> lk(m_mutex);
    auto it = m_map.find(name);
    // An unknown name gives nullptr, which LoadIconImage and LoadWpImage turn into a not-found
    // error.
    return it == m_map.end() ? nullptr : it->second.image;
}

std::pair<std::optional<std::string>, ErrorText> ImageStore::GetPng(const std::string& name) const {
    Entry e;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        auto it = m_map.find(name);
        if (it == m_map.end()) return {std::nullopt, Format("Image \"%s\" not found.", name)};
        // Copying the entry copies its two shared pointers, so the encoding below runs without the
        // lock while other threads change the map.
        e = it->second;
    }
    // Stored PNG bytes are returned in preference to encoding, so an icon saved from PNG reads
    // back byte for byte.
    if (e.png) return {*e.png, std::nullopt};
    // An entry with neither bytes nor picture cannot be encoded.
    if (!e.image) return {std::nullopt, Format("Image \"%s\" is empty.", name)};
    auto [png, err] = UtilPng::Encode(*e.image);
    if (err) return {std::nullopt, err};
    return {std::move(png), std::nullopt};
}

void ImageStore::Clear() {
    std::map<std::string, Entry> old;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        old.swap(m_map);
    }
    // The pictures are freed here, outside the lock.
}

void ImageStore::KeepOnly(const std::vector<std::string_view>& keep) {
    // Declared before the lock guard, so it is destroyed after the lock is released and the
    // dropped pictures are freed unlocked.
    std::vector<Entry> dropped;
    std::lock_guard<std::mutex> lk(m_mutex);
    for (auto it = m_map.begin(); it != m_map.end();) {
        // Each name is looked up linearly in keep; names not found are moved out and erased, and
        // erase returns the next iterator so the loop goes on.
        if (std::find(keep.begin(), keep.end(), it->first) != keep.end()) {
            ++it;
        } else {
            dropped.push_back(std::move(it->second));
            it = m_map.erase(it);
        }
    }
}

std::vector<std::string> ImageStore::Names() const {
    std::lock_guard<std::mutex> lk(m_mutex);
    std::vector<std::string> out;
    // Names come out in the map's sorted key order.
    out.reserve(m_map.size());
    for (const auto& [name, _] : m_map) out.push_back(name);
    return out;
}

// ---------------------------------------------------------------- DataSourceDaemon

void DataSourceDaemon::Start() {
    // A failed creation is only logged; receivers are still cleared and Ready still announced, and
    // later folder calls then fail with "No work folder found."
    if (ErrorText err = m_work.Create()) GLX_ERR("Failed in creating the work folder due to:\n%s", *err);
    {
        std::lock_guard<std::mutex> lk(m_receiverMutex);
        // Receivers registered in an earlier run are dropped.
        m_receivers.clear();
    }
    Notify(WorkAreaNotice::Ready);
}

ErrorInfo DataSourceDaemon::RefreshRawData(const std::string& name, RawDataEntry entry, const DataSource& source) {
    GLX_DBG("Refreshing raw data \"%s\" from %s (%s).", name, source.Describe(),
            entry.data ? Format("%d bytes", entry.data->size()) : std::string("no data"));
    if (name == Common::DS_DATA_MASTER) {
        // A new screen configuration: nothing of the previous one may show through.
        m_wallpapers.Clear();
        // Reserved icons survive the reset; all other icons and every wallpaper are dropped, and
        // the notice goes out before the parser receives the new master data.
        m_icons.KeepOnly({Common::RESERVED_ICON_LIST.begin(), Common::RESERVED_ICON_LIST.end()});
        Notify(WorkAreaNotice::ScreenConfigLoading);
    }
    // Until ReleaseTo has been called there is no receiver and each release fails with a logged
    // internal error.
    if (!m_receiver) return Failed(Format("No data parser to release \"%s\" to.", name));
    return m_receiver->ReleaseRawData(name, std::move(entry), source);
}

ErrorInfo DataSourceDaemon::RegisterDataIO(const std::string& type, const DataIOReceiver& receiver) {
    const auto& types = Common::DS_TYPE_LIST;
    // Only types in DS_TYPE_LIST may register; registering a type again replaces its receiver.
    if (std::find(types.begin(), types.end(), type) == types.end())
        return Failed(Format("Invalid data IO type \"%s\" to register.", type));
    std::lock_guard<std::mutex> lk(m_receiverMutex);
    m_receivers[type] = receiver;
    return std::nullopt;
}

ErrorInfo DataSourceDaemon::SubmitRawData(const RawSubmitSet& data, const SubmitRequest& request) {
    // The receiver is copied under the lock and called after it is released, so a receiver that
    // registers or submits in turn does not block on the non-recursive mutex.
    DataIOReceiver receiver;
    {
        std::lock_guard<std::mutex> lk(m_receiverMutex);
        auto it = m_receivers.find(request.type);
        if (it != m_receivers.end()) receiver = it->second;
    }
    // The arguments carry the device password: only the type and the item names are logged.
    if (!receiver) return Failed(Format("No data IO receiver registered for \"%s\".", request.type));
    GLX_DBG("Submitting raw data [%s] to \"%s\".", JoinNames(data), request.type);
    // request.args reaches the receiver without being logged.
    return receiver(data, request.args);
}

ErrorInfo DataSourceDaemon::CleanWorkDir() {
    // These wrappers turn the work area's plain texts into logged INTERNAL_ERROR infos; the
    // boolean and listing calls pass through unchanged.
    if (ErrorText err = m_work.CleanWorkDir()) return Failed(*err);
    return std::nullopt;
}

ErrorInfo DataSourceDaemon::CleanSubFolder(const std::string& sub, const std::vector<std::string>& extensions) {
    if (ErrorText err = m_work.CleanSubFolder(sub, extensions)) return Failed(*err);
    return std::nullopt;
}

TempPathResult DataSourceDaemon::MakeSubFolder(const std::string& sub) {
    auto [path, err] = m_work.MakeSubFolder(sub);
    if (err) return {{}, Failed(*err)};
    return {std::move(path), std::nullopt};
}

bool DataSourceDaemon::HasSubFolder(const std::string& sub) {
    return m_work.HasSubFolder(sub);
}

TempPathResult DataSourceDaemon::SaveTempFile(const std::string& name, const std::string& data,
                                              const std::optional<std::string>& sub) {
    auto [path, err] = m_work.SaveTempFile(name, data, sub);
    if (err) return {{}, Failed(*err)};
    return {std::move(path), std::nullopt};
}

TempDataResult DataSourceDaemon::LoadTempFile(const std::string& name) {
    auto [data, err] = m_work.LoadTempFile(name);
    if (err) return {std::nullopt, Failed(*err)};
    return {std::move(data), std::nullopt};
}

bool DataSourceDaemon::HasTempFile(const std::string& name) {
    return m_work.HasTempFile(name);
}

std::optional<std::vector<std::string>> DataSourceDaemon::EnumFileByExt(const std::vector<std::string>& extensions,
                                                                        const std::optional<std::string>& sub,
                                                                        bool fullName) {
    return m_work.EnumFileByExt(extensions, sub, fullName);
}

ErrorInfo DataSourceDaemon::ZipTempFile(const std::string& zipFile, const std::optional<std::string>& sub) {
    if (ErrorText err = m_work.ZipTempFile(zipFile, sub)) return Failed(*err);
    return std::nullopt;
}

ErrorInfo DataSourceDaemon::UnzipTempFile(const std::string& zipFile, const std::optional<std::string>& sub) {
    if (ErrorText err = m_work.UnzipTempFile(zipFile, sub)) return Failed(*err);
    return std::nullopt;
}

bool DataSourceDaemon::IsIconExisted(const std::string& name) {
    return m_icons.Has(name);
}

ErrorInfo DataSourceDaemon::SaveIconData(const std::string& name, const std::string& png) {
    // MAX_ICON_SIDE is given to the decoder as its side bound; the original bytes are kept beside
    // the picture so LoadIconData returns them unchanged.
    auto [image, err] = UtilPng::Decode(png, UtilPng::MAX_ICON_SIDE);
    if (err) return Failed(Format("Failed in saving icon \"%s\" due to:\n%s", name, *err));
    m_icons.Put(name, std::move(image), std::make_shared<const std::string>(png));
    return std::nullopt;
}

ErrorInfo DataSourceDaemon::SaveIconImage(const std::string& name, const ImageRef& image) {
    // A null or invalid picture is refused; an icon stored this way has no PNG bytes and is
    // encoded on each LoadIconData.
    if (!image || !image->IsValid()) return Failed(Format("Invalid image to save as icon \"%s\".", name));
    m_icons.Put(name, image);
    return std::nullopt;
}

TempDataResult DataSourceDaemon::LoadIconData(const std::string& name) {
    auto [png, err] = m_icons.GetPng(name);
    if (err) return {std::nullopt, Failed(Format("Failed in loading icon \"%s\" due to:\n%s", name, *err))};
    return {std::move(png), std::nullopt};
}

ImageResult DataSourceDaemon::LoadIconImage(const std::string& name) {
    ImageRef image = m_icons.Get(name);
    if (!image) return {nullptr, Failed(Format("Icon \"%s\" not found.", name))};
    return {std::move(image), std::nullopt};
}

ErrorInfo DataSourceDaemon::SaveWpImage(const ImageRef& image, const std::optional<std::string>& name) {
    // Without a name the picture is stored under WALLPAPER_FILE; the key is worked out first so
    // the error can name it.
    const std::string key = name.value_or(Common::WALLPAPER_FILE);
    if (!image || !image->IsValid()) return Failed(Format("Invalid image to save as wallpaper \"%s\".", key));
    m_wallpapers.Put(key, image);
    return std::nullopt;
}

ImageResult DataSourceDaemon::LoadWpImage(const std::string& name) {
    ImageRef image = m_wallpapers.Get(name);
    if (!image) return {nullptr, Failed(Format("Wallpaper \"%s\" not found.", name))};
    return {std::move(image), std::nullopt};
}

// ---------------------------------------------------------------- the chip

// Releases over the board, for a work area on its own.
class DataSourceDaemonChip::BoardRelease : public RawDataReceiver {
public:
    // Refuses until the board has filled release through the Consume call in DefineInterface.
    ErrorInfo ReleaseRawData(const std::string& name, RawDataEntry entry, const DataSource& source) override {
        if (!release) return Failed(Format("No data parser to release \"%s\" to.", name));
        return release(name, std::move(entry), source);
    }
    // Filled by the board through itf.Consume; empty until then.
    std::function<ErrorInfo(const std::string&, RawDataEntry, const DataSource&)> release;
};

// m_own is declared before m_core, so it is built first and m_core can point at it; the core's
// releases then go to BoardRelease.
DataSourceDaemonChip::DataSourceDaemonChip(const std::string& chipId)
    : mixinChip(chipId),
      m_own(std::make_unique<DataSourceDaemon>()),
      m_boardRelease(std::make_unique<BoardRelease>()),
      m_core(m_own.get()) {
    m_core->ReleaseTo(m_boardRelease.get());
}

// Over a session-owned core there is no BoardRelease, so releases fail until the core's owner
// calls ReleaseTo.
DataSourceDaemonChip::DataSourceDaemonChip(DataSourceDaemon& core, const std::string& chipId)
    : mixinChip(chipId), m_core(&core) {}

DataSourceDaemonChip::~DataSourceDaemonChip() = default;

bool DataSourceDaemonChip::DefineInterface(ChipInterface& itf) {
    // This raw pointer is bound into every API and handler below, so the core must outlive the
    // board's use of them.
    DataSourceDaemon* d = m_core;
    itf.Provide(API_REFRESH_RAW_DATA, d, &DataSourceDaemon::RefreshRawData);
    itf.Provide(API_REGISTER_DATA_IO, d, &DataSourceDaemon::RegisterDataIO);
    itf.Provide(API_SUBMIT_RAW_DATA, d, &DataSourceDaemon::SubmitRawData);

    // The pre-load API and the clean API both delete the work folder's temporary files.
    itf.Provide(API_DS_PRE_LOAD_DATA, d, &DataSourceDaemon::CleanWorkDir);
    itf.Provide(API_DS_CLEAN_WORK_DIR, d, &DataSourceDaemon::CleanWorkDir);
    itf.Provide(API_DS_CLEAN_SUB_FOLDER, d, &DataSourceDaemon::CleanSubFolder);
    itf.Provide(API_DS_MAKE_SUB_FOLDER, d, &DataSourceDaemon::MakeSubFolder);
    itf.Provide(API_DS_HAS_SUB_FOLDER, d, &DataSourceDaemon::HasSubFolder);
    itf.Provide(API_DS_SAVE_TEMP_FILE, d, &DataSourceDaemon::SaveTempFile);
    itf.Provide(API_DS_LOAD_TEMP_FILE, d, &DataSourceDaemon::LoadTempFile);
    itf.Provide(API_DS_HAS_TEMP_FILE, d, &DataSourceDaemon::HasTempFile);
    itf.Provide(API_DS_ENUM_FILE_BY_EXT, d, &DataSourceDaemon::EnumFileByExt);
    itf.Provide(API_DS_ZIP_TEMP_FILE, d, &DataSourceDaemon::ZipTempFile);
    itf.Provide(API_DS_UNZIP_TEMP_FILE, d, &DataSourceDaemon::UnzipTempFile);

    itf.Provide(API_DS_IS_ICON_EXISTED, d, &DataSourceDaemon::IsIconExisted);
    itf.Provide(API_DS_SAVE_ICON_DATA, d, &DataSourceDaemon::SaveIconData);
    itf.Provide(API_DS_SAVE_ICON_IMAGE, d, &DataSourceDaemon::SaveIconImage);
    itf.Provide(API_DS_LOAD_ICON_DATA, d, &DataSourceDaemon::LoadIconData);
    itf.Provide(API_DS_LOAD_ICON_IMAGE, d, &DataSourceDaemon::LoadIconImage);
    itf.Provide(API_DS_SAVE_WP_IMAGE, d, &DataSourceDaemon::SaveWpImage);
    itf.Provide(API_DS_LOAD_WP_IMAGE, d, &DataSourceDaemon::LoadWpImage);

    // Only the chip that owns its core consumes the release API.
    if (m_boardRelease) itf.Consume(API_RELEASE_RAW_DATA, m_boardRelease->release);

    // Boot creates the work folder; closing removes it.
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([d] { d->Start(); }));
    itf.Handle(EVT_APP_CLOSING, "OnAppClosing", std::function<void()>([d] { d->Close(); }));
    itf.Handle(EVT_SCREEN_CONFIG_LOADED, "OnScreenConfigLoaded",
               std::function<void()>([] { UtilDebug::DBG("Screen configuration loaded."); }));

    itf.Fires(EVT_DATA_DAEMON_READY);
    itf.Fires(EVT_SCREEN_CONFIG_LOADING);
    // Ready becomes EVT_DATA_DAEMON_READY and every other notice EVT_SCREEN_CONFIG_LOADING; the
    // callback captures this, so it must not run once the chip is gone.
    d->SetNotice([this](WorkAreaNotice notice) {
        if (notice == WorkAreaNotice::Ready)
            Fire(EVT_DATA_DAEMON_READY);
        else
            Fire(EVT_SCREEN_CONFIG_LOADING);
    });
    return true;
}

}  // namespace glx
