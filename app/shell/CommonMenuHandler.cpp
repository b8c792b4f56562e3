/*
 * Provides the About, View Error Details and Change Language commands as APIs and consumes the
 * reporting, safe-run and wording APIs they use. At boot done it registers one id-less wording
 * item in the main window's set, so each language switch calls RefreshTexts. RefreshTexts loads
 * three tables and keeps them only if all three load. About and RefreshTexts run inside Guarded.
 * ChangeLanguage goes straight to the wording manager, and ViewError only fires the event that
 * opens the Error Details window.
 */
#include "CommonMenuHandler.h"

#include "WordingConst.h"

namespace glx {

namespace {
constexpr const char* ABOUT_TITLE = "about_title";
constexpr const char* ABOUT_MESSAGE = "about_message";
constexpr const char* ABOUT_MESSAGE_CU = "about_message_cu";
}  // namespace

CommonMenuHandler::CommonMenuHandler(const std::string& chipId, const std::string& packageMode)
    : mixinChip(chipId), m_cuEdition(packageMode == "CU") {}

bool CommonMenuHandler::DefineInterface(ChipInterface& itf) {
    itf.Provide(API_COMMON_MENU_ABOUT, std::function<void()>([this] { About(); }));
    itf.Provide(API_COMMON_MENU_VIEW_ERROR, std::function<void()>([this] { ViewError(); }));
    itf.Provide(API_COMMON_MENU_CHANGE_LANGUAGE, std::function<ErrorInfo(const std::string&)>(
                                                     [this](const std::string& lang) { return ChangeLanguage(lang); }));
    itf.Consume(API_SAFE_RUN, m_safeRun);
    itf.Consume(API_REPORT_ERROR, m_reportError);
    itf.Consume(API_REPORT_MESSAGE, m_reportMessage);
    itf.Consume(API_WORD_REGISTER_ITEM, m_registerItem);
    itf.Consume(API_WORD_GET_SET_RES, m_getSetRes);
    itf.Consume(API_WORD_SWITCH_LANGUAGE, m_switchLanguage);
    itf.Handle(EVT_BOOT_DONE, "OnBootDone", std::function<void()>([this] { OnBootDone(); }));
    itf.Fires(EVT_ERROR_MSG_READY);
    return true;
}

void CommonMenuHandler::OnBootDone() {
    // One item without id: at every switch it receives the language name and re-reads the
    // texts this chip puts together itself.
    WordingItemList items{{this, [this](const std::string& language) { RefreshTexts(language); }, std::nullopt}};
    if (m_registerItem) m_registerItem(WordingConst::WIN_MAIN, items);
}

void CommonMenuHandler::RefreshTexts(const std::string& language) {
    Guarded([this, &language] {
        std::shared_ptr<const WordingTable> tables[3];
        const char* sets[3] = {WordingConst::WIN_MAIN, WordingConst::MSG_STATUSBAR, WordingConst::MSG_POPUP};
        // All three tables are read into locals first. If any one is missing, the method reports
        // and returns with the previous members untouched, so the three never mix two languages.
        for (int i = 0; i < 3; ++i) {
            auto [table, err] = m_getSetRes ? m_getSetRes(sets[i], language) : WordSetResult{};
            if (!table) {
                UtilDebug::ERR(Format("%s: no texts of \"%s\" in \"%s\".", GetChipId(), sets[i], language));
                if (m_reportError) m_reportError(nullptr, WordRef(INTERNAL_ERROR));
                return;
            }
            tables[i] = table;
        }
        m_mainRes = tables[0];
        m_statusRes = tables[1];
        m_popupRes = tables[2];
    });
}

WordRef CommonMenuHandler::AboutMessage(bool cuEdition) {
    // The CU message takes two version arguments and the CE message three, in the order each
    // message places them.
    if (cuEdition) return WordRef(ABOUT_MESSAGE_CU, {Common::SOFTWARE_VERSION, Common::DEALERDESK_VERSION});
    return WordRef(ABOUT_MESSAGE, {Common::SOFTWARE_VERSION, Common::METERPOST_VERSION, Common::DEALERDESK_VERSION});
}

void CommonMenuHandler::About() {
    Guarded([this] {
        UtilDebug::DBG(Format("%s: about.", LOG_ACT));
        if (m_reportMessage) m_reportMessage(nullptr, AboutMessage(m_cuEdition), ABOUT_TITLE, 0);
    });
}

void CommonMenuHandler::ViewError() {
    UtilDebug::DBG(Format("%s: view error details.", LOG_ACT));
    // Beside the user's work, not in front of it: the window opens without modality.
    Fire(EVT_ERROR_MSG_READY, ShowWindowArgs{std::nullopt, false, {}});
}

ErrorInfo CommonMenuHandler::ChangeLanguage(const std::string& language) {
    UtilDebug::DBG(Format("%s: change language to \"%s\".", LOG_ACT, language));
    // Without the wording manager bound, the caller gets an internal-error id to report instead of
    // a silent no-op.
    if (!m_switchLanguage) return WordRef(INTERNAL_ERROR);
    return m_switchLanguage(language);
}

void CommonMenuHandler::Guarded(const std::function<void()>& work) {
    // When the safe-run API is bound, it handles exceptions. Otherwise they are caught and logged
    // here, so a failing command does not throw back to its caller.
    if (m_safeRun) {
        m_safeRun(work);
        return;
    }
    try {
        work();
    } catch (...) {
        UtilDebug::ERR("Exception in a menu command: " + UtilDebug::GetExceptionMsg());
    }
}

}  // namespace glx
