// Documents as JSON files people read and write by hand.
#pragma once

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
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

// Reads a document, streaming its JSON into the objects without a tree of it in between; throws
// InputError for anything but the format: malformed JSON, a number beyond a double, a duplicate
// key, an unknown field at any level, a wrong type, a duplicate id.
std::vector<simhost::ArtSpec> ReadDocument(const std::filesystem::path& path);
std::vector<simhost::ArtSpec> ParseDocument(std::string_view text, const std::string& origin);

// The document's current state, as the file format writes it.
std::vector<simhost::ArtSpec> Snapshot(const simhost::Document& document);
// Writes the document, one object a line; matrices as the shortest decimals that read back as
// the same 32-bit reals.
void WriteDocument(std::ostream& out, const std::vector<simhost::ArtSpec>& objects);

}  // namespace slewline_host
