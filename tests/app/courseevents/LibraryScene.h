// What the course library's tests share inside a harness run: the posts the
// application sends (recorded as they leave), course files as the library
// stores them, the library list reply, and reads of the table's shown rows
// and of the preview's rows.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/values/String.h"
#include "tests/app/core/scripts/ScriptCalls.h"
#include "tests/app/courseeditor/EditorScene.h"

namespace librarytest {

using namespace editortest;
using nlohmann::json;

constexpr int kCoursePreview = 19, kDataViewer = 22, kStatement = 73;
constexpr const char* kSeparator = "KfAwJf[ZGGC_QNFR]";

struct Post {
    std::string url, body;
};

// While alive, every http_post_string the application makes is kept (and
// still sent).
class PostRecorder {
public:
    PostRecorder() {
        Original() = apptest::BuiltinRoutine("http_post_string");
        Posts().clear();
        Function_Replace("http_post_string", Record);
    }
    ~PostRecorder() { Function_Replace("http_post_string", Original()); }
    PostRecorder(const PostRecorder&) = delete;
    PostRecorder& operator=(const PostRecorder&) = delete;

    const std::vector<Post>& All() const { return Posts(); }
    // The bodies of the posts to a path containing `path`, in order.
    std::vector<std::string> Bodies(const std::string& path) const {
        std::vector<std::string> bodies;
        for (const Post& p : Posts())
            if (p.url.find(path) != std::string::npos) bodies.push_back(p.body);
        return bodies;
    }
    void Clear() { Posts().clear(); }

private:
    static BuiltinFn& Original() {
        static BuiltinFn original = nullptr;
        return original;
    }
    static std::vector<Post>& Posts() {
        static std::vector<Post> posts;
        return posts;
    }
    static void Record(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
        if (argc >= 2 && KIND_OF(&args[0]) == KIND_STRING && KIND_OF(&args[1]) == KIND_STRING)
            Posts().push_back({RValueStringText(&args[0]), RValueStringText(&args[1])});
        Original()(result, self, other, argc, args);
    }
};

// A stored course row of 14 values with the tasks as a list text.
inline json StoredRow(const std::string& name, const std::string& description, const json& minutes, double due,
                      const json& mark, const std::string& tasks) {
    return json::array({name, description, minutes, due, mark, "", -1, 0, "", -1, tasks, 0, 0, 0});
}

// A course file's text: "content" with the rows under "0", "1", ... and
// "settings" whose "main" starts with the (escaped) name and description.
inline std::string CourseFile(const std::string& name, const std::string& description, const std::vector<json>& rows) {
    json content = json::object();
    for (size_t i = 0; i < rows.size(); ++i) content[std::to_string(i)] = rows[i];
    return json{{"content", content},
                {"settings", {{"main", json::array({name, description, 46000, 46030, "automatic", "1111100"})}}}}
        .dump();
}

// A library list reply's JSON: one object per course.
struct Listed {
    std::string name;
    json downloads;
    std::string user, id, description;
};
inline std::string LibraryList(const std::vector<Listed>& courses) {
    json list = json::array();
    for (const Listed& c : courses)
        list.push_back({{"course_name", c.name},
                        {"downloads", c.downloads},
                        {"user", c.user},
                        {"course_id", c.id},
                        {"course_description", c.description}});
    return json{{"courses", list}}.dump();
}

// Column c of the table's shown rows, as text.
inline std::vector<std::string> Shown(const ZVRValue& table, int column) {
    std::vector<std::string> cells;
    const ZVRValue grid = Field(table, "ds_grid_displayed");
    for (int r = 0; r < int(Number(Builtin("ds_grid_height", {grid}))); ++r) {
        const ZVRValue v = Builtin("ds_grid_get", {grid, Num(column), Num(r)});
        cells.push_back(KIND_OF(&v) == KIND_STRING ? TextOf(v) : TextOf(Builtin("string", {v})));
    }
    return cells;
}

// The names of the preview's rows.
inline std::vector<std::string> PreviewNames(const ZVRValue& preview) {
    std::vector<std::string> names;
    const ZVRValue list = Field(preview, "list");
    for (int i = 0; i < Length(list); ++i) names.push_back(TextOf(Element(Element(list, i), 0)));
    return names;
}

}  // namespace librarytest
