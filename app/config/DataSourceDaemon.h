// The data source daemon: everything the program holds temporarily while it works on one
// configuration.
//
// It owns the private work folder (created at boot, removed at closing), the icon store and the
// wallpaper store, and routes raw data: released items from the data I/O managers (network,
// local file, SD card) go to the data parser; submitted sets from the parser go to the receiver
// the matching I/O manager registered. Chips outside the configuration core reach it through the
// APIs of WorkAreaNames.h.
//
// Threads: release and submit run on the load or save action's thread (a worker for device
// transfers) while the designer reads the stores on the GUI thread, so each store has a lock of
// its own. The work folder's files are not shared between actions (one runs at a time); only
// the folder's path and the receiver table, which boot and closing change, are guarded.
//
// `DataSourceDaemon` is the work area as plain code; `DataSourceDaemonChip` puts it on the board.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Board.h"
#include "ChipNames.h"
#include "WorkAreaNames.h"

namespace glx {

// The private work folder and the file operations inside it.
//
// Names come from callers and from devices (icon names inside an app-list archive), so a name is
// joined to the folder only when it is a bare name of letters, digits, ".", "_" and "-" other
// than "." and "..". Errors are plain texts for the log; the chip turns them into error infos.
class WorkArea {
public:
    WorkArea() = default;
    ~WorkArea();  // removes a folder still there
    WorkArea(const WorkArea&) = delete;
    WorkArea& operator=(const WorkArea&) = delete;

    // True for a bare name that stays inside the folder it is joined to.
    static bool IsSafeName(std::string_view name);

    // Makes a fresh "<system temp>/__dealer<16 hex digits>" folder, open to its owner only. A
    // folder already made by this object is kept.
    ErrorText Create();
    // Deletes the temporary files directly in the folder, then the whole tree, and the folders
    // earlier runs left behind. A failure of either step is logged and ends the clean-up.
    // Afterwards the area has no folder.
    void Remove();
    // Empty while there is no folder.
    std::string GetFolder() const;

    ErrorText CleanWorkDir();
    ErrorText CleanSubFolder(const std::string& sub, const std::vector<std::string>& extensions);
    std::pair<std::string, ErrorText> MakeSubFolder(const std::string& sub);
    bool HasSubFolder(const std::string& sub) const;
    // Writes the bytes unchanged, replacing a file of that name.
    std::pair<std::string, ErrorText> SaveTempFile(const std::string& name, std::string_view data,
                                                   const std::optional<std::string>& sub = std::nullopt);
    std::pair<std::optional<std::string>, ErrorText> LoadTempFile(const std::string& name) const;
    bool HasTempFile(const std::string& name) const;
    std::optional<std::vector<std::string>> EnumFileByExt(const std::vector<std::string>& extensions,
                                                          const std::optional<std::string>& sub = std::nullopt,
                                                          bool fullName = false) const;
    ErrorText ZipTempFile(const std::string& zipFile, const std::optional<std::string>& sub = std::nullopt) const;
    ErrorText UnzipTempFile(const std::string& zipFile, const std::optional<std::string>& sub = std::nullopt);

private:
    // The folder (or its sub-folder) as a path; an error for a bad name or a missing folder.
    std::pair<std::string, ErrorText> FolderOf(const std::optional<std::string>& sub, bool mustExist) const;
    std::pair<std::string, ErrorText> FileIn(const std::string& name, const std::optional<std::string>& sub) const;

    mutable std::mutex m_mutex;  // guards m_folder only
    std::string m_folder;
};

// A name -> picture map behind one lock, held only for the map operation. Pictures are shared
// and never changed once stored; PNG bytes a picture was stored from are kept beside it, so
// reading them back gives the same bytes (an unchanged icon is written back unchanged).
class ImageStore {
public:
    bool Has(const std::string& name) const;
    void Put(const std::string& name, ImageRef image, std::shared_ptr<const std::string> png = nullptr);
    // Null when the name is unknown.
    ImageRef Get(const std::string& name) const;
    // (PNG bytes, error): the kept bytes, else the picture encoded (outside the lock).
    std::pair<std::optional<std::string>, ErrorText> GetPng(const std::string& name) const;
    void Clear();
    // Drops every name not in `keep`.
    void KeepOnly(const std::vector<std::string_view>& keep);
    std::vector<std::string> Names() const;

private:
    struct Entry {
        ImageRef image;
        std::shared_ptr<const std::string> png;
    };
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_map;
};

// Where the work area hands released raw items: the data parser.
class RawDataReceiver {
public:
    virtual ~RawDataReceiver() = default;
    virtual ErrorInfo ReleaseRawData(const std::string& name, RawDataEntry entry, const DataSource& source) = 0;
};

// What the work area announces: the folder is ready (boot), a new screen configuration is
// arriving (its stores were just emptied).
enum class WorkAreaNotice { Ready, ScreenConfigLoading };

class DataSourceDaemon : public PictureStores {
public:
    DataSourceDaemon() = default;
    DataSourceDaemon(const DataSourceDaemon&) = delete;
    DataSourceDaemon& operator=(const DataSourceDaemon&) = delete;

