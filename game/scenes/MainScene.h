#pragma once
// The main menu scene "1-MainScene": the top bar, five pages on a swipeable strip (shop, rooms,
// home, progress, settings) with their tab bar, the chests, the daily gift and the dialogs.

namespace VornBase {

void RegisterMainScene();
void BuildMainScene();

}  // namespace VornBase
