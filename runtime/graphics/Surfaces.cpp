// Surfaces: the table, the target stack and the surface draws.
#include "runtime/graphics/Surfaces.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/data/GameHeader.h"
#include "runtime/data/Hash.h"
#include "runtime/graphics/DrawSetup.h"
#include "runtime/graphics/GraphicsDevice.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderTargets.h"
#include "runtime/graphics/Texture.h"
#include "runtime/graphics/TextureDraw.h"
#include "runtime/graphics/Transform3D.h"
#include "runtime/graphics/VertexBatch.h"
#include "runtime/graphics/images/Bitmap.h"
#include "runtime/graphics/opengl/GLDevice.h"
#include "runtime/graphics/opengl/GLStates.h"
#include "runtime/graphics/opengl/GLTexture.h"

// The table owns its records; deleting an entry releases nothing else.
void HashReleaseEntry(RSurface*);
void HashUndefineEntry(RSurface*);
void HashReleaseEntry(RSurface*) {}
void HashUndefineEntry(RSurface*) {}

int g_ApplicationSurface = kNoApplicationSurface;

Hash<RSurface>* g_surfaces = nullptr;
int32_t g_currSurfID = 0;
uint8_t g_createsurfacedepthbuffers = 1;
int32_t currenttargets[4] = {-1, -1, -1, -1};
int32_t currentDepthBuffer = -1;
SurfaceStackEntry SurfaceStack[kSurfaceStackEntries];
int32_t StackSP = 0;
int64_t g_SurfaceTargetBinds = 0;

