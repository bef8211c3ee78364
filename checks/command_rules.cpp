// What an angle item's command does in "AI Go": each selected text path whose path has no child
// takes the item's row, in the selection's order, every object deselected first; other art is left
// alone, and a failure ends the command at once.
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "checks/message_check.h"
#include "slewline/resources.h"
#include "slewline/suites.h"

namespace checks {

namespace {

// The linear part each angle item writes, by its place: the contract's list, as 32-bit reals.
constexpr float kAngleRows[][4] = {
#define SLEWLINE_ANGLE_ROW(label, a, b, c, d) {a, b, c, d},
    SLEWLINE_ANGLE_ITEMS(SLEWLINE_ANGLE_ROW)
#undef SLEWLINE_ANGLE_ROW
};

std::string MatrixText(const std::array<uint32_t, 6>& bits)
{
    std::string text = "[";
    for (std::size_t i = 0; i < bits.size(); ++i) {
        char number[32];
        auto [end, error] = std::to_chars(number, number + sizeof number, std::bit_cast<float>(bits[i]));
        text.append(number, error == std::errc{} ? end : number);
        text += i == 3 ? " | " : i == 5 ? "]" : " ";
    }
    return text;
}

class CommandRules : public MessageCheck {
public:
    explicit CommandRules(const MessageCheck& check) : MessageCheck(check) {}

    void Command()
    {
        const Snapshot now = Take(host_);
        const float* row = kAngleRows[sent_.place - 1];
        const std::vector<simhost::ArtNode*>& objects = host_.document().Objects();
        // Whether the host handed out the whole selection: a count below it or a null array hides
        // objects from the module, which then cannot orient them.
        const simhost::HostBehaviour& behaviour = host_.behaviour();
        const std::size_t selected = static_cast<std::size_t>(std::count_if(
            before_.objects.begin(), before_.objects.end(), [](const Snapshot::Object& o) { return o.selected; }));
        const bool whole = !behaviour.nullSelectionArray &&
                           (!behaviour.selectionCount || *behaviour.selectionCount >= static_cast<int64_t>(selected));
        for (std::size_t i = 0; i < before_.objects.size() && i < now.objects.size(); ++i) {
            const Snapshot::Object& b = before_.objects[i];
            const Snapshot::Object& a = now.objects[i];
            const simhost::ArtNode& node = *objects[i];
            const std::string name = "\"" + node.id + "\"";
            const bool eligible = b.selected && node.type == simhost::kTextArt && node.textPath != nullptr &&
                                  node.textPath->firstChild == nullptr;
            if (!b.selected) {
                if (a.selected || a.matrix != b.matrix)
                    Add("command-scope", "changed the object " + name + ", which was not selected");
                continue;
            }
            if (!eligible && a.matrix != b.matrix) {
                Add("command-scope", "changed the matrix of " + name + ", which is " +
                                         (node.type != simhost::kTextArt ? "no text"
                                          : node.textPath == nullptr     ? "a text without a path"
                                                                         : "a text whose path has a child") +
                                         ": such art is left alone");
            }
            std::array<uint32_t, 6> wanted = b.matrix;
            for (int k = 0; k < 4; ++k) wanted[static_cast<std::size_t>(k)] = std::bit_cast<uint32_t>(row[k]);
            // A matrix written with the values it already held (a wrong row written again) was written.
            const std::string path = node.id + "/path";
            const bool written = std::any_of(calls_.begin(), calls_.end(), [&path](const simhost::Call& call) {
                return call.operation == Function("SetTextMatrix") && call.result == 0 && call.detail == path;
            });
            if (eligible && (a.matrix != b.matrix || written) && a.matrix != wanted) {
                Add("command-matrix", "wrote " + MatrixText(a.matrix) + " into the text path of " + name +
                                          ", which read " + MatrixText(b.matrix) + ": angle item " +
                                          std::to_string(sent_.place) + " writes " + MatrixText(wanted));
            }
            if (sent_.result != 0) continue;
            // A matrix written with other values is command-matrix's; one left as it read was not oriented.
            const bool unoriented = a.matrix == b.matrix && a.matrix != wanted && !written;
            if (eligible && whole && (unoriented || !a.selected)) {
                Add("command-selection", std::string("returned 0 but ") +
                                             (unoriented ? "did not orient " + name : "left " + name + " deselected") +
                                             ", a selected text whose path has no child");
            } else if (!eligible && whole && a.selected) {
                Add("command-selection", "returned 0 but left " + name +
                                             " selected, which it did not orient: it deselects every other object "
                                             "of the selection");
            }
        }
        CommandCalls();
        if (std::count_if(calls_.begin(), calls_.end(),
                          [](const simhost::Call& call) { return call.operation == Function("GetSelectedArt"); }) > 1)
            Add("selection-once", "asked for the selection more than once: a command asks for it once");
        CommandOrder();
        if (sent_.result != 0) CommandFailure(now);
    }

