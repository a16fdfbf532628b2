#pragma once
// A TrueType font file in memory: glyph outlines for extruded letters, and the data the renderer
// rasterises text from. The stb_truetype implementation lives in Font.cpp.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Font {
public:
    // Loads a .ttf; returns null (and logs why) when the file is missing or not a font.
    static std::unique_ptr<Font> Load(const std::string& path);
    // The game's font, loaded once: $TRINKET_FONT, else DejaVu Sans. Null when neither exists.
    static const Font* Default();
    static std::string DefaultPath();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // Closed outlines of a glyph in em units (baseline at y = 0, y up), curves flattened into
    // `curveSteps` pieces. Outer outlines run counter-clockwise, holes clockwise.
    std::vector<std::vector<Vector2>> GlyphOutlines(char32_t codepoint, int curveSteps = 4) const;
    bool HasGlyph(char32_t codepoint) const;

    // Vertical metrics in em units.
    float Ascent() const { return ascent_; }
    float Descent() const { return descent_; }
    float LineGap() const { return lineGap_; }

    // For the renderer's rasteriser: the stbtt_fontinfo and the file bytes.
    const void* StbInfo() const;
    const std::vector<unsigned char>& Data() const { return data_; }

private:
    Font() = default;
    std::vector<unsigned char> data_;
    struct Impl;
    std::unique_ptr<Impl> impl_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0, emScale_ = 1;
};

}  // namespace engine
