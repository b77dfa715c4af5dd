// Room drawing in the frame loop.
#include "runtime/run/loop/RoomDrawLink.h"

#include "runtime/layers/LayerTextFonts.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/run/loop/GameState.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/world/RoomList.h"

namespace {

// The update installed by the room change (at room start).
void UpdateActiveListsNow() {
    if (g_UpdateActiveLists) g_UpdateActiveLists();
}

}  // namespace

void RoomDraw_Link() {
    RoomDrawHooks hooks;
    hooks.currentView = &Current_View;
    hooks.cursorSprite = &Cursor_Sprite;
    hooks.cursorSubimage = &Cursor_Subimage;
    hooks.updateActiveLists = UpdateActiveListsNow;
    RoomDraw_SetHooks(hooks);
    g_DrawRoom = Draw_Room;
    // Text elements draw with the text module's fonts and layout.
    LayerText_UseTextModule();
}