namespace {

constexpr int kBuckets = 128;
constexpr float kDegToRad = 0.017453292f;

SurfaceCameraLink s_camera;

Hash<RSurface>& Table() {
    if (!g_surfaces) g_surfaces = new Hash<RSurface>(kBuckets);
    return *g_surfaces;
}

// The node of each surface found lately, by its id's low bits. Widgets ask
// whether their surface exists and how large it is every frame, and a walk
// of the table's chain is a cold load per node; ids are handed out in turn,
// so the live surfaces rarely share a place here. A place names its id, so
// a stale place is a miss, never a wrong answer; a node leaves its place
// when its record is removed or the table is cleared.
struct FoundSurface {
    int id = -1;
    HashNode<RSurface>* node = nullptr;
    RSurface* record = nullptr;  // the node's, which a node never changes
};
constexpr int kFoundPlaces = 1024;
FoundSurface s_found[kFoundPlaces];

FoundSurface& FoundPlace(int id) { return s_found[uint32_t(id) & (kFoundPlaces - 1)]; }

void ForgetFound() { std::fill(std::begin(s_found), std::end(s_found), FoundSurface{}); }

HashNode<RSurface>* FindNode(int id) {
    FoundSurface& found = FoundPlace(id);
    if (found.node && found.id == id) return found.node;
    Hash<RSurface>& table = Table();
    if (table.m_Mask < 0) return nullptr;
    for (HashNode<RSurface>* n = table.FirstIn(table.BucketOf(uint32_t(id))); n; n = n->m_pNext)
        if (n->m_Hash == uint32_t(id)) {
            found = {id, n, n->m_pObj};
            return n;
        }
    return nullptr;
}

void RemoveRecord(int id) {
    if (HashNode<RSurface>* n = FindNode(id)) {
        FoundPlace(id) = {};
        Table().DeleteNode(n, eDelete_FreeEntry);
    }
}

bool IsCurrentTarget(int id) {
    if (id == currentDepthBuffer) return true;
    return std::find(currenttargets, currenttargets + 4, id) != currenttargets + 4;
}

// A surface going away while drawing aims at it takes its stack entry with it.
void PopIfCurrent(int id) {
    if (IsCurrentTarget(id) && StackSP > 0) ZVKTL_surface_reset_target();
}

Texture* TextureOf(int slot) { return slot >= 0 ? GR_Texture_Get_Surface(slot) : nullptr; }

// A reset binds the target it goes back to as it is, so a target set with
// another surface's depth and then reset still has that depth attached.
// Before that depth goes, the target being drawn into gets the depth the
// surface stack says it is drawn with: without it the target would draw
// with no depth test (deleted) or with a depth another target may take.
void GiveBoundTargetItsDepth(const RSurface* leaving) {
    if (leaving->textureDepth < 0 || currenttargets[0] < 0 || currenttargets[0] == leaving->id) return;
    const RSurface* bound = GR_Surface_Get(currenttargets[0]);
    const RSurface* depth = currentDepthBuffer != leaving->id ? GR_Surface_Get(currentDepthBuffer) : nullptr;
    if (!bound) return;
    ReplaceLeavingDepthOfBound(TextureOf(bound->texture), TextureOf(leaving->textureDepth),
                               depth ? TextureOf(depth->textureDepth) : nullptr);
}

void FreeTextures(const RSurface* s) {
    GiveBoundTargetItsDepth(s);
    if (s->texture >= 0) GR_Texture_Free(s->texture);
    if (s->textureDepth >= 0) GR_Texture_Free(s->textureDepth);
}

// A failed create or re-create: the record goes, and an application surface
// that could not be made is 1 x 1.
int FailCreate(int id) {
    if (id == g_ApplicationSurface) {
        g_ApplicationWidth = 1;
        g_ApplicationHeight = 1;
    }
    RemoveRecord(id);
    return -1;
}

bool ValidSize(int width, int height) {
    return width > 0 && height > 0 && width <= Graphics::GetMaxTextureSize() && height <= Graphics::GetMaxTextureSize();
}

// The application surface is stored in the window's channel order, so that
// showing it one texel to a pixel is a row copy (CopyOntoWindowOneToOne), but
// only with a depth attachment from the start: a software driver may take
// another path for draws into a blue-first target without depth or stencil,
// and that path's pixels are not those of the red-first target. Every other
// surface keeps the red-first order.
int Create(int width, int height, int id, int format, bool special, bool application = false) {
    RSurface* record = nullptr;
    if (id < 0) {
        // A size the device cannot make would give a texture without a
        // framebuffer that "binds" while drawing still goes to the window.
        if (!ValidSize(width, height)) {
            dbg_csol.Output("Surface create failed: invalid size %d x %d\n", width, height);
            return -1;
        }
        while (FindNode(g_currSurfID)) ++g_currSurfID;
        id = g_currSurfID++;
        record = new RSurface{id, 0, 0, 0, 0};
        Table().Insert(uint32_t(id), record);
    } else {
        record = GR_Surface_Get(id);
        if (!record) return -1;
        if (!ValidSize(width, height)) {
            dbg_csol.Output("Surface create failed: invalid size %d x %d\n", width, height);
            return FailCreate(id);
        }
    }
    application = application || id == g_ApplicationSurface;
    const bool blueFirst = application && !special && g_createsurfacedepthbuffers == 1;
    const int colour = GR_Texture_Create_Empty(width, height, true, special, format, blueFirst);
    if (colour < 0) return FailCreate(id);
    int depth = -1;
    if (g_createsurfacedepthbuffers == 1) {
        depth = GR_Texture_Create_Empty(width, height, false, special, eTextureFormat_Depth24);
        if (depth < 0) {
            GR_Texture_Free(colour);
            return FailCreate(id);
        }
    }
    if (blueFirst) {
        Texture* stored = GR_Texture_Get_Surface(colour);
        if (stored && (stored->flags & TEX_BLUE_FIRST))
            AttachDepthToTarget(stored, depth >= 0 ? GR_Texture_Get_Surface(depth) : nullptr);
    }
    record->texture = colour;
    record->textureDepth = depth;
    record->width = width;
    record->height = height;
    if (id == g_ApplicationSurface) {
        g_ApplicationWidth = width;
        g_ApplicationHeight = height;
    }
    return id;
}

// The coordinate fix of the back end: none while a surface is the target, and
// on the window the value it starts with (1), so that shapes land on the same
// rows of the window before the first surface and after every reset. (-1
// there would move every shape drawn after a reset 0.02 pixels from where the
// same shape landed before.)
void SetCoordFix() { g_GLCoordFixScaleY = g_RenderTargetActive == -1 ? 0.0f : 1.0f; }

// The view area and matrices the drawing set-up holds, standing in for a camera.
void RestoreViewArea(const SurfaceStackEntry& e) {
    GR_D3D_Set_View_Area(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle);
    Graphics::SetMatrices(nullptr, e.viewMatrix.m, e.projMatrix.m);
}

Texture* ColourTexture(const RSurface* s) { return s ? GR_Texture_Get_Surface(s->texture) : nullptr; }

}  // namespace

