// The bases of the course files (SyncBases.h): one file per course file
// under "sync_bases/", written whole or not at all.
#include "app/sync/SyncBases.h"

#include "app/core/Calls.h"
#include "app/storage/AccountFileKit.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/Uploads.h"

using namespace tovarin::rt;

namespace {

constexpr std::string_view kCourseEnding = ".course";

std::string Slash() {
    const std::string slash = TextOf(Global("slash"_held));
    return slash.empty() ? "/" : slash;
}

std::string BasePath(const std::string& localPath) {
    return std::string(tovarin::sync::kBasesFolder) + Slash() + localPath;
}

}  // namespace

namespace tovarin::sync {

bool KeepsBase(std::string_view localPath) {
    return localPath.size() > kCourseEnding.size() &&
           localPath.substr(localPath.size() - kCourseEnding.size()) == kCourseEnding;
}

void RememberBase(const std::string& localPath, const std::string& text) {
    if (!KeepsBase(localPath)) return;
    const std::string slash = Slash();
    const std::string path = BasePath(localPath);
    // The folders on the way: the bases' own, then the account's in it.
    for (size_t at = path.find(slash); at != std::string::npos; at = path.find(slash, at + slash.size()))
        Call(g_Func_directory_create, {Text(path.substr(0, at))});
    tovarin::storage::StoreText(path, text);
}

bool ReadBase(const std::string& localPath, std::string* text) {
    if (!KeepsBase(localPath)) return false;
    const std::string path = BasePath(localPath);
    if (!Truthy(Call(g_Func_file_exists, {Text(path)}))) return false;
    return ReadWholeFile(path, text);
}

double StampOfText(const std::string& text) {
    const ZVRValue map = Call(g_Func_json_decode, {Text(text)});
    if (Number(map, -1) < 0) return 0;
    double stamp = 0;
    // A "sync_time" of another shape is no stamp: a number there would name
    // some unrelated list.
    const ZVRValue list = tovarin::storage::MemberIsList(map, "sync_time")
                              ? Call(g_Func_ds_map_find_value, {map, Text("sync_time")})
                              : ZVRValue{};
    if (KIND_OF(&list) != KIND_UNDEFINED) {
        const ZVRValue first = Call(g_Func_ds_list_find_value, {list, Num(0)});
        if (!NumberOf(first, &stamp) || stamp != stamp) stamp = 0;
    }
    Call(g_Func_ds_map_destroy, {map});
    return stamp;
}

bool SameButStamp(const std::string& a, const std::string& b) {
    // Both read and written again by one encoder, without their stamps: two
    // writers' texts of one document need not agree byte for byte.
    const auto unstamped = [](const std::string& text, std::string* out) {
        const ZVRValue map = Call(g_Func_json_decode, {Text(text)});
        if (Number(map, -1) < 0) return false;
        const bool object = !Truthy(Call(g_Func_ds_map_exists, {map, Text("default")}));
        Call(g_Func_ds_map_delete, {map, Text("sync_time")});
        *out = TextOf(Call(g_Func_json_encode, {map}));
        Call(g_Func_ds_map_destroy, {map});
        return object;
    };
    std::string left, right;
    return unstamped(a, &left) && unstamped(b, &right) && left == right;
}

}  // namespace tovarin::sync
