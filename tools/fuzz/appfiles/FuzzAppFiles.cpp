// One run of Tovarin's stored-file readers over arbitrary bytes, inside the
// running application: the bytes become the file, the application's own
// scripts read it, and what they made is put away before the next input.
#include "tools/fuzz/appfiles/FuzzAppFiles.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "runtime/core/code/Exception.h"
#include "runtime/data/LoadSave.h"

using namespace tovarin::rt;

namespace {

constexpr const char* kAccount = "ann@x.org";
constexpr const char* kCourseId = "fuzz";
constexpr int kDsList = 2;  // ds_exists kind of a list
constexpr int kSearchFiles = 0, kSearchFolders = 16;

enum class Reader { kIndex, kAccount, kPreferences, kCourse, kCalendar, kState, kView, kCount };

struct Named {
    std::string_view name;
    Reader reader;
};
constexpr Named kReaders[] = {{"list_of_files.txt", Reader::kIndex},
                              {"account.info", Reader::kAccount},
                              {"preferences.info", Reader::kPreferences},
                              {"course", Reader::kCourse},
                              {"calendar.events", Reader::kCalendar},
                              {"state.info", Reader::kState},
                              {"view.info", Reader::kView}};

std::string InAccount(const std::string& file) { return std::string(kAccount) + "/" + file; }

void Write(const std::string& path, std::string_view bytes) {
    if (!LoadSave::WriteFile(path, bytes.data(), bytes.size())) __builtin_trap();
}

// Row 0 of `accounts`, the account whose folder the readers look in.
void SignIn() {
    SetGlobal("accounts", Array({Array({ZVRValue::Bool(false), Text("Ann"), ZVRValue::Bool(false), Text(kAccount),
                                        Text("pw"), ZVRValue::Bool(false)})}));
}

// The index as it is before each input: the account's files the readers
// scan for.
void ResetIndex() {
    tovarin::storage::SetIndex({"list_of_files.txt", InAccount("account.info"), InAccount("preferences.info"),
                                InAccount(std::string(kCourseId) + ".course"), InAccount("calendar.events")});
}

// Walks one search of the index to its end, as the application does.
int Search(const std::string& prefix, int attribute) {
    int found = 0;
    const int bound = Length(Global("list_of_files")) + 1;
    for (std::string name = TextOf(RunScript(ktl_Script_sc_file_find_first, nullptr, {Text(prefix), Num(attribute)}));
         !name.empty() && found <= bound; name = TextOf(RunScript(ktl_Script_sc_file_find_next, nullptr)))
        ++found;
    if (found > bound) __builtin_trap();  // a search never ends
    return found;
}

int ReadIndex(std::string_view bytes) {
    Write(tovarin::storage::kIndexFile, bytes);
    RunScript(ktl_Script_sc_get_list_of_files, nullptr);
    int kept = Length(Global("list_of_files"));
    kept += Search("", kSearchFiles) + Search("", kSearchFolders) + Search(InAccount(""), kSearchFiles);
    RunScript(ktl_Script_sc_directory_exists, nullptr, {Text(kAccount)});
    // The account scan reads the account file of every folder the index names.
    RunScript(ktl_Script_sc_load_accounts_from_file, nullptr);
    kept += Length(Global("accounts"));
    return kept;
}

int ReadAccount(std::string_view bytes) {
    Write(InAccount("account.info"), bytes);
    RunScript(ktl_Script_sc_load_accounts_from_file, nullptr);
    return Length(Global("accounts"));
}

int ReadPreferences(std::string_view bytes) {
    Write(InAccount("preferences.info"), bytes);
    RunScript(ktl_Script_sc_load_preferences, nullptr);
    return 1;
}

int DestroyCourses() {
    const int made = int(Number(Call(g_Func_instance_number, {Num(kObjectCourse)})));
    Call(g_Func_instance_destroy, {Num(kObjectCourse)});
    return made;
}

int ReadCourse(std::string_view bytes) {
    const std::string path = InAccount(std::string(kCourseId) + ".course");
    Write(path, bytes);
    const ZVRValue ids = Call(g_Func_ds_list_create, {});
    Call(g_Func_ds_list_add, {ids, Text(kCourseId)});
    RunScript(ktl_Script_sc_load_courses, nullptr, {ids});
    if (Truthy(Call(g_Func_ds_exists, {ids, Num(kDsList)}))) Call(g_Func_ds_list_destroy, {ids});
    int kept = DestroyCourses();
    RunScript(ktl_Script_sc_load_course_for_dashboard, nullptr, {Text(path)});
    kept += DestroyCourses();
    return kept;
}

// The account data holder the calendar reader fills; made once, with no
// calendar file in the folder, so its own load reads nothing of the input.
CInstance* Holder() {
    if (CInstance* holder = FirstInstance(kObjectPersistentEvents)) return holder;
    for (const char* file : {"calendar.events", "teacher_calendar.events"}) LoadSave::RemoveSaveFile(InAccount(file));
    Call(g_Func_instance_create_layer, {Num(0), Num(0), Text("la_9"), Num(kObjectPersistentEvents)});
    return FirstInstance(kObjectPersistentEvents);
}

int ReadCalendars(std::string_view bytes) {
    CInstance* holder = Holder();
    if (!holder) __builtin_trap();
    Set(holder, "calendar_event", Array({}));
    // The account's own file and a teacher's copy are read alike.
    Write(InAccount("calendar.events"), bytes);
    Write(InAccount("teacher_calendar.events"), bytes);
    RunScript(ktl_Script_sc_load_calendars, nullptr);
    const int kept = Length(InstanceVariable(Me(holder), "calendar_event"));
    Set(holder, "calendar_event", Array({}));
    return kept;
}

int ReadState(std::string_view bytes) {
    // With nothing indexed an update makes no backup archive: the reader,
    // not the zip writer, is what is fed here.
    tovarin::storage::SetIndex({});
    Write("state.info", bytes);
    RunScript(ktl_Script_sc_load_state, nullptr);
    return 1;
}

int ReadView(std::string_view bytes) {
    Write(InAccount("view.info"), bytes);
    CInstance* controller = FirstInstance(kObjectPersistent);
    RunScript(ktl_Script_sc_load_view, controller);
    return 1;
}

int Read(Reader reader, std::string_view bytes) {
    switch (reader) {
        case Reader::kIndex:
            return ReadIndex(bytes);
        case Reader::kAccount:
            return ReadAccount(bytes);
        case Reader::kPreferences:
            return ReadPreferences(bytes);
        case Reader::kCourse:
            return ReadCourse(bytes);
        case Reader::kCalendar:
            return ReadCalendars(bytes);
        case Reader::kView:
            return ReadView(bytes);
        case Reader::kState:
        case Reader::kCount:
            break;
    }
    return ReadState(bytes);
}

}  // namespace

int FuzzAppFilesOnce(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 16)) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t eol = input.find('\n');
    Reader reader = Reader(data[0] % uint8_t(Reader::kCount));
    std::string_view bytes = input;
    for (const Named& named : kReaders)
        if (eol != std::string_view::npos && input.substr(0, eol) == named.name) {
            reader = named.reader;
            bytes = input.substr(eol + 1);
        }
    SignIn();
    ResetIndex();
    int kept = 0;
    try {
        kept = Read(reader, bytes);
    } catch (const ZVKTLException& e) {
        // A damaged file is reported through sc_corrupt, never by an error.
        std::fprintf(stderr, "A stored-file reader raised: %s\n%s\n", e.what(), e.longMessage().c_str());
        __builtin_trap();
    }
    SignIn();
    ResetIndex();
    return kept;
}
