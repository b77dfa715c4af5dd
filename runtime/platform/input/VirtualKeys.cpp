// The virtual-key table, its per-step pointer test, its drawing geometry, its
// saved-game block and the scripts' built-ins (the drawing itself is the
// views', runtime/layers/VirtualKeysDraw.cpp).
#include "runtime/platform/input/VirtualKeys.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/data/Buffer.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/platform/window/WindowMouse.h"
#include "runtime/platform/window/WindowSize.h"

// Holds a table of screen rectangles and turns pointer presses inside them into key and mouse
// button state. Each step ProcessVirtualKeys compares the slots under a pointer with those in
// g_LastVirtualKeys and writes the differences to the step's input arrays. Scripts add, delete,
// show and hide slots through handles that are the slot index plus one. A slot freed while pressed
// leaves a queued release for the next step. The same table supplies the quads for drawing and is
// saved and loaded as one block, which is read completely before it replaces anything.
SVirtualKeyDef* g_pVirtualKeys = nullptr;
int g_NumSoftwareKeys = VKEY_SLOT_COUNT;
std::bitset<VKEY_SLOT_COUNT> g_LastVirtualKeys;

namespace {

// Keys and buttons of slots freed while pressed: they are released at the
// next step so that the held key does not stay down after its slot is gone.
struct PendingRelease {
    int32_t key;
    int32_t button;
};
// One entry per slot is enough: ReleaseLater clears the slot's pressed bit as it queues, and
// ProcessVirtualKeys sets bits again only after emptying the queue.
PendingRelease g_pendingReleases[VKEY_SLOT_COUNT];
int g_pendingReleaseCount = 0;

void ResetSlot(SVirtualKeyDef& slot, int index) {
    slot = SVirtualKeyDef{};
    slot.id = static_cast<uint16_t>(index);
}

void ReleaseLater(int index) {
    // Only a slot pressed in the last step owes a release. Clearing its bit also makes a second
    // free of the same slot queue nothing.
    if (!g_LastVirtualKeys.test(size_t(index))) return;
    g_LastVirtualKeys.reset(size_t(index));
    // Key and button are copied, because the slot may be given to a new key before the next step.
    const SVirtualKeyDef& slot = g_pVirtualKeys[index];
    if (g_pendingReleaseCount < VKEY_SLOT_COUNT) g_pendingReleases[g_pendingReleaseCount++] = {slot.key, slot.button};
}

bool IsKeyCode(int32_t key) { return key >= 1 && key <= 255; }
// The key code decides first: a slot with key 65 and button 1 acts as key 65, and one with key 300
// does nothing at all.
bool IsButton(const SVirtualKeyDef& slot) { return slot.key == 0 && slot.button >= 1 && slot.button <= 5; }

// p: pressed now; c: changed since the last step.
void ApplyKey(const SVirtualKeyDef& slot, bool p, bool c) {
    if (IsKeyCode(slot.key)) {
        // A slot neither pressed nor changed touches nothing, so a key held on the real keyboard
        // stays down. For key 32 under a pointer for two steps: step 1 sets down and pressed, step
        // 2 sets down only, step 3 clears down and sets released.
        if (p) {
            _IO_KeyDown[slot.key] = 1;
            if (c) _IO_KeyPressed[slot.key] = 1;
        } else if (c) {
            _IO_KeyDown[slot.key] = 0;
            _IO_KeyReleased[slot.key] = 1;
        }
    } else if (IsButton(slot)) {
        // A virtual button is only pressed in its first step and held from
        // the second on.
        IO_Button_Virtual(slot.button, p && c, p && !c, c && !p);
    }
}

void ApplyPendingReleases() {
    for (int i = 0; i < g_pendingReleaseCount; ++i) {
        // A temporary slot is enough, as ApplyKey reads only key and button; not pressed but
        // changed selects its release branch.
        SVirtualKeyDef gone{};
        gone.key = g_pendingReleases[i].key;
        gone.button = g_pendingReleases[i].button;
        ApplyKey(gone, false, true);
    }
    g_pendingReleaseCount = 0;
}

bool Inside(const SVirtualKeyDef& slot, int gx, int gy) {
    // The right and bottom edges are outside: x 10 with width 10 covers 10 to 19. A slot with zero
    // or negative width or height is never hit.
    return gx >= slot.x && gx < slot.right && gy >= slot.y && gy < slot.bottom;
}

// A script handle (1-128) as a slot index, or raises the scripts' error.
int SlotOfHandle(RValue* args) {
    const int handle = ZVGetInt32(args, 0);
    // A missing table counts as an illegal handle too, so callers may index the table whenever the
    // result is 0 or more.
    if (handle < 1 || handle > g_NumSoftwareKeys || !g_pVirtualKeys) {
        ZVError("Illegal virtual key handle");
        return -1;
    }
    return handle - 1;
}

void WriteInt(IBuffer* b, eBuffer_Type type, int32_t n) {
    // The buffer's own scratch value carries the number, so its earlier content is released before
    // it is overwritten. Every int32 fits exactly in the double.
    FREE_RValue(&b->m_Temp);
    b->m_Temp.kind = KIND_NUMBER;
    b->m_Temp.flags = 0;
    b->m_Temp.val = n;
    b->Write(type, &b->m_Temp);
}

bool ReadInt(IBuffer* b, eBuffer_Type type, int32_t& n) {
    // A nonzero result from Read is a failure, and n then keeps its old value.
    if (b->Read(type, &b->m_Temp) != 0) return false;
    n = ZVGetInt32(&b->m_Temp, 0);
    return true;
}

using resultset::SetNumber;

}  // namespace

