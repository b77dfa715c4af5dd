// The language's exception as a native C++ exception: raised by ZVError in
// running code and caught by the compiled code's try blocks.
#pragma once

#include <exception>
#include <string>
#include <vector>

class CInstance;

class ZVKTLException : public std::exception {
public:
    explicit ZVKTLException(std::string message) : message_(std::move(message)) {}
    // A runtime error's exception: the message, the long form with the report
    // header, where it happened and the call stack, innermost first.
    ZVKTLException(CInstance* self, CInstance* other, std::string message, std::string longMessage,
                   std::string script, int line, std::vector<std::string> stackTrace)
        : message_(std::move(message)),
          longMessage_(std::move(longMessage)),
          script_(std::move(script)),
          stackTrace_(std::move(stackTrace)),
          self_(self),
          other_(other),
          line_(line) {}

    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }
    const std::string& longMessage() const { return longMessage_; }
    const std::string& script() const { return script_; }
    int line() const { return line_; }
    const std::vector<std::string>& stackTrace() const { return stackTrace_; }
    CInstance* self() const { return self_; }
    CInstance* other() const { return other_; }

private:
    std::string message_;
    std::string longMessage_;
    std::string script_;
    std::vector<std::string> stackTrace_;
    CInstance* self_ = nullptr;
    CInstance* other_ = nullptr;
    int line_ = 0;
};
