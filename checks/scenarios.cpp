#include "checks/scenarios.h"

#include "slewline/resources.h"
#include "slewline/suites.h"

namespace checks {

namespace {

// Chooses every command item on the small document, each from a fresh selection.
void ChooseEveryItem(Session& session)
{
    for (simhost::MenuItem* item : session.CommandItems()) {
        for (simhost::ArtNode* node : session.host().document().Objects()) node->selected = node->id != "unselected";
        session.Choose(item);
    }
}

void ChooseFirstItem(Session& session)
{
    std::vector<simhost::MenuItem*> items = session.CommandItems();
    if (!items.empty()) session.Choose(items.front());
}

}  // namespace

void AddSmallDocument(simhost::Host& host)
{
    simhost::Document& document = host.document();
    document.Add({.id = "text", .text = "a text", .textPath = simhost::TextPathSpec{{1, 0, 0, 1, 10, 20}, false}});
    document.Add({.id = "path", .type = simhost::kPathArt});
    document.Add({.id = "onPath", .text = "on a path", .textPath = simhost::TextPathSpec{{1, 0, 0, 1, 0, 0}, true}});
    document.Add({.id = "group", .type = simhost::kGroupArt});
    document.Add({.id = "noPath", .text = "no path"});
    document.Add({.id = "unselected",
                  .selected = false,
                  .text = "not selected",
                  .textPath = simhost::TextPathSpec{{2, 0, 0, 2, 5, 5}, false}});
}

const std::vector<Scenario>& Scenarios()
{
    static const std::vector<Scenario> scenarios = {
        {"start and shut down",
         [](Session& session) {
             session.Startup();
             session.Shutdown();
         }},
        {"about box",
         [](Session& session) {
             session.Startup();
             session.About();
             session.Shutdown();
         }},
        {"unload and reload",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             session.Unload();
             session.Reload();
             ChooseFirstItem(session);
             session.Shutdown();
         }},
        {"every menu item on a document",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             ChooseEveryItem(session);
             session.Shutdown();
         }},
        {"failures looked up in an error message list",
         [](Session& session) {
             AddSmallDocument(session.host());
             // A key of four characters is read first character least significant, the reverse of
             // the reading order codes are named in: "dF!S" is the key of "S!Fd" (0x53214664).
             session.host().ReplaceList(kErrorMessageList,
                                        {"", "-108", "An ordinary failure.", "dF!S", "Not found.", "7", "Last."});
             session.Startup();
             ChooseFirstItem(session);
             session.Shutdown();
         }},
        {"all in sequence",
         [](Session& session) {
             AddSmallDocument(session.host());
             session.Startup();
             session.About();
             session.Unload();
             session.Reload();
             ChooseEveryItem(session);
             session.Send(kAIMenuCaller, kMenuUpdateSelector);
             session.Shutdown();
         }},
    };
    return scenarios;
}

const std::vector<HostError>& SweepCodes()
{
    static const std::vector<HostError> codes = {HostError{-108}, kSilentFailure, kStopFailure};
    return codes;
}

const std::vector<HostileAnswer>& HostileAnswers()
{
    using simhost::Host;
    static const std::vector<HostileAnswer> answers = {
        {"strings with no terminator",
         [](Host& host) { host.behaviour().strings = simhost::StringAnswer::Unterminated; }},
        {"strings reported but not written",
         [](Host& host) { host.behaviour().strings = simhost::StringAnswer::SuccessUnwritten; }},
        {"an empty selection as an empty array",
         [](Host& host) { host.behaviour().emptySelection = simhost::EmptySelection::EmptyArray; }},
        {"a negative selection count", [](Host& host) { host.behaviour().selectionCount = -1; }},
        {"a selection count beyond its array", [](Host& host) { host.behaviour().selectionCount = 1000; }},
        {"a null array behind the selection handle", [](Host& host) { host.behaviour().nullSelectionArray = true; }},
        {"selection arrays moved at every call", [](Host& host) { host.behaviour().moveSelectionArrays = true; }},
        {"a failing selection query that hands out a handle",
         [](Host& host) { host.behaviour().selectionFailure = HostError{-108}; }},
        {"number text of 255 characters", [](Host& host) { host.behaviour().numberText = std::string(255, '9'); }},
        {"number text followed by leftover bytes", [](Host& host) { host.behaviour().numberTextLeftovers = true; }},
        {"success with a null suite table", [](Host& host) { host.behaviour().nullSuite = kADMIconSuite; }},
    };
    return answers;
}

}  // namespace checks
