// A widget's own surface kept at its size: made when missing, resized when
// the widget's whole-pixel size changed. A side under one pixel (a widget
// squeezed to nothing by a small window) keeps one pixel, since no surface
// can be empty and asking for one fails the frame.
#pragma once

class CInstance;

namespace tovarin::ui {

// Keeps `surface` of `self` at floor(w) x floor(h), each at least 1; true
// when the surface was made or resized (its picture is gone and must be
// painted again).
bool KeepSurfaceAt(CInstance* self, double w, double h);

}  // namespace tovarin::ui
