// An independent check of the calendar reader: a few hundred calendar files
// written in the styles other programs export them (make_exported_calendars.py
// beside this file: Windows zone names with and without their definitions,
// custom and older programs' ids, listed dates, holiday calendars, floating
// and UTC times, lengths in every form), read on a machine in UTC and one in
// Berlin, weekly series laid out over their weeks. Every event must show at the day and minute that Python's own zone
// library computes for it; nothing of the reader is used to compute them.
// By hand, TOVARIN_ICAL_EXPORTS_ARGS="--files 3000 --seed 7" writes another set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/core/LocalDate.h"
#include "app/sync/IcalReader.h"
#include "app/sync/ZoneRules.h"
#include "tests/support/core/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMismatchesShown = 20;

// "YYYY-MM-DD HH:MM" of a day number and minute; "-" for an absent one.
std::string Shown(double day, int minute) {
    if (day == 0) return "-";
    const tovarin::core::LocalDate d = tovarin::core::LocalDateOf(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, minute / 60, minute % 60);
    return text;
}

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Folder {
public:
    Folder() : path_(fs::temp_directory_path() / ("tovarin-exported-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

TEST(IcalExportedFiles, EveryEventShowsAtItsIndependentlyComputedTime) {
    Folder folder;
    const char* more = std::getenv("TOVARIN_ICAL_EXPORTS_ARGS");
    const std::string command = std::string("python3 '") + TOVARIN_ICAL_EXPORTS_SCRIPT + "' '" +
                                folder.path().string() + "' " + (more ? more : "");
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    // (file, machine zone) -> the lines "title start end" in file order.
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> expected;
    std::ifstream table(folder.path() / "expected.tsv");
    std::string line;
    while (std::getline(table, line)) {
        const size_t file = line.find('\t'), machine = line.find('\t', file + 1);
        ASSERT_NE(machine, std::string::npos) << line;
        expected[{line.substr(0, file), line.substr(file + 1, machine - file - 1)}].push_back(line.substr(machine + 1));
    }
    ASSERT_FALSE(expected.empty());

    size_t events = 0, mismatches = 0;
    std::vector<std::string> shown;
    for (const auto& [key, wanted] : expected) {
        const auto& [file, machine] = key;
        std::vector<std::string> got;
        {
            const test_env::Scoped zone("TZ", machine);
            tzset();
            tovarin::sync::IcalVisitor visitor;
            visitor.event = [&](const tovarin::sync::IcalEvent& e) {
                got.push_back(e.summary + "\t" + Shown(e.startDate, e.startMinute) + "\t" +
                              Shown(e.endDate, e.endMinute));
            };
            visitor.badValue = [&](const std::string& bad, size_t) { got.push_back("a value refused: " + bad); };
            // Every year the script writes events in, series included.
            visitor.span = tovarin::sync::IcalSpan{tovarin::sync::CivilSeconds(1990, 1, 1, 0, 0),
                                                   tovarin::sync::CivilSeconds(2040, 1, 1, 0, 0)};
            tovarin::sync::ReadIcal(ReadAll(folder.path() / file), visitor);
        }
        // A series' occurrences come after the file's single events.
        std::sort(got.begin(), got.end());
        std::vector<std::string> want = wanted;
        std::sort(want.begin(), want.end());
        tzset();
        events += want.size();
        for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
            const std::string w = i < want.size() ? want[i] : "(no such event)";
            const std::string g = i < got.size() ? got[i] : "(no such event)";
            if (w == g) continue;
            ++mismatches;
            if (shown.size() < kMismatchesShown)
                shown.push_back(file + " on " + machine + ": want " + w + ", got " + g);
        }
    }
    for (const std::string& s : shown) ADD_FAILURE() << s;
    EXPECT_EQ(mismatches, 0u) << "of " << events << " events in " << expected.size() / 2 << " files";
    std::printf("compared %zu events of %zu files on two machine zones: %zu off\n", events / 2, expected.size() / 2,
                mismatches);
}

}  // namespace
