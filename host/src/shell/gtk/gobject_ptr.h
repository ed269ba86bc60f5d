// Small owners for GLib's reference-counted and g_malloc'd values.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace norva::shell::gtk {

// Owns one reference to a GObject.
template <class T>
class ObjectRef {
 public:
  ObjectRef() = default;
  // Takes over a reference the caller already owns (a "transfer full" result).
  static ObjectRef adopt(T* object) { return ObjectRef(object); }
  // Adds a reference of its own (for "transfer none" results).
  static ObjectRef retain(T* object) {
    if (object) g_object_ref(object);
    return ObjectRef(object);
  }
  ObjectRef(const ObjectRef&) = delete;
  ObjectRef& operator=(const ObjectRef&) = delete;
  ObjectRef(ObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ObjectRef& operator=(ObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~ObjectRef() { reset(); }

  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (object_) g_object_unref(std::exchange(object_, nullptr));
  }

 private:
  explicit ObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

/// Owns a GError. `out()` hands a call its `GError**` slot, so an error is owned from the moment
/// it is made: `GErrorPtr error; g_call(..., error.out()); if (error) use(error->message);`.
class GErrorPtr {
 public:
  GErrorPtr() = default;
  explicit GErrorPtr(GError* error) : error_(error) {}
  GErrorPtr(const GErrorPtr&) = delete;
  GErrorPtr& operator=(const GErrorPtr&) = delete;
  GErrorPtr(GErrorPtr&& other) noexcept : error_(std::exchange(other.error_, nullptr)) {}
  GErrorPtr& operator=(GErrorPtr&& other) noexcept {
    reset();
    error_ = std::exchange(other.error_, nullptr);
    return *this;
  }
  ~GErrorPtr() { reset(); }

  GError** out() {
    reset();
    return &error_;
  }
  GError* get() const { return error_; }
  GError* operator->() const { return error_; }
  explicit operator bool() const { return error_ != nullptr; }

 private:
  void reset() {
    if (error_) g_error_free(std::exchange(error_, nullptr));
  }
  GError* error_ = nullptr;
};

}  // namespace norva::shell::gtk
