#include "runtime/platform/dialogs/Dialogs.h"

#include <SDL.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/data/containers/DsMap.h"
#include "runtime/data/containers/DsTables.h"
#include "runtime/platform/panels/Panels.h"
#include "runtime/platform/window/DesktopWindow.h"
#include "runtime/platform/window/WindowView.h"

DIALOG_REQ_CONTEXT* g_pFirstDialog = nullptr;
int32_t g_idDialog = -1;

namespace {

constexpr int kDialogEvent = 63;

char* Copy(const char* text) { return text ? ::strdup(text) : nullptr; }

// The number at the start of a text ("12 apples" gives 12); 0 without one.
double LeadingNumber(const char* text) {
    if (!text) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    if (*p == '+' || *p == '-') ++p;
    bool digits = false;
    while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (std::isdigit(static_cast<unsigned char>(*p))) ++p, digits = true;
    }
    if (!digits) return 0;
    if (*p == 'e' || *p == 'E') {
        const char* e = p + 1;
        if (*e == '+' || *e == '-') ++e;
        if (std::isdigit(static_cast<unsigned char>(*e))) {
            while (std::isdigit(static_cast<unsigned char>(*e))) ++e;
            p = e;
        }
    }
    return std::strtod(std::string(start, p).c_str(), nullptr);
}

std::string ReceivedText(const HTTP_REQ_CONTEXT* r, int count) {
    if (!r->m_pData || count <= 0) return {};
    if (count > r->m_capacity) count = r->m_capacity;
    const char* data = reinterpret_cast<const char*>(r->m_pData);
    return std::string(data, strnlen(data, static_cast<size_t>(count)));
}

void Unqueue(int id) {
    DIALOG_REQ_CONTEXT* prev = nullptr;
    for (DIALOG_REQ_CONTEXT* d = g_pFirstDialog; d; prev = d, d = d->m_pNextDialog) {
        if (d->m_id != id) continue;
        (prev ? prev->m_pNextDialog : g_pFirstDialog) = d->m_pNextDialog;
        d->m_pNextDialog = nullptr;
        return;
    }
}

int Finish(HTTP_REQ_CONTEXT* record, int count, const DsMapInit* entries, int* mapIndex) {
    {
        DS_AutoMutex lock;
        *mapIndex = CreateDsMap(count, entries);
    }
    Unqueue(record->m_id);
    DIALOG_REQ_CONTEXT::Kick();
    return kDialogEvent;
}

int InputDialogASync(HTTP_REQ_CONTEXT* r, void*, int* mapIndex) {
    std::string text = ReceivedText(r, r->m_received);
    const DsMapInit entries[] = {{"id", nullptr, double(r->m_id)},
                                 {"result", text.c_str(), 0},
                                 {"value", nullptr, LeadingNumber(text.c_str())},
                                 {"status", nullptr, double(r->m_httpStatus)}};
    return Finish(r, 4, entries, mapIndex);
}

int LoginDialogASync(HTTP_REQ_CONTEXT* r, void*, int* mapIndex) {
    std::string user = ReceivedText(r, r->m_received);
    std::string password;
    if (r->m_pData && r->m_received >= 0 && r->m_received + 1 < r->m_capacity) {
        const char* rest = reinterpret_cast<const char*>(r->m_pData) + r->m_received + 1;
        password.assign(rest, strnlen(rest, static_cast<size_t>(r->m_capacity - r->m_received - 1)));
    }
    const DsMapInit entries[] = {{"id", nullptr, double(r->m_id)},
                                 {"username", user.c_str(), 0},
                                 {"password", password.c_str(), 0},
                                 {"status", nullptr, double(r->m_httpStatus)}};
    return Finish(r, 4, entries, mapIndex);
}

int MessageDialogASync(HTTP_REQ_CONTEXT* r, void*, int* mapIndex) {
    const DsMapInit entries[] = {{"id", nullptr, double(r->m_id)}, {"status", nullptr, double(r->m_httpStatus)}};
    return Finish(r, 2, entries, mapIndex);
}

// ---- The desktop's panels: drawn in the window (panels/Panels.h) when there
// is one; without a window nobody can answer a panel, so text entry and login
// are answered as cancelled and the question and error through the system's
// message box where it can show one.

