// An owning pointer to a GObject: one reference, dropped on destruction.
#pragma once

#include <glib-object.h>

#include <utility>

namespace platform {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  // Takes over a reference the caller owns (a floating one is sunk first).
  static GObjectPtr adopt(T* object) {
    GObjectPtr p;
    if (object != nullptr && g_object_is_floating(object)) g_object_ref_sink(object);
    p.object_ = object;
    return p;
  }
  // Adds a reference of its own.
  static GObjectPtr share(T* object) {
    GObjectPtr p;
    p.object_ = object != nullptr ? static_cast<T*>(g_object_ref_sink(object)) : nullptr;
    return p;
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  GObjectPtr(const GObjectPtr&) = delete;
  GObjectPtr& operator=(const GObjectPtr&) = delete;
  ~GObjectPtr() { reset(); }

  void reset() {
    if (object_ != nullptr) g_object_unref(std::exchange(object_, nullptr));
  }
  T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

}  // namespace platform