void VirtualKeys_Create() {
    // An existing array is reused and its slots reset in place. This path queues no releases and
    // drops those still waiting, unlike DeleteAllVirtualKeys.
    if (!g_pVirtualKeys) g_pVirtualKeys = new SVirtualKeyDef[VKEY_SLOT_COUNT];
    for (int i = 0; i < VKEY_SLOT_COUNT; ++i) ResetSlot(g_pVirtualKeys[i], i);
    g_NumSoftwareKeys = VKEY_SLOT_COUNT;
    g_LastVirtualKeys.reset();
    g_pendingReleaseCount = 0;
}

void VirtualKeys_Free() {
    delete[] g_pVirtualKeys;
    g_pVirtualKeys = nullptr;
    g_LastVirtualKeys.reset();
    g_pendingReleaseCount = 0;
}

SVirtualKeyDef* AllocateVirtualKey() {
    if (!g_pVirtualKeys) return nullptr;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if (g_pVirtualKeys[i].flags == 0) return &g_pVirtualKeys[i];
    return nullptr;
}

void FreeVirtualKey(SVirtualKeyDef* key) {
    // Null and pointers outside the table are ignored; the subtraction below then gives the slot
    // index.
    if (!key || !g_pVirtualKeys || key < g_pVirtualKeys || key >= g_pVirtualKeys + g_NumSoftwareKeys) return;
    FreeVirtualKey(static_cast<int>(key - g_pVirtualKeys));
}

void FreeVirtualKey(int index) {
    if (!g_pVirtualKeys || index < 0 || index >= g_NumSoftwareKeys) return;
    // ProcessVirtualKeys skips inactive slots and would never release this one, so the release is
    // queued here.
    ReleaseLater(index);
    g_pVirtualKeys[index].flags = 0;
}

void DeleteAllVirtualKeys() {
    if (!g_pVirtualKeys) return;
    for (int i = 0; i < g_NumSoftwareKeys; ++i) FreeVirtualKey(i);
}

