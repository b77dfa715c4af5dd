// Command-line tokens and options.
#include "runtime/run/startup/CommandLine.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/support/Console.h"
#include "runtime/core/support/Error.h"
#include "runtime/core/support/Timing.h"
#include "runtime/data/Buffer.h"

// The char* settings below that ApplyTokens fills through SetText hold their own copies from
// MemoryManager. They start null, and CommandLine_Reset frees them and makes them null again.
char* g_pCommandLine = nullptr;
// Points into the storage of g_ArgV, which moves when that vector grows. Read it afresh after each
// token is added rather than keeping a copy of the pointer.
char** g_pArgV = nullptr;
int g_nArgC = 0;

bool DebugMode = false;
// A second name for the same bool, not a second setting: a write through either name is seen
// through both.
bool& g_DebugMode = DebugMode;
bool ExtDisabled = false;
bool g_IO_Record = false;
bool g_IO_Playback = false;
bool g_fVMUse = true;
// g_fVMTrace and g_fVMDebug belong to the interpreter (runtime/core/interpreter).
// g_fNoAudio belongs to the sound interface (runtime/audio).
bool g_fInAWindow = false;
bool g_fCreateMiniDump = false;
bool g_fFullMiniDump = false;
char* g_pMiniDumpDirectory = nullptr;
char* g_pExitGame_CMD = nullptr;
char* g_pExitDir_CMD = nullptr;
char* g_pZVDebugPath = nullptr;
char* g_pIO_RecordFileName = nullptr;
bool g_SteamWorkshop = false;
bool g_SoftwareVertexProcessing = false;
bool g_bManualClear = false;
bool g_IntelHWMode = false;
bool g_DebugNetworkOutput = false;
bool g_bVanillaGFX = false;
bool g_fExitAfterFirstRoomCreationCode = false;
bool g_fDisableWindow = false;
char* g_ProfileDumpFileName = nullptr;
int g_ProfileDumpInterval = 0;
bool g_OverrideSleepMargin = false;
bool g_OverrideVBmethod = false;
// Cleared by "-multivb" alone; "-novb" leaves it as it is and sets g_UseDrawPrimitiveUP instead.
bool g_UseSingleDynamicVB = true;
bool g_UseDrawPrimitiveUP = false;
bool g_CompressTextures = false;
bool g_ManualVSync = false;
bool g_NoDirectInput = false;
bool g_RunTest = false;
bool g_StartDebugger = false;
bool g_fDoSteamRestart = true;
bool g_fDoWallpaper = false;
int g_WallpaperDisplayMode = 0;
int g_Monitor = 0;

namespace {

// The token buffer and the argument list grow with their input: tokens come
// from the environment too, so neither has a fixed size.
std::string g_CmdBuffer;
// Once ClearArgs or AppendArgument has run, the last entry is a null terminator, so the vector
// holds g_nArgC + 1 entries. The strings belong to this list and are freed by ClearArgs.
std::vector<char*> g_ArgV;

// Bytes from 0x80 up are parts of UTF-8 letters, never separators.
bool IsSeparator(unsigned char c) { return c <= 32; }

// The copy includes the terminator and comes from MemoryManager, so it has to be released with
// MemoryManager::Free, never with delete or free.
char* CopyText(const std::string& s) {
    char* p = static_cast<char*>(MemoryManager::Alloc(s.size() + 1, __FILE__, __LINE__, false));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// The old text is freed before the new one is copied, so any pointer read from the target earlier
// dangles after this call.
void SetText(char*& target, const std::string& value) {
    MemoryManager::Free(target);
    target = CopyText(value);
}

void ClearText(char*& target) {
    MemoryManager::Free(target);
    target = nullptr;
}

// Leaves an empty but still null-terminated list: g_pArgV points at a single null entry and
// g_nArgC is 0, so code that walks to the terminator stops at once.
void ClearArgs() {
    for (char* a : g_ArgV) MemoryManager::Free(a);
    g_ArgV.clear();
    g_ArgV.push_back(nullptr);
    g_pArgV = g_ArgV.data();
    g_nArgC = 0;
}

// Cuts one token without touching the argument list; returns the position after it.
int CutToken(int pos, const char* text, std::string& out, bool& produced) {
    // The output is emptied first, so a call that finds no token leaves an empty string, not the
    // previous token. An empty token and no token look alike in the text; only `produced` tells
    // them apart.
    out.clear();
    produced = false;
    if (!text || text[pos] == 0) return pos;
    while (text[pos] != 0 && IsSeparator(static_cast<unsigned char>(text[pos]))) ++pos;
    // Only separators were left. The position now stands on the terminator, which ends the loops
    // of the callers that run until text[pos] is 0.
    if (text[pos] == 0) return pos;
    bool quoted = false;
    while (text[pos] != 0) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        // A quote switches grouping on or off anywhere in a token and is itself dropped: a"b c"d
        // gives the one token ab cd, and "" gives an empty token that counts as produced. A quote
        // left open groups to the end of the text.
        if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && IsSeparator(c)) {
            break;
        } else {
            out.push_back(static_cast<char>(c));
        }
        ++pos;
    }
    produced = true;
    return pos;
}

