#pragma once
// A move-only callable wrapper that keeps small callables inside itself.
//
// Tween callbacks are set by the thousand at run time; std::function would allocate for any
// capture larger than two pointers. Here a callable of up to `Capacity` bytes (a lambda with a
// few captured values, a std::function itself) lives in the wrapper, and only larger ones fall
// back to the heap.

#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace engine {

template <class Signature, std::size_t Capacity = 48>
class InlineFunction;

template <class R, class... Args, std::size_t Capacity>
class InlineFunction<R(Args...), Capacity> {
    static_assert(Capacity >= sizeof(void*), "a large callable needs room for its pointer");

  public:
    InlineFunction() noexcept = default;
    InlineFunction(std::nullptr_t) noexcept {}

    template <class F>
    requires(!std::is_same_v<std::remove_cvref_t<F>, InlineFunction> &&
             std::is_invocable_r_v<R, std::decay_t<F>&, Args...>) InlineFunction(F&& f) {
        Emplace(std::forward<F>(f));
    }

    InlineFunction(InlineFunction&& other) noexcept { TakeFrom(other); }
    InlineFunction& operator=(InlineFunction&& other) noexcept {
        if (this != &other) {
            Reset();
            TakeFrom(other);
        }
        return *this;
    }
    InlineFunction& operator=(std::nullptr_t) noexcept {
        Reset();
        return *this;
    }
    InlineFunction(const InlineFunction&) = delete;
    InlineFunction& operator=(const InlineFunction&) = delete;
    ~InlineFunction() { Reset(); }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    // False when the callable did not fit and lives on the heap.
    bool IsInline() const noexcept { return ops_ == nullptr || ops_->inlined; }

    // Calling an empty wrapper does nothing and returns a default R.
    R operator()(Args... args) const {
        if (!ops_) {
            if constexpr (std::is_void_v<R>) {
                return;
            } else {
                return R{};
            }
        }
        return invoke_(const_cast<void*>(static_cast<const void*>(storage_)),
                       std::forward<Args>(args)...);
    }

    // For callers that know the wrapper is not empty: skips the check.
    R CallNonEmpty(Args... args) const {
        return invoke_(const_cast<void*>(static_cast<const void*>(storage_)),
                       std::forward<Args>(args)...);
    }

    void Reset() noexcept {
        if (ops_) {
            ops_->destroy(storage_);
            ops_ = nullptr;
            invoke_ = nullptr;
        }
    }

  private:
    struct Ops {
        R (*invoke)(void*, Args&&...);
        void (*relocate)(void* from, void* to) noexcept;
        void (*destroy)(void*) noexcept;
        bool inlined;
    };

    template <class F>
    static constexpr bool kFitsInline =
        sizeof(F) <= Capacity &&
        alignof(F) <= alignof(std::max_align_t) && std::is_nothrow_move_constructible_v<F>;

    template <class F>
    struct InlineOps {
        static R Invoke(void* p, Args&&... args) {
            return std::invoke(*static_cast<F*>(p), std::forward<Args>(args)...);
        }
        static void Relocate(void* from, void* to) noexcept {
            F* source = static_cast<F*>(from);
            ::new (to) F(std::move(*source));
            source->~F();
        }
        static void Destroy(void* p) noexcept { static_cast<F*>(p)->~F(); }
        static constexpr Ops kOps{&Invoke, &Relocate, &Destroy, true};
    };

    // The storage then holds only the pointer, which relocates by copying.
    template <class F>
    struct HeapOps {
        static F*& Held(void* p) { return *static_cast<F**>(p); }
        static R Invoke(void* p, Args&&... args) {
            return std::invoke(*Held(p), std::forward<Args>(args)...);
        }
        static void Relocate(void* from, void* to) noexcept { ::new (to) F*(Held(from)); }
        static void Destroy(void* p) noexcept { delete Held(p); }
        static constexpr Ops kOps{&Invoke, &Relocate, &Destroy, false};
    };

    template <class F>
    void Emplace(F&& f) {
        using Stored = std::decay_t<F>;
        // An empty std::function or a null function pointer makes an empty wrapper, so that
        // "no callback" never turns into a call that throws.
        if constexpr (std::is_pointer_v<Stored> || std::is_member_pointer_v<Stored> ||
                      requires(const Stored& s) { s.target_type(); }) {
            if (!f) return;
        }
        if constexpr (kFitsInline<Stored>) {
            ::new (static_cast<void*>(storage_)) Stored(std::forward<F>(f));
            ops_ = &InlineOps<Stored>::kOps;
        } else {
            ::new (static_cast<void*>(storage_)) Stored*(new Stored(std::forward<F>(f)));
            ops_ = &HeapOps<Stored>::kOps;
        }
        invoke_ = ops_->invoke;
    }

    void TakeFrom(InlineFunction& other) noexcept {
        if (!other.ops_) return;
        other.ops_->relocate(other.storage_, storage_);
        ops_ = other.ops_;
        invoke_ = other.invoke_;
        other.ops_ = nullptr;
        other.invoke_ = nullptr;
    }

    alignas(std::max_align_t) unsigned char storage_[Capacity];
    const Ops* ops_ = nullptr;
    // ops_->invoke, kept beside the storage so that a call reads one pointer less; it takes
    // what would be padding after ops_.
    R (*invoke_)(void*, Args&&...) = nullptr;
};

}  // namespace engine
