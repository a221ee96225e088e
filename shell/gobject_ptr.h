// Owning pointers for GObject and GLib reference-counted values. AdoptedRef takes over a
// reference the caller already holds (the result of a *_new or transfer-full call); AddedRef
// takes a reference of its own on a borrowed pointer. Both release their reference when they
// go, and copies take one more.
#pragma once

#include <utility>

#include <glib-object.h>

namespace shell {

// How a type is referenced and released. GObject types use the defaults; boxed or plain
// GLib types add a specialisation beside their use.
template <class T>
struct RefTraits {
    static void ref(T* p) { g_object_ref(p); }
    static void unref(T* p) { g_object_unref(p); }
};

template <>
struct RefTraits<GBytes> {
    static void ref(GBytes* p) { g_bytes_ref(p); }
    static void unref(GBytes* p) { g_bytes_unref(p); }
};

template <>
struct RefTraits<GMainLoop> {
    static void ref(GMainLoop* p) { g_main_loop_ref(p); }
    static void unref(GMainLoop* p) { g_main_loop_unref(p); }
};

template <>
struct RefTraits<GSource> {
    static void ref(GSource* p) { g_source_ref(p); }
    static void unref(GSource* p) { g_source_unref(p); }
};

namespace detail {

template <class T>
class RefHolder {
public:
    RefHolder() = default;
    RefHolder(const RefHolder& other) : ptr_(other.ptr_) {
        if (ptr_) {
            RefTraits<T>::ref(ptr_);
        }
    }
    RefHolder(RefHolder&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    RefHolder& operator=(RefHolder other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~RefHolder() { reset(); }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    // Gives up the reference without releasing it.
    T* release() { return std::exchange(ptr_, nullptr); }
    void reset() {
        if (T* p = std::exchange(ptr_, nullptr)) {
            RefTraits<T>::unref(p);
        }
    }

protected:
    explicit RefHolder(T* adopted) : ptr_(adopted) {}

private:
    T* ptr_ = nullptr;
};

}  // namespace detail

// Takes over the reference that `p` carries.
template <class T>
class AdoptedRef : public detail::RefHolder<T> {
public:
    AdoptedRef() = default;
    explicit AdoptedRef(T* p) : detail::RefHolder<T>(p) {}
};

// Adds a reference of its own to `p`, which stays the caller's.
template <class T>
class AddedRef : public detail::RefHolder<T> {
public:
    AddedRef() = default;
    explicit AddedRef(T* p) : detail::RefHolder<T>(p) {
        if (p) {
            RefTraits<T>::ref(p);
        }
    }
};

}  // namespace shell