void Surfaces_SetCameraLink(const SurfaceCameraLink& link) { s_camera = link; }

// The surface formats share their names with the texture formats.
const char* GetSurfaceFormatName(int format) { return TextureFormat_Name(format); }

bool GR_Surface_Is_Format_Supported(int format) { return format == 6 || (format >= 9 && format <= 15); }

int GR_Surface_Create(int width, int height, int id, int format) { return Create(width, height, id, format, false); }

int GR_Surface_Create_Application(int width, int height) {
    return Create(width, height, -1, eTextureFormat_A8R8G8B8, false, true);
}

int GR_Surface_Create_Special(int width, int height, int id, int kind) {
    const int format = kind == 1 ? eTextureFormat_R8 : (kind == 2 ? eTextureFormat_R8G8 : 0);
    return Create(width, height, id, format, true);
}

bool GR_Surface_Exists(int id) { return GR_Surface_Get(id) != nullptr; }

RSurface* GR_Surface_Get(int id) {
    // A surface found lately is answered from its place, without its node.
    const FoundSurface& found = FoundPlace(id);
    if (found.node && found.id == id) return found.record;
    HashNode<RSurface>* n = FindNode(id);
    return n ? n->m_pObj : nullptr;
}

int GR_Surface_Get_Width(int id) {
    if (id == g_ApplicationSurface) return g_ApplicationWidth;
    const RSurface* s = GR_Surface_Get(id);
    return s ? s->width : -1;
}

int GR_Surface_Get_Height(int id) {
    if (id == g_ApplicationSurface) return g_ApplicationHeight;
    const RSurface* s = GR_Surface_Get(id);
    return s ? s->height : -1;
}

int GR_Surface_Get_Texture(int id) {
    const RSurface* s = GR_Surface_Get(id);
    return s ? s->texture : -1;
}

int GR_Surface_Get_Texture_Depth(int id) {
    const RSurface* s = GR_Surface_Get(id);
    return s ? s->textureDepth : -1;
}

bool GR_Surface_Has_Depth(int id) {
    const RSurface* s = GR_Surface_Get(id);
    return s && s->textureDepth != -1;
}

int GR_Surface_Get_Format(int id) {
    const Texture* t = ColourTexture(GR_Surface_Get(id));
    return t ? t->format : 0;
}

bool FindActiveSurface(int id) {
    // -1 marks an empty stage, not a surface in use.
    if (id < 0) return false;
    if (id == currentDepthBuffer) return true;
    if (std::find(currenttargets, currenttargets + 4, id) != currenttargets + 4) return true;
    for (int i = 0; i < StackSP; ++i) {
        const SurfaceStackEntry& e = SurfaceStack[i];
        if (e.depthBuffer == id || std::find(e.targets, e.targets + 4, id) != e.targets + 4) return true;
    }
    return false;
}

void GR_Surface_Free(int id, bool force) {
    if (!force && id == g_ApplicationSurface) return;
    Graphics::Flush();
    if (const RSurface* s = GR_Surface_Get(id)) {
        PopIfCurrent(id);
        FreeTextures(s);
    }
    RemoveRecord(id);
}

bool GR_Texture_Free_Only(int id) {
    Graphics::Flush();
    RSurface* s = GR_Surface_Get(id);
    if (!s) return false;
    PopIfCurrent(id);
    FreeTextures(s);
    s->texture = -1;
    s->width = 0;
    s->height = 0;
    if (id == g_ApplicationSurface) {
        g_ApplicationWidth = 1;
        g_ApplicationHeight = 1;
    }
    return true;
}

RSurface* _FreeSurfaceData(int id) {
    RSurface* s = GR_Surface_Get(id);
    if (s) FreeTextures(s);
    return s;
}

void GR_Surface_FreeAll() {
    Hash<RSurface>& table = Table();
    for (HashNode<RSurface>* n = table.First(); n; n = table.Next(n)) {
        if (!n->m_pObj) continue;
        PopIfCurrent(n->m_pObj->id);
        FreeTextures(n->m_pObj);
    }
    table.Clear(eDelete_FreeEntry);
    ForgetFound();
    g_ApplicationSurface = kNoApplicationSurface;
}

