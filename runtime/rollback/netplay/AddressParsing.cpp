/*
 * Splits texts with regular expressions, checks the port, and leaves the host to the system's name
 * lookup, which may block the calling thread. Both ParseAddress forms and GetAddress end in
 * Resolve, and each output is written only when its own part has succeeded. Token parsing is
 * separate: it checks length and symbols first, then packs pairs of hex digits into bytes. A null
 * text is read as an empty one throughout.
 */
#include "runtime/rollback/netplay/AddressParsing.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <string>

// GCC 12 reports a false "maybe uninitialized" inside the standard regex
// automaton when optimising with sanitizers; the header is not ours to change.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop
#else
#include <regex>
#endif

#include "runtime/rollback/netplay/Log.h"

namespace Rollback {
namespace {

constexpr uint8_t kNotANibble = 255;
constexpr unsigned long kMaxPort = 65535;
// 32 hex digits and 4 dashes.
constexpr size_t kUuidTextLength = 36;
// More digits than this cannot be a port, whatever they say.
constexpr size_t kMaxPortDigits = 5;

const std::regex& HostAndPort() {
    static const std::regex pattern(R"(^(\d{1,3}(?:\.\d{1,3}){3}|[^:]+):(\d+)$)", std::regex::ECMAScript);
    return pattern;
}

// A host, a colon and a signed whole number: a port that cannot be one.
const std::regex& HostAndNegativePort() {
    static const std::regex pattern(R"(^(\d{1,3}(?:\.\d{1,3}){3}|[^:]+):-\d+$)", std::regex::ECMAScript);
    return pattern;
}

// Takes a whole non-empty line as the host. A colon is not split off here, so "name:80" goes to
// the lookup as one name.
const std::regex& HostOnly() {
    static const std::regex pattern(R"(^(\d{1,3}(?:\.\d{1,3}){3}|.+)$)", std::regex::ECMAScript);
    return pattern;
}

// Checks symbols and length but not where the dashes stand or how many there are.
const std::regex& UuidSymbols() {
    static const std::regex pattern(R"(^[A-Fa-f0-9-]{36}$)", std::regex::ECMAScript);
    return pattern;
}

// The port of a text of digits: false when it is outside 0-65535.
bool PortValue(const std::string& digits, uint16_t& port) {
    // Leading zeros are skipped before digits are counted, so "0000080" is port 80. A text of
    // zeros alone has to be answered here, because substr would throw on npos.
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        port = 0;
        return true;
    }
    // At most five digits reach stoul, so the value is at most 99999 and the conversion cannot
    // throw for overflow.
    if (digits.size() - first > kMaxPortDigits) return false;
    const unsigned long value = std::stoul(digits.substr(first));
    // Catches the five-digit values above the limit, such as 65536.
    if (value > kMaxPort) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

bool Resolve(const std::string& host, uint32_t& address) {
    addrinfo hints{};
    // Asking for IPv4 alone is what makes the cast to sockaddr_in below valid.
    hints.ai_family = AF_INET;
    // One socket type keeps the lookup from listing the same address once per type; no socket is
    // opened here.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    const int error = getaddrinfo(host.c_str(), nullptr, &hints, &result);
    if (error != 0 || !result) {
        Log("Failed getting address info for: %s. Error code: %d\n", host.c_str(), error);
        if (result) freeaddrinfo(result);
        return false;
    }
    // The first address found is taken and copied out before the list that holds it is freed.
    address = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(result);
    return true;
}

}  // namespace

bool GetAddress(const char* host, uint32_t& address) { return Resolve(host ? host : "", address); }

bool ParseAddress(const char* text, uint32_t& address, uint16_t& port) {
    const std::string input = text ? text : "";
    std::smatch match;
    if (!std::regex_search(input, match, HostAndPort())) {
        // This second match serves the log alone: "host:-5" is reported as a port out of range,
        // while other malformed texts fail without a line.
        if (std::regex_search(input, HostAndNegativePort())) {
            Log("Port out of range (0-65535) in address: %s\n", input.c_str());
        }
        return false;
    }
    uint16_t parsed_port = 0;
    // The port is judged before the host is looked up, so a bad port costs no lookup and leaves
    // both outputs untouched.
    if (!PortValue(match[2].str(), parsed_port)) {
        Log("Port out of range (0-65535) in address: %s\n", input.c_str());
        return false;
    }
    if (!Resolve(match[1].str(), address)) return false;
    port = parsed_port;
    Log("ParseAddress r - addr: %d, port: %d\n", static_cast<int>(address), port);
    return true;
}

bool ParseAddress(const char* text, uint32_t& address) {
    const std::string input = text ? text : "";
    std::smatch match;
    if (!std::regex_search(input, match, HostOnly())) {
        Log("Error parsing address: %s\n", input.c_str());
        return false;
    }
    if (!Resolve(match[1].str(), address)) return false;
    // The -1 marks that this form takes no port.
    Log("ParseAddress r - addr: %d, port: %d\n", static_cast<int>(address), -1);
    return true;
}

uint8_t ascii_to_nibble(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return kNotANibble;
}

std::optional<PlayerToken> string_to_uuid_bytes(const char* text) {
    const std::string input = text ? text : "";
    // After this check each character is a hex digit or a dash, so ascii_to_nibble cannot answer
    // 255 in the loop below.
    if (input.size() != kUuidTextLength || !std::regex_match(input, UuidSymbols())) {
        std::printf("User token should be a valid UUID string. Uuid contains wrong symbols or has invalid length: %s\n",
                    input.c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    PlayerToken bytes{};
    size_t count = 0;
    bool high = true;
    uint8_t value = 0;
    for (char c : input) {
        // A dash does not flip the high/low turn, so a pair of digits may even lie on both sides
        // of one.
        if (c == '-') continue;
        if (high) {
            value = static_cast<uint8_t>(ascii_to_nibble(c) << 4);
        } else {
            // For "3f" the value is 0x30 after the first digit and the byte 0x3f after the second.
            // Counting goes on past the last byte without storing, so 36 digits and no dash count
            // 18 and are refused below.
            if (count < bytes.size()) bytes[count] = static_cast<uint8_t>(value | ascii_to_nibble(c));
            count++;
        }
        high = !high;
    }
    if (count != bytes.size()) {
        std::printf("User token should be a valid UUID string. Wrong format: %s\n", input.c_str());
        std::fflush(stdout);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace Rollback
