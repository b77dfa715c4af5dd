// The language's exception as a native C++ exception: it carries the thrown
// value (for runtime errors the exception struct) through native code.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "runtime/core/values/ZVRValue.h"

class CInstance;

class ZVKTLException : public std::exception {
public:
    // A thrown text (native code and tests); the value is that string.
    explicit ZVKTLException(std::string message);
    // A runtime error: builds the exception struct of class "ZVKTLException"
    // with "message", "longMessage", "script", "line" and "stacktrace" (the
    // call-stack texts, innermost first). The struct is made only once the
    // game's variables exist; before that the value is the message text.
    ZVKTLException(CInstance* self, CInstance* other, std::string message, std::string longMessage, std::string script,
                   int line, std::vector<std::string> stackTrace);
    // Carries a copy of a thrown value.
    explicit ZVKTLException(const RValue& value);

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    const std::string& longMessage() const { return longMessage_; }
    const std::string& script() const { return script_; }
    int line() const { return line_; }
    const std::vector<std::string>& stackTrace() const { return stackTrace_; }
    CInstance* self() const { return self_; }
    CInstance* other() const { return other_; }
    // The thrown value.
    const RValue& GetExceptionObject() const { return value_[0]; }

private:
    std::string message_;
    std::string longMessage_;
    std::string script_;
    std::vector<std::string> stackTrace_;
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    int line_ = 0;
    // One value, in a block the collector scans while the exception is in
    // flight: a finally block run on the way may make objects, and a
    // collector step then must not free what was thrown.
    std::vector<ZVRValue> value_ = std::vector<ZVRValue>(1);
};
