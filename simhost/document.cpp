/*
 * Stores art as nodes whose addresses serve as the references given to the plug-in. Add builds an
 * object with its optional text path and child, and NewNode enters each node in known_, which
 * Resolve consults. Nodes are not removed, so a reference holds as long as the document.
 */
#include "simhost/document.h"

#include <stdexcept>

namespace simhost {

ArtNode& Document::NewNode()
{
    // A deque leaves existing nodes in place as it grows.
    ArtNode& node = nodes_.emplace_back();
    known_.insert(&node);
    return node;
}

void Document::Reserve(std::size_t objects)
{
    objects_.reserve(objects_.size() + objects);
    byId_.reserve(byId_.size() + objects);
    // Two nodes per object: 100 objects reserve 200 entries here. A path's child is a third and
    // may still make the table grow.
    known_.reserve(known_.size() + 2 * objects);
}

ArtNode& Document::Add(const ArtSpec& art)
{
    // Checked before a node is made, so a duplicate leaves the document unchanged.
    if (FindId(art.id) != nullptr) throw std::invalid_argument("duplicate art id " + art.id);
    ArtNode& node = NewNode();
    node.id = art.id;
    node.type = art.type;
    node.selected = art.selected;
    node.text = art.text;
    node.topLevel = true;
    if (art.textPath) {
        ArtNode& path = NewNode();
        // Paths and children get derived ids but stay out of byId_ and objects_: FindId and
        // Selected do not see them, while Resolve does.
        path.id = art.id + "/path";
        path.type = kPathArt;
        path.matrix = art.textPath->matrix;
        if (art.textPath->hasChild) {
            ArtNode& child = NewNode();
            child.id = art.id + "/path/child";
            child.type = kPathArt;
            path.firstChild = &child;
        }
        node.textPath = &path;
    }
    objects_.push_back(&node);
    byId_[node.id] = &node;
    return node;
}

ArtNode* Document::FindId(const std::string& id) const
{
    auto found = byId_.find(id);
    return found == byId_.end() ? nullptr : found->second;
}

ArtNode* Document::Resolve(Art art) const
{
    auto* node = reinterpret_cast<ArtNode*>(art);
    // The pointer is only looked up, not followed, so null or a foreign value gives null.
    return known_.count(node) == 1 ? node : nullptr;
}

std::vector<ArtNode*> Document::Selected() const
{
    std::vector<ArtNode*> out;
    for (ArtNode* node : objects_) {
        if (node->selected) out.push_back(node);
    }
    return out;
}

}  // namespace simhost