void ProcessVirtualKeys() {
    if (!g_pVirtualKeys) return;
    // Old releases go first: if a new slot with the same key is pressed in this step, its press
    // sets the key down again after the release cleared it.
    ApplyPendingReleases();
    // Rebuilt from nothing each step, so a slot under two pointers counts once and stays pressed
    // until neither is inside.
    std::bitset<VKEY_SLOT_COUNT> pressed;
    for (IO_PointerEvent& record : g_InputEvents) {
        if (record.state >= 0) continue;
        // Slots are laid out in GUI coordinates, so the window position is converted before the
        // test. The cast drops the fraction: 99.7 becomes 99 and is still inside a right edge of
        // 100.
        const int gx = static_cast<int>(mouse_x_to_gui(static_cast<float>(record.x)));
        const int gy = static_cast<int>(mouse_y_to_gui(static_cast<float>(record.y)));
        // The search does not stop at the first hit, so overlapping active slots are all pressed
        // by one pointer.
        for (int i = 0; i < g_NumSoftwareKeys; ++i) {
            const SVirtualKeyDef& slot = g_pVirtualKeys[i];
            if ((slot.flags & VKEY_FLAG_ACTIVE) && Inside(slot, gx, gy)) pressed.set(size_t(i));
        }
        // Consumed: the window rewrites the record while the pointer stays down.
        record.state = 0;
    }
    // A bit is set where the two steps differ. Pressed last step and not now gives changed without
    // pressed, a release; pressed in both gives pressed without changed, a hold.
    const std::bitset<VKEY_SLOT_COUNT> changed = pressed ^ g_LastVirtualKeys;
    for (int i = 0; i < g_NumSoftwareKeys; ++i) {
        const SVirtualKeyDef& slot = g_pVirtualKeys[i];
        if (slot.flags & VKEY_FLAG_ACTIVE) ApplyKey(slot, pressed.test(size_t(i)), changed.test(size_t(i)));
    }
    // Stored only after the comparison, as the starting point for the next step.
    g_LastVirtualKeys = pressed;
}

std::vector<VirtualKeyVertex> VirtualKeys_BuildQuads(const VirtualKeyScreen& screen) {
    std::vector<VirtualKeyVertex> out;
    if (!g_pVirtualKeys) return out;
    // Counting first lets a screen without drawn keys return early and sizes the vector once: 3
    // drawn keys reserve 18 vertices.
    int drawn = 0;
    for (int i = 0; i < g_NumSoftwareKeys; ++i)
        if (g_pVirtualKeys[i].flags & VKEY_FLAG_DRAWN) ++drawn;
    if (drawn == 0) return out;
    out.reserve(size_t(drawn) * 6);
    const float gw = static_cast<float>(screen.guiWidth < 0 ? screen.deviceWidth : screen.guiWidth);
    const float gh = static_cast<float>(screen.guiHeight < 0 ? screen.deviceHeight : screen.guiHeight);
    // The letterbox offset lies on both sides, so it is taken off twice. With device width 1920,
    // offset 240 and GUI width 320 the span is 1440, and GUI x 160 maps to 160 / 320 * 1440 + 240
    // = 960.
    const float spanX = static_cast<float>(screen.deviceWidth) - 2.0f * screen.offsetX;
    const float spanY = static_cast<float>(screen.deviceHeight) - 2.0f * screen.offsetY;
    // A zero GUI size would divide by zero: nothing sensible can be drawn.
    if (gw <= 0.0f || gh <= 0.0f) return out;
    auto mapX = [&](int32_t u) { return static_cast<float>(u) / gw * spanX + screen.offsetX; };
    auto mapY = [&](int32_t v) { return static_cast<float>(v) / gh * spanY + screen.offsetY; };
    auto vertex = [](float x, float y) { return VirtualKeyVertex{x, y, 0.5f, 0xFFFFFFFFu, 0.0f, 0.0f}; };
    for (int i = 0; i < g_NumSoftwareKeys; ++i) {
        const SVirtualKeyDef& slot = g_pVirtualKeys[i];
        if (!(slot.flags & VKEY_FLAG_DRAWN)) continue;
        const float x1 = mapX(slot.x), y1 = mapY(slot.y), x2 = mapX(slot.right), y2 = mapY(slot.bottom);
        // The two triangles share the diagonal from top left to bottom right and run round in the
        // same direction.
        out.push_back(vertex(x1, y1));
        out.push_back(vertex(x2, y1));
        out.push_back(vertex(x2, y2));
        out.push_back(vertex(x2, y2));
        out.push_back(vertex(x1, y2));
        out.push_back(vertex(x1, y1));
    }
    return out;
}