    // Released items go to `receiver` (not owned); announcements to `notice`.
    void ReleaseTo(RawDataReceiver* receiver) { m_receiver = receiver; }
    void SetNotice(std::function<void(WorkAreaNotice)> notice) { m_notice = std::move(notice); }

    // Boot: a fresh work folder, no receivers yet; announces Ready.
    void Start();
    // Closing: the work folder goes.
    void Close() { m_work.Remove(); }

    // Raw data routing.
    ErrorInfo RefreshRawData(const std::string& name, RawDataEntry entry, const DataSource& source);
    ErrorInfo RegisterDataIO(const std::string& type, const DataIOReceiver& receiver);
    ErrorInfo SubmitRawData(const RawSubmitSet& data, const SubmitRequest& request);

    // Work folder.
    ErrorInfo CleanWorkDir();
    ErrorInfo CleanSubFolder(const std::string& sub, const std::vector<std::string>& extensions);
    TempPathResult MakeSubFolder(const std::string& sub);
    bool HasSubFolder(const std::string& sub);
    TempPathResult SaveTempFile(const std::string& name, const std::string& data,
                                const std::optional<std::string>& sub);
    TempDataResult LoadTempFile(const std::string& name);
    bool HasTempFile(const std::string& name);
    std::optional<std::vector<std::string>> EnumFileByExt(const std::vector<std::string>& extensions,
                                                          const std::optional<std::string>& sub, bool fullName);
    ErrorInfo ZipTempFile(const std::string& zipFile, const std::optional<std::string>& sub);
    ErrorInfo UnzipTempFile(const std::string& zipFile, const std::optional<std::string>& sub);

    // Stores.
    bool IsIconExisted(const std::string& name);
    ErrorInfo SaveIconData(const std::string& name, const std::string& png);
    ErrorInfo SaveIconImage(const std::string& name, const ImageRef& image) override;
    TempDataResult LoadIconData(const std::string& name);
    ImageResult LoadIconImage(const std::string& name);
    ErrorInfo SaveWpImage(const ImageRef& image, const std::optional<std::string>& name) override;
    ImageResult LoadWpImage(const std::string& name) override;

    const WorkArea& GetWorkArea() const { return m_work; }
    const ImageStore& GetIconStore() const { return m_icons; }
    const ImageStore& GetWallpaperStore() const { return m_wallpapers; }

private:
    void Notify(WorkAreaNotice notice) const {
        if (m_notice) m_notice(notice);
    }

    WorkArea m_work;
    ImageStore m_icons;
    ImageStore m_wallpapers;

    std::mutex m_receiverMutex;
    std::map<std::string, DataIOReceiver> m_receivers;

    RawDataReceiver* m_receiver = nullptr;
    std::function<void(WorkAreaNotice)> m_notice;
};

// The work area on the board: its APIs and events, over a work area the configuration session
// owns, or (for a work area on its own, as in tests) over one it owns itself, whose releases then
// go to whoever provides the release API.
class DataSourceDaemonChip : public mixinChip {
public:
    explicit DataSourceDaemonChip(const std::string& chipId = CHIP_ID_DATA_SOURCE_DAEMON);
    explicit DataSourceDaemonChip(DataSourceDaemon& core, const std::string& chipId = CHIP_ID_DATA_SOURCE_DAEMON);
    ~DataSourceDaemonChip() override;
    bool DefineInterface(ChipInterface& itf) override;

    DataSourceDaemon& Core() { return *m_core; }

private:
    class BoardRelease;

    std::unique_ptr<DataSourceDaemon> m_own;
    std::unique_ptr<BoardRelease> m_boardRelease;  // on its own only
    DataSourceDaemon* m_core;
};

}  // namespace glx