void SdlError(const char* title, const char* text, bool modal) {
    if (DesktopWindow_Exists()) return Panels_DialogPanels()->showError(title, text, modal);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "", nullptr);
    // The box blocks until OK in both forms; the asynchronous form answers now
    // and its event follows in the next delivery.
    if (!modal) ErrorWindow_OKClicked();
}

void SdlQuestion(const char* label) {
    if (DesktopWindow_Exists()) return Panels_DialogPanels()->showQuestion(label);
    const SDL_MessageBoxButtonData buttons[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "No"},
    };
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = "";
    box.message = label ? label : "";
    box.numbuttons = 2;
    box.buttons = buttons;
    int hit = 0;
    if (SDL_ShowMessageBox(&box, &hit) != 0) hit = 0;
    InputQueryQuestionHandleReturn(hit == 1);
}

void NoTextEntry(const char* label, const char* text) {
    if (DesktopWindow_Exists()) return Panels_DialogPanels()->showTextEntry(label, text);
    rel_csol.Output("Dialogs: no window to enter text in; the request is answered as cancelled\n");
    InputQueryHandleReturn("");
}

void NoLogin(const char* user, const char* password) {
    if (DesktopWindow_Exists()) return Panels_DialogPanels()->showLogin(user, password);
    rel_csol.Output("Dialogs: no window for the login panel; the request is answered as cancelled\n");
    LoginPanel_PressCancel();
}

const DialogPanels kDesktopPanels = {NoTextEntry, SdlQuestion, NoLogin, SdlError};
const DialogPanels* g_panels = &kDesktopPanels;
bool g_panelsHandedIn = false;

// What a blocking form waits for: the answer its panel hands over while it
// waits. Outside a wait nothing is taken, so an earlier answer never stands
// in for a later one.
struct BlockingAnswer {
    bool waiting = false;
    bool answered = false;
    std::string text;
    bool yes = false;
};
BlockingAnswer g_blockingInput;
BlockingAnswer g_blockingQuestion;

// A turn of the panels drawn over the window's view (none: the window closes).
bool PanelTurn() { return g_WindowView.panelModalTurn && g_WindowView.panelModalTurn(); }

DialogWaitTurn g_waitTurn = PanelTurn;

// Holds a blocking form's caller until its panel is answered or hidden. The
// dialog on screen, if any, is put aside meanwhile: its panel would answer
// with nothing waiting for it, and the blocking panel's answer would reach
// it through `g_idDialog` (a login answered with a typed text, or a text
// entry whose panel was taken over and never shown again, leaving every later
// request queued behind it). Both come back as they were when the wait ends.
class BlockingWait {
public:
    BlockingWait(BlockingAnswer& answer, bool (*visible)())
        : m_answer(answer), m_visible(visible), m_pending(g_idDialog), m_aside(Panels_PutDialogsAside()) {
        g_idDialog = -1;
        m_answer = BlockingAnswer();
        m_answer.waiting = true;
    }
    ~BlockingWait() {
        m_answer.waiting = false;
        // The blocking panel goes with the others' old state: hidden, unless
        // the dialog put aside had that panel on screen.
        Panels_BringDialogsBack(m_aside);
        g_idDialog = m_pending;
    }
    BlockingWait(const BlockingWait&) = delete;
    BlockingWait& operator=(const BlockingWait&) = delete;

    // Turns of 10 ms until the panel is answered or hidden; true when it was
    // answered. A panel that answers as it opens (no window) needs no turn.
    bool Run() {
        while (!m_answer.answered && m_visible()) {
            if (!g_waitTurn()) break;
            if (m_answer.answered || !m_visible()) break;
            SleepThread();
        }
        return m_answer.answered;
    }

private:
    BlockingAnswer& m_answer;
    bool (*m_visible)();
    int32_t m_pending;
    DialogPanelsAside m_aside;
};

DIALOG_REQ_CONTEXT* Queue(HttpProcessFn process, const char* a, const char* b, const char* c, DialogKind kind) {
    auto* d = new DIALOG_REQ_CONTEXT(process, a, b, c, kind);
    const bool wasEmpty = g_pFirstDialog == nullptr;
    d->m_pNextDialog = g_pFirstDialog;
    g_pFirstDialog = d;
    if (wasEmpty) DIALOG_REQ_CONTEXT::Kick();
    return d;
}

}  // namespace

