// Asynchronous dialogs: script requests for a text, a yes/no answer, a
// message or a login are queued, shown one at a time (oldest first) and
// answered as the Dialog event (Other event 63) with a ds_map; a text or a
// yes/no answer can also be waited for in place. The panels that show them
// sit behind a replaceable set of functions, so the runtime uses the
// desktop's message boxes and tests script the user.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/platform/http/HttpRequest.h"

enum DialogKind : int32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
    DIALOG_REQ_CONTEXT(HttpProcessFn process, const char* first, const char* second, const char* third,
                       DialogKind kind);
    ~DIALOG_REQ_CONTEXT() override;

    static int AddInputDialog(const char* caption, const char* prompt, const char* proposed);
    static int AddQuestionDialog(const char* caption, const char* question);
    static int AddMessageDialog(const char* caption, const char* message);
    static int AddLoginDialog(const char* user, const char* password);
    // Shows the oldest queued request, if any.
    static void Kick();

    DIALOG_REQ_CONTEXT* m_pNextDialog = nullptr;
    char* m_pFirst = nullptr;   // caption; for a login the proposed user name
    char* m_pSecond = nullptr;  // message or prompt; for a login the proposed password
    char* m_pThird = nullptr;   // proposed answer of an input dialog
    DialogKind m_kind;
};

// The newest queued request (the oldest is at the tail and is on screen).
extern DIALOG_REQ_CONTEXT* g_pFirstDialog;
// The id of the dialog on screen, -1 when none.
extern int32_t g_idDialog;

namespace InputQuery {
int InputAsync(const char* caption, const char* prompt, const char* proposed);
int QuestionAsync(const char* caption, const char* question);
int ShowMessageASync(const char* caption, const char* message);
int LoginASync(const char* user, const char* password);

// The blocking forms: the same panels, with the caller held until the panel
// is answered. The frame that draws and answers the panels does not run
// meanwhile, so the wait does its work: every 10 ms turn hands the window's
// events to the panels and shows a frame of them (the wait turn, below), so
// the user can type and press OK, exit or No. The dialog on screen, if any,
// is put aside for the wait and comes back unanswered after it; the window
// asked to close ends the wait as cancelled (the request stays for the
// program's loop). The built-ins use only the asynchronous forms.
//
// The typed text goes to `text` (when not null): the empty text for exit.
// Returns the status an asynchronous input would get: 1 for OK with a
// non-empty text, else 0.
int Input(const char* caption, const char* prompt, const char* proposed, std::string* text);
// 1 for OK, 0 for No (and for a window closed meanwhile).
int Question(const char* caption, const char* question);

// Stores an answer (state 7) in the first listed record with that id.
void SetResult(int id, int code, char* text);
// Stores a login answer: `text` is the user name, "#" and the password; the
// split is at `n`, the user name's length, so a "#" in either part survives.
void SetUserNamePassword(int id, int n, char* text);
}  // namespace InputQuery

// The panels' answers. The text entry's and the question's answer the dialog
// on screen, if any, and are also handed to a blocking form that waits; an
// answer given while none waits is not kept for a later one.
void InputQueryHandleReturn(const char* text);
void InputQueryQuestionHandleReturn(bool yes);
void LoginPanel_PressOK(const char* user, const char* password);
void LoginPanel_PressCancel();
void ErrorWindow_OKClicked();

// What shows the panels. Each opens its panel and returns; the answer comes
// through the functions above (a blocking panel answers before it returns).
struct DialogPanels {
    void (*showTextEntry)(const char* label, const char* text);
    void (*showQuestion)(const char* label);
    void (*showLogin)(const char* user, const char* password);
    // `modal`: the blocking error window; otherwise the asynchronous message.
    void (*showError)(const char* title, const char* text, bool modal);
};
// Null restores the desktop's panels.
void Dialogs_SetPanels(const DialogPanels* panels);
// Opens the error window modally when a window is up (or panels were handed
// in); false when there is nowhere to show it.
bool ErrorWindow_OpenModal(const char* text);
// One turn of a blocking dialog's wait: the panels take the window's events
// and are drawn; false when nothing more can answer them (the window is
// asked to close, or there is none). Null restores the window's own turn;
// tests hand in a scripted user.
using DialogWaitTurn = bool (*)();
void Dialogs_SetWaitTurn(DialogWaitTurn turn);
// Drops the dialog queue (game end and tests); records stay in the request list.
void Dialogs_Reset();
