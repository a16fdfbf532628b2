#include "game/levelflow/Test.h"

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "game/persistence/WorldTimeAPI.h"

namespace VornBase {

void Test::Update() {
    if (!engine::Input::GetMouseButtonUp()) return;
    // A scene without the time component just shows nothing.
    WorldTimeAPI* time = engine::FindObjectOfType<WorldTimeAPI>();
    if (!time || !time->IsTimeLodaed || !datetimeText) return;
    datetimeText->text = WorldTimeAPI::Format(time->GetCurrentDateTime());
}

}  // namespace VornBase
