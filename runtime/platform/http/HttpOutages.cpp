/*
 * Keeps one failure text per server origin and turns changes in that table into console lines. The
 * URL is reduced to its origin before the lock is taken, so requests for different paths of one
 * server share an entry. An answer erases the entry, which makes the next failure of that server
 * count as new.
 */
#include "runtime/platform/http/HttpOutages.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_lock;
// Origin -> the failure last reported for it.
std::map<std::string, std::string> g_failing;

}  // namespace

std::string HTTP_Origin(const std::string& url) {
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t hostEnd = url.find_first_of("/?#", hostStart);
    std::string authority =
        url.substr(hostStart, hostEnd == std::string::npos ? std::string::npos : hostEnd - hostStart);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    return url.substr(0, hostStart) + authority;
}

std::string HTTP_NoteFailure(const std::string& url, const std::string& description) {
    const std::string origin = HTTP_Origin(url);
    std::lock_guard<std::mutex> hold(g_lock);
    auto [it, added] = g_failing.emplace(origin, description);
    if (!added && it->second == description) return {};
    it->second = description;
    return "Download Error : " + description + " (" + origin + "; said once until it answers)\n";
}

std::string HTTP_NoteAnswer(const std::string& url) {
    const std::string origin = HTTP_Origin(url);
    std::lock_guard<std::mutex> hold(g_lock);
    if (g_failing.erase(origin) == 0) return {};
    return "Download: " + origin + " answers again\n";
}

void HTTP_ForgetOutages() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_failing.clear();
}
