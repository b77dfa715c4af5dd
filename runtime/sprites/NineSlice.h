// Nine-slice drawing: a frame cut by four borders into a 3 x 3 grid whose
// corners keep their pixel size while the edges and the centre stretch,
// repeat, mirror, show once or hide to fill the drawn size.
#pragma once

#include <cstdint>
#include <vector>

class CSprite;
class CNineSliceData;

// Tile modes of the edges and the centre.
enum : int {
    NINESLICE_STRETCH = 0,
    NINESLICE_REPEAT = 1,
    NINESLICE_MIRROR = 2,
    NINESLICE_BLANK = 3,
    NINESLICE_HIDE = 4,
};

// One region of one axis: the frame pixels [srcStart, srcEnd) drawn over
// [dstStart, dstEnd) (both measured from the drawn sprite's near edge).
struct NineSliceSpan {
    float srcStart, srcEnd, dstStart, dstEnd;
};
// The three regions (near border, centre, far border) of one axis for a
// frame `size` pixels long with borders `nearBorder` and `farBorder`, drawn
// `target` pixels long (its absolute value). Borders are taken within
// [0, size]; a centre that is empty or negative is drawn with no width.
void NineSlice_Axis(float size, float nearBorder, float farBorder, float target, NineSliceSpan out[3]);

// One quad of a layout: drawn rectangle (unsigned, from the near edges) and
// the frame pixels shown there; u0 lands on x0 and u1 on x1 (u0 > u1 for a
// mirrored copy), likewise v.
struct NineSliceQuad {
    float x0, y0, x1, y1;
    float u0, v0, u1, v1;
};
// The part of the frame its image covers (a trimmed page entry covers less
// than the frame), in frame pixels.
struct NineSliceTrim {
    float left, top, right, bottom;
};
// Every non-empty quad of a draw at |width| x |height|, rows from the top,
// cells left to right, each clipped to the trimmed image.
void NineSlice_Layout(const CNineSliceData& data, float frameWidth, float frameHeight, float width, float height,
                      const NineSliceTrim& trim, std::vector<NineSliceQuad>* out);

// Draws one frame at the target size (negative flips that axis), rotated by
// `angle` degrees about (x, y); with `ignoreOrigin` (x, y) is the top-left.
void NineSlice_Draw(const CNineSliceData* data, float x, float y, float width, float height, float angle,
                    uint32_t colour, float alpha, int frame, const CSprite* sprite, bool ignoreOrigin);

// Hands nine-slice frames of every sprite to NineSlice_Draw.
void NineSlice_InstallDrawer();
