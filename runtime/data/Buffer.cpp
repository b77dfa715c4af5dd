// Byte buffers and the buffer table.
#include "runtime/data/Buffer.h"

#include <cmath>
#include <cstring>
#include <string>

#include "runtime/core/memory/MemoryManager.h"
#include "runtime/core/values/String.h"

namespace {

std::vector<IBuffer*> s_buffers;

void SetKind(RValue* v, uint32_t kind) {
    FREE_RValue(v);
    v->kind = kind;
    v->flags = 0;
    v->v64 = 0;
}

template <typename T>
void Store(uint8_t* p, T value) {
    std::memcpy(p, &value, sizeof value);  // the hosts we build for are little-endian
}
template <typename T>
T Load(const uint8_t* p) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

int FieldSize(eBuffer_Type type) {
    switch (type) {
        case eBuffer_U8:
        case eBuffer_S8:
        case eBuffer_Bool:
            return 1;
        case eBuffer_U16:
        case eBuffer_S16:
        case eBuffer_F16:
            return 2;
        case eBuffer_U32:
        case eBuffer_S32:
        case eBuffer_F32:
            return 4;
        case eBuffer_F64:
        case eBuffer_U64:
            return 8;
        default:
            return 0;
    }
}

uint16_t FloatToHalf(float f) {
    uint32_t x;
    std::memcpy(&x, &f, 4);
    const uint32_t sign = (x >> 16) & 0x8000;
    const int exp = int((x >> 23) & 0xFF) - 127 + 15;
    const uint32_t mant = x & 0x7FFFFF;
    if (((x >> 23) & 0xFF) == 0xFF) return uint16_t(sign | 0x7C00 | (mant ? 0x200 : 0));
    if (exp >= 31) return uint16_t(sign | 0x7C00);
    if (exp <= 0) return uint16_t(sign);
    return uint16_t(sign | (uint32_t(exp) << 10) | (mant >> 13));
}

float HalfToFloat(uint16_t h) {
    const int exp = (h >> 10) & 0x1F, mant = h & 0x3FF;
    const float sign = (h & 0x8000) ? -1.0f : 1.0f;
    if (exp == 0) return sign * std::ldexp(float(mant), -24);
    if (exp == 31) return mant ? NAN : sign * INFINITY;
    return sign * std::ldexp(float(mant | 0x400), exp - 25);
}

}  // namespace

IBuffer::IBuffer(int size, int format, int alignment) : m_Alignment(alignment < 1 ? 1 : alignment), m_Format(format) {
    m_Temp.kind = KIND_UNDEFINED;
    m_Owned.resize(size > 0 ? size_t(size) : 0);
    m_pData = m_Owned.data();
    m_Size = m_Owned.size();
}

IBuffer::IBuffer(const uint8_t* data, int size) : m_Alignment(1), m_Format(eBuffer_Format_Fast) {
    m_Temp.kind = KIND_UNDEFINED;
    m_pData = const_cast<uint8_t*>(data);
    m_Size = size > 0 ? size_t(size) : 0;
    m_UsedSize = int(m_Size);
    m_ReadOnly = true;
}

IBuffer::~IBuffer() { FREE_RValue(&m_Temp); }

int IBuffer::Align(int position) const { return (position + m_Alignment - 1) / m_Alignment * m_Alignment; }

bool IBuffer::Reserve(int position, int bytes) {
    if (m_ReadOnly) return false;
    const size_t end = size_t(position) + size_t(bytes);
    if (end > size_t(INT32_MAX)) return false;
    if (end > m_Size) {
        if (m_Format != eBuffer_Format_Grow) return false;
        size_t grown = m_Size ? m_Size : 64;
        while (grown < end) grown *= 2;
        m_Owned.resize(grown);
        m_pData = m_Owned.data();
        m_Size = grown;
    }
    return true;
}

int IBuffer::Write(eBuffer_Type type, RValue* value) {
    if (type < eBuffer_U8 || type > eBuffer_Text) return -1;
    const int at = Align(m_Position);
    if (type == eBuffer_String || type == eBuffer_Text) {
        const char* text = (value && KIND_OF(value) == KIND_STRING) ? RValueStringText(value) : "";
        const int n = int(std::strlen(text)) + (type == eBuffer_String ? 1 : 0);
        if (!Reserve(at, n)) return -2;
        std::memcpy(m_pData + at, text, size_t(n));
        m_Position = at + n;
    } else {
        const int n = FieldSize(type);
        if (!Reserve(at, n)) return -2;
        uint8_t* p = m_pData + at;
        const uint32_t k = value ? KIND_OF(value) : KIND_UNDEFINED;
        const double d = value ? (k == KIND_INT64 || k == KIND_REF || k == KIND_PTR ? double(value->v64)
                                  : k == KIND_INT32                                 ? double(value->v32)
                                  : (k == KIND_NUMBER || k == KIND_BOOL)            ? value->val
                                                                                    : 0.0)
                               : 0.0;
        const int64_t i64 = (k == KIND_INT64 || k == KIND_REF || k == KIND_PTR) ? value->v64 : DoubleToInt64Trunc(d);
        switch (type) {
            case eBuffer_U8:
            case eBuffer_S8:
                Store<uint8_t>(p, uint8_t(i64));
                break;
            case eBuffer_Bool:
                Store<uint8_t>(p, d != 0 ? 1 : 0);
                break;
            case eBuffer_U16:
            case eBuffer_S16:
                Store<uint16_t>(p, uint16_t(i64));
                break;
            case eBuffer_F16:
                Store<uint16_t>(p, FloatToHalf(float(d)));
                break;
            case eBuffer_U32:
            case eBuffer_S32:
                Store<uint32_t>(p, uint32_t(i64));
                break;
            case eBuffer_F32:
                Store<float>(p, float(d));
                break;
            case eBuffer_F64:
                Store<double>(p, d);
                break;
            case eBuffer_U64:
                Store<uint64_t>(p, uint64_t(i64));
                break;
            default:
                break;
        }
        m_Position = at + n;
    }
    if (m_Position > m_UsedSize) m_UsedSize = m_Position;
    return 0;
}

