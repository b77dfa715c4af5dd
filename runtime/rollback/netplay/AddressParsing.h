// The texts a game hands to a session, turned into what goes on the wire: a
// host (dotted IPv4 or a name) with or without a port into an IPv4 address in
// network byte order and a port in host byte order, and a player token (a
// UUID text) into its 16 bytes. Failures are answered false or no value, with
// a log or console line; a port outside 0-65535 is refused, never cut short.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Rollback {

constexpr int kPlayerTokenBytes = 16;
using PlayerToken = std::array<uint8_t, kPlayerTokenBytes>;

bool GetAddress(const char* host, uint32_t& address);
bool ParseAddress(const char* text, uint32_t& address, uint16_t& port);
bool ParseAddress(const char* text, uint32_t& address);

// '0'-'9', 'a'-'f', 'A'-'F' give their value; anything else 255.
uint8_t ascii_to_nibble(char c);
// The bytes of a UUID text in writing order (dashes anywhere are skipped).
std::optional<PlayerToken> string_to_uuid_bytes(const char* text);

}  // namespace Rollback
