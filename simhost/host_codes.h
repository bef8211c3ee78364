// The failure codes the simulated host answers with.
#pragma once

#include <cstdint>

#include "slewline/messages.h"

namespace simhost {

constexpr HostError FourChar(const char (&code)[5])
{
    return static_cast<HostError>(static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8 |
                                  static_cast<uint32_t>(static_cast<unsigned char>(code[3])));
}

// Unknown suite name or version, as the real host says it.
inline constexpr HostError kSuiteNotFound = FourChar("S!Fd");
inline constexpr HostError kBadParameter = FourChar("PARM");
// A handle, art object, menu item, dialog or item the host never gave out (or took back).
inline constexpr HostError kUnknownReference = FourChar("REF?");
inline constexpr HostError kNotHeld = FourChar("HELD");
inline constexpr HostError kNoSuchResource = FourChar("RSRC");
inline constexpr HostError kNotANumber = FourChar("NUM?");
// The host itself failed while serving the call (it ran out of memory, or its own data was bad).
inline constexpr HostError kHostFailure = FourChar("HOST");
// A dialog template in the plug-in's resources that does not decode.
inline constexpr HostError kBadTemplate = FourChar("DLG?");

}  // namespace simhost
