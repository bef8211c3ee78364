/*
 * Turns the state of the simulated host into lines of text on a stream the caller passes in: the
 * menu tree, the dialogs and alerts, and what a command did to the objects. The functions keep no
 * state between calls. Texts in the plug-in's 8-bit encoding go through Visible, while object ids
 * and labels go straight to Printable. PrintChanges and PrintSummary pair the before and after
 * lists by index, so both lists must hold the same objects in the same order.
 */
#include "tools/slewline-host/report.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <sstream>

#include "tools/slewline-host/document_io.h"
#include "tools/slewline-host/text.h"

namespace slewline_host {

namespace {

// What a real dialog's run returns when a person closes it without OK: the system's Cancel.
constexpr int32_t kClosedWithoutOk = 2;

// A text path's matrix as "[a b c d | tx ty]", each the shortest decimal that reads back as the same
// 32-bit real.
std::string MatrixText(const simhost::ArtSpec& art)
{
    if (!art.textPath) return "(no text path)";
    const TextMatrix& m = art.textPath->matrix;
    const float values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    std::string text = "[";
    for (int i = 0; i < 6; ++i) {
        char number[32];
        auto [end, error] = std::to_chars(number, number + sizeof number, values[i]);
        text.append(number, error == std::errc{} ? end : number);
        // The separator depends on the position just written: a bar after the fourth value, the
        // closing bracket after the sixth, a space otherwise. The values 1, 0, 0, 1, 10 and 20.5
        // give "[1 0 0 1 | 10 20.5]".
        text += i == 3 ? " | " : i == 5 ? "]" : " ";
    }
    return text;
}

// Whether two objects' matrices read the same: both without a text path, or six reals bit for bit,
// as their shortest decimals compare in the lines of each object.
bool SameMatrix(const simhost::ArtSpec& a, const simhost::ArtSpec& b)
{
    // If either path is missing, the two are the same only when both are; past this line both
    // matrices can be read.
    if (!a.textPath || !b.textPath) return !a.textPath && !b.textPath;
    const TextMatrix& m = a.textPath->matrix;
    const TextMatrix& n = b.textPath->matrix;
    const float left[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    const float right[6] = {n.a, n.b, n.c, n.d, n.tx, n.ty};
    for (int i = 0; i < 6; ++i) {
        // Comparing bits rather than using == keeps 0 and -0 apart, as their decimals "0" and "-0"
        // are, and lets a NaN equal an identical NaN.
        if (std::bit_cast<uint32_t>(left[i]) != std::bit_cast<uint32_t>(right[i])) return false;
    }
    return true;
}

// One of the plug-in's 8-bit texts on one line of a terminal: line breaks as " / ", every other
// control character escaped.
std::string Visible(const std::string& ansi)
{
    std::string out;
    for (char c : ansi) {
        // Line breaks must be replaced before Printable runs, or it would treat them as control
        // characters like the others.
        if (c == '\r' || c == '\n') {
            out += " / ";
        } else {
            out += c;
        }
    }
    return Printable(AnsiToUtf8(out));
}

}  // namespace

// Writes a code as a decimal number and, when its four bytes all print, adds them as characters,
// highest byte first: 0x41424344 gives "1094861636 ('ABCD')".
std::string CodeText(HostError code)
{
    std::string text = std::to_string(code);
    auto bits = static_cast<uint32_t>(code);
    std::string chars;
    for (int shift = 24; shift >= 0; shift -= 8) chars += static_cast<char>(bits >> shift & 0xFF);
    bool printable = true;
    // The cast matters: isprint is undefined for a negative char, which a byte of 0x80 or more can
    // be.
    for (char c : chars) printable = printable && std::isprint(static_cast<unsigned char>(c));
    // Small codes have an upper half of 0, or 0xFFFF when negative, and stay plain numbers: -50
    // prints as "-50".
    if (printable && (bits >> 16) != 0 && (bits >> 16) != 0xFFFF) text += " ('" + chars + "')";
    return text;
}

void PrintMenu(std::ostream& out, simhost::MenuBar& menus)
{
    bool automatic = false;
    for (const simhost::MenuGroup& group : menus.Groups()) {
        // A group with a parent is not a root of the tree; it shows up below, under the item whose
        // submenu names it. The tree goes two levels deep: a child's own submenu is not followed.
        if (group.parent != nullptr) continue;
        out << Visible(group.name) << "   (a menu group of the host's: the plug-in's items hang from it)\n";
        std::vector<simhost::MenuItem*> items = menus.ItemsIn(group.name);
        for (std::size_t i = 0; i < items.size(); ++i) {
            const simhost::MenuItem& item = *items[i];
            bool last = i + 1 == items.size();
            out << (last ? "└── " : "├── ") << Visible(item.label) << "   (name \"" << Visible(item.name) << "\")\n";
            if (item.submenu.empty()) continue;
            // Under the last item no bar runs on, so its submenu is indented with spaces alone;
            // both forms are four columns wide, which keeps the levels aligned.
            std::string indent = last ? "    " : "│   ";
            out << indent << "└── submenu group \"" << Visible(item.submenu) << "\"\n";
            std::vector<simhost::MenuItem*> children = menus.ItemsIn(item.submenu);
            for (std::size_t k = 0; k < children.size(); ++k) {
                const simhost::MenuItem& child = *children[k];
                out << indent << "    " << (k + 1 == children.size() ? "└── " : "├── ") << Visible(child.label)
                    << "   (name \"" << Visible(child.name) << "\"";
                if (child.autoUpdate) {
                    const simhost::AutoUpdate& u = *child.autoUpdate;
                    char criteria[96];
                    (void)std::snprintf(criteria, sizeof criteria, "action %d, criteria %d, %d, 0x%X, %d, %d, %d", u[0],
                                        u[1], u[2], static_cast<unsigned>(u[3]), u[4], u[5], u[6]);
                    out << ", enabled by the host by itself: " << criteria;
                    automatic = true;
                }
                out << ")\n";
            }
        }
    }
    // The explanation comes once, after the whole tree, and only if some child's line used the
    // phrase.
    if (automatic) {
        out << "Items \"enabled by the host by itself\" were registered with UpdateMenuItemAutomatically: the host\n"
               "enables and disables them by the action and six criteria shown, and the plug-in never does;\n"
               "this host records the numbers as the plug-in passed them and interprets none.\n";
    }
}

void PrintDialog(std::ostream& out, const simhost::ShownDialog& dialog)
{
    out << "Dialog \"" << Visible(dialog.layout.caption) << "\" (" << dialog.name << ", template " << dialog.resourceId
        << (dialog.real ? ", a real window" : "") << ")\n";
    for (std::size_t i = 0; i < dialog.items.size(); ++i) {
        const simhost::ShownItem& item = dialog.items[i];
        // The shown items and the template's items are parallel lists: the template must have an
        // entry for each shown item, since the index is not checked here.
        const simhost::DialogItemTemplate& layout = dialog.layout.items[i];
        out << "  item " << item.id << "  " << item.className << "  ";
        // An item whose template gives a number in place of a text is shown by that number; its
        // text is not printed.
        if (layout.textOrdinal) {
            out << "picture " << *layout.textOrdinal;
        } else {
            out << "\"" << Visible(item.text) << "\"";
        }
        out << "\n";
    }
    if (dialog.name == "Error Dialog") {
        for (const simhost::ShownItem& item : dialog.items) {
            if (item.id != 2 || !item.text.empty()) continue;
            out << "  (item 2, the message, is empty: the plug-in looks the code up in its list of error\n"
                   "  messages, which ships with none, so the dialog shows the code alone, in item 3)\n";
        }
    }
    // Only a real window can be reported as closed without OK, and only when its result is the
    // system's Cancel. All other cases take the second branch, where closedByOk tells whether the
    // dialog went away.
    if (dialog.real && !dialog.closedByOk && dialog.result == kClosedWithoutOk) {
        out << "  Closed without OK (Escape or the close box)\n";
    } else {
        out << "  OK pressed: " << (dialog.closedByOk ? "the dialog closed" : "the dialog did NOT close") << "\n";
    }
}

void PrintShown(std::ostream& out, simhost::Host& host)
{
    // Alerts are printed ahead of all dialogs, so the output does not tell in which order an alert
    // and a dialog appeared.
    for (const std::string& alert : host.Alerts()) out << "Alert: " << Visible(alert) << "\n";
    for (const simhost::ShownDialog& dialog : host.dialogs().Shown()) PrintDialog(out, dialog);
}

void PrintChanges(std::ostream& out, const std::vector<simhost::ArtSpec>& before,
                  const std::vector<simhost::ArtSpec>& after)
{
    std::string selected;
    // Stops at the end of the shorter list; objects beyond it are not printed, nor counted in
    // "Selected now".
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i) {
        const simhost::ArtSpec& b = before[i];
        const simhost::ArtSpec& a = after[i];
        const std::string was = MatrixText(b);
        const std::string now = MatrixText(a);
        std::string matrix = was;
        // The matrices are compared as the texts a reader sees, so a line never shows an arrow
        // between two identical decimals.
        matrix += was == now ? " unchanged" : " -> " + now;
        std::string selection = b.selected == a.selected ? (a.selected ? "selected" : "not selected")
                                                         : (a.selected ? "newly selected" : "deselected");
        out << "  " << Printable(a.id) << " (" << KindName(a.type)
            << (a.textPath && a.textPath->hasChild ? ", path has a child" : "") << "): " << matrix << ", " << selection
            << "\n";
        // Built from the state afterwards, so it names objects that stayed selected as well as
        // newly selected ones.
        if (a.selected) selected += (selected.empty() ? "" : ", ") + Printable(a.id);
    }
    out << "Selected now: " << (selected.empty() ? "nothing" : selected) << "\n";
}

void PrintSummary(std::ostream& out, const std::string& label, const std::vector<simhost::ArtSpec>& before,
                  const std::vector<simhost::ArtSpec>& after, HostError result)
{
    std::size_t rewritten = 0;
    std::size_t deselected = 0;
    const std::size_t count = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < count; ++i) {
        // Compares the reals directly instead of building two texts for each object, which matters
        // as this line is also printed for large documents.
        if (!SameMatrix(before[i], after[i])) ++rewritten;
        // Counts only the change from selected to not selected; newly selected objects do not
        // enter the summary. If two of three objects were selected before and one is after, out of
        // those same two, this gives 1.
        if (before[i].selected && !after[i].selected) ++deselected;
    }
    // The plural follows count, not rewritten: "0 of 1 object rewritten", but "1 of 3 objects
    // rewritten". The subtraction cannot wrap, as rewritten grows by at most one per pair.
    out << "Summary of " << Printable(label) << ": " << rewritten << " of " << count << " object"
        << (count == 1 ? "" : "s") << " rewritten, " << count - rewritten << " unchanged, " << deselected
        << " deselected; it returned " << (result == 0 ? "0 (done)" : CodeText(result)) << "\n";
}

}  // namespace slewline_host
