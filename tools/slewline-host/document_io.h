// Documents as JSON files people read and write by hand.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "simhost/document.h"

namespace slewline_host {

// Bad input: a one-line message that names the file and the place in it.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The art kinds a document names, and the host's art type for each.
struct ArtKind {
    const char* name;
    int16_t type;
};
const std::vector<ArtKind>& ArtKinds();
std::string KindName(int16_t type);

// Reads a document; throws InputError.
std::vector<simhost::ArtSpec> ReadDocument(const std::filesystem::path& path);
std::vector<simhost::ArtSpec> ParseDocument(const std::string& text, const std::string& origin);

// The document's current state, as the file format writes it.
std::vector<simhost::ArtSpec> Snapshot(const simhost::Document& document);
std::string FormatDocument(const std::vector<simhost::ArtSpec>& objects);

// Writes a file whole or not at all: a temporary file beside it, renamed over it.
void WriteFileAtomically(const std::filesystem::path& path, const std::string& content);

}  // namespace slewline_host
