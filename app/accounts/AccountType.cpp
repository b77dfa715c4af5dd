// Whether the account stored in a folder is a teacher's or a student's: a
// teacher's account file carries the account name enciphered beside the
// name itself, a student's an empty text there. The account import reads
// the folder an archive was unpacked into with it.
#include <string>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/AccountFileKit.h"
#include "app/sync/SyncStamp.h"
#include "shared/TextCipher.h"

using namespace tovarin::rt;
using namespace tovarin::storage;
using tovarin::shared::decipher;

namespace {

constexpr int kProofElement = 2, kNameElement = 3;

std::string Unescaped(const ZVRValue& value) { return tovarin::sync::SafeForServerReverse(TextOf(value)); }

}  // namespace

// "teacher", "student", or "" when the folder holds no readable account file
// (missing, or a text without the "main" list).
TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_account_type) {
    (void)other;
    const std::string path = TextOf(Argument(argc, args, 0)) + "/account.info";
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) return Return(result, Text(""));
    std::string line;
    if (!ReadStoredFile(path, &line)) return Return(result, Text(""));
    const ZVRValue map = DecodeJson(line);
    if (Number(map, -1) == -1) return Return(result, Text(""));
    std::string type;
    if (MemberIsList(map, "main")) {
        const ZVRValue main = Member(map, "main");
        // As the account file's reader tells them apart: the proof deciphered
        // (its escapes for the cipher undone) is the account name. A file
        // without a name (too short a list, an empty or no text) proves no
        // teacher: an empty proof would match it.
        const std::string proof = UnescapeFromCipher(decipher(Unescaped(ListItem(main, kProofElement))));
        const std::string name = Unescaped(ListItem(main, kNameElement));
        type = !name.empty() && proof == name ? "teacher" : "student";
    }
    DestroyMap(map);
    return Return(result, Text(type));
}
TOVARIN_GLOBAL_SCRIPT(sc_account_type)
