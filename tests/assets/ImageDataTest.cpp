#include "engine/assets/ImageData.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

using namespace engine;
namespace fs = std::filesystem;

// A screenshot-sized image is deflated in pieces side by side: a PNG reader must get back every
// pixel, across the joins as on a tiny image deflated whole.
TEST(ImageData, APngReadsBackPixelForPixel) {
    const fs::path path = fs::temp_directory_path() / ("trinket-image-" + std::to_string(::getpid()) + ".png");
    for (auto [w, h] : {std::pair{1, 1}, std::pair{700, 500}}) {
        ImageData img;
        img.width = w;
        img.height = h;
        img.rgba.resize(static_cast<size_t>(w) * h * 4);
        uint32_t state = 12345;
        for (size_t i = 0; i < img.rgba.size(); ++i) {
            state = state * 1664525u + 1013904223u;
            // Noise in the top half, flat colour below: both kinds of run meet the joins.
            img.rgba[i] = i < img.rgba.size() / 2 ? static_cast<uint8_t>(state >> 24) : static_cast<uint8_t>(i % 4 * 60);
        }
        ASSERT_TRUE(img.SavePng(path.string()));
        int rw = 0, rh = 0, channels = 0;
        unsigned char* pixels = stbi_load(path.string().c_str(), &rw, &rh, &channels, 4);
        ASSERT_NE(pixels, nullptr) << w << "x" << h << ": " << stbi_failure_reason();
        EXPECT_EQ(rw, w);
        EXPECT_EQ(rh, h);
        EXPECT_TRUE(std::equal(img.rgba.begin(), img.rgba.end(), pixels)) << w << "x" << h;
        stbi_image_free(pixels);
    }
    fs::remove(path);
}
