// Where a configuration is loaded from. A source reads its place (a save file, a device
// preference CSV, later a device over the network) into a raw data set; the configuration
// session releases that set the same way for every source.
#pragma once

#include <string>
#include <vector>

#include "WorkAreaNames.h"

namespace glx {

class ConfigSession;

// What a source read: the raw data set to release and where it came from. An error means the
// place could not be read at all; nothing is released then.
struct SourceData {
    RawDataSet data;
    DataSource source;
    std::vector<std::string> items;  // the user items of the load; empty: those the set holds
    ErrorInfo error;
};

class ConfigSource {
public:
    virtual ~ConfigSource() = default;
    // Reads the place; the session's work area and parser are there to unpack and split with.
    virtual SourceData Read(ConfigSession& session) = 0;
};

// A local save file (the ZIP archive the program writes).
class LocalFileSource : public ConfigSource {
public:
    explicit LocalFileSource(std::string file) : m_file(std::move(file)) {}
    SourceData Read(ConfigSession& session) override;

private:
    std::string m_file;
};

// A device preference CSV as the SD-card import reads it: the file is the home screen, the
// priority list is made from the built-in apps (a card carries none) and the app list is cleared.
class CardFileSource : public ConfigSource {
public:
    explicit CardFileSource(std::string file) : m_file(std::move(file)) {}
    SourceData Read(ConfigSession& session) override;
    // The same without a session: the read needs nothing of one.
    SourceData Read();

private:
    std::string m_file;
};

}  // namespace glx
