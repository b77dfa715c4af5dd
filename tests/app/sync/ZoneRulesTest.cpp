// Zone files read without the process zone: wall-clock times of the system's
// zone database convert as the C library converts them (expected instants
// taken from it once), skipped and repeated wall times follow the calendar
// rule, the footer's rule forms, damaged files, and a conversion that leaves
// the environment alone.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/sync/IcalReader.h"
#include "app/sync/ZoneRules.h"

namespace {

using tovarin::sync::CivilSeconds;
using tovarin::sync::LoadZone;
using tovarin::sync::ZoneRules;

// Folder arguments in these tests end in a slash, here as in ZoneFolder::Folder().
const std::string kSystemZones = "/usr/share/zoneinfo/";
constexpr int64_t kHour = 3600;

struct Wall {
    int year, month, day, hour, minute;
    // The wall time counted as if it were UTC. Subtracting the true instant leaves the zone's
    // offset: 09:00 in Berlin on 15 January 2026 gives 1768467600, the instant is 1768464000, so
    // the offset is 3600.
    int64_t Seconds() const { return CivilSeconds(year, month, day, hour, minute); }
};

// Ordinary wall times, each happening once: the instants are glibc's mktime
// with the zone as TZ.
TEST(ZoneRules, OrdinaryWallTimesGiveTheCLibrarysInstant) {
    struct Case {
        const char* zone;
        Wall wall;
        int64_t instant;
    };
    // Offsets need not be whole hours or even whole minutes. The 1850 Berlin row works out to 3208
    // seconds, 53 minutes 28 seconds east, so a reader that rounds offsets to minutes fails there.
    const std::vector<Case> cases = {
        {"Europe/Berlin", {2026, 1, 15, 9, 0}, 1768464000},
        {"Europe/Berlin", {2026, 7, 15, 9, 0}, 1784098800},
        {"America/New_York", {2026, 1, 15, 9, 0}, 1768485600},
        {"America/New_York", {2026, 7, 15, 9, 0}, 1784120400},
        {"Australia/Sydney", {2026, 1, 15, 9, 0}, 1768428000},
        {"Australia/Sydney", {2026, 7, 15, 9, 0}, 1784070000},
        {"Australia/Adelaide", {2026, 1, 15, 9, 0}, 1768429800},
        {"Australia/Adelaide", {2026, 7, 15, 9, 0}, 1784071800},
        {"Asia/Kolkata", {2026, 7, 15, 9, 0}, 1784086200},
        {"Australia/Lord_Howe", {2026, 1, 15, 9, 0}, 1768428000},
        {"Australia/Lord_Howe", {2026, 7, 15, 9, 0}, 1784068200},
        {"Europe/Dublin", {2026, 1, 15, 9, 0}, 1768467600},
        {"Europe/Dublin", {2026, 7, 15, 9, 0}, 1784102400},
        {"Asia/Tokyo", {2026, 7, 15, 9, 0}, 1784073600},
        {"UTC", {2026, 7, 15, 9, 0}, 1784106000},
        // Before the first transition: local mean time.
        {"Europe/Berlin", {1850, 6, 1, 12, 0}, -3773739208},
        {"America/New_York", {1850, 6, 1, 12, 0}, -3773718238},
        // Far past the last transition: the footer's rule.
        {"Europe/Berlin", {2100, 7, 1, 12, 0}, 4118119200},
        {"Australia/Sydney", {2100, 1, 1, 12, 0}, 4102448400},
        {"Europe/Dublin", {2100, 1, 15, 12, 0}, 4103697600},
        {"Europe/Dublin", {2100, 7, 15, 12, 0}, 4119332400},
        {"Australia/Lord_Howe", {2100, 1, 15, 12, 0}, 4103658000},
        {"America/New_York", {2100, 7, 1, 12, 0}, 4118140800},
        {"America/Sao_Paulo", {2100, 7, 1, 12, 0}, 4118137200},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<const ZoneRules> zone = LoadZone(kSystemZones, c.zone);
        ASSERT_TRUE(zone) << c.zone;
        // The table is checked both ways, wall time to instant and instant back to offset. The
        // second check is valid only because these wall times happen once; skipped and repeated
        // ones have their own test below.
        EXPECT_EQ(zone->InstantOf(c.wall.Seconds()), c.instant) << c.zone << " " << c.wall.year;
        EXPECT_EQ(zone->OffsetAt(c.instant), c.wall.Seconds() - c.instant) << c.zone << " " << c.wall.year;
    }
}

// A skipped wall time takes the offset before the jump, a repeated one its
// first occurrence.
TEST(ZoneRules, SkippedAndRepeatedWallTimes) {
    struct Case {
        const char* name;
        const char* zone;
        Wall wall;
        // The offset InstantOf must subtract. On Berlin's spring night that is 1 hour, so 02:30
        // becomes 01:30 UTC; on the autumn night it is 2 hours, so 02:30 becomes 00:30 UTC, the
        // earlier of its two occurrences.
        int64_t offsetUsed;
    };
    // The choice follows the order of the offsets in time, not the daylight flag. Dublin's winter
    // time is stored as daylight time with a smaller offset, yet its rows follow the same rule as
    // Berlin's.
    const std::vector<Case> cases = {
        {"Berlin springs forward", "Europe/Berlin", {2026, 3, 29, 2, 30}, 1 * kHour},
        {"Berlin falls back", "Europe/Berlin", {2026, 10, 25, 2, 30}, 2 * kHour},
        {"New York springs forward", "America/New_York", {2026, 3, 8, 2, 30}, -5 * kHour},
        {"New York falls back", "America/New_York", {2026, 11, 1, 1, 30}, -4 * kHour},
        {"Lord Howe's half hour forward", "Australia/Lord_Howe", {2026, 10, 4, 2, 15}, 10 * kHour + 1800},
        {"Lord Howe's half hour back", "Australia/Lord_Howe", {2026, 4, 5, 1, 45}, 11 * kHour},
        {"Dublin's negative daylight, forward", "Europe/Dublin", {2026, 3, 29, 1, 30}, 0},
        {"Dublin's negative daylight, back", "Europe/Dublin", {2026, 10, 25, 1, 30}, 1 * kHour},
        {"from the footer, forward", "Europe/Berlin", {2100, 3, 28, 2, 30}, 1 * kHour},
        {"from the footer, back", "Europe/Berlin", {2100, 10, 31, 2, 30}, 2 * kHour},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<const ZoneRules> zone = LoadZone(kSystemZones, c.zone);
        ASSERT_TRUE(zone) << c.name;
        EXPECT_EQ(zone->InstantOf(c.wall.Seconds()), c.wall.Seconds() - c.offsetUsed) << c.name;
    }
    // 02:30 on Berlin's spring night is 03:30 summer time.
    const std::shared_ptr<const ZoneRules> berlin = LoadZone(kSystemZones, "Europe/Berlin");
    const int64_t instant = berlin->InstantOf(CivilSeconds(2026, 3, 29, 2, 30));
    // The instant is 01:30 UTC, half an hour after the change at 01:00 UTC, so OffsetAt already
    // answers 2 hours and the clock reads 03:30.
    EXPECT_EQ(instant + berlin->OffsetAt(instant), CivilSeconds(2026, 3, 29, 3, 30));
}

// A version 2 zone file: a minimal 32-bit block, then the 64-bit one.
struct ZoneFile {
    struct Type {
        int32_t offset;
        uint8_t daylight;
    };
    // The i-th transition switches to types[typeIndex[i]], so both vectors need the same length;
    // Block writes them as they are and does not check.
    std::vector<int64_t> transitions;
    std::vector<uint8_t> typeIndex;
    // The first type also holds before any transition. A zone file needs at least one type, hence
    // the default of a single one at offset 0.
    std::vector<Type> types = {{0, 0}};
    std::string footer;
    char version = '2';

