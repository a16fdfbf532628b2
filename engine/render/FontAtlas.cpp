/*
 * Turns a font's letters into signed distance fields and packs them into one texture as they are
 * asked for. Each atlas starts a worker that computes the fields of the likely letters ahead of
 * time, while Get takes a finished field or makes its own, uploads it and caches the glyph. The
 * worker touches only the ahead_ slots; the texture, the pen position and the caches have no lock
 * and belong to the drawing thread.
 */
#include "engine/render/FontAtlas.h"

#include <stb_truetype.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "engine/core/Log.h"

namespace engine {

namespace {
const stbtt_fontinfo* Info(const Font& f) { return static_cast<const stbtt_fontinfo*>(f.StbInfo()); }
}  // namespace

// Digits, both cases, punctuation, then the accented letters of the game's languages.
const std::u32string& FontAtlas::Likely() {
    // Never destroyed: a worker may still read it while the program exits.
    static const std::u32string& letters = *new std::u32string([] {
        std::u32string s = U"0123456789";
        for (char32_t c = U'A'; c <= U'Z'; ++c) s += c;
        for (char32_t c = U'a'; c <= U'z'; ++c) s += c;
        for (char32_t c = 0x21; c < 0x7F; ++c)
            if (s.find(c) == std::u32string::npos) s += c;
        s += U"\u00e1\u00e9\u00ed\u00f3\u00fa\u00f1\u00e7\u00e0\u00e8\u00f2\u00fc\u00ef\u00ea\u00e2\u00f4\u00c9\u00b7";
        return s;
    }());
    return letters;
}

namespace {
// Atlases whose worker may still run. A program that keeps its renderer to the end (the tests'
// shared window) stops them on exit, before the fonts they read are destroyed.
std::mutex& LiveMutex() {
    static std::mutex& m = *new std::mutex;
    return m;
}
std::vector<FontAtlas*>& Live() {
    static auto& v = *new std::vector<FontAtlas*>;
    return v;
}
}  // namespace

FontAtlas::Field FontAtlas::MakeField(char32_t cp) const {
    Field f;
    // A character without an outline, such as a space, yields null here, so the field keeps empty
    // pixels and Get gives it an advance but no bitmap.
    unsigned char* sdf = stbtt_GetCodepointSDF(Info(font_), scale_, static_cast<int>(cp), PADDING, ON_EDGE, DIST_SCALE, &f.width, &f.height,
                                               &f.xoff, &f.yoff);
    if (sdf && f.width > 0 && f.height > 0) f.pixels.assign(sdf, sdf + static_cast<size_t>(f.width) * f.height);
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    return f;
}

void FontAtlas::StopWorker() {
    stop_ = true;
    // The exit handler and the destructor may both come here; after the first join the thread is
    // no longer joinable, so the second call does nothing.
    if (worker_.joinable()) worker_.join();
}

FontAtlas::~FontAtlas() {
    {
        // Leaving the list first means the exit handler cannot reach an atlas that is being
        // destroyed.
        std::lock_guard<std::mutex> lock(LiveMutex());
        std::erase(Live(), this);
    }
    StopWorker();
}

FontAtlas::FontAtlas(const Font& font) : font_(font) {
    std::vector<unsigned char> clear(static_cast<size_t>(SIZE) * SIZE, 0);
    texture_ = Texture::Create(SIZE, SIZE, Texture::Format::R8, clear.data());
    scale_ = stbtt_ScaleForMappingEmToPixels(Info(font), SDF_SIZE);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(Info(font), &a, &d, &g);
    ascent_ = a * scale_;
    descent_ = d * scale_;
    lineGap_ = g * scale_;
    // The font's tables are only read, so this thread and the drawing one can share them.
    ahead_ = std::make_unique<Ahead[]>(Likely().size());
    static std::once_flag atExit;
    // One handler serves all atlases, however many are made. It joins while holding the lock,
    // which cannot deadlock because the workers never take it.
    std::call_once(atExit, [] {
        std::atexit([] {
            std::lock_guard<std::mutex> lock(LiveMutex());
            for (FontAtlas* atlas : Live()) atlas->StopWorker();
        });
    });
    {
        std::lock_guard<std::mutex> lock(LiveMutex());
        Live().push_back(this);
    }
    // Started last, since the worker reads scale_ and writes into ahead_, which must both be in
    // place.
    worker_ = std::thread([this] {
        const std::u32string& letters = Likely();
        for (size_t i = 0; i < letters.size() && !stop_; ++i) {
            if (!font_.HasGlyph(letters[i])) continue;
            ahead_[i].field = MakeField(letters[i]);
            // The release store pairs with the acquire load in Get: whoever sees ready as true
            // also sees the whole field, which is not written again afterwards.
            ahead_[i].ready.store(true, std::memory_order_release);
        }
    });
}

float FontAtlas::Kern(char32_t a, char32_t b) const {
    // The order of the two letters counts, so each gets its own half of the key: (1, 2) and (2, 1)
    // are different entries. Pairs with zero kerning are cached as well.
    const uint64_t pair = static_cast<uint64_t>(a) << 32 | b;
    if (auto it = kerns_.find(pair); it != kerns_.end()) return it->second;
    return kerns_[pair] = stbtt_GetCodepointKernAdvance(Info(font_), static_cast<int>(a), static_cast<int>(b)) * scale_;
}

const FontAtlas::Glyph& FontAtlas::Get(char32_t cp) {
    if (auto it = glyphs_.find(cp); it != glyphs_.end()) return it->second;
    const stbtt_fontinfo* info = Info(font_);
    // A missing character shares the cell of the question mark. Leaving '?' itself out stops the
    // recursion when the font lacks that too, and codes up to the space go on to get their own
    // advance.
    if (cp > U' ' && !font_.HasGlyph(cp) && cp != U'?') return glyphs_[cp] = Get(U'?');

    Glyph g;
    int advance = 0, lsb = 0;
    stbtt_GetCodepointHMetrics(info, static_cast<int>(cp), &advance, &lsb);
    g.advance = advance * scale_;
    Field made;
    const Field* field = nullptr;
    // A slot's index is the letter's position in Likely(), the same one the worker uses. If the
    // slot is not ready, the field is made here rather than waited for.
    if (const size_t i = Likely().find(cp); i != std::u32string::npos && ahead_[i].ready.load(std::memory_order_acquire))
        field = &ahead_[i].field;
    else
        field = &(made = MakeField(cp));
    const int w = field->width, h = field->height, xoff = field->xoff, yoff = field->yoff;
    const unsigned char* sdf = field->pixels.data();
    if (!field->pixels.empty()) {
        // Cells fill rows from left to right with a pixel between them. If SIZE were 100, a 30
        // wide glyph at pen 80 would need 111 and so start a new row, below the tallest cell of
        // the last one.
        if (penX_ + w + 1 > SIZE) {
            penX_ = 1;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + h + 1 > SIZE) {
            // The glyph is still cached, with its advance but no bitmap, so text keeps its spacing
            // and the upload is not tried again.
            if (!fullReported_) Log::Warning("[Renderer] the glyph atlas is full; further letters are left out");
            fullReported_ = true;
        } else {
            texture_->Update(penX_, penY_, w, h, sdf);
            g.u0 = static_cast<float>(penX_) / SIZE;
            g.v0 = static_cast<float>(penY_) / SIZE;
            g.u1 = static_cast<float>(penX_ + w) / SIZE;
            g.v1 = static_cast<float>(penY_ + h) / SIZE;
            g.left = static_cast<float>(xoff);
            g.right = static_cast<float>(xoff + w);
            // The font library counts y downwards from the baseline and the glyph counts upwards:
            // yoff = -20 with h = 25 gives top 20 and bottom -5.
            g.top = static_cast<float>(-yoff);
            g.bottom = static_cast<float>(-(yoff + h));
            g.hasBitmap = true;
            penX_ += w + 1;
            rowHeight_ = std::max(rowHeight_, h);
        }
    }
    return glyphs_[cp] = g;
}

}  // namespace engine
