/*
 * Holds the one instance of each platform panel and connects the dialog system to them. A request
 * fills a panel's fields and sets `visible` and `takeFocus`; a button later hides the panel and
 * passes the answer to the dialog code. The login panel and the error sheet also go through the
 * shared g_idDialog, which is set when they are shown. The download panels stand apart from this:
 * they report to the replaceable actions in g_downloadActions and keep host and port in the user
 * defaults.
 */
#include "runtime/platform/panels/Panels.h"

#include <SDL.h>

#include <cstring>
#include <string>

#include "runtime/core/support/Console.h"
#include "runtime/platform/services/UserDefaults.h"
#include "runtime/platform/window/DesktopWindow.h"

MessageView g_MessageView;
QuestionView g_QuestionView;
LoginPanel g_LoginPanel;
ErrorSheet g_ErrorSheet;
DownloadView g_DownloadView;
DownloadSettings g_DownloadSettings;

namespace {

constexpr const char* kHostKey = "host_ip_address_preference";
constexpr const char* kPortKey = "host_port_preference";
constexpr int kSleepMilliseconds = 10;

// Without a program above to ask, ending goes through the window's own quit
// event, which the driver reads like the user closing the application.
void PostQuit() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

DownloadActions g_downloadActions = {PostQuit, nullptr};

void ShowTextEntry(const char* label, const char* text) { DisplayMessageView("", label, text); }
void ShowQuestion(const char* label) { DisplayQuestionView(label); }
// Passes the current g_idDialog back in, so the assignment inside loginDialogAsync leaves the
// dialog's number as it was.
void ShowLogin(const char* user, const char* password) { loginDialogAsync(user, password, g_idDialog); }

void ShowError(const char* title, const char* text, bool modal) {
    if (!modal) {
        showMessage(title, text, g_idDialog);
        return;
    }
    // The blocking form: the desktop's modal box returns when it is closed.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title ? title : "", text ? text : "", DesktopWindow_Handle());
    // The sheet is not involved in this form, so the OK is reported here, once the box has been
    // closed.
    ErrorWindow_OKClicked();
}

// Filled by position: the order must match the members of DialogPanels.
const DialogPanels kWindowPanels = {ShowTextEntry, ShowQuestion, ShowLogin, ShowError};

}  // namespace

void MessageView::pressOk() {
    // Hidden before answering, not after: if the answer opens this panel again, hiding it
    // afterwards would take the new dialog off the screen.
    visible = false;
    // The answer is taken before the call: the next queued dialog may open
    // this panel again from inside it.
    const std::string answer = message;
    InputQueryHandleReturn(answer.c_str());
}

void MessageView::pressExit() {
    visible = false;
    InputQueryHandleReturn("");
}

void QuestionView::pressOk() {
    visible = false;
    InputQueryQuestionHandleReturn(true);
}

void QuestionView::pressNo() {
    visible = false;
    InputQueryQuestionHandleReturn(false);
}

void LoginPanel::pressOK() {
    // A negative number means no dialog is waiting, so the click is dropped and the panel stays as
    // it is.
    if (g_idDialog < 0) return;
    visible = false;
    // Copies, because the call gets raw pointers and a login shown from inside it would overwrite
    // the fields they point into.
    const std::string user = textUsername, password = textPassword;
    LoginPanel_PressOK(user.c_str(), password.c_str());
}

void LoginPanel::pressCancel() {
    if (g_idDialog < 0) return;
    visible = false;
    LoginPanel_PressCancel();
}

void ErrorSheet::okClicked() {
    visible = false;
    ErrorWindow_OKClicked();
}

void DownloadView::pressExit() {
    if (g_downloadActions.terminate) g_downloadActions.terminate();
}

void DownloadView::pressChangeSettings() { g_DownloadSettings.showContents(); }

void DownloadSettings::showContents() {
    textIPAddress = UserDefaults_Get(kHostKey);
    textPort = UserDefaults_Get(kPortKey);
    visible = true;
    takeFocus = true;
}

