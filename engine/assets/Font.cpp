/*
 * Loads a TrueType font with stb_truetype and turns its glyphs into polygons measured in em units.
 * Load must succeed before anything else can be asked: it fills the font bytes, the stb state that
 * reads them and the scale that GlyphOutlines applies to each point. Default shares one font
 * across the program, and both it and Load give null when no font could be loaded.
 */
#include "engine/assets/Font.h"

#include <cstdlib>
#include <mutex>

// Through the system include path, so the library's own warnings stay quiet.
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

#include "engine/core/Log.h"
#include "engine/storage/AtomicFile.h"

namespace engine {

struct Font::Impl {
    stbtt_fontinfo info{};
};

// Defined here because deleting impl_ needs the complete Impl.
Font::~Font() = default;

std::unique_ptr<Font> Font::Load(const std::string& path) {
    FileReadResult file = AtomicFile::Read(path);
    if (!file) {
        Log::Warning("[Font] cannot open " + path);
        return nullptr;
    }
    std::unique_ptr<Font> font(new Font());
    // stb keeps a pointer into these bytes instead of a copy, so they move to their final home
    // before stbtt_InitFont and must stay unchanged as long as the font lives.
    font->data_ = std::move(*file.bytes);
    font->impl_ = std::make_unique<Impl>();
    const unsigned char* bytes = font->data_.data();
    // stb is not told the size of the data, so a file too short for its header is turned away
    // first.
    const int offset = font->data_.size() >= 12 ? stbtt_GetFontOffsetForIndex(bytes, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&font->impl_->info, bytes, offset)) {
        Log::Warning("[Font] not a TrueType font: " + path);
        return nullptr;
    }
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font->impl_->info, &ascent, &descent, &gap);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetFontBoundingBox(&font->impl_->info, &x0, &y0, &x1, &y1);
    // Em units: scale so that ascent - descent is one unit high.
    const float height = static_cast<float>(ascent - descent);
    // Descent is normally negative. With ascent 1500 and descent -500 the height is 2000, giving
    // an ascent_ of 0.75 and a descent_ of -0.25. A height of zero or less leaves font units
    // unscaled.
    font->emScale_ = height > 0 ? 1.0f / height : 1.0f;
    font->ascent_ = ascent * font->emScale_;
    font->descent_ = descent * font->emScale_;
    font->lineGap_ = gap * font->emScale_;
    return font;
}

std::string Font::DefaultPath() {
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("TRINKET_FONT"); env && *env) return env;
#ifdef TRINKET_FONT_PATH
    return TRINKET_FONT_PATH;
#else
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
#endif
}

const Font* Font::Default() {
    static std::once_flag once;
    static std::unique_ptr<Font> font;
    // Threads that arrive together wait for a single load. A failed load is not tried again, and
    // later changes to the path have no effect.
    std::call_once(once, [] { font = Load(DefaultPath()); });
    return font.get();
}

const void* Font::StbInfo() const { return &impl_->info; }

bool Font::HasGlyph(char32_t codepoint) const {
    // Index 0 is the font's missing-glyph shape.
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

std::vector<std::vector<Vector2>> Font::GlyphOutlines(char32_t codepoint, int curveSteps) const {
    std::vector<std::vector<Vector2>> outlines;
    stbtt_vertex* verts = nullptr;
    const int n = stbtt_GetCodepointShape(&impl_->info, static_cast<int>(codepoint), &verts);
    // At least one step, which turns a curve into a straight line to its end.
    const int steps = std::max(1, curveSteps);
    Vector2 pen;
    auto at = [&](float x, float y) { return Vector2{x * emScale_, y * emScale_}; };
    for (int i = 0; i < n; ++i) {
        const stbtt_vertex& v = verts[i];
        const Vector2 to = at(v.x, v.y);
        switch (v.type) {
            case STBTT_vmove:
                outlines.emplace_back();
                outlines.back().push_back(to);
                break;
            case STBTT_vline:
                if (!outlines.empty()) outlines.back().push_back(to);
                break;
            case STBTT_vcurve: {
                if (outlines.empty()) break;
                const Vector2 c = at(v.cx, v.cy);
                // Starts at 1 because the pen's point is already in the outline; the last step
                // lands on `to`. With 2 steps, the middle point weighs pen, control and end by
                // 0.25, 0.5 and 0.25.
                for (int s = 1; s <= steps; ++s) {
                    const float t = static_cast<float>(s) / steps, u = 1 - t;
                    outlines.back().push_back(pen * (u * u) + c * (2 * u * t) + to * (t * t));
                }
                break;
            }
            case STBTT_vcubic: {
                if (outlines.empty()) break;
                const Vector2 c0 = at(v.cx, v.cy), c1 = at(v.cx1, v.cy1);
                for (int s = 1; s <= steps; ++s) {
                    const float t = static_cast<float>(s) / steps, u = 1 - t;
                    outlines.back().push_back(pen * (u * u * u) + c0 * (3 * u * u * t) + c1 * (3 * u * t * t) +
                                              to * (t * t * t));
                }
                break;
            }
            default:
                break;
        }
        // Each segment starts where the last one ended.
        pen = to;
    }
    stbtt_FreeShape(&impl_->info, verts);
    // TrueType runs outer outlines clockwise; turn them so that outer ones are counter-clockwise.
    for (auto& o : outlines) {
        // The polygon closes by itself, so a last point equal to the first would only add an edge
        // of no length.
        if (o.size() > 1 && o.front() == o.back()) o.pop_back();
        std::reverse(o.begin(), o.end());
    }
    // Fewer than three points enclose no area. This runs last, since dropping the closing point
    // can shorten an outline.
    std::erase_if(outlines, [](const auto& o) { return o.size() < 3; });
    return outlines;
}

}  // namespace engine
