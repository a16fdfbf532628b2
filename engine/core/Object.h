#pragma once
// Identity and liveness shared by game objects and components. Game code keeps Ref<T>, never raw
// pointers that outlive a frame: a Ref is false once its object has been destroyed.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace engine {

struct Life {
    bool alive = true;
};

class Object {
public:
    Object();
    Object(const Object&) : Object() {}  // a copy is a new object with its own identity
    Object& operator=(const Object&) { return *this; }
    virtual ~Object();
    const std::shared_ptr<Life>& life() const { return life_; }
    bool IsAlive() const { return life_->alive; }
    uint64_t GetInstanceID() const { return instanceId_; }

private:
    std::shared_ptr<Life> life_;
    uint64_t instanceId_;
};

// Thrown when game code dereferences a Ref whose object is gone: a bug, reported loudly.
struct MissingReference : std::logic_error {
    using std::logic_error::logic_error;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p), life_(p ? static_cast<const Object*>(p)->life() : nullptr) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.raw()), life_(o.token()) {}

    explicit operator bool() const { return ptr_ && life_ && life_->alive; }
    T* get() const { return *this ? ptr_ : nullptr; }
    T* operator->() const {
        if (!*this) throw MissingReference("reference to a destroyed or absent object");
        return ptr_;
    }
    T& operator*() const { return *operator->(); }

    // Identity: two refs are equal when they name the same object (alive or not).
    bool operator==(const Ref& o) const { return ptr_ == o.ptr_ && life_ == o.life_; }
    bool operator==(std::nullptr_t) const { return !*this; }
    bool Is(const T* p) const { return p && ptr_ == p && life_ == static_cast<const Object*>(p)->life(); }

    T* raw() const { return ptr_; }
    const std::shared_ptr<Life>& token() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Life> life_;
};

}  // namespace engine
