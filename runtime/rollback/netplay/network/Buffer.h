// A cursor over caller-owned bytes for the wire formats: little-endian
// scalars and byte arrays, each written or read whole only when it fits
// between the position and the end, else skipped without moving the position.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Rollback {

class Buffer {
public:
    Buffer(uint8_t* data, uint32_t size) : data_(data), size_(size) {}

    uint8_t* data() const { return data_; }
    uint32_t size() const { return size_; }
    uint32_t position() const { return position_; }
    uint32_t remaining() const { return size_ - position_; }

    template <typename T>
    bool Write(T value) {
        static_assert(std::is_integral_v<T>);
        if (remaining() < sizeof(T)) return false;
        using U = std::make_unsigned_t<T>;
        U bits = static_cast<U>(value);
        for (size_t i = 0; i < sizeof(T); i++) data_[position_ + i] = static_cast<uint8_t>(bits >> (8 * i));
        position_ += sizeof(T);
        return true;
    }

    template <typename T>
    bool Read(T& value) {
        static_assert(std::is_integral_v<T>);
        if (remaining() < sizeof(T)) return false;
        using U = std::make_unsigned_t<T>;
        U bits = 0;
        for (size_t i = 0; i < sizeof(T); i++)
            bits = static_cast<U>(bits | (static_cast<U>(data_[position_ + i]) << (8 * i)));
        value = static_cast<T>(bits);
        position_ += sizeof(T);
        return true;
    }

    bool WriteByteArray(const void* source, uint32_t count) {
        if (remaining() < count) return false;
        if (count) std::memcpy(data_ + position_, source, count);
        position_ += count;
        return true;
    }

    bool ReadByteArray(void* target, uint32_t count) {
        if (remaining() < count) return false;
        if (count) std::memcpy(target, data_ + position_, count);
        position_ += count;
        return true;
    }

private:
    uint8_t* data_;
    uint32_t size_;
    uint32_t position_ = 0;
};

}  // namespace Rollback
