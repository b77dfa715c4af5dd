// Fixture of the texture load tests: the headless context, a throw-away save
// area and bundle, a job manager of our own whose workers run out between
// frames, and the load manager's states and events recorded.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "runtime/core/memory/JobManager.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/ProcessFlags.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/data/DataFileView.h"
#include "runtime/data/LoadSave.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureGroups.h"
#include "runtime/graphics/TextureLoadManager.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/opengl/GLTexture.h"
#include "runtime/platform/Platform.h"
#include "tests/runtime/graphics/images/ImageFixtures.h"
#include "tests/runtime/graphics/opengl/GLTest.h"
#include "tests/support/DataFileChunk.h"
#include "tests/support/GameFolder.h"
#include "tests/support/core/TestEnvironment.h"
#include "tools/gamedata/GameDataWriter.h"
#include "tools/gamedata/TextureGroupChunks.h"

// Nearly everything set up here is global: the job manager, the load manager, the texture hooks
// and the save sandbox. SetUp therefore keeps the previous values it needs and TearDown puts them
// back. A test builds its data with LoadStandardGroups, calls Frame as often as it needs, then
// reads the recorded traces and events.
class TextureLoadTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // GTEST_SKIP in the base SetUp leaves only that function, so the skip has to be asked for
        // here before anything global is replaced.
        if (IsSkipped()) return;
        m_root = MakeGameFolder("kestova-texload", &m_oldGameName);
        m_sandbox = LoadSave_SetSandboxSource(nullptr);

        // The old manager is remembered before the global is redirected, and m_jobs is initialised
        // before anything can reach it through g_pJobMan.
        m_previousJobs = g_pJobMan;
        m_jobs.Init(4);
        g_pJobMan = &m_jobs;
        GR_Texture_Init();
        TextureGroupInfo_Clear();
        EmbeddedImage_Clear();
        TextureLoadManager_Reset();
        TextureLoadManager::Init();
        // The recordings are statics that outlive a fixture. They are emptied before the hooks go
        // in, or a request id used again would append to an earlier test's trace.
        s_traces().clear();
        s_decodedPixels().clear();
        s_events().clear();
        TextureLoadManager_SetStateTrace(Trace);
        TextureLoadManager_SetEventSink(OnEvent);
        // Every request moves each frame, however slow the machine.
        TextureLoadManager_SetUploadBudget(0);
    }
    void TearDown() override {
        // m_previousJobs and m_sandbox start as null, so running the restores below without a
        // completed SetUp would write null over the globals.
        if (!s_context) return;
        // The workers have to be idle first: the lines below take away the requests, hooks and job
        // manager that a running job may still use.
        WaitForWorkers();
        TextureLoadManager_Reset();
        TextureLoadManager_SetStateTrace(nullptr);
        TextureLoadManager_SetEventSink(nullptr);
        TextureLoadManager_SetUploadBudget(4000);
        TextureLoadManager_SetSpriteFunctions({});
        Texture_SetLoader(nullptr);
        Texture_SetPlaceholderSource(nullptr);
        Texture_SetStatusHook(nullptr);
        TextureGroupInfo_Clear();
        TextureGroupInfo_SetOverlay({});
        EmbeddedImage_Clear();
        GR_Texture_End();
        // The workers end before the global moves back, and before m_jobs is destroyed as a member
        // of this fixture.
        m_jobs.Terminate();
        g_pJobMan = m_previousJobs;
        DropGameFolder(m_root, m_oldGameName);
        LoadSave_SetSandboxSource(m_sandbox);
        GLTest::TearDown();
    }

    // One frame of the draw step, then the workers run out.
    void Frame() {
        TextureLoadManager::Process();
        WaitForWorkers();
    }
    // Polls every millisecond for at most 30 seconds. Queued tasks or a request in the Reading or
    // Decoding state each count as busy. A null job manager counts as having no tasks, but
    // g_pTexLoadMan must exist.
    static void WaitForWorkers() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            bool busy = g_pJobMan && g_pJobMan->GetNumTasks() > 0;
            {
                // The lock covers just the walk of the list and is released before the sleep, so a
                // worker that needs it can go on meanwhile.
                TextureLoadLock lock;
                for (STextureLoadRequest* r = g_pTexLoadMan->m_TextureRequests.m_pFirst; r; r = r->m_pNext) {
                    const int s = r->m_State.load();
                    if (s == eTLS_Reading || s == eTLS_Decoding) busy = true;
                }
            }
            if (!busy) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // A timeout marks the test as failed but does not stop it; the caller carries on from
        // here.
        ADD_FAILURE() << "the workers did not finish";
    }

    // A file in the bundle (names there are lower case).
    void PutBundle(const std::string& name, const Bytes& bytes) const {
        const std::string path = m_root + "/bundle/" + name;
        // The name may hold subfolders, as in "levels/a.png", so the parent folder is made first.
        // The temporary stream closes at the end of its statement, so the file is complete on
        // return.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // The value fills all four channels, alpha too: Png(4, 4, 0x80) encodes 64 bytes of 0x80, a
    // half-transparent grey.
    static Bytes Png(int w, int h, uint8_t value) { return EncodePngRgba(w, h, Bytes(size_t(w) * h * 4, value)); }

    // A data file with the given chunks written by `write`, and the view of one chunk in it.
    template <typename Write>
    void MakeFile(Write write) {
        gamedata::GameDataWriter w;
        write(w);
        w.stringChunk();
        // m_view points into m_file's bytes, so the file is stored first and must not change while
        // the view or a chunk of it is in use. Another MakeFile call invalidates earlier chunk
        // views.
        m_file = w.finish();
        m_view = DataFileView(m_file.data(), m_file.size());
    }
    ChunkView Chunk(const char* tag) const {
        const auto [offset, length] = FindChunk(m_file, tag);
        return ChunkView(m_view, offset, length);
    }

    // Slots as the data file's texture list makes them: list 0 inside the
    // file (a 4 x 4 PNG), 1 and 2 the pages of "levels", 3 the page of an
    // internal group. A run-time slot comes first, so slot ids are not list indices.
    void MakeGameDataSlots() {
        const std::vector<uint32_t> px(4, 0xFF0000FFu);
        m_runTime = GR_Texture_Create_And_Fill(2, 2, px.data(), 16, 6, 0);
        // Held in a member so that the bytes given to GR_Texture_Create outlive this call.
        m_uiBytes = Png(4, 4, 0x80);
        // The position of each page within its own group, which starts again at 0 per group: lists
        // 1 and 2 are pages 0 and 1 of "levels", list 3 is page 0 of its group.
        const int fileIndex[4] = {0, 0, 1, 0};
        for (int i = 0; i < 4; ++i) {
            m_slot[i] = i == 0 ? GR_Texture_Create(m_uiBytes.data(), int(m_uiBytes.size()), false, false)
                               : GR_Texture_Create(nullptr, 0, false, false);
            RTexture* t = GR_Texture_Get_NoLoad(m_slot[i]);
            t->listIndex = i;
            t->fileIndex = fileIndex[i];
        }
    }
    // "ui" (Default, list 0), "levels" (Dynamic, folder "levels", lists 1 and
    // 2) and "__ZV__sys" (Dynamic, list 3), with the embedded fallback image.
    void LoadStandardGroups(uint32_t version = 1) {
        MakeGameDataSlots();
        MakeFile([version](gamedata::GameDataWriter& w) {
            gamedata::WriteTgin(w,
                                {{"ui", "", ".png", 0, {0}, {}, {}, {}},
                                 {"levels", "levels", ".png", 1, {1, 2}, {7}, {}, {}},
                                 {"__ZV__sys", "", ".png", 1, {3}, {}, {}, {}}},
                                version);
            gamedata::TexturePageEntry entry;
            entry.w = entry.h = entry.cropWidth = entry.cropHeight = entry.originalWidth = entry.originalHeight = 4;
            // Both images share one 4 x 4 entry and the fallback comes second, so it has to be
            // found by name. Only TGIN is loaded below; these stay in m_file for a test to load.
            gamedata::WriteEmbi(w, {{"other", entry}, {"my_fallbacktexture", entry}});
        });
        TextureGroupInfo_Load(Chunk("TGIN"));
    }

    // The states each texture request took, by request id.
    static std::map<int, std::vector<int>>& s_traces() {
        static std::map<int, std::vector<int>> traces;
        return traces;
    }
    static std::mutex& s_traceLock() {
        static std::mutex m;
        return m;
    }
    // Returns a copy taken under the lock. An id that was never traced gives an empty list, since
    // the map's operator[] inserts one.
    static std::vector<int> TraceOf(int requestId) {
        std::lock_guard<std::mutex> hold(s_traceLock());
        return s_traces()[requestId];
    }
    // Can run on a worker thread, hence the lock, which guards the decoded pixel list as well.
    // Only the pixels' address is kept, so it serves for comparing and must not be read through
    // later.
    static void Trace(const STextureLoadRequest* r, int state) {
        std::lock_guard<std::mutex> hold(s_traceLock());
        s_traces()[r->m_RequestID].push_back(state);
        if (state == eTLS_Decoded) s_decodedPixels().push_back(r->m_pPixels.load());
    }
    static std::vector<void*>& s_decodedPixels() {
        static std::vector<void*> pixels;
        return pixels;
    }

    struct SpriteEvent {
        int number;
        std::string filename;
        double id, httpStatus, status;
    };
    static std::vector<SpriteEvent>& s_events() {
        static std::vector<SpriteEvent> events;
        return events;
    }
    // Takes over the map: it copies the values out and then destroys it. An id without a map still
    // records an event, with an empty filename and -99 for the numbers.
    static void OnEvent(int map, int number) {
        CDS_Map* m = GetDsMap(map);
        auto find = [m](const char* key) -> const RValue* {
            RValue k{};
            ZVCreateString(&k, key);
            MapStore* e = m ? m->Find(&k) : nullptr;
            // The key string was made for this lookup and is released here; the returned value
            // belongs to the map and lasts until DestroyDsMap.
            FREE_RValue(&k);
            return e ? &e->m_value : nullptr;
        };
        auto number_of = [&find](const char* key) {
            const RValue* v = find(key);
            // -99 marks a missing key, so that it differs from a stored 0.
            return v ? REAL_RValue(v) : -99.0;
        };
        const RValue* name = find("filename");
        const std::string filename = name ? RValueStringText(name) : "";
        // No lock is taken for the events, so the sink has to be called on the test's own thread.
        s_events().push_back({number, filename, number_of("id"), number_of("http_status"), number_of("status")});
        DestroyDsMap(map);
    }

    std::string m_root;
    char* m_oldGameName = nullptr;
    SandboxSourceFn m_sandbox = nullptr;
    JobManager m_jobs;
    JobManager* m_previousJobs = nullptr;
    int m_runTime = -1;
    int m_slot[4] = {-1, -1, -1, -1};
    Bytes m_uiBytes;
    std::vector<uint8_t> m_file;
    DataFileView m_view;
};
