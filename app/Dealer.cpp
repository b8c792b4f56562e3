/*
 * Runs the program's lifetime as one chip. The constructor builds the chip list, lets the caller
 * adjust it, and has a Machine create those chips. AppPowerOn boots the board, restores the memory
 * owners from the memory file and fires the boot events in a fixed sequence. OnAppClosing saves
 * the same owners back. The owner list collected at power-on is the state both ends share, so a
 * run that never reached ResumeMemory saves nothing at closing.
 */
#include "Dealer.h"

#include <filesystem>

#include "Common.h"
#include "Platform.h"
#include "UtilNetwork.h"
#include "WordingConst.h"

namespace glx {

Dealer::Dealer(const StartOptions& options)
    : mixinChip(CHIP_ID_APP), mixinMemoryOwner("zandor_designer", {"dummy"}), m_memFile(Common::SOFTWARE_MEM_FILE) {
    // The owner declares the single key "dummy" in its base initializer and gives it a value here.
    SetMemItem("dummy", "dummy");
    // The callback stores the main window chip when the list builder hands it over; until then
    // GetMainWindow returns null.
    m_chipList = MakeChipList(this, [this](mixinChip* chip) { m_mainWindow = chip; });
    // adjustChipList is optional: an empty std::function is skipped, and the list goes to
    // CreateChips as built.
    if (options.adjustChipList) options.adjustChipList(m_chipList);
    m_machine = std::make_unique<Machine>(false);
    // The unheard-event set is put on the board before the chips are created from the list.
    m_machine->GetBoard().SetUnheardEvents(ProgramUnheardEvents());
    m_machine->CreateChips(m_chipList);
}

Dealer::~Dealer() {
    // The main window's services go with the board that held it.
    InstallUserServices(nullptr);
}

// m_switchLanguage is bound here through the wording API, and SwitchLanguageBySystem calls it.
// Every event fired by this chip is declared in the Fires chain.
bool Dealer::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_ON_APP_CLOSING, std::function<void()>([this] { OnAppClosing(); }));
    itf.Consume(API_WORD_SWITCH_LANGUAGE, m_switchLanguage);
    itf.Fires(EVT_NOTIFY_MEM_LIST)
        .Fires(EVT_BOOT_DONE)
        .Fires(EVT_CREATE_THREAD_POOL)
        .Fires(EVT_EVERYTHING_DONE)
        .Fires(EVT_START_WORKING)
        .Fires(EVT_APP_CLOSING);
    return true;
}

// A Boot error is returned as is, with no event fired. Any exception from a later step is logged
// with a traceback, and its message becomes the returned error.
MaybeError Dealer::AppPowerOn() {
    try {
        if (auto err = m_machine->Boot()) return err;
        ResumeMemory();
        Fire(EVT_BOOT_DONE);
        Fire(EVT_CREATE_THREAD_POOL);
        SwitchLanguageBySystem();
        UtilDebug::DBG("Sending event of everything done.", LogBlock());
        Fire(EVT_EVERYTHING_DONE);
        UtilDebug::DBG("Sending event of start working.", LogBlock());
        Fire(EVT_START_WORKING);
    } catch (...) {
        std::string err = UtilDebug::GetExceptionMsg();
        UtilDebug::ERR("Exception in the boot sequence: " + err);
        UtilDebug::PrintTracebackInfo();
        return err;
    }
    return std::nullopt;
}

void Dealer::ResumeMemory() {
    std::vector<mixinChip*> roots;
    // Only entries that already hold an instance are roots; entries with a creator alone are
    // skipped here.
    for (const ChipInfo& info : m_chipList)
        if (info.instance) roots.push_back(info.instance);
    m_memOwners = MemoryFile::CollectMemoryOwners(roots);
    // Failures to prepare or load the file are only logged; the owner list is still fired to
    // listeners.
    if (auto err = MemoryFile::PrepareMemoryFile(m_memFile, Common::PACKAGE_MODE)) UtilDebug::ERR(*err);
    if (auto err = MemoryFile::DispatchLoadMemory(m_memOwners, m_memFile)) UtilDebug::ERR(*err);
    Fire(EVT_NOTIFY_MEM_LIST, m_memOwners);
}

void Dealer::SwitchLanguageBySystem() {
    auto [locale, encoding] = platform::GetDefaultLocale();
    std::string lower = locale;
    // Each byte is lowercased through unsigned char, so "en_US" is looked up as "en_us".
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::optional<std::string> language = WordingConst::LookupLocaleLanguage(lower);
    if (language) {
        UtilDebug::DBG(Format("Switching GUI wording for \"%s\".", lower));
    } else {
        UtilDebug::DBG(Format("Unsupported language name \"%s\", use English.", lower));
        language = WordingConst::LANG_ENGLISH;
    }
    // The wording manager logs why a switch fails; the program goes on in the texts it has.
    m_switchLanguage(language);
}

void Dealer::OnAppClosing() {
    UtilDebug::DBG("App is being closed...", LogBlock());
    // Hooks and running network requests end before the memory is written. EVT_APP_CLOSING goes
    // out last, after the save.
    UtilDebug::UnHookAll();
    UtilNetwork::AbortAll(true);  // requests still running end now instead of at their time-out
    if (!m_memOwners.empty()) {
        if (auto err = MemoryFile::DispatchSaveMemory(m_memOwners, m_memFile)) UtilDebug::ERR(*err);
    }
    Fire(EVT_APP_CLOSING);
}

}  // namespace glx
