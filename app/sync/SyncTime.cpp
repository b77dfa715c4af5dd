// A fresh sync stamp for a stored file (an account's files unpacked from an
// archive get one each): element 0 of its "sync_time" list becomes the stamp
// of now, and every other member stays as it was, in its place and written
// as it was. A file whose first line is no JSON object with that list (the
// enciphered preferences file) is not written at all.
#include <cstdint>
#include <string>

#include "app/core/BuiltinCodes.h"
#include "app/core/Calls.h"
#include "app/core/Scripts.h"
#include "app/storage/StoredFiles.h"
#include "app/sync/SyncStamp.h"

using namespace tovarin::rt;

namespace {

constexpr const char* kStampMember = "sync_time";

// A small scanner over JSON text that the runtime has decoded already (so
// the text is well formed): it finds where values begin and end.
class JsonSpans {
public:
    explicit JsonSpans(const std::string& text) : m_text(text) {}

    // Where element 0 of the top-level member's array lies: [begin, end),
    // or an empty span just inside "[" when the array is empty.
    bool FirstElementOf(const std::string& member, size_t* begin, size_t* end) const {
        size_t i = Space(0);
        if (!At(i, '{')) return false;
        i = Space(i + 1);
        while (At(i, '"')) {
            const size_t keyEnd = StringEnd(i);
            const bool wanted = m_text.compare(i + 1, keyEnd - i - 2, member) == 0 && keyEnd - i - 2 == member.size();
            i = Space(keyEnd);
            if (!At(i, ':')) return false;
            i = Space(i + 1);
            if (wanted) {
                if (!At(i, '[')) return false;
                *begin = Space(i + 1);
                *end = At(*begin, ']') ? *begin : ValueEnd(*begin);
                return *end != std::string::npos;
            }
            i = ValueEnd(i);
            if (i == std::string::npos) return false;
            i = Space(i);
            if (!At(i, ',')) return false;
            i = Space(i + 1);
        }
        return false;
    }

private:
    bool At(size_t i, char c) const { return i < m_text.size() && m_text[i] == c; }
    size_t Space(size_t i) const {
        while (i < m_text.size() && (m_text[i] == ' ' || m_text[i] == '\t' || m_text[i] == '\r' || m_text[i] == '\n'))
            ++i;
        return i;
    }
    // Just past the string that starts at i (on its opening quote).
    size_t StringEnd(size_t i) const {
        for (++i; i < m_text.size(); ++i) {
            if (m_text[i] == '\\')
                ++i;
            else if (m_text[i] == '"')
                return i + 1;
        }
        return m_text.size();
    }
    // Just past the value that starts at i; npos when the text ends first.
    size_t ValueEnd(size_t i) const {
        if (At(i, '"')) return StringEnd(i);
        if (At(i, '[') || At(i, '{')) {
            int depth = 0;
            while (i < m_text.size()) {
                const char c = m_text[i];
                if (c == '"') {
                    i = StringEnd(i);
                    continue;
                }
                if (c == '[' || c == '{') ++depth;
                if ((c == ']' || c == '}') && --depth == 0) return i + 1;
                ++i;
            }
            return std::string::npos;
        }
        while (i < m_text.size() && m_text[i] != ',' && m_text[i] != ']' && m_text[i] != '}' && m_text[i] != ' ' &&
               m_text[i] != '\t' && m_text[i] != '\r' && m_text[i] != '\n')
            ++i;
        return i;
    }

    const std::string& m_text;
};

bool HasStampList(const ZVRValue& map) {
    return Truthy(Call(g_Func_ds_map_exists, {map, Text(kStampMember)})) &&
           Truthy(Call(g_Func_ds_map_is_list, {map, Text(kStampMember)}));
}

}  // namespace

TOVARIN_SCRIPT_SIGNATURE(ktl_Script_sc_update_sync_time) {
    (void)other;
    const std::string path = tovarin::sync::RequestText(Argument(argc, args, 0));
    if (!Truthy(RunScript(ktl_Script_sc_file_exists, self, {Text(path)}))) return result;
    std::string line;
    if (!tovarin::storage::ReadFirstLine(path, &line)) return result;
    const ZVRValue map = Call(g_Func_json_decode, {Text(line)});
    if (Number(map, -1) < 0 || !Truthy(Call(g_Func_ds_exists, {map, Num(kDsTypeMap)}))) return result;
    const bool stamped = HasStampList(map);
    Call(g_Func_ds_map_destroy, {map});
    size_t begin = 0, end = 0;
    // The decoded map says the list is there; the text is edited in place so
    // that no other member moves or is written differently.
    if (!stamped || !JsonSpans(line).FirstElementOf(kStampMember, &begin, &end)) return result;
    const double stamp = Number(RunScript(ktl_Script_sc_time_now_utc, self));
    line.replace(begin, end - begin, std::to_string(int64_t(stamp)));
    const ZVRValue handle = RunScript(ktl_Script_sc_file_text_open_write, self, {Text(path)});
    if (Number(handle, -1) < 0) return result;
    Call(g_Func_file_text_write_string, {handle, Text(line)});
    Call(g_Func_file_text_close, {handle});
    return result;
}
TOVARIN_GLOBAL_SCRIPT(sc_update_sync_time)
