// The engine interface's result codes and its last-error text: a failing
// function formats its text into zval::error's buffer and returns the code;
// a success leaves the text as it was.
#pragma once

#include <cstdint>

using zval_result_t = int32_t;

constexpr zval_result_t ZVAL_RESULT_OK = 0;
constexpr zval_result_t ZVAL_RESULT_FAILED = 1;
constexpr zval_result_t ZVAL_RESULT_NOT_INITIALISED = 2;
constexpr zval_result_t ZVAL_RESULT_NULL_ARGUMENT = 3;
constexpr zval_result_t ZVAL_RESULT_NOT_ALLOWED = 4;
constexpr zval_result_t ZVAL_RESULT_NO_SUCH_OBJECT = 5;
constexpr zval_result_t ZVAL_RESULT_NO_SUCH_VOICE = 6;
constexpr zval_result_t ZVAL_RESULT_OUT_OF_RANGE = 7;
constexpr zval_result_t ZVAL_RESULT_EMPTY = 8;  // a popped queue was empty; not an error

namespace zval::error {

constexpr int kMessageSize = 1024;  // 1023 characters and the terminating zero

extern char m_msg[kMessageSize];

// Formats the text into the buffer (cut at 1023 characters); returns the code.
zval_result_t set(zval_result_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zval::error

// The last-error text.
const char* ZVAL_GetErrorMsg();