    // Writes the low bytes of v, most significant first, the order zone files use. Negative
    // numbers arrive cast to unsigned and keep their two's complement form at either width: -1 in
    // 4 bytes is ff ff ff ff.
    static void Put(std::string* out, uint64_t v, int bytes) {
        for (int i = bytes - 1; i >= 0; --i) out->push_back(char((v >> (8 * i)) & 0xff));
    }
    std::string Header(uint32_t times, uint32_t types, uint32_t chars) const {
        // The lengths are given explicitly because a version of '\0' and the 15 reserved bytes are
        // real content, which a plain C string would drop.
        std::string h = "TZif" + std::string(1, version) + std::string(15, '\0');
        // Six counts of 4 bytes follow the first 20 bytes, so the header is 44 bytes long with the
        // time count at 32, the type count at 36 and the name length at 40. The byte positions
        // below depend on this order.
        for (uint32_t count : {0u, 0u, 0u, times, types, chars}) Put(&h, count, 4);
        return h;
    }
    // The data block with times of `width` bytes.
    std::string Block(int width) const {
        std::string out = Header(uint32_t(transitions.size()), uint32_t(types.size()), 4);
        for (int64_t t : transitions) Put(&out, uint64_t(t), width);
        for (uint8_t i : typeIndex) out.push_back(char(i));
        // A type takes 6 bytes: the offset in 4, the daylight flag, and the position of its name,
        // always 0 here because the types share one name.
        for (const Type& t : types) {
            Put(&out, uint32_t(t.offset), 4);
            out.push_back(char(t.daylight));
            out.push_back('\0');
        }
        // Three letters and the closing zero byte make the 4 name bytes announced in the header.
        return out + std::string("ZZZ") + '\0';
    }
    std::string Bytes() const {
        // Version 1 is the 32-bit block alone, with neither a second header nor a footer, so the
        // footer field is ignored.
        if (version == '\0') return Block(4);
        std::string out = Header(0, 1, 1);
        Put(&out, 0, 4);  // the 32-bit block's one type, then its name's one byte
        Put(&out, 0, 2);
        out.push_back('\0');
        // The footer stands between two newlines. An empty footer still leaves both of them in the
        // file.
        return out + Block(8) + "\n" + footer + "\n";
    }
};

// Byte positions in ZoneFile's output, past the 32-bit block.
constexpr size_t kSecondHeader = 44 + 6 + 1;
constexpr size_t kSecondTimeCount = kSecondHeader + 32;
constexpr size_t kSecondTypeCount = kSecondHeader + 36;
// 51 bytes of first block and 44 of second header put the data at 95: 8 bytes for each transition
// time, then one index byte per transition, then the types.
constexpr size_t kSecondData = kSecondHeader + 44;

// The same arithmetic as CivilSeconds, under a name that marks the result as an instant and not a
// wall time.
int64_t Utc(int year, int month, int day, int hour, int minute = 0) {
    return CivilSeconds(year, month, day, hour, minute);
}

// The footer's rule forms, in files with no transitions; each change checked
// a second before and at its instant (glibc agrees on every one).
TEST(ZoneRules, FooterRuleFormsChangeAtTheirInstants) {
    struct Case {
        const char* name;
        const char* footer;
        int64_t change;
        int64_t before, after;
    };
    // Footer offsets count westward, so -3:30 means 12600 seconds east. The change time is wall
    // time before the change: J79 is 20 March, its hour 24 is midnight at +03:30, which is 20:30
    // UTC. In the all-year row, daylight ends on 31 December at 25:00 daylight time, the very
    // instant the next year's begins, so both sides read -4 hours.
    const std::vector<Case> cases = {
        {"Jn at hour 24", "<+0330>-3:30<+0430>,J79/24,J263/24", Utc(2026, 3, 20, 20, 30), 12600, 16200},
        {"Jn skips 29 February", "<+0330>-3:30<+0430>,J79/24,J263/24", Utc(2028, 3, 20, 20, 30), 12600, 16200},
        {"n counts 29 February", "<+02>-2<+03>,59/0,300/0", Utc(2028, 2, 28, 22), 2 * kHour, 3 * kHour},
        {"a negative time", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", Utc(2026, 3, 29, 1), -2 * kHour, -1 * kHour},
        {"back at midnight", "<-02>2<-01>,M3.5.0/-1,M10.5.0/0", Utc(2026, 10, 25, 1), -1 * kHour, -2 * kHour},
        {"hour 26", "<-03>3<-02>,M3.2.0/26,M11.1.0/25", Utc(2026, 3, 9, 5), -3 * kHour, -2 * kHour},
        {"negative daylight", "IST-1GMT0,M10.5.0,M3.5.0/1", Utc(2026, 10, 25, 1), 1 * kHour, 0},
        {"daylight without a rule", "XST5XDT", Utc(2026, 3, 8, 7), -5 * kHour, -4 * kHour},
        {"daylight all year", "EST5EDT,0/0,J365/25", Utc(2026, 1, 1, 5), -4 * kHour, -4 * kHour},
        {"no daylight", "<+0545>-5:45", Utc(2026, 7, 1, 0), 20700, 20700},
    };
    for (const Case& c : cases) {
        ZoneFile file;
        // With no transitions the footer decides for any instant, and the file's only type has
        // offset 0, so the nonzero offsets expected here can come from nowhere else.
        file.footer = c.footer;
        const std::optional<ZoneRules> zone = ZoneRules::Parse(file.Bytes());
        ASSERT_TRUE(zone) << c.name;
        EXPECT_EQ(zone->OffsetAt(c.change - 1), c.before) << c.name;
        EXPECT_EQ(zone->OffsetAt(c.change), c.after) << c.name;
    }
}

// Transitions first, then the footer after the last one.
TEST(ZoneRules, TransitionsThenTheFooter) {
    ZoneFile file;
    file.version = '4';
    // No transition refers to the first type. Its odd offset of 100 seconds can therefore show up
    // only through the rule for times before the first transition.
    file.types = {{100, 0}, {2 * kHour, 0}, {3 * kHour, 1}};
    file.transitions = {Utc(2000, 1, 1, 0), Utc(2000, 6, 1, 0)};
    file.typeIndex = {1, 2};
    file.footer = "<+02>-2<+03>,M3.5.0,M10.5.0/3";
    const std::optional<ZoneRules> zone = ZoneRules::Parse(file.Bytes());
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->OffsetAt(Utc(1999, 12, 31, 23)), 100);  // the first type, before any transition
    EXPECT_EQ(zone->OffsetAt(Utc(2000, 3, 1, 0)), 2 * kHour);
    EXPECT_EQ(zone->OffsetAt(Utc(2000, 7, 1, 0)), 3 * kHour);
    // The last transition leaves the zone at 3 hours, so an answer of 2 shows that the footer
    // takes over within the same year, not from the next January.
    EXPECT_EQ(zone->OffsetAt(Utc(2000, 12, 1, 0)), 2 * kHour);  // the footer's winter
    EXPECT_EQ(zone->OffsetAt(Utc(2001, 7, 1, 0)), 3 * kHour);
    // A wall time skipped at the footer's first change of 2001 (25 March).
    EXPECT_EQ(zone->InstantOf(CivilSeconds(2001, 3, 25, 2, 30)), Utc(2001, 3, 25, 0, 30));
}

// A version 1 file has 32-bit times and no footer: the last type stays.
TEST(ZoneRules, VersionOneKeepsTheLastType) {
    ZoneFile file;
    file.version = '\0';
    file.types = {{100, 0}, {2 * kHour, 0}, {3 * kHour, 1}};
    // The 1960 time is negative, so a reader that does not extend the sign of 32-bit times would
    // place it in the next century.
    file.transitions = {Utc(1960, 1, 1, 0), Utc(2000, 6, 1, 0)};
    file.typeIndex = {1, 2};
    const std::optional<ZoneRules> zone = ZoneRules::Parse(file.Bytes());
    ASSERT_TRUE(zone);
    EXPECT_EQ(zone->OffsetAt(Utc(1959, 12, 31, 23)), 100);
    EXPECT_EQ(zone->OffsetAt(Utc(1960, 1, 1, 0)), 2 * kHour);
    EXPECT_EQ(zone->OffsetAt(Utc(2100, 1, 1, 0)), 3 * kHour);
}

// A sound file: two transitions of central European time, then its rule.
ZoneFile SoundFile() {
    ZoneFile file;
    file.types = {{kHour, 0}, {2 * kHour, 1}};
    file.transitions = {Utc(2000, 3, 26, 1), Utc(2000, 10, 29, 1)};
    // The first transition enters summer time, the second returns to type 0, and the footer goes
    // on with the same pattern. The damage tests change one thing at a time in this file.
    file.typeIndex = {1, 0};
    file.footer = "CET-1CEST,M3.5.0,M10.5.0/3";
    return file;
}

// Every cut of a sound file, down to nothing, is refused: the footer's
// closing newline is the last byte a whole file has.
TEST(ZoneRules, EveryTruncationIsRefused) {
    const std::string bytes = SoundFile().Bytes();
    // The whole file must parse first, or the refusals below would prove nothing about the cuts.
    ASSERT_TRUE(ZoneRules::Parse(bytes));
    for (size_t size = 0; size < bytes.size(); ++size) EXPECT_FALSE(ZoneRules::Parse(bytes.substr(0, size))) << size;
}

class ZoneFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep test programs running side by side, and the
        // tests within one, out of each other's folders.
        folder_ =
            std::filesystem::temp_directory_path() / ("zone-rules-" + std::to_string(getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }
    std::string Folder() const { return folder_.string() + "/"; }
    void Write(const std::string& name, const std::string& bytes) const {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a test loads the file. Binary mode keeps the bytes exact.
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }

    std::filesystem::path folder_;
};

// Overwrites 4 bytes in place in the same byte order as Put. The string must already reach to at +
// 4; nothing is appended.
void SetU32(std::string* bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*bytes)[at + i] = char((v >> (8 * (3 - i))) & 0xff);
}

