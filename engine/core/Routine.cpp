/*
 * Runs coroutines in small steps on the frame loop. Start wraps a coroutine in a shared state and
 * resumes it at once; each co_await lands in an await_transform overload that notes in the promise
 * what to wait for, and Tick resumes the routines that IsDue lets through. Resume publishes the
 * scheduler and owner in static variables while a routine runs, so that an awaited routine
 * inherits them. Kill ends a routine early, at once or at its next suspension.
 */
#include "engine/core/Routine.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace engine {

RoutineScheduler* RoutineScheduler::current = nullptr;
const Component* RoutineScheduler::currentOwner = nullptr;
std::shared_ptr<Life> RoutineScheduler::currentOwnerLife;

namespace {
// Absorbs rounding in summed frame times: with due at 1.0, a clock at 0.9999995 already counts as
// reached.
constexpr double kTimeEpsilon = 1e-6;

void Kill(detail::RoutineState& s) {
    s.done = true;
    // Destroying a coroutine that is not suspended is undefined behaviour, so Resume does it after
    // control returns.
    if (s.running) {  // destroyed once it suspends
        s.stopRequested = true;
        return;
    }
    if (s.handle) {
        s.handle.destroy();
        // Clearing the handle keeps ~RoutineState from destroying the same frame twice.
        s.handle = {};
    }
}
}  // namespace

detail::RoutineState::~RoutineState() {
    if (handle) handle.destroy();
}

void Routine::promise_type::unhandled_exception() {
    try {
        // Rethrowing gives the handlers below the typed exception. It ends here, so one failing
        // routine does not break the Tick that resumed it.
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A timed routine stopped on an exception: ") + e.what());
    } catch (...) {
        Log::Error("A timed routine stopped on an unknown exception");
    }
    finished = true;
}

Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForSeconds w) {
    waitKind = detail::WaitKind::GameTime;
    // The deadline is fixed at suspension: waiting 2 seconds at time 10.5 sets due to 12.5.
    due = Time::time + w.seconds;
    suspendFrame = Time::frameCount;
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    waitKind = detail::WaitKind::RealTime;
    due = Time::unscaledTime + w.seconds;
    suspendFrame = Time::frameCount;
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(NextFrame) {
    waitKind = detail::WaitKind::NextFrame;
    suspendFrame = Time::frameCount;
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitUntil w) {
    waitKind = detail::WaitKind::Until;
    condition = std::move(w.condition);
    suspendFrame = Time::frameCount;
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(WaitWhile w) {
    waitKind = detail::WaitKind::While;
    condition = std::move(w.condition);
    suspendFrame = Time::frameCount;
    return {};
}
Routine::promise_type::Suspend Routine::promise_type::await_transform(Routine r) {
    suspendFrame = Time::frameCount;
    if (!RoutineScheduler::current) {
        Log::Error("A routine awaited another routine outside the scheduler");
        return {true};
    }
    // The child runs to its first suspension inside this call. It shares the parent's owner and
    // life, so the owner's death ends both.
    child = RoutineScheduler::current->Start(RoutineScheduler::currentOwner, RoutineScheduler::currentOwnerLife, std::move(r)).state();
    waitKind = detail::WaitKind::Child;
    return {};
}

bool RoutineHandle::IsRunning() const { return state_ && !state_->done; }

RoutineHandle RoutineScheduler::Start(const Component* owner, std::shared_ptr<Life> ownerLife, Routine routine) {
    auto s = std::make_shared<detail::RoutineState>();
    s->handle = routine.Release();
    s->owner = owner;
    s->ownerLife = std::move(ownerLife);
    s->seq = nextSeq_++;
    if (!s->handle) {
        s->done = true;
        return RoutineHandle(s);
    }
    // Listed before its first run, so that a StopAll made from inside the routine finds it.
    routines_.push_back(s);
    Resume(s);
    return RoutineHandle(s);
}

void RoutineScheduler::Resume(const std::shared_ptr<detail::RoutineState>& s) {
    // Resume can nest, because awaiting a routine starts another one within this call. The outer
    // context is saved and put back afterwards.
    auto* prevSched = current;
    auto* prevOwner = currentOwner;
    auto prevLife = currentOwnerLife;
    current = this;
    currentOwner = s->owner;
    currentOwnerLife = s->ownerLife;
    s->running = true;
    s->handle.promise().waitKind = detail::WaitKind::None;
    s->handle.resume();
    s->running = false;
    current = prevSched;
    currentOwner = prevOwner;
    currentOwnerLife = prevLife;
    if (s->handle.promise().finished || s->stopRequested) {
        s->done = true;
        s->handle.destroy();
        s->handle = {};
    }
}

bool RoutineScheduler::IsDue(Routine::promise_type& p) const {
    // A wait lasts at least until the next frame, even for zero seconds or a condition that
    // already holds.
    if (Time::frameCount <= p.suspendFrame) return false;
    switch (p.waitKind) {
        case detail::WaitKind::GameTime: return Time::time + kTimeEpsilon >= p.due;
        case detail::WaitKind::RealTime: return Time::unscaledTime + kTimeEpsilon >= p.due;
        case detail::WaitKind::NextFrame: return true;
        case detail::WaitKind::Until: return p.condition && p.condition();
        case detail::WaitKind::While: return !p.condition || !p.condition();
        // A child sits behind its parent in the list, so when it runs to its end in a Tick, the
        // parent notices in the following one.
        case detail::WaitKind::Child: return !p.child || p.child->done;
        case detail::WaitKind::None: return true;
    }
    return true;
}

void RoutineScheduler::Tick() {
    // Routines added during the loop have already had their first run in Start, so they are left
    // for the next Tick.
    const size_t n = routines_.size();
    for (size_t i = 0; i < n; ++i) {
        // Most routines are waiting: look without taking a share; take one only to run or end it,
        // since that may add routines and move the list.
        const detail::RoutineState& look = *routines_[i];
        if (look.done) continue;
        // Checked before the wait, so a routine whose owner is gone is not resumed again. A null
        // ownerLife ties it to no owner.
        if (look.ownerLife && !look.ownerLife->alive) {
            auto s = routines_[i];
            Kill(*s);
            continue;
        }
        if (!IsDue(look.handle.promise())) continue;
        auto s = routines_[i];
        Resume(s);
    }
    // Finished entries are removed after the loop, as erasing inside it would shift the indices.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](auto& s) { return s->done; }), routines_.end());
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
    if (h.state()) Kill(*h.state());
}

void RoutineScheduler::StopAll(const Component* owner) {
    for (auto& s : routines_) {
        // Stopped entries stay listed until the next Tick removes them, which is why Count skips
        // those marked done.
        if (s->owner == owner && !s->done) Kill(*s);
    }
}

size_t RoutineScheduler::Count() const {
    return size_t(std::count_if(routines_.begin(), routines_.end(), [](auto& s) { return !s->done; }));
}

void RoutineScheduler::Clear() {
    for (auto& s : routines_) Kill(*s);
    routines_.clear();
}

}  // namespace engine
