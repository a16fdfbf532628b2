#pragma once
// Item pictures and icons kept on disk between runs, so a start shows them without drawing each
// one again (a software driver spends most of a first frame making them). A picture is found by
// a key made of everything it is drawn from; the folder is named after the program's own build,
// so a rebuilt game never shows a picture an older build made.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/ImageData.h"

namespace engine {

// FNV-1a over whatever a picture is made from.
class PictureKey {
public:
    PictureKey& Add(const void* bytes, size_t size);
    PictureKey& Add(std::string_view text) { return Add(text.data(), text.size()); }
    template <class T>
    PictureKey& AddValue(const T& value) {
        return Add(&value, sizeof value);
    }
    uint64_t Value() const { return hash_; }

private:
    uint64_t hash_ = 1469598103934665603ull;
};

class PictureCache {
public:
    // An empty folder turns the cache off.
    explicit PictureCache(std::string folder) : folder_(std::move(folder)) {}
    // The user's cache folder for this build of the program ("" when there is none).
    static std::string DefaultFolder();

    const std::string& Folder() const { return folder_; }
    // The mipmap levels stored for the key, largest first; nothing when absent or unreadable.
    std::optional<std::vector<ImageData>> Load(uint64_t key) const;
    // Best effort: false when the picture could not be kept (the game goes on without it).
    bool Store(uint64_t key, const std::vector<ImageData>& levels) const;

    // Other bytes a start would otherwise make again (the driver's linked shader programs), kept
    // beside the pictures; the key says what they are.
    std::optional<std::string> LoadBytes(uint64_t key) const;
    bool StoreBytes(uint64_t key, std::string_view bytes) const;

private:
    std::string PathOf(uint64_t key, const char* extension) const;
    bool Write(uint64_t key, const char* extension, const std::string& file) const;
    std::string folder_;
};

}  // namespace engine
