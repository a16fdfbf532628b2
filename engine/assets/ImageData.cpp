#include "engine/assets/ImageData.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <zlib.h>

namespace {
// zlib's fast levels deflate a screenshot in a fifth of the time stb's own deflate takes, to a
// smaller file.
unsigned char* Deflate(unsigned char* data, int length, int* outLength, int /*quality*/) {
    uLongf size = compressBound(static_cast<uLong>(length));
    auto* out = static_cast<unsigned char*>(std::malloc(size));
    if (!out || compress2(out, &size, data, static_cast<uLong>(length), 3) != Z_OK) {
        std::free(out);
        return nullptr;
    }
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
