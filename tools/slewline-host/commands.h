// The subcommands of slewline-host.
#pragma once

#include <filesystem>

#include "tools/slewline-host/options.h"

namespace slewline_host {

// Each returns the process exit status: 0 done, 1 the plug-in reported a failure.
int RunMenu(const Options& options, const std::filesystem::path& plugin);
int RunCommand(const Options& options, const std::filesystem::path& plugin);
int RunAbout(const Options& options, const std::filesystem::path& plugin);
int RunDemo(const Options& options, const std::filesystem::path& plugin);
// 0 every scenario passed, 1 one failed.
int RunCheck(const Options& options, const std::filesystem::path& plugin);
// 0 no difference, 1 a difference (or, against the contract, a breach; notes alone are 0).
int RunReplay(const Options& options, const std::filesystem::path& plugin);

}  // namespace slewline_host
