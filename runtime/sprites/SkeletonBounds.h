// Measuring a posed skeleton: the rectangle its region and mesh attachments
// cover in world space, whole numbers truncated toward zero.
#pragma once

#include "runtime/graphics/ColourConversions.h"

struct spSkeleton;
struct spSkeletonData;

// The skeleton as posed; false when no slot shows a region or a mesh.
bool GetSkeletonBounds(spSkeleton* skeleton, tagZVRECT* rect);
// Updates the world transform and measures; when nothing shows, tries each
// skin of the skeleton's data in turn until one gives bounds.
bool GetSkeletonSpriteBounds(spSkeleton* skeleton, tagZVRECT* rect);
// The same, as a width and height rounded to whole pixels.
bool GetSkeletonSpriteSize(spSkeleton* skeleton, int* width, int* height);
// The data in its setup pose, measured on a skeleton made for the purpose
// and disposed of again (as GetSkeletonSpriteBounds); false without data or
// when no skin shows a region or a mesh.
bool MeasureSkeletonData(spSkeletonData* data, tagZVRECT* rect);
