// The asynchronous zip built-ins as scripts call them: "zip_unzip_async" and
// "zip_create"/"zip_add_file"/"zip_save" run on real worker and main-thread
// jobs and the frame's asynchronous pass, and each started operation ends
// with exactly one Save-Load event holding "id" and "status".
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "runtime/builtins/data/ZipFunctions.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/memory/JobManager.h"
#include "runtime/core/support/MainThread.h"
#include "runtime/core/values/String.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/platform/async/BufferAsync.h"
#include "runtime/platform/async/ZipFile.h"
#include "runtime/platform/async/ZipUnzipAsync.h"
#include "runtime/platform/http/HttpRequest.h"
#include "tests/support/AsyncPass.h"
#include "tests/support/ZipListing.h"
#include "tests/support/builtins/BuiltinFileArea.h"
#include "tests/support/core/MadeValues.h"

namespace fs = std::filesystem;

namespace {

RValue Obj(ZVObjectBase* o) { return madevalues::StructOf(o); }

struct Delivered {
    int event = 0;
    int keys = 0;
    double id = -99;
    double status = -99;
};
std::vector<Delivered> g_events;

int RecordEvent(HTTP_REQ_CONTEXT* r, void* payload, int* mapIndex) {
    const int event = PB_DSMap(r, payload, mapIndex);
    Delivered d;
    d.event = event;
    if (CDS_Map* map = GetDsMap(*mapIndex)) {
        d.keys = map->Size();
        if (RValue* v = map->Find("id")) d.id = v->val;
        if (RValue* v = map->Find("status")) d.status = v->val;
    }
    g_events.push_back(d);
    return event;
}

struct Entry {
    std::string name;
    std::string body;
    zip_uint32_t mode = 0;
};

void WriteZip(const std::string& path, const std::vector<Entry>& entries) {
    fs::create_directories(fs::path(path).parent_path());
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(z, nullptr);
    for (const Entry& e : entries) {
        zip_int64_t index = -1;
        if (!e.name.empty() && e.name.back() == '/') {
            index = zip_dir_add(z, e.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* s = zip_source_buffer(z, e.body.data(), e.body.size(), 0);
            index = zip_file_add(z, e.name.c_str(), s, ZIP_FL_ENC_RAW);
        }
        ASSERT_GE(index, 0) << e.name;
        if (e.mode)
            zip_file_set_external_attributes(z, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX, (S_IFREG | e.mode) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}

class ZipAsync : public BuiltinFileArea {
protected:
    void SetUp() override {
        BuiltinFileArea::SetUp();
        Buffer_InitMutexes();
        g_events.clear();
        m_previous = g_pJobMan;
        m_jobs.Init(4);
        g_pJobMan = &m_jobs;
        // Buffers other suites left behind are not this test's.
        m_buffersBefore = LiveBuffers();
    }
    void TearDown() override {
        for (ZVObjectBase* o : m_objects) ZVObjectBase::Free(o, false);
        m_jobs.Terminate();
        g_pJobMan = m_previous;
        Buffer_AsyncReset();
        Http_FreeAll();
        FreeAllBuffers();
        BuiltinFileArea::TearDown();
    }

    // The result, and the text of the error it raised.
    static RValue Call(BuiltinFn fn, std::vector<RValue> args, std::string* error = nullptr) {
        RValue result{};
        result.kind = KIND_UNDEFINED;
        try {
            fn(result, nullptr, nullptr, int(args.size()), args.data());
        } catch (const ZVKTLException& e) {
            if (error) *error = e.message();
        }
        for (RValue& v : args)
            if (KIND_OF(&v) != KIND_STRUCT) FREE_RValue(&v);
        return result;
    }
    static double Number(BuiltinFn fn, std::vector<RValue> args) { return Call(fn, std::move(args)).val; }
    static std::string ErrorOf(BuiltinFn fn, std::vector<RValue> args) {
        std::string error;
        RValue r = Call(fn, std::move(args), &error);
        if (KIND_OF(&r) != KIND_STRUCT) FREE_RValue(&r);
        return error;
    }
    ZVZipFile* Create(std::vector<RValue> args = {}) {
        RValue r = Call(F_ZipCreate, std::move(args));
        ZVZipFile* zip = ZipFile_FromValue(&r);
        if (zip) m_objects.push_back(zip);
        return zip;
    }

    // The frame's asynchronous pass as the runtime walks it, except that the
    // Save-Load maps are recorded: a record listed during the pass (an event
    // raised by a completion) is delivered in the same pass.
    static void Pass() { RunAsyncPass(RecordEvent); }

    // Frames: the asynchronous pass, then main-thread jobs, until `events`
    // Save-Load events came; then a few more frames, so a second event of
    // the same operation would be seen.
    void Frames(size_t events) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int after = 0;
        while (after < 20 && std::chrono::steady_clock::now() < give_up) {
            Pass();
            m_jobs.Process(100000);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (g_events.size() >= events) ++after;
        }
    }

    static int LiveBuffers() {
        int highest = 0, slots = 0;
        return CountBuffers(highest, slots);
    }
    std::string SavePath(const std::string& name) const { return LoadSave::_GetSaveFileName(name); }

    JobManager m_jobs;
    JobManager* m_previous = nullptr;
    int m_buffersBefore = 0;
    std::vector<ZVObjectBase*> m_objects;
};

// ---- zip_unzip_async ---------------------------------------------------------

TEST_F(ZipAsync, UnzipWritesTheEntriesInsideTheFolderAndPostsOneEvent) {
    WriteZip(SavePath("in.zip"), {{"a.txt", "alpha", 0640},
                                  {"x/b.txt", std::string(5000, 'b'), 0},
                                  {"dir/", "", 0},
                                  {"empty.txt", "", 0},
                                  {"../evil.txt", "evil", 0},
                                  {"a/..", "up", 0},
                                  {"..\\..\\x", "way up", 0}});
    const int id = int(Number(F_ZipUnzipAsync, {Str("in.zip"), Str("d")}));
    ASSERT_GE(id, 0);
    Frames(1);
    ASSERT_EQ(g_events.size(), 1u) << Output();
    EXPECT_EQ(g_events[0].event, 72);
    EXPECT_EQ(g_events[0].keys, 2);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 0);

    const std::string d = SavePath("d");
    EXPECT_EQ(Get(d + "/a.txt"), "alpha");
    EXPECT_EQ(Get(d + "/x/b.txt"), std::string(5000, 'b'));
    struct stat st {};
    ASSERT_EQ(stat((d + "/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // Nothing escaped the folder, and each refused name was reported.
    EXPECT_FALSE(fs::exists(fs::path(d).parent_path() / "evil.txt"));
    EXPECT_FALSE(fs::exists(fs::path(d).parent_path().parent_path() / "x"));
    EXPECT_FALSE(fs::exists(d + "/a"));
    for (const char* name : {"../evil.txt", "a/..", "..\\..\\x"})
        EXPECT_NE(Output().find("UNZIP: Suspicious zip entry file will be ignored: " + d + "/" + name + "\n"),
                  std::string::npos)
            << name;
    // Every buffer of the operation is gone.
    EXPECT_EQ(LiveBuffers(), m_buffersBefore);
}

TEST_F(ZipAsync, UnzipWithTheDataFileInTheHomeFolderLandsInTheSaveAreaOnce) {
    // The data file in a folder that holds the save area (a game in the home
    // folder, the save area below it in ~/.local/share): the folder must not
    // end up inside the save area a second time.
    MemoryManager::Free(g_pGameName);
    NameTheGame(m_root + "/game.ios");
    ASSERT_EQ(Save().rfind(m_root + "/", 0), 0u) << Save();
    WriteZip(Save() + "in.zip", {{"a.txt", "alpha", 0640}, {"x/b.txt", "beta", 0}});
    const int id = int(Number(F_ZipUnzipAsync, {Str("in.zip"), Str("dest")}));
    ASSERT_GE(id, 0);
    Frames(1);
    ASSERT_EQ(g_events.size(), 1u) << Output();
    EXPECT_EQ(g_events[0].status, 0) << Output();
    EXPECT_EQ(Get(Save() + "dest/a.txt"), "alpha");
    EXPECT_EQ(Get(Save() + "dest/x/b.txt"), "beta");
    struct stat st {};
    ASSERT_EQ(stat((Save() + "dest/a.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const std::string nested = Save() + Save().substr(m_root.size() + 1);
    EXPECT_FALSE(fs::exists(nested)) << nested;
}

TEST_F(ZipAsync, UnzipFailuresPostOneEventWithTheirIdAndMinusOne) {
    Put(Save() + "garbage.zip", "this is not an archive at all, just text");
    // A stored entry whose bytes were changed: only its checksum can tell.
    WriteZip(SavePath("damaged.zip"), {{"good.txt", "fine", 0}, {"s.txt", "stored body", 0}});
    {
        std::string bytes = Get(SavePath("damaged.zip"));
        const size_t at = bytes.find("stored body");
        ASSERT_NE(at, std::string::npos);
        bytes[at] = 'S';
        Put(SavePath("damaged.zip"), bytes);
    }
    struct Case {
        const char* archive;
        const char* line;
    };
    const Case cases[] = {
        {"missing.zip", "Couldn't load zip file: "},
        {"garbage.zip", "Unable to open "},
        {"damaged.zip", "UNZIP: Failed to read compressed file entry "},
    };
    for (const Case& c : cases) {
        g_events.clear();
        s_output().clear();
        const int id = int(Number(F_ZipUnzipAsync, {Str(c.archive), Str("out")}));
        ASSERT_GE(id, 0) << c.archive;
        Frames(1);
        ASSERT_EQ(g_events.size(), 1u) << c.archive;
        EXPECT_EQ(g_events[0].id, id) << c.archive;
        EXPECT_EQ(g_events[0].status, -1) << c.archive;
        EXPECT_EQ(g_events[0].keys, 2) << c.archive;
        EXPECT_NE(Output().find(c.line), std::string::npos) << c.archive << ": " << Output();
        EXPECT_EQ(LiveBuffers(), m_buffersBefore) << c.archive;
    }
    // The damaged entry was not written; the whole one was.
    EXPECT_FALSE(fs::exists(SavePath("out") + "/s.txt"));
    EXPECT_EQ(Get(SavePath("out") + "/good.txt"), "fine");
}

TEST_F(ZipAsync, UnzipOfOnlyFoldersSucceedsWithNothingWritten) {
    WriteZip(SavePath("dirs.zip"), {{"one/", "", 0}, {"two/", "", 0}});
    const int id = int(Number(F_ZipUnzipAsync, {Str("dirs.zip"), Str("d")}));
    Frames(1);
    ASSERT_EQ(g_events.size(), 1u) << Output();
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 0);
}

TEST_F(ZipAsync, UnzipIsRefusedInsideABufferGroup) {
    Buffer_AsyncGroupBegin("g");
    std::string error;
    Call(F_ZipUnzipAsync, {Str("in.zip"), Str("d")}, &error);
    EXPECT_EQ(error,
              "zip_unzip_async() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    Frames(0);
    EXPECT_TRUE(g_events.empty());
}

// ---- zip_create, zip_add_file, zip_save -----------------------------------------

TEST_F(ZipAsync, SaveWritesTheListedFilesInOrderAndPostsOneEvent) {
    Put(Save() + "a.txt", "first file");
    Put(Bundle() + "b.txt", std::string(3000, 'b'));
    Put(Save() + "empty.txt", "");
    ZVZipFile* zip = Create();
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip->m_kind, 28);
    EXPECT_EQ(Number(F_ZipAddFile, {Obj(zip), Str("x/a.txt"), Str("a.txt")}), 0);
    EXPECT_EQ(Number(F_ZipAddFile, {Obj(zip), Str("b.txt"), Str("b.txt"), Num(7)}), 0);
    EXPECT_EQ(Number(F_ZipAddFile, {Obj(zip), Str("e.txt"), Str("empty.txt")}), 0);
    const int id = int(Number(F_ZipSave, {Obj(zip), Str("out.zip")}));
    ASSERT_GE(id, 0);
    // While it runs the object takes nothing new.
    EXPECT_EQ(ErrorOf(F_ZipAddFile, {Obj(zip), Str("c.txt"), Str("c.txt")}),
              "zip_add_file() - can't add new file as specified zip file is currently being saved");
    EXPECT_EQ(ErrorOf(F_ZipSave, {Obj(zip), Str("out.zip")}),
              "zip_save() - can't trigger save as a save of the specified zip file is currently in progress");
    Frames(1);
    ASSERT_EQ(g_events.size(), 1u) << Output();
    EXPECT_EQ(g_events[0].event, 72);
    EXPECT_EQ(g_events[0].keys, 2);
    EXPECT_EQ(g_events[0].id, id);
    EXPECT_EQ(g_events[0].status, 0);
    const std::string out = SavePath("out.zip");
    EXPECT_EQ(ReadZipEntries(out), (std::vector<ZipEntry>{{"x/a.txt", ZIP_CM_DEFLATE, "first file"},
                                                          {"b.txt", ZIP_CM_DEFLATE, std::string(3000, 'b')},
                                                          {"e.txt", ZIP_CM_DEFLATE, ""}}));
    EXPECT_EQ(std::system(("unzip -tqq " + out + " >/dev/null 2>&1").c_str()), 0);
    // Every hold a step took was given back.
    std::vector<int> kept = {zip->m_archiveBuffer, zip->m_scratchBuffer};
    for (const ZVZipFile::Entry& e : zip->m_entries) kept.push_back(e.buffer);
    for (int slot : kept) {
        ASSERT_NE(GetIBuffer(slot), nullptr) << slot;
        EXPECT_EQ(GetIBuffer(slot)->m_RefCount, 0) << slot;
    }

    // A second save reads the sources again; afterwards the object is idle.
    Put(Save() + "a.txt", "changed");
    const int again = int(Number(F_ZipSave, {Obj(zip), Str("sub/again.zip")}));
    EXPECT_NE(again, id);
    Frames(2);
    ASSERT_EQ(g_events.size(), 2u);
    EXPECT_EQ(g_events[1].id, again);
    EXPECT_EQ(g_events[1].status, 0);
    EXPECT_EQ(ReadZipEntries(SavePath("sub/again.zip"))[0].body, "changed");
    EXPECT_EQ(Number(F_ZipAddFile, {Obj(zip), Str("c.txt"), Str("c.txt")}), 0);
    // What a save keeps (entry, archive and scratch buffers) goes with the object.
    ZVObjectBase::Free(zip, false);
    m_objects.clear();
    EXPECT_EQ(LiveBuffers(), m_buffersBefore);
}

TEST_F(ZipAsync, AFailedSaveWritesNoArchiveAndPostsMinusOne) {
    Put(Save() + "a.txt", "here");
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> entries;  // name in archive, source
        const char* line;
    };
    const Case cases[] = {
        {"missing source",
         {{"a.txt", "a.txt"}, {"gone.txt", "gone.txt"}},
         "Couldn't load file: gone.txt to add to zip: "},
        {"duplicate name", {{"same.txt", "a.txt"}, {"same.txt", "a.txt"}}, "Couldn't add file: same.txt to zip: "},
    };
    for (const Case& c : cases) {
        g_events.clear();
        s_output().clear();
        ZVZipFile* zip = Create();
        for (const auto& [name, source] : c.entries)
            ASSERT_EQ(Number(F_ZipAddFile, {Obj(zip), Str(name), Str(source)}), 0);
        const int id = int(Number(F_ZipSave, {Obj(zip), Str("failed.zip")}));
        ASSERT_GE(id, 0) << c.what;
        Frames(1);
        ASSERT_EQ(g_events.size(), 1u) << c.what;
        EXPECT_EQ(g_events[0].id, id) << c.what;
        EXPECT_EQ(g_events[0].status, -1) << c.what;
        EXPECT_FALSE(fs::exists(SavePath("failed.zip"))) << c.what;
        EXPECT_NE(Output().find(c.line), std::string::npos) << c.what << ": " << Output();
        EXPECT_FALSE(zip->m_saving.load()) << c.what;
    }
}

TEST_F(ZipAsync, SaveWithoutEntriesStartsNothing) {
    ZVZipFile* zip = Create();
    EXPECT_EQ(Number(F_ZipSave, {Obj(zip), Str("empty.zip")}), -1);
    Frames(0);
    EXPECT_TRUE(g_events.empty());
    EXPECT_FALSE(zip->m_saving.load());
    EXPECT_FALSE(fs::exists(SavePath("empty.zip")));
}

TEST_F(ZipAsync, CreateKeepsALevelFromZeroToNine) {
    struct Case {
        std::vector<double> args;
        int level;
        bool said;
    };
    const Case cases[] = {{{}, 0, false}, {{5}, 5, false}, {{12}, 0, true}, {{-1}, 0, true}};
    for (const Case& c : cases) {
        s_output().clear();
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        ZVZipFile* zip = Create(args);
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(zip->m_level, c.level);
        const std::string line =
            c.args.empty() ? ""
                           : "zip_create() - compression level must be between 0 and 9 but specified value was " +
                                 std::to_string(int(c.args[0])) + " - reverting to default\n";
        EXPECT_EQ(Output(), c.said ? line : "");
    }
}

TEST_F(ZipAsync, MisusedArgumentsRaiseTheirErrors) {
    ZVZipFile* zip = Create();
    EXPECT_EQ(ErrorOf(F_ZipAddFile, {Obj(zip), Str("a")}),
              "zip_add_file() - wrong number of arguments passed to function");
    EXPECT_EQ(ErrorOf(F_ZipAddFile, {Num(3), Str("a"), Str("b")}),
              "zip_add_file() - first argument should be zip file object");
    EXPECT_EQ(ErrorOf(F_ZipAddFile, {Obj(zip), Num(1), Str("b")}),
              "zip_add_file() - second argument should be path to destination location in zip file");
    EXPECT_EQ(ErrorOf(F_ZipAddFile, {Obj(zip), Str("a"), Num(1)}),
              "zip_add_file() - third argument should be path to source file");
    EXPECT_EQ(ErrorOf(F_ZipSave, {Obj(zip)}), "zip_save() - wrong number of arguments passed to function");
    EXPECT_EQ(ErrorOf(F_ZipSave, {Str("z"), Str("o.zip")}), "zip_save() - first argument should be zip file object");
    EXPECT_EQ(ErrorOf(F_ZipSave, {Obj(zip), Num(2)}), "zip_save() - second argument should be output path");
    Buffer_AsyncGroupBegin("g");
    EXPECT_EQ(ErrorOf(F_ZipSave, {Obj(zip), Str("o.zip")}),
              "zip_save() not supported within buffer_async_group_begin()/buffer_async_group_end() block");
    EXPECT_TRUE(zip->m_entries.empty());
}

}  // namespace

// ---- the end of the game -----------------------------------------------------

namespace {

// How far an operation has come when the game ends.
enum class Stage {
    kStarted,   // its loads are queued
    kLoaded,    // the loads are done: the worker's job and the main-thread job after it are queued
    kComposed,  // the worker has run
    kWriting,   // the main-thread job ran: the writes are queued
};
const Stage kStages[] = {Stage::kStarted, Stage::kLoaded, Stage::kComposed, Stage::kWriting};
const char* Name(Stage s) {
    const char* names[] = {"started", "loaded", "composed", "writing"};
    return names[int(s)];
}

}  // namespace

// A game that ends while a zip save runs stops the save wherever it is: the
// object is no longer a root, its buffers go, no event follows and no
// archive is written; the object can save again afterwards.
TEST_F(ZipAsync, AGameEndStopsARunningSaveAndLetsItsObjectGo) {
    Put(Save() + "a.txt", "first file");
    Put(Save() + "b.txt", std::string(20000, 'b'));
    GCObjectContainer* const previous = g_pGCObjectContainer;
    g_pGCObjectContainer = new GCObjectContainer();
    for (Stage stage : kStages) {
        g_events.clear();
        fs::remove(SavePath("out.zip"));
        ZVZipFile* zip = Create();
        ASSERT_EQ(Number(F_ZipAddFile, {Obj(zip), Str("a.txt"), Str("a.txt")}), 0);
        ASSERT_EQ(Number(F_ZipAddFile, {Obj(zip), Str("b.txt"), Str("b.txt")}), 0);
        ASSERT_GE(Number(F_ZipSave, {Obj(zip), Str("out.zip")}), 0);
        EXPECT_TRUE(g_pGCObjectContainer->Contains(zip));
        // The loads complete in the asynchronous pass (no event yet).
        if (stage >= Stage::kLoaded) Pass();
        if (stage >= Stage::kComposed) {
            ASSERT_GE(zip->m_workJob, 0) << Output();
            while (!m_jobs.HasJobFinished(zip->m_workJob)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (stage >= Stage::kWriting) m_jobs.Process(100000);

        ZipAsync_EndGame();
        EXPECT_FALSE(zip->m_saving.load()) << Name(stage);
        EXPECT_FALSE(g_pGCObjectContainer->Contains(zip)) << Name(stage);
        EXPECT_EQ(LiveBuffers(), m_buffersBefore) << Name(stage);
        Frames(0);
        EXPECT_TRUE(g_events.empty()) << Name(stage);
        EXPECT_FALSE(fs::exists(SavePath("out.zip"))) << Name(stage);

        const int again = int(Number(F_ZipSave, {Obj(zip), Str("out.zip")}));
        Frames(1);
        ASSERT_EQ(g_events.size(), 1u) << Name(stage);
        EXPECT_EQ(g_events[0].id, again) << Name(stage);
        EXPECT_EQ(g_events[0].status, 0) << Name(stage);
        EXPECT_EQ(ReadZipEntries(SavePath("out.zip")).size(), 2u) << Name(stage);
        EXPECT_FALSE(g_pGCObjectContainer->Contains(zip)) << Name(stage);
        // The buffers of the finished save go with the object.
        ZVObjectBase::Free(zip, false);
        m_objects.pop_back();
    }
    ZVObjectBase::Free(g_pGCObjectContainer, false);
    g_pGCObjectContainer = previous;
}

// An unzip under way when the game ends stops wherever it is: nothing more
// is written, its buffers go and no event follows.
TEST_F(ZipAsync, AGameEndStopsARunningUnzip) {
    WriteZip(SavePath("in.zip"), {{"a.txt", "alpha", 0}, {"x/b.txt", std::string(5000, 'b'), 0}});
    for (Stage stage : kStages) {
        g_events.clear();
        fs::remove_all(SavePath("d"));
        ASSERT_GE(Number(F_ZipUnzipAsync, {Str("in.zip"), Str("d")}), 0);
        if (stage >= Stage::kLoaded) Pass();
        // The worker's part is short: a moment lets it run.
        if (stage >= Stage::kComposed) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (stage >= Stage::kWriting) m_jobs.Process(100000);

        ZipAsync_EndGame();
        EXPECT_EQ(LiveBuffers(), m_buffersBefore) << Name(stage);
        Frames(0);
        EXPECT_TRUE(g_events.empty()) << Name(stage);
        EXPECT_FALSE(fs::exists(SavePath("d") + "/a.txt")) << Name(stage);
        EXPECT_FALSE(fs::exists(SavePath("d") + "/x/b.txt")) << Name(stage);
    }
    // The next unzip runs to its end as ever.
    g_events.clear();
    ASSERT_GE(Number(F_ZipUnzipAsync, {Str("in.zip"), Str("d")}), 0);
    Frames(1);
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0].status, 0);
    EXPECT_EQ(Get(SavePath("d") + "/a.txt"), "alpha");
    EXPECT_EQ(LiveBuffers(), m_buffersBefore);
}
