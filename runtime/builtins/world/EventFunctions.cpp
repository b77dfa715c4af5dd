// The event, native-call and debug-output built-ins.
#include "runtime/builtins/world/EventFunctions.h"

#include <string>
#include <vector>

#include "runtime/builtins/values/StringFunctions.h"
#include "runtime/core/code/EventContext.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/core/values/ZVRValue.h"
#include "runtime/data/GameHeader.h"
#include "runtime/debug/GraphicsPerf.h"
#include "runtime/platform/http/HttpRequest.h"
#include "runtime/platform/native/NativeCalls.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"
#include "runtime/world/Instance.h"
#include "runtime/world/Object.h"

namespace {

constexpr uint32_t kOverlayShown = 0x40000000u;
// The shown bit plus 0x2. Setting it therefore opens the overlay as well, while clearing 0x2 alone
// ends the minimised state and leaves the overlay shown.
constexpr uint32_t kOverlayAndMinimised = 0x40000002u;
// Also contains the shown bit, so F_ShowDebugLog opens the overlay along with the log, and
// switching the log off clears both bits, after which F_IsDebugOverlayOpen gives false.
constexpr uint32_t kOverlayAndLog = 0x40000004u;
constexpr size_t kConsoleLine = 1024;
constexpr size_t kConsolePiece = 1023;
constexpr int kMaxNativeArguments = 16;

DebugTagHook g_debugTagHook = nullptr;

using resultset::SetBool;
using resultset::SetNumber;

// An undefined argument counts as not given, so a script can skip one optional argument and still
// pass a later one.
bool Given(const RValue* args, int argc, int i) { return argc > i && KIND_OF(&args[i]) != KIND_UNDEFINED; }

// The text of a value as the value printers give it.
std::string TextOf(const RValue& v) {
    if (KIND_OF(&v) == KIND_STRING) return RValueStringText(&v);
    const char* text = ZVKTL_string(*static_cast<const ZVRValue*>(&v));
    std::string out = text ? text : "";
    // The printer's text belongs to this function, so it is copied into the string first and then
    // freed.
    ZVFree(const_cast<char*>(text));
    return out;
}

// The format with its "{0}", "{1}", ... filled from the values.
std::string Expand(const char* format, const RValue* values, int count) {
    std::vector<std::string> texts;
    texts.reserve(size_t(count));
    for (int i = 0; i < count; ++i) texts.push_back(TextOf(values[i]));
    // The pointers are taken in a second pass, once texts is complete, because a vector that grows
    // can move its strings and leave earlier pointers dangling. They stay valid until the return.
    std::vector<const char*> pointers;
    pointers.reserve(texts.size());
    for (const std::string& t : texts) pointers.push_back(t.c_str());
    return StringExpandPlaceholders(format, pointers, true);
}

// Sends the same text to the release console and the debugger's tags. Only the console copy is cut
// into pieces.
void Emit(const std::string& text) {
    WriteDebugMessage(text.c_str());
    Misc_AddDebugTag(text.c_str());
}

// In UTF-8 the bytes after a character's first have the form 10xxxxxx. For the pair C3 A9, A9
// masks to 0x80 and is a continuation, while C3 masks to 0xC0 and starts the character.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// There is a single slot: a new hook replaces the old one, and null removes it.
void Misc_SetDebugTagHook(DebugTagHook hook) { g_debugTagHook = hook; }

void Misc_AddDebugTag(const char* text) {
    if (g_DebugBuild == 0 && g_debugTagHook) g_debugTagHook(1, text ? text : "");
}

void WriteDebugMessage(const char* text) {
    const std::string all = text ? text : "";
    if (all.size() <= kConsoleLine) {
        rel_csol.Output("%s\n", all.c_str());
        return;
    }
    size_t at = 0;
    // Runs only while more than one piece remains, so the text after the loop is never empty.
    // 2,500 bytes of ASCII go out as 1,023, 1,023 and 454.
    while (all.size() - at > kConsolePiece) {
        // More than 1,023 bytes remain here, so all[cut] is inside the text. If a three-byte
        // character starts at offset 1,022, the cut moves back from 1,023 to 1,022 and the
        // character opens the next piece.
        size_t cut = at + kConsolePiece;
        // Never split a character: step back to the start of the one cut.
        while (cut > at && IsContinuationByte(all[cut])) --cut;
        // In malformed text the step back can reach the start of the piece. Cutting at full length
        // then keeps the loop moving; an empty piece would repeat forever.
        if (cut == at) cut = at + kConsolePiece;
        rel_csol.Output("%s", all.substr(at, cut - at).c_str());
        at = cut;
    }
    rel_csol.Output("%s\n", all.substr(at).c_str());
}

// ---- events ----------------------------------------------------------------------

void ZVKTL_event_inherited(CInstance* self, CInstance* other) {
    // Starts from the object whose event is running, not from the instance's own object, so an
    // inherited call made in a parent's event looks to that parent's parent.
    CObjectKT* current = Object_Data(Current_Object);
    if (!current) {
        ZVError("Attempt to dispatch event on non-instance object");
        return;
    }
    Perform_Event_Object(self, other, current->m_ParentIndex, Current_Event_Type, Current_Event_Number, false);
}

bool ZVKTL_event_perform(CInstance* self, CInstance* other, int type, int number) {
    if (!self) return false;
    // Looked up before the event runs, because the event's code may change the instance. The event
    // is performed even when the lookup fails; the answer is true only if both succeed.
    const bool has = self->m_kind == OBJECT_KIND_INSTANCE && Find_Event(self->i_objectindex, type, number, nullptr);
    const bool ran = Perform_Event(self, other, type, number);
    return has && ran;
}

void ZVKTL_event_user(CInstance* self, CInstance* other, int number) {
    // User events sit in the "other" group from 10 upwards, so user event 0 is number 10 and 5 is
    // number 15. The range is not checked here.
    Perform_Event(self, other, EVENT_OTHER, number + 10);
}

// The script order is event number, then map; the call below takes them the other way round.
void ZVKTL_event_perform_async(int eventNumber, int map) { CreateAsynEventWithDSMap(map, eventNumber); }

bool ZVKTL_event_object(CInstance* self, CInstance* other, int object, int type, int number) {
    const bool has = Find_Event(object, type, number, nullptr) != nullptr;
    const bool ran = Perform_Event_Object(self, other, object, type, number, false);
    return has && ran;
}

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int, RValue*) { ZVKTL_event_inherited(self, other); }

