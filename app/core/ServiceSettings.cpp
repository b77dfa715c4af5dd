#include "app/core/ServiceSettings.h"

#include <cstdlib>
#include <string_view>

#include "runtime/core/support/Console.h"
#include "runtime/platform/services/UserDefaults.h"
#include "shared/ServiceDefaults.h"

namespace tovarin::core {

using shared::kServiceAccessKey;
using shared::kServiceDefaultAddress;
using shared::kServiceDefaultHost;

namespace {

constexpr std::string_view kAddressSetting = "service_address";
constexpr std::string_view kFeedSetting = "calendar_feed_address";
constexpr std::string_view kPublicSetting = "public_calendar_address";
constexpr std::string_view kFeedDefault = "https://calendar.google.com";
constexpr std::string_view kSecureScheme = "https://";
constexpr std::string_view kPlainScheme = "http://";
constexpr std::string_view kLoopbackHosts[] = {"127.0.0.1", "[::1]", "localhost"};
constexpr long kHighestPort = 65535;

// ":digits" naming a port the network can reach, or nothing at all.
bool PortPartValid(std::string_view port) {
    if (port.empty()) return true;
    if (port.front() != ':' || port.size() == 1 || port.size() > 6) return false;
    long value = 0;
    for (const char c : port.substr(1)) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value <= kHighestPort;
}

// The host and port of an address (up to its path), split at the port's ":".
bool SplitAuthority(std::string_view authority, std::string_view* host, std::string_view* port) {
    // A bracketed IPv6 host holds colons of its own.
    const size_t hostEnd = authority.front() == '[' ? authority.find(']') + 1 : authority.find(':');
    if (hostEnd == 0) return false;  // "[" without "]"
    *host = authority.substr(0, hostEnd);
    *port = hostEnd >= authority.size() ? std::string_view() : authority.substr(hostEnd);
    return !host->empty();
}

bool AddressAllowed(std::string_view address) {
    const bool secure = address.substr(0, kSecureScheme.size()) == kSecureScheme;
    const bool plain = address.substr(0, kPlainScheme.size()) == kPlainScheme;
    if (!secure && !plain) return false;
    std::string_view rest = address.substr(secure ? kSecureScheme.size() : kPlainScheme.size());
    const std::string_view authority = rest.substr(0, rest.find('/'));
    if (authority.empty() || authority.find_first_of("@ \t\r\n?#") != std::string_view::npos) return false;
    std::string_view host, port;
    if (!SplitAuthority(authority, &host, &port) || !PortPartValid(port)) return false;
    if (secure) return true;
    for (const std::string_view loopback : kLoopbackHosts)
        if (host == loopback) return true;
    return false;
}

// The address used when the settings name none: the service on this machine,
// on the port TOVARIN_PORT names when it is set (scripts/run --port starts the
// service there and hands the port on), else the shared default.
std::string DefaultAddress() {
    const char* variable = std::getenv("TOVARIN_PORT");
    if (!variable || !*variable) return std::string(kServiceDefaultAddress);
    const std::string port = std::string(":") + variable;
    static std::string lastRefused;
    if (PortPartValid(port) && port != ":0") return "http://" + std::string(kServiceDefaultHost) + port;
    if (port != lastRefused) {
        lastRefused = port;
        rel_csol.Output("TOVARIN_PORT refused: it must be a port of 1-65535; using %s\n",
                        std::string(kServiceDefaultAddress).c_str());
    }
    return std::string(kServiceDefaultAddress);
}

}  // namespace

// The posts carry account names and passwords, so they go over TLS, or stay
// on this machine. A refused setting is named once per value on the console.
std::string ServiceAddress() {
    std::string address = UserDefaults_Get(std::string(kAddressSetting).c_str());
    // Paths are appended with their own leading "/".
    while (!address.empty() && address.back() == '/') address.pop_back();
    static std::string lastRefused;
    if (address.empty() || AddressAllowed(address)) {
        lastRefused.clear();
        return address.empty() ? DefaultAddress() : address;
    }
    if (address != lastRefused) {
        lastRefused = address;
        // The value itself is not repeated: a mistyped address may hold a password.
        rel_csol.Output(
            "%s refused: it must be an https:// address, or http:// on 127.0.0.1, [::1] or localhost, "
            "with a port of 0-65535; using %s\n",
            std::string(kAddressSetting).c_str(), DefaultAddress().c_str());
    }
    return DefaultAddress();
}

std::string ServiceAccessKey() {
    const std::string key = UserDefaults_Get("service_access_key");
    return key.empty() ? std::string(kServiceAccessKey) : key;
}

std::string CalendarFeedAddress() {
    std::string address = UserDefaults_Get(std::string(kFeedSetting).c_str());
    while (!address.empty() && address.back() == '/') address.pop_back();
    return !address.empty() && AddressAllowed(address) ? address : std::string(kFeedDefault);
}

std::string PublicCalendarAddress() {
    std::string address = UserDefaults_Get(std::string(kPublicSetting).c_str());
    while (!address.empty() && address.back() == '/') address.pop_back();
    return !address.empty() && AddressAllowed(address) ? address : ServiceAddress();
}

}  // namespace tovarin::core
