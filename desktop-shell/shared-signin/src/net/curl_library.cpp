#include "net/curl_library.h"

#include <dlfcn.h>

namespace velmo::signin::curl {
namespace {

template <class F>
bool resolve(void* library, const char* name, F& out) {
  out = reinterpret_cast<F>(dlsym(library, name));
  return out != nullptr;
}

}  // namespace

const Functions* functions() {
  static const Functions* const loaded = []() -> const Functions* {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    static Functions f{};
    const bool all = resolve(library, "curl_global_init", f.global_init) &&
                     resolve(library, "curl_easy_init", f.easy_init) &&
                     resolve(library, "curl_easy_setopt", f.easy_setopt) &&
                     resolve(library, "curl_easy_getinfo", f.easy_getinfo) &&
                     resolve(library, "curl_easy_cleanup", f.easy_cleanup) &&
                     resolve(library, "curl_multi_init", f.multi_init) &&
                     resolve(library, "curl_multi_add_handle", f.multi_add_handle) &&
                     resolve(library, "curl_multi_remove_handle", f.multi_remove_handle) &&
                     resolve(library, "curl_multi_perform", f.multi_perform) &&
                     resolve(library, "curl_multi_info_read", f.multi_info_read) &&
                     resolve(library, "curl_multi_poll", f.multi_poll) &&
                     resolve(library, "curl_multi_cleanup", f.multi_cleanup) &&
                     resolve(library, "curl_slist_append", f.slist_append) &&
                     resolve(library, "curl_slist_free_all", f.slist_free_all);
    return all ? &f : nullptr;  // a partial libcurl stays loaded but unused
  }();
  return loaded;
}

}  // namespace velmo::signin::curl