void Surfaces_ForgetAll() {
    if (g_surfaces) g_surfaces->Clear(eDelete_FreeEntry);
    ForgetFound();
}

bool GR_Surface_Resize(int id, int width, int height) {
    if (FindActiveSurface(id)) {
        ZVError(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
            "surface stack.");
        return false;
    }
    const int format = GR_Surface_Get_Format(id);
    if (!GR_Texture_Free_Only(id)) return false;
    return GR_Surface_Create(width, height, id, format) >= 0;
}

bool ZVKTL_surface_set_target_ext(int stage, int id, int depthId) {
    if (depthId == -1 && stage == 0) depthId = id;
    if (static_cast<unsigned>(stage) >= 4) {
        dbg_csol.Output("surface_set_target failing as stage not valid %d %d\n", stage, StackSP);
        return false;
    }
    const bool changes = currenttargets[stage] != id || (stage == 0 && currentDepthBuffer != depthId);
    if (changes) {
        if (g_GraphicsInitialised != 1) {
            dbg_csol.Output("surface_set_target failing as graphics are not valid %d\n", StackSP);
            return false;
        }
        Graphics::Flush();
    }
    const RSurface* surface = GR_Surface_Get(id);
    if (!surface) {
        ZVError("Trying to set a surface target that does not exist.");
        return false;
    }
    Texture* depth = nullptr;
    if (depthId != -1) {
        const RSurface* d = GR_Surface_Get(depthId);
        if (!d) {
            ZVError("Trying to use a depth buffer of a surface target that does not exist.");
            return false;
        }
        depth = d->textureDepth >= 0 ? GR_Texture_Get_Surface(d->textureDepth) : nullptr;
    }
    Texture* colour = ColourTexture(surface);
    if (!colour) {
        dbg_csol.Output("surface_set_target failing as texture is NULL\n");
        return false;
    }
    if (StackSP >= kSurfaceStackLimit) {
        ZVError("Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    if (stage != 0) {
        if (!changes) return true;
        currenttargets[stage] = id;
        ++g_SurfaceTargetBinds;
        return Graphics::SetRenderTarget(stage, colour, nullptr);
    }

    SurfaceStackEntry& e = SurfaceStack[StackSP];
    e.viewPortX = g_ViewPortX;
    e.viewPortY = g_ViewPortY;
    e.viewPortW = g_ViewPortW;
    e.viewPortH = g_ViewPortH;
    float view[5];
    int cameraId = -1;
    if (s_camera.activeCamera && s_camera.activeCamera(&cameraId, view, &e.viewMatrix, &e.projMatrix)) {
        e.viewX = view[0];
        e.viewY = view[1];
        e.viewW = view[2];
        e.viewH = view[3];
        e.viewAngle = view[4];
        e.cameraID = cameraId;
    } else {
        e.viewX = g_ViewAreaX;
        e.viewY = g_ViewAreaY;
        e.viewW = g_ViewAreaW;
        e.viewH = g_ViewAreaH;
        e.viewAngle = g_ViewAreaA;
        e.cameraID = -1;
        // No camera to hand back: the matrices in effect are what the pop restores.
        Graphics::GetMatrix(MATRIX_VIEW, e.viewMatrix.m);
        Graphics::GetMatrix(MATRIX_PROJECTION, e.projMatrix.m);
    }
    e.ignoreCull = g_SpriteIgnoreCull ? 1 : 0;
    std::copy(currenttargets, currenttargets + 4, e.targets);
    e.depthBuffer = currentDepthBuffer;
    ++StackSP;
    if (!changes) return true;

    if (!Graphics::SaveRenderTarget()) {
        ZVError("surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
        return false;
    }
    ++g_SurfaceTargetBinds;
    if (!Graphics::SetRenderTarget(0, colour, depth)) {
        dbg_csol.Output("surface_set_target failing as SetRenderTarget failed %d\n", StackSP);
        return false;
    }
    GR_D3D_Set_View_Port(0, 0, surface->width, surface->height);
    const float w = static_cast<float>(surface->width), h = static_cast<float>(surface->height);
    if (s_camera.updateDefaultCamera)
        s_camera.updateDefaultCamera(0, 0, w, h, 0);
    else
        GR_D3D_Set_View_Area(0, 0, w, h, 0);
    SetCoordFix();
    currenttargets[0] = id;
    currentDepthBuffer = depthId;
    return true;
}

bool ZVKTL_surface_reset_target() {
    if (StackSP <= 0) {
        ZVError("Unbalanced surface stack. you are trying to pop a surface that has not been set.");
        return false;
    }
    const SurfaceStackEntry& e = SurfaceStack[StackSP - 1];
    const bool rebind = !std::equal(e.targets, e.targets + 4, currenttargets) || e.depthBuffer != currentDepthBuffer;
    if (rebind) {
        if (g_GraphicsInitialised != 1) {
            dbg_csol.Output("surface_reset_target failing as graphics not valid %d\n", StackSP);
            return false;
        }
        Graphics::Flush();
        if (!Graphics::RestoreRenderTarget()) {
            dbg_csol.Output("surface_reset_target failing as RestoreRenderTarget fails %d\n", StackSP);
            return false;
        }
        ++g_SurfaceTargetBinds;
        SetCoordFix();
    }
    --StackSP;
    std::copy(e.targets, e.targets + 4, currenttargets);
    currentDepthBuffer = e.depthBuffer;
    g_SpriteIgnoreCull = e.ignoreCull != 0;
    if (StackSP == 0 && s_camera.inGUIPass && s_camera.inGUIPass()) {
        if (s_camera.setGuiView) s_camera.setGuiView();
        return true;
    }
    if (!rebind) return true;
    GR_D3D_Set_View_Port(e.viewPortX, e.viewPortY, e.viewPortW, e.viewPortH);
    if (e.cameraID == -1) {
        // No camera was active at the push, so the entry holds the matrices
        // that were in effect (not a camera's): the view area and those
        // matrices come back, and the camera the set made active goes.
        if (s_camera.clearActiveCamera) s_camera.clearActiveCamera();
        RestoreViewArea(e);
        return true;
    }
    if (e.cameraID != -2 && s_camera.restoreCamera) {
        bool isDefault = false;
        if (s_camera.restoreCamera(e.cameraID, e.viewMatrix, e.projMatrix, &isDefault) && !isDefault) return true;
    }
    if (s_camera.updateActiveCamera) s_camera.updateActiveCamera(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle);
    const bool applied = s_camera.applyToActiveCamera && s_camera.applyToActiveCamera(e.viewMatrix, e.projMatrix);
    // Without a camera to take the saved camera's matrices, the drawing
    // set-up's own view of the saved area stands in.
    if (!applied) GR_D3D_Set_View_Area(e.viewX, e.viewY, e.viewW, e.viewH, e.viewAngle);
    return true;
}

int ZVKTL_surface_get_target() { return currenttargets[0]; }

int ZVKTL_surface_get_target_depth() { return currentDepthBuffer; }

int ZVKTL_surface_get_target_ext(int stage) { return stage >= 0 && stage < 4 ? currenttargets[stage] : -1; }

void GR_handle_destroyed_camera(int cameraId) {
    for (int i = StackSP - 1; i >= 0; --i)
        if (SurfaceStack[i].cameraID == cameraId) SurfaceStack[i].cameraID = -2;
}

void GR_Surface_DrawSimple(int id, float x, float y) {
    if (const RSurface* s = GR_Surface_Get(id)) GR_Texture_Draw_Simple(s->texture, x, y);
}

void GR_Surface_Draw(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
    if (const RSurface* s = GR_Surface_Get(id))
        GR_Texture_Draw(s->texture, 0, 0, x, y, xscale, yscale, angle * kDegToRad, colour, alpha);
}

void GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    if (!s || width <= 0 || height <= 0 || s->width <= 0 || s->height <= 0) return;
    GR_Texture_Draw(s->texture, 0, 0, x, y, width / static_cast<float>(s->width),
                    height / static_cast<float>(s->height), 0, colour, alpha);
}

bool ZVKTL_draw_surface_part_ext(int id, float left, float top, float width, float height, float x, float y,
                                 float xscale, float yscale, uint32_t colour, float alpha) {
    const RSurface* s = GR_Surface_Get(id);
    if (!s) {
        ZVError("Trying to use non-existing surface.");
        return false;
    }
    GR_Texture_Draw_Part(s->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
    return true;
}

void GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y, float xscale,
                            float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha) {
    if (const RSurface* s = GR_Surface_Get(id))
        GR_Texture_Draw_Part_Color(s->texture, left, top, width, height, x, y, xscale, yscale, angle * kDegToRad, c1,
                                   c2, c3, c4, alpha);
}

void GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileH, bool tileV, float areaLeft,
                          float areaTop, float areaWidth, float areaHeight, uint32_t colour, float alpha) {
    if (const RSurface* s = GR_Surface_Get(id))
        GR_Texture_Draw_Tiled(s->texture, 0, 0, x, y, xscale, yscale, tileH, tileV, areaLeft, areaTop, areaWidth,
                              areaHeight, colour, alpha);
}

