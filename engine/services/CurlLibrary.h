#pragma once
// libcurl, opened on the first request rather than at the program's start: a run that never
// talks to the network does not load it, nor the TLS, Kerberos and LDAP libraries behind it.
// Calls go through curl::name(...) in place of curl_name(...), once Load() has succeeded.
#include <curl/curl.h>

#include <string>

namespace engine::curl {

#define TRINKET_CURL_FUNCTIONS(X)                                                                   \
    X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_cleanup) X(easy_strerror)    \
    X(slist_append) X(slist_free_all) X(multi_init) X(multi_cleanup) X(multi_add_handle)           \
    X(multi_remove_handle) X(multi_perform) X(multi_info_read) X(multi_poll)

#define TRINKET_CURL_DECLARE(name) extern decltype(&::curl_##name) name;
TRINKET_CURL_FUNCTIONS(TRINKET_CURL_DECLARE)
#undef TRINKET_CURL_DECLARE

// Opens libcurl and initialises it, once and for the rest of the process (any thread may ask).
// "" when its functions are ready, else why not (the same answer every call).
const std::string& Load();

}  // namespace engine::curl
