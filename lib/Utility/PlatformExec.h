// Handing the running process over to another program of the installation.
//
// The command-line tool keeps the toolkit out of its own process (its start costs memory and
// time every file conversion would pay) and runs the one command that needs it from a sibling
// program instead.
#pragma once

#include <string>
#include <vector>

namespace glx::platform {

// The file of the running program; empty when the system does not say.
std::string GetExecutablePath();

// Runs `program` with `args` (args[0] is the name it is shown under) in place of the running
// process, which ends with its exit status. Returns only when the program could not be started,
// with the system's error number.
int ReplaceProcess(const std::string& program, const std::vector<std::string>& args);

}  // namespace glx::platform
