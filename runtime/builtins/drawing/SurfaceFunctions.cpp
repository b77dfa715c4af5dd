// The surface built-ins over the drawing layer's surface table and target
// stack. Rectangles that read or copy pixels are clipped to the surfaces
// they touch; an empty one does nothing.
#include "runtime/builtins/drawing/SurfaceFunctions.h"

#include <algorithm>
#include <string>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/drawing/ColourFunctions.h"
#include "runtime/builtins/drawing/TiledArgs.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/RefKind.h"
#include "runtime/data/Buffer.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/DebugTags.h"
#include "runtime/graphics/ColourConversions.h"
#include "runtime/graphics/Primitives.h"
#include "runtime/graphics/RenderStateManager.h"
#include "runtime/graphics/Surfaces.h"
#include "runtime/graphics/Texture.h"
#include "runtime/layers/RoomDraw.h"
#include "runtime/world/Room.h"

using namespace assetresults;

namespace {

constexpr int kDebugTagSurfaces = 4;
constexpr int kMaxSurfaceSize = 8192;
constexpr uint32_t kWhite = 0xFFFFFFu;
constexpr const char* kNoSurface = "Trying to use non-existing surface.";

// A surface argument's id, as the general reference reader gives it. Draw
// events ask after their surfaces hundreds of times a frame, nearly always
// with a reference tagged as a surface: that one is read in place.
bool IsSurfaceRef(const RValue& a) {
    return KIND_OF(&a) == KIND_REF && static_cast<uint32_t>(static_cast<uint64_t>(a.v64) >> 32) == reftag::kSurface;
}

int SurfaceId(RValue* args, int i, bool quiet) {
    if (IsSurfaceRef(args[i])) return args[i].v32;
    return ZVGetRef(args, i, reftag::kSurface, 0, nullptr, true, quiet);
}

int SurfaceArg(RValue* args, int i) { return SurfaceId(args, i, false); }

void Tag(const char* format, int a, int b, int c) {
    if (!g_DebugBuild) Debug_AddTag(kDebugTagSurfaces, format, a, b, c);
}

bool SizeInRange(int w, int h) { return w >= 1 && h >= 1 && w <= kMaxSurfaceSize && h <= kMaxSurfaceSize; }

// Clips (x, y, w, h) to a surface of size sw x sh; false when nothing is left.
bool Clip(int sw, int sh, int* x, int* y, int* w, int* h) {
    const int64_t x0 = std::max<int64_t>(*x, 0), y0 = std::max<int64_t>(*y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(*x) + *w, sw), y1 = std::min<int64_t>(int64_t(*y) + *h, sh);
    if (x1 <= x0 || y1 <= y0) return false;
    *x = int(x0);
    *y = int(y0);
    *w = int(x1 - x0);
    *h = int(y1 - y0);
    return true;
}

Texture* SurfaceTexture(int id) { return GR_Texture_Get_Surface(GR_Surface_Get_Texture(id)); }

void ReadPixel(RValue& result, RValue* args) {
    SetNumber(result, 0.0);
    const int id = SurfaceArg(args, 0);
    const int x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    if (!GR_Surface_Exists(id)) {
        ZVError("%s", kNoSurface);
        return;
    }
    int cx = x, cy = y, w = 1, h = 1;
    if (!Clip(GR_Surface_Get_Width(id), GR_Surface_Get_Height(id), &cx, &cy, &w, &h)) return;
    const int format = GR_Surface_Get_Format(id);
    uint8_t* pixel = Graphics::Surface_GrabRect(SurfaceTexture(id), cx, cy, 1, 1);
    if (!pixel) return;
    const int ok = ConvertSurfColToRValue(&result, pixel, format);
    MemoryManager::Free(pixel);
    if (ok == -1)
        ZVError("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                GetSurfaceFormatName(format));
}

// The whole surface or a part of it as a PNG file or into a buffer.
void Save(RValue* args, bool part, const char* name) {
    const int id = SurfaceArg(args, 0);
    std::string file;
    int buffer = -1;
    if (KIND_OF(&args[1]) == KIND_STRING) {
        file = ZVGetString(args, 1);
    } else {
        buffer = ZVGetRef(args, 1, reftag::kBuffer, Buffer_Count(), nullptr, false, false);
    }
    int x = 0, y = 0, w = 0, h = 0;
    if (part) {
        x = ZVGetInt32(args, 2);
        y = ZVGetInt32(args, 3);
        w = ZVGetInt32(args, 4);
        h = ZVGetInt32(args, 5);
    }
    if (!GR_Surface_Exists(id)) {
        ZVError("%s", kNoSurface);
        return;
    }
    const int format = GR_Surface_Get_Format(id);
    if (format != 6) {
        ZVError("%s: surface format is %s but must be %s", name, GetSurfaceFormatName(format), GetSurfaceFormatName(6));
        return;
    }
    if (!part) {
        w = GR_Surface_Get_Width(id);
        h = GR_Surface_Get_Height(id);
    } else if (!Clip(GR_Surface_Get_Width(id), GR_Surface_Get_Height(id), &x, &y, &w, &h)) {
        return;
    }
    uint8_t* pixels = Graphics::Surface_GrabRect(SurfaceTexture(id), x, y, w, h);
    if (!pixels) return;
    WritePNG32(file.empty() ? nullptr : file.c_str(), pixels, w, h, buffer);
    MemoryManager::Free(pixels);
}

void Copy(int dest, int x, int y, int source, int sx, int sy, int w, int h) {
    // Only the part of the source that exists, and only where it lands on the destination.
    if (!Clip(GR_Surface_Get_Width(source), GR_Surface_Get_Height(source), &sx, &sy, &w, &h)) return;
    const int dx0 = x, dy0 = y;
    if (!Clip(GR_Surface_Get_Width(dest), GR_Surface_Get_Height(dest), &x, &y, &w, &h)) return;
    sx += x - dx0;
    sy += y - dy0;
    if (!ZVKTL_surface_set_target_ext(0, dest, -1)) return;
    g_States.SaveStates();
    g_States.SetRenderState(eRenderState(12), 0);
    g_States.SetRenderState(eRenderState(1), 0);
    Graphics::SurfaceCopy(SurfaceTexture(dest), x, y, SurfaceTexture(source), sx, sy, w, h);
    g_States.RestoreStates(false);
    ZVKTL_surface_reset_target();
}

bool BothExist(int dest, int source) {
    if (!GR_Surface_Exists(dest) || !GR_Surface_Exists(source)) {
        ZVError("%s", kNoSurface);
        return false;
    }
    return true;
}

// The surface of argument 0 when it exists, else -1 with the error raised.
int Existing(RValue* args) {
    const int id = SurfaceArg(args, 0);
    if (GR_Surface_Exists(id)) return id;
    ZVError("%s", kNoSurface);
    return -1;
}

void Tiled(RValue* args, bool ext) {
    const int id = Existing(args);
    if (id < 0 || !Run_Room) return;
    const float x = ZVGetFloat(args, 1), y = ZVGetFloat(args, 2);
    const TiledLook look = TiledLookArgs(args, 3, ext);
    GR_Surface_DrawTiled(id, x, y, look.xscale, look.yscale, true, true, 0.0f, 0.0f, float(Run_Room->m_width),
                         float(Run_Room->m_height), look.colour, look.alpha);
}

}  // namespace

bool ZVKTL_surface_set_target(int surface, int depthSurface) {
    return ZVKTL_surface_set_target_ext(0, surface, depthSurface == -1 ? surface : depthSurface);
}

// ---- life cycle and queries -----------------------------------------------------

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    SetNumber(result, 0.0);
    const int w = ZVGetInt32(args, 0), h = ZVGetInt32(args, 1);
    if (w < 1 || h < 1) {
        ZVError("Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    // The same bound as a resize: a larger target cannot be made anyway.
    if (!SizeInRange(w, h)) {
        ZVError("Invalid surface dimensions");
        return;
    }
    int format = 6;
    if (argc > 2) {
        format = ZVGetInt32(args, 2);
        if (!GR_Surface_Is_Format_Supported(format)) {
            ZVError("Surface can't be created with format %d\n", format);
            return;
        }
        if (!GR_Texture_Is_Format_Supported(format)) {
            ZVError("Platform doesn't support surface created with format %d\n", format);
            return;
        }
    }
    const int id = GR_Surface_Create(w, h, -1, format);
    SetRef(result, reftag::kSurface, id);
    Tag("Create %ix%i surface (id %i)", w, h, id);
}

void F_SurfaceCreateEmpty(RValue&, CInstance*, CInstance*, int, RValue*) {
    ZVError("surface_create_ext() not supported");
}

void F_SurfaceFormatIsSupported(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int format = ZVGetInt32(args, 0);
    SetNumber(result, GR_Surface_Is_Format_Supported(format) && GR_Texture_Is_Format_Supported(format) ? 1.0 : 0.0);
}

void F_SurfaceGetFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GR_Surface_Get_Format(SurfaceArg(args, 0)));
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = SurfaceArg(args, 0);
    const int w = ZVGetInt32(args, 1), h = ZVGetInt32(args, 2);
    if (!SizeInRange(w, h)) {
        ZVError("Invalid surface dimensions");
        return;
    }
    if (id == g_ApplicationSurface) {
        // The room drawing applies it at the start of its next frame.
        g_NewApplicationSize = true;
        g_NewApplicationWidth = w;
        g_NewApplicationHeight = h;
        SetNumber(result, 1.0);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        ZVError("Surface does not exist");
        return;
    }
    if (GR_Surface_Resize(id, w, h)) {
        SetNumber(result, 1.0);
        Tag("Resize surface to %ix%i (id %i)", w, h, id);
    }
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (KIND_OF(&args[0]) == KIND_UNDEFINED) return;
    const int id = SurfaceArg(args, 0);
    if (id < 0) return;
    if (FindActiveSurface(id)) {
        ZVError(
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
        return;
    }
    GR_Surface_Free(id, false);
    Tag("Free surface (id %i)", id, 0, 0);
}

bool SurfaceFreeIfExists(const RValue& surface) {
    // A reference with the surface tag is the id both built-ins read from it.
    if (KIND_OF(&surface) != KIND_REF || uint32_t(uint64_t(surface.v64) >> 32) != reftag::kSurface) return false;
    const int id = surface.v32;
    if (!GR_Surface_Exists(id)) return true;
    if (FindActiveSurface(id)) return false;
    GR_Surface_Free(id, false);
    Tag("Free surface (id %i)", id, 0, 0);
    return true;
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    // Anything that cannot name a surface is simply not one.
    const uint32_t kind = KIND_OF(&args[0]);
    const bool numeric =
        kind == KIND_NUMBER || kind == KIND_INT32 || kind == KIND_INT64 || kind == KIND_BOOL || kind == KIND_REF;
    const int id = IsSurfaceRef(args[0]) ? args[0].v32
                   : numeric             ? ZVGetRef(args, 0, reftag::kSurface, 0, nullptr, true, true)
                                         : -1;
    SetNumber(result, GR_Surface_Exists(id) ? 1.0 : 0.0);
}

void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GR_Surface_Get_Width(SurfaceArg(args, 0)));
}
void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, GR_Surface_Get_Height(SurfaceArg(args, 0)));
}
void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetInt64(result, GR_Surface_Get_Texture(SurfaceArg(args, 0)));
}
void F_SurfaceGetTextureDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetInt64(result, GR_Surface_Get_Texture_Depth(SurfaceArg(args, 0)));
}
void F_SurfaceHasDepth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int id = SurfaceArg(args, 0);
    if (!GR_Surface_Exists(id)) {
        ZVError("surface_has_depth() - surface does not exist!");
        return;
    }
    SetBool(result, GR_Surface_Has_Depth(id));
}
void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int, RValue* args) {
    g_createsurfacedepthbuffers = ZVGetBool(args, 0) ? 0 : 1;
}
void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, g_createsurfacedepthbuffers ? 0.0 : 1.0);
}

