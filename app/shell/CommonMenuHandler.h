// The commands of the main window's Tools and Help menus that are not window management:
// About, View Error Details and Change Language.
//
// The main window's menu handlers call these APIs inside "api_safe_run". About shows the
// program's versions for the edition of the build; View Error Details opens the Error Details
// window without modality; Change Language goes to the wording manager, which relabels every
// window.
#pragma once

#include <memory>

#include "Board.h"
#include "ChipNames.h"
#include "Common.h"

namespace glx {

class CommonMenuHandler : public mixinChip {
public:
    // `packageMode` "CU" shows the About text of the CU edition, anything else that of CE.
    explicit CommonMenuHandler(const std::string& chipId, const std::string& packageMode = Common::PACKAGE_MODE);

    bool DefineInterface(ChipInterface& itf) override;

    void About();
    void ViewError();
    ErrorInfo ChangeLanguage(const std::string& language);

    // The About box's text: the edition's message id with the versions it shows.
    static WordRef AboutMessage(bool cuEdition);

private:
    void OnBootDone();
    void RefreshTexts(const std::string& language);
    void Guarded(const std::function<void()>& work);

    bool m_cuEdition;
    // The tables of the current language, refreshed at every language switch.
    std::shared_ptr<const WordingTable> m_mainRes, m_statusRes, m_popupRes;

    std::function<bool(const std::function<void()>&)> m_safeRun;
    std::function<void(WindowRef, const ErrorInfo&)> m_reportError;
    std::function<int(WindowRef, const ErrorInfo&, const std::string&, long)> m_reportMessage;
    std::function<void(const std::string&, const WordingItemList&)> m_registerItem;
    std::function<WordSetResult(const std::string&, const std::optional<std::string>&)> m_getSetRes;
    std::function<ErrorInfo(const std::optional<std::string>&)> m_switchLanguage;
};

}  // namespace glx