DIALOG_REQ_CONTEXT::DIALOG_REQ_CONTEXT(HttpProcessFn process, const char* first, const char* second, const char* third,
                                       DialogKind kind)
    : HTTP_REQ_CONTEXT(nullptr, 0, process, nullptr, nullptr, false, HTTP_STATE_NEW),
      m_pFirst(Copy(first)),
      m_pSecond(Copy(second)),
      m_pThird(Copy(third)),
      m_kind(kind) {}

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
    Unqueue(m_id);
    std::free(m_pFirst);
    std::free(m_pSecond);
    std::free(m_pThird);
}

int DIALOG_REQ_CONTEXT::AddInputDialog(const char* caption, const char* prompt, const char* proposed) {
    return Queue(InputDialogASync, caption, prompt, proposed, DIALOG_INPUT)->m_id;
}
int DIALOG_REQ_CONTEXT::AddQuestionDialog(const char* caption, const char* question) {
    return Queue(InputDialogASync, caption, question, nullptr, DIALOG_QUESTION)->m_id;
}
int DIALOG_REQ_CONTEXT::AddMessageDialog(const char* caption, const char* message) {
    return Queue(MessageDialogASync, caption, message, nullptr, DIALOG_MESSAGE)->m_id;
}
int DIALOG_REQ_CONTEXT::AddLoginDialog(const char* user, const char* password) {
    return Queue(LoginDialogASync, user, password, nullptr, DIALOG_LOGIN)->m_id;
}

void DIALOG_REQ_CONTEXT::Kick() {
    DIALOG_REQ_CONTEXT* oldest = g_pFirstDialog;
    if (!oldest) return;
    while (oldest->m_pNextDialog) oldest = oldest->m_pNextDialog;
    g_idDialog = oldest->m_id;
    switch (oldest->m_kind) {
        case DIALOG_INPUT:
            g_panels->showTextEntry(oldest->m_pSecond, oldest->m_pThird);
            break;
        case DIALOG_QUESTION:
            g_panels->showQuestion(oldest->m_pSecond);
            break;
        case DIALOG_MESSAGE:
            g_panels->showError(oldest->m_pFirst, oldest->m_pSecond, false);
            break;
        case DIALOG_LOGIN:
            g_panels->showLogin(oldest->m_pFirst, oldest->m_pSecond);
            break;
    }
}

namespace InputQuery {

// Leaving full screen first has no work on this platform.
int InputAsync(const char* caption, const char* prompt, const char* proposed) {
    return DIALOG_REQ_CONTEXT::AddInputDialog(caption, prompt, proposed);
}
int QuestionAsync(const char* caption, const char* question) {
    return DIALOG_REQ_CONTEXT::AddQuestionDialog(caption, question);
}
int ShowMessageASync(const char* caption, const char* message) {
    return DIALOG_REQ_CONTEXT::AddMessageDialog(caption, message);
}
int LoginASync(const char* user, const char* password) { return DIALOG_REQ_CONTEXT::AddLoginDialog(user, password); }

// Leaving full screen first has no work here either.
int Input(const char*, const char* prompt, const char* proposed, std::string* text) {
    std::string answer;
    {
        BlockingWait wait(g_blockingInput, InputQueryVisible);
        g_panels->showTextEntry(prompt, proposed);
        if (wait.Run()) answer = g_blockingInput.text;
    }
    if (text) *text = answer;
    return answer.empty() ? 0 : 1;
}

int Question(const char*, const char* question) {
    BlockingWait wait(g_blockingQuestion, QuestionQueryVisible);
    g_panels->showQuestion(question);
    return wait.Run() && g_blockingQuestion.yes ? 1 : 0;
}

namespace {

// The dialog's request record (the caller holds the request lock) with the
// answer `text` (owned, may be null) in place of its old data, and the
// text's length in *length; null, with the text freed, when the request is gone.
HTTP_REQ_CONTEXT* TakeAnswer(int id, char* text, int* length) {
    HTTP_REQ_CONTEXT* r = Http_FindRecord(id);
    if (!r) {
        std::free(text);
        return nullptr;
    }
    std::free(r->m_pData);
    *length = text ? static_cast<int>(std::strlen(text)) : 0;
    r->m_pData = reinterpret_cast<uint8_t*>(text);
    return r;
}

}  // namespace

void SetResult(int id, int code, char* text) {
    HTTP_AutoMutex lock;
    int length = 0;
    HTTP_REQ_CONTEXT* r = TakeAnswer(id, text, &length);
    if (!r) return;
    r->m_capacity = text ? length + 1 : 0;
    r->m_received = r->m_capacity;
    r->m_httpStatus = code;
    r->m_state.store(HTTP_STATE_DONE);
}

void SetUserNamePassword(int id, int n, char* text) {
    HTTP_AutoMutex lock;
    int length = 0;
    HTTP_REQ_CONTEXT* r = TakeAnswer(id, text, &length);
    if (!r) return;
    r->m_capacity = length + 1;
    if (n == 0) {
        // Cancel, or an empty user name: no split, status 0.
        r->m_received = 0;
        r->m_httpStatus = 0;
    } else if (n > 0 && n < length) {
        text[n] = '\0';  // where the "#" was
        r->m_received = n;
        r->m_httpStatus = n + 1;
    } else {
        // No split point inside the text: the text whole, status 0.
        r->m_received = length;
        r->m_httpStatus = 0;
    }
    r->m_state.store(HTTP_STATE_DONE);
}

}  // namespace InputQuery