// Reads leading digits and ignores the rest: "12ms" gives 12, while "abc", an empty text and null
// give 0.
int DecimalInt(const char* s) { return std::atoi(s ? s : ""); }

// Options the program reads itself, with their argument counts.
struct ProgramOption {
    std::string name;
    int arguments;
};
// The list is built on the first call, so an option can be registered even while other static
// objects are still being constructed.
std::vector<ProgramOption>& ProgramOptions() {
    static std::vector<ProgramOption> options;
    return options;
}

// Unknown options already reported: the runner processes its arguments
// twice (at launch and at start-up); each is named once.
std::set<std::string>& ReportedUnknown() {
    static std::set<std::string> reported;
    return reported;
}

// A token that reads as an option: a dash and a name, not a negative number.
bool LooksLikeOption(const std::string& token) {
    // A lone "-" is too short to be an option. The test on the second character lets "-5" and
    // "-.5" pass as numbers, while "-x" counts as an option.
    if (token.size() < 2 || token[0] != '-') return false;
    const unsigned char c = static_cast<unsigned char>(token[1]);
    return !(c >= '0' && c <= '9') && c != '.';
}

// The new token overwrites the terminator and a fresh one is added behind it. g_pArgV is taken
// only after that push, because the push can move the storage.
void AppendArgument(const std::string& token) {
    if (g_ArgV.empty()) g_ArgV.push_back(nullptr);
    g_ArgV.back() = CopyText(token);
    g_ArgV.push_back(nullptr);
    g_pArgV = g_ArgV.data();
    ++g_nArgC;
}

void PrintBanner() {
    rel_csol.Output(
        "\n***************************************\n *     Kestova v%d.%d.%d.%d    "
        "*\n***************************************\n",
        2024, 0, 0, 32908);
}

// Restores just these settings before a pass. What other options set, such as the file names or
// the "-headless" flags, carries over from an earlier pass.
void ResetSettings() {
    DebugMode = false;
    ExtDisabled = false;
    g_IO_Record = false;
    g_IO_Playback = false;
    g_fVMUse = true;
    g_fNoAudio = false;
    g_fInAWindow = false;
    GraphicsPerf::ms_DisplayFlags = 0;
}

void ApplyTokens(const std::vector<std::string>& tokens);

}  // namespace

const char* GetCmdBuffer() { return g_CmdBuffer.c_str(); }

// The buffer is replaced on each call, also when no token is left, in which case it becomes empty
// and the argument list stays unchanged. Feed the returned position into the next call to walk
// through the text.
int GetNextCmd(int pos, const char* text) {
    bool produced = false;
    pos = CutToken(pos, text, g_CmdBuffer, produced);
    if (produced) AppendArgument(g_CmdBuffer);
    return pos;
}

// Options registered with CommandLine_AddProgramOption stay registered, and flags not named here
// keep their values.
void CommandLine_Reset() {
    ClearArgs();
    g_CmdBuffer.clear();
    for (char** p :
         {&g_pMiniDumpDirectory, &g_pGameName, &g_pExitGame_CMD, &g_pExitDir_CMD, &g_pZVDebugPath,
          &g_pIO_RecordFileName, &g_ProfileDumpFileName, &g_ConsoleOutputFileName, &g_DebugConsoleOutputFileName})
        ClearText(*p);
    g_ConsoleOutput = false;
    g_DebugConsoleOutput = false;
    g_StartDebugger = false;
    ReportedUnknown().clear();
}

