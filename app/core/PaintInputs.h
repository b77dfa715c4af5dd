// What a widget's picture is made of, held as plain values while a frame
// decides whether its surface still holds that picture. The values become
// an array (kept in the widget as what it was painted from) only when it
// repaints: every array made is a new object that the running instance is
// taken to hold, which the collector keeps and visits until a larger
// collection, so a resting frame that made one per widget kept it busy.
#pragma once

#include "app/core/Calls.h"

namespace tovarin::rt {

class PaintInputs {
public:
    // The most values a picture is made of.
    static constexpr int kMost = 20;

    // More than kMost values do not compile: a value left out would be a
    // change that never repaints.
    template <class... Items>
    requires(sizeof...(Items) <= kMost) explicit PaintInputs(const Items&... items)
        : values_{ZVRValue(items)...}, count_(int(sizeof...(Items))) {}

    int Count() const { return count_; }
    const ZVRValue& operator[](int i) const { return values_[i]; }

    // The array of the values, in order.
    ZVRValue ToArray() const {
        ZVRValue array;
        // The last element first: the array takes its whole length in one store.
        for (int i = count_ - 1; i >= 0; --i) SetElement(array, i, values_[i]);
        return array;
    }

    // `painted` is an array of as many values, each equal to its own here.
    bool SameAs(const ZVRValue& painted) const {
        if (KIND_OF(&painted) != KIND_ARRAY || Length(painted) != count_) return false;
        for (int i = 0; i < count_; ++i)
            if (!(values_[i] == ElementInPlace(painted, i))) return false;
        return true;
    }

private:
    ZVRValue values_[kMost];
    int count_ = 0;
};

}  // namespace tovarin::rt