IBitmap* GR_Surface_Screenshot_Part(int id, int x, int y, int width, int height) {
    if (g_GraphicsInitialised != 1) return nullptr;
    Graphics::Flush();
    Texture* t = ColourTexture(GR_Surface_Get(id));
    if (!t) return nullptr;
    if (t->format != eTextureFormat_A8R8G8B8) {
        dbg_csol.Output("GR_Surface_Screenshot_Part - can't add surface with format %s, must be %s\n",
                        GetSurfaceFormatName(t->format), "surface_rgba8unorm");
        return nullptr;
    }
    if (width <= 0 || height <= 0) return nullptr;
    const size_t rowBytes = size_t(width) * 4;
    uint8_t* pixels = nullptr;
    if (x >= 0 && y >= 0 && int64_t(x) + width <= t->width && int64_t(y) + height <= t->height) {
        pixels = Graphics::Surface_GrabRect(t, x, y, width, height);
    } else {
        dbg_csol.Output("Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y,
                        width, height);
        pixels = static_cast<uint8_t*>(MemoryManager::Alloc(rowBytes * size_t(height), __FILE__, __LINE__, true));
        const int sx = std::max(x, 0), sy = std::max(y, 0);
        const int cw = static_cast<int>(std::min<int64_t>(int64_t(width) + std::min(x, 0), t->width - sx));
        const int ch = static_cast<int>(std::min<int64_t>(int64_t(height) + std::min(y, 0), t->height - sy));
        if (pixels && cw > 0 && ch > 0) {
            if (uint8_t* part = Graphics::Surface_GrabRect(t, sx, sy, cw, ch)) {
                const int col = -std::min(x, 0), row0 = -std::min(y, 0);
                for (int r = 0; r < ch; ++r)
                    std::memcpy(pixels + size_t(row0 + r) * rowBytes + size_t(col) * 4, part + size_t(r) * cw * 4,
                                size_t(cw) * 4);
                MemoryManager::Free(part);
            }
        }
    }
    if (!pixels) return nullptr;
    IBitmap* bitmap = IBitmap::Create();
    bitmap->SetPixelFormat(PF_32BIT);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    int stride = 0;
    uint8_t* bits = bitmap->LockBits(0, nullptr, &stride);
    if (bits)
        for (int r = 0; r < height; ++r)
            std::memcpy(bits + size_t(r) * size_t(stride), pixels + size_t(r) * rowBytes, rowBytes);
    bitmap->UnlockBits(bits);
    MemoryManager::Free(pixels);
    return bitmap;
}

void Surfaces_ResetForTest() {
    while (StackSP > 0 && ZVKTL_surface_reset_target()) {
    }
    StackSP = 0;
    if (g_surfaces) {
        for (HashNode<RSurface>* n = g_surfaces->First(); n; n = g_surfaces->Next(n))
            if (n->m_pObj) FreeTextures(n->m_pObj);
        g_surfaces->Clear(eDelete_FreeEntry);
    }
    ForgetFound();
    g_currSurfID = 0;
    g_createsurfacedepthbuffers = 1;
    std::fill(currenttargets, currenttargets + 4, -1);
    currentDepthBuffer = -1;
    g_ApplicationSurface = kNoApplicationSurface;
    g_SurfaceTargetBinds = 0;
    s_camera = SurfaceCameraLink{};
}