// ---- render targets ----------------------------------------------------------------

void F_SurfaceSetTarget(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    const int id = SurfaceArg(args, 0);
    const int depth = argc > 1 ? SurfaceArg(args, 1) : id;
    SetNumber(result, ZVKTL_surface_set_target_ext(0, id, depth) ? 1.0 : 0.0);
}
void F_SurfaceSetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    const int stage = ZVGetInt32(args, 0);
    SetNumber(result, ZVKTL_surface_set_target_ext(stage, SurfaceArg(args, 1), -1) ? 1.0 : 0.0);
}
void F_SurfaceGetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVKTL_surface_get_target());
}
void F_SurfaceGetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, ZVKTL_surface_get_target_ext(ZVGetInt32(args, 0)));
}
void F_SurfaceGetTargetDepth(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVKTL_surface_get_target_depth());
}
void F_SurfaceResetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, ZVKTL_surface_reset_target() ? 1.0 : 0.0);
}

// ---- drawing ------------------------------------------------------------------------

void F_DrawSurface(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = Existing(args);
    if (id >= 0) GR_Surface_DrawSimple(id, ZVGetFloat(args, 1), ZVGetFloat(args, 2));
}
void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = Existing(args);
    if (id < 0) return;
    GR_Surface_Draw(id, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                    ZVGetFloat(args, 5), uint32_t(ZVGetInt32(args, 6)), ZVGetFloat(args, 7));
}
void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = Existing(args);
    if (id < 0) return;
    GR_Surface_DrawStretched(id, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                             kWhite, GR_Draw_Get_Alpha());
}
void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = Existing(args);
    if (id < 0) return;
    GR_Surface_DrawStretched(id, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3), ZVGetFloat(args, 4),
                             uint32_t(ZVGetInt32(args, 5)), ZVGetFloat(args, 6));
}
void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = SurfaceArg(args, 0);
    if (!ZVKTL_draw_surface_part_ext(id, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3),
                                     ZVGetFloat(args, 4), ZVGetFloat(args, 5), ZVGetFloat(args, 6), 1.0f, 1.0f, kWhite,
                                     GR_Draw_Get_Alpha()))
        ZVError("%s", kNoSurface);
}
void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = SurfaceArg(args, 0);
    if (!ZVKTL_draw_surface_part_ext(id, ZVGetFloat(args, 1), ZVGetFloat(args, 2), ZVGetFloat(args, 3),
                                     ZVGetFloat(args, 4), ZVGetFloat(args, 5), ZVGetFloat(args, 6), ZVGetFloat(args, 7),
                                     ZVGetFloat(args, 8), uint32_t(ZVGetInt32(args, 9)), ZVGetFloat(args, 10)))
        ZVError("%s", kNoSurface);
}
void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int id = Existing(args);
    if (id < 0) return;
    float f[9];
    for (int i = 0; i < 9; ++i) f[i] = ZVGetFloat(args, 1 + i);
    uint32_t c[4];
    for (int i = 0; i < 4; ++i) c[i] = uint32_t(ZVGetInt32(args, 10 + i));
    GR_Surface_DrawGeneral(id, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], c[0], c[1], c[2], c[3],
                           ZVGetFloat(args, 14));
}
void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int, RValue* args) { Tiled(args, false); }
void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int, RValue* args) { Tiled(args, true); }

