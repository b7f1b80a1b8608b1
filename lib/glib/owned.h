// RAII owners for GLib/GObject handles. Business code never calls g_object_unref or g_free itself.
#pragma once

#include <glib-object.h>
#include <glib.h>

#include <memory>
#include <string>
#include <utility>

namespace vx::glib {

// A strong reference to a GObject (or any type with g_object_ref/unref semantics).
template <class T>
class Obj {
 public:
  Obj() = default;
  // Takes over a reference the caller already owns (a "transfer full" return value).
  static Obj adopt(T* p) { return Obj(p); }
  // Adds a reference of its own (a "transfer none" return value).
  static Obj ref(T* p) { return Obj(p ? static_cast<T*>(g_object_ref(p)) : nullptr); }
  // For floating references (GtkWidget and friends created but not yet parented).
  static Obj ref_sink(T* p) { return Obj(p ? static_cast<T*>(g_object_ref_sink(p)) : nullptr); }

  Obj(const Obj& o) : p_(o.p_ ? static_cast<T*>(g_object_ref(o.p_)) : nullptr) {}
  Obj(Obj&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Obj& operator=(Obj o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  ~Obj() {
    if (p_) g_object_unref(p_);
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // Gives the reference away (for APIs that take "transfer full").
  T* release() { return std::exchange(p_, nullptr); }

 private:
  explicit Obj(T* p) : p_(p) {}
  T* p_ = nullptr;
};

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using CharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

// Out-parameter helper: `GError* raw = nullptr; call(&raw); ErrorPtr e(raw);`
inline std::string message_of(const GError* e) {
  return e && e->message ? e->message : "unknown error";
}

struct HashTableDeleter {
  void operator()(GHashTable* t) const { g_hash_table_unref(t); }
};
using HashTablePtr = std::unique_ptr<GHashTable, HashTableDeleter>;

struct VariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantDeleter>;

struct BytesDeleter {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
using BytesPtr = std::unique_ptr<GBytes, BytesDeleter>;

}  // namespace vx::glib
