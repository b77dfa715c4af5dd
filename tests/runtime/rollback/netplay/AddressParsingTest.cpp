// Relay and host addresses with and without a port, ports outside 0-65535,
// and player tokens as UUID texts.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "runtime/rollback/netplay/AddressParsing.h"
#include "tests/support/rollback/NetplayTestSupport.h"

namespace {

using Rollback::ParseAddress;

// Takes the address in network byte order, as ParseAddress stores it, and turns it into text.
// Comparing texts keeps the tests free of the host's byte order.
std::string Dotted(uint32_t address) {
    char text[INET_ADDRSTRLEN] = {};
    in_addr in{};
    in.s_addr = address;
    inet_ntop(AF_INET, &in, text, sizeof text);
    return text;
}

TEST(AddressParsing, HostAndPort) {
    // The rows pin both ends of the range: 0 and 65535 pass, 65536 fails. The port of 25 digits is
    // too long for a 64-bit integer and must be reported as out of range, not wrapped to some
    // valid number.
    struct Case {
        const char* text;
        bool ok;
        const char* address;
        int port;
        const char* log;  // a line the log must hold, or "" for none at all
    } cases[] = {
        {"127.0.0.1:7000", true, "127.0.0.1", 7000, "ParseAddress r - addr: "},
        {"10.0.0.2:65535", true, "10.0.0.2", 65535, "ParseAddress r - addr: "},
        {"10.0.0.2:0", true, "10.0.0.2", 0, "ParseAddress r - addr: "},
        {"localhost:80", true, "127.0.0.1", 80, "ParseAddress r - addr: "},
        {"10.0.0.2:65536", false, "", 0, "Port out of range (0-65535) in address: 10.0.0.2:65536\n"},
        {"10.0.0.2:70000", false, "", 0, "Port out of range (0-65535) in address: 10.0.0.2:70000\n"},
        {"10.0.0.2:-5", false, "", 0, "Port out of range (0-65535) in address: 10.0.0.2:-5\n"},
        {"10.0.0.2:1234567890123456789012345", false, "", 0,
         "Port out of range (0-65535) in address: 10.0.0.2:1234567890123456789012345\n"},
        {"10.0.0.2:", false, "", 0, ""},
        {":7000", false, "", 0, ""},
        {"10.0.0.2", false, "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        uint32_t address = 0;
        // No accepted row has port 1, so finding 1 after a refusal shows that the output was left
        // alone.
        uint16_t port = 1;
        // A new capture for each row, so that a line logged for one address cannot satisfy the
        // check of the next.
        rollback_test::LogCapture capture;
        EXPECT_EQ(ParseAddress(c.text, address, port), c.ok);
        const std::string log = capture.take();
        if (c.ok) {
            EXPECT_EQ(Dotted(address), c.address);
            EXPECT_EQ(port, c.port);
        } else {
            EXPECT_EQ(port, 1) << "unchanged";
        }
        // An empty expectation is the strict one: a missing port or a missing host is refused
        // without a word, and a stray message would fail the row.
        if (*c.log)
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        else
            EXPECT_EQ(log, "");
    }
}

TEST(AddressParsing, HostOnly) {
    uint32_t address = 0;
    ASSERT_TRUE(ParseAddress("127.0.0.1", address));
    EXPECT_EQ(Dotted(address), "127.0.0.1");
    ASSERT_TRUE(Rollback::GetAddress("localhost", address));
    EXPECT_EQ(Dotted(address), "127.0.0.1");
    // Starts after the successful lookups, so the log holds just what the two failures write.
    rollback_test::LogCapture capture;
    EXPECT_FALSE(ParseAddress("", address));
    // The ending .invalid is reserved and has no hosts, so the lookup fails on whatever network
    // the test runs.
    EXPECT_FALSE(ParseAddress("no-such-host.invalid", address));
    const std::string log = capture.take();
    // The empty address leaves nothing between the colon and the line end.
    EXPECT_NE(log.find("Error parsing address: \n"), std::string::npos) << log;
    EXPECT_NE(log.find("Failed getting address info for: no-such-host.invalid. Error code: "), std::string::npos);
}

TEST(PlayerToken, UuidTextsGiveTheirBytesInWritingOrder) {
    const Rollback::PlayerToken expected = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0,
                                            0x0f, 0xed, 0xcb, 0xa9, 0x87, 0x65, 0x43, 0x21};
    // The three texts have the same 36 characters in length and the same 32 digits. Letter case
    // makes no difference, and the third shows that dashes are skipped wherever they stand.
    for (const char* text : {"12345678-9abc-def0-0fed-cba987654321", "12345678-9ABC-DEF0-0FED-CBA987654321",
                             "123456789abcdef00fedcba987654321----"}) {
        testing::internal::CaptureStdout();
        const auto bytes = Rollback::string_to_uuid_bytes(text);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(bytes.has_value()) << text;
        // Bytes follow the text from left to right: "12345678" gives 12 34 56 78, with no group
        // reversed.
        EXPECT_EQ(*bytes, expected) << text;
    }
}

// The first text has the right length but 36 digits and no dash, and gets a message of its own.
// The others are one character short, hold a "g", or are empty, and share the second message.
TEST(PlayerToken, MalformedTokensSayWhy) {
    struct Case {
        std::string text;
        const char* line;
    } cases[] = {
        {std::string(36, 'a'), "User token should be a valid UUID string. Wrong format: "},
        {"12345678-9abc-def0-0fed-cba98765432", "Uuid contains wrong symbols or has invalid length: "},
        {"12345678-9abc-def0-0fed-cba98765432g", "Uuid contains wrong symbols or has invalid length: "},
        {"", "Uuid contains wrong symbols or has invalid length: "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Rollback::string_to_uuid_bytes(c.text.c_str()).has_value()) << c.text;
        const std::string out = testing::internal::GetCapturedStdout();
        // The message ends with the token as it was given, so for the empty token the line end
        // follows the colon directly.
        EXPECT_NE(out.find(std::string(c.line) + c.text + "\n"), std::string::npos) << out;
    }
    // 33 digits: the digit after the sixteenth byte is dropped.
    testing::internal::CaptureStdout();
    // 33 digits and three dashes make up the required 36 characters. The last byte comes from "2"
    // and "1", and the final "9" leaves no trace.
    const auto bytes = Rollback::string_to_uuid_bytes("123456789abcdef00fedcba9876543219---");
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ((*bytes)[15], 0x21);
}

TEST(PlayerToken, NibbleValues) {
    EXPECT_EQ(Rollback::ascii_to_nibble('0'), 0);
    EXPECT_EQ(Rollback::ascii_to_nibble('9'), 9);
    EXPECT_EQ(Rollback::ascii_to_nibble('a'), 10);
    EXPECT_EQ(Rollback::ascii_to_nibble('F'), 15);
    // 255 lies outside the range 0 to 15 and so marks a character that is not a digit. The dash
    // gets it as well, so a parser that allows dashes has to tell them apart itself.
    EXPECT_EQ(Rollback::ascii_to_nibble('g'), 255);
    EXPECT_EQ(Rollback::ascii_to_nibble('-'), 255);
}

}  // namespace
