// One run of the service's request-text readers over arbitrary bytes. Each
// reader is checked against what the rest of the service takes for granted
// of it, so a fault shows as a trap, not only as a crash.
#include "tools/fuzz/protocol/FuzzProtocol.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "server/Protocol.h"
#include "server/SyncStamp.h"
#include "server/TeacherFlag.h"

namespace {

using namespace tovarin::server;

// The fields the service splits its bodies with: none, and the ones it
// takes whole up to the closing "&key=".
constexpr std::array<std::string_view, 4> kTailFields = {"", "ag_content", "key", "text"};
constexpr std::string_view kTokenStart = "QwErTy[";
constexpr std::string_view kKey = "K1";
constexpr std::size_t kLongestFileName = 200;
constexpr std::size_t kShortestPassword = 6;
constexpr std::size_t kLongestPassword = 128;

[[noreturn]] void Fail() { __builtin_trap(); }
void Require(bool holds) {
    if (!holds) Fail();
}

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

// Replaces each token in turn, as the protocol states the decoding.
std::string UnescapeByTurns(std::string_view text) {
    static constexpr std::array<std::pair<std::string_view, char>, 4> kTokens = {{
        {"QwErTy[AND]", '&'},
        {"QwErTy[EQUALS]", '='},
        {"QwErTy[PLUS]", '+'},
        {"QwErTy[PERCENT]", '%'},
    }};
    std::string out(text);
    for (const auto& [token, ch] : kTokens) {
        std::string next;
        std::size_t at = 0;
        for (std::size_t hit; (hit = out.find(token, at)) != std::string::npos; at = hit + token.size()) {
            next.append(out, at, hit - at);
            next.push_back(ch);
        }
        next.append(out, at, std::string::npos);
        out = std::move(next);
    }
    return out;
}

// The plain split: every field inside the body, no "&" in any field, one
// field per non-empty part; the last field's key found without splitting.
size_t CheckSplit(std::string_view body) {
    const FormBody form(body);
    Require(!form.tooManyFields());
    size_t parts = 0;
    for (std::size_t at = 0; at <= body.size();) {
        std::size_t end = body.find('&', at);
        if (end == std::string_view::npos) end = body.size();
        if (end > at) ++parts;
        at = end + 1;
    }
    Require(form.fields().size() == parts);
    for (const auto& [name, value] : form.fields()) {
        Require(Inside(name, body) && Inside(value, body));
        Require(name.find('&') == std::string_view::npos && name.find('=') == std::string_view::npos);
        Require(value.find('&') == std::string_view::npos);
    }
    const bool lastIsKey =
        !form.fields().empty() && form.fields().back().first == "key" && form.fields().back().second == kKey;
    Require(endsWithKey(body, kKey) == lastIsKey);
    if (!form.fields().empty() && form.fields().back().first == "key" && !form.fields().back().second.empty()) {
        const std::string key(form.fields().back().second);
        Require(endsWithKey(body, key));
        Require(!endsWithKey(body, key + "x"));
    }
    return form.fields().size();
}

// The capped split keeps no field past the cap; without a tail field it is
// the plain split or nothing.
void CheckCappedSplit(std::string_view body, std::size_t maxFields, std::string_view tailField) {
    const FormBody capped(body, maxFields, tailField);
    if (capped.tooManyFields()) {
        Require(capped.fields().empty());
    } else {
        Require(capped.fields().size() <= maxFields);
    }
    for (const auto& [name, value] : capped.fields()) Require(Inside(name, body) && Inside(value, body));
    if (tailField.empty()) {
        const FormBody plain(body);
        Require(capped.tooManyFields() == (plain.fields().size() > maxFields));
        if (!capped.tooManyFields()) Require(capped.fields() == plain.fields());
    }
}

// Escaped text holds no separator and comes back as it was (unless it held
// token text of its own, which the protocol cannot tell from a token); the
// one-pass decoding is the decoding by turns, and its size is counted right.
void CheckEscaping(std::string_view text) {
    const std::string escaped = escapeText(text);
    Require(escaped.find_first_of("&=+%") == std::string::npos);
    if (text.find(kTokenStart) == std::string_view::npos) Require(unescapeText(escaped) == text);
    const std::string unescaped = unescapeText(text);
    Require(unescaped == UnescapeByTurns(text));
    Require(unescapedSize(text) == unescaped.size());
    Require(unescapedSize(escaped) == unescapeText(escaped).size());
}

// An address is the name before the first "(" and the password up to the
// closing ")" that ends the text; a file address's file holds no "/".
void CheckAddresses(std::string_view text) {
    const std::string canonical = canonicalName(text);
    Require(canonical.size() == text.size() && canonicalName(canonical) == canonical);
    Require(canonical.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos);
    if (const auto account = parseAccountAddress(text)) {
        const std::size_t open = text.find('(');
        Require(!account->name.empty() && account->name == canonicalName(text.substr(0, open)));
        Require(text.back() == ')' && account->password == text.substr(open + 1, text.size() - open - 2));
    }
    if (const auto file = parseFileAddress(text)) {
        // A name keeps a "/" only when what precedes it is no account
        // address; the name rule refuses every such name.
        if (file->file.find('/') != std::string::npos) Require(!fileNameProblem(file->file).empty());
        Require(parseAccountAddress(text.substr(0, text.size() - file->file.size() - 1)).has_value());
    }
}

// What the name rules accept is safe where the service puts it: e-mail
// addresses in bodies and logs, passwords in addresses, file names in paths.
void CheckNameRules(std::string_view text) {
    const bool email = isValidEmail(text, false);
    const bool emailWithHash = isValidEmail(text, true);
    if (email) Require(emailWithHash);
    if (emailWithHash) {
        Require(text.find_first_of("&=+%()/") == std::string_view::npos);
        Require(text.find('@') != std::string_view::npos);
    }
    if (isStudentUsername(text)) Require(emailWithHash);
    if (passwordProblem(text).empty()) {
        Require(text.size() >= kShortestPassword && text.size() <= kLongestPassword);
        for (char c : text)
            Require(c >= ' ' && c <= '~' && std::string_view("&=+%()/,:#? ").find(c) == std::string_view::npos);
    }
    if (fileNameProblem(text).empty()) {
        Require(!text.empty() && text.size() <= kLongestFileName && text.front() != '.');
        Require(text.find("..") == std::string_view::npos);
        Require(text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos);
        Require(hasAcceptedExtension(text) && text != "delete.info");
    }
}

// The log's masking leaves no password: every "(" it writes opens "***".
void CheckMasking(std::string_view path) {
    const std::string masked = maskCredentials(path);
    if (path.find('(') == std::string_view::npos) Require(masked == path);
    for (std::size_t open = masked.find('('); open != std::string::npos; open = masked.find('(', open + 1)) {
        Require(masked.compare(open + 1, 3, "***") == 0);
    }
}

// The HTTP side: decoding never grows a text, a form's value is one of its
// parts decoded, a catalogue path's file is the path's own tail.
void CheckHttpTexts(std::string_view text) {
    const std::string path = percentDecode(text, false);
    const std::string form = percentDecode(text, true);
    Require(path.size() <= text.size() && form.size() == path.size());
    if (text.find('%') == std::string_view::npos) Require(path == text);
    for (std::string_view name : {"token", "password", "repeat"}) Require(formValue(text, name).size() <= text.size());
    for (std::string_view candidate : {std::string_view(path), text}) {
        if (const auto file = cataloguePath(candidate)) {
            Require(candidate.substr(0, 5) == "/php/" && Inside(*file, candidate));
            Require(candidate.substr(candidate.size() - file->size()) == *file);
        }
        CheckAddresses(candidate);
    }
}

// Uploaded files: the stamp is read or not; a copy of an account file handed
// out for either flag says that flag as the application reads it (a name
// that is no text reads as no teacher's), keeps the name, and is handed out
// as it is the next time; a copy is withheld only when the text opens an
// object the service cannot read.
void CheckUploadedFile(std::string_view text) {
    (void)readSyncStamp(text);
    const auto says = accountFileSaysTeacher(text);
    const auto name = accountFileName(text);
    const auto first = text.find_first_not_of(" \t\r\n");
    const bool opensObject = first != std::string_view::npos && text[first] == '{';
    for (bool teacher : {false, true}) {
        const AccountFileCopy copy = accountFileCopy(text, teacher);
        Require((copy.kind == AccountFileCopy::Kind::Rewritten) == accountFileWithFlag(text, teacher).has_value());
        switch (copy.kind) {
            case AccountFileCopy::Kind::Withheld:
                Require(opensObject && !says && !name);
                break;
            case AccountFileCopy::Kind::AsStored:
                if (says) Require(*says == teacher);
                break;
            case AccountFileCopy::Kind::Rewritten: {
                Require(accountFileName(copy.text) == name);
                const auto now = accountFileSaysTeacher(copy.text);
                Require(now.has_value() == name.has_value());
                if (now) Require(*now == teacher);
                Require(accountFileCopy(copy.text, teacher).kind == AccountFileCopy::Kind::AsStored);
                break;
            }
        }
    }
}

}  // namespace

int FuzzProtocolOnce(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t maxFields = data[0] & 0x0f;
    const std::string_view tailField = kTailFields[(data[0] >> 4) % kTailFields.size()];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const int fields = int(CheckSplit(text));
    CheckCappedSplit(text, maxFields, tailField);
    CheckEscaping(text);
    CheckNameRules(text);
    CheckMasking(text);
    CheckHttpTexts(text);
    CheckUploadedFile(text);
    return fields;
}
