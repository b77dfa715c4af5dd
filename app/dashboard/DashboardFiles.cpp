// A student's course files and their known colours.
#include "app/dashboard/DashboardFiles.h"

#include "app/core/Calls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace tovarin::dashboard {

namespace {

// Course files are gathered by walking a folder's names to the end, and colours are found by a
// linear scan comparing paths as exact, case-sensitive text.
constexpr int kFileAttribute = 0;
constexpr char kCourseEnding[] = ".course";

bool IsCourseFile(const std::string& name) {
    const std::string ending(kCourseEnding);
    // The length test must come first: for a name under 7 characters the unsigned subtraction
    // would wrap and compare would throw. "a.course" (8) compares from index 1.
    return name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0;
}

}  // namespace

std::vector<std::string> CourseFiles(CInstance* self, const std::string& folder) {
    std::vector<std::string> files;
    // The next-name call gets no folder or handle, so it relies on the search begun here; an empty
    // name ends it.
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, self, {Text(folder), Num(kFileAttribute)}));
         !name.empty(); name = TextOf(RunScript(ktl_Script_sc_file_find_next, self)))
        if (IsCourseFile(name)) files.push_back(folder + name);
    return files;
}

ZVRValue KnownPathColour(const ZVRValue& knownColors, const std::string& path, const ZVRValue& fallback) {
    for (int r = 0; r < Length(knownColors); ++r) {
        const ZVRValue pair = Element(knownColors, r);
        if (TextOf(Element(pair, 0)) == path) return Element(pair, 1);
    }
    return fallback;
}

}  // namespace tovarin::dashboard