void DownloadSettings::pressOK() {
    // Both values are stored before the restart below, so that the new download can read them. A
    // failed write to storage is only logged, and the restart still happens.
    UserDefaults_Set(kHostKey, textIPAddress);
    UserDefaults_Set(kPortKey, textPort);
    if (!UserDefaults_Synchronize()) dbg_csol.Output("Unable to store the download settings\n");
    hideContents();
    if (g_downloadActions.restartDownload) g_downloadActions.restartDownload();
}

void Panels_SetDownloadActions(const DownloadActions& actions) {
    g_downloadActions = actions;
    // Keeps `terminate` set whatever the caller passes, so the exit button always has an action.
    // `restartDownload` may stay null, and pressOK then just stores the settings.
    if (!g_downloadActions.terminate) g_downloadActions.terminate = PostQuit;
}

void DisplayMessageView(const char*, const char* caption, const char* defaultText) {
    g_MessageView.mySetLabel(caption);
    g_MessageView.mySetMessage(defaultText);
    g_MessageView.visible = true;
    g_MessageView.takeFocus = true;
}

bool InputQueryVisible() { return g_MessageView.visible; }

void DisplayQuestionView(const char* question) {
    g_QuestionView.mySetLabel(question);
    g_QuestionView.visible = true;
    g_QuestionView.takeFocus = true;
}

bool QuestionQueryVisible() { return g_QuestionView.visible; }

void loginDialogAsync(const char* user, const char* password, int id) {
    // Set before the panel becomes visible, since its buttons ignore clicks while the number is
    // negative.
    g_idDialog = id;
    g_LoginPanel.setUsername(user);
    g_LoginPanel.setPassword(password);
    g_LoginPanel.visible = true;
    g_LoginPanel.takeFocus = true;
}

void showMessage(const char* title, const char* text, int id) {
    g_idDialog = id;
    g_ErrorSheet.title = title ? title : "";
    g_ErrorSheet.text = text ? text : "";
    g_ErrorSheet.visible = true;
    g_ErrorSheet.takeFocus = true;
}

void SleepThread() { SDL_Delay(kSleepMilliseconds); }

const DialogPanels* Panels_DialogPanels() { return &kWindowPanels; }

bool Panels_AnyVisible() {
    return g_MessageView.visible || g_QuestionView.visible || g_LoginPanel.visible || g_ErrorSheet.visible ||
           g_DownloadView.visible || g_DownloadSettings.visible;
}

// Changes the flags alone: no answer is sent, and the texts and g_idDialog keep their values.
void Panels_HideAll() {
    g_MessageView.visible = false;
    g_QuestionView.visible = false;
    g_LoginPanel.visible = false;
    g_ErrorSheet.visible = false;
    g_DownloadView.visible = false;
    g_DownloadSettings.visible = false;
}

DialogPanelsAside Panels_PutDialogsAside() {
    // The copy must be taken before the flags are cleared, because the saved `visible` values
    // decide what comes back. The two download panels are not part of it and stay on screen.
    DialogPanelsAside aside{g_MessageView, g_QuestionView, g_LoginPanel, g_ErrorSheet};
    g_MessageView.visible = false;
    g_QuestionView.visible = false;
    g_LoginPanel.visible = false;
    g_ErrorSheet.visible = false;
    return aside;
}

void Panels_BringDialogsBack(const DialogPanelsAside& aside) {
    // Replaces the whole record, so anything the panels were given in the meantime is lost.
    g_MessageView = aside.message;
    g_QuestionView = aside.question;
    g_LoginPanel = aside.login;
    g_ErrorSheet = aside.sheet;
    // The saved flag may already have been cleared by a drawn frame, so focus is derived from
    // visibility: with only the text entry showing before, it alone asks for the keyboard again.
    g_MessageView.takeFocus = g_MessageView.visible;
    g_QuestionView.takeFocus = g_QuestionView.visible;
    g_LoginPanel.takeFocus = g_LoginPanel.visible;
    g_ErrorSheet.takeFocus = g_ErrorSheet.visible;
}
