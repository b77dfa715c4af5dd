/*
 * Turns the nested definition array a game declares into a struct of current values, keeps that
 * struct and the subscription data for scripts to read, and exchanges both with the host as JSON
 * messages. A definition goes from wallpaper_set_config through AddItem into current_config; a
 * host message goes from HandleHostMessage through UpdateValue into the same struct, and an event
 * then tells the game to read it again. These paths share the static structs, texts and flags
 * below, and the sending functions take what they send from them. WallpaperFunctions_Link connects
 * the host's messages to this code, and an update changes nothing until a configuration or a
 * subscription has been set.
 */
#include "runtime/builtins/platform/WallpaperFunctions.h"

#include <json-c/json.h>

#include <cstring>

#include "runtime/builtins/assets/AssetResults.h"
#include "runtime/builtins/values/JsonFunctions.h"
#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/ContextStack.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/VariableAccess.h"
#include "runtime/core/code/VariableRegistry.h"
#include "runtime/core/gc/GCObjectContainer.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/objects/Structs.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/MadeValues.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/net/WallpaperLink.h"
#include "runtime/run/loop/MainLoop.h"
#include "runtime/run/startup/CommandLine.h"
#include "runtime/world/Dispatch.h"
#include "runtime/world/Event.h"

namespace Wallpaper {

namespace {

using madevalue::Undefined;

using assetresults::NewStruct;

// The current configuration {"type": "config", "value": values} and
// subscription data {"type": "subscription_data", "value": data}: held as
// global roots while current.
RValue current_config = Undefined();
RValue current_subscriptions_data = Undefined();
// The definition and subscription texts are whole messages, ready to send. initial_config_json is
// the bare values struct without the "type"/"value" wrapper, because WallpaperResetConfig feeds it
// back through UpdateValue, which expects the bare value.
std::string initial_config_definition_json;
std::string initial_config_json;
std::string current_subscriptions_json;
// The flags, not the emptiness of the texts, tell whether something has been declared; each is set
// together with its text and cleared in WallpaperFunctions_Reset.
bool g_hasDefinition = false;
bool g_hasInitialConfig = false;
bool g_hasSubscriptions = false;

// Accepts null, so the result of FindValue can be passed in unchecked; null and any kind but a
// struct give null.
ZVObjectBase* StructOf(const RValue* v) { return v && KIND_OF(v) == KIND_STRUCT ? v->pObj : nullptr; }

void SetMember(RValue& holder, const char* name, RValue* value) {
    ZVObjectBase* obj = StructOf(&holder);
    if (obj) Variable_SetValue_Direct(obj, Code_Variable_FindAlloc_Slot_From_Name(obj, name), ARRAY_INDEX_NONE, value);
}
// The local string value is freed after the store, so the member is what keeps the text.
void SetTextMember(RValue& holder, const char* name, const char* text) {
    RValue v = Undefined();
    ZVCreateString(&v, text);
    SetMember(holder, name, &v);
    FREE_RValue(&v);
}

// Holds or releases a current struct as a global root.
void Hold(RValue& v) {
    if (ZVObjectBase* obj = StructOf(&v)) AddGlobalObject(obj);
}
// The root is removed while the pointer is still known, before the value is freed. Ending as
// undefined makes a second Release harmless, since StructOf then finds no struct.
void Release(RValue& v) {
    if (ZVObjectBase* obj = StructOf(&v)) RemoveGlobalObject(obj);
    FREE_RValue(&v);
    v = Undefined();
}

// The text json-c returns belongs to the tree, so it is copied into `out` before json_object_put
// frees the tree. A value that can't be encoded gives an empty string.
std::string JsonOf(RValue* v) {
    json_object* tree = EncodeValue(nullptr, v);
    const char* text = tree ? json_object_to_json_string_ext(tree, JSON_C_TO_STRING_PLAIN) : nullptr;
    std::string out = text ? text : "";
    if (tree) json_object_put(tree);
    return out;
}

// {"type": type, "value": value} as a new struct.
RValue Message(const char* type, RValue* value) {
    // The caller owns the returned struct: it either makes it current and calls Hold, or frees it
    // once it has been encoded.
    RValue m = NewStruct();
    SetTextMember(m, "type", type);
    SetMember(m, "value", value);
    return m;
}

// Outside wallpaper mode, or without a manager, the text is dropped silently, so callers need no
// check of their own. The length goes along without the terminating zero.
void SendText(const std::string& text) {
    if (!g_fDoWallpaper) return;
    NetworkManager* manager = GetNetworkManager();
    if (manager) manager->Send(text.data(), int(text.size()));
}

// A true result also promises a non-null pRefArray, which callers dereference at once. Unlike
// StructOf it does not accept a null pointer.
bool IsArray(const RValue* v) { return KIND_OF(v) == KIND_ARRAY && v->pRefArray; }

// The kinds an item's "value" may have. Arrays, structs and undefined are refused; nesting is
// expressed through sections instead.
bool StorableKind(uint32_t kind) {
    return kind == KIND_STRING || kind == KIND_NUMBER || kind == KIND_BOOL || kind == KIND_INT32 || kind == KIND_INT64;
}

// Adds one item of a definition to a values struct; false when it fails.
bool AddItem(RValue& values, ZVObjectBase* item);

// Recurses with AddItem, one level for each nested section. The first bad child stops the walk;
// items added before it stay in `values`, which the outermost caller then discards.
bool AddChildren(RValue& values, RValue* children) {
    RefDynamicArrayOfRValue* a = children->pRefArray;
    for (int i = 0; i < a->m_length; ++i) {
        ZVObjectBase* child = StructOf(&a->m_items[i]);
        if (!child) {
            ZVError("Error in Dranvik config definition. Array members should be objects.");
            return false;
        }
        if (!AddItem(values, child)) return false;
    }
    return true;
}

// A section becomes a nested struct under its name, any other item a plain member. For example
// [{"type":"section","name":"look","children":[{"name":"speed","value":2}]}] gives
// {"look":{"speed":2}}. "children" counts only when the type is "section"; otherwise the item is
// treated by its name and value.
bool AddItem(RValue& values, ZVObjectBase* item) {
    RValue* type = item->FindValue("type");
    RValue* name = item->FindValue("name");
    RValue* value = item->FindValue("value");
    RValue* children = item->FindValue("children");
    const bool section = type && KIND_OF(type) == KIND_STRING && std::strcmp(RValueStringText(type), "section") == 0;
    const char* nameText = name && KIND_OF(name) == KIND_STRING ? RValueStringText(name) : nullptr;
    if (children && section) {
        if (!IsArray(children)) {
            ZVError("Error in Dranvik config definition. Expected array in children property in section.");
            return false;
        }
        RValue nested = NewStruct();
        // The new struct is reachable from nothing until it is stored.
        PushContextStack(nested.pObj);
        const bool ok = AddChildren(nested, children);
        // The children of a section without a name are still checked, but their values are not
        // stored.
        if (ok && nameText) SetMember(values, nameText, &nested);
        PopContextStack(1);
        FREE_RValue(&nested);
        return ok;
    }
    // An item lacking a text name or a value adds nothing and still succeeds, so a definition may
    // hold entries that carry no setting.
    if (nameText && value) {
        if (!StorableKind(KIND_OF(value))) {
            ZVError("Error in Dranvik config definition. Unsupported value of property '%s' of kind '%i'.", nameText,
                    int(KIND_OF(value)));
            return false;
        }
        SetMember(values, nameText, value);
    }
    return true;
}

// Replaces the "value" of a held message with a copy of `value`, then raises
// the event; nothing without a current message.
void UpdateValue(RValue& message, RValue* value, int event) {
    // The whole value is replaced, not merged: with {"a":1,"b":2} current, an update of {"a":3}
    // leaves no "b". The event comes last, so a handler that reads the variable sees the new
    // value.
    ZVObjectBase* holder = StructOf(&message);
    if (!holder) return;
    if (!StructOf(value)) {
        ZVError("Error in Dranvik config update. Expected object as argument.");
        return;
    }
    RValue* stored = holder->FindValue("value");
    if (stored && StructOf(stored)) {
        PushContextStack(holder);
        RValue copy = Undefined();
        COPY_RValue(&copy, value);
        SetMember(message, "value", &copy);
        FREE_RValue(&copy);
        PopContextStack(1);
    }
    Perform_Event_All(EVENT_OTHER, event);
}

// A null text is parsed as an empty one. Callers start `out` as undefined and free it whether or
// not parsing succeeds.
bool ParseText(const char* json, RValue* out, const char* error) {
    if (!JsonParse(out, json ? json : "")) {
        ZVError("%s", error);
        return false;
    }
    return true;
}

// Hands out the inner value, not the wrapping message. Before the first wallpaper_set_config there
// is none, and false is returned with `out` untouched.
bool GV_wallpaper_config(CInstance*, int, RValue* out) {
    ZVObjectBase* obj = StructOf(&current_config);
    RValue* value = obj ? obj->FindValue("value") : nullptr;
    if (!value) return false;
    COPY_RValue(out, value);
    return true;
}

bool GV_wallpaper_subscription_data(CInstance*, int, RValue* out) {
    ZVObjectBase* obj = StructOf(&current_subscriptions_data);
    RValue* value = obj ? obj->FindValue("value") : nullptr;
    if (!value) return false;
    COPY_RValue(out, value);
    return true;
}

// Runs as a frame phase in every program once linked, so it tests the mode itself.
void ProcessPhase() {
    if (!g_fDoWallpaper) return;
    if (NetworkManager* manager = GetNetworkManager()) manager->Process();
}

}  // namespace

// The new values are built completely before the current configuration is touched, so a faulty
// definition leaves the former one in force. This also works outside wallpaper mode: the values
// are kept and the event is raised, and just the sending is skipped.
void wallpaper_set_config(RValue&, CInstance*, CInstance*, int, RValue* args) {
    RValue* definition = &args[0];
    if (!IsArray(definition)) return ZVError("Error in Dranvik config definition. Expected array.");
    RValue values = NewStruct();
    // The values struct is reachable from nothing else while it is filled; each way out below must
    // pop it exactly once.
    PushContextStack(values.pObj);
    RefDynamicArrayOfRValue* a = definition->pRefArray;
    for (int i = 0; i < a->m_length; ++i) {
        ZVObjectBase* item = StructOf(&a->m_items[i]);
        bool ok = item != nullptr;
        if (!ok) {
            PopContextStack(1);
            FREE_RValue(&values);
            return ZVError("Error in Dranvik config definition. Array members should be objects.");
        }
        // An error raised inside AddItem can leave as an exception, so the stack entry and the
        // struct are given back before it travels on.
        try {
            ok = AddItem(values, item);
        } catch (...) {
            PopContextStack(1);
            FREE_RValue(&values);
            throw;
        }
        if (!ok) {
            PopContextStack(1);
            FREE_RValue(&values);
            return ZVError("Error parsing Dranvik initial config.");
        }
    }
    Release(current_config);
    RValue definitionMessage = Message("config_definition", definition);
    initial_config_definition_json = JsonOf(&definitionMessage);
    FREE_RValue(&definitionMessage);
    g_hasDefinition = true;
    current_config = Message("config", &values);
    Hold(current_config);
    // Taken before the event, so later host updates or scripts don't alter what a reset returns
    // to.
    initial_config_json = JsonOf(&values);
    g_hasInitialConfig = true;
    PopContextStack(1);
    FREE_RValue(&values);
    Perform_Event_All(EVENT_OTHER, kOtherWallpaperConfig);
    // The definition goes out before the values it describes, the same order as in the answer to
    // "connected".
    SendText(initial_config_definition_json);
    WallpaperSendCurrentConfig();
}

// Unlike wallpaper_set_config this does nothing at all outside wallpaper mode, so the subscription
// variable then stays without a value.
void wallpaper_set_subscriptions(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (!g_fDoWallpaper) return;
    // Anything but an array subscribes to nothing.
    const int n = IsArray(&args[0]) ? args[0].pRefArray->m_length : 0;
    RValue names = Undefined();
    RefDynamicArrayOfRValue* copy = ARRAY_RefAlloc();
    copy->m_owner = g_CurrentArrayOwner;
    names.kind = KIND_ARRAY;
    names.pRefArray = copy;
    // Copies from the last index down: three names are written at 2, 1, 0. A member that is not a
    // string ends the call before any current state has changed.
    for (int i = n - 1; i >= 0; --i) {
        RValue* name = &args[0].pRefArray->m_items[i];
        if (KIND_OF(name) != KIND_STRING) {
            FREE_RValue(&names);
            return ZVError("Error in Dranvik subscriptions definition. Array members should be strings.");
        }
        SET_RValue(&names, name, nullptr, i);
    }
    RValue value = NewStruct();
    SetTextMember(value, "subscriber", "win_runner");
    SetMember(value, "subscriptions", &names);
    FREE_RValue(&names);
    RValue message = Message("subscriptions", &value);
    FREE_RValue(&value);
    current_subscriptions_json = JsonOf(&message);
    g_hasSubscriptions = true;
    FREE_RValue(&message);
    Release(current_subscriptions_data);
    // The data starts as an empty struct, since UpdateValue replaces an existing struct value and
    // would otherwise have nothing to replace.
    RValue empty = NewStruct();
    current_subscriptions_data = Message("subscription_data", &empty);
    FREE_RValue(&empty);
    Hold(current_subscriptions_data);
    SendText(current_subscriptions_json);
}

void wallpaper_enable_mouse_input() {}
void wallpaper_disable_mouse_input() {}

void WallpaperUpdateConfig(RValue* value) { UpdateValue(current_config, value, kOtherWallpaperConfig); }

void WallpaperUpdateConfig(const char* json) {
    RValue v = Undefined();
    if (ParseText(json, &v, "JSON parse error of Dranvik config update.")) WallpaperUpdateConfig(&v);
    FREE_RValue(&v);
}

void WallpaperUpdateSubscriptionData(RValue* value) {
    UpdateValue(current_subscriptions_data, value, kOtherWallpaperSubscriptionData);
}

void WallpaperUpdateSubscriptionData(const char* json) {
    RValue v = Undefined();
    if (ParseText(json, &v, "JSON parse error of Dranvik update subscription data."))
        WallpaperUpdateSubscriptionData(&v);
    FREE_RValue(&v);
}

// Goes through the normal update path, so the game gets the configuration event too, and then
// reports the values to the host. Without a declared configuration nothing is applied or sent.
void WallpaperResetConfig() {
    if (g_hasInitialConfig) WallpaperUpdateConfig(initial_config_json.c_str());
    WallpaperSendCurrentConfig();
}

void WallpaperSendCurrentConfigDefinition() {
    if (g_hasDefinition) SendText(initial_config_definition_json);
}

// Encoded afresh for each send, unlike the definition and subscription texts, because host updates
// change the current values.
void WallpaperSendCurrentConfig() {
    if (!StructOf(&current_config)) return;
    SendText(JsonOf(&current_config));
}

void WallpaperSendCurrentSubscriptions() {
    if (g_hasSubscriptions) SendText(current_subscriptions_json);
}

void HandleHostMessage(const std::string& text) {
    RValue message = Undefined();
    if (!JsonParse(&message, text.c_str())) {
        FREE_RValue(&message);
        return ZVError("JSON parse error of packet.");
    }
    ZVObjectBase* obj = StructOf(&message);
    if (!obj) {
        FREE_RValue(&message);
        return ZVError("Unsupported structure of packet.");
    }
    // `value` points into this message and the updates below raise events that run game code, so
    // the message stays on the context stack until they are done.
    PushContextStack(obj);
    RValue* typeValue = obj->FindValue("type");
    RValue* value = obj->FindValue("value");
    const std::string type =
        typeValue && KIND_OF(typeValue) == KIND_STRING ? RValueStringText(typeValue) : std::string();
    try {
        // A message whose value is missing is left alone: there is nothing to apply.
        if (type == "config_update") {
            if (value) WallpaperUpdateConfig(value);
        } else if (type == "config_reset") {
            WallpaperResetConfig();
        } else if (type == "connected") {
            // The host's value is applied before anything is sent, so the configuration sent back
            // already contains it.
            if (value) WallpaperUpdateConfig(value);
            WallpaperSendCurrentConfigDefinition();
            WallpaperSendCurrentConfig();
            WallpaperSendCurrentSubscriptions();
        } else if (type == "subscription_data") {
            if (value) WallpaperUpdateSubscriptionData(value);
        }
    } catch (...) {
        PopContextStack(1);
        FREE_RValue(&message);
        throw;
    }
    PopContextStack(1);
    FREE_RValue(&message);
}

const std::string& ConfigDefinitionJson() { return initial_config_definition_json; }
const std::string& SubscriptionsJson() { return current_subscriptions_json; }

void InitWallpaperFunctions() {
    Function_Add("wallpaper_set_config", wallpaper_set_config, 1, false);
    Function_Add("wallpaper_set_subscriptions", wallpaper_set_subscriptions, 1, false);
}

// Both rows are registered, so the built-in table ends at 207 rows: a
// script reads the subscribed data through the second, which a count of one
// wallpaper row would leave without a name.
void InitWallpaperVariables() {
    Variable_BuiltIn_Add("wallpaper_config", GV_wallpaper_config, nullptr);
    Variable_BuiltIn_Add("wallpaper_subscription_data", GV_wallpaper_subscription_data, nullptr);
}

// Needs no wallpaper mode: the handler and phase are installed either way, while
// WallpaperFunctions_Init creates the manager in that mode alone.
void WallpaperFunctions_Link() {
    SetMessageHandler(HandleHostMessage);
    SetUpdatePhase(kPhaseWallpaper, ProcessPhase);
}

void WallpaperFunctions_Init() {
    if (!g_fDoWallpaper) return;
    InitNetworkManager();
}

void WallpaperFunctions_Reset() {
    Release(current_config);
    Release(current_subscriptions_data);
    initial_config_definition_json.clear();
    initial_config_json.clear();
    current_subscriptions_json.clear();
    g_hasDefinition = g_hasInitialConfig = g_hasSubscriptions = false;
}

// The link is closed before the state is cleared, so nothing is left to send from or deliver into
// the emptied state.
void WallpaperFunctions_Quit() {
    FreeNetworkManager();
    WallpaperFunctions_Reset();
}

}  // namespace Wallpaper

void wallpaper_update_config(const char* json) { Wallpaper::WallpaperUpdateConfig(json); }
void wallpaper_update_subscription_data(const char* json) { Wallpaper::WallpaperUpdateSubscriptionData(json); }
void wallpaper_reset_config() { Wallpaper::WallpaperResetConfig(); }
