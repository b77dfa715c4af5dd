// libcurl's entry points, opened by the HTTP client's worker thread when it
// starts rather than with the program: libcurl and the libraries under it
// (some two dozen shared objects: TLS, Kerberos, LDAP, SSH, IDN, ...) would
// otherwise be mapped and relocated before `main` on every start, on the
// thread the first frame waits for.
//
// Invariants: Curl_Library() opens the library once per process and keeps
// it open; every entry of the table it returns is set (a missing library or
// entry point makes it return null, with the reason). The HTTP client calls
// libcurl only through this table.
#pragma once

#include <curl/curl.h>

#include <string>

// Each entry has the type of the function it stands for (taking the type
// does not bind the symbol).
struct CurlLibrary {
    decltype(&curl_global_init) globalInit;
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_cleanup) multiCleanup;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_wakeup) multiWakeup;
};

// The table, opening the library on the first call (any thread; later calls
// return the same answer). Null when it cannot be opened: `whyNot`, when
// given, then says why.
const CurlLibrary* Curl_Library(std::string* whyNot = nullptr);
