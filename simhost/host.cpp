#include "simhost/host.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>

#include "simhost/guard.h"
#include "simhost/guarded_memory.h"
#include "simhost/pages.h"
#include "simhost/read_only_page.h"
#include "simhost/resources.h"
#include "simhost/suites.h"

namespace simhost {

namespace {

Host* gActive = nullptr;
// The thread the host runs on, and the suite calls that came from another since they were last taken.
std::atomic<std::thread::id> gHostThread{};
std::atomic<int> gForeignCalls{0};

// What the plug-in reference points at: the host's record of the plug-in.
struct PluginRecordData {
    const char* name = "Slewline";
};

}  // namespace

Host::Host(const std::filesystem::path& module) : module_(module), dialogs_(std::make_unique<SimulatedDialogs>())
{
    // A function of the contract with no server would answer every call with the placeholder's
    // failure; say which at once instead.
    if (std::vector<std::string> unserved = UnservedFunctions(); !unserved.empty()) {
        std::string names;
        for (const std::string& name : unserved) names += (names.empty() ? "" : ", ") + name;
        throw std::logic_error("the simulated host serves no " + names + " (simhost/suites_*.cpp)");
    }
    module_.Load();
    self_ = reinterpret_cast<PluginRef>(new PluginRecordData);
    gHostThread.store(std::this_thread::get_id());
    gForeignCalls.store(0);
    // Several hosts may hold a module each, as a host holds each of its plug-ins; the newest is the
    // one that serves suite calls, and each serves those of the messages it sends.
    previous_ = gActive;
    gActive = this;
}

Host::~Host()
{
    module_.Unload();
    // What the plug-in kept is the host's to free when it goes: a leak shows in the ledger, not in
    // the host's own memory.
    for (const auto& [block, size] : ledger_.TakeBlocks()) FreeBlockMemory(block, size);
    for (const auto& [handle, entries] : ledger_.TakeHandles()) {
        Art** selection = static_cast<Art**>(handle);
        if (*selection != nullptr && !ledger_.ArrayLocked(handle)) FreeSelectionArray(*selection, entries);
        FreeSelectionHandle(selection);
    }
    // The memory of the handles given back, and of their arrays, unreadable until now.
    ReleaseLocked(this);
    delete reinterpret_cast<PluginRecordData*>(self_);
    gActive = previous_;
}

void NoteEscapedException() noexcept
{
    if (gActive == nullptr) return;
    try {
        std::string what = "an exception that is not a std::exception";
        try {
            throw;
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        gActive->Problem("the host failed inside a suite call, which answered " + std::to_string(kHostFailure) +
                         " ('HOST'): " + what);
    } catch (...) {
        // Out of memory for the note as well: the code the plug-in gets is all there is.
    }
}

bool OnHostThread() noexcept
{
    if (std::this_thread::get_id() == gHostThread.load()) return true;
    gForeignCalls.fetch_add(1);
    return false;
}

int Host::TakeForeignCalls() { return gForeignCalls.exchange(0); }

void NoteReleasedCall(const char* function) noexcept
{
    if (gActive == nullptr || !OnHostThread()) return;
    try {
        gActive->ledger().Violation("suite-after-release",
                                    std::string("called ") + function + " through a suite table after its release");
    } catch (...) {
        // Out of memory for the note: the failure the module gets is all there is.
    }
}

Host& Host::Active()
{
    if (gActive == nullptr) throw std::logic_error("a suite was called with no simulated host");
    return *gActive;
}

void Host::Record(const char* operation, std::string detail, HostError result, bool injected)
{
    // With the log off (benchmarks, which also make the host's calls from a plain loop) nothing
    // is recorded; otherwise the plug-in may call the host only while a message is running.
    if (!logging_) return;
    if (!inMessage_) ledger_.Violation("outside-message", std::string("called ") + operation + " outside any message");
    CheckGuards(operation);
    log_.Add({operation, std::move(detail), result, injected, sent_.size()});
}

std::string Host::CallPlace() const
{
    const std::size_t message = sent_.size();
    // The log holds the calls in the order of their messages: those of this one are its last.
    const std::vector<Call>& log = log_.Calls();
    const auto first =
        std::partition_point(log.begin(), log.end(), [message](const Call& call) { return call.message < message; });
    const auto calls = log.end() - first;
    std::string place = "call " + std::to_string(calls);
    if (message > 0) place += " of " + sent_.back().caller + "/" + sent_.back().selector;
    return place;
}

void Host::CheckGuards(const std::string& where)
{
    for (const auto& [handle, entries] : ledger_.Handles()) {
        const Art* array = *static_cast<Art* const*>(handle);
        if (array == nullptr || ledger_.ArrayLocked(handle) || ArrayGuardIntact(array, entries) ||
            !ledger_.FirstOverrun(array))
            continue;
        ledger_.Violation("array-overrun", "wrote past the end of the selection array GetSelectedArt handed out (" +
                                               std::to_string(entries) + " entries), found at " + where);
    }
    for (const auto& [block, info] : ledger_.Blocks()) {
        if (BlockGuardIntact(block, info.size) || !ledger_.FirstOverrun(block)) continue;
        ledger_.Violation("block-overrun", "wrote past the end of the block \"" + info.name + "\" (" +
                                               std::to_string(info.size) + " bytes), found at " + where);
    }
}

HostError Host::Send(const std::string& callerName, const std::string& selectorName, MenuItemHandle item, NullName null)
{
    const std::string callerText = null == NullName::Caller ? kNullNameText : callerName;
    const std::string selectorText = null == NullName::Selector ? kNullNameText : selectorName;
    if (!module_.Loaded())
        throw std::logic_error("message " + callerText + "/" + selectorText + " sent to an unloaded plug-in");
    const bool menu = callerText == kAIMenuCaller;
    std::string caller = callerText;
    std::string selector = selectorText;
    if (behaviour_.caseBlindStrings) {
        for (std::string* text : {&caller, &selector}) {
            for (char& c : *text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // The record as this host builds it: the contract's fields, a MenuMessage's or, when the host
    // says so, a HostMessage's alone, then any words of its own.
    const std::size_t size = behaviour_.shortRecords && !menu
                                 ? sizeof(HostMessage)
                                 : sizeof(MenuMessage) + behaviour_.recordExtraWords * sizeof(void*);
    std::vector<std::byte> storage(size, std::byte{0xA5});
    HostMessage common{};
    common.check = 0;
    common.self = self_;
    common.globals = globalsWord_;
    common.basic = BasicSuiteTable();
    // A basic suite valid for this message only, as a host that builds one per call hands out.
    void* ownBasic = nullptr;
    if (behaviour_.freshBasic) {
        ownBasic = MapPages(sizeof(BasicSuite));
        std::memcpy(ownBasic, BasicSuiteTable(), sizeof(BasicSuite));
        common.basic = static_cast<const BasicSuite*>(ownBasic);
    }
    const auto lockBasic = [&] {
        if (ownBasic == nullptr) return;
        LockAway(this, ownBasic, sizeof(BasicSuite), "basic-after-message",
                 "used the basic suite of " + callerText + "/" + selectorText + " (message " +
                     std::to_string(sent_.size()) + ") after that message returned");
    };
    std::memcpy(storage.data(), &common, sizeof common);
    if (size >= sizeof(MenuMessage))
        std::memcpy(storage.data() + offsetof(MenuMessage, menuItem), &item, sizeof(MenuItemHandle));
    sent_.push_back({callerText, selectorText, 0, caller, selector});
    std::size_t index = sent_.size() - 1;
    inMessage_ = true;
    sentCaller_ = null == NullName::Caller ? nullptr : caller.c_str();
    sentSelector_ = null == NullName::Selector ? nullptr : selector.c_str();
    nullSent_ = null != NullName::None;
    std::optional<ReadOnlyPage> readOnly;
    if (behaviour_.readOnlyRecords && selectorText != kUnloadSelector && selectorText != kShutdownSelector)
        readOnly.emplace(storage.data(), storage.size());
    Host* const serving = gActive;
    gActive = this;
    HostError result = 0;
    try {
        result = Enter(sentCaller_, sentSelector_, readOnly ? readOnly->Bytes() : storage.data());
    } catch (...) {
        gActive = serving;
        sentCaller_ = sentSelector_ = nullptr;
        nullSent_ = inMessage_ = false;
        lockBasic();
        throw;
    }
    gActive = serving;
    sentCaller_ = sentSelector_ = nullptr;
    nullSent_ = inMessage_ = false;
    lockBasic();
    sent_[index].result = result;
    std::memcpy(&globalsWord_, storage.data() + offsetof(HostMessage, globals), sizeof globalsWord_);
    return result;
}

HostError Host::SendBroken(const std::string& caller, const std::string& selector, bool nullRecord)
{
    if (!module_.Loaded())
        throw std::logic_error("message " + caller + "/" + selector + " sent to an unloaded plug-in");
    MenuMessage message{};
    message.d.self = self_;
    message.d.globals = globalsWord_;
    message.d.basic = nullptr;
    sent_.push_back({caller, selector, 0, caller, selector});
    const std::size_t index = sent_.size() - 1;
    inMessage_ = true;
    Host* const serving = gActive;
    gActive = this;
    HostError result = 0;
    try {
        result = Enter(caller.c_str(), selector.c_str(), nullRecord ? nullptr : &message);
    } catch (...) {
        gActive = serving;
        inMessage_ = false;
        throw;
    }
    gActive = serving;
    inMessage_ = false;
    sent_[index].result = result;
    return result;
}

HostError Host::Enter(const char* caller, const char* selector, void* record)
{
    try {
        return module_.Entry()(caller, selector, record);
    } catch (const std::exception& error) {
        throw ModuleThrew(std::string("saying \"") + error.what() + "\"");
    } catch (...) {
        throw ModuleThrew("one that is no std::exception");
    }
}

HostError Host::Unload()
{
    HostError result = Send(kSPAccessCaller, kUnloadSelector);
    module_.Unload();
    return result;
}

HostError Host::Reload()
{
    module_.Load();
    return Send(kSPAccessCaller, kReloadSelector);
}

MenuItem& Host::ItemLabelled(const std::string& label)
{
    MenuItem* item = menus_.FindLabel(label);
    if (item == nullptr) throw std::invalid_argument("no menu item labelled \"" + label + "\"");
    return *item;
}

HostError Host::Choose(const std::string& label)
{
    return Send(kAIMenuCaller, kMenuGoSelector, MenuBar::Handle(&ItemLabelled(label)));
}

HostError Host::Update(const std::string& label)
{
    return Send(kAIMenuCaller, kMenuUpdateSelector, MenuBar::Handle(&ItemLabelled(label)));
}

bool Host::IsSelf(PluginRef self, const char* function)
{
    if (self == self_) return true;
    ledger_.Violation("self", std::string("passed ") + function +
                                  " a plug-in reference other than the one the host passes in every message");
    return false;
}

std::optional<std::string> Host::IndexString(int32_t listId, int32_t index) const
{
    auto replaced = lists_.find(listId);
    if (replaced != lists_.end()) {
        if (index < 0 || static_cast<std::size_t>(index) >= replaced->second.size()) return std::nullopt;
        return replaced->second[static_cast<std::size_t>(index)];
    }
    int64_t id = int64_t{listId} + index;
    if (id < 0 || id > 0xFFFF) return std::nullopt;
    return module_.String(static_cast<uint32_t>(id));
}

std::optional<std::vector<uint8_t>> Host::DialogTemplateBytes(int32_t id) const
{
    if (id < 0 || id > 0xFFFF) return std::nullopt;
    return module_.ResourceBytes(kDialogType, id);
}

}  // namespace simhost
