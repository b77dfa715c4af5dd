// The user's key file as people write it by hand: spaces around "=",
// comments, CRLF line ends, empty values and names given twice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/support/Console.h"
#include "runtime/platform/Platform.h"
#include "runtime/platform/services/UserDefaults.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

using Keys = std::map<std::string, std::string>;

struct ParseCase {
    const char* text;
    Keys keys;
    std::vector<int> ignored;
};

TEST(UserDefaults, LinesAsWrittenByHand) {
    const ParseCase cases[] = {
        {"service_address=http://127.0.0.1:9000\n", {{"service_address", "http://127.0.0.1:9000"}}, {}},
        {"service_address = https://tovarin.school.example\n",
         {{"service_address", "https://tovarin.school.example"}},
         {}},
        {"\tservice_address\t=\thttps://a.example\t\n", {{"service_address", "https://a.example"}}, {}},
        {"a=1\r\nb = 2\r\n", {{"a", "1"}, {"b", "2"}}, {}},
        {"a=1", {{"a", "1"}}, {}},  // no line end at the end of the file
        {"\xEF\xBB\xBF"
         "a=1\n",
         {{"a", "1"}},
         {}},
        {"# a comment\n; another = comment\n  # indented\n\na=1\n", {{"a", "1"}}, {}},
        {"a =\nb=   \n", {{"a", ""}, {"b", ""}}, {}},
        {"a=1\na = 2\n", {{"a", "2"}}, {}},
        // The value runs to the end of the line: "=" and "#" inside it stay.
        {"url = https://x.example/p?q=1#top\n", {{"url", "https://x.example/p?q=1#top"}}, {}},
        {"name with space = v\n", {{"name with space", "v"}}, {}},
        {"service_address http://127.0.0.1:9000\n=orphan\n  = x\na=1\n", {{"a", "1"}}, {1, 2, 3}},
        {"", {}, {}},
        {"\r\n\r\n", {}, {}},
    };
    for (const ParseCase& c : cases) {
        std::vector<int> ignored;
        EXPECT_EQ(UserDefaults_Parse(c.text, &ignored), c.keys) << c.text;
        EXPECT_EQ(ignored, c.ignored) << c.text;
    }
}

std::vector<std::string>& Captured() {
    static std::vector<std::string> lines;
    return lines;
}

void Capture(const char* text) { Captured().push_back(text); }

// The file in a save area of its own, read through UserDefaults_Get; a line
// that cannot be read is named on the console by its number, not its text.
TEST(UserDefaults, TheSaveAreaFileIsReadTheSameWay) {
    char pattern[] = "/tmp/kestova-defaults-XXXXXX";
    const std::string home = mkdtemp(pattern);
    {
        test_env::Scoped variable("XDG_DATA_HOME", home);
        Platform_ResetPrePends();
        const std::string area = Platform_SaveAreaPath();
        std::filesystem::create_directories(area);
        std::ofstream(area + kUserDefaultsFile, std::ios::binary)
            << "service_address = http://127.0.0.1:9123\r\nservice_access_key secret-typed-without-equals\n";
        UserDefaults_Reset();
        Captured().clear();
        const ConsoleOutputFunc saved = g_pOutputFunc;
        g_pOutputFunc = Capture;
        EXPECT_EQ(UserDefaults_Get("service_address"), "http://127.0.0.1:9123");
        EXPECT_EQ(UserDefaults_Get("service_access_key"), "");
        g_pOutputFunc = saved;
        std::string console;
        for (const std::string& line : Captured()) console += line;
        EXPECT_NE(console.find("UserDefaults.ini line 2 ignored"), std::string::npos) << console;
        EXPECT_EQ(console.find("secret"), std::string::npos) << console;

        // Written back, the keys read the same.
        UserDefaults_Set("host_port_preference", "51268");
        ASSERT_TRUE(UserDefaults_Synchronize());
        UserDefaults_Reset();
        EXPECT_EQ(UserDefaults_Get("service_address"), "http://127.0.0.1:9123");
        EXPECT_EQ(UserDefaults_Get("host_port_preference"), "51268");
    }
    Platform_ResetPrePends();
    UserDefaults_Reset();
    std::filesystem::remove_all(home);
}

}  // namespace