// Trailing separators yield no extra token: the text -game "my game" followed by a space gives the
// two tokens -game and my game.
std::vector<std::string> CommandLine_Split(const char* text) {
    std::vector<std::string> tokens;
    if (!text) return tokens;
    std::string token;
    bool produced = false;
    int pos = 0;
    while (text[pos] != 0) {
        pos = CutToken(pos, text, token, produced);
        if (produced) tokens.push_back(token);
    }
    return tokens;
}

// Quotes are added when the token is empty, holds a separator or has lost a quote character. The
// last case matters for a token that is just one double quote: without its quotes it would be left
// with no text and vanish when cut again.
std::string CommandLine_Quote(const std::string& token) {
    bool quote = token.empty();
    std::string bare;
    bare.reserve(token.size());
    for (unsigned char c : token) {
        if (c == '"') continue;
        quote = quote || IsSeparator(c);
        bare.push_back(static_cast<char>(c));
    }
    return quote || bare.size() != token.size() ? '"' + bare + '"' : bare;
}

std::string CommandLine_Join(const std::vector<std::string>& tokens) {
    std::string text;
    for (const std::string& t : tokens) {
        // An empty first token is written as two quotes, so the text is non-empty from the second
        // token on and no space between tokens is missed.
        if (!text.empty()) text.push_back(' ');
        text += CommandLine_Quote(t);
    }
    return text;
}

void CommandLine_AddProgramOption(const char* name, int arguments) {
    if (!name) return;
    // Registering a name again changes its argument count instead of adding a second entry, so
    // ProgramOptionArguments finds a single match for a name.
    for (ProgramOption& o : ProgramOptions())
        if (o.name == name) {
            o.arguments = arguments;
            return;
        }
    ProgramOptions().push_back({name, arguments});
}

// The argument list is emptied before the tokens are applied, so a second pass replaces the list
// instead of doubling it.
void ProcessCommandArguments(const std::vector<std::string>& tokens) {
    PrintBanner();
    ResetSettings();
    ClearArgs();
    ApplyTokens(tokens);
}

void ProcessCommandLine(const char* text) {
    PrintBanner();
    ResetSettings();
    // Null and empty text differ: null leaves the argument list of an earlier pass in place, while
    // empty text clears it. Both reset the settings.
    if (!text) return;
    ClearArgs();
    if (text[0] == 0) return;
    ApplyTokens(CommandLine_Split(text));
}

