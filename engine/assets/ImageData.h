#pragma once
// RGBA pixels in memory, top row first: screenshots, rendered item pictures.
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4

    bool Empty() const { return width <= 0 || height <= 0 || rgba.empty(); }
    const uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
    void FlipRows();
    // The next mipmap level: half the size (at least 1), each pixel the mean of the 2x2 it covers.
    ImageData HalfSize() const;
    // Writes a PNG; false (logged) when the file cannot be written. The file appears whole or not
    // at all: it is written beside the target and moved into place.
    bool SavePng(const std::string& path) const;
};

}  // namespace engine
