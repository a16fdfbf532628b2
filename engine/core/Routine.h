#pragma once
// Timed routines as C++20 coroutines. A started routine runs at once up to its first wait; due
// routines resume once per frame in the order they were started; a routine belongs to the
// component that started it and dies with it (its frame is destroyed, never resumed).
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

struct WaitForSeconds { float seconds; };          // game time
struct WaitForSecondsRealtime { float seconds; };  // real time
struct NextFrame {};                                // resume in the next frame
struct WaitUntil { std::function<bool()> condition; };
struct WaitWhile { std::function<bool()> condition; };

class Routine;

namespace detail {
enum class WaitKind { None, GameTime, RealTime, NextFrame, Until, While, Child };
struct RoutineState;
}  // namespace detail

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct promise_type {
        detail::WaitKind waitKind = detail::WaitKind::None;
        double due = 0;
        int64_t suspendFrame = 0;
        std::function<bool()> condition;
        std::shared_ptr<detail::RoutineState> child;
        bool finished = false;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { finished = true; return {}; }
        void return_void() {}
        void unhandled_exception();

        struct Suspend {
            bool ready = false;
            bool await_ready() const noexcept { return ready; }
            void await_suspend(std::coroutine_handle<>) const noexcept {}
            void await_resume() const noexcept {}
        };
        Suspend await_transform(WaitForSeconds w);
        Suspend await_transform(WaitForSecondsRealtime w);
        Suspend await_transform(NextFrame);
        Suspend await_transform(WaitUntil w);
        Suspend await_transform(WaitWhile w);
        // Awaiting a routine starts it (owned by the same component) and waits for it to end.
        Suspend await_transform(Routine r);
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { Reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }
    Handle Release() { return std::exchange(h_, {}); }

private:
    explicit Routine(Handle h) : h_(h) {}
    void Reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

class Component;

// What StartCoroutine returns: lets the owner stop one routine, and tells whether it still runs.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) : state_(std::move(s)) {}
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    const std::shared_ptr<detail::RoutineState>& state() const { return state_; }

private:
    std::shared_ptr<detail::RoutineState> state_;
};

namespace detail {
struct RoutineState {
    Routine::Handle handle;
    const Component* owner = nullptr;
    std::shared_ptr<Life> ownerLife;
    bool running = false;
    bool stopRequested = false;
    uint64_t seq = 0;
    bool done = false;
    ~RoutineState();
};
}  // namespace detail

// The scheduler of one engine.
class RoutineScheduler {
public:
    RoutineHandle Start(const Component* owner, std::shared_ptr<Life> ownerLife, Routine routine);
    void Stop(const RoutineHandle& h);
    void StopAll(const Component* owner);
    // Resumes every due routine that was waiting when the phase began, in start order.
    void Tick();
    size_t Count() const;
    void Clear();

    static RoutineScheduler* current;  // the scheduler running a routine right now (for nested starts)
    static const Component* currentOwner;
    static std::shared_ptr<Life> currentOwnerLife;

private:
    bool IsDue(Routine::promise_type& p) const;
    void Resume(const std::shared_ptr<detail::RoutineState>& s);
    std::vector<std::shared_ptr<detail::RoutineState>> routines_;
    uint64_t nextSeq_ = 1;
};

}  // namespace engine
