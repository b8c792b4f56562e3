// Dealer-app documents and the other JSON documents of a configuration: the release checks
// and upgrade, the editors' tolerant views and their checks, the SMTP masking, the
// function-priority and configuration-information documents.
//
// The input is a JSON text as a device, a save file or the config-file server hands it over,
// either the envelope {"meterPost": {...}} or the document itself.
#include <cstdint>
#include <string>
#include <vector>

#include "DealerAppDocs.h"
#include "FuzzSupport.h"
#include "UtilJson.h"

using namespace glx;
using nlohmann::json;

namespace {

TextChecks Checks() {
    TextChecks c;
    c.emailFormat = [](const std::string& s) -> ErrorInfo {
        if (s.find('@') == std::string::npos) return WordRef("invalid_email");
        return std::nullopt;
    };
    c.emailCharacters = [](const std::string& s) { return s.find(' ') == std::string::npos; };
    return c;
}

// Reading an editor's view of a document it wrote itself must change nothing more.
template <typename View>
void CheckViewStable(const json& value) {
    // The first round may normalise the input. Only the second round, reading a document the
    // editor wrote itself, must leave it unchanged.
    const json once = View::FromDocument(value).ToDocument(value);
    const json twice = View::FromDocument(once).ToDocument(once);
    GLX_FUZZ_CHECK(once == twice, "an editor's document reads back as written");
}

void DealerDocument(DealerDoc doc, const json& input) {
    const DealerDocInfo& info = DealerAppDocs::Info(doc);
    const std::string top(info.topKey);
    // If the input is an object holding the document's top key, the inner value is used; otherwise
    // the whole input is taken as the document. So the envelope and the bare document reach the
    // same code.
    const json& value = input.is_object() && input.contains(top) ? input[top] : input;

    DealerDocCheck check = DealerAppDocs::Validate(doc, value);
    // An accepted document must come back as an object at the current version. Validating it again
    // must pass and return it unchanged, so upgrading a current document is a no-op.
    if (!check.error) {
        GLX_FUZZ_CHECK(check.document.is_object(), "an accepted document is handed back");
        GLX_FUZZ_CHECK(check.document.value("version", "") == info.version, "an accepted document is current");
        DealerDocCheck again = DealerAppDocs::Validate(doc, check.document);
        GLX_FUZZ_CHECK(!again.error && again.document == check.document, "an upgraded document passes as it is");
        // Patch and the server text work on a copy, so the validated document stays as it was
        // checked.
        json patched = check.document;
        DealerAppDocs::Patch(doc, patched);
        DealerAppDocs::ServerFileText(doc, patched);
    }

    const TextChecks checks = Checks();
    // The editors' views read the raw value, not the validated one, so they meet every shape,
    // including documents that validation rejected.
    switch (doc) {
        case DealerDoc::MeterPost: {
            std::vector<WordRef> notices;
            MeterPostSettings s = MeterPostSettings::FromDocument(value, &notices);
            CheckMeterPostSettings(s, checks);
            CheckCustomerId(s.dealerId);
            CheckViewStable<MeterPostSettings>(value);
            break;
        }
        case DealerDoc::DealerInfo: {
            DealerInfoSettings s = DealerInfoSettings::FromDocument(value);
            CheckDealerInfoSettings(s, checks);
            CheckContactHyperlink({s.hyperlinkText, s.hyperlinkUrl}, checks);
            CheckViewStable<DealerInfoSettings>(value);
            break;
        }
        case DealerDoc::Bulletin: {
            BulletinSettings s = BulletinSettings::FromDocument(value);
            CheckBulletinSettings(s, checks);
            for (const json& m : s.messages) {
                BulletinMessage msg = BulletinMessage::FromJson(m);
                CheckBulletinMessage(msg, checks);
                const json written = msg.ToJson(m);
                GLX_FUZZ_CHECK(BulletinMessage::FromJson(written).ToJson(written) == written,
                               "a bulletin message reads back as written");
            }
            ParseColorText(s.backColor);
            ParseColorText(s.foreColor);
            CheckViewStable<BulletinSettings>(value);
            break;
        }
    }
}

void Smtp(const json& input) {
    const json& value = input.is_object() && input.contains("smtp") ? input["smtp"] : input;
    SmtpSettings s = SmtpSettings::FromDocument(value);
    // A fixed password is put into the settings; shows looks for that text anywhere in a dumped
    // document.
    s.password = "Typed-Secret-91";
    auto shows = [&](const json& j) { return j.dump().find(*s.password) != std::string::npos; };
    // The leak checks run only when the settings pass their checks and the input does not already
    // contain that text. Otherwise the text could appear without coming from the password.
    if (!CheckSmtpSettings(s, Checks()) && !shows(value)) {
        const json doc = s.ToDocument(value);
        GLX_FUZZ_CHECK(!shows(SmtpForSaveFile(doc)), "no password in a save file");
        GLX_FUZZ_CHECK(!shows(MaskSmtpForLog(doc, false)), "no password in the log");
    }
    // Masking the raw value must only not fail; the result is not checked.
    MaskSmtpForLog(value, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto [doc, err] = UtilJson::LoadFromString(text);
    // Text that is not JSON ends the run. Any JSON value goes through every dealer document, the
    // SMTP view and the other readers below.
    if (err) return 0;

    for (const DealerDocInfo& info : DealerAppDocs::AllInfo()) DealerDocument(info.doc, doc);
    Smtp(doc);

    json priority = doc;
    // Only for a priority document whose shape check reports no error must the function name it
    // reports be settable again by that name.
    if (!PriorityDoc::CheckShape(priority)) {
        if (auto name = PriorityDoc::PriorityFuncName(priority)) {
            GLX_FUZZ_CHECK(PriorityDoc::SetPriorityByName(priority, *name), "the priority function is found by name");
        }
    }
    ConfigInfo info = ConfigInfoDoc::Read(doc);
    // The configuration information is read and prepared for saving without checking results;
    // these calls must only cope with any JSON.
    ConfigInfoDoc::ForSave(info.document);
    UtilJson::SaveToJsonString(doc);

    // The editors' text boxes take any text.
    SplitAddressLines(text);
    CountVisibleChars(text);
    CountLines(text);
    return 0;
}