void VirtualKeys_Serialise(IBuffer* buffer) {
    WriteInt(buffer, eBuffer_S32, VKEY_SAVE_TAG);
    WriteInt(buffer, eBuffer_S32, VKEY_SLOT_COUNT);
    // Without a table, free slots are written in its place, so the block always has its full 128
    // entries, as VirtualKeys_ReadSaved requires.
    for (int i = 0; i < VKEY_SLOT_COUNT; ++i) {
        SVirtualKeyDef free;
        ResetSlot(free, i);
        const SVirtualKeyDef& s = g_pVirtualKeys ? g_pVirtualKeys[i] : free;
        WriteInt(buffer, eBuffer_S16, int16_t(s.flags));
        WriteInt(buffer, eBuffer_S16, int16_t(s.id));
        // This order is the file format: VirtualKeys_ReadSaved assigns words[0] to words[9] by
        // position, so both must change together.
        const int32_t words[10] = {s.x,      s.y,           s.right,       s.bottom, s.width,
                                   s.height, s.reserved[0], s.reserved[1], s.key,    s.button};
        for (int32_t w : words) WriteInt(buffer, eBuffer_S32, w);
    }
}

bool VirtualKeys_ReadSaved(IBuffer* buffer, VirtualKeysSaved& out) {
    int32_t tag = 0, count = 0;
    if (!buffer || !ReadInt(buffer, eBuffer_S32, tag) || tag != VKEY_SAVE_TAG) return false;
    // Saved games of this system always hold the whole table; any other count
    // is damage, and checking the bytes first keeps a short block from being
    // half read.
    if (!ReadInt(buffer, eBuffer_S32, count) || count != VKEY_SLOT_COUNT) return false;
    if (buffer->Remaining() < count * VKEY_SAVED_SLOT_BYTES) return false;
    // Slots are collected in a local copy, so a failure halfway leaves the caller's out as it was.
    VirtualKeysSaved read;
    read.count = count;
    for (int i = 0; i < count; ++i) {
        int32_t flags = 0, id = 0;
        int32_t words[10] = {};
        if (!ReadInt(buffer, eBuffer_S16, flags) || !ReadInt(buffer, eBuffer_S16, id)) return false;
        for (int32_t& w : words)
            if (!ReadInt(buffer, eBuffer_S32, w)) return false;
        // Ids are the slots' own indices; another id would hand scripts the
        // wrong handle.
        if (uint16_t(id) != i) return false;
        SVirtualKeyDef& s = read.slots[i];
        // The value was written as a signed 16-bit number, and the cast restores the unsigned one:
        // -1 becomes 65535.
        s.flags = uint16_t(flags);
        s.id = uint16_t(id);
        s.x = words[0];
        s.y = words[1];
        s.right = words[2];
        s.bottom = words[3];
        s.width = words[4];
        s.height = words[5];
        s.reserved[0] = words[6];
        s.reserved[1] = words[7];
        s.key = words[8];
        s.button = words[9];
    }
    if (buffer->ReadFailed()) return false;
    out = read;
    return true;
}

