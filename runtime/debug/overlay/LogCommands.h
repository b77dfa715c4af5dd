// The log window's command line, apart from its drawing: splitting a line
// into arguments, turning an argument into a value, running a built-in,
// script or built-in variable by name, the history walk, and the name
// completion's candidates.
//
// The command line runs any built-in or script by name. That is intended: it
// is a developer's console, fed only by the local keyboard while the overlay
// is shown.
#pragma once

#include <string>
#include <vector>

struct RValue;

// Splits in place (terminators written after each argument) and returns the
// argument starts. A double quote toggles quoting and stays in the argument.
std::vector<char*> LogCommand_Split(char* line);
// The value an argument stands for (see the rules in the unit).
void LogCommand_ConvertToRValue(RValue* out, const char* text);
// Runs the arguments (name first); writes the result or the error to the
// debug console unless quiet.
void LogCommand_Execute(const std::vector<char*>& args, bool quiet);
// Echoes the line, splits and runs it; false (nothing run or kept) for a
// line of white space only.
bool LogCommand_RunLine(const char* line);

// The candidates for a word: built-in functions, built-in variables, object
// names and game strings containing it, those starting with it first, then
// the shorter, then byte order.
std::vector<const char*> LogCommand_Candidates(const char* word);
// The start of the word before the cursor (white space ends it).
int LogCommand_WordStart(const char* text, int cursor);

// The history of run lines, oldest first, and its cursor (-1 none).
class LogHistory {
public:
    void Add(const std::string& line);
    // The line the cursor moves to (older for Up), or null with no history.
    const char* Move(bool up);
    void ResetCursor() { m_cursor = -1; }
    int Size() const { return int(m_lines.size()); }

private:
    std::vector<std::string> m_lines;
    int m_cursor = -1;
};
