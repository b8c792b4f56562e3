// A user who follows a script: records everything logic tells it and answers questions from
// queues the test fills beforehand. A question with no scripted answer fails the test (and is
// answered as a cancel), so a test cannot pass by accident on a question it did not expect.
// A fuzz harness, which has no test framework, defines GLX_SCRIPTED_USER_NO_GTEST first and
// finds such questions in Unscripted().
#pragma once

#ifndef GLX_SCRIPTED_USER_NO_GTEST
#include <gtest/gtest.h>
#endif

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "UserServices.h"

namespace glx::test {

class ScriptedUserServices : public UserServices {
public:
    enum class Kind { Error, Warning, Message, Status, StatusText, Confirm, AskText, AskKey, Progress };
    struct Said {
        Kind kind;
        WindowRef parent;
        WordRef what;       // the error info, status, question; for texts the text as its id
        std::string extra;  // message title id, status field, text question's title, progress job
    };

    // Installs a fresh scripted user for the caller's scope.
    static std::shared_ptr<ScriptedUserServices> Make() { return std::make_shared<ScriptedUserServices>(); }

    // ---- the script ----
    void AnswerConfirm(std::optional<bool> answer) { Push(m_confirms, answer); }
    void AnswerText(std::optional<std::string> answer) { Push(m_texts, std::move(answer)); }
    void AnswerKey(DecryptKeyResult answer) { Push(m_keys, std::move(answer)); }
    void AnswerMessage(int button) { Push(m_buttons, button); }
    // Answers every key question from `answer` (a test that changes the key as it goes).
    void KeyFrom(std::function<DecryptKeyResult()> answer) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_keyFrom = std::move(answer);
    }
    // Answers every confirmation the same way (after the queued answers are used up).
    void AlwaysConfirm(std::optional<bool> answer) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_alwaysConfirm = answer;
    }

    // ---- what was said ----
    std::vector<Said> All() const {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_said;
    }
    std::vector<WordRef> Of(Kind kind) const {
        std::lock_guard<std::mutex> lk(m_mutex);
        std::vector<WordRef> out;
        for (const Said& s : m_said)
            if (s.kind == kind) out.push_back(s.what);
        return out;
    }
    std::vector<WordRef> Errors() const { return Of(Kind::Error); }
    std::vector<WordRef> Statuses() const { return Of(Kind::Status); }
    std::vector<WordRef> Questions() const { return Of(Kind::Confirm); }
    std::vector<std::string> Unscripted() const {
        std::lock_guard<std::mutex> lk(m_mutex);
        return m_unscripted;
    }
    void Clear() {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_said.clear();
    }

    // ---- UserServices ----
    void ReportError(WindowRef parent, const ErrorInfo& info) override {
        if (info) Record({Kind::Error, parent, *info, {}});
    }
    void ReportWarning(WindowRef parent, const ErrorInfo& info) override {
        if (info) Record({Kind::Warning, parent, *info, {}});
    }
    int ReportMessage(WindowRef parent, const ErrorInfo& info, const std::string& titleId, long) override {
        if (!info) return 0;
        Record({Kind::Message, parent, *info, titleId});
        return Pop(m_buttons, "message box").value_or(0);
    }
    void ReportStatus(const WordRef& status) override { Record({Kind::Status, {}, status, {}}); }
    void ReportStatusText(const std::string& text, int field) override {
        Record({Kind::StatusText, {}, WordRef(text), std::to_string(field)});
    }
    std::optional<bool> Confirm(WindowRef parent, const WordRef& question) override {
        Record({Kind::Confirm, parent, question, {}});
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            if (m_confirms.empty() && m_alwaysConfirm) return *m_alwaysConfirm;
        }
        return Pop(m_confirms, "confirmation " + question.id).value_or(std::nullopt);
    }
    std::optional<std::string> AskText(WindowRef parent, const std::string& titleId, const std::string& messageId,
                                       const std::string&) override {
        Record({Kind::AskText, parent, WordRef(messageId), titleId});
        return Pop(m_texts, "text question " + messageId).value_or(std::nullopt);
    }
    DecryptKeyResult AskDecryptKey() override {
        Record({Kind::AskKey, {}, WordRef("decrypt_key"), {}});
        std::function<DecryptKeyResult()> from;
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            from = m_keyFrom;
        }
        if (from) return from();
        return Pop(m_keys, "decryption key")
            .value_or(DecryptKeyResult{std::nullopt, WordRef::Text(Common::ERR_NO_DECRYPT_KEY)});
    }
    std::unique_ptr<ProgressJob> BeginProgress(const std::string& jobName) override {
        return std::make_unique<Job>(this, jobName);
    }

private:
    struct Job : ProgressJob {
        Job(ScriptedUserServices* owner, std::string name) : owner(owner), name(std::move(name)) {}
        void Show(const std::string& text) override { owner->Record({Kind::Progress, {}, WordRef(text), name}); }
        std::unique_ptr<ProgressJob> AddChild(const std::string& child) override {
            return std::make_unique<Job>(owner, name + "/" + child);
        }
        ScriptedUserServices* owner;
        std::string name;
    };

    void Record(Said said) {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_said.push_back(std::move(said));
    }
    template <typename T>
    void Push(std::deque<T>& queue, T value) {
        std::lock_guard<std::mutex> lk(m_mutex);
        queue.push_back(std::move(value));
    }
    template <typename T>
    std::optional<T> Pop(std::deque<T>& queue, const std::string& what) {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (queue.empty()) {
            m_unscripted.push_back(what);
#ifndef GLX_SCRIPTED_USER_NO_GTEST
            ADD_FAILURE() << "Unscripted " << what;
#endif
            return std::nullopt;
        }
        T value = std::move(queue.front());
        queue.pop_front();
        return value;
    }

    mutable std::mutex m_mutex;
    std::vector<Said> m_said;
    std::deque<std::optional<bool>> m_confirms;
    std::deque<std::optional<std::string>> m_texts;
    std::deque<DecryptKeyResult> m_keys;
    std::deque<int> m_buttons;
    std::optional<std::optional<bool>> m_alwaysConfirm;
    std::function<DecryptKeyResult()> m_keyFrom;
    std::vector<std::string> m_unscripted;
};

}  // namespace glx::test
