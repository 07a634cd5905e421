// The zlib stream (a deflate stream with its header and Adler-32) that PNG pictures and
// replay files are packed in, and the CRC-32 of PNG chunks. Written here rather than
// linked, since the web page is built without the system's libraries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// Packs `size` bytes: fixed Huffman codes over matches found in a 32 KB window.
std::vector<uint8_t> zlib_pack(const uint8_t* data, size_t size);

// Unpacks a whole zlib stream of any deflate block kind. Nothing when the stream is
// broken, its check sum is wrong, bytes follow it, or it would unpack to more than
// `limit` bytes.
std::optional<std::vector<uint8_t>> zlib_unpack(const uint8_t* data, size_t size, size_t limit);

uint32_t crc32_update(uint32_t crc, const uint8_t* data, size_t size);
inline uint32_t crc32_of(const uint8_t* data, size_t size) {
    return crc32_update(0, data, size);
}
