#pragma once
// What a database file's first page says of the file's length, for the kill tests and their child.

#include <cstdint>

// The bytes the header of a first page counts the file at: its page count times its page size.
inline std::uint64_t CountedFileBytes(const unsigned char* header) {
    std::uint32_t pageSize = (header[16] << 8) | header[17];
    if (pageSize == 1) pageSize = 65536;
    const std::uint32_t pages = (std::uint32_t{header[28]} << 24) | (header[29] << 16) |
                                (header[30] << 8) | header[31];
    return std::uint64_t{pages} * pageSize;
}
