// libcurl, opened when the first sign-in client is made instead of being linked into the program.
// A linked libcurl has the dynamic loader map and relocate it, and the dozen libraries it brings
// along (LDAP, SASL, SSH, RTMP, GnuTLS, Kerberos, ...), at every start of the program before main:
// some 15 ms and 1 MB measured, though most starts never send a sign-in request. Thread-safe.
#pragma once

#include <curl/curl.h>

#include <memory>

namespace velmo::signin::curl {

// The libcurl functions the sign-in client uses.
struct Functions {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
};

// Opens libcurl (its soname, libcurl.so.4) on the first call; nullptr when it or one of the
// functions cannot be found. The library stays loaded until the process ends.
const Functions* functions();

// Frees a libcurl handle with the table's function `Free`, a member of Functions; the table is
// loaded by the time a handle exists.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    (functions()->*Free)(p);
  }
};
// The owner of a libcurl handle: `Owned<CURL, &Functions::easy_cleanup>`.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace velmo::signin::curl