TEST_F(ZoneFolder, DamagedFilesGiveNoZone) {
    const ZoneFile sound = SoundFile();
    const std::string good = sound.Bytes();
    struct Case {
        const char* name;
        std::function<std::string()> bytes;
    };
    // The functions refer to good and sound, which outlive the calls below. Cuts are measured from
    // the end: footer length plus 2 removes the footer with both newlines, plus 1 keeps the
    // opening newline so that another text can follow it.
    const std::vector<Case> cases = {
        {"a wrong magic", [&] { return "TZjf" + good.substr(4); }},
        {"an unknown version", [&] { return good.substr(0, 4) + "x" + good.substr(5); }},
        {"cut in the header", [&] { return good.substr(0, 30); }},
        {"cut in the second header", [&] { return good.substr(0, kSecondHeader + 10); }},
        {"cut in the data", [&] { return good.substr(0, kSecondData + 12); }},
        {"no footer", [&] { return good.substr(0, good.size() - sound.footer.size() - 2); }},
        {"an unclosed footer", [&] { return good.substr(0, good.size() - 1); }},
        {"a footer that is no rule", [&] { return good.substr(0, good.size() - sound.footer.size() - 1) + "CET\n"; }},
        {"a time count beyond the data",
         [&] {
             std::string b = good;
             // At 8 bytes a time this count asks for about 17 GB, a size that no longer fits in 32
             // bits. The comparison with the real length has to survive that.
             SetU32(&b, kSecondTimeCount, 0x7fffffff);
             return b;
         }},
        {"no types",
         [&] {
             std::string b = good;
             SetU32(&b, kSecondTypeCount, 0);
             return b;
         }},
        {"a type index out of range",
         [&] {
             std::string b = good;
             // Two transition times fill 16 bytes, so this is the first type index. The file has
             // types 0 and 1, which makes 2 the smallest wrong value.
             b[kSecondData + 16] = 2;
             return b;
         }},
        {"transitions out of order",
         [&] {
             ZoneFile f = sound;
             std::swap(f.transitions[0], f.transitions[1]);
             return f.Bytes();
         }},
        {"an offset beyond a day",
         [&] {
             ZoneFile f = sound;
             // 108000 seconds fit the 4-byte field easily, so only a check of the range can refuse
             // them.
             f.types[0].offset = 30 * int32_t(kHour);
             return f.Bytes();
         }},
        {"larger than any zone file", [&] { return good + std::string(size_t(2) << 20, '\n'); }},
    };
    Write("Good", good);
    // The unharmed file loads from the same folder, so the refusals that follow are due to the
    // damage and not to the folder or the way of writing.
    ASSERT_TRUE(LoadZone(Folder(), "Good"));
    for (size_t i = 0; i < cases.size(); ++i) {
        // Loaded zones are kept by name, so each case gets its own name and no earlier answer can
        // stand in for it.
        const std::string name = "Bad" + std::to_string(i);
        Write(name, cases[i].bytes());
        EXPECT_FALSE(LoadZone(Folder(), name)) << cases[i].name;
    }
    // On Linux a folder can be opened for reading and fails only at the read, so a successful open
    // is not enough.
    std::filesystem::create_directories(folder_ / "Folder");
    EXPECT_FALSE(LoadZone(Folder(), "Folder")) << "a folder";
    EXPECT_FALSE(LoadZone(Folder(), "Missing")) << "a missing file";
    // The path leads back to the Good file written above, which exists and loads under its plain
    // name. The refusal can therefore come only from the name.
    EXPECT_FALSE(LoadZone(Folder(), "../" + folder_.filename().string() + "/Good")) << "a name leaving the folder";
}

