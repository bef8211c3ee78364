// SVG pictures: documents in the host's page coordinates, and dialogs from their templates.
#pragma once

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "simhost/dialogs.h"
#include "simhost/document.h"

namespace slewline_host {

// One drawing of a document: a title, its objects, and a caption beside each text's origin: the
// one given for its id, or else its id when idCaptions is set.
struct Panel {
    std::string title;
    const std::vector<simhost::ArtSpec>& objects;
    std::map<std::string, std::string> captions;
    bool idCaptions = false;
};

// Panels side by side, with a legend under them. The page's y axis points up, as the host's does;
// each text is drawn in its own frame, the text path's matrix [a b c d tx ty] mapping (x, y) to
// (ax + cy + tx, bx + dy + ty). Numbers are the shortest decimals that read back as the same
// 32-bit reals. Written as it goes: a document of a million texts is never held twice.
void WriteDocumentSvg(std::ostream& svg, const std::vector<Panel>& panels);

// A dialog as its template lays it out, dialog units turned into pixels for an 8-point "MS Sans
// Serif" (a dialog unit is 6/4 pixels across and 13/8 pixels down), with its final item texts.
// picture is the BITMAP resource a picture item names, if any.
void WriteDialogSvg(std::ostream& svg, const simhost::ShownDialog& dialog,
                    const std::optional<std::vector<uint8_t>>& picture);

}  // namespace slewline_host
