#pragma once
// The loading scene: creates the managers that live for the whole run, loads the player record and
// hands over to the first game scene.

namespace VornBase {

inline constexpr const char* LOADING_SCREEN_NAME = "0-Loading";

void RegisterLoadingScene();
// Builds the loading scene's objects into the scene being built.
void BuildLoadingScene();

}  // namespace VornBase
