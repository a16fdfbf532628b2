#pragma once
// A texture a camera draws into instead of the screen (its `targetTexture`), shown in the UI by a
// RawImage naming it. Data only: the renderer makes the GPU side and refreshes it every frame.
#include <atomic>
#include <memory>
#include <string>

namespace engine {

class RenderTexture {
public:
    RenderTexture(int width, int height, int depthBits)
        : width(width), height(height), depthBits(depthBits), name_("rendertexture:" + std::to_string(NextId())) {}

    const int width, height;
    const int depthBits;
    // The picture name a RawImage shows it by; unique per texture.
    const std::string& name() const { return name_; }

private:
    static int NextId() {
        static std::atomic<int> next{1};
        return next++;
    }
    std::string name_;
};

}  // namespace engine
