// libcurl, loaded the first time a server call needs it. Linked directly, libcurl and its dozen
// dependencies (TLS, LDAP, SSH, ...) would join every program's start-up and its dynamic
// symbol look-ups, although most runs never call the server. These definitions stand in for
// the few libcurl functions the client uses and forward to the library loaded on first use;
// where it cannot be loaded, each fails as libcurl itself fails.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

struct CurlLibrary {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    CURL* (*easy_duphandle)(CURL*);
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    CURLcode (*easy_perform)(CURL*);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
};

template <class Fn>
bool find(void* library, const char* name, Fn& fn) {
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    return fn != nullptr;
}

// Null where the library or one of its functions is missing. Loaded once, kept to the end.
const CurlLibrary* curl_library() {
    static const CurlLibrary* const loaded = []() -> const CurlLibrary* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            std::fprintf(stderr, "libcurl could not be loaded: %s\n", dlerror());
            return nullptr;
        }
        static CurlLibrary fns;
        const bool all = find(library, "curl_global_init", fns.global_init) &&
                         find(library, "curl_easy_init", fns.easy_init) &&
                         find(library, "curl_easy_duphandle", fns.easy_duphandle) &&
                         find(library, "curl_easy_cleanup", fns.easy_cleanup) &&
                         find(library, "curl_easy_setopt", fns.easy_setopt) &&
                         find(library, "curl_easy_getinfo", fns.easy_getinfo) &&
                         find(library, "curl_easy_perform", fns.easy_perform) &&
                         find(library, "curl_slist_append", fns.slist_append) &&
                         find(library, "curl_slist_free_all", fns.slist_free_all);
        if (!all) {
            std::fputs("libcurl could not be loaded: a function is missing\n", stderr);
            return nullptr;
        }
        return &fns;
    }();
    return loaded;
}

}  // namespace

// The names are in parentheses: curl's header may define the variadic ones as type-checking
// macros.
extern "C" {

CURLcode(curl_global_init)(long flags) {
    const CurlLibrary* curl = curl_library();
    return curl ? curl->global_init(flags) : CURLE_FAILED_INIT;
}

CURL*(curl_easy_init)(void) {
    const CurlLibrary* curl = curl_library();
    return curl ? curl->easy_init() : nullptr;
}

CURL*(curl_easy_duphandle)(CURL* handle) {
    const CurlLibrary* curl = curl_library();
    return curl && handle ? curl->easy_duphandle(handle) : nullptr;
}

void(curl_easy_cleanup)(CURL* handle) {
    if (const CurlLibrary* curl = curl_library(); curl && handle) {
        curl->easy_cleanup(handle);
    }
}

// Every option takes one argument, whose kind its number tells: a long below 10000, an object
// or a function pointer below 30000, a curl_off_t below 40000, a pointer above.
CURLcode(curl_easy_setopt)(CURL* handle, CURLoption option, ...) {
    const CurlLibrary* curl = curl_library();
    if (!curl || !handle) {
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }
    va_list args;
    va_start(args, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = curl->easy_setopt(handle, option, va_arg(args, long));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = curl->easy_setopt(handle, option, va_arg(args, void*));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = curl->easy_setopt(handle, option, va_arg(args, curl_off_t));
    } else {
        result = curl->easy_setopt(handle, option, va_arg(args, void*));
    }
    va_end(args);
    return result;
}

// Every query writes through one pointer.
CURLcode(curl_easy_getinfo)(CURL* handle, CURLINFO info, ...) {
    const CurlLibrary* curl = curl_library();
    if (!curl || !handle) {
        return CURLE_BAD_FUNCTION_ARGUMENT;
    }
    va_list args;
    va_start(args, info);
    const CURLcode result = curl->easy_getinfo(handle, info, va_arg(args, void*));
    va_end(args);
    return result;
}

CURLcode(curl_easy_perform)(CURL* handle) {
    const CurlLibrary* curl = curl_library();
    return curl && handle ? curl->easy_perform(handle) : CURLE_FAILED_INIT;
}

curl_slist*(curl_slist_append)(curl_slist* list, const char* text) {
    const CurlLibrary* curl = curl_library();
    return curl ? curl->slist_append(list, text) : nullptr;
}

void(curl_slist_free_all)(curl_slist* list) {
    if (const CurlLibrary* curl = curl_library(); curl && list) {
        curl->slist_free_all(list);
    }
}

}  // extern "C"
