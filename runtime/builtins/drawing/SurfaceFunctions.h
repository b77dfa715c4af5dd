// The surface built-ins: creating, resizing, testing and freeing surfaces,
// their size, format and textures, the render targets, drawing them, and
// their pixels, PNG images and copies.
#pragma once

struct RValue;
class CInstance;

#define SURFACE_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
SURFACE_BUILTIN(F_SurfaceCreate);
SURFACE_BUILTIN(F_SurfaceCreateEmpty);
SURFACE_BUILTIN(F_SurfaceFormatIsSupported);
SURFACE_BUILTIN(F_SurfaceGetFormat);
SURFACE_BUILTIN(F_SurfaceResize);
SURFACE_BUILTIN(F_SurfaceFree);
SURFACE_BUILTIN(F_SurfaceExists);
SURFACE_BUILTIN(F_SurfaceGetWidth);
SURFACE_BUILTIN(F_SurfaceGetHeight);
SURFACE_BUILTIN(F_SurfaceGetTexture);
SURFACE_BUILTIN(F_SurfaceGetTextureDepth);
SURFACE_BUILTIN(F_SurfaceGetTarget);
SURFACE_BUILTIN(F_SurfaceGetTargetDepth);
SURFACE_BUILTIN(F_SurfaceSetTarget);
SURFACE_BUILTIN(F_SurfaceGetTargetExt);
SURFACE_BUILTIN(F_SurfaceSetTargetExt);
SURFACE_BUILTIN(F_SurfaceResetTarget);
SURFACE_BUILTIN(F_SurfaceDepthDisable);
SURFACE_BUILTIN(F_SurfaceGetDepthDisable);
SURFACE_BUILTIN(F_SurfaceHasDepth);
SURFACE_BUILTIN(F_DrawSurface);
SURFACE_BUILTIN(F_DrawSurfaceExt);
SURFACE_BUILTIN(F_DrawSurfaceStretched);
SURFACE_BUILTIN(F_DrawSurfaceStretchedExt);
SURFACE_BUILTIN(F_DrawSurfacePart);
SURFACE_BUILTIN(F_DrawSurfacePartExt);
SURFACE_BUILTIN(F_DrawSurfaceGeneral);
SURFACE_BUILTIN(F_DrawSurfaceTiled);
SURFACE_BUILTIN(F_DrawSurfaceTiledExt);
SURFACE_BUILTIN(F_SurfaceSave);
SURFACE_BUILTIN(F_SurfaceSavePart);
SURFACE_BUILTIN(F_SurfaceGetPixel);
SURFACE_BUILTIN(F_SurfaceGetPixelExt);
SURFACE_BUILTIN(F_SurfaceCopy);
SURFACE_BUILTIN(F_SurfaceCopyPart);
#undef SURFACE_BUILTIN

// `if (surface_exists(s)) surface_free(s)` for a value held by the caller,
// without the two built-in calls, when `s` is a surface reference: true when
// done (the surface freed, or none there). False, having done nothing, for
// any other value or a surface the target stack uses (the built-ins report
// that); the caller then makes the two calls.
bool SurfaceFreeIfExists(const RValue& surface);

// Surface surface on stage 0 with depthSurface's depth (-1: its own).
bool ZVKTL_surface_set_target(int surface, int depthSurface);
