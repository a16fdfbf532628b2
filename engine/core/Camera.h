#pragma once
// The camera looks along its local +z with y up (left-handed). Screen points are pixels with the
// origin at the bottom-left; viewport points run from 0 to 1.
#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace engine {

class RenderTexture;

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Screen {
public:
    static int width;
    static int height;
    static void Set(int w, int h) { width = w; height = h; }
    static float Aspect() { return height > 0 ? float(width) / float(height) : 1.0f; }
};

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the vertical extent
    Color backgroundColor{0.2f, 0.3f, 0.45f, 1};
    // Bit n set: objects on layer n are drawn.
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    // Set: the camera draws into this texture every frame (the main camera still draws the screen).
    std::shared_ptr<RenderTexture> targetTexture;

    // The first active, enabled camera on an object tagged "MainCamera".
    static Camera* main();
    float aspect() const { return Screen::Aspect(); }

    Ray ScreenPointToRay(Vector2 screen) const;
    Ray ViewportPointToRay(Vector2 viewport) const;
    Vector3 WorldToViewportPoint(Vector3 world) const;  // z: depth along the view direction
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;  // z: depth
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    std::string TypeName() const override { return "Camera"; }
};

}  // namespace engine