void InputQueryHandleReturn(const char* text) {
    const char* t = text ? text : "";
    if (g_idDialog >= 0) {
        InputQuery::SetResult(g_idDialog, *t ? 1 : 0, ::strdup(t));
        g_idDialog = -1;
    }
    if (g_blockingInput.waiting && !g_blockingInput.answered) {
        g_blockingInput.answered = true;
        g_blockingInput.text = t;
    }
}

void InputQueryQuestionHandleReturn(bool yes) {
    if (g_idDialog >= 0) {
        InputQuery::SetResult(g_idDialog, yes ? 1 : 0, ::strdup(yes ? "1" : "0"));
        g_idDialog = -1;
    }
    if (g_blockingQuestion.waiting && !g_blockingQuestion.answered) {
        g_blockingQuestion.answered = true;
        g_blockingQuestion.yes = yes;
    }
}

void LoginPanel_PressOK(const char* user, const char* password) {
    if (g_idDialog < 0) return;
    std::string text = std::string(user ? user : "") + "#" + (password ? password : "");
    InputQuery::SetUserNamePassword(g_idDialog, static_cast<int>(std::strlen(user ? user : "")),
                                    ::strdup(text.c_str()));
    g_idDialog = -1;
}

void LoginPanel_PressCancel() {
    if (g_idDialog < 0) return;
    InputQuery::SetUserNamePassword(g_idDialog, 0, ::strdup(""));
    g_idDialog = -1;
}

void ErrorWindow_OKClicked() {
    if (g_idDialog < 0) return;
    InputQuery::SetResult(g_idDialog, 1, ::strdup("OK"));
    g_idDialog = -1;
}

void Dialogs_SetPanels(const DialogPanels* panels) {
    g_panels = panels ? panels : &kDesktopPanels;
    g_panelsHandedIn = panels != nullptr;
}

bool ErrorWindow_OpenModal(const char* text) {
    if (!g_panelsHandedIn && !DesktopWindow_Exists()) return false;
    const char* title = DesktopWindow_Exists() ? SDL_GetWindowTitle(DesktopWindow_Handle()) : "";
    // The blocking window shares its OK with the asynchronous message: while
    // it is open no dialog is on screen for that OK to answer, so a login or
    // text request waiting meanwhile is not answered "OK" by an error message.
    const int32_t pending = g_idDialog;
    g_idDialog = -1;
    g_panels->showError(title ? title : "", text ? text : "", true);
    g_idDialog = pending;
    return true;
}

void Dialogs_SetWaitTurn(DialogWaitTurn turn) { g_waitTurn = turn ? turn : PanelTurn; }

void Dialogs_Reset() {
    g_pFirstDialog = nullptr;
    g_idDialog = -1;
}
