#pragma once
// How a list keeps its rows: each row packed in an arena chunk as its cell count, then each cell
// as a length and its bytes, lengths seven bits a byte. Chunks are shared with the snapshots taken
// of the list, which the list never writes over. For platform sources only.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace runtime_detail {

struct RowPlace {
    std::uint32_t chunk;
    std::uint32_t offset;
};

using ChunkBytes = std::shared_ptr<char[]>;

inline char* PutLength(char* out, std::size_t length) {
    while (length >= 0x80) {
        *out++ = static_cast<char>((length & 0x7F) | 0x80);
        length >>= 7;
    }
    *out++ = static_cast<char>(length);
    return out;
}

inline std::size_t LengthBytes(std::size_t length) {
    std::size_t bytes = 1;
    for (; length >= 0x80; length >>= 7) ++bytes;
    return bytes;
}

inline std::size_t GetLength(const char*& in) {
    std::size_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*in++);
        length |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return length;
    }
}

// A cell of the packed row at row, of which the first cells are there.
inline std::string_view PackedCell(const char* row, std::size_t cells, int column) {
    const std::size_t count = GetLength(row);
    if (column < 0 || static_cast<std::size_t>(column) >= std::min(count, cells)) return {};
    for (int c = 0; c < column; ++c) row += GetLength(row);
    const std::size_t length = GetLength(row);
    return {row, length};
}

// The rows a snapshot holds: the places as they were, and the chunks they lie in.
struct ListRowsData {
    std::vector<RowPlace> places;
    std::vector<ChunkBytes> chunks;
    int columns = 0;
};

}  // namespace runtime_detail
