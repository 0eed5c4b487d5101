/*
 * Assembles the whole PNG in memory and writes it to disk in one go. Pixels are unpacked into rows
 * of RGBA bytes, compressed as a single block, and wrapped with the header and end marker into
 * chunks that follow the eight-byte signature.
 */
#pragma once
// Writes 8-bit RGBA PNG files (zlib-compressed, no filtering): enough for icons and
// screenshots.
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kovrel::tools {

namespace detail {

// Most significant byte first, as PNG requires: 16 becomes 00 00 00 10 in hex.
inline void put_u32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

inline void put_chunk(std::vector<unsigned char>& out, const char* type,
                      const std::vector<unsigned char>& data) {
    // The length counts the data alone, but the checksum covers the type as well, so `start` is
    // taken after the length and before the type. `type` must have at least four characters; just
    // four are copied.
    put_u32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    put_u32(out, static_cast<std::uint32_t>(crc));
}

}  // namespace detail

// `argb` holds width*height pixels, row by row, as 0xAARRGGBB. False if the file cannot be
// written.
inline bool write_png(const std::string& path, int width, int height,
                      const std::uint32_t* argb) {
    std::vector<unsigned char> raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + 4 * width));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);  // filter: none
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
            // Reorders ARGB to RGBA: 0x80FF2010 is stored as FF 20 10 80.
            raw.push_back(static_cast<unsigned char>(p >> 16));
            raw.push_back(static_cast<unsigned char>(p >> 8));
            raw.push_back(static_cast<unsigned char>(p));
            raw.push_back(static_cast<unsigned char>(p >> 24));
        }
    }
    // compressBound gives the worst-case size, so the output buffer cannot be too small for
    // compress2.
    uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packed_size);
    if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return false;
    // compress2 has replaced packed_size with the real length; without the cut, the unused tail
    // would end up in the IDAT chunk.
    packed.resize(packed_size);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    detail::put_u32(header, static_cast<std::uint32_t>(width));
    detail::put_u32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
    detail::put_chunk(file, "IHDR", header);
    detail::put_chunk(file, "IDAT", packed);
    detail::put_chunk(file, "IEND", {});

    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

}  // namespace kovrel::tools
