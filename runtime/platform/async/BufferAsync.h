// Buffers saved to and loaded from files in the next asynchronous event
// pass, one file at a time or as a named group, reported by the Save-Load
// event; and the group options.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"
#include "runtime/platform/http/HttpRequest.h"

// One file of a request.
struct SAsyncBuffer {
    SAsyncBuffer* next = nullptr;
    int32_t slot = -1;
    char* fileName = nullptr;
    uint8_t* data = nullptr;  // saves: the bytes as they were at the call
    int32_t size = 0;
    int32_t offset = 0;
    int64_t callerValue = 0;
};

struct ASYNC_SAVE_LOAD_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    ASYNC_SAVE_LOAD_REQ_CONTEXT(HttpProcessFn mapCallback);
    ~ASYNC_SAVE_LOAD_REQ_CONTEXT() override;

    // Does every file of the request, then marks it done (the pass then
    // delivers it); nothing once done.
    static void Process(HTTP_REQ_CONTEXT* request);

    SAsyncBuffer* m_pEntries = nullptr;
    char* m_pFolderName = nullptr;
    bool m_save = false;
    int32_t m_status = 1;
    int32_t m_error = 0;
    bool m_group = false;
    bool m_noFolder = false;
    void* m_pSaveUserData = nullptr;
};

// Request ids, or -1 (with the error raised).
int BufferSaveAsync(int slot, const char* fileName, int offset, int size, HttpProcessFn mapCallback,
                    int64_t callerValue, void* userData, bool useGroup, const char* folderName, bool flag);
int BufferLoadAsync(int slot, const char* fileName, int offset, int size, HttpProcessFn mapCallback,
                    int64_t callerValue, void* userData, bool useGroup, const char* folderName, bool flag);
int KickAsyncBuffer(bool save, SAsyncBuffer* entries, const char* folderName, bool group, bool flag,
                    HttpProcessFn mapCallback, void* userData, bool clearGroupLists, bool flag2);
bool IsInBufferGroupOperation();
// The default map callback: lowers the loads' reference counts, makes the
// map "id", "status", "error" and answers 72.
int AsyncSaveLoadCreateUpdateMap(HTTP_REQ_CONTEXT* request, void* data, int* mapIndex);

// The group built-ins' work: begin (errors raised), end (the id or -1) and an option (1 or 0).
void Buffer_AsyncGroupBegin(const char* name);
int Buffer_AsyncGroupEnd();
int Buffer_AsyncGroupOption(const char* option, RValue* value);
// Drops an open group and its collected entries, and the option texts (game end, tests).
void Buffer_AsyncReset();
// Unlists and destroys the pending saves and loads started with `userData`,
// without their completions: the operation they were for is cancelled.
// Returns how many went. Main thread, outside the asynchronous pass.
int BufferAsync_DropRequestsOf(const void* userData);

// The group options.
extern char* g_pAsyncGroup;
extern char* g_SaveSubTitle;
extern char* g_SaveSlotTitle;
extern char* g_PS4_TitleId;
extern char* g_PS4_Fingerprint;
extern char* g_PS5_TitleId;
extern char* g_PS5_Fingerprint;
extern int g_PadSaveIndex;
extern int g_SaveSlotSize;
extern int g_AccountId;
extern int g_PSNOutofspaceMessage;
extern int g_PS_Create_Backup;
extern bool g_ShowSaveDialogs;
extern bool g_PS5NoSpaceDialog;
extern bool g_PS5RetrySaveWhenNoSpace;
