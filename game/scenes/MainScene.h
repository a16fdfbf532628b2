#pragma once
// The main menu scene "1-MainScene", kept small for now: the top bar, lives, the play button and
// the popups it opens.

namespace VornBase {

void RegisterMainScene();
void BuildMainScene();

}  // namespace VornBase
