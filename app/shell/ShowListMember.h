// A modeless window's place in the main window's show list (the order in which the modeless
// windows last had the focus, used to bring them back after the main window is minimized).
// The window consumes the two show-list APIs and the minimized event through `Define`.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "ChipNames.h"

namespace glx {

class ShowListMember {
public:
    void Define(ChipInterface& itf) {
        itf.Consume(API_GET_SHOW_LIST, m_get);
        itf.Consume(API_SET_SHOW_LIST, m_set);
        itf.Handle(EVT_MAIN_MINIMIZED, "OnMainMinimized",
                   std::function<void(bool)>([this](bool minimized) { m_mainMinimized = minimized; }));
    }

    // The window got the focus: it goes last (on top when restored). Ignored while the main
    // window is minimized, when focus changes come from hiding and restoring.
    void OnFocus(const std::string& chipId) {
        if (!m_mainMinimized) Update(chipId, true);
    }
    void Remove(const std::string& chipId) { Update(chipId, false); }

private:
    void Update(const std::string& chipId, bool append) {
        if (!m_get || !m_set) return;
        std::vector<std::string> list = m_get();
        auto end = std::remove(list.begin(), list.end(), chipId);
        if (!append && end == list.end()) return;
        list.erase(end, list.end());
        if (append) list.push_back(chipId);
        m_set(list);
    }

    std::function<std::vector<std::string>()> m_get;
    std::function<void(const std::vector<std::string>&)> m_set;
    bool m_mainMinimized = false;
};

}  // namespace glx
