// Picking a file from the disk: the open-file panel, and the callbacks that
// take the chosen file. A picked picture becomes a sprite of the screen that
// asked (the account selector, the login screen or the student's wizard),
// loaded through a scratch file that never enters the file index.
#include <string>

#include "app/core/AppIndices.h"
#include "app/core/Calls.h"
#include "app/core/DirectCalls.h"
#include "app/core/Scripts.h"

using namespace tovarin::rt;

namespace {

constexpr const char* kScratch = "temp.txt";
// The screens' own default picture: never deleted.
constexpr double kDefaultPicture = 2;

// Anything that is not a number, the default picture, or a sprite that no longer exists is left
// alone, so callers may pass whatever the screen's variable holds.
void DeleteOldPicture(const ZVRValue& picture) {
    double sprite = -1;
    if (!NumberOf(picture, &sprite) || sprite == kDefaultPicture) return;
    if (Truthy(Call(g_Func_sprite_exists, {picture}))) Call(g_Func_sprite_delete, {picture});
}

}  // namespace

// Argument 2 chooses the route. When true, the file's contents go as base64 text to the buffer
// callback, which makes a picture of them; otherwise the file is read line by line and passed on
// as plain text. Arguments 0 and 1 go unchanged to the panel.
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_get_open_filename) {
    (void)other;
    // Noted before the panel opens, because the buffer callback learns only from this global which
    // instance asked for the file.
    SetGlobal("file_get_object", BuiltinVariable("id"_held, self));
    const ZVRValue path = Call(g_Func_get_open_filename, {Argument(argc, args, 0), Argument(argc, args, 1)}, self);
    if (Truthy(Argument(argc, args, 2))) {
        RunScript(ktl_Script_kt_on_file_loaded_buffer, self,
                  {RunScript(ktl_Script_sc_file_to_string, self, {path}), path});
        return result;
    }
    // Cancelling the panel gives an empty path, so there is nothing to open.
    if (TextOf(path).empty()) return result;
    const ZVRValue handle = Call(g_Func_file_text_open_read, {path});
    // A negative handle means the file could not be opened; reading or closing it would be an
    // error.
    if (Number(handle, -1) < 0) return result;
    std::string text;
    while (!Truthy(Call(g_Func_file_text_eof, {handle}))) text += TextOf(Call(g_Func_file_text_readln, {handle}));
    Call(g_Func_file_text_close, {handle});
    RunScript(ktl_Script_kt_on_file_loaded, self, {Text(text), path});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_get_open_filename)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_kt_on_file_loaded_buffer) {
    (void)other;
    const ZVRValue data = Argument(argc, args, 0);
    if (TextOf(data).empty()) return result;
    // From here on the script owns the buffer. Both later ways out delete it: the early return for
    // an empty one, and the common end, which is also reached when the asker is gone or is another
    // kind of screen.
    const ZVRValue buffer = Call(g_Func_buffer_base64_decode, {data});
    if (Number(buffer, -1) < 0) return result;
    // Data that is not base64 but longer than four characters gets an empty
    // buffer: no picture either, so the screen keeps the one it has.
    if (Number(Call(g_Func_buffer_get_size, {buffer}), 0) <= 0) {
        Call(g_Func_buffer_delete, {buffer});
        return result;
    }
    const ZVRValue asker = Global("file_get_object"_held);
    CInstance* screen = InstanceOf(asker);
    // The object index decides where the picture lives; -1 stands for an asker that is no instance
    // and matches none of the three screens.
    const int object = screen ? int(Number(BuiltinVariable("object_index"_held, screen), -1)) : -1;
    if (screen && InstanceExists(asker) &&
        (object == kObjectAccountSelector || object == kObjectLogin || object == kObjectStudentWizard)) {
        // The account selector keeps its picture nested, at list[0][0], while the login screen
        // uses "image" and the wizard "sprite". For the other two screens the list stays undefined
        // and is not used.
        ZVRValue list = object == kObjectAccountSelector ? InstanceVariable(asker, "list") : ZVRValue{};
        ZVRValue first = Element(list, 0);
        const ZVRValue old = object == kObjectAccountSelector ? Element(first, 0)
                             : object == kObjectLogin         ? InstanceVariable(asker, "image")
                                                              : InstanceVariable(asker, "sprite");
        // On the login screen -1 means that no picture is set yet, so there is none to delete.
        if (object != kObjectLogin || Number(old, -1) != -1) DeleteOldPicture(old);
        // The sprite loader takes a file name, not a buffer, hence the detour. The file has to be
        // written before the load and may go only after it.
        Call(g_Func_buffer_save, {buffer, Text(kScratch)});
        const ZVRValue sprite = RunScript(ktl_Script_sc_sprite_add_ext, self,
                                          {Text(kScratch), Num(1), Num(0), Num(0), ZVRValue::Bool(true)});
        Call(g_Func_file_delete, {Text(kScratch)});
        if (object == kObjectAccountSelector) {
            // The new sprite is put back from the inside out: into the first row, the row into the
            // list, the list into the instance. A level that is not an array yet is created on the
            // way.
            if (KIND_OF(&first) != KIND_ARRAY) first = Array({});
            SetElement(first, 0, sprite);
            if (KIND_OF(&list) != KIND_ARRAY) list = Array({});
            SetElement(list, 0, first);
            SetInstanceVariable(asker, "list", list);
        } else {
            SetInstanceVariable(asker, object == kObjectLogin ? "image" : "sprite", sprite);
        }
        // Set for all three screens, but only once a new sprite has been assigned; data rejected
        // above leaves the flag as it was.
        SetInstanceVariable(asker, "save_loading", ZVRValue::Bool(true));
        if (object == kObjectLogin) {
            const ZVRValue finish = InstanceVariable(asker, "finish_id");
            if (InstanceExists(finish)) SetInstanceVariable(finish, "disabled", ZVRValue::Bool(true));
        }
    }
    Call(g_Func_buffer_delete, {buffer});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(kt_on_file_loaded_buffer)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_kt_on_file_loaded) {
    (void)self, (void)other, (void)argc, (void)args;
    return result;
}
TOVARIN_GLOBAL_SCRIPT(kt_on_file_loaded)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_sprite_add_ext) {
    (void)other;
    // Passes on file name, frame count, x and y origin and the prefetch flag in that order, and
    // returns the runtime's sprite index unchanged.
    return Return(result, Call(g_Func_sprite_add_ext,
                               {Argument(argc, args, 0), Argument(argc, args, 1), Argument(argc, args, 2),
                                Argument(argc, args, 3), Argument(argc, args, 4)},
                               self));
}
TOVARIN_GLOBAL_SCRIPT(sc_sprite_add_ext)