void VirtualKeys_Apply(VirtualKeysSaved& saved) {
    if (!g_pVirtualKeys) VirtualKeys_Create();
    // Keys held by the old table are let go; the loaded table starts unpressed.
    DeleteAllVirtualKeys();
    const int n = saved.count < g_NumSoftwareKeys ? saved.count : g_NumSoftwareKeys;
    // Copied only after the old slots were freed, since their queued releases need the old key
    // codes. With the pressed bits cleared, a loaded key already under a pointer counts as newly
    // pressed.
    for (int i = 0; i < n; ++i) g_pVirtualKeys[i] = saved.slots[i];
}

bool VirtualKeys_DeSerialise(IBuffer* buffer) {
    VirtualKeysSaved saved;
    if (!VirtualKeys_ReadSaved(buffer, saved)) return false;
    VirtualKeys_Apply(saved);
    return true;
}

void F_VirtualKeyAdd(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SVirtualKeyDef* slot = AllocateVirtualKey();
    if (!slot) {
        SetNumber(result, -1.0);
        return;
    }
    // The id is kept across the reset, which would set it to 0 and make every new key return
    // handle 1.
    const uint16_t id = slot->id;
    *slot = SVirtualKeyDef{};
    slot->id = id;
    slot->x = ZVGetInt32(args, 0);
    slot->y = ZVGetInt32(args, 1);
    slot->width = ZVGetInt32(args, 2);
    slot->height = ZVGetInt32(args, 3);
    slot->key = ZVGetInt32(args, 4);
    // Wrapping sums would turn a huge key into one that covers nothing or everything.
    slot->right = static_cast<int32_t>(static_cast<int64_t>(slot->x) + slot->width);
    slot->bottom = static_cast<int32_t>(static_cast<int64_t>(slot->y) + slot->height);
    // Nonzero flags also mark the slot as taken. The key reacts to pointers at once but is not
    // drawn until virtual_key_show.
    slot->flags = VKEY_FLAG_ACTIVE;
    SetNumber(result, id + 1);
}

void F_VirtualKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = SlotOfHandle(args);
    if (index >= 0) FreeVirtualKey(index);
}

void F_VirtualKeyShow(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = SlotOfHandle(args);
    if (index >= 0) g_pVirtualKeys[index].flags |= VKEY_FLAG_DRAWN;
}

void F_VirtualKeyHide(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int index = SlotOfHandle(args);
    // Only drawing stops: flags 3 become 1, and the hidden key still reacts to pointers.
    if (index >= 0) g_pVirtualKeys[index].flags &= static_cast<uint16_t>(~VKEY_FLAG_DRAWN);
}

void VirtualKeys_InitFunctions() {
    // F_VirtualKeyAdd reads five arguments without looking at the count passed to it, so the
    // number here must match what it reads.
    Function_Add("virtual_key_add", F_VirtualKeyAdd, 5, true);
    Function_Add("virtual_key_delete", F_VirtualKeyDelete, 1, true);
    Function_Add("virtual_key_show", F_VirtualKeyShow, 1, true);
    Function_Add("virtual_key_hide", F_VirtualKeyHide, 1, true);
}

namespace {

VirtualKeyScreen DeviceScreen() {
    VirtualKeyScreen screen;
    // The GUI size stays at -1, which VirtualKeys_BuildQuads takes as the device size.
    screen.deviceWidth = g_DeviceWidth;
    screen.deviceHeight = g_DeviceHeight;
    return screen;
}

VirtualKeyScreenSource g_screenSource = DeviceScreen;

}  // namespace

// Null is replaced here, so VirtualKeys_Screen can call the source without a check.
void VirtualKeys_SetScreenSource(VirtualKeyScreenSource source) { g_screenSource = source ? source : DeviceScreen; }

VirtualKeyScreen VirtualKeys_Screen() {
    VirtualKeyScreen screen = g_screenSource();
    // The device size a source returns is overwritten, so a source only has to supply the offsets
    // and the GUI size.
    screen.deviceWidth = g_DeviceWidth;
    screen.deviceHeight = g_DeviceHeight;
    return screen;
}
