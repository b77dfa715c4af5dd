// The type editor's panel as drawn on the Generate page.
#include <gtest/gtest.h>

#include "tests/app/generator/TypeEditorScene.h"

namespace {

using namespace typeeditortest;

TEST(TypeEditorDraw, TwoTypesArePaintedInTheirBands) {
    Harness_Run(kFonts, [&](const HarnessFrames& frames) {
        const ZVRValue editor = GeneratePage(frames);
        LoadTypes(editor, {{"Quiz <basic,1,n,1>", "Short quiz", {"Read", "Answer"}, 45, 2},
                           {"Lab <basic,1,A,1>", "", {""}, 60, 0}});
        frames(3);
        Shot("type_editor");
        std::cout << FieldNumber(editor, "x") << "," << FieldNumber(editor, "y") << " " << FieldNumber(editor, "w")
                  << "x" << FieldNumber(editor, "h") << " total " << FieldNumber(editor, "surface_total_h") << "\n";
    });
}

}  // namespace
