// What the events of the single-line text field `ob_text_line` share: the
// objects, keys and events they name, the text built-ins they cut and
// measure with (characters counted as the string built-ins count them, widths
// in the current font), the gates every press passes, the caret position
// under the pointer, and the smart-text scripts they call by name.
//
// Invariants the events keep together: `cursor_position_2` is the caret and
// `cursor_position_1` the selection's anchor (equal: nothing selected);
// `text_x` is never made positive; the four command flags `cut`, `copy`,
// `paste` and `select_all` are cleared by every key press the field handles.
#pragma once

#include <algorithm>
#include <cmath>

#include "app/core/AppIndices.h"
#include "app/core/Scripts.h"
#include "runtime/core/values/ZVRValue.h"

class CInstance;

namespace tovarin::text {

// The course editor page picker's "Generate" page.
constexpr double kGeneratePage = 1;

// Key codes the field tests.
constexpr double kKeyBackspace = 8;
constexpr double kKeyShift = 16;
constexpr double kKeyLeft = 37;
constexpr double kKeyRight = 39;
constexpr double kKeyDelete = 46;
constexpr double kKeyA = 65;
constexpr double kKeyC = 67;
constexpr double kKeyV = 86;
constexpr double kKeyX = 88;
// The left Command key; the right one (91) makes no shortcut.
constexpr double kKeyCommand = 92;
// Control: on this desktop the shortcut key people press (Ctrl+A, Ctrl+C,
// ...); it makes the same shortcuts as Command.
constexpr double kKeyControl = 17;
// Events performed by number: the global left press, the key press of any
// key.
constexpr double kEventMouse = 6;
constexpr double kMouseGlobalLeftPress = 53;
constexpr double kEventKeyPress = 9;
constexpr double kAnyKey = 1;
constexpr double kUserInsert = 0;

// A smart-text placeholder, " SmCoDe[" + three digits + "] ", is this long;
// the keys step over one as a whole.
constexpr double kPlaceholderLength = 13;

// The instance exists (an id or an object index), as instance_exists says.
bool Exists(const ZVRValue& what);

// ---- texts through the string built-ins ----------------------------------------------
double TextLength(const ZVRValue& text);
// At most `count` characters from the 1-based `index` on.
ZVRValue TextCopy(const ZVRValue& text, double index, double count);
// The first `count` characters.
ZVRValue Prefix(const ZVRValue& text, double count);
ZVRValue TextDelete(const ZVRValue& text, double index, double count);
ZVRValue TextInsert(const ZVRValue& part, const ZVRValue& text, double index);
// The width of a text in the current font.
double TextWidth(const ZVRValue& text);
bool IsEmptyText(const ZVRValue& text);

// The runtime's string of characters typed since it was last emptied.
ZVRValue KeyboardString();
void SetKeyboardString(const ZVRValue& text);
bool KeyHeld(double key);

// ---- gates -----------------------------------------------------------------------------
// The field is drawn into an existing question window.
bool HostedByQuestionWindow(CInstance* self);
// No question or statement window is open, or the field lies in a question
// window: the field may react to keys and presses.
bool WindowGatePasses(CInstance* self);
// A smart-text chip's open drop-down lies under the pointer: the press is the chip's.
bool ChipDropdownUnderPointer(CInstance* self);
// The pointer lies on the field and inside the host it is drawn into
// (`overrule` skips the host test).
bool PointerOnField(CInstance* self, bool overrule);

// The caret position under the pointer, measured on `text_drawn` in the
// current font: before the first character whose middle lies right of the
// pointer, kept out of smart-text placeholders.
double PositionUnderPointer(CInstance* self);

// Opens the text fields' context menu one pixel right of and below the
// pointer, on "la_10", with the field as its parent and its editing rows
// (and the incrementing texts on the generator's page of the course
// editor), laid out; kept in `context_menu_id`.
ZVRValue OpenContextMenu(CInstance* self);

// ---- the smart-text scripts ------------------------------------------------------------
// `sc_skip_smart_text` and `sc_smart_text_check_for_duplicates` belong to the
// smart text; the field finds them among the application's routines by name.
// Where the application has none of a name, no chip can stand in the text,
// so a position and a text pass through unchanged.
double SkipSmartText(CInstance* self, double position);
ZVRValue CheckSmartTextDuplicates(CInstance* self, const ZVRValue& text);

// ---- what both kinds of field do alike ---------------------------------------------
// The selection as two caret positions: `cursor_position_1` the anchor,
// `cursor_position_2` the caret.
struct Caret {
    double anchor = 0, caret = 0;
    double Lo() const { return std::min(anchor, caret); }
    double Hi() const { return std::max(anchor, caret); }
    double Selected() const { return std::abs(caret - anchor); }
    bool HasSelection() const { return !ZVNumbersEqual(anchor, caret); }
};
Caret ReadCaret(CInstance* self);
void WriteCaret(CInstance* self, const Caret& c);

// The selected characters of `text`.
ZVRValue Selection(const ZVRValue& text, const Caret& c);
// Puts the selection of `shown` (the text as the field shows it) on the
// clipboard when there is one; the keyboard string starts again from empty.
void CopySelection(CInstance* self, const ZVRValue& shown);

// Takes the selection, if any, out of the text held in `field` and moves the
// anchor to where it began; gives the text left and sets `anchor` to the
// anchor, where an insert goes.
ZVRValue DropSelection(CInstance* self, const char* field, double& anchor);

// Typed (or pasted) text waiting in the keyboard string: a read-only field
// drops it; an editable one keeps what `fit` leaves of it for the insert
// event and marks the change. False when nothing was typed.
bool TakeTyped(CInstance* self, bool readonly, ZVRValue (*fit)(CInstance* self, const ZVRValue& typed));

// A key the field acts on while it is held: whether it edits the text (a
// read-only field ignores it) and what it does.
struct EditKey {
    double key;
    bool edits;
    void (*act)(CInstance*);
};

// Clears a key's state, so that it no longer counts as held or pressed.
void ClearKey(CInstance* self, double key);
// Sets `change`: the text changed in this step.
void MarkChanged(CInstance* self);

// Counts the press of a repeatable key and says whether it acts: always on
// the desktop; in a browser at the first press, then past `key_delay` at
// every `key_rate`-th.
bool RepeatGatePasses(CInstance* self);

// Command or Control with A, X, C or V (the first held, in that order)
// raises its flag.
void TakeShortcut(CInstance* self);

// A press took the focus away: nothing typed so far is for the field that
// takes it next, so `keyboard_string` starts again from empty.
void Unfocus(CInstance* self);

// The edit commands' variables a field starts with (no cut, copy, paste or
// select-all asked for, no rule for drawing, no context menu open) and how a
// held key repeats, in the order the field keeps them.
void SetEditCommandsAtStart(CInstance* self);

// A field's clean-up: its smart-text chips go with it (those of other fields
// stay); a surface that was never made, or was lost, is not freed.
void DestroyChipsAndSurface(CInstance* self);

// Sets the field's drawing font for measuring, and puts the application's
// main font back when it goes.
class FieldFont {
public:
    explicit FieldFont(CInstance* self);
    ~FieldFont();
    FieldFont(const FieldFont&) = delete;
    FieldFont& operator=(const FieldFont&) = delete;

private:
    CInstance* m_self;
};

}  // namespace tovarin::text
