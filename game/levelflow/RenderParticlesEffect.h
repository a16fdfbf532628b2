#pragma once
// Shows what a camera of its own sees (a particle effect) inside the UI: the camera draws into a
// render texture that a raw image shows.
#include <memory>
#include <string>

#include "engine/assets/RenderTexture.h"
#include "engine/core/Camera.h"
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/UI.h"

namespace VornBase {

class RenderParticlesEffect : public engine::Component {
public:
    struct Resolution {
        int x = 256, y = 256;
    };
    static constexpr int DEPTH_BITS = 32;

    engine::Ref<engine::Camera> particlesCamera;  // the camera on this object when not set
    Resolution imageResolution;
    engine::Ref<engine::RawImage> targetImage;
    std::shared_ptr<engine::RenderTexture> renderTexture;

    void Awake() override;
    std::string TypeName() const override { return "VornBase.RenderParticlesEffect"; }
};

}  // namespace VornBase
