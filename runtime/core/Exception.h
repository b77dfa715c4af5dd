// The language's exception as a native C++ exception: raised by ZVError in
// running code and caught by the compiled code's try blocks.
#pragma once

#include <exception>
#include <string>

class ZVKTLException : public std::exception {
public:
    explicit ZVKTLException(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }
    const std::string& message() const { return message_; }

private:
    std::string message_;
};
