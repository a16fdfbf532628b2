#include "engine/assets/ImageData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include <zlib.h>

namespace {
constexpr int LEVEL = 3;

// zlib's memory for one piece, carved from a block the calling thread allocated: the helper
// threads allocate nothing, so they leave no allocator arenas of their own behind (a megabyte
// each). Deflate at this level and window needs about 262 KB.
struct Pool {
    std::vector<unsigned char> block = std::vector<unsigned char>(size_t(320) << 10);
    size_t used = 0;
};
voidpf PoolAlloc(voidpf opaque, uInt items, uInt size) {
    auto* pool = static_cast<Pool*>(opaque);
    const size_t n = (static_cast<size_t>(items) * size + 15) & ~size_t(15);
    if (n > pool->block.size() - pool->used) return Z_NULL;
    void* p = pool->block.data() + pool->used;
    pool->used += n;
    return p;
}
void PoolFree(voidpf, voidpf) {}

// Deflates [data, data + length) as raw deflate into `out` (sized by the caller); all but the
// last piece end on a byte boundary (a sync flush), so the pieces join into one stream.
bool DeflatePiece(const unsigned char* data, size_t length, bool last, Pool& pool, std::vector<unsigned char>& out) {
    z_stream z{};
    z.zalloc = PoolAlloc;
    z.zfree = PoolFree;
    z.opaque = &pool;
    if (deflateInit2(&z, LEVEL, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    z.next_in = const_cast<unsigned char*>(data);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
    const bool ok = z.avail_in == 0 && (last ? r == Z_STREAM_END : r == Z_OK && z.avail_out > 0);
    out.resize(z.total_out);
    deflateEnd(&z);
    return ok;
}

unsigned char* DeflateWhole(unsigned char* data, int length, int* outLength) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out || compress2(out, &size, data, static_cast<uLong>(length), LEVEL) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outLength = static_cast<int>(size);
    return out;
}

// zlib's fast levels deflate a screenshot in a fifth of the time stb's own deflate takes, to a
// smaller file. A large image is deflated in a few pieces side by side (each starts without the
// previous piece's window, a few bytes more in all): a window-sized screenshot is megabytes.
unsigned char* Deflate(unsigned char* data, int length, int* outLength, int /*quality*/) {
    if (length < 0) return nullptr;
    const size_t total = static_cast<size_t>(length);
    constexpr size_t PIECE = size_t(1) << 18;
    const size_t pieces = std::clamp<size_t>(total / PIECE, 1, std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
    if (pieces == 1) return DeflateWhole(data, length, outLength);
    const size_t step = (total + pieces - 1) / pieces;
    std::vector<Pool> pools(pieces);
    std::vector<std::vector<unsigned char>> parts(pieces);
    for (auto& part : parts) part.resize(compressBound(static_cast<uLong>(step)) + 64);
    std::vector<char> ok(pieces, 0);
    auto work = [&](size_t i) {
        const size_t begin = std::min(total, i * step), end = std::min(total, begin + step);
        ok[i] = DeflatePiece(data + begin, end - begin, i + 1 == pieces, pools[i], parts[i]);
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < pieces; ++i) helpers.emplace_back(work, i);
    work(0);
    for (auto& t : helpers) t.join();
    size_t size = 2 + 4;
    for (size_t i = 0; i < pieces; ++i) {
        if (!ok[i]) return DeflateWhole(data, length, outLength);
        size += parts[i].size();
    }
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out) return nullptr;
    // The zlib header (32 K window, a fast level) and, after the pieces, the Adler-32 of it all.
    out[0] = 0x78;
    out[1] = 0x5E;
    size_t at = 2;
    for (const auto& part : parts) {
        std::memcpy(out + at, part.data(), part.size());
        at += part.size();
    }
    const uLong adler = adler32(adler32(0, nullptr, 0), data, static_cast<uInt>(total));
    for (int k = 0; k < 4; ++k) out[at++] = static_cast<unsigned char>(adler >> (24 - 8 * k));
    *outLength = static_cast<int>(size);
    return out;
}
}  // namespace

// Through the system include path, so the library's own warnings stay quiet.
#define STBIW_ZLIB_COMPRESS Deflate
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"

namespace engine {

void ImageData::FlipRows() {
    const size_t row = static_cast<size_t>(width) * 4;
    // Stops at half the height: with 5 rows, 0 swaps with 4 and 1 with 3, while row 2 stays.
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rgba.begin() + static_cast<long>(y * row), rgba.begin() + static_cast<long>((y + 1) * row),
                         rgba.begin() + static_cast<long>((height - 1 - y) * row));
}

ImageData ImageData::HalfSize() const {
    ImageData out;
    if (Empty()) return out;
    out.width = std::max(1, width / 2);
    out.height = std::max(1, height / 2);
    out.rgba.resize(static_cast<size_t>(out.width) * out.height * 4);
    for (int y = 0; y < out.height; ++y) {
        const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (int x = 0; x < out.width; ++x) {
            const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const uint8_t *a = Pixel(x0, y0), *b = Pixel(x1, y0), *c = Pixel(x0, y1), *d = Pixel(x1, y1);
            uint8_t* o = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
            for (int k = 0; k < 4; ++k) o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k] + 2) / 4);
        }
    }
    return out;
}

bool ImageData::SavePng(const std::string& path) const {
    if (Empty() || rgba.size() < static_cast<size_t>(width) * height * 4) {
        Log::Error("[Image] nothing to write to " + path);
        return false;
    }
    const std::string temp = path + ".part";
    // Rows unfiltered: trying every filter on every row took longer than the deflate, and flat
    // screens of colour pack as small without them.
    stbi_write_force_png_filter = 0;
    if (!stbi_write_png(temp.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("[Image] cannot write " + path);
        std::remove(temp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        Log::Error("[Image] cannot write " + path + ": " + ec.message());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

}  // namespace engine
