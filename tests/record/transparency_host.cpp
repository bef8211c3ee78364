// One scenario of the checker, under one way of answering that the contract allows, run against a
// module in a fresh simulated host; prints everything the host saw: each message and its result,
// each call the module made with its arguments and its answer, the alerts, the misuses the host
// noted and the document as the module left it. The same run with and without the recording proxy
// in front of the plug-in must print the same (tests/tools/replay_test.py says what the proxy adds).
//
// Usage: transparency_host MODULE SCENARIO HOSTING [FAULT]
// HOSTING is "usual", one of the checker's hostile answers, or one of the unusual answers below;
// FAULT is N=CODE, the Nth call that answers with a code failing with CODE. SCENARIO may also be
// "host-reload": the host unloads the module after "Shutdown", loads it again and starts it anew.
// Prints "checked N" last: the calls a fault could have hit. "transparency_host --list" prints the
// scenarios and the ways of answering, one id a line.
#include <cstdlib>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <string>

#include "checks/scenarios.h"
#include "checks/session.h"
#include "simhost/guarded_memory.h"
#include "simhost/host.h"
#include "slewline/suites.h"

namespace {

using simhost::Host;

// Answers the contract allows that no other test host gives: each by its id.
const std::map<std::string, std::function<void(Host&)>>& UnusualAnswers()
{
    static const std::map<std::string, std::function<void(Host&)>> answers = {
        {"usual", [](Host&) {}},
        {"case-blind", [](Host& host) { host.behaviour().caseBlindStrings = true; }},
        {"long-record", [](Host& host) { host.behaviour().recordExtraWords = 4; }},
        {"short-records", [](Host& host) { host.behaviour().shortRecords = true; }},
        {"read-only-records", [](Host& host) { host.behaviour().readOnlyRecords = true; }},
        {"some-items", [](Host& host) { host.behaviour().itemsAnswered = std::vector<int32_t>{1, 3}; }},
        {"modal-fails", [](Host& host) { host.faults().FailNth("Modal", 0, HostError{-108}); }},
        {"dialog-suite-fails-once", [](Host& host) { host.faults().FailAcquire(kADMDialogSuite, 2, HostError{-108}); }},
        {"blocks-suite-fails-once", [](Host& host) { host.faults().FailAcquire(kSPBlocksSuite, 3, HostError{-108}); }},
    };
    return answers;
}

std::function<void(Host&)> Hosting(const std::string& id)
{
    if (auto found = UnusualAnswers().find(id); found != UnusualAnswers().end()) return found->second;
    for (const checks::HostileAnswer& answer : checks::HostileAnswers()) {
        if (answer.id == id) return answer.set;
    }
    throw std::invalid_argument("no way of answering called " + id);
}

std::function<void(checks::Session&)> ScenarioRun(const std::string& id)
{
    if (id == "host-reload") {
        return [](checks::Session& session) {
            checks::AddSmallDocument(session.host());
            session.Startup();
            session.Shutdown();
            // The host frees what the module left and forgets its menu, then loads it anew.
            session.UnloadForGood();
            for (const auto& [block, size] : session.host().ledger().TakeBlocks())
                simhost::FreeBlockMemory(block, size);
            session.host().menus().Reset();
            session.host().module().Load();
            session.Startup();
            std::vector<simhost::MenuItem*> items = session.CommandItems();
            if (!items.empty()) session.Choose(items.front());
            session.Shutdown();
        };
    }
    for (const checks::Scenario& scenario : checks::Scenarios()) {
        if (scenario.id == id) return scenario.run;
    }
    throw std::invalid_argument("no scenario called " + id);
}

void Print(Host& host, const checks::Session& session)
{
    std::size_t message = 0;
    const auto& sent = host.Sent();
    const auto& calls = host.log().Calls();
    auto call = calls.begin();
    for (const simhost::SentMessage& each : sent) {
        ++message;
        std::cout << "message " << each.caller << "/" << each.selector << " -> " << each.result << "\n";
        for (; call != calls.end() && call->message <= message; ++call) {
            std::cout << "  " << call->operation << "(" << call->detail << ") -> " << call->result
                      << (call->injected ? " injected" : "") << (call->nullTable ? " null table" : "") << "\n";
        }
    }
    for (const std::string& alert : host.Alerts()) std::cout << "alert " << alert << "\n";
    for (const simhost::Violation& violation : host.ledger().Violations())
        std::cout << "misuse [" << violation.rule << "] " << violation.what << "\n";
    for (std::size_t k = 0; k < host.Problems().size(); ++k)
        std::cout << "problem [" << host.ProblemRule(k) << "] " << host.Problems()[k] << "\n";
    for (const checks::Finding& finding : session.Findings())
        std::cout << "finding [" << finding.rule << "] " << finding.text << "\n";
    for (const simhost::ArtNode* node : host.document().Objects()) {
        const TextMatrix& m = node->textPath != nullptr ? node->textPath->matrix : node->matrix;
        std::cout << "object " << node->id << (node->selected ? " selected " : " ") << m.a << " " << m.b << " " << m.c
                  << " " << m.d << " " << m.tx << " " << m.ty << "\n";
    }
    std::cout << "checked " << host.faults().Checked() << "\n";
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 2 && std::string(argv[1]) == "--list") {
            for (const checks::Scenario& scenario : checks::Scenarios())
                std::cout << "scenario " << scenario.id << "\n";
            std::cout << "scenario host-reload\n";
            for (const auto& [id, set] : UnusualAnswers()) std::cout << "hosting " << id << "\n";
            for (const checks::HostileAnswer& answer : checks::HostileAnswers())
                std::cout << "hosting " << answer.id << "\n";
            return 0;
        }
        if (argc < 4 || argc > 5) {
            std::cerr << "usage: transparency_host MODULE SCENARIO HOSTING [N=CODE]\n";
            return 2;
        }
        const std::function<void(checks::Session&)> run = ScenarioRun(argv[2]);
        const std::function<void(Host&)> hosting = Hosting(argv[3]);
        Host host(argv[1]);
        hosting(host);
        if (argc == 5) {
            const std::string fault = argv[4];
            const std::size_t equals = fault.find('=');
            host.faults().FailCall(std::stoi(fault.substr(0, equals)),
                                   static_cast<HostError>(std::stol(fault.substr(equals + 1))));
        }
        checks::Session session(host);
        run(session);
        Print(host, session);
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "transparency_host: " << error.what() << "\n";
        return 2;
    }
}
