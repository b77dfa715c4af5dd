// One run of the course merge over three arbitrary texts. The merge is
// reached through its public functions only, as the service calls it, so
// the target holds however the service comes to its base.
#include "tools/fuzz/course_merge/FuzzCourseMerge.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "server/CourseMerge.h"

namespace {

using namespace tovarin::server;

constexpr std::string_view kStamp = "sync_time";

[[noreturn]] void Fail() { __builtin_trap(); }
void Require(bool holds) {
    if (!holds) Fail();
}

// The merged document as the service stores it, read back: the same document.
void CheckStorable(const CourseJson& merged) {
    Require(merged.is_object());
    const std::string text = courseText(merged);
    const auto again = parseCourse(text);
    Require(again.has_value());
    Require(courseDistance(*again, merged) == 0);
}

// The stored copy's stamp stays, wherever the rest comes from.
void CheckStamp(const CourseJson& merged, const CourseJson& stored) {
    const auto kept = stored.find(kStamp);
    const auto now = merged.find(kStamp);
    Require((kept == stored.end()) == (now == merged.end()));
    if (kept != stored.end()) Require(*kept == *now);
}

}  // namespace

int FuzzCourseMergeOnce(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const Side writer = (data[0] & 1) ? Side::Teacher : Side::Student;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::array<std::string_view, 3> texts{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < texts.size() && at <= rest.size(); ++i) {
        const std::size_t end = i + 1 < texts.size() ? std::min(rest.find('\0', at), rest.size()) : rest.size();
        texts[i] = rest.substr(at, end - at);
        at = end + 1;
    }
    const auto base = parseCourse(texts[0]);
    const auto upload = parseCourse(texts[1]);
    const auto stored = parseCourse(texts[2]);
    if (!base || !upload || !stored) return 0;

    const CourseJson merged = mergeCourse(*base, *upload, *stored, writer);
    CheckStorable(merged);
    CheckStamp(merged, *stored);
    // The base closest to the upload, among the three, is one of them.
    const auto closest = closestBase(*upload, {*base, *stored});
    Require(closest.has_value() && *closest < 2);

    for (const Side side : {Side::Student, Side::Teacher}) {
        // A writer that changed nothing leaves the stored copy as it was.
        const CourseJson unchanged = mergeCourse(*base, *base, *stored, side);
        Require(courseDistance(unchanged, *stored) == 0);
        CheckStamp(unchanged, *stored);
        // Nobody wrote since the base: the upload is taken whole.
        const CourseJson taken = mergeCourse(*base, *upload, *base, side);
        Require(courseDistance(taken, *upload) == 0);
    }
    return 1;
}