// ---- pixels, files and copies ----------------------------------------------------

void F_SurfaceGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) { ReadPixel(result, args); }
void F_SurfaceGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ReadPixel(result, args);
    if (KIND_OF(&result) == KIND_NUMBER) {
        result.val = double(uint32_t(result.val) & 0xFFFFFFu);
    } else if (KIND_OF(&result) == KIND_ARRAY && result.pRefArray->m_length > 3) {
        result.pRefArray->m_length = 3;  // numbers only: nothing to release
    }
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int, RValue* args) { Save(args, false, "F_SurfaceSave"); }
void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int, RValue* args) { Save(args, true, "F_SurfaceSavePart"); }

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int dest = SurfaceArg(args, 0);
    const int x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    const int source = SurfaceArg(args, 3);
    if (!BothExist(dest, source)) return;
    Copy(dest, x, y, source, 0, 0, GR_Surface_Get_Width(source), GR_Surface_Get_Height(source));
}
void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const int dest = SurfaceArg(args, 0);
    const int x = ZVGetInt32(args, 1), y = ZVGetInt32(args, 2);
    const int source = SurfaceArg(args, 3);
    const int sx = ZVGetInt32(args, 4), sy = ZVGetInt32(args, 5), w = ZVGetInt32(args, 6), h = ZVGetInt32(args, 7);
    if (!BothExist(dest, source)) return;
    Copy(dest, x, y, source, sx, sy, w, h);
}
