// A text to show the user, named by its wording id, and the error info built on it.
//
// An error info is a wording id of the popup-message set, optionally with format arguments, or,
// for a failure that has no wording (a release step's English reason), that text itself. The
// id and the text are distinct fields, so a text is never looked up as an id nor an id shown
// as a text. An empty optional means success.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glx {

struct WordRef {
    std::string id;
    std::vector<std::string> args;
    std::string text;  // shown as it is; set only when there is no id

    WordRef() = default;
    WordRef(std::string i) : id(std::move(i)) {}
    WordRef(const char* i) : id(i) {}
    WordRef(std::string i, std::vector<std::string> a) : id(std::move(i)), args(std::move(a)) {}
    // A failure without a wording: the text is shown (and logged) as it is.
    static WordRef Text(std::string t) {
        WordRef r;
        r.text = std::move(t);
        return r;
    }
    // What logs and machine-readable reports call it: the id, or the text of a plain one.
    const std::string& Name() const { return id.empty() ? text : id; }
    bool operator==(const WordRef&) const = default;
};

using ErrorInfo = std::optional<WordRef>;

}  // namespace glx
