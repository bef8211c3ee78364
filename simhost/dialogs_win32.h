// The platform's own dialog manager: the plug-in's dialogs as real modal windows, built by Windows
// from the DIALOG templates inside the loaded module.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "simhost/dialogs.h"
#include "simhost/module.h"

namespace simhost {

// Whether real windows can be shown: always on Windows; under Wine only with an X display.
bool RealDialogsAvailable();

// Runs each dialog as a real window, checks every control against the template once it is shown
// and saves a picture of it in screenshots (when given). With pressOk the host then presses OK
// through the real button, as tests and demos want; otherwise the dialog stays open until a person
// presses OK or closes it.
std::unique_ptr<DialogManager> MakeRealDialogs(PluginModule& module, std::optional<std::filesystem::path> screenshots,
                                               bool pressOk);

}  // namespace simhost
