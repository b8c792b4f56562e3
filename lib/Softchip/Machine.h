// The machine: creates the chips of the chip list and boots the board.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Board.h"

namespace glx {

// One entry of the chip list. Constructor arguments are captured by `creator`.
struct ChipInfo {
    // Receives the current parent when `needParent` is set (else null) and returns the new chip.
    std::function<mixinChip*(mixinChip* parent)> creator;
    bool needParent = false;
    bool isParent = false;  // the new chip becomes the parent of the entries that follow
    bool isWindow = false;  // windows are owned by their parent window, not by the machine
    std::function<void(mixinChip*)> onCreated;
    mixinChip* instance = nullptr;  // set by the machine; a preset instance is not created again
};

class Machine {
public:
    explicit Machine(bool debug = false) : m_board(debug), m_debug(debug) {}
    ~Machine();

    // Creates every entry in list order and fills `instance`.
    void CreateChips(std::vector<ChipInfo>& list);
    // Plugs every instance in, then starts the board. Null, or the error text (logged).
    MaybeError Boot();

    Board& GetBoard() { return m_board; }

private:
    Board m_board;
    bool m_debug;
    std::vector<ChipInfo>* m_list = nullptr;
    std::vector<std::unique_ptr<mixinChip>> m_owned;
};

}  // namespace glx