int IBuffer::WriteBytes(const uint8_t* data, int size) {
    if (size <= 0) return 0;
    if (!data || !Reserve(m_Position, size)) return -2;
    std::memcpy(m_pData + m_Position, data, size_t(size));
    m_Position += size;
    if (m_Position > m_UsedSize) m_UsedSize = m_Position;
    return 0;
}

int IBuffer::Write(const char* text) {
    RValue v{};
    v.kind = KIND_UNDEFINED;
    ZVCreateString(&v, text ? text : "\x04");
    COPY_RValue(&m_Temp, &v);
    FREE_RValue(&v);
    const int result = Write(eBuffer_String, &m_Temp);
    SetKind(&m_Temp, KIND_UNDEFINED);
    return result;
}

int IBuffer::Read(eBuffer_Type type, RValue* value) {
    if (type < eBuffer_U8 || type > eBuffer_Text) return -1;
    const int at = Align(m_Position);
    if (type == eBuffer_String || type == eBuffer_Text) {
        const int start = at < m_UsedSize ? at : m_UsedSize;
        int end = start;
        while (end < m_UsedSize && m_pData[end] != 0) ++end;
        const bool terminated = end < m_UsedSize;
        if (type == eBuffer_String && !terminated) {
            m_ReadFailed = true;
            m_Position = m_UsedSize;
            SetKind(value, KIND_UNDEFINED);
            return -2;
        }
        std::string text(reinterpret_cast<const char*>(m_pData + start), size_t(end - start));
        ZVCreateString(value, text.c_str());
        m_Position = terminated ? end + 1 : end;
        return 0;
    }
    const int n = FieldSize(type);
    if (at > m_UsedSize || m_UsedSize - at < n) {
        m_ReadFailed = true;
        m_Position = m_UsedSize;
        SetKind(value, KIND_UNDEFINED);
        return -2;
    }
    const uint8_t* p = m_pData + at;
    switch (type) {
        case eBuffer_U8:
            SetKind(value, KIND_INT32);
            value->v32 = p[0];
            break;
        case eBuffer_S8:
            SetKind(value, KIND_INT32);
            value->v32 = int8_t(p[0]);
            break;
        case eBuffer_Bool:
            SetKind(value, KIND_INT32);
            value->v32 = p[0] != 0;
            break;
        case eBuffer_U16:
            SetKind(value, KIND_INT32);
            value->v32 = Load<uint16_t>(p);
            break;
        case eBuffer_S16:
            SetKind(value, KIND_INT32);
            value->v32 = Load<int16_t>(p);
            break;
        case eBuffer_S32:
            SetKind(value, KIND_INT32);
            value->v32 = Load<int32_t>(p);
            break;
        case eBuffer_U32:
            SetKind(value, KIND_INT64);
            value->v64 = Load<uint32_t>(p);
            break;
        case eBuffer_F16:
            SetKind(value, KIND_NUMBER);
            value->val = HalfToFloat(Load<uint16_t>(p));
            break;
        case eBuffer_F32:
            SetKind(value, KIND_NUMBER);
            value->val = Load<float>(p);
            break;
        case eBuffer_F64:
            SetKind(value, KIND_NUMBER);
            value->val = Load<double>(p);
            break;
        case eBuffer_U64:
            SetKind(value, KIND_INT64);
            value->v64 = Load<int64_t>(p);
            break;
        default:
            break;
    }
    m_Position = at + n;
    return 0;
}

char* IBuffer::ReadString() {
    if (Read(eBuffer_String, &m_Temp) != 0) return nullptr;
    const char* text = RValueStringText(&m_Temp);
    const size_t n = std::strlen(text);
    char* copy = static_cast<char*>(MemoryManager::Alloc(n + 1, __FILE__, __LINE__, false));
    std::memcpy(copy, text, n + 1);
    SetKind(&m_Temp, KIND_UNDEFINED);
    return copy;
}

void IBuffer::Seek(int position) {
    if (position < 0) position = 0;
    if (position > m_UsedSize) position = m_UsedSize;
    m_Position = position;
}

int CreateBuffer(int size, int format, int alignment) {
    auto* buffer = new IBuffer(size, format, alignment);
    for (size_t i = 0; i < s_buffers.size(); ++i)
        if (!s_buffers[i]) {
            s_buffers[i] = buffer;
            return int(i);
        }
    s_buffers.push_back(buffer);
    return int(s_buffers.size() - 1);
}

IBuffer* GetIBuffer(int index) {
    return index >= 0 && size_t(index) < s_buffers.size() ? s_buffers[size_t(index)] : nullptr;
}

void FreeIBuffer(int index) {
    if (IBuffer* b = GetIBuffer(index)) {
        delete b;
        s_buffers[size_t(index)] = nullptr;
    }
}

void FreeAllBuffers() {
    for (IBuffer*& b : s_buffers) {
        delete b;
        b = nullptr;
    }
    s_buffers.clear();
}
