/*
 * Keeps one static text buffer that each failure overwrites; ZVAL_GetErrorMsg returns a pointer
 * into it, so copy the text to keep it.
 */
#include "runtime/audio/zval/Result.h"

#include <cstdarg>
#include <cstdio>

namespace zval::error {

char m_msg[kMessageSize] = {};

zval_result_t set(zval_result_t code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_msg, sizeof m_msg, format, args);
    va_end(args);
    return code;
}

}  // namespace zval::error

const char* ZVAL_GetErrorMsg() { return zval::error::m_msg; }
