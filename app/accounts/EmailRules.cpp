// The e-mail address rules of the login screen: what may be sent to the web
// service as an account name. Both scripts answer a boolean, never a number,
// and change nothing.
#include <string>
#include <string_view>

#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {

constexpr char kAt = '@';
constexpr char kHashtag = '#';
// Removed before the letters-and-digits test.
constexpr std::string_view kSeparators = "@._-";

bool AsciiLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The rules in order: unchanged by the service's escaping; an "@"; a "."
// after the first "@"; and only letters and digits once the separators
// (and, when allowed, one "#") are taken out.
bool ValidEmail(const std::string& text, bool oneHashtagAllowed) {
    if (tovarin::sync::SafeForServer(text) != text) return false;
    const size_t at = text.find(kAt);
    if (at == std::string::npos) return false;
    if (text.find('.', at + 1) == std::string::npos) return false;
    bool hashtagTaken = !oneHashtagAllowed;
    for (const char c : text) {
        if (kSeparators.find(c) != std::string_view::npos) continue;
        if (c == kHashtag && !hashtagTaken) {
            hashtagTaken = true;
            continue;
        }
        if (!AsciiLetterOrDigit(c)) return false;
    }
    return true;
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_valid_email) {
    (void)self, (void)other;
    const std::string text = tovarin::sync::RequestText(Argument(argc, args, 0));
    return Return(result, ZVRValue::Bool(ValidEmail(text, false)));
}
TOVARIN_GLOBAL_SCRIPT(sc_valid_email)

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_valid_email_with_hashtag) {
    (void)self, (void)other;
    const std::string text = tovarin::sync::RequestText(Argument(argc, args, 0));
    return Return(result, ZVRValue::Bool(ValidEmail(text, true)));
}
TOVARIN_GLOBAL_SCRIPT(sc_valid_email_with_hashtag)
