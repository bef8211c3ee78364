// The art, text path and matching art suites: the document as the plug-in sees it.
#include <algorithm>

#include "simhost/guard.h"
#include "simhost/guarded_memory.h"
#include "simhost/host.h"
#include "simhost/host_codes.h"
#include "simhost/suites.h"

namespace simhost {

namespace {

// Moves the array behind every live selection handle, as a host compacting its memory may: the old
// array is made unreadable, so that a plug-in that kept a pointer into it stops at its read, named.
void MoveSelectionArrays(Host& host)
{
    if (!host.behaviour().moveSelectionArrays) return;
    // A write past an array is found before the move leaves it behind.
    host.CheckGuards("a move of the selection arrays");
    for (const auto& [handle, entries] : host.ledger().Handles()) {
        Art** selection = static_cast<Art**>(handle);
        if (*selection == nullptr || host.ledger().ArrayLocked(handle)) continue;
        Art* moved = NewSelectionArray(entries);
        std::copy(*selection, *selection + entries, moved);
        LockAway(&host, *selection, SelectionArrayBytes(entries), "array-moved",
                 "read a selection array the host had moved, through a pointer kept from before the move");
        *selection = moved;
    }
}

// The object art names, or null; a non-null art the host never handed out is a misuse. A null one
// may be an entry of the host's own selection array, passed back; a path that is null (a text with
// none) is a misuse of the calls that take a text path.
enum class NullArt { FromTheHost, Misuse };
ArtNode* Known(Host& host, Art art, NullArt null = NullArt::FromTheHost)
{
    ArtNode* node = host.document().Resolve(art);
    if (node == nullptr && art != nullptr) {
        host.ledger().Violation("art-unknown", "passed an art object the host never handed out");
    } else if (node == nullptr && null == NullArt::Misuse) {
        host.ledger().Violation("art-unknown",
                                "passed a null text path, which names no art: a text with none has "
                                "no path to read");
    }
    return node;
}

// Resolve is used here instead of Known, so that making the log text records no violation; the
// call's body then records it once. With the log off the lookup is skipped altogether.
std::string Describe(Art art)
{
    if (!Host::Active().IsLogging()) return {};
    ArtNode* node = Host::Active().document().Resolve(art);
    return node != nullptr ? node->id : "(unknown art)";
}

// The selection arrays move before the art is looked up. The art was passed by value, so it
// survives the move; only a pointer the plug-in kept into the old array goes stale. The other
// calls that take an art object follow the same order.
HostError HOSTCALL GetArtType(Art art, int16_t* type)
{
    Host& host = Host::Active();
    MoveSelectionArrays(host);
    return host.Serve("GetArtType", Describe(art), [&]() -> HostError {
        ArtNode* node = Known(host, art);
        if (node == nullptr) return kUnknownReference;
        if (type == nullptr) return kBadParameter;
        *type = node->type;
        return 0;
    });
}

HostError HOSTCALL SetArtUserAttr(Art art, int32_t which, int32_t value)
{
    Host& host = Host::Active();
    MoveSelectionArrays(host);
    std::string detail =
        host.IsLogging() ? Describe(art) + " " + std::to_string(which) + " " + std::to_string(value) : "";
    return host.Serve("SetArtUserAttr", std::move(detail), [&]() -> HostError {
        ArtNode* node = Known(host, art);
        if (node == nullptr) return kUnknownReference;
        if (which != kArtSelectedAttr || (value != 0 && value != 1)) {
            host.ledger().Violation("command-order", "passed SetArtUserAttr which " + std::to_string(which) +
                                                         " and value " + std::to_string(value) +
                                                         ": it is called with kArtSelectedAttr, value 0 to "
                                                         "deselect and 1 to select again");
            return kBadParameter;
        }
        node->selected = value == 1;
        return 0;
    });
}

HostError HOSTCALL GetArtFirstChild(Art art, Art* child)
{
    Host& host = Host::Active();
    MoveSelectionArrays(host);
    return host.Serve("GetArtFirstChild", Describe(art), [&]() -> HostError {
        ArtNode* node = Known(host, art, NullArt::Misuse);
        if (node == nullptr) return kUnknownReference;
        if (child == nullptr) return kBadParameter;
        *child = node->firstChild != nullptr ? Document::Reference(node->firstChild) : nullptr;
        return 0;
    });
}

HostError HOSTCALL GetTextPath(Art text, Art* path)
{
    Host& host = Host::Active();
    MoveSelectionArrays(host);
    return host.Serve("GetTextPath", Describe(text), [&]() -> HostError {
        ArtNode* node = Known(host, text);
        if (node == nullptr) return kUnknownReference;
        // An art object that is known but is not text counts as a bad parameter, not an unknown
        // reference. A text object without a path succeeds and yields null.
        if (path == nullptr || node->type != kTextArt) return kBadParameter;
        *path = node->textPath != nullptr ? Document::Reference(node->textPath) : nullptr;
        return 0;
    });
}

// A text path is a path some text object names as its own.
ArtNode* ResolveTextPath(Art path)
{
    ArtNode* node = Known(Host::Active(), path, NullArt::Misuse);
    if (node == nullptr || node->topLevel) return nullptr;
    return node;
}

HostError HOSTCALL GetTextMatrix(Art path, TextMatrix* matrix)
{
    Host& host = Host::Active();
    MoveSelectionArrays(host);
    return host.Serve("GetTextMatrix", Describe(path), [&]() -> HostError {
        ArtNode* node = ResolveTextPath(path);
        if (node == nullptr) return kUnknownReference;
        if (matrix == nullptr) return kBadParameter;
        *matrix = node->matrix;
        return 0;
    });
}

HostError HOSTCALL SetTextMatrix(Art path, const TextMatrix* matrix)
{
    Host& host = Host::Active();
    MoveSelectionArrays(host);
    return host.Serve("SetTextMatrix", Describe(path), [&]() -> HostError {
        ArtNode* node = ResolveTextPath(path);
        if (node == nullptr) return kUnknownReference;
        if (matrix == nullptr) return kBadParameter;
        // The matrix is copied whole and its numbers are not checked, so the plug-in may reuse its
        // own copy once the call returns.
        node->matrix = *matrix;
        return 0;
    });
}

HostError HOSTCALL GetSelectedArt(Art*** matches, int32_t* count)
{
    Host& host = Host::Active();
    return host.Serve("GetSelectedArt", "", [&]() -> HostError {
        if (matches == nullptr || count == nullptr) return kBadParameter;
        const HostBehaviour& behaviour = host.behaviour();
        std::vector<ArtNode*> selected = host.document().Selected();
        *count = behaviour.selectionCount.value_or(static_cast<int32_t>(selected.size()));
        if (selected.empty() && behaviour.emptySelection == EmptySelection::NullHandle) {
            *matches = nullptr;
            return 0;
        }
        // A handle is a pointer to the array pointer, which the host may move between calls.
        std::size_t entries = std::max<std::size_t>(selected.size(), static_cast<std::size_t>(std::max(*count, 0)));
        Art* array = NewSelectionArray(entries);
        std::transform(selected.begin(), selected.end(), array, Document::Reference);
        Art** handle = NewSelectionHandle(behaviour.nullSelectionArray ? nullptr : array);
        if (behaviour.nullSelectionArray) FreeSelectionArray(array, entries);
        host.ledger().HandleGiven(handle, entries);
        *matches = handle;
        if (behaviour.nullSelectionArray) return behaviour.selectionFailure.value_or(0);
        if (!behaviour.selectionFailure) {
            host.ledger().HandedOut(handle, std::vector<const void*>(array, array + entries));
            return 0;
        }
        // The array of a query that failed holds no selection: it is made unreadable at once, so
        // that a module reading it stops there, named; the handle itself stays the module's to give
        // back.
        LockAway(&host, array, SelectionArrayBytes(entries), "array-after-failure",
                 host.IsLogging() ? "read the selection array of GetSelectedArt (" + host.CallPlace() +
                                        "), which failed: the array is read only after a success"
                                  : "");
        host.ledger().ArrayLockedAtFailure(handle);
        return *behaviour.selectionFailure;
    });
}

}  // namespace

const ArtSuite* ArtSuiteTable()
{
    static const ArtSuite suite = [] {
        auto s = Placeholders<ArtSuite, "ArtSuite">();
        s.GetArtType = Guard<GetArtType>;
        s.SetArtUserAttr = Guard<SetArtUserAttr>;
        s.GetArtFirstChild = Guard<GetArtFirstChild>;
        return s;
    }();
    return &suite;
}

const TextPathSuite* TextPathSuiteTable()
{
    static const TextPathSuite suite = [] {
        auto s = Placeholders<TextPathSuite, "TextPathSuite">();
        s.GetTextPath = Guard<GetTextPath>;
        s.GetTextMatrix = Guard<GetTextMatrix>;
        s.SetTextMatrix = Guard<SetTextMatrix>;
        return s;
    }();
    return &suite;
}

const MatchingArtSuite* MatchingArtSuiteTable()
{
    static const MatchingArtSuite suite = [] {
        auto s = Placeholders<MatchingArtSuite, "MatchingArtSuite">();
        s.GetSelectedArt = Guard<GetSelectedArt>;
        return s;
    }();
    return &suite;
}

}  // namespace simhost
