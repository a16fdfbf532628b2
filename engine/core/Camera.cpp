/*
 * Converts points between world space, viewport and screen pixels, and builds picking rays, for
 * perspective and orthographic cameras alike. The pixel methods only rescale by the Screen size
 * and hand over to the viewport methods, which hold the projection maths and must stay inverse to
 * each other. The pose is read from the transform on each call, so nothing is cached.
 */
#include "engine/core/Camera.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

int Screen::width = 1080;
int Screen::height = 1920;

Camera* Camera::main() {
    for (Component* c : Engine::Get().cameras()) {
        auto* cam = static_cast<Camera*>(c);
        if (cam && cam->isActiveAndEnabled() && cam->gameObject()->CompareTag("MainCamera")) return cam;
    }
    return nullptr;
}

Ray Camera::ViewportPointToRay(Vector2 v) const {
    const Transform* t = transform();
    Quaternion rot = t->rotation();
    Vector3 pos = t->position();
    if (orthographic) {
        float hy = orthographicSize, hx = hy * aspect();
        Vector3 local{(2 * v.x - 1) * hx, (2 * v.y - 1) * hy, nearClipPlane};
        return {pos + rot * local, (rot * Vector3{0, 0, 1}).Normalized()};
    }
    float ty = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // With a 60 degree view, ty is tan(30°), about 0.577: the viewport centre gives (0, 0, 1) and
    // the top edge y = 0.577.
    Vector3 dirLocal{(2 * v.x - 1) * ty * aspect(), (2 * v.y - 1) * ty, 1};
    Vector3 dir = (rot * dirLocal).Normalized();
    // Scales the direction before normalizing: its z is 1, so the origin lands exactly on the near
    // plane, at the corners too.
    return {pos + rot * (dirLocal * nearClipPlane), dir};
}

Ray Camera::ScreenPointToRay(Vector2 s) const {
    return ViewportPointToRay({s.x / float(Screen::width), s.y / float(Screen::height)});
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform* t = transform();
    Vector3 local = t->rotation().Inverse() * (world - t->position());
    if (orthographic) {
        float hy = orthographicSize, hx = hy * aspect();
        return {local.x / hx * 0.5f + 0.5f, local.y / hy * 0.5f + 0.5f, local.z};
    }
    float ty = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    // Avoids a division by zero at depth 0; the returned z keeps the true depth.
    float z = local.z != 0 ? local.z : 1e-6f;
    return {local.x / (z * ty * aspect()) * 0.5f + 0.5f, local.y / (z * ty) * 0.5f + 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    Vector3 v = WorldToViewportPoint(world);
    return {v.x * float(Screen::width), v.y * float(Screen::height), v.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const Transform* t = transform();
    if (orthographic) {
        float hy = orthographicSize, hx = hy * aspect();
        return t->position() + t->rotation() * Vector3{(2 * v.x - 1) * hx, (2 * v.y - 1) * hy, v.z};
    }
    float ty = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    Vector3 local{(2 * v.x - 1) * ty * aspect() * v.z, (2 * v.y - 1) * ty * v.z, v.z};
    return t->position() + t->rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint({s.x / float(Screen::width), s.y / float(Screen::height), s.z});
}

}  // namespace engine
