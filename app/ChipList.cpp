// The program's chip list: every chip and window, in the order they are created and booted.
#include "Common.h"
#include "Dealer.h"
#include "ProgressMonitor.h"
#include "SimpleUtility.h"
#include "TempDebugger.h"
#include "ThreadPool.h"
#include "WordingManager.h"
#include "winMain.h"

namespace glx {

namespace {
// The creator ignores its parent argument and builds a fresh T from by-value copies of args on
// every call.
template <typename T, typename... Args>
ChipInfo Entry(Args... args) {
    ChipInfo info;
    info.creator = [=](mixinChip*) -> mixinChip* { return new T(args...); };
    return info;
}
}  // namespace

std::vector<ChipInfo> MakeChipList(mixinChip* app, std::function<void(mixinChip*)> keepMainWindow) {
    std::vector<ChipInfo> list;

    // The first entry carries the already existing application chip and has no creator.
    ChipInfo appEntry;
    appEntry.instance = app;
    list.push_back(appEntry);

    ChipInfo pool;
    pool.creator = [](mixinChip*) -> mixinChip* {
        return new ThreadPoolChip(CHIP_ID_THREAD_POOLER, EVT_CREATE_THREAD_POOL, EVT_NOTIFY_THREAD_REQUEST,
                                  EVT_NOTIFY_THREAD_API);
    };
    list.push_back(pool);
    list.push_back(Entry<SimpleUtility>(std::string(CHIP_ID_SIMPLE_UTILITY)));
    list.push_back(Entry<ProgressMonitor>(std::string(CHIP_ID_PROGRESS_MONITOR)));
    list.push_back(Entry<WordingManager>(std::string(CHIP_ID_WORDING_MANAGER)));
    list.push_back(Entry<TempDebugger>(std::string(CHIP_ID_TEMP_DEBUGGER)));

    ChipInfo main;
    main.creator = [](mixinChip*) -> mixinChip* {
        return new winMain(Common::MAIN_WINDOW_TITLE, {-6, -2, -1}, CHIP_ID_MAIN_WINDOW);
    };
    // These flags mark the entry as a window that acts as parent; on_created passes the created
    // chip to keepMainWindow.
    main.is_window = true;
    main.is_parent = true;
    main.on_created = std::move(keepMainWindow);
    list.push_back(main);
    return list;
}

}  // namespace glx
