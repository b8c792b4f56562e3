// The application chip: builds the chip list, boots the board, restores the memory file and
// sends the boot events in their fixed order; saves the memory file at closing.
#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ChipNames.h"
#include "Machine.h"
#include "MemoryOwner.h"

namespace glx {

// What a caller of the program's entry may adjust (the test driver adds a chip this way).
struct StartOptions {
    bool showBootErrorBox = true;
    std::function<void(std::vector<ChipInfo>&)> adjustChipList;
};

// Builds the program's chip list, in boot order.
std::vector<ChipInfo> MakeChipList(mixinChip* app, std::function<void(mixinChip*)> keepMainWindow);
// APIs of the main window's command table whose windows the program does not assemble yet.
std::set<std::string> ProgramCommandsNotAssembled();
// Events the program's chip list may fire while nobody listens (no "Unknown event" error).
std::set<std::string> ProgramUnheardEvents();

class Dealer : public mixinChip, public mixinMemoryOwner {
public:
    explicit Dealer(const StartOptions& options);
    ~Dealer() override;

    bool DefineInterface(ChipInterface& itf) override;

    // The main window chip, once created (the shell turns it into its frame).
    mixinChip* GetMainWindow() const { return m_mainWindow; }
    // The boot sequence; null, or the error text that stopped it (already logged).
    MaybeError AppPowerOn();
    void OnAppClosing();

private:
    void ResumeMemory();
    void SwitchLanguageBySystem();

    std::vector<ChipInfo> m_chipList;
    std::unique_ptr<Machine> m_machine;
    MemOwnerList m_memOwners;
    mixinChip* m_mainWindow = nullptr;
    std::function<ErrorInfo(const std::optional<std::string>&)> m_switchLanguage;
    std::string m_memFile;
};

}  // namespace glx