    // The top-level object a command's call is about, by its place in the document, or -1.
    int ObjectOf(const simhost::Call& call) const
    {
        static constexpr std::string_view kArtCalls[] = {Function("GetArtType"),       Function("SetArtUserAttr"),
                                                         Function("GetArtFirstChild"), Function("GetTextPath"),
                                                         Function("GetTextMatrix"),    Function("SetTextMatrix")};
        if (std::find(std::begin(kArtCalls), std::end(kArtCalls), call.operation) == std::end(kArtCalls)) return -1;
        std::string_view id = call.detail;
        if (call.operation == Function("SetArtUserAttr")) {
            for (int k = 0; k < 2 && id.rfind(' ') != std::string_view::npos; ++k) id = id.substr(0, id.rfind(' '));
        }
        if (id.ends_with("/path")) id.remove_suffix(5);
        const std::vector<simhost::ArtNode*>& objects = host_.document().Objects();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (objects[i]->id == id) return static_cast<int>(i);
        }
        return -1;
    }

    static bool IsDeselection(const simhost::Call& call)
    {
        static const std::string kCleared = " " + std::to_string(kArtSelectedAttr) + " 0";
        return call.operation == Function("SetArtUserAttr") && call.detail.ends_with(kCleared);
    }

    // Each selected object is deselected before anything else is called for it, in the selection's
    // order.
    void CommandOrder()
    {
        std::vector<bool> deselected(before_.objects.size(), false);
        int latest = -1;
        for (const simhost::Call& call : calls_) {
            const int object = ObjectOf(call);
            if (object < 0 || static_cast<std::size_t>(object) >= deselected.size() ||
                deselected[static_cast<std::size_t>(object)] ||
                !before_.objects[static_cast<std::size_t>(object)].selected)
                continue;
            const std::string name = "\"" + host_.document().Objects()[static_cast<std::size_t>(object)]->id + "\"";
            if (!IsDeselection(call)) {
                Add("command-order",
                    "called " + CallText(call) + " before deselecting " + name +
                        ": each selected object is deselected first",
                    CallText(call));
                return;
            }
            if (object < latest) {
                Add("command-order",
                    "deselected " + name + " after \"" +
                        host_.document().Objects()[static_cast<std::size_t>(latest)]->id +
                        "\", which comes later in the selection: the objects are taken in the selection's order",
                    CallText(call));
                return;
            }
            deselected[static_cast<std::size_t>(object)] = true;
            latest = object;
        }
    }

    // After a failure the command ends at once: the object it failed on stays deselected when its
    // deselection succeeded, and the selected objects after it are untouched.
    void CommandFailure(const Snapshot& now)
    {
        // The objects the command reached before the failure: every selected object is reached by its
        // deselection first, so one with no call before it had not been reached.
        std::vector<bool> reached(before_.objects.size(), false);
        const simhost::Call* cause = nullptr;
        for (const simhost::Call& call : calls_) {
            if (call.result != 0 && AnswerOf(call.operation) == Answer::Travels) {
                cause = &call;
                break;
            }
            const int object = ObjectOf(call);
            if (object >= 0 && static_cast<std::size_t>(object) < reached.size())
                reached[static_cast<std::size_t>(object)] = true;
        }
        if (cause == nullptr) return;  // result says so
        const int failed = ObjectOf(*cause);
        const std::vector<simhost::ArtNode*>& objects = host_.document().Objects();
        for (std::size_t i = 0; i < before_.objects.size() && i < now.objects.size(); ++i) {
            const Snapshot::Object& b = before_.objects[i];
            const Snapshot::Object& a = now.objects[i];
            // The objects before the failing one in the selection's order were handled; without an
            // object to fail on, those the command reached were.
            const bool before = failed >= 0 ? static_cast<int>(i) < failed : reached[i];
            if (!b.selected || before) continue;
            const std::string name = "\"" + objects[i]->id + "\"";
            if (static_cast<int>(i) == failed) {
                if (!IsDeselection(*cause) && a.selected)
                    Add("command-failure",
                        "left " + name + " selected after " + CallText(*cause) + " failed for it with " +
                            CodeText(cause->result) + ": an object whose deselection succeeded stays deselected",
                        CallText(*cause), cause->result);
            } else if (!a.selected || a.matrix != b.matrix) {
                Add("command-failure",
                    std::string(!a.selected ? "deselected " : "changed ") + name + " after " + CallText(*cause) +
                        " failed with " + CodeText(cause->result) +
                        ": a failure ends the command at once, and the objects after it are untouched, still selected",
                    CallText(*cause), cause->result);
            }
        }
    }

    // The node behind a call's detail: a top-level object by its id, or a text path "ID/path".
    simhost::ArtNode* Named(const std::string& id) const
    {
        if (id.ends_with("/path")) {
            simhost::ArtNode* owner = host_.document().FindId(id.substr(0, id.size() - 5));
            return owner != nullptr ? owner->textPath : nullptr;
        }
        return host_.document().FindId(id);
    }

    void CommandCalls()
    {
        for (const simhost::Call& call : calls_) {
            if (call.operation == Function("GetTextPath")) {
                simhost::ArtNode* node = Named(call.detail);
                if (node != nullptr && node->type != simhost::kTextArt)
                    Add("command-calls",
                        "asked for the text path of \"" + call.detail + "\", which is no text: other art is left alone",
                        CallText(call));
            } else if (call.operation == Function("GetTextMatrix") || call.operation == Function("SetTextMatrix")) {
                simhost::ArtNode* node = Named(call.detail);
                if (node != nullptr && node->firstChild != nullptr)
                    Add("command-calls",
                        "called " + call.operation + " for \"" + call.detail +
                            "\", a text path with a child: such a path is left alone",
                        CallText(call));
            }
        }
    }
};

}  // namespace

void CheckCommand(const MessageCheck& check) { CommandRules(check).Command(); }

}  // namespace checks