void F_EventPerform(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 2) return;
    SetBool(result, ZVKTL_event_perform(self, other, ZVGetInt32(args, 0), ZVGetInt32(args, 1)));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    ZVKTL_event_perform_async(ZVGetInt32(args, 0), ZVGetInt32(args, 1));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    ZVKTL_event_user(self, other, ZVGetInt32(args, 0));
}

void F_EventPerformObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 3) return;
    SetBool(result, ZVKTL_event_object(self, other, ZVGetInt32(args, 0), ZVGetInt32(args, 1), ZVGetInt32(args, 2)));
}

// ---- native calls ---------------------------------------------------------------

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first so that each early return below leaves -1, the id of a failed definition.
    SetNumber(result, -1);
    // Every raise here ends the definition: while errors are suppressed it
    // returns, and going on would read arguments never passed or fill more
    // argument kinds than a native call holds.
    if (argc < 5) return ZVError("Wrong number of arguments to external_define()");
    const std::string library = ZVGetString(args, 0);
    const std::string function = ZVGetString(args, 1);
    const int callType = ZVGetInt32(args, 2);
    const int resultType = ZVGetInt32(args, 3);
    const int count = ZVGetInt32(args, 4);
    // Five fixed arguments come first, then one type for each native argument, so a count of 2
    // needs exactly 7 arguments.
    if (count < 0 || argc != count + 5) return ZVError("Wrong number of arguments to external_define()");
    // Must stay ahead of the loop, which fills a fixed array of this size.
    if (count > kMaxNativeArguments) return ZVError("DLL functions can have at most 16 arguments");
    int kinds[kMaxNativeArguments] = {};
    for (int i = 0; i < count; ++i) {
        const int type = ZVGetInt32(args, 5 + i);
        // Beyond four arguments each type has to be 0. With four or fewer, 1 marks a string and
        // any other value is taken as 0.
        if (count > 4 && type != 0)
            return ZVError("DLL functions with more than 4 arguments cannot have string arguments");
        kinds[i] = type == 1 ? 1 : 0;
    }
    const int id = DLL_Define(library.c_str(), function.c_str(), callType, count, kinds, resultType == 1 ? 1 : 0);
    if (id == -1) ZVError("Error defining an external function.");
    SetNumber(result, id);
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    const int id = ZVGetInt32(args, 0);
    // A negative id, such as the -1 from a failed external_define, gives -1 without reaching the
    // native call.
    if (id < 0) {
        SetNumber(result, -1);
        return;
    }
    DLL_Call(self, other, id, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // Takes a string, not the numeric id that external_define returned.
    DLL_Free(ZVGetString(args, 0));
}