TEST_F(ZoneFolder, ZonesAreKeptPerFolderAndName) {
    ZoneFile tokyo;
    tokyo.types = {{9 * int32_t(kHour), 0}};
    tokyo.footer = "JST-9";
    Write("Here", tokyo.Bytes());
    const std::shared_ptr<const ZoneRules> first = LoadZone(Folder(), "Here");
    ASSERT_TRUE(first);
    // Comparing shared pointers compares addresses: the second load must return the same object,
    // not an equal copy.
    EXPECT_EQ(LoadZone(Folder(), "Here"), first);
    EXPECT_EQ(first->OffsetAt(0), 9 * kHour);
    ASSERT_TRUE(LoadZone(kSystemZones, "UTC"));
    EXPECT_EQ(LoadZone(kSystemZones, "UTC")->OffsetAt(0), 0);
}

// Every write to the environment in this program is counted on its way to
// the C library.
std::atomic<int> g_environmentWrites{0};

template <typename F>
F Next(const char* name) {
    // RTLD_NEXT searches the libraries after this program, which finds the C library's function. A
    // plain lookup by name could find the replacement below and call itself without end. F must
    // match the function's real signature, since the cast checks nothing.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Defined outside the unnamed namespace and with C linkage, so that the program's calls bind to
// this symbol. The real function is looked up once, on the first call, and the count rises even if
// that function then fails.
extern "C" int setenv(const char* name, const char* value, int overwrite) {
    ++g_environmentWrites;
    static const auto next = Next<int (*)(const char*, const char*, int)>("setenv");
    return next(name, value, overwrite);
}

extern "C" int unsetenv(const char* name) {
    ++g_environmentWrites;
    static const auto next = Next<int (*)(const char*)>("unsetenv");
    return next(name);
}

// The pointer is passed on as it came, because putenv makes the caller's own string part of the
// environment.
extern "C" int putenv(char* text) {
    ++g_environmentWrites;
    static const auto next = Next<int (*)(char*)>("putenv");
    return next(text);
}

namespace {

// The calendar reader's zone conversion writes nothing to the environment
// (other threads read it meanwhile) and lands on the instant of the zone's
// rules, skipped wall times included.
TEST(ZonedToLocal, LeavesTheEnvironmentAloneAndUsesTheZonesRules) {
    // Only the difference matters, since writes made before this test are counted too.
    const int writesBefore = g_environmentWrites;
    struct Case {
        Wall wall;
        int64_t instant;
    };
    const std::vector<Case> cases = {
        {{2026, 7, 15, 9, 0}, 1784098800},
        {{2026, 3, 29, 2, 30}, Utc(2026, 3, 29, 1, 30)},
    };
    for (const Case& c : cases) {
        double date = 0;
        // The expected minute lies between 0 and 1439, so -1 cannot pass if the conversion leaves
        // it unset.
        int minute = -1;
        ASSERT_TRUE(tovarin::sync::ZonedToLocal("Europe/Berlin", c.wall.year, c.wall.month, c.wall.day, c.wall.hour,
                                                c.wall.minute, &date, &minute));
        const std::time_t instant = std::time_t(c.instant);
        std::tm local{};
        localtime_r(&instant, &local);
        // ZonedToLocal answers in the process's own zone, so the expected minute is derived
        // through localtime_r and the test holds wherever it runs. In a process at UTC the two
        // cases give 420 and 90.
        EXPECT_EQ(minute, local.tm_hour * 60 + local.tm_min) << c.wall.hour;
    }
    EXPECT_EQ(g_environmentWrites, writesBefore);
}

}  // namespace
