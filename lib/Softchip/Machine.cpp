/*
 * Turns a chip list into live chips and boots them. CreateChips walks the list once, creating each
 * entry not yet instantiated, passing the latest parent entry to creators that ask for one, and
 * owning every chip that is not a window. Boot then plugs each instance of that same list into the
 * board and starts it. The list is kept by pointer, so it must stay alive until Boot.
 */
#include "Machine.h"

namespace glx {

Machine::~Machine() {
    // Non-window chips go in reverse order of creation; windows belong to their parents.
    while (!m_owned.empty()) m_owned.pop_back();
}

void Machine::CreateChips(std::vector<ChipInfo>& list) {
    m_list = &list;
    mixinChip* parent = nullptr;
    for (ChipInfo& info : list) {
        // A preset instance is skipped entirely, so it never becomes the parent even when isParent
        // is set.
        if (info.instance) continue;
        // An entry without a creator stays null, and Boot's PlugInChip then fails on it.
        mixinChip* chip = info.creator ? info.creator(info.needParent ? parent : nullptr) : nullptr;
        if (chip && !info.isWindow) m_owned.emplace_back(chip);
        if (chip && info.onCreated) info.onCreated(chip);
        if (info.isParent) parent = chip;
        info.instance = chip;
    }
}

MaybeError Machine::Boot() {
    if (m_debug) {
        UtilDebug::DBG("Booting up the machine...");
        UtilDebug::DBG("Pluging in the chips...", LogBlock());
    }
    // Without CreateChips the board starts with no chips.
    if (m_list) {
        for (ChipInfo& info : *m_list) {
            if (m_debug && info.instance)
                UtilDebug::DBG(Format("Pluging chip \"%s\" into the board...", info.instance->GetChipId()));
            if (auto err = m_board.PlugInChip(info.instance)) {
                UtilDebug::ERR(*err);
                return err;
            }
        }
    }
    if (auto err = m_board.Start()) {
        UtilDebug::ERR(*err);
        return err;
    }
    return std::nullopt;
}

}  // namespace glx
