// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads a fuzz input front to back, so that seeds written by hand or by a script keep their
// meaning. Past the end every read gives zeros or empty values.

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool atEnd() const { return offset_ >= size_; }
    std::size_t remaining() const { return size_ - offset_; }

    std::uint8_t u8() { return atEnd() ? 0 : data_[offset_++]; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | (u8() << 8)); }
    std::uint32_t u32() {
        const std::uint32_t low = u16();
        return low | (std::uint32_t{u16()} << 16);
    }
    std::int32_t i32() {
        const std::uint32_t value = u32();
        std::int32_t result = 0;
        std::memcpy(&result, &value, sizeof result);
        return result;
    }
    bool flag() { return (u8() & 1u) != 0; }

    // Up to `count` bytes, fewer at the end.
    QByteArray bytes(std::size_t count) {
        count = std::min(count, remaining());
        const QByteArray out(reinterpret_cast<const char*>(data_ + offset_),
                             static_cast<qsizetype>(count));
        offset_ += count;
        return out;
    }
    // A length byte, then that many bytes as UTF-8.
    QString text() { return QString::fromUtf8(bytes(u8())); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t offset_ = 0;
};

// Stops the fuzzer with the failed check's text; a trap alone would not say which one.
#define FUZZ_CHECK(condition)                                                                    \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            std::fprintf(stderr, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            __builtin_trap();                                                                    \
        }                                                                                        \
    } while (false)
