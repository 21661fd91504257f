// A ByteReader over bytes in memory that hands them out in pieces of at most
// piece bytes, as a pipe does, and the little-endian fields the records on
// the pipes are made of.
#pragma once

#include "core/media/byte_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

inline std::string Le16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
inline std::string Le32(uint32_t v) { return Le16(uint16_t(v & 0xFFFF)) + Le16(uint16_t(v >> 16)); }

inline ByteReader MemoryReader(std::string bytes, int piece = 1 << 30) {
    auto state = std::make_shared<std::pair<std::string, size_t>>(std::move(bytes), 0);
    return [state, piece](void* buffer, int count) {
        auto& [data, offset] = *state;
        size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(piece), data.size() - offset});
        std::memcpy(buffer, data.data() + offset, n);
        offset += n;
        return static_cast<int>(n);
    };
}

// The bytes a reader still holds.
inline std::string Rest(const ByteReader& read) {
    std::string rest;
    char buffer[65536];
    for (int n; (n = read(buffer, sizeof buffer)) > 0;) rest.append(buffer, static_cast<size_t>(n));
    return rest;
}
