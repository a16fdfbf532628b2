#pragma once
// Glyphs of one font as signed distance fields, rasterised on first use into one texture, so
// text stays sharp at every size and any language's letters can appear.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/assets/Font.h"
#include "engine/render/Texture.h"

namespace engine {

class FontAtlas {
public:
    static constexpr float SDF_SIZE = 48.0f;  // em size the fields are made at, in atlas pixels
    static constexpr int PADDING = 6;
    static constexpr int ON_EDGE = 128;
    static constexpr float DIST_SCALE = ON_EDGE / static_cast<float>(PADDING);  // field steps per pixel
    static constexpr int SIZE = 1024;

    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas area
        float left = 0, top = 0, right = 0, bottom = 0;  // quad around the pen, atlas pixels, y up
        float advance = 0;
        bool hasBitmap = false;
    };

    // Starts making the fields of the letters texts use most on a thread of its own, so the
    // first frames with text do not wait for them one by one.
    explicit FontAtlas(const Font& font);
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;
    // The glyph, rasterised if new; a missing letter falls back to '?'.
    const Glyph& Get(char32_t codepoint);
    float Kern(char32_t a, char32_t b) const;
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }
    float LineGap() const { return lineGap_; }
    const Texture& texture() const { return *texture_; }

private:
    struct Field {
        int width = 0, height = 0, xoff = 0, yoff = 0;
        std::vector<unsigned char> pixels;
    };
    Field MakeField(char32_t codepoint) const;
    void StopWorker();
    // Fields made ahead, one a letter of Likely(); `ready` tells the drawing thread it may take it.
    struct Ahead {
        std::atomic<bool> ready{false};
        Field field;
    };
    static const std::u32string& Likely();

    const Font& font_;
    std::unique_ptr<Ahead[]> ahead_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
    std::shared_ptr<Texture> texture_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    // The font's kerning is a table search a pair; texts are laid out again every frame.
    mutable std::unordered_map<uint64_t, float> kerns_;
    float scale_ = 1, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
    bool fullReported_ = false;
};

}  // namespace engine
