/*
 * Awake creates one render texture and joins the two ends to it: the camera draws into it and the
 * raw image shows it by name.
 */
#include "game/levelflow/RenderParticlesEffect.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace VornBase {

void RenderParticlesEffect::Awake() {
    if (!particlesCamera) particlesCamera = GetComponent<engine::Camera>();
    // Returns before anything is created, so with a side of 0 renderTexture stays null and the
    // camera keeps its former target.
    if (imageResolution.x < 1 || imageResolution.y < 1) {
        engine::Log::Warning("RenderParticlesEffect: image resolution " + std::to_string(imageResolution.x) + "x" +
                             std::to_string(imageResolution.y) + " is empty; nothing is shown");
        return;
    }
    renderTexture = std::make_shared<engine::RenderTexture>(imageResolution.x, imageResolution.y, DEPTH_BITS);
    if (particlesCamera) particlesCamera->targetTexture = renderTexture;
    else engine::Log::Warning("RenderParticlesEffect: no camera to draw the particles");
    if (targetImage) targetImage->texture = renderTexture->name();
}

}  // namespace VornBase
