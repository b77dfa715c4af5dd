#include "runtime/debug/overlay/LogCommands.h"

#include <algorithm>
#include <cstring>

#include "runtime/core/code/BuiltinVariables.h"
#include "runtime/core/code/Exception.h"
#include "runtime/core/code/FunctionTable.h"
#include "runtime/core/code/ScriptTable.h"
#include "runtime/core/objects/ObjectBase.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/values/Array.h"
#include "runtime/core/values/NumberParse.h"
#include "runtime/core/values/RValue.h"
#include "runtime/core/values/String.h"
#include "runtime/debug/overlay/OverlayHooks.h"

namespace {

constexpr const char* kScriptExecute = "script_execute";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

CInstance* GlobalSelf() { return reinterpret_cast<CInstance*>(g_pGlobal); }

// The console's self is the global struct, not an instance: only the global
// rows of the built-in table can be read with it. A per-instance getter would
// read (a bounding box's would even write) instance fields past that struct,
// so those names are as unknown here as any other.
bool ReadableWithoutInstance(int var) {
    return var >= 0 && var >= g_nStartGlobalVariables && builtin_variables[var].f_getroutine;
}

std::string ValueText(const RValue* v) {
    ValueTextBuffer text;
    text.Append(v);
    return std::string(text.Text(), text.Length());
}

std::string MemberText(ZVObjectBase* obj, const char* name) {
    if (!obj) return {};
    RValue* member = obj->FindValue(name);
    if (!member || KIND_OF(member) != KIND_STRING) return {};
    return ValueText(member);
}

// The text of a script error: its message and its stack trace, one a line.
std::string ErrorText(const ZVKTLException& e) {
    const RValue& thrown = e.GetExceptionObject();
    if (KIND_OF(&thrown) != KIND_STRUCT) return "ERROR : " + e.message() + "\n";
    std::string text = "ERROR : " + MemberText(thrown.pObj, "message") + "\n";
    RValue* trace = thrown.pObj->FindValue("stacktrace");
    if (trace && KIND_OF(trace) == KIND_ARRAY && trace->pRefArray) {
        for (int i = 0; i < trace->pRefArray->m_length; ++i) {
            const RValue* line = &trace->pRefArray->m_items[i];
            if (KIND_OF(line) == KIND_STRING) text += ValueText(line);
            text += "\n";
        }
    }
    return text;
}

void Run(const std::vector<char*>& args, bool quiet) {
    const char* name = args[0];
    int id = -1;
    if (!Code_Function_Find(name, &id)) id = -1;
    if (id < 0) id = Script_Find_Id(name);
    if (id < 0) {
        const int var = Variable_BuiltIn_Find(name);
        if (!ReadableWithoutInstance(var)) {
            dbg_csol.Output("ERROR : unknown command \"%s\"\n", name);
            return;
        }
        RValue value{};
        value.kind = KIND_UNDEFINED;
        builtin_variables[var].f_getroutine(GlobalSelf(), 0, &value);
        if (!quiet) dbg_csol.Output("%s\n", ValueText(&value).c_str());
        FREE_RValue(&value);
        return;
    }
    int exec = -1;
    if (!Code_Function_Find(kScriptExecute, &exec) || exec < 0 || exec >= the_numb || !the_functions[exec].f_routine) {
        dbg_csol.Output("ERROR : unknown command \"%s\"\n", kScriptExecute);
        return;
    }
    const int count = int(args.size());
    std::vector<RValue> values(static_cast<size_t>(count));
    for (RValue& v : values) {
        v.kind = KIND_UNDEFINED;
        v.flags = 0;
        v.v64 = 0;
    }
    values[0].kind = KIND_NUMBER;
    values[0].val = double(id);
    for (int i = 1; i < count; ++i) LogCommand_ConvertToRValue(&values[size_t(i)], args[size_t(i)]);
    RValue result{};
    result.kind = KIND_UNDEFINED;
    std::string text;
    try {
        the_functions[exec].f_routine(result, GlobalSelf(), GlobalSelf(), count, values.data());
        text = ValueText(&result);
    } catch (const ZVKTLException& e) {
        text = ErrorText(e);
    } catch (...) {
        text = "ERROR : unhandled exception";
    }
    if (!quiet) dbg_csol.Output("%s\n", text.c_str());
    FREE_RValue(&result);
    for (RValue& v : values) FREE_RValue(&v);
}

void AddIfContains(std::vector<const char*>& out, const char* name, const char* word) {
    if (name && std::strstr(name, word)) out.push_back(name);
}

}  // namespace

