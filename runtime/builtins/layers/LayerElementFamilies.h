// The built-ins on sequence, particle-system and text elements of layers.
#pragma once

#include <cstdint>

#include "runtime/core/values/RValue.h"

// Forward declarations are enough here because both classes appear only as pointers; a source file
// that reaches into either one needs its full definition.
class CInstance;
class CSequence;

// Gives the built-ins below one shared signature: the answer goes out through result, and the
// script arguments come in as args with their count in argc. KESTOVA_ELEMENT_BUILTIN(F_LayerTextX)
// expands to void F_LayerTextX(RValue& result, CInstance* self, CInstance* other, int argc,
// RValue* args), and the semicolon comes from the line that uses it. Definitions must repeat this
// parameter list exactly, since C++ would take a different list as a separate overload and leave
// the declared function unresolved at link time.
#define KESTOVA_ELEMENT_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// Sequence elements.
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceCreate);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceDestroy);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceExists);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceX);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceY);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceAngle);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceXscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceYscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceHeadpos);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceHeaddir);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequencePause);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequencePlay);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceSpeedScale);
// The Get forms have the same type as their counterparts above, so exchanging F_LayerSequenceGetX
// and F_LayerSequenceX where a function pointer is expected still compiles; only the name tells
// them apart.
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetX);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetY);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetAngle);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetXscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetYscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetHeadpos);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetHeaddir);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetSequence);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetInstance);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceIsPaused);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceIsFinished);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetSpeedScale);
KESTOVA_ELEMENT_BUILTIN(F_LayerSequenceGetLength);
KESTOVA_ELEMENT_BUILTIN(F_SequenceInstanceExists);

// Particle-system elements.
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleXScale);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleYScale);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleAngle);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleBlend);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleAlpha);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleX);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleY);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetID);
// The ID, instance and system queries are three separate entry points with identical types, so the
// compiler cannot catch one being used for another.
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetInstance);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetSystem);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetXScale);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetYScale);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetAngle);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetBlend);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetAlpha);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetX);
KESTOVA_ELEMENT_BUILTIN(F_LayerParticleGetY);

// Text elements.
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetID);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextExists);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextCreate);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextDestroy);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextX);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextY);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextAngle);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextXscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextYscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextBlend);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextAlpha);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextFont);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextXorigin);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextYorigin);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextOrigin);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextText);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextHalign);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextValign);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextCharspacing);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextLinespacing);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextParagraphspacing);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextFramew);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextFrameh);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextWrap);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextWrapMode);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetX);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetY);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetXscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetYscale);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetAngle);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetBlend);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetAlpha);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetFont);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetXorigin);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetYorigin);
// The lower-case "o" in Getorigin is part of the identifier, unlike in F_LayerTextOrigin;
// definitions and uses must match this spelling.
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetorigin);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetText);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetHalign);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetValign);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetCharspacing);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetLinespacing);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetParagraphspacing);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetFramew);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetFrameh);
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetWrap);
// New element built-ins must be declared above the #undef that follows, which keeps the helper
// macro from leaking into files that include this header.
KESTOVA_ELEMENT_BUILTIN(F_LayerTextGetWrapMode);

#undef KESTOVA_ELEMENT_BUILTIN

// The sequence a script value names: a name, a sequence struct, or a
// "sequence" reference or id (an id out of range is an argument error); null
// when none results.
CSequence* GetSequenceFromRValue(RValue* value);

// Reference tags of these families.
namespace elementrefs {
// Each tag is a full 32-bit value, not a bare index: this one is 0x1000000 + 9. Being constexpr at
// namespace scope, the constants have internal linkage, so many source files can include them
// without duplicate definitions.
constexpr uint32_t kSequenceRefTag = 0x1000009u;
constexpr uint32_t kFontRefTag = 0x1000006u;
// This tag has 0x4000000 as its upper part, where the other three have 0x1000000, so a particle
// instance and a particle resource differ in both the upper and the low part (4 against 0xB).
constexpr uint32_t kParticleInstanceRefTag = 0x4000004u;
constexpr uint32_t kParticleResourceRefTag = 0x100000Bu;
}  // namespace elementrefs
