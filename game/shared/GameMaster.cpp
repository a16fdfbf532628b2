/*
 * Gives the string constants their one definition; the header only declares them.
 */
#include "game/shared/GameMaster.h"

namespace VornBase {

const std::string GameMaster::MAIN_SCREEN_NAME = "1-MainScene";
const std::string GameMaster::GAMEPLAY_SCREEN_NAME = "2-GameLevel";
const std::string GameMaster::ARXIU_DADES_LOCALS = "/dadesLocals.dat";

}  // namespace VornBase