namespace {

// True for an option the program reads itself; its arguments are taken with it.
template <typename Next>
bool ProgramOptionArguments(const std::string& token, Next& next) {
    for (const ProgramOption& o : ProgramOptions())
        if (o.name == token) {
            // Each call moves the caller's position past one value, so a value that starts with a
            // dash is not tested as an option. Past the end the calls yield empty text and do no
            // harm.
            for (int i = 0; i < o.arguments; ++i) next();
            return true;
        }
    return false;
}

void ApplyTokens(const std::vector<std::string>& tokens) {
    // Every token enters the argument list, options and values alike.
    for (const std::string& t : tokens) AppendArgument(t);
    size_t next = 0;
    // The argument of an option: the next token (empty at the end).
    auto argument = [&]() -> std::string {
        // The position stops at the end of the list, so an option whose value is missing reads an
        // empty text. A value is taken whatever it looks like: in "-game -trace" the second token
        // becomes the game name and tracing stays off.
        g_CmdBuffer = next < tokens.size() ? tokens[next++] : std::string();
        return g_CmdBuffer;
    };
    while (next < tokens.size()) {
        const std::string token = argument();
        if (token == "-debug") {
            // Takes effect only while no game name is set, so the order counts. Starting with no
            // name, "-debug -game a" turns debug mode on, but "-game a -debug" does not.
            if (!g_pGameName) {
                DebugMode = true;
                GraphicsPerf::ms_DisplayFlags = 0x40000002;
                GraphicsPerf::ms_MinimisedFlags = 0x40000002;
            }
        } else if (token == "-trace") {
            g_fVMTrace = true;
        } else if (token == "-vmtrace") {
            g_fVMDebug = true;
        } else if (token == "-ext") {
            ExtDisabled = true;
        } else if (token == "-noerrors") {
            option_displayerrors = 0;
        } else if (token == "-oldexec") {
            g_fVMUse = false;
        } else if (token == "-noaudio") {
            g_fNoAudio = true;
        } else if (token == "-inawindow") {
            g_fInAWindow = true;
        } else if (token == "-minidump") {
            g_fCreateMiniDump = true;
            // The two dump options write the same pair of flags, so the later one decides the kind
            // of dump.
            g_fFullMiniDump = false;
        } else if (token == "-fullminidump") {
            g_fCreateMiniDump = true;
            g_fFullMiniDump = true;
        } else if (token == "-outputdebugstring") {
            g_OutputDebugOutput = true;
        } else if (token == "-minidumpdir") {
            SetText(g_pMiniDumpDirectory, argument());
        } else if (token == "-game") {
            SetText(g_pGameName, argument());
        } else if (token == "-exit") {
            SetText(g_pExitGame_CMD, argument());
        } else if (token == "-dir") {
            SetText(g_pExitDir_CMD, argument());
        } else if (token == "-zvdebugpath") {
            SetText(g_pZVDebugPath, argument());
        } else if (token == "-record") {
            g_IO_Record = true;
            // Recording and playback share this one file name; if both options are given, the
            // later name replaces the earlier.
            SetText(g_pIO_RecordFileName, argument());
        } else if (token == "-steam") {
            g_SteamWorkshop = true;
        } else if (token == "-software") {
            g_SoftwareVertexProcessing = true;
        } else if (token == "-intel") {
            g_bManualClear = true;
            g_IntelHWMode = true;
        } else if (token == "-audiodebug") {
            // Adds its bits to those already set, whereas "-debug" assigns the whole word. "-debug
            // -audiodebug" gives 0x40000012; in the other order the audio bits are lost and
            // 0x40000002 remains.
            GraphicsPerf::ms_DisplayFlags |= 0x40000010;
        } else if (token == "-networkdebug") {
            g_DebugNetworkOutput = true;
        } else if (token == "-vanillaGFX") {
            g_bVanillaGFX = true;
        } else if (token == "-playback") {
            g_IO_Playback = true;
            SetText(g_pIO_RecordFileName, argument());
        } else if (token == "-output") {
            g_ConsoleOutput = true;
            SetText(g_ConsoleOutputFileName, argument());
        } else if (token == "-debugoutput") {
            InitConsole_BecomeDebug();
            g_DebugConsoleOutput = true;
            SetText(g_DebugConsoleOutputFileName, argument());
        } else if (token == "-headless") {
            // One option sets a whole group of flags. It also turns full dumps off, so
            // "-fullminidump" has an effect only when it follows this option.
            g_fHeadless = true;
            g_fExitAfterFirstRoomCreationCode = true;
            g_fNoErrorWindow = true;
            g_fDisableWindow = true;
            g_fCreateMiniDump = true;
            g_fFullMiniDump = false;
            g_fDoGC = false;
        } else if (token == "-profiledump") {
            // Takes two values, the file name first and then the interval. They are read in
            // separate statements because each read moves to the next token; a missing interval
            // gives 0.
            SetText(g_ProfileDumpFileName, argument());
            g_ProfileDumpInterval = DecimalInt(argument().c_str());
        } else if (token == "-sleepmargin") {
            g_SleepMargin = DecimalInt(argument().c_str());
            g_OverrideSleepMargin = true;
        } else if (token == "-multivb") {
            g_OverrideVBmethod = true;
            g_UseSingleDynamicVB = false;
        } else if (token == "-novb") {
            g_OverrideVBmethod = true;
            g_UseDrawPrimitiveUP = true;
        } else if (token == "-compresstextures") {
            g_CompressTextures = true;
        } else if (token == "-manualvsync") {
            g_ManualVSync = true;
        } else if (token == "-nodirectinput") {
            g_NoDirectInput = true;
        } else if (token == "-runTest") {
            g_RunTest = true;
        } else if (token == "-debugger") {
            g_StartDebugger = true;
        } else if (token == "-nosteamrestart") {
            g_fDoSteamRestart = false;
        } else if (token == "-wallpaper") {
            g_fDoWallpaper = true;
            // A wallpaper shares its machine with whatever runs beside it:
            // buffer memory is wiped before it is given back.
            IBuffer::s_WipeOnFree = true;
        } else if (token == "-monitor") {
            // Any word other than "span" or "main" selects mode 1 and is read as a number: "2"
            // gives monitor 2, while an unknown word or a missing value gives monitor 0.
            const std::string mode = argument();
            if (mode == "span") {
                g_WallpaperDisplayMode = 2;
            } else if (mode == "main") {
                g_WallpaperDisplayMode = 0;
            } else {
                g_WallpaperDisplayMode = 1;
                g_Monitor = DecimalInt(mode.c_str());
            }
        } else if (!ProgramOptionArguments(token, argument) && LooksLikeOption(token) &&
                   ReportedUnknown().insert(token).second) {
            // Reached the first time an unknown option is seen, since inserting a repeated name
            // reports no insertion. Plain words and negative numbers are passed over silently, but
            // they are still in the argument list.
            rel_csol.Output("Unknown option %s: ignored (scripts still read it with parameter_string)\n",
                            token.c_str());
        }
    }
}

}  // namespace

