/*
 * Resolves libcurl's functions at run time into one process-wide table. Curl_Library runs Load on
 * its first call, and Load opens the library and has Find fill the entries one by one. The first
 * failure ends the chain, and its reason is kept so that later calls can report it without trying
 * again.
 */
#include "runtime/platform/http/CurlLibrary.h"

#include <dlfcn.h>

namespace {

// The library by its run-time name (the soname the package installs).
constexpr const char* kLibrary = "libcurl.so.4";

// Sets `entry` to the symbol `name`; false (with the reason) when it is missing.
template <typename Fn>
bool Find(void* library, const char* name, Fn*& entry, std::string* whyNot) {
    dlerror();
    entry = reinterpret_cast<Fn*>(dlsym(library, name));
    if (entry) return true;
    *whyNot = std::string(kLibrary) + " has no " + name;
    return false;
}

bool Load(CurlLibrary* t, std::string* whyNot) {
    // Kept for the process: the worker and its handles outlive any request.
    void* l = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!l) {
        // dlerror may return null, which a std::string cannot be assigned from.
        const char* error = dlerror();
        *whyNot = error ? error : kLibrary;
        return false;
    }
    // A false result can leave the table part filled: without curl_multi_poll, the fourteen
    // entries before it are set and multiWakeup stays null.
    return Find(l, "curl_global_init", t->globalInit, whyNot) && Find(l, "curl_easy_init", t->easyInit, whyNot) &&
           Find(l, "curl_easy_setopt", t->easySetopt, whyNot) && Find(l, "curl_easy_getinfo", t->easyGetinfo, whyNot) &&
           Find(l, "curl_easy_cleanup", t->easyCleanup, whyNot) &&
           Find(l, "curl_easy_strerror", t->easyStrerror, whyNot) &&
           Find(l, "curl_slist_append", t->slistAppend, whyNot) &&
           Find(l, "curl_slist_free_all", t->slistFreeAll, whyNot) &&
           Find(l, "curl_multi_init", t->multiInit, whyNot) && Find(l, "curl_multi_cleanup", t->multiCleanup, whyNot) &&
           Find(l, "curl_multi_add_handle", t->multiAddHandle, whyNot) &&
           Find(l, "curl_multi_remove_handle", t->multiRemoveHandle, whyNot) &&
           Find(l, "curl_multi_perform", t->multiPerform, whyNot) &&
           Find(l, "curl_multi_info_read", t->multiInfoRead, whyNot) &&
           Find(l, "curl_multi_poll", t->multiPoll, whyNot) && Find(l, "curl_multi_wakeup", t->multiWakeup, whyNot);
}

}  // namespace

const CurlLibrary* Curl_Library(std::string* whyNot) {
    static std::string s_whyNot;
    // Concurrent first callers wait for this initialiser, the only writer of s_whyNot, so later
    // reads need no lock.
    static const CurlLibrary* const s_library = [] {
        static CurlLibrary table{};
        return Load(&table, &s_whyNot) ? &table : nullptr;
    }();
    // On success the caller's string is left untouched.
    if (!s_library && whyNot) *whyNot = s_whyNot;
    return s_library;
}
