#pragma once
// The game's sounds and music, made by the program: no sound files ship with the game. Every clip
// is mono, peaks below 1 and comes out the same on every run; music loops without a seam.
namespace VornBase {

class GameSounds {
public:
    // Puts every sound id of the game into the engine's sound bank; later calls do nothing.
    static void Register();
};

}  // namespace VornBase
