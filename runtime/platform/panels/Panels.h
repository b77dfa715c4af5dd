// The platform's own panels: text entry, question, login, the error window's
// sheet form and the two panels of the package download. Each is a small
// record of what it shows and whether it is on screen, with the operations
// its buttons run; PanelDrawing.h draws the visible ones over the game in the
// window (Dear ImGui) and turns clicks into these operations, so the answers
// a script receives do not depend on how a panel is drawn.
//
// Invariants: an asynchronous dialog's answer is handed on at most once (the
// buttons of the login panel and the error window do nothing while
// `g_idDialog` is -1); a panel hides itself when a button answers it.
// Showing a panel sets its `takeFocus`: the next drawn frame gives the panel
// the keyboard (its first field, where it has one) and clears the flag, so a
// panel shown again straight after it answered is as ready to type into as
// the first time.
//
// The in-view message window, drawn over the game rather than as a panel,
// is in MessageWindow.h.
#pragma once

#include <string>

#include "runtime/platform/dialogs/Dialogs.h"

// Text entry: a caption and an editable text, with OK and exit.
struct MessageView {
    bool visible = false;
    bool takeFocus = false;
    std::string label;
    std::string message;

    void mySetLabel(const char* text) { label = text ? text : ""; }
    void mySetMessage(const char* text) { message = text ? text : ""; }
    // Hides the panel and answers with the field's text.
    void pressOk();
    // Hides the panel and answers with an empty text.
    void pressExit();
};

// A question with OK and No.
struct QuestionView {
    bool visible = false;
    bool takeFocus = false;
    std::string label;

    void mySetLabel(const char* text) { label = text ? text : ""; }
    void pressOk();
    void pressNo();
};

// User name and password with OK and Cancel.
struct LoginPanel {
    bool visible = false;
    bool takeFocus = false;
    std::string textUsername;
    std::string textPassword;

    void setUsername(const char* text) { textUsername = text ? text : ""; }
    void setPassword(const char* text) { textPassword = text ? text : ""; }
    // The answer "user#password" split after the user name's UTF-8 bytes.
    void pressOK();
    void pressCancel();
};

// The error window shown as a sheet on the game window (the asynchronous
// message); the blocking form is the desktop's modal message box.
struct ErrorSheet {
    bool visible = false;
    bool takeFocus = false;
    std::string title;
    std::string text;

    void okClicked();
};

// The package download's progress panel.
struct DownloadView {
    bool visible = false;
    std::string label;
    std::string message;
    // 0..1, or negative while the length is not known.
    double progress = -1;

    void mySetLabel(const char* text) { label = text ? text : ""; }
    void mySetMessage(const char* text) { message = text ? text : ""; }
    // Asks the application to end.
    void pressExit();
    // Shows the download settings.
    void pressChangeSettings();
};

// Host address and port of the package download.
struct DownloadSettings {
    bool visible = false;
    bool takeFocus = false;
    std::string textIPAddress;
    std::string textPort;

    // Fills the fields from the user defaults and shows the panel.
    void showContents();
    void hideContents() { visible = false; }
    // Stores the fields as the user defaults, hides the panel and starts the
    // download again.
    void pressOK();
};

extern MessageView g_MessageView;
extern QuestionView g_QuestionView;
extern LoginPanel g_LoginPanel;
extern ErrorSheet g_ErrorSheet;
extern DownloadView g_DownloadView;
extern DownloadSettings g_DownloadSettings;

// What the download panels ask of the program above the platform: to end,
// and to start the download again with the stored host and port.
struct DownloadActions {
    void (*terminate)();
    void (*restartDownload)();
};
void Panels_SetDownloadActions(const DownloadActions& actions);

// Text entry for a dialog: the caption in the label, the proposed text in
// the field (the title is not shown).
void DisplayMessageView(const char* title, const char* caption, const char* defaultText);
bool InputQueryVisible();
void DisplayQuestionView(const char* question);
bool QuestionQueryVisible();
void loginDialogAsync(const char* user, const char* password, int id);
// The asynchronous message: the error window as a sheet.
void showMessage(const char* title, const char* text, int id);
// The blocking dialogs' wait between checks: 10 ms.
void SleepThread();

// The panel set the dialogs use in a window: text entry, question and login
// drawn by us, the modal error window as the desktop's message box.
const DialogPanels* Panels_DialogPanels();
// True while any panel is on screen.
bool Panels_AnyVisible();
// Hides every panel without answering (game end and tests).
void Panels_HideAll();

// The dialog panels as they stood, kept while a blocking dialog has the
// screen to itself: the dialog on screen is neither covered nor answered by
// it, and comes back as it was, typed text and all.
struct DialogPanelsAside {
    MessageView message;
    QuestionView question;
    LoginPanel login;
    ErrorSheet sheet;
};
// Keeps the text-entry, question, login and message panels and hides them.
DialogPanelsAside Panels_PutDialogsAside();
// Shows them again as they were; a visible one takes the keyboard again.
void Panels_BringDialogsBack(const DialogPanelsAside& aside);