std::vector<char*> LogCommand_Split(char* line) {
    std::vector<char*> args;
    if (!line) return args;
    char* p = line;
    while (*p) {
        while (*p && IsSpace(*p)) ++p;
        if (!*p) break;
        args.push_back(p);
        bool quoted = false;
        while (*p && (quoted || !IsSpace(*p))) {
            if (*p == '"') quoted = !quoted;
            ++p;
        }
        if (*p) *p++ = '\0';
    }
    return args;
}

void LogCommand_ConvertToRValue(RValue* out, const char* text) {
    out->flags = 0;
    out->v64 = 0;
    out->kind = KIND_UNDEFINED;
    if (!text) return;
    const size_t length = std::strlen(text);
    if (text[0] == '"') {
        // The last character goes whatever it is: a closing quote, or not.
        ZVCreateString(out, text + 1, length >= 2 ? length - 2 : 0);
        return;
    }
    if (std::strcmp(text, "global") == 0) {
        if (g_pGlobal) {
            out->kind = KIND_STRUCT;
            out->pObj = g_pGlobal;
        }
        return;
    }
    if (Overlay_Hooks().constantFind && Overlay_Hooks().constantFind(text, out)) return;
    if (std::strcmp(text, "true") == 0 || std::strcmp(text, "false") == 0) {
        out->kind = KIND_BOOL;
        out->val = text[0] == 't' ? 1.0 : 0.0;
        return;
    }
    double number = 0;
    if (tryParseDouble(text, number)) {
        out->kind = KIND_NUMBER;
        out->val = number;
        return;
    }
    ZVCreateString(out, text);
}

void LogCommand_Execute(const std::vector<char*>& args, bool quiet) {
    if (!args.empty()) Run(args, quiet);
}

bool LogCommand_RunLine(const char* line) {
    std::string copy = line ? line : "";
    std::vector<char*> args = LogCommand_Split(copy.data());
    if (args.empty()) return false;
    dbg_csol.Output(">%s\n", line);
    LogCommand_Execute(args, false);
    return true;
}

std::vector<const char*> LogCommand_Candidates(const char* word) {
    std::vector<const char*> out;
    if (!word || !*word) return out;
    for (int i = 0; i < the_numb; ++i) {
        const char* name = the_functions[i].f_name;
        if (!name || name[0] == '@' || (name[0] && name[1] == '@')) continue;
        AddIfContains(out, name, word);
    }
    for (int i = 0; i < builtin_numb; ++i) AddIfContains(out, builtin_variables[i].f_name, word);
    if (Overlay_Hooks().objectCount && Overlay_Hooks().objectName) {
        const int n = Overlay_Hooks().objectCount();
        for (int i = 0; i < n; ++i) AddIfContains(out, Overlay_Hooks().objectName(i), word);
    }
    if (Overlay_Hooks().stringCount && Overlay_Hooks().stringAt) {
        const int n = Overlay_Hooks().stringCount();
        for (int i = 0; i < n; ++i) {
            const char* s = Overlay_Hooks().stringAt(i);
            if (!s || std::strpbrk(s, " \r\n@") || !std::strstr(s, word)) continue;
            const bool known =
                std::any_of(out.begin(), out.end(), [&](const char* c) { return std::strcmp(c, s) == 0; });
            if (!known) out.push_back(s);
        }
    }
    const size_t prefix = std::strlen(word);
    std::stable_sort(out.begin(), out.end(), [&](const char* a, const char* b) {
        const bool pa = std::strncmp(a, word, prefix) == 0, pb = std::strncmp(b, word, prefix) == 0;
        if (pa != pb) return pa;
        const size_t la = std::strlen(a), lb = std::strlen(b);
        if (la != lb) return la < lb;
        return std::strcmp(a, b) < 0;
    });
    return out;
}

int LogCommand_WordStart(const char* text, int cursor) {
    int start = cursor;
    while (start > 0 && !IsSpace(text[start - 1])) --start;
    return start;
}

void LogHistory::Add(const std::string& line) { m_lines.push_back(line); }

const char* LogHistory::Move(bool up) {
    const int n = int(m_lines.size());
    if (n == 0) return nullptr;
    if (m_cursor < 0) {
        m_cursor = n - 1;
    } else if (up) {
        m_cursor = m_cursor == 0 ? n - 1 : m_cursor - 1;
    } else {
        m_cursor = m_cursor == n - 1 ? 0 : m_cursor + 1;
    }
    return m_lines[size_t(m_cursor)].c_str();
}

namespace {
OverlayHooks g_hooks;
}

void Overlay_SetHooks(const OverlayHooks& hooks) { g_hooks = hooks; }
const OverlayHooks& Overlay_Hooks() { return g_hooks; }
