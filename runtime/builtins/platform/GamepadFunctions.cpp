// The gamepad built-ins. A pad outside the slot table gives the default
// result without an error; button and axis codes go through the back end's
// translation before the slot reads them.
#include "runtime/builtins/platform/GamepadFunctions.h"

#include <cmath>
#include <string>

#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/values/ArgumentConverters.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/ResultSetters.h"
#include "runtime/core/values/String.h"
#include "runtime/platform/gamepad/Gamepad.h"
#include "runtime/platform/gamepad/GamepadBackend.h"
#include "runtime/platform/gamepad/GamepadMapping.h"
#include "runtime/platform/input/InputState.h"
#include "runtime/run/loop/MainLoop.h"

namespace {

using resultset::SetBool;
using resultset::SetNumber;

void SetText(RValue& result, const char* text) {
    FREE_RValue(&result);
    ZVCreateString(&result, text);
}

// The slot the pad argument names, or null.
KTGamePad* PadArg(RValue* args, int i) { return KTGamePad::Slot(ZVGetInt32(args, i)); }

// Asked before every read of the devices; always supported here.
bool Supported() {
    if (GamepadSupportedM()) return true;
    GamepadReportFailureM();
    return false;
}

// The option name: the argument's text when it is a string, else none.
const char* OptionName(RValue* args, int i) {
    return KIND_OF(&args[i]) == KIND_STRING ? RValueStringText(&args[i]) : nullptr;
}

void F_GamepadIsSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, GamepadSupportedM() ? 1 : 0);
}

void F_GamepadGetDeviceCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
    SetNumber(result, KTGamePad::msGamePadCount);
}

void F_GamepadIsConnected(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->IsConnected() ? 1 : 0);
}

void F_GamepadGetDescription(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    KTGamePad* pad = PadArg(args, 0);
    SetText(result, pad ? pad->Description() : "");
}

void F_GamepadGetButtonThreshold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->ButtonThreshold());
}

// Outside 0 to 1 (NaN included) is refused.
bool InUnitRange(double v) { return v >= 0.0 && v <= 1.0; }

void F_GamepadSetButtonThreshold(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    KTGamePad* pad = PadArg(args, 0);
    if (!pad) return;
    const double t = ZVGetReal(args, 1);
    if (!InUnitRange(t)) {
        ZVError("Button threshold is outside the accepted range");
        return;
    }
    pad->SetButtonThreshold(float(t));
}

void F_GamepadGetAxisDeadzone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->AxisDeadZone());
}

void F_GamepadSetAxisDeadzone(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    KTGamePad* pad = PadArg(args, 0);
    if (!pad) return;
    const double d = ZVGetReal(args, 1);
    if (!InUnitRange(d)) {
        ZVError("Axis dead zone is outside the accepted range");
        return;
    }
    pad->SetAxisDeadZone(float(d));
}

void F_GamepadButtonCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->ButtonCount());
}

// A button query on the translated code.
template <bool (KTGamePad::*Query)(int) const>
void ButtonQuery(RValue& result, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    const int index = ZVGetInt32(args, 0);
    KTGamePad* pad = KTGamePad::Slot(index);
    if (!pad) return;
    const int code = TranslateGamepadButtonM(index, ZVGetInt32(args, 1));
    SetNumber(result, (pad->*Query)(code) ? 1 : 0);
}

void F_GamepadButtonCheck(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ButtonQuery<&KTGamePad::ButtonDown>(result, args);
}
void F_GamepadButtonCheckPressed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ButtonQuery<&KTGamePad::ButtonPressed>(result, args);
}
void F_GamepadButtonCheckReleased(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    ButtonQuery<&KTGamePad::ButtonReleased>(result, args);
}

void F_GamepadButtonValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    const int index = ZVGetInt32(args, 0);
    KTGamePad* pad = KTGamePad::Slot(index);
    if (!pad) return;
    SetNumber(result, pad->ButtonValue(TranslateGamepadButtonM(index, ZVGetInt32(args, 1))));
}

void F_GamepadAxisCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->AxisCount());
}

void F_GamepadAxisValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    const int index = ZVGetInt32(args, 0);
    KTGamePad* pad = KTGamePad::Slot(index);
    if (!pad) return;
    SetNumber(result, pad->AxisValue(TranslateGamepadAxisM(index, ZVGetInt32(args, 1))));
}

void F_GamepadHatValue(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->HatValue(ZVGetInt32(args, 1)));
}

void F_GamepadHatCount(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    if (KTGamePad* pad = PadArg(args, 0)) SetNumber(result, pad->HatCount());
}

void F_GamepadRemoveMapping(RValue&, CInstance*, CInstance*, int, RValue* args) {
    if (KTGamePad* pad = PadArg(args, 0)) pad->RemoveMapping();
}

void F_GamepadTestMapping(RValue&, CInstance*, CInstance*, int, RValue* args) {
    KTGamePad* pad = PadArg(args, 0);
    if (!pad) return;
    pad->AddMapping(ZVGetString(args, 1));
}

void F_GamepadGetMapping(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    KTGamePad* pad = PadArg(args, 0);
    if (!pad) {
        SetText(result, "device index out of range");
        return;
    }
    char* text = pad->GetMappingString();
    SetText(result, text ? text : "no mapping");
    MemoryManager::Free(text);
}