// ---- debug output -----------------------------------------------------------------

void ZVKTL_show_debug_message(const char* text) { Emit(text ? text : ""); }

void F_ShowDebugMessage(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // A lone string is written as it stands, with any "{0}" left in it. If the first value is not
    // a string, the remaining arguments are ignored.
    if (argc == 1 || KIND_OF(&args[0]) != KIND_STRING) {
        Emit(TextOf(args[0]));
        return;
    }
    const std::string format = RValueStringText(&args[0]);
    Emit(Expand(format.c_str(), args + 1, argc - 1));
}

void F_ShowDebugMessageExt(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || KIND_OF(&args[0]) != KIND_STRING)
        return ZVError("show_debug_message_ext :: argument 0 is not a string");
    if (argc < 2 || KIND_OF(&args[1]) != KIND_ARRAY)
        return ZVError("show_debug_message_ext :: argument 1 is not an array");
    const std::string format = RValueStringText(&args[0]);
    const RefDynamicArrayOfRValue* a = args[1].pRefArray;
    // Copies of the elements: converting one to text may run a struct's toString.
    std::vector<RValue> items;
    const int32_t n = a ? a->m_length : 0;
    items.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        SET_UNDEFINED(&items[size_t(i)]);
        COPY_RValue(&items[size_t(i)], &a->m_items[i]);
    }
    // Frees the copies on every way out, including an exception from a toString. It is declared
    // after items, so it is destroyed first, while the vector it refers to still exists.
    struct Release {
        std::vector<RValue>& v;
        ~Release() {
            for (RValue& r : v) FREE_RValue(&r);
        }
    } release{items};
    Emit(Expand(format.c_str(), items.data(), n));
}

void F_ShowDebugOverlay(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    if (ZVGetBool(args, 0)) {
        // Opening starts minimised; a second argument of false undoes that below. Closing clears
        // the shown bit alone, so the other display bits survive until the overlay is opened
        // again.
        GraphicsPerf::ms_DisplayFlags |= kOverlayAndMinimised;
        GraphicsPerf::ms_MinimisedFlags |= kOverlayAndMinimised;
    } else {
        GraphicsPerf::ms_DisplayFlags &= ~kOverlayShown;
    }
    if (Given(args, argc, 1)) {
        if (ZVGetBool(args, 1))
            GraphicsPerf::ms_MinimisedFlags |= kOverlayAndMinimised;
        else
            GraphicsPerf::ms_MinimisedFlags &= ~0x2u;
    }
    if (Given(args, argc, 2)) {
        const float scale = ZVGetFloat(args, 2);
        // Held between 0.5 and 4, so 0.1 becomes 0.5 and 10 becomes 4. If the argument is left
        // out, the scale from an earlier call stays, as does the alpha below.
        GraphicsPerf::ms_frameScale = scale < 0.5f ? 0.5f : scale > 4.0f ? 4.0f : scale;
    }
    if (Given(args, argc, 3)) {
        const float alpha = ZVGetFloat(args, 3);
        GraphicsPerf::ms_debugAlpha = alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
    }
    // Unlike scale and alpha, the gamepad settings go back to their defaults on each call unless
    // arguments 4 and 5 are given.
    GraphicsPerf::ms_debugGamepadEnable = true;
    GraphicsPerf::ms_debugGamepadIndex = -1;
    if (Given(args, argc, 4)) GraphicsPerf::ms_debugGamepadEnable = ZVGetBool(args, 4);
    if (Given(args, argc, 5)) GraphicsPerf::ms_debugGamepadIndex = ZVGetInt32(args, 5);
}

void F_IsDebugOverlayOpen(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetBool(result, (GraphicsPerf::ms_DisplayFlags & kOverlayShown) != 0);
}

void F_ShowDebugLog(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    if (ZVGetBool(args, 0))
        GraphicsPerf::ms_DisplayFlags |= kOverlayAndLog;
    else
        GraphicsPerf::ms_DisplayFlags &= ~kOverlayAndLog;
}
