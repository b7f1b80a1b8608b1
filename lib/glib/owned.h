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

// Frees a C handle with the function `Free` (g_free, g_uri_unref, EVP_PKEY_free, ...).
template <auto Free>
struct FreeFn {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};
// The owner of a C handle that `Free` releases: `CPtr<GUri, g_uri_unref> uri(g_uri_parse(...));`
template <class T, auto Free>
using CPtr = std::unique_ptr<T, FreeFn<Free>>;

using CharPtr = CPtr<char, g_free>;
using ErrorPtr = CPtr<GError, g_error_free>;

// Out-parameter helper: `GError* raw = nullptr; call(&raw); ErrorPtr e(raw);`
inline std::string message_of(const GError* e) {
  return e && e->message ? e->message : "unknown error";
}

using HashTablePtr = CPtr<GHashTable, g_hash_table_unref>;
using VariantPtr = CPtr<GVariant, g_variant_unref>;
using BytesPtr = CPtr<GBytes, g_bytes_unref>;

// A GList of GObjects, each with a reference of its own (a "transfer full" list).
inline void free_object_list(GList* l) {
  g_list_free_full(l, g_object_unref);
}
using ObjectListPtr = CPtr<GList, free_object_list>;

// A GLib source attached by id (g_timeout_add, g_idle_add, ...): removed when its owner goes or is
// reset. A callback that ends its own source (returns G_SOURCE_REMOVE) first calls release(), so
// the owner does not remove it a second time. Used on the thread of the source's context.
class SourceId {
 public:
  SourceId() = default;
  explicit SourceId(guint id) : id_(id) {}
  SourceId(SourceId&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  SourceId& operator=(SourceId o) noexcept {
    std::swap(id_, o.id_);
    return *this;
  }
  ~SourceId() { reset(); }

  guint get() const { return id_; }
  explicit operator bool() const { return id_ != 0; }
  // Removes the source (if any) and owns `id` instead.
  void reset(guint id = 0) {
    if (id_) g_source_remove(id_);
    id_ = id;
  }
  // Gives the id away without removing the source: the source has ended or someone else owns it.
  guint release() { return std::exchange(id_, 0); }

 private:
  guint id_ = 0;
};

}  // namespace vx::glib
