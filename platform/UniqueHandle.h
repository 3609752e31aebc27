/*
 * Ties the life of a system handle to the object that owns it. UniqueHandle stores one value and
 * takes its type, its empty value and its closing call from a Traits struct; the aliases at the
 * end name the pairings. Moving, replacing and destroying are all built on release and reset,
 * which swap the stored value first, so that a handle has one owner at a time.
 */
#pragma once

#include <windows.h>

#include <utility>

namespace nimbora {

// One move-only owner for every kind of system handle. Each kind names its empty value and how
// it is released, because the system is not consistent: CreateFileW fails with
// INVALID_HANDLE_VALUE, most other calls with null.
template <typename Traits>
class UniqueHandle {
public:
    using Type = typename Traits::Type;

    UniqueHandle() noexcept = default;
    // Takes ownership, so the caller must not close the value too. A failed call's result may be
    // passed in as it is, provided that call fails with this kind's empty value.
    explicit UniqueHandle(Type value) noexcept : value_(value) {}
    UniqueHandle(UniqueHandle&& other) noexcept : value_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        // The source is emptied before reset closes what this object held.
        if (this != &other) reset(other.release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Type get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return value_ != Traits::empty(); }

    // Nothing is closed here: whoever takes the value must close it.
    Type release() noexcept { return std::exchange(value_, Traits::empty()); }
    void reset(Type value = Traits::empty()) noexcept
    {
        // Without an argument this leaves the object empty, so the destructor that runs later
        // closes nothing.
        if (Type old = std::exchange(value_, value); old != Traits::empty()) Traits::close(old);
    }

private:
    Type value_ = Traits::empty();
};

struct FileHandleTraits {
    using Type = HANDLE;
    // Null would count as an open handle here, so results of calls that fail with null belong in
    // UniqueKernelHandle.
    static Type empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type handle) noexcept { ::CloseHandle(handle); }
};

struct KernelHandleTraits {
    using Type = HANDLE;
    static Type empty() noexcept { return nullptr; }
    static void close(Type handle) noexcept { ::CloseHandle(handle); }
};

template <typename Object>
struct GdiObjectTraits {
    using Type = Object;
    static Type empty() noexcept { return nullptr; }
    static void close(Type object) noexcept { ::DeleteObject(object); }
};

struct ModuleTraits {
    using Type = HMODULE;
    static Type empty() noexcept { return nullptr; }
    // Function pointers got through lookUp must not be called after the module is unloaded, so its
    // owner has to outlive their use.
    static void close(Type module) noexcept { ::FreeLibrary(module); }
};

struct IconTraits {
    using Type = HICON;
    static Type empty() noexcept { return nullptr; }
    // For icons the program owns; shared ones, as LoadIconW gives, must not be put here.
    static void close(Type icon) noexcept { ::DestroyIcon(icon); }
};

struct ActivationContextTraits {
    using Type = HANDLE;
    static Type empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void close(Type context) noexcept { ::ReleaseActCtx(context); }
};

struct RegistryKeyTraits {
    using Type = HKEY;
    static Type empty() noexcept { return nullptr; }
    static void close(Type key) noexcept { ::RegCloseKey(key); }
};

// Memory that the system allocated for an answer and the caller frees (a security descriptor).
struct LocalMemoryTraits {
    using Type = HLOCAL;
    static Type empty() noexcept { return nullptr; }
    static void close(Type memory) noexcept { ::LocalFree(memory); }
};

using UniqueFile = UniqueHandle<FileHandleTraits>;
using UniqueKernelHandle = UniqueHandle<KernelHandleTraits>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueModule = UniqueHandle<ModuleTraits>;
using UniqueIcon = UniqueHandle<IconTraits>;
using UniqueActivationContext = UniqueHandle<ActivationContextTraits>;
using UniqueRegistryKey = UniqueHandle<RegistryKeyTraits>;
using UniqueLocalMemory = UniqueHandle<LocalMemoryTraits>;

} // namespace nimbora
