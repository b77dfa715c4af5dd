// The event that is running: its type and number, its owner and action, and
// the shader being compiled when the "event" is a shader compilation. The
// event dispatcher sets them; error reports and allocation tags read them.
#pragma once

// Event type 100000 marks a time-line moment, -1 a shader compilation, -2 room
// creation code.
constexpr int kEventTypeTimeLineMoment = 100000;
constexpr int kEventTypeShaderCompile = -1;
constexpr int kEventTypeRoomCreationCode = -2;

extern int Current_Event_Type;
extern int Current_Event_Number;
// The owner of the running event (-1 when none), or the time line's index.
extern int Current_Object;
extern int Current_Action_Index;
extern int Argument_Relative;

// Makes (object, type, number) the running event for as long as it lives, and
// puts back the event that was running when it ends.
class CurrentEventScope {
public:
    CurrentEventScope(int object, int type, int number)
        : m_object(Current_Object), m_type(Current_Event_Type), m_number(Current_Event_Number) {
        Current_Object = object;
        Current_Event_Type = type;
        Current_Event_Number = number;
    }
    ~CurrentEventScope() {
        Current_Object = m_object;
        Current_Event_Type = m_type;
        Current_Event_Number = m_number;
    }
    CurrentEventScope(const CurrentEventScope&) = delete;
    CurrentEventScope& operator=(const CurrentEventScope&) = delete;

private:
    int m_object;
    int m_type;
    int m_number;
};

// While a shader compiles: its name, and whether the fragment (true) or the
// vertex (false) program failed.
extern const char* g_ShaderErrorName;
extern bool g_ShaderVorP;
