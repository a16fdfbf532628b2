/*
 * Turns progression and resource events into single JSON lines, appends them to a local file and
 * then posts a copy when an address is set. Both event methods build an ordered object and pass it
 * to Record, which initialises on first use, writes, and calls Post only after the write
 * succeeded. The address and the log-once flags sit in one shared State, which Reset puts back to
 * its defaults.
 */
#include "engine/services/Analytics.h"

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/services/Services.h"
#include "engine/services/Settings.h"
#include "engine/storage/Paths.h"

namespace engine {

namespace {
struct State {
    bool initialized = false;
    bool writeFailedLogged = false;
    bool postFailedLogged = false;
    std::string address;
};
State& S() {
    static State s;
    return s;
}

// The copy for the analytics server goes out in the background; the file is the record.
void Post(const std::string& line) {
    if (S().address.empty() || !Engine::Current()) return;
    Services::Http().Post(S().address, line, "application/json", 10.0f, [](const HttpResponse& r) {
        // Logged once until Reset; a later success does not rearm the warning, unlike the one for
        // file writes.
        if (r.ok || S().postFailedLogged) return;
        S().postFailedLogged = true;
        Log::Warning("[Analytics] posting events failed (" + r.error + "); they stay in the file");
    });
}

void Record(nlohmann::ordered_json event) {
    if (!S().initialized) Analytics::Initialize();
    // Indent -1 keeps the object on one line, and line breaks inside strings are escaped, so one
    // event is one line. Invalid UTF-8 is replaced, where the default handler would throw.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    const std::string path = Analytics::FilePath();
    std::ofstream out(path, std::ios::app | std::ios::binary);
    if (out) out << line << '\n';
    // Flushed before the check, because a full disk may show only when the buffer is written out.
    out.flush();
    if (!out) {
        if (!S().writeFailedLogged) Log::Warning("[Analytics] cannot write " + path + "; events are dropped");
        S().writeFailedLogged = true;
        return;
    }
    // A good write rearms the warning, so a new run of failures is logged again.
    S().writeFailedLogged = false;
    Post(line);
}
}  // namespace

const char* Analytics::StatusName(ProgressionStatus status) {
    switch (status) {
        case ProgressionStatus::Start: return "Start";
        case ProgressionStatus::Complete: return "Complete";
        case ProgressionStatus::Fail: return "Fail";
        case ProgressionStatus::Undefined: break;
    }
    return "Undefined";
}

const char* Analytics::FlowName(ResourceFlow flow) { return flow == ResourceFlow::Source ? "Source" : "Sink"; }

std::string Analytics::FilePath() { return Paths::PersistentDataPath() + "/analytics.jsonl"; }

void Analytics::Initialize() {
    if (S().initialized) return;
    // Set before the address is read; later calls return early, so a changed address is picked up
    // only after Reset.
    S().initialized = true;
    S().address = Settings::Get(Settings::ANALYTICS_ADDRESS);
    if (!S().address.empty()) Log::Info("[Analytics] events are also posted to the analytics address");
}

bool Analytics::IsInitialized() { return S().initialized; }

void Analytics::Reset() { S() = State{}; }

void Analytics::ProgressionEvent(ProgressionStatus status, const std::string& progression1,
                                 const std::string& progression2, std::optional<int> score) {
    nlohmann::ordered_json e;
    e["time"] = WallClock::Now();
    e["event"] = "progression";
    e["status"] = StatusName(status);
    e["progression1"] = progression1;
    if (!progression2.empty()) e["progression2"] = progression2;
    // Tests for presence, not value: a score of 0 is written, an absent one leaves the key out.
    if (score) e["score"] = *score;
    Record(std::move(e));
}

void Analytics::ResourceEvent(ResourceFlow flow, const std::string& currency, float amount, const std::string& itemType,
                              const std::string& itemId) {
    nlohmann::ordered_json e;
    e["time"] = WallClock::Now();
    e["event"] = "resource";
    e["flow"] = FlowName(flow);
    e["currency"] = currency;
    // JSON has no NaN or infinity; the library would write null, so such amounts become 0 and the
    // field stays a number.
    e["amount"] = std::isfinite(amount) ? amount : 0.0f;
    e["itemType"] = itemType;
    e["itemId"] = itemId;
    Record(std::move(e));
}

}  // namespace engine
