// The command line's device commands: download a configuration from one device into a save file
// or an SD-card file, and upload a file's configuration to many devices.
//
// They run the program's own device code (identification, preference transport, item services,
// the network data manager) and the configuration session, with the console in place of the
// windows. The device password comes from the first line of standard input and a decryption
// key, when a file needs one, from the next: never from the command line, where other users of
// the machine could read them, and never into the log.
//
// The result is one JSON document on the results stream that names every device and every item
// with its outcome; the exit status is 0 only when every device and item succeeded.
#pragma once

#include <cstdio>
#include <istream>
#include <string>
#include <vector>

#include "CsvTransport.h"

namespace glx::cli {

extern const char* const DOWNLOAD_HELP;
extern const char* const UPLOAD_HELP;

struct DeviceCommandContext {
    std::istream& input;  // password line, then key line
    std::FILE* results;   // the JSON document, help texts
    std::FILE* err;       // usage errors and what the console says
    // The preference transport's waits (the program's own unless a test shortens them).
    CsvTransportTiming timing{};
};

// Exit status: 0 success, 1 a device or item failed, 2 usage.
int RunDownload(const std::vector<std::string>& args, DeviceCommandContext& context);
int RunUpload(const std::vector<std::string>& args, DeviceCommandContext& context);

}  // namespace glx::cli