// Cuts with the same rules as the command line, so the result splits back into the tokens that
// were kept. For example, -noaudio -game a.win -monitor 1 becomes -noaudio -monitor 1. The
// argument counts in both tables have to agree with what ApplyTokens takes for each option, or a
// value would be read as an option.
std::string FilterLaunchParameters(const char* text) {
    // Launch parameters come from the environment, so whoever can set it would
    // otherwise choose the game, the files written and the input replayed. Only
    // options that change presentation or timing pass, with their argument counts.
    struct Option {
        const char* name;
        int arguments;
    };
    static const Option kAllowed[] = {
        {"-noaudio", 0},       {"-inawindow", 0}, {"-noerrors", 0},   {"-software", 0},         {"-intel", 0},
        {"-vanillaGFX", 0},    {"-multivb", 0},   {"-novb", 0},       {"-compresstextures", 0}, {"-manualvsync", 0},
        {"-nodirectinput", 0}, {"-wallpaper", 0}, {"-audiodebug", 0}, {"-networkdebug", 0},     {"-sleepmargin", 1},
        {"-monitor", 1}};
    // Refused options whose arguments (a file or folder, mostly) go with them.
    static const Option kRefusedWithArguments[] = {
        {"-game", 1},        {"-playback", 1},    {"-record", 1}, {"-zvdebugpath", 1}, {"-output", 1},
        {"-debugoutput", 1}, {"-minidumpdir", 1}, {"-exit", 1},   {"-dir", 1},         {"-profiledump", 2}};
    std::string result;
    if (!text) return result;
    auto append = [&result](const std::string& token) {
        if (!result.empty()) result.push_back(' ');
        // Quoted only where the token would otherwise fall apart or vanish.
        bool needsQuotes = token.empty();
        for (unsigned char c : token) needsQuotes = needsQuotes || IsSeparator(c);
        result += needsQuotes ? '"' + token + '"' : token;
    };
    std::string token;
    bool produced = false;
    int pos = 0;
    while (text[pos] != 0) {
        pos = CutToken(pos, text, token, produced);
        if (!produced) break;
        // -1 marks a token that is not in the allowed table, since 0 already means allowed without
        // arguments.
        int keep = -1;
        for (const Option& o : kAllowed)
            if (token == o.name) keep = o.arguments;
        if (keep < 0) {
            dbg_csol.Output("Ignoring launch parameter %s: it may only be given on the command line\n", token.c_str());
            int skip = 0;
            for (const Option& o : kRefusedWithArguments)
                if (token == o.name) skip = o.arguments;
            // Drops the values of a refused option. A name in neither table skips nothing, so a
            // value that follows it is judged as a token of its own and reported too.
            for (int i = 0; i < skip && text[pos] != 0; ++i) pos = CutToken(pos, text, token, produced);
            continue;
        }
        append(token);
        // Values are copied unchecked, and fewer are copied when the text ends early. `produced`
        // is false when only separators remained, which keeps an empty token from being added.
        for (int i = 0; i < keep && text[pos] != 0; ++i) {
            pos = CutToken(pos, text, token, produced);
            if (produced) append(token);
        }
    }
    return result;
}
