// What the dashboard panels' scenes share: a panel of one version (a
// scrollable surface in the widgets' layer) placed at a room position.
#pragma once

#include <string>

#include "app/core/AppIndices.h"
#include "tests/app/storage/AccountFixture.h"

namespace panelscene {

inline ZVRValue Panel(const std::string& version, double x, double y, double w, double h) {
    using namespace accountfixture;
    const ZVRValue panel = Create(kObjectScrollable, "la_9");
    Set(panel, "x", N(x));
    Set(panel, "y", N(y));
    Set(panel, "w", N(w));
    Set(panel, "h", N(h));
    Set(panel, "version", Text(version));
    return panel;
}

}  // namespace panelscene
