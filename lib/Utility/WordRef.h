// A text to show the user, named by its wording id, and the error info built on it.
//
// An error info is a wording id of the popup-message set, optionally with format arguments;
// an empty optional means success. Plain error texts go to the log only.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace glx {

struct WordRef {
    std::string id;
    std::vector<std::string> args;

    WordRef() = default;
    WordRef(std::string i) : id(std::move(i)) {}
    WordRef(const char* i) : id(i) {}
    WordRef(std::string i, std::vector<std::string> a) : id(std::move(i)), args(std::move(a)) {}
    bool operator==(const WordRef&) const = default;
};

using ErrorInfo = std::optional<WordRef>;

}  // namespace glx
