// The document the plug-in works on: art objects, their selection, text paths and matrices.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "slewline/messages.h"

namespace simhost {

// Art types of the host; the plug-in knows only the text type.
enum ArtType : int16_t {
    kGroupArt = 1,
    kPathArt = 2,
    kCompoundPathArt = 3,
    kTextArt = 4,
    kPlacedArt = 5,
    kRasterArt = 6,
};

struct TextPathSpec {
    TextMatrix matrix{1, 0, 0, 1, 0, 0};
    bool hasChild = false;
};

struct ArtSpec {
    std::string id;
    int16_t type = kTextArt;
    bool selected = true;
    std::string text;
    std::optional<TextPathSpec> textPath;  // text objects only; none for a text without a path
};

struct ArtNode {
    std::string id;
    int16_t type = 0;
    bool selected = false;
    std::string text;
    ArtNode* textPath = nullptr;  // a text object's path
    ArtNode* firstChild = nullptr;
    TextMatrix matrix{1, 0, 0, 1, 0, 0};  // a text path's matrix
    bool topLevel = false;
};

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    ArtNode& Add(const ArtSpec& art);
    // Room for that many more objects, each with a text path, before the tables grow.
    void Reserve(std::size_t objects);
    // The top-level objects in document order.
    const std::vector<ArtNode*>& Objects() const { return objects_; }
    ArtNode* FindId(const std::string& id) const;
    // The node behind an art reference the host gave out, or null for anything else.
    ArtNode* Resolve(Art art) const;
    static Art Reference(ArtNode* node) { return reinterpret_cast<Art>(node); }
    std::vector<ArtNode*> Selected() const;

private:
    ArtNode& NewNode();

    std::deque<ArtNode> nodes_;
    std::unordered_set<const ArtNode*> known_;
    std::unordered_map<std::string, ArtNode*> byId_;
    std::vector<ArtNode*> objects_;
};

}  // namespace simhost