void F_GamepadGetGuid(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    KTGamePad* pad = PadArg(args, 0);
    if (!pad) {
        SetText(result, "device index out of range");
        return;
    }
    SetText(result, pad->GetGuid() ? pad->GetGuid() : "none");
}

void F_GamepadSetVibration(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    if (KTGamePad* pad = PadArg(args, 0)) pad->SetMotorSpeeds(ZVGetFloat(args, 1), ZVGetFloat(args, 2));
}

void F_GamepadEnumerate(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_GamepadAddHardwareMappingFromString(RValue&, CInstance*, CInstance*, int, RValue* args) {
    const char* text = ZVGetString(args, 0);
    if (!SGamepadMapping::AddToDatabase(text)) rel_csol.Output("Unable to parse mapping string - %s\n", text);
}

void F_GamepadAddHardwareMappingFromFile(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, SGamepadMapping::CreateFromFile(ZVGetString(args, 0)));
}

void F_GamepadGetHardwareMappings(RValue& result, CInstance*, CInstance*, int, RValue*) {
    std::string all;
    for (const SGamepadMapping* m = SGamepadMapping::s_pGPDatabaseEntries; m; m = m->next) {
        char* text = m->ToString();
        all += text;
        all += '\n';
        MemoryManager::Free(text);
    }
    SetText(result, all.c_str());
}

void F_GamepadSetColour(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetNumber(result, 0);
    if (!Supported()) return;
    if (KTGamePad* pad = PadArg(args, 0)) pad->SetColour((ZVGetUint32(args, 1) & 0xFFFFFFu) | 0x1000000u);
}

void F_GamepadSetOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    SetBool(result, false);
    if (!Supported()) return;
    const int index = ZVGetInt32(args, 0);
    KTGamePad* pad = KTGamePad::Slot(index);
    if (!pad) return;
    const char* name = OptionName(args, 1);
    if (pad->SetOption(name, &args[2])) {
        SetBool(result, true);
        return;
    }
    rel_csol.Output("Failed to set option '%s' for gamepad %d.\n", name ? name : "", index);
}

void F_GamepadGetOption(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    FREE_RValue(&result);
    if (!Supported()) return;
    const int index = ZVGetInt32(args, 0);
    KTGamePad* pad = KTGamePad::Slot(index);
    if (!pad) return;
    const char* name = OptionName(args, 1);
    if (KTGamePadOption* option = pad->GetOption(name)) {
        COPY_RValue(&result, &option->value);
        return;
    }
    rel_csol.Output("Could not get option '%s' for gamepad %d.\n", name ? name : "", index);
}

void GamepadQuit() {
    GamepadQuitM();
    SGamepadMapping::FreeDatabase();
}

}  // namespace

void InitGamepadFunctions() {
    Function_Add("gamepad_is_supported", F_GamepadIsSupported, 0, true);
    Function_Add("gamepad_get_device_count", F_GamepadGetDeviceCount, 0, true);
    Function_Add("gamepad_is_connected", F_GamepadIsConnected, 1, true);
    Function_Add("gamepad_get_description", F_GamepadGetDescription, 1, true);
    Function_Add("gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, true);
    Function_Add("gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, true);
    Function_Add("gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, true);
    Function_Add("gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, true);
    Function_Add("gamepad_button_count", F_GamepadButtonCount, 1, true);
    Function_Add("gamepad_button_check", F_GamepadButtonCheck, 2, true);
    Function_Add("gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, true);
    Function_Add("gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, true);
    Function_Add("gamepad_button_value", F_GamepadButtonValue, 2, true);
    Function_Add("gamepad_axis_count", F_GamepadAxisCount, 1, true);
    Function_Add("gamepad_axis_value", F_GamepadAxisValue, 2, true);
    Function_Add("gamepad_hat_value", F_GamepadHatValue, 2, true);
    Function_Add("gamepad_hat_count", F_GamepadHatCount, 1, true);
    Function_Add("gamepad_remove_mapping", F_GamepadRemoveMapping, 1, true);
    Function_Add("gamepad_test_mapping", F_GamepadTestMapping, 2, true);
    Function_Add("gamepad_get_mapping", F_GamepadGetMapping, 1, true);
    Function_Add("gamepad_get_guid", F_GamepadGetGuid, 1, true);
    Function_Add("gamepad_set_vibration", F_GamepadSetVibration, 3, true);
    Function_Add("gamepad_enumerate", F_GamepadEnumerate, 0, true);
    Function_Add("gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, true);
    Function_Add("gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, true);
    Function_Add("gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, true);
    Function_Add("gamepad_set_color", F_GamepadSetColour, 2, true);
    Function_Add("gamepad_set_colour", F_GamepadSetColour, 2, true);
    Function_Add("gamepad_set_option", F_GamepadSetOption, 3, true);
    Function_Add("gamepad_get_option", F_GamepadGetOption, 2, true);
    // A second registration (a fresh start in the same process) starts from
    // an empty database rather than listing every row twice.
    SGamepadMapping::FreeDatabase();
    GamepadMapping_FillDatabase();
}

void Gamepad_Link() {
    IO_Hooks hooks = IO_GetHooks();
    hooks.gamepadUpdate = GamepadUpdateM;
    hooks.gamepadQuit = GamepadQuit;
    IO_SetHooks(hooks);
    g_RoomChangeHooks.restartGamepads = GamePadRestart;
}

bool Gamepad_Prepare() {
    GamepadInitM();
    return true;
}
