#pragma once
// Frame clocks and the device's wall clock.
#include <cstdint>
#include <functional>

namespace engine {

// Game time and real time, both advanced by the frame loop. The game never changes the time scale,
// but waits say which clock they use; a long frame is clamped on the game clock only.
class Time {
public:
    static float deltaTime;            // game seconds of this frame
    static float unscaledDeltaTime;    // real seconds of this frame
    static double time;                // game seconds since start, at this frame
    static double unscaledTime;        // real seconds since start, at this frame
    static int64_t frameCount;         // frames stepped so far (1 during the first frame)
    static float maximumDeltaTime;     // clamp for the game clock
    static double realtimeSinceStartup() { return unscaledTime; }
    static void Reset();
};

// The device clock used by lives and the daily gift: Unix seconds. Injectable so tests can say
// "the game was closed for 65 minutes".
class WallClock {
public:
    // Seconds since the Unix epoch (UTC).
    static int64_t Now();
    // The device's local time expressed as Unix seconds (UTC now + the local offset), as the game's
    // timers store it.
    static int64_t LocalNow();
    // Fixes the clock at t (both Now and LocalNow return it) until Advance or UseSystemClock.
    static void Set(int64_t unixSeconds);
    static void Advance(int64_t seconds);
    static void UseSystemClock();
    static bool IsFake();
};

}  // namespace engine
