// Helpers shared by the skeleton kit's sources: allocation through the
// program's hooks and owned texts.
#pragma once

#include <cstring>
#include <new>

#include "runtime/sprites/skeleton/Skeleton.h"

namespace skeletonkit {

// A zeroed block through the hooks; objects are trivially constructible.
template <class T>
T* NewZeroed(size_t count = 1) {
    return static_cast<T*>(_spCalloc(count, sizeof(T), __FILE__, __LINE__));
}

char* CopyText(const char* text);
char* CopyText(const char* text, size_t length);
void SetText(char** slot, const char* text);

// Grows an array of pointers or values kept with a count and a capacity.
template <class T>
void Push(T*& items, int& count, int& capacity, T value) {
    if (count == capacity) {
        const int grown = capacity < 4 ? 4 : capacity * 2;
        T* more = static_cast<T*>(_spRealloc(items, sizeof(T) * static_cast<size_t>(grown)));
        items = more;
        capacity = grown;
    }
    items[count++] = value;
}

void FloatArrayClear(spFloatArray* array);
void FloatArrayAdd(spFloatArray* array, float value);
spFloatArray* FloatArrayCreate();
void FloatArrayDispose(spFloatArray* array);

// A timeline: keys with their times and values (per kind: rotate 1 value,
// translate, scale and shear 2, colour 4), each key's curve to the next.
struct Timeline {
    spTimelineType type;
    int index;  // the bone's or slot's
    int frameCount;
    float* frames;
    float* values;
    int* curveTypes;
    float* curves;  // 4 control values per key
    char** names;   // attachment keys (null: none)
    int** orders;   // draw-order keys (null: setup order)
    spEvent** events;
};

int ValueStride(spTimelineType type);
Timeline* TimelineCreate(spTimelineType type, int index, int frameCount);
void TimelineDispose(Timeline* timeline);
// The value of a keyed property: bones (type, bone index) and slot colours.
bool SameProperty(const Timeline* a, const Timeline* b);
// Puts the property a timeline keys back to the setup pose.
void ResetToSetup(const Timeline* timeline, spSkeleton* skeleton);
// Applies one timeline at an (already wrapped) time with a mixing alpha;
// attachment and draw-order timelines switch, not mix.
void ApplyTimeline(const Timeline* timeline, spSkeleton* skeleton, float time, float alpha);
// Events keyed in (lastTime, time] of raw track times (lastTime < 0 includes 0).
void CollectEvents(const spAnimation* animation, float lastTime, float time, int loop, spEvent*** events, int* count,
                   int* capacity);
float WrapTime(const spAnimation* animation, float time, int loop);

}  // namespace skeletonkit

struct spTimeline : skeletonkit::Timeline {};
