// The broker's command-line switches and its activation entries in the settings store.
#pragma once

#include <filesystem>
#include <string>

namespace brokel {

enum class CommandSwitch { None, RegServer, UnregServer };

// A switch begins after a '-' or '/'; the whole rest of the command line from there must be
// "UnregServer" or "RegServer" (any case). The first one that matches decides.
CommandSwitch findCommandSwitch(const std::string& commandLine);

// Writes the broker's activation entries (class, program, type library); true when all were written.
bool registerServer(const std::filesystem::path& program);
// Removes them again; true when nothing is left.
bool unregisterServer();

}  // namespace brokel
