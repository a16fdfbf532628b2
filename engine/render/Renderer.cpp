/*
 * Draws a frame in two ways: meshes and outlines are only collected until Flush3D() sorts, batches
 * and draws them, which the first 2D call, EndFrame() or ReadPixels() sets off, while shapes and
 * texts are drawn at once. A window frame without multisampling goes into an offscreen layer
 * first, and LeaveLayer() puts that on the window with smoothed edges. Flush3D() compares the
 * frame's inputs with those of a kept copy, then reuses the copy, redraws a part or draws
 * everything. The shadow map is kept and patched in the same manner.
 */
#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <functional>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/ChangedRecords.h"

namespace engine {

namespace {

// Every 3D draw is instanced: the model matrix, its normal matrix and the tint come per instance,
// so a pile of one kind of item is one draw.
const char* LIT_VS = R"(#version 330 core
in vec3 aPosition; in vec3 aNormal; in vec4 aColor;
in mat4 iModel; in mat3 iNormal; in vec4 iTint;
uniform mat4 uViewProj, uLightViewProj; uniform vec3 uCameraPos;
out vec3 vNormal; out vec3 vView; out vec4 vColor; out vec3 vShadow;
void main() {
    vec4 w = iModel * vec4(aPosition, 1.0);
    vNormal = iNormal * aNormal;
    // Both are affine in the world position, so they interpolate exactly and the pixels skip the
    // subtraction, the divide and the bias.
    vView = uCameraPos - w.xyz;
    vColor = aColor * iTint;
    // The light's projection is orthographic (w is 1): map coordinates in 0..1.
    vShadow = (uLightViewProj * w).xyz * 0.5 + 0.5;
    gl_Position = uViewProj * w;
})";

// Four bilinear comparisons a texel and a quarter apart: a 4x4-texel tent, as soft as nine
// point-spaced taps at less than half the sampling.
const char* LIT_FS = R"(#version 330 core
in vec3 vNormal; in vec3 vView; in vec4 vColor; in vec3 vShadow;
uniform vec3 uToLight; uniform vec4 uLightColor; uniform vec4 uSky; uniform vec4 uGround;
uniform sampler2DShadow uShadowMap; uniform int uShadows; uniform float uShadowTexel;
out vec4 fragColor;
float Shadow() {
    vec3 p = vShadow;
    if (p.z > 1.0 || p.x < 0.0 || p.x > 1.0 || p.y < 0.0 || p.y > 1.0) return 1.0;
    float d = uShadowTexel * 1.25;
    float z = p.z - 0.002;
    float s = texture(uShadowMap, vec3(p.x - d, p.y - d, z)) + texture(uShadowMap, vec3(p.x + d, p.y - d, z)) +
              texture(uShadowMap, vec3(p.x - d, p.y + d, z)) + texture(uShadowMap, vec3(p.x + d, p.y + d, z));
    return s * 0.25;
}
void main() {
    vec3 N = normalize(vNormal);
    if (!gl_FrontFacing) N = -N;
    vec3 L = uToLight;
    vec3 V = normalize(vView);
    vec4 base = vColor;
    float sh = uShadows == 1 ? mix(0.35, 1.0, Shadow()) : 1.0;
    // Wrapped diffuse keeps the dark side soft, like toys under a lamp.
    float diffuse = max((dot(N, L) + 0.35) / 1.35, 0.0);
    vec3 ambient = mix(uGround.rgb, uSky.rgb, N.y * 0.5 + 0.5);
    vec3 H = normalize(L + V);
    // Powers by multiplication: a software driver's pow is an exp and a log per pixel.
    float h1 = max(dot(N, H), 0.0), h2 = h1 * h1, h4 = h2 * h2, h8 = h4 * h4, h32 = h8 * h8 * h8 * h8;
    float specular = h32 * h8 * 0.3 * sh;
    float r1 = 1.0 - max(dot(N, V), 0.0);
    float rim = r1 * r1 * r1 * 0.2;
    vec3 c = base.rgb * (ambient + uLightColor.rgb * diffuse * sh) + vec3(specular) + rim * uSky.rgb;
    fragColor = vec4(min(c, vec3(1.0)), base.a);
})";

// Serves both the shadow map and the stencil marking of the outlines. It reads positions and the
// model matrix and nothing else, so the depth-only caster copies, which have no normals or
// colours, can be drawn with it.
const char* DEPTH_VS = R"(#version 330 core
in vec3 aPosition; in mat4 iModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * iModel * vec4(aPosition, 1.0); })";

// The colour goes nowhere in either use: the shadow framebuffer has no colour buffer, and the
// stencil pass masks the colour writes.
const char* DEPTH_FS = R"(#version 330 core
out vec4 fragColor;
void main() { fragColor = vec4(1.0); })";

// Pushes the mesh outwards in screen space, so the rim has the same width in pixels at any
// distance.
const char* OUTLINE_VS = R"(#version 330 core
in vec3 aPosition; in vec3 aNormal; in mat4 iModel; in mat3 iNormal;
uniform mat4 uViewProj; uniform vec2 uViewport; uniform float uWidth;
void main() {
    vec4 clip = uViewProj * iModel * vec4(aPosition, 1.0);
    // Away from the object's middle on screen, so every face widens the silhouette, also a flat
    // face seen edge-on that its normal would only slide along itself.
    vec4 mid = uViewProj * iModel * vec4(0.0, 0.0, 0.0, 1.0);
    vec2 dir = (clip.xy / clip.w - mid.xy / mid.w) * uViewport;
    if (length(dir) < 1e-3) dir = (uViewProj * vec4(iNormal * aNormal, 0.0)).xy;
    float len = length(dir);
    if (len > 1e-6) clip.xy += dir / len * uWidth * 2.0 / uViewport * clip.w;
    gl_Position = clip;
})";

// The colour is a uniform although the outline's instance carries one as well, because the opacity
// is multiplied into the uniform's alpha just before the draw.
const char* OUTLINE_FS = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; })";

// Edge smoothing over the 3D pixels of a frame without multisampling: the colour is blended along
// the edge found from the luma of the four diagonal neighbours.
const char* SMOOTH_VS = R"(#version 330 core
in vec3 aPosition;
uniform vec4 uRect; uniform vec2 uViewport;
void main() { gl_Position = vec4((uRect.xy + aPosition.xy * uRect.zw) / uViewport * 2.0 - 1.0, 0.0, 1.0); })";

// The five luma reads sit on texel centres: fetched whole, without the filter's arithmetic.
const char* SMOOTH_FS = R"(#version 330 core
uniform sampler2D uTex; uniform vec2 uTexel;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 p = ivec2(gl_FragCoord.xy);
    ivec2 top = textureSize(uTex, 0) - 1;
    vec4 centre = texelFetch(uTex, p, 0);
    float m = Luma(centre.rgb);
    float nw = Luma(texelFetch(uTex, clamp(p + ivec2(-1, -1), ivec2(0), top), 0).rgb);
    float ne = Luma(texelFetch(uTex, clamp(p + ivec2(1, -1), ivec2(0), top), 0).rgb);
    float sw = Luma(texelFetch(uTex, clamp(p + ivec2(-1, 1), ivec2(0), top), 0).rgb);
    float se = Luma(texelFetch(uTex, clamp(p + ivec2(1, 1), ivec2(0), top), 0).rgb);
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    vec2 uv = gl_FragCoord.xy * uTexel;
    vec2 dir = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    float scale = 1.0 / (min(abs(dir.x), abs(dir.y)) + reduce);
    dir = clamp(dir * scale, vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uTex, uv - dir / 6.0).rgb + texture(uTex, uv + dir / 6.0).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uTex, uv - dir * 0.5).rgb + texture(uTex, uv + dir * 0.5).rgb);
    float lb = Luma(b);
    fragColor = vec4(lb < lo || lb > hi ? a : b, centre.a);
})";

// The layer's pixels outside the edge pass go to the window as they are, and a kept 3D layer
// goes back as it was copied, texel for pixel.
const char* COPY_FS = R"(#version 330 core
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texelFetch(uTex, ivec2(gl_FragCoord.xy), 0); })";

// The colour comes as a vertex input (one value for the draw) passed on to the pixels, as the
// text's colour is: with the same fragment inputs the two share the software renderer's triangle
// set-up, one compile fewer at every start. A uniform would be folded into the pixels' code.
const char* SHAPE_VS = R"(#version 330 core
in vec3 aPosition; in vec4 aColor;
uniform vec4 uRect; uniform vec2 uViewport; uniform float uRotation;
out vec2 vLocal; out vec4 vColor;
void main() {
    vLocal = aPosition.xy;
    vColor = aColor;
    vec2 halfSize = uRect.zw * 0.5;
    vec2 p = (aPosition.xy - 0.5) * uRect.zw;
    float c = cos(uRotation), s = sin(uRotation);
    p = vec2(c * p.x - s * p.y, s * p.x + c * p.y) + uRect.xy + halfSize;
    gl_Position = vec4(p / uViewport * 2.0 - 1.0, 0.0, 1.0);
})";

// vLocal runs from 0 to 1 with y up. The corner radius is capped at half the shorter side, and the
// alpha fades over one pixel across the rounded edge. Fill 1 cuts along x and 2 along y. Fill 3
// sweeps around the middle from a start angle: origin 0 is the bottom, 1 the right, 2 the top and
// any other the left. The angle from the start, wrapped to one turn, is compared as a share with
// uFillAmount, so 0.25 clockwise from the top keeps the upper right quarter.
const char* SHAPE_FS = R"(#version 330 core
in vec2 vLocal; in vec4 vColor;
uniform int uTextured; uniform int uBottomRowFirst; uniform sampler2D uTex; uniform vec2 uSize; uniform float uRadius;
uniform int uFill; uniform float uFillAmount; uniform int uFillOrigin; uniform int uFillClockwise;
out vec4 fragColor;
const float TAU = 6.28318530718;
float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
void main() {
    vec4 c = vColor;
    if (uTextured == 1) c *= texture(uTex, vec2(vLocal.x, uBottomRowFirst == 1 ? vLocal.y : 1.0 - vLocal.y));
    if (uRadius > 0.0) {
        float r = min(uRadius, min(uSize.x, uSize.y) * 0.5);
        float d = RoundBox((vLocal - 0.5) * uSize, uSize * 0.5, r);
        c.a *= clamp(0.5 - d, 0.0, 1.0);
    }
    if (uFill == 1) {
        float t = uFillOrigin == 0 ? vLocal.x : 1.0 - vLocal.x;
        if (t > uFillAmount) discard;
    } else if (uFill == 2) {
        float t = uFillOrigin == 0 ? vLocal.y : 1.0 - vLocal.y;
        if (t > uFillAmount) discard;
    } else if (uFill == 3) {
        vec2 p = (vLocal - 0.5) * uSize;
        float a = atan(p.y, p.x);
        float start = uFillOrigin == 0 ? -0.25 * TAU : uFillOrigin == 1 ? 0.0 : uFillOrigin == 2 ? 0.25 * TAU : 0.5 * TAU;
        float delta = uFillClockwise == 1 ? start - a : a - start;
        delta = mod(delta, TAU);
        if (uFillAmount < 1.0 && delta / TAU > uFillAmount) discard;
    }
    if (c.a <= 0.0) discard;
    fragColor = c;
})";

// The positions arrive laid out and turned in target pixels with y up, so only the step to clip
// space is left. The text's array feeds two floats into aPosition, and GL fills its z with 0.
const char* TEXT_VS = R"(#version 330 core
in vec3 aPosition; in vec2 aUV; in vec4 aColor;
uniform vec2 uViewport;
out vec2 vUV; out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPosition.xy / uViewport * 2.0 - 1.0, 0.0, 1.0);
})";

// The atlas holds distances; edges are cut at the pixel size the text is drawn at.
const char* TEXT_FS = R"(#version 330 core
in vec2 vUV; in vec4 vColor;
uniform sampler2D uTex; uniform float uPixelsPerStep; uniform float uOutline; uniform vec4 uOutlineColor; uniform float uBold;
out vec4 fragColor;
void main() {
    float d = texture(uTex, vUV).r;
    float px = (d - 0.5) * uPixelsPerStep + uBold;
    float fill = clamp(px + 0.5, 0.0, 1.0);
    float rim = clamp(px + uOutline + 0.5, 0.0, 1.0);
    vec4 outline = uOutline > 0.0 ? uOutlineColor : vColor;
    float a = mix(rim * outline.a, vColor.a, fill);
    if (a <= 0.0) discard;
    fragColor = vec4(mix(outline.rgb, vColor.rgb, fill), a);
})";

// Inverse transpose of the upper 3x3, so normals stay perpendicular under non-uniform scale.
Matrix4 NormalMatrix(const Matrix4& m) {
    const float a = m.At(0, 0), b = m.At(0, 1), c = m.At(0, 2);
    const float d = m.At(1, 0), e = m.At(1, 1), f = m.At(1, 2);
    const float g = m.At(2, 0), h = m.At(2, 1), i = m.At(2, 2);
    const float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    const float D = -(b * i - c * h), E = a * i - c * g, F = -(a * h - b * g);
    const float G = b * f - c * e, H = -(a * f - c * d), I = a * e - b * d;
    float det = a * A + b * B + c * C;
    // A model scaled flat has a determinant of 0; the floor avoids dividing by it. The length of
    // the result does not matter to the lit shader, which normalises the normal for each pixel.
    if (std::fabs(det) < 1e-12f) det = 1e-12f;
    Matrix4 r;
    r.At(0, 0) = A / det; r.At(0, 1) = D / det; r.At(0, 2) = G / det;
    r.At(1, 0) = B / det; r.At(1, 1) = E / det; r.At(1, 2) = H / det;
    r.At(2, 0) = C / det; r.At(2, 1) = F / det; r.At(2, 2) = I / det;
    // (M^-1)^T: the cofactor matrix over the determinant, laid out row for row.
    Matrix4 t;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) t.At(row, col) = r.At(col, row);
    return t;
}

// Turns UTF-8 into code points. Bytes that do not fit the pattern give a '?' and move on by one
// byte, so decoding picks up again at the next good lead byte and does not read past the end. A
// sequence cut off by the end of the text costs one '?' for each byte left of it.
std::u32string Decode(std::string_view s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length: 110xxxxx shifted by 5 is 6, 1110xxxx
        // shifted by 4 is 14, 11110xxx shifted by 3 is 30. A continuation byte, 10xxxxxx, matches
        // none of them and gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) ok = false;
            // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82 after the
            // second byte and 0x20AC, the euro sign, after the third.
            cp = (cp << 6) | (cc & 0x3F);
        }
        out.push_back(ok ? cp : U'?');
        // After a broken sequence only its lead byte is skipped, because the byte that broke it
        // may itself start the next letter.
        i += ok ? len : 1;
    }
    return out;
}

// The length of the longest of the three turned and scaled unit axes. For a model of scale,
// rotation and translation that is its largest stretch, so a mesh's radius times this still covers
// the mesh; a scale of (1, 3, 2) gives 3.
float MaxScale(const Matrix4& model) {
    return std::max({model.MultiplyVector({1, 0, 0}).Magnitude(), model.MultiplyVector({0, 1, 0}).Magnitude(),
                     model.MultiplyVector({0, 0, 1}).Magnitude()});
}

// The six planes of a view's clip box, pointing in.
struct Frustum {
    // Each plane is four factors a, b, c, d, with a * x + b * y + c * z + d at least 0 on the
    // inner side.
    float plane[6][4];
    explicit Frustum(const Matrix4& viewProj) {
        for (int i = 0; i < 6; ++i) {
            // A point is in view while -w <= x <= w, and likewise for y and z. The matrix's last
            // row gives w, so i = 0 builds w + x >= 0 and i = 1 builds w - x >= 0; 2 and 3 do the
            // same for y, 4 and 5 for z.
            const int row = i / 2;
            const float sign = i % 2 ? -1.0f : 1.0f;
            float len = 0;
            for (int c = 0; c < 4; ++c) plane[i][c] = viewProj.At(3, c) + sign * viewProj.At(row, c);
            // Only the normal's three factors count for the length. After the division by it a
            // plane's value at a point is a distance in world units, which can be held against a
            // radius. A plane without a normal becomes all zeros and rejects nothing.
            for (int c = 0; c < 3; ++c) len += plane[i][c] * plane[i][c];
            len = std::sqrt(len);
            for (int c = 0; c < 4; ++c) plane[i][c] = len > 0 ? plane[i][c] / len : 0;
        }
    }
    // False only for a sphere wholly outside one plane, with room for rounding.
    bool MayShow(Vector3 c, float radius) const {
        // A sphere near a corner of the view can pass all six tests and still show nothing. That
        // costs a needless draw, while a wrong rejection would lose a mesh.
        for (const auto& p : plane)
            if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -(radius * 1.01f + 1e-3f)) return false;
        return true;
    }
};

// The whole pixels a rectangle touches, grown by `grow`, inside a width x height target.
PixelRect Pixels(const ScreenRect& r, int grow, int width, int height) {
    // Low sides round down and high sides up: x 10.3 with width 5 ends at 15.3 and covers pixels
    // 10 to 16, or 8 to 18 with a grow of 2. A rectangle beside the target is clamped to an empty
    // one.
    return {std::clamp(static_cast<int>(std::floor(r.x)) - grow, 0, width), std::clamp(static_cast<int>(std::floor(r.y)) - grow, 0, height),
            std::clamp(static_cast<int>(std::ceil(r.x + r.width)) + grow, 0, width),
            std::clamp(static_cast<int>(std::ceil(r.y + r.height)) + grow, 0, height)};
}

// Strict on all four sides, so a rectangle that only touches the border of the pixels does not
// count, nor does one without width or height.
bool Overlaps(const ScreenRect& r, const PixelRect& p) {
    return r.width > 0 && r.height > 0 && r.x < p.x1 && r.x + r.width > p.x0 && r.y < p.y1 && r.y + r.height > p.y0;
}

// Bit for bit: a key that only compares equal (0 and -0) may not draw the same.
bool SameKey(const std::vector<float>& a, const std::vector<float>& b) {
    // The test for empty comes before memcmp, as an empty vector's data() may be null.
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// Rectangles that lie apart give a width or height of 0 instead of a negative one. 0..10 and
// 20..30 give x 20 with width 0, and cutting that again keeps it empty.
ScreenRect Intersect(const ScreenRect& a, const ScreenRect& b) {
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

}  // namespace

// The functions are loaded first because Init() starts with GL calls. When Init() fails, the
// half-made renderer is destroyed on return, and its destructor deletes only the handles that are
// not 0. Either failure gives null.
std::unique_ptr<Renderer> Renderer::Create(gl::Loader loader, std::string programFolder) {
    if (!gl::Load(loader)) return nullptr;
    std::unique_ptr<Renderer> r(new Renderer());
    r->programs_ = PictureCache(std::move(programFolder));
    if (!r->Init()) return nullptr;
    return r;
}

// Makes what lasts for the renderer's life. A shader that does not build ends it with false,
// whereas a missing shadow map, font or bold font only costs that one feature and the renderer
// still works.
bool Renderer::Init() {
    const auto* name = gl::GetString(GL_RENDERER);
    device_ = name ? reinterpret_cast<const char*>(name) : "unknown";
    lit_ = Shader::Build("lit", LIT_VS, LIT_FS, &programs_);
    {
        // Opaque meshes need no alpha: colour, normal, view vector and map coordinates make 12
        // fragment inputs, three vec4s instead of four for the software renderer to set up and
        // bin per triangle.
        auto opaque = [](std::string src, std::string from, std::string to) {
            // A text that is not found gives an empty source, and an empty source stays empty
            // through the next replacement. So when the lit shader's lines are edited without the
            // matching strings below, litOpaque_ stays unset and Init() fails, rather than
            // building a shader with only half of the changes.
            const size_t at = src.find(from);
            return at == std::string::npos ? std::string() : src.replace(at, from.size(), to);
        };
        std::string vs = opaque(LIT_VS, "out vec4 vColor;", "out vec3 vColor;");
        vs = opaque(vs, "vColor = aColor * iTint;", "vColor = aColor.rgb * iTint.rgb;");
        std::string fs = opaque(LIT_FS, "in vec4 vColor;", "in vec3 vColor;");
        fs = opaque(fs, "vec4 base = vColor;", "vec4 base = vec4(vColor, 1.0);");
        if (!vs.empty() && !fs.empty()) litOpaque_ = Shader::Build("lit opaque", vs.c_str(), fs.c_str(), &programs_);
    }
    depth_ = Shader::Build("depth", DEPTH_VS, DEPTH_FS, &programs_);
    outline_ = Shader::Build("outline", OUTLINE_VS, OUTLINE_FS, &programs_);
    shape_ = Shader::Build("shape", SHAPE_VS, SHAPE_FS, &programs_);
    text_ = Shader::Build("text", TEXT_VS, TEXT_FS, &programs_);
    smooth_ = Shader::Build("smooth", SMOOTH_VS, SMOOTH_FS, &programs_);
    copy_ = Shader::Build("copy", SMOOTH_VS, COPY_FS, &programs_);
    if (!lit_ || !litOpaque_ || !depth_ || !outline_ || !shape_ || !text_ || !smooth_ || !copy_) return false;
    GLint samples = 0;
    // GL_SAMPLES describes the framebuffer bound at the moment, so it is asked before the shadow
    // map's framebuffer is bound further down.
    gl::GetIntegerv(GL_SAMPLES, &samples);
    windowMultisampled_ = samples > 1;

    // Two triangles over the unit square, (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1), all with z 0.
    // The vertex shaders stretch them to uRect; shapes, the layer's copies and the edge pass all
    // draw these six vertices.
    const float quad[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 0};
    gl::GenVertexArrays(1, &quadVao_);
    gl::BindVertexArray(quadVao_);
    gl::GenBuffers(1, &quadVbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);

    gl::GenVertexArrays(1, &textVao_);
    gl::BindVertexArray(textVao_);
    gl::GenBuffers(1, &textVbo_);
    gl::BindBuffer(GL_ARRAY_BUFFER, textVbo_);
    // Eight floats for each vertex, in the order DrawText() writes them: position 2, atlas
    // coordinates 2, colour 4. The byte offsets are therefore 0, 8 and 16.
    const GLsizei stride = 8 * sizeof(float);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
    gl::EnableVertexAttribArray(3);
    gl::VertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
    gl::EnableVertexAttribArray(2);
    gl::VertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
    gl::BindVertexArray(0);
    // Not tied to a vertex array here: DrawBatch() points the mesh's own array into this buffer at
    // the place where the batch starts.
    gl::GenBuffers(1, &instanceVbo_);

    // Shadow map: depth only, compared in the shader's sampler.
    gl::GenTextures(1, &shadowTex_);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With the comparison on, a read returns the outcome of the test against the stored depth
    // instead of the depth: 1 for lit, 0 for shadowed, and values between where the linear filter
    // blends texels.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    gl::GenFramebuffers(1, &shadowFbo_);
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    // A framebuffer without colour has to be told to draw to and read from nothing, or an OpenGL
    // 3.3 driver may report it as incomplete.
    gl::DrawBuffer(GL_NONE);
    gl::ReadBuffer(GL_NONE);
    if (gl::CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        Log::Warning("[Renderer] no shadow map on this driver; drawing without shadows");
        gl::DeleteFramebuffers(1, &shadowFbo_);
        // PlanShadowMap() takes 0 as the sign to plan no shadows. The texture stays, since
        // Flush3D() binds it for the lit shader's sampler in any case.
        shadowFbo_ = 0;
    }
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);

    const unsigned char whitePixel[4] = {255, 255, 255, 255};
    // Stands for "no texture": DrawRect() passes it on, and DrawImage() recognises it by its
    // address and switches the sampling off.
    white_ = Texture::Create(1, 1, Texture::Format::RGBA8, whitePixel);

    regular_ = Font::Default();
    if (regular_) {
        regularAtlas_ = std::make_unique<FontAtlas>(*regular_);
        std::string boldPath = Font::DefaultPath();
        const auto dot = boldPath.rfind(".ttf");
        // The bold font is looked for beside the default one: name.ttf becomes name-Bold.ttf. When
        // it is absent, AtlasFor() falls back to the regular atlas and DrawText() thickens the
        // letters itself.
        if (dot != std::string::npos) boldPath.insert(dot, "-Bold");
        if (std::filesystem::exists(boldPath)) boldFont_ = Font::Load(boldPath);
        if (boldFont_) boldAtlas_ = std::make_unique<FontAtlas>(*boldFont_);
    } else {
        Log::Warning("[Renderer] no font: texts are not drawn");
    }
    return true;
}

Renderer::~Renderer() {
    if (!gl::Loaded()) return;
    if (quadVbo_) gl::DeleteBuffers(1, &quadVbo_);
    if (quadVao_) gl::DeleteVertexArrays(1, &quadVao_);
    if (textVbo_) gl::DeleteBuffers(1, &textVbo_);
    if (textVao_) gl::DeleteVertexArrays(1, &textVao_);
    if (instanceVbo_) gl::DeleteBuffers(1, &instanceVbo_);
    if (smoothTex_) gl::DeleteTextures(1, &smoothTex_);
    DeleteLayer();
    if (shadowFbo_) gl::DeleteFramebuffers(1, &shadowFbo_);
    if (shadowTex_) gl::DeleteTextures(1, &shadowTex_);
}

// Framebuffer 0 is the window; Begin() may put the offscreen layer in its place.
void Renderer::BeginFrame(int width, int height, Color clear) { Begin(0, width, height, clear); }

void Renderer::BeginFrame(RenderTarget& target, Color clear) {
    // Only the target is cleared: a picture made in the middle of a window frame must leave
    // what the window already shows alone.
    Begin(target.Framebuffer(), target.Width(), target.Height(), clear);
}

void Renderer::Begin(unsigned framebuffer, int width, int height, Color clear) {
    // At least one pixel each way, as a window without area would otherwise lead to divisions by 0
    // in the viewport sums.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Multisampled windows smooth their own edges and light meshes as they are drawn.
    inLayer_ = framebuffer == 0 && !windowMultisampled_ && EnsureLayer(width_, height_);
    // The framebuffer the frame draws into at the moment. It names the layer until ToWindow() sets
    // it to 0.
    framebuffer_ = inLayer_ ? layer_.fbo : framebuffer;
    in2D_ = false;
    drawn2D_ = false;
    flushed3D_ = false;
    clear_ = clear;
    // The bottom entry stays for the whole frame, as PopOpacity() leaves the last one alone;
    // opacity_.back() can therefore be read without a check.
    opacity_.assign(1, 1.0f);
    clips_.clear();
    // Meshes still waiting from a frame that was not ended are dropped, not drawn.
    meshes_.clear();
    outlines_.clear();
    BindTarget(framebuffer_);
    gl::Viewport(0, 0, width_, height_);
    // Cleared when first drawn into, after the frame's shadow map: see ClearIfPending.
    pendingClear_ = clear;
}

// Has to run with framebuffer_ bound and before the first pixel of the frame, so each path that
// draws or reads calls it. The colour is taken out of pendingClear_, which makes the first call
// the one that clears and the later ones do nothing.
void Renderer::ClearIfPending() {
    if (!pendingClear_) return;
    if (inLayer_) layerHoldsKept_ = false;  // the layer is drawn anew
    const Color c = *pendingClear_;
    pendingClear_.reset();
    // glClear obeys the scissor rectangle; with one left on, the rest of the target would keep its
    // old pixels.
    gl::Disable(GL_SCISSOR_TEST);
    ClearAll(c);
}

// glClear obeys the write masks for colour, depth and stencil, so they are opened first whatever
// the last pass left. The scissor test is not touched: Flush3D() uses that to clear just the part
// it draws again.
void Renderer::ClearAll(Color c) {
    gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl::DepthMask(GL_TRUE);
    gl::StencilMask(0xFF);
    gl::ClearColor(c.r, c.g, c.b, c.a);
    gl::ClearDepth(1.0);
    gl::ClearStencil(0);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Draws the meshes still waiting and gives a frame without any drawing its clear colour. A frame
// that had no 3D is still in the layer at this point and is copied to the window here; the empty
// area means that nothing in it is smoothed.
void Renderer::EndFrame() {
    Flush3D();
    ClearIfPending();
    if (inLayer_) LeaveLayer({});
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_BLEND);
    // The finished counts move to lastStats_ and counting starts again from zero. RenderPicture()
    // relies on this to read what its own small frame has cost.
    lastStats_ = stats_;
    stats_ = {};
}

// Only stored. Flush3D() reads it when it draws, so all meshes of one flush are seen through the
// camera set last before it.
void Renderer::SetCamera(const Matrix4& view, const Matrix4& projection, Vector3 position) {
    view_ = view;
    projection_ = projection;
    cameraPos_ = position;
}

// Keeps the mesh's address and takes no share in its ownership, so the mesh has to live until the
// flush, which may come as late as EndFrame().
void Renderer::DrawMesh(const GpuMesh& mesh, const Matrix4& model, Color tint, bool castShadow) {
    meshes_.push_back({&mesh, model, tint, castShadow});
}

void Renderer::DrawOutline(const GpuMesh& mesh, const Matrix4& model, Color color, float widthPixels) {
    // An outline that would not show is dropped here, as each one costs a stencil clear and two
    // draws later on.
    if (widthPixels <= 0 || color.a <= 0) return;
    outlines_.push_back({&mesh, model, color, widthPixels});
}

// The pixels a world box covers; the whole target when part of it is behind the camera.
ScreenRect Renderer::ScreenArea(const Matrix4& viewProj, Vector3 lo, Vector3 hi) const {
    const ScreenRect whole{0, 0, static_cast<float>(width_), static_cast<float>(height_)};
    // A low corner above the high one marks a box to which nothing was added; it covers no pixels.
    if (lo.x > hi.x) return {};
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    // The eight corners, with one bit of i for each axis: i = 5 takes hi.x, lo.y and hi.z.
    for (int i = 0; i < 8; ++i) {
        const Vector3 p{i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z};
        const float x = viewProj.At(0, 0) * p.x + viewProj.At(0, 1) * p.y + viewProj.At(0, 2) * p.z + viewProj.At(0, 3);
        const float y = viewProj.At(1, 0) * p.x + viewProj.At(1, 1) * p.y + viewProj.At(1, 2) * p.z + viewProj.At(1, 3);
        const float w = viewProj.At(3, 0) * p.x + viewProj.At(3, 1) * p.y + viewProj.At(3, 2) * p.z + viewProj.At(3, 3);
        // For a corner behind the camera the division would flip its place on screen, and the
        // rectangle could come out too small.
        if (w <= 1e-6f) return whole;
        x0 = std::min(x0, x / w);
        x1 = std::max(x1, x / w);
        y0 = std::min(y0, y / w);
        y1 = std::max(y1, y / w);
    }
    // From the -1..1 range to pixels. In a target 800 wide, x0 = -0.5 and x1 = 0.5 give x 200 and
    // width 400.
    const ScreenRect r{(x0 * 0.5f + 0.5f) * width_, (y0 * 0.5f + 0.5f) * height_, (x1 - x0) * 0.5f * width_, (y1 - y0) * 0.5f * height_};
    return Intersect(r, whole);
}

Renderer::Instance Renderer::MakeInstance(const Matrix4& model, Color tint) {
    Instance in{};
    std::memcpy(in.model, model.m, sizeof(in.model));
    const Matrix4 n = NormalMatrix(model);
    // The three columns of the normal matrix are stored four floats apart, with the fourth left at
    // 0. DrawBatch() steps 16 bytes for each column and reads three floats from it.
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) in.normal[col * 4 + row] = n.m[col * 4 + row];
    in.tint[0] = tint.r;
    in.tint[1] = tint.g;
    in.tint[2] = tint.b;
    in.tint[3] = tint.a;
    return in;
}

// The instances of all passes of a flush go up together: casters, opaque meshes, see-through ones,
// then outlines. Each batch finds its own through the index of its first instance.
void Renderer::UploadInstances() {
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t bytes = instances_.size() * sizeof(Instance);
    // Grow by doubling and otherwise orphan the old store, so the driver never waits on it.
    if (instances_.size() > instanceCapacity_) instanceCapacity_ = std::max<size_t>(instances_.size() * 2, 64);
    // The whole capacity is asked for each time, not just the part in use. With a capacity of 64,
    // 100 instances raise it to 200, and it is not lowered again.
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr, GL_STREAM_DRAW);
    gl::BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instances_.data());
}

// Points the mesh's vertex array at the batch's part of the instance buffer and draws it. OpenGL
// 3.3 has no draw call that starts at a later instance, so the start goes into the pointers: a
// batch with first = 10 reads from 10 * sizeof(Instance) onwards. UploadInstances() has to come
// before, and a shader must be in use.
void Renderer::DrawBatch(const Batch& b) {
    b.mesh->Bind();
    gl::BindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const GLsizei stride = sizeof(Instance);
    const size_t base = b.first * sizeof(Instance);
    // A mat4 input takes four slots, one for each column of 16 bytes, and the mat3 below takes
    // three.
    for (unsigned i = 0; i < 4; ++i) {
        const unsigned slot = Shader::INSTANCE_MODEL + i;
        gl::EnableVertexAttribArray(slot);
        gl::VertexAttribPointer(slot, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, model) + i * 16));
        // A divisor of 1 moves the input on once for each instance; with 0 it would change from
        // vertex to vertex.
        gl::VertexAttribDivisor(slot, 1);
    }
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned slot = Shader::INSTANCE_NORMAL + i;
        gl::EnableVertexAttribArray(slot);
        gl::VertexAttribPointer(slot, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, normal) + i * 16));
        gl::VertexAttribDivisor(slot, 1);
    }
    gl::EnableVertexAttribArray(Shader::INSTANCE_TINT);
    gl::VertexAttribPointer(Shader::INSTANCE_TINT, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(Instance, tint)));
    gl::VertexAttribDivisor(Shader::INSTANCE_TINT, 1);
    b.mesh->DrawInstanced(static_cast<int>(b.count));
    ++stats_.drawCalls;
    stats_.instances += static_cast<int>(b.count);
    stats_.triangles += static_cast<long>(b.mesh->TriangleCount()) * static_cast<long>(b.count);
}

// Draws the batches in order and flushes whenever another share of the triangles has been handed
// over, so the driver can start on those while the rest is still being sent. With 900 triangles
// and 3 parts it flushes after the batches that reach 300 and 600, and not at the end.
void Renderer::DrawBatchesInParts(const std::vector<Batch>& batches, int parts) {
    auto triangles = [](const Batch& b) { return static_cast<long>(b.mesh->TriangleCount()) * static_cast<long>(b.count); };
    long total = 0;
    for (const Batch& b : batches) total += triangles(b);
    long drawn = 0;
    int part = 1;
    for (const Batch& b : batches) {
        DrawBatch(b);
        drawn += triangles(b);
        // Compares drawn / total with part / parts by multiplying, which needs no division and
        // keeps whole numbers. A large batch can pass several marks at once; it flushes once and
        // the inner loop steps over the others.
        if (part < parts && drawn * parts >= total * part) {
            gl::Flush();
            while (part < parts && drawn * parts >= total * part) ++part;
        }
    }
}

// At most one present waits at a time: an earlier one is carried out before the new one is stored,
// which keeps the frames in order.
void Renderer::PresentLater(std::function<void()> present) {
    PresentNow();
    present_ = std::move(present);
}

void Renderer::PresentNow() {
    if (!present_) return;
    // Taken out before the call, so that a present which leads back here finds nothing waiting and
    // is not run twice.
    auto present = std::move(present_);
    present_ = nullptr;
    present();
}

// Drawing on the window while the last frame still waits to be shown would spoil that frame, so
// binding framebuffer 0 shows it first. Other framebuffers can be bound while it waits.
void Renderer::BindTarget(unsigned framebuffer) {
    if (framebuffer == 0) PresentNow();
    gl::BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
}

// Leaves smoothTex_ bound on texture unit 0, at the size of the window. It holds the finished 3D
// picture of a frame, which CopyLayer() fills and PutLayerBack() draws.
void Renderer::BindWindowCopy() {
    gl::ActiveTexture(GL_TEXTURE0);
    if (!smoothTex_ || smoothWidth_ != width_ || smoothHeight_ != height_) {
        if (!smoothTex_) gl::GenTextures(1, &smoothTex_);
        gl::BindTexture(GL_TEXTURE_2D, smoothTex_);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        smoothWidth_ = width_;
        smoothHeight_ = height_;
        // The new store has no defined content, so what was kept can no longer be put back.
        layerValid_ = false;
    }
    gl::BindTexture(GL_TEXTURE_2D, smoothTex_);
}

// True when the layer stands ready at this size; another size throws the old one away and makes a
// new one. A driver's refusal is remembered, so it is asked and the warning logged only once, and
// window frames then go straight to the window.
bool Renderer::EnsureLayer(int width, int height) {
    if (layer_.failed) return false;
    if (layer_.fbo && layer_.width == width && layer_.height == height) return true;
    DeleteLayer();
    auto make = [&](unsigned& tex, GLenum internal, GLenum format, GLenum type) {
        gl::GenTextures(1, &tex);
        gl::BindTexture(GL_TEXTURE_2D, tex);
        gl::TexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(internal), width, height, 0, format, type, nullptr);
        // The edge pass filters the colour between texels.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    };
    make(layer_.color, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
    // Depth and stencil share one texture; the stencil is there for the outlines, which mark their
    // mesh's pixels in it.
    make(layer_.depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
    gl::GenFramebuffers(1, &layer_.fbo);
    gl::BindFramebuffer(GL_FRAMEBUFFER, layer_.fbo);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer_.color, 0);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, layer_.depth, 0);
    const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!ok) {
        Log::Warning("[Renderer] the driver refused the window's drawing layer; window frames are drawn without edge smoothing");
        DeleteLayer();
        layer_.failed = true;
        return false;
    }
    layer_.width = width;
    layer_.height = height;
    return true;
}

void Renderer::DeleteLayer() {
    if (layer_.fbo) gl::DeleteFramebuffers(1, &layer_.fbo);
    for (unsigned* tex : {&layer_.color, &layer_.depth})
        if (*tex) gl::DeleteTextures(1, tex);
    // Carried over the reset below, or a refused layer would be tried again in the next frame.
    const bool failed = layer_.failed;
    layer_ = {};
    layer_.failed = failed;
}

// From here on the rest of the frame, such as its 2D, is drawn straight on the window.
void Renderer::ToWindow() {
    inLayer_ = false;
    framebuffer_ = 0;
    BindTarget(0);
    gl::Viewport(0, 0, width_, height_);
}

// Puts the layer's colour on the window, with the edge pass inside `area` and plain copies
// elsewhere. The window is bound first, because a texture must not be sampled while it is being
// drawn into. While a part is being redrawn, the kept copy goes down first and the layer only
// covers patchInner_.
void Renderer::LeaveLayer(ScreenRect area) {
    ToWindow();
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    // A layer drawn in part: the kept window goes back, and only around that part is the layer
    // put on it.
    const PixelRect* only = patching_ ? &patchInner_ : nullptr;
    if (only) {
        PutLayerBack();
        // Set after PutLayerBack(), which switches the scissor test off for its own draw and ends
        // by applying the clip.
        gl::Enable(GL_SCISSOR_TEST);
        gl::Scissor(only->x0, only->y0, only->Width(), only->Height());
    } else {
        gl::Disable(GL_SCISSOR_TEST);
    }
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, layer_.color);
    gl::BindVertexArray(quadVao_);
    const Vector2 viewport{static_cast<float>(width_), static_cast<float>(height_)};
    auto draw = [&](Shader& s, float x0, float y0, float x1, float y1) {
        if (x1 <= x0 || y1 <= y0) return;
        s.Set("uRect", Color{x0, y0, x1 - x0, y1 - y0});
        gl::DrawArrays(GL_TRIANGLES, 0, 6);
    };
    const float w = viewport.x, h = viewport.y;
    // The smoothed rectangle in whole pixels, one beyond the 3D, so the copies around it meet it
    // exactly.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // An area from x 10.4 with width 20 ends at 30.4; one pixel wider and rounded outwards it runs
    // from 9 to 32. The empty area passed by EndFrame() and ReadPixels() leaves all four at 0 and
    // skips the edge pass.
    if (area.width > 0 && area.height > 0) {
        x0 = std::max(0.0f, std::floor(area.x - 1));
        y0 = std::max(0.0f, std::floor(area.y - 1));
        x1 = std::min(w, std::ceil(area.x + area.width + 1));
        y1 = std::min(h, std::ceil(area.y + area.height + 1));
    }
    const bool smooth = x1 > x0 && y1 > y0;
    copy_->Use();
    copy_->Set("uViewport", viewport);
    copy_->Set("uTex", 0);
    // Without a clip four strips go around the smoothed rectangle, so each pixel is drawn once.
    // With one, the edge pass is cut to the clip, and the whole layer is copied first so that the
    // rest of the rectangle is not left empty.
    if (!smooth || !clips_.empty()) {
        draw(*copy_, 0, 0, w, h);
    } else {
        draw(*copy_, 0, 0, w, y0);
        draw(*copy_, 0, y1, w, h);
        draw(*copy_, 0, y0, x0, y1);
        draw(*copy_, x1, y0, w, y1);
    }
    if (smooth) {
        // While patching, the smoothed pixels are held to patchInner_ on the window, which is
        // wider than the patch_ drawn in the layer because smoothing also changes pixels beside a
        // changed one.
        ApplyClip(only);
        smooth_->Use();
        smooth_->Set("uViewport", viewport);
        smooth_->Set("uTexel", Vector2{1.0f / width_, 1.0f / height_});
        smooth_->Set("uTex", 0);
        draw(*smooth_, x0, y0, x1, y1);
    }
    ApplyClip();
}

// Adds the bounding sphere of each caster, whose size stays the same however the mesh is turned.
// Returns false when nothing casts a shadow; lo is then still above hi and must not be used.
bool Renderer::CasterBox(Vector3& lo, Vector3& hi) const {
    // The light's box goes around every shadow caster.
    lo = {1e30f, 1e30f, 1e30f};
    hi = {-1e30f, -1e30f, -1e30f};
    bool any = false;
    for (const auto& d : meshes_) {
        if (!d.castShadow) continue;
        const Vector3 c = d.model.MultiplyPoint(d.mesh->Center());
        const float s = std::max({d.model.MultiplyVector({1, 0, 0}).Magnitude(), d.model.MultiplyVector({0, 1, 0}).Magnitude(),
                                  d.model.MultiplyVector({0, 0, 1}).Magnitude()});
        const float r = d.mesh->Radius() * s;
        lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
        hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
        any = true;
    }
    return any;
}

void Renderer::PickCasters() {
    // One entry for each mesh in meshes_, at the same index; those that cast no shadow keep null.
    casterOf_.assign(meshes_.size(), nullptr);
    Vector3 lo, hi;
    if (!CasterBox(lo, hi)) return;
    // The map spans the box's diameter; a copy may move the surface by a fraction of a texel.
    const float texel = 2 * std::max(0.01f, (hi - lo).Magnitude() * 0.5f) / static_cast<float>(shadowSize_);
    for (size_t i = 0; i < meshes_.size(); ++i) {
        const MeshDraw& d = meshes_[i];
        // The allowed error is a length in the world, while Caster() expects the mesh's own units,
        // so it is divided by the model's scale: a mesh drawn at twice its size is allowed half
        // the error. The floor avoids a division by 0.
        if (d.castShadow) casterOf_[i] = &d.mesh->Caster(CASTER_TEXELS * texel / std::max(MaxScale(d.model), 1e-6f));
    }
}

// Decides what the shadow map needs and draws nothing. plan.any says there is a map to read,
// plan.draw that it has to be rendered, and plan.part that plan.texels is enough of it. The key is
// the light's direction and the map size, followed by one record for each caster of its serial and
// model matrix.
void Renderer::PlanShadowMap() {
    ShadowPlan& plan = shadowPlan_;
    plan = {};
    planKey_.clear();
    planRects_.clear();
    casterSlot_.assign(meshes_.size(), -1);
    PickCasters();
    if (!light_.shadows || shadowFbo_ == 0) return;
    Vector3 lo, hi;
    plan.any = CasterBox(lo, hi);
    if (!plan.any) return;

    const Vector3 dir = light_.direction.Normalized();
    const Vector3 centre = (lo + hi) * 0.5f;
    const float radius = std::max(0.01f, (hi - lo).Magnitude() * 0.5f);
    // LookRotation() needs an up direction that is not parallel to the light. A light within about
    // 8 degrees of straight up or down takes +z instead.
    const Quaternion rot = Matrix4::LookRotation(dir, std::fabs(dir.y) > 0.99f ? Vector3{0, 0, 1} : Vector3::up());
    // The eye stands two radii in front of the centre, so the casters' sphere lies between 1 and 3
    // radii from it. Depth runs from 0.5 to 3.5 radii, which leaves half a radius at both ends.
    const Matrix4 view = Matrix4::View(centre - dir * (radius * 2), rot);
    const Matrix4 proj = Matrix4::Orthographic(radius, 1.0f, radius * 0.5f, radius * 3.5f);
    plan.viewProj = proj * view;

    // A pile at rest casts the same shadow frame after frame: keep the map while nothing moved.
    planKey_.reserve(SHADOW_HEAD + meshes_.size() * CASTER);
    planKey_.insert(planKey_.end(), {dir.x, dir.y, dir.z, static_cast<float>(shadowSize_)});
    const Matrix4& m = plan.viewProj;
    // The length of the matrix's x row tells how far one world unit reaches in the map's -1..1
    // range, here 1 / radius. A sphere of world radius r therefore spans r * spanX to each side of
    // its centre.
    const float spanX = std::sqrt(m.At(0, 0) * m.At(0, 0) + m.At(0, 1) * m.At(0, 1) + m.At(0, 2) * m.At(0, 2));
    const float spanY = std::sqrt(m.At(1, 0) * m.At(1, 0) + m.At(1, 1) * m.At(1, 1) + m.At(1, 2) * m.At(1, 2));
    for (size_t i = 0; i < meshes_.size(); ++i) {
        const MeshDraw& d = meshes_[i];
        if (!d.castShadow) continue;
        // The caster's place in planRects_ and among the key's records, which leave out meshes
        // without a shadow; those keep -1.
        casterSlot_[i] = static_cast<int>(planRects_.size());
        const uint64_t serial = casterOf_[i]->Serial();
        float id[2];
        // The serial's 64 bits are copied unchanged into two floats. Keys are compared byte by
        // byte, so it does not matter which numbers these bits would be.
        std::memcpy(id, &serial, sizeof(id));
        planKey_.insert(planKey_.end(), std::begin(id), std::end(id));
        planKey_.insert(planKey_.end(), std::begin(d.model.m), std::end(d.model.m));
        // Where in the map (-1..1) the bounding sphere of what it draws there falls: the light's
        // view is orthographic.
        const GpuMesh& drawn = *casterOf_[i];
        const Vector3 c = d.model.MultiplyPoint(drawn.Center());
        const float r = drawn.Radius() * MaxScale(d.model);
        const Vector3 p = m.MultiplyPoint(c);
        planRects_.push_back({p.x - r * spanX, p.y - r * spanY, 2 * r * spanX, 2 * r * spanY});
    }
    // Nothing that shapes the map has changed: it stays as it is, together with the matrix it was
    // drawn with, and plan.draw stays false.
    if (SameKey(planKey_, shadowKey_)) {
        plan.viewProj = shadowViewProj_;
        return;
    }
    plan.draw = true;
    // The same fit and light, and some casters moved, came or went: only the texels they covered
    // before or cover now can change.
    if (shadowKey_.size() < SHADOW_HEAD || std::memcmp(shadowKey_.data(), planKey_.data(), SHADOW_HEAD * sizeof(float)) != 0 ||
        std::memcmp(shadowViewProj_.m, plan.viewProj.m, sizeof(plan.viewProj.m)) != 0)
        return;
    ChangedRecords({planKey_.data() + SHADOW_HEAD, planRects_.size()}, {shadowKey_.data() + SHADOW_HEAD, shadowRects_.size()}, CASTER,
                   onlyNow_, onlyWas_);
    Extent e;
    auto add = [&](const ScreenRect& r) { e.Add(r.x, r.y, r.x + r.width, r.y + r.height); };
    // A caster that moved adds two places, the one it falls on now and the one its old shadow has
    // to vanish from.
    for (size_t i : onlyNow_) add(planRects_[i]);
    for (size_t i : onlyWas_) add(shadowRects_[i]);
    // Without an area the redraw cannot be limited. plan.part stays false while plan.draw is set,
    // so the whole map is rendered.
    if (e.Empty()) return;
    // Whole texels, one more each way for rounding.
    const float size = static_cast<float>(shadowSize_);
    // In a map of 1024 texels, a change from -0.5 to 0.5 covers texels 256 to 768. With the
    // margins it becomes 255 to 770, where the end is not included.
    auto texel = [&](float v, float grow) { return std::clamp(static_cast<int>(std::floor((v * 0.5f + 0.5f) * size + grow)), 0, shadowSize_); };
    plan.texels = {texel(e.x0, -1), texel(e.y0, -1), texel(e.x1, 2), texel(e.y1, 2)};
    if (plan.texels.Width() <= 0 || plan.texels.Height() <= 0) return;
    plan.part = true;
    plan.changed = e;
}

// Renders casterBatches_ into the map, or into plan.texels of it. UploadInstances() must have run,
// and afterwards the frame's own target and viewport are set again.
void Renderer::RenderShadowMap() {
    const ShadowPlan& plan = shadowPlan_;
    if (!plan.draw) return;
    gl::BindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    gl::Viewport(0, 0, shadowSize_, shadowSize_);
    if (plan.part) {
        // The clear obeys the scissor rectangle just as the draws do, so the texels outside it
        // keep their depths from the last time.
        gl::Enable(GL_SCISSOR_TEST);
        gl::Scissor(plan.texels.x0, plan.texels.y0, plan.texels.Width(), plan.texels.Height());
    } else {
        gl::Disable(GL_SCISSOR_TEST);
    }
    // The clear writes depth only while this mask is open.
    gl::DepthMask(GL_TRUE);
    gl::Clear(GL_DEPTH_BUFFER_BIT);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LESS);
    // Only faces turned to the light can be nearest to it on a closed solid.
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);
    gl::Enable(GL_POLYGON_OFFSET_FILL);
    // Stores depths a little farther from the light, and more so on steep faces, so that a lit
    // surface does not shade itself. The 0.002 in the lit shader works in the same direction.
    gl::PolygonOffset(2.0f, 4.0f);
    depth_->Use();
    depth_->Set("uViewProj", plan.viewProj);
    // DrawBatch() adds all passes into one sum; the difference across this pass is the shadow's
    // share.
    const long before = stats_.triangles;
    DrawBatchesInParts(casterBatches_, SHADOW_PARTS);
    stats_.shadowTriangles += stats_.triangles - before;
    // The software driver frees a drawn batch's memory only when it takes the same slot for the
    // next one, and takes the first finished slot: waiting here lets the frame's lit pass reuse
    // the shadow pass's memory instead of holding both. The lit pass samples the map, so it would
    // wait for it anyway.
    gl::Finish();
    // The last frame is rasterised by now, and its swap need not wait for this frame's lit pass.
    PresentNow();
    gl::Disable(GL_POLYGON_OFFSET_FILL);
    gl::Disable(GL_SCISSOR_TEST);
    BindTarget(framebuffer_);
    gl::Viewport(0, 0, width_, height_);
    ++stats_.shadowMaps;
    stats_.shadowMapsInPart += plan.part ? 1 : 0;
    // Stored only after the map was drawn, so the next plan is compared with what the map really
    // holds.
    shadowKey_ = planKey_;
    shadowRects_ = planRects_;
    shadowViewProj_ = plan.viewProj;
}

// Draws the meshes and outlines collected so far and empties both lists. PlanShadowMap() has to
// come before LayerKey(), which takes the light's matrix and the caster records from the plan.
// Then the kept layer is tried, whole or in part. What still has to be drawn goes into one
// instance buffer, followed by the shadow map, the opaque meshes, the see-through ones and the
// outlines; last, the layer goes to the window and may be kept.
void Renderer::Flush3D() {
    if (meshes_.empty() && outlines_.empty()) return;
    // The opacity in force at the flush counts for all waiting meshes, not the one in force when
    // each was added.
    const float opacity = opacity_.back();
    const Matrix4 viewProj = projection_ * view_;

    // Sort into runs of one mesh. Opaque runs go nearest first, each run near to far, so the depth
    // test spares most hidden pixels their shading; see-through meshes go far to near, in runs of
    // neighbours that share a mesh.
    struct Entry {
        const MeshDraw* draw;
        float depth;
    };
    std::vector<Entry> opaque, clear, casters;
    opaque.reserve(meshes_.size());
    // The world box around everything drawn, for the edge pass.
    Vector3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    auto grow = [&](const GpuMesh& mesh, const Matrix4& model) {
        const Vector3 c = model.MultiplyPoint(mesh.Center());
        const float r = mesh.Radius() * std::max({model.MultiplyVector({1, 0, 0}).Magnitude(), model.MultiplyVector({0, 1, 0}).Magnitude(),
                                                  model.MultiplyVector({0, 0, 1}).Magnitude()});
        lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
        hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
    };
    // Meshes wholly outside the view add no pixel; they still cast their shadows, and still
    // count to the edge pass's area, so leaving them out changes nothing drawn.
    const Frustum frustum(viewProj);
    visible_.clear();
    for (const auto& o : outlines_) grow(*o.mesh, o.model);
    for (const auto& d : meshes_) {
        grow(*d.mesh, d.model);
        // Distance of the mesh's centre along the view direction; it grows away from the camera.
        const float depth = view_.MultiplyPoint(d.model.MultiplyPoint(d.mesh->Center())).z;
        visible_.push_back(frustum.MayShow(d.model.MultiplyPoint(d.mesh->Center()), d.mesh->Radius() * MaxScale(d.model)) ? 1 : 0);
        (d.tint.a * opacity < 0.999f ? clear : opaque).push_back({&d, depth});
        if (d.castShadow) casters.push_back({&d, depth});
    }
    const ScreenRect area = ScreenArea(viewProj, lo, hi);
    PlanShadowMap();

    const bool window = inLayer_ || framebuffer_ == 0;
    // Only the first 3D pass of a window frame can be kept, and only before any 2D. The window
    // then holds nothing beyond the clear colour and this pass, which is what the key describes.
    const bool keepable = window && !windowMultisampled_ && !drawn2D_ && !flushed3D_;
    flushed3D_ = true;
    patching_ = false;
    // The frame before kept or patched its layer: this one, drawn whole, is copied so a small
    // change that follows can be drawn in part.
    const bool afterStill = lastStill_;
    if (window) lastStill_ = false;
    if (keepable) {
        LayerKey(layerKey_, area, viewProj);
        if (layerValid_ && SameKey(layerKey_, keptLayerKey_) && smoothWidth_ == width_ && smoothHeight_ == height_) {
            // The copy is of the finished window: nothing of this frame's layer is needed. It goes
            // over the cleared window, so the frame's depth is cleared too.
            if (inLayer_) ToWindow();
            ClearIfPending();
            if (PutLayerBack()) {
                std::swap(lastLayerKey_, layerKey_);
                stats_.layerKept = true;
                lastStill_ = true;
                // The plan may have asked for a new shadow map, which is not drawn on this path.
                // shadowKey_ still describes the map as it is, so a later frame plans it anew.
                meshes_.clear();
                outlines_.clear();
                return;
            }
        }
        // Only some meshes changed, over a small part of the window, and the layer still holds
        // the kept frame: just that part of it is drawn again (`patch_`). On the window the edge
        // pass's result may change a few pixels further (`patchInner_`); the rest goes back from
        // the copy.
        ScreenRect changed;
        if (inLayer_ && layerHoldsKept_ && smoothWidth_ == width_ && smoothHeight_ == height_ && ChangedArea(changed, viewProj)) {
            patch_ = Pixels(changed, 0, width_, height_);
            patchInner_ = Pixels(changed, EDGE_REACH, width_, height_);
            patching_ = true;
            // The layer must keep its pixels around the patch, so the whole clear is dropped and
            // ClearAll() works inside the scissor rectangle. layerHoldsKept_ also stays true this
            // way, as ClearIfPending() has nothing left to do.
            pendingClear_.reset();
            gl::Enable(GL_SCISSOR_TEST);
            gl::Scissor(patch_.x0, patch_.y0, patch_.Width(), patch_.Height());
            ClearAll(clear_);
            // What cannot reach that part is left out.
            for (size_t i = 0; i < meshes_.size(); ++i)
                if (visible_[i] && !Overlaps(meshRects_[i], patch_)) visible_[i] = 0;
            stats_.layerPatched = true;
            lastStill_ = true;
        }
    } else if (window) {
        // Whatever this frame drew first, the next one may not copy it as its own.
        lastLayerKey_.clear();
    }
    // The shadow pass draws each mesh's caster copy: the copies of one look share a run.
    auto shown = [](const MeshDraw& d) { return d.mesh; };
    // The entries point into meshes_, so the index is the distance from its start. meshes_ must
    // not grow while the lists are in use.
    auto cast = [&](const MeshDraw& d) { return casterOf_[static_cast<size_t>(&d - meshes_.data())]; };
    // Sorts by the nearest depth of each mesh, then by the entry's own depth. Mesh A at 1 and 9
    // with mesh B at 4 gives A, A, B: two batches where plain depth order would need three. Two
    // meshes with the same nearest depth are told apart by address, or their entries would mix and
    // break the runs.
    auto byMesh = [](std::vector<Entry>& list, auto meshOf) {
        std::unordered_map<const GpuMesh*, float> nearest;
        for (const Entry& e : list) {
            auto [it, fresh] = nearest.try_emplace(meshOf(*e.draw), e.depth);
            if (!fresh) it->second = std::min(it->second, e.depth);
        }
        std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
            const GpuMesh *ma = meshOf(*a.draw), *mb = meshOf(*b.draw);
            if (ma != mb) {
                const float na = nearest[ma], nb = nearest[mb];
                return na != nb ? na < nb : std::less<const GpuMesh*>()(ma, mb);
            }
            return a.depth < b.depth;
        });
    };
    byMesh(opaque, shown);
    if (!shadowPlan_.draw) {
        casters.clear();
    } else if (shadowPlan_.part) {
        // Casters wholly outside the texels drawn again add nothing to them (with room: the
        // texels reach two beyond the changed part).
        const Extent& e = shadowPlan_.changed;
        // The map is 2 units wide, so 8 / shadowSize_ is four texels, more than the two by which
        // the redrawn texels reach beyond the change.
        const float margin = 8.0f / static_cast<float>(shadowSize_);
        auto away = [&](const Entry& c) {
            const int k = casterSlot_[static_cast<size_t>(c.draw - meshes_.data())];
            if (k < 0) return false;
            const ScreenRect& r = planRects_[static_cast<size_t>(k)];
            return r.x > e.x1 + margin || r.x + r.width < e.x0 - margin || r.y > e.y1 + margin || r.y + r.height < e.y0 - margin;
        };
        casters.erase(std::remove_if(casters.begin(), casters.end(), away), casters.end());
    }
    byMesh(casters, cast);
    // Blending mixes a colour with what is already there, so the farther mesh has to be drawn
    // before the nearer one.
    std::stable_sort(clear.begin(), clear.end(), [](const Entry& a, const Entry& b) { return a.depth > b.depth; });
    // After sorting, so the draws that remain keep the order they had among all.
    auto hidden = [&](const Entry& e) { return !visible_[static_cast<size_t>(e.draw - meshes_.data())]; };
    opaque.erase(std::remove_if(opaque.begin(), opaque.end(), hidden), opaque.end());
    clear.erase(std::remove_if(clear.begin(), clear.end(), hidden), clear.end());

    instances_.clear();
    // Goes through a sorted list and opens a new batch whenever the mesh changes. As the instances
    // are added in the same order, a batch is just a first index and a count: A, A, B added after
    // five instances give A from 5 with 2 and B from 7 with 1.
    auto fill = [&](const std::vector<Entry>& list, std::vector<Batch>& batches, float alphaScale, auto meshOf) {
        batches.clear();
        for (const Entry& e : list) {
            const MeshDraw& d = *e.draw;
            const GpuMesh* mesh = meshOf(d);
            if (batches.empty() || batches.back().mesh != mesh) batches.push_back({mesh, instances_.size(), 0});
            ++batches.back().count;
            instances_.push_back(MakeInstance(d.model, Color{d.tint.r, d.tint.g, d.tint.b, d.tint.a * alphaScale}));
        }
    };
    fill(casters, casterBatches_, 1.0f, cast);
    fill(opaque, opaqueBatches_, 1.0f, shown);
    // Only the see-through meshes take the opacity into their alpha. For the opaque list the
    // product is as good as 1, and its shader writes an alpha of 1 anyway.
    fill(clear, clearBatches_, opacity, shown);
    // Outlines get one instance each, in their own order, so outline i is found at firstOutline +
    // i even when others are skipped.
    const size_t firstOutline = instances_.size();
    for (const auto& o : outlines_) instances_.push_back(MakeInstance(o.model, o.color));
    UploadInstances();

    const bool haveShadow = shadowPlan_.any;
    const Matrix4 lightViewProj = haveShadow ? shadowPlan_.viewProj : Matrix4{};
    // Binds another framebuffer and changes the scissor, culling and depth state, so the target's
    // clear and the state for the lit passes come after it.
    RenderShadowMap();
    ClearIfPending();
    ApplyClip();
    gl::Disable(GL_BLEND);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthFunc(GL_LEQUAL);
    gl::DepthMask(GL_TRUE);
    gl::Enable(GL_CULL_FACE);
    gl::CullFace(GL_BACK);
    gl::FrontFace(GL_CW);  // outward faces wind clockwise on screen with this camera convention
    auto useLit = [&](Shader& lit) {
        lit.Use();
        lit.Set("uViewProj", viewProj);
        lit.Set("uLightViewProj", lightViewProj);
        lit.Set("uToLight", -light_.direction.Normalized());
        lit.Set("uLightColor", Color{light_.color.r * light_.intensity, light_.color.g * light_.intensity, light_.color.b * light_.intensity, 1});
        lit.Set("uSky", light_.sky);
        lit.Set("uGround", light_.ground);
        lit.Set("uCameraPos", cameraPos_);
        lit.Set("uShadows", haveShadow ? 1 : 0);
        lit.Set("uShadowTexel", 1.0f / shadowSize_);
        lit.Set("uShadowMap", 1);
    };
    // The shadow map lives on texture unit 1. Unit 0 is made active again, as the other passes
    // bind their textures there.
    gl::ActiveTexture(GL_TEXTURE1);
    gl::BindTexture(GL_TEXTURE_2D, shadowTex_);
    gl::ActiveTexture(GL_TEXTURE0);
    if (!opaqueBatches_.empty()) {
        useLit(*litOpaque_);
        DrawBatchesInParts(opaqueBatches_, LIT_PARTS);
    }
    if (!clearBatches_.empty()) {
        useLit(*lit_);
        gl::Enable(GL_BLEND);
        // The colour is weighted by alpha, while alpha itself adds up as coverage. Drawn over a
        // transparent background, as RenderPicture() does, the result keeps an alpha that fits the
        // mesh.
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // See-through meshes are tested against the opaque depth but do not write their own, so
        // they cannot hide each other or the ones drawn after them.
        gl::DepthMask(GL_FALSE);
        for (const Batch& b : clearBatches_) DrawBatch(b);
        gl::DepthMask(GL_TRUE);
        gl::Disable(GL_BLEND);
    }

    // Outlines: mark the mesh's own pixels in the stencil, then draw the widened mesh around them.
    if (!outlines_.empty()) {
        gl::Enable(GL_STENCIL_TEST);
        // Without the depth test an outline shows in full, also where something stands in front of
        // its mesh.
        gl::Disable(GL_DEPTH_TEST);
        gl::Disable(GL_CULL_FACE);
        gl::Enable(GL_BLEND);
        gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (size_t i = 0; i < outlines_.size(); ++i) {
            const auto& o = outlines_[i];
            // layerRects_ lists the shown meshes first and the outlines last, so the outline's
            // rectangle is counted from the end: of five rectangles with two outlines, i = 0 is at
            // 3.
            if (patching_ && !Overlaps(layerRects_[layerRects_.size() - outlines_.size() + i], patch_)) continue;
            const Batch b{o.mesh, firstOutline + i, 1};
            gl::StencilMask(0xFF);
            // Cleared for each outline, so that the mark of one mesh does not cut into the rim of
            // the next.
            gl::Clear(GL_STENCIL_BUFFER_BIT);
            gl::StencilFunc(GL_ALWAYS, 1, 0xFF);
            gl::StencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
            gl::ColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            depth_->Use();
            depth_->Set("uViewProj", viewProj);
            DrawBatch(b);
            gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            // The widened mesh covers the mesh as well; the test leaves only the ring around the
            // marked pixels. A stencil mask of 0 keeps this draw from changing the marks while it
            // runs.
            gl::StencilFunc(GL_NOTEQUAL, 1, 0xFF);
            gl::StencilMask(0x00);
            outline_->Use();
            outline_->Set("uViewProj", viewProj);
            outline_->Set("uViewport", Vector2{static_cast<float>(width_), static_cast<float>(height_)});
            outline_->Set("uWidth", o.width);
            outline_->Set("uColor", Color{o.color.r, o.color.g, o.color.b, o.color.a * opacity});
            DrawBatch(b);
        }
        // Opened again, because a later stencil clear obeys this mask.
        gl::StencilMask(0xFF);
        gl::Disable(GL_STENCIL_TEST);
        gl::Disable(GL_BLEND);
    }
    // LeaveLayer() resets inLayer_, but layerHoldsKept_ below has to know that this frame was
    // drawn in the layer.
    const bool intoLayer = inLayer_;
    if (inLayer_) LeaveLayer(area);
    if (patching_) {
        // The window now shows this frame's layer: the copy takes in the part put on it.
        BindWindowCopy();
        gl::ReadBuffer(GL_BACK);
        gl::CopyTexSubImage2D(GL_TEXTURE_2D, 0, patchInner_.x0, patchInner_.y0, patchInner_.x0, patchInner_.y0, patchInner_.Width(),
                              patchInner_.Height());
        KeepLayer();
        patching_ = false;
        // With patching_ off, the scissor rectangle goes back from the patch to the clip alone,
        // for the 2D that follows.
        ApplyClip();
    } else if (keepable && (afterStill || SameKey(layerKey_, lastLayerKey_) || SameRest())) {
        // Also when two frames in a row were drawn from the same inputs, or from the same camera,
        // light and shadow fit, so that the next may be drawn in part: a scene moving all over
        // pays for no copy, one coming to rest draws its 3D layer twice.
        CopyLayer();
        KeepLayer();
        // The layer itself still holds the frame without smoothing, which is what a later patch is
        // drawn into. ClearIfPending() takes this back once the layer is cleared.
        layerHoldsKept_ = intoLayer;
    }
    // Swapped instead of copied, so both vectors keep their storage from frame to frame.
    if (keepable) std::swap(lastLayerKey_, layerKey_);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_DEPTH_TEST);
    gl::BindVertexArray(0);
    meshes_.clear();
    outlines_.clear();
}

// Writes what decides the pixels of the 3D pass into one row of floats: size, opacity, clip,
// colours, camera, light and shadow fit first, then counts, casters, meshes and outlines. Equal
// keys are taken as equal pictures, so any new input to the drawing has to be added here as well.
// The rectangles each record may touch are gathered on the way. It needs visible_ and the shadow
// plan to be filled in.
void Renderer::LayerKey(std::vector<float>& key, const ScreenRect& area, const Matrix4& viewProj) {
    key.clear();
    key.reserve(80 + (meshes_.size() + outlines_.size()) * (RECORD + 18));
    auto add = [&](std::initializer_list<float> v) { key.insert(key.end(), v); };
    auto addColor = [&](Color c) { add({c.r, c.g, c.b, c.a}); };
    auto addMatrix = [&](const Matrix4& m) { key.insert(key.end(), std::begin(m.m), std::end(m.m)); };
    auto addSerial = [&](const GpuMesh& mesh) {
        const uint64_t serial = mesh.Serial();
        float id[2];
        std::memcpy(id, &serial, sizeof(id));
        add({id[0], id[1]});
    };
    add({static_cast<float>(width_), static_cast<float>(height_), opacity_.back(), static_cast<float>(clips_.size())});
    if (!clips_.empty()) add({clips_.back().x, clips_.back().y, clips_.back().width, clips_.back().height});
    addColor(clear_);
    addMatrix(view_);
    addMatrix(projection_);
    add({cameraPos_.x, cameraPos_.y, cameraPos_.z});
    add({light_.direction.x, light_.direction.y, light_.direction.z, light_.intensity, light_.shadows ? 1.0f : 0.0f,
         static_cast<float>(shadowSize_)});
    addColor(light_.color);
    addColor(light_.sky);
    addColor(light_.ground);
    add({area.x, area.y, area.width, area.height});
    // The shadow map the lit pass reads: its fit, then (after the counts) what casts into it.
    const bool shadowed = shadowPlan_.any;
    add({shadowed ? 1.0f : 0.0f});
    addMatrix(shadowed ? shadowPlan_.viewProj : Matrix4{});
    // What lies before this point has to be equal for a frame to be patched; only the records
    // after it may differ.
    layerRest_ = key.size();
    // The counts come first, so no two lists read the same; then one record of CASTER floats per
    // caster, and of RECORD floats per mesh shown and per outline.
    size_t shown = 0;
    // Only meshes inside the view are counted and recorded. One outside can still change the
    // picture through its shadow, which the caster records cover.
    for (size_t i = 0; i < meshes_.size(); ++i) shown += visible_[i] ? 1 : 0;
    const size_t casting = shadowed ? planRects_.size() : 0;
    add({static_cast<float>(shown), static_cast<float>(casting), static_cast<float>(outlines_.size())});
    // The caster records are taken from the shadow plan without their head; the map size and the
    // light's direction are already in the first part.
    if (shadowed) key.insert(key.end(), planKey_.begin() + SHADOW_HEAD, planKey_.end());
    // The pixels each record may touch, to find where two frames differ.
    auto around = [&](const GpuMesh& mesh, const Matrix4& model, float grow) {
        const Vector3 c = model.MultiplyPoint(mesh.Center());
        const float r = mesh.Radius() * MaxScale(model);
        const ScreenRect s = ScreenArea(viewProj, c - Vector3{r, r, r}, c + Vector3{r, r, r});
        return ScreenRect{s.x - grow, s.y - grow, s.width + 2 * grow, s.height + 2 * grow};
    };
    layerRects_.clear();
    meshRects_.assign(meshes_.size(), ScreenRect{});
    for (size_t i = 0; i < meshes_.size(); ++i) {
        const MeshDraw& d = meshes_[i];
        if (!visible_[i]) continue;
        addSerial(*d.mesh);
        addMatrix(d.model);
        addColor(d.tint);
        // A mesh has no outline width. The 0 fills its place, so that records of meshes and
        // outlines have the same length and can be compared in one list.
        add({0.0f});
        meshRects_[i] = around(*d.mesh, d.model, 1);
        layerRects_.push_back(meshRects_[i]);
    }
    for (const auto& o : outlines_) {
        addSerial(*o.mesh);
        addMatrix(o.model);
        addColor(o.color);
        add({o.width});
        // The rim lies outside the mesh, so the rectangle grows by the rim's width and two pixels
        // more.
        layerRects_.push_back(around(*o.mesh, o.model, o.width + 2));
    }
}

// True when this frame differs from the kept one in its records alone and the pixels they can
// touch are few enough; `changed` is then the box around them. Camera, light, clip, 3D area and
// shadow fit lie in the first part of the key and have to match bit for bit. A false only means
// that the frame is drawn whole.
bool Renderer::ChangedArea(ScreenRect& changed, const Matrix4& viewProj) {
    if (!layerValid_ || layerRest_ != keptRest_ || layerKey_.size() < layerRest_ + 3 || keptLayerKey_.size() < layerRest_ + 3)
        return false;
    if (std::memcmp(layerKey_.data(), keptLayerKey_.data(), layerRest_ * sizeof(float)) != 0) return false;
    // The lists after the counts, read back and checked against the rectangles beside them.
    struct Lists {
        const float* casters;
        size_t casting;
        const float* records;
        size_t count;
    };
    auto lists = [&](const std::vector<float>& key, size_t castRects, size_t recordRects, Lists& l) {
        // The three counts as LayerKey() wrote them: n[0] meshes shown, n[1] casters, n[2]
        // outlines.
        const float* n = key.data() + layerRest_;
        l.casting = static_cast<size_t>(n[1]);
        l.count = static_cast<size_t>(n[0]) + static_cast<size_t>(n[2]);
        l.casters = n + 3;
        l.records = l.casters + l.casting * CASTER;
        return l.casting == castRects && l.count == recordRects && key.size() == layerRest_ + 3 + l.casting * CASTER + l.count * RECORD;
    };
    Lists now{}, was{};
    const size_t casting = shadowPlan_.any ? planRects_.size() : 0;
    // The index of a record is also the index of its rectangle, so lists whose lengths do not
    // agree with their rectangles cannot be used.
    if (!lists(layerKey_, casting, layerRects_.size(), now) || !lists(keptLayerKey_, keptCasterRects_.size(), keptRects_.size(), was))
        return false;
    Extent e;
    auto add = [](Extent& to, const ScreenRect& r) { to.Add(r.x, r.y, r.x + r.width, r.y + r.height); };
    ChangedRecords({now.records, now.count}, {was.records, was.count}, RECORD, onlyNow_, onlyWas_);
    for (size_t i : onlyNow_) add(e, layerRects_[i]);
    // The old places count as well: what a mesh has left must be drawn again with whatever is
    // behind it.
    for (size_t i : onlyWas_) add(e, keptRects_[i]);
    // Casters that moved changed the map where they fell: every pixel whose shadow lookup reaches
    // that part may change.
    ChangedRecords({now.casters, now.casting}, {was.casters, was.casting}, CASTER, onlyNow_, onlyWas_);
    changedLight_.clear();
    for (size_t i : onlyNow_) changedLight_.push_back(planRects_[i]);
    for (size_t i : onlyWas_) changedLight_.push_back(keptCasterRects_[i]);
    if (!changedLight_.empty()) {
        const Extent receivers = ShadowReceivers(changedLight_, viewProj);
        e.Add(receivers.x0, receivers.y0, receivers.x1, receivers.y1);
    }
    if (e.Empty()) return false;
    changed = {e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0};
    // PATCH_MOST is a share of the window's pixels; a larger change is drawn whole.
    return changed.width * changed.height <= PATCH_MOST * static_cast<float>(width_) * static_cast<float>(height_);
}

// Finds the pixels on which a change in the given parts of the shadow map can show. For each
// visible mesh, its box is taken into the map's space, cut to a changed rectangle, shortened along
// the light to the stretch inside the mesh and projected on the screen. The boxes err on the large
// side: a pixel too many costs time, one too few would leave an old shadow standing.
Extent Renderer::ShadowReceivers(const std::vector<ScreenRect>& changed, const Matrix4& viewProj) const {
    Extent area;
    const Matrix4& m = shadowPlan_.viewProj;
    const Matrix4 back = AffineInverse(m);
    // A lookup's taps blend texels up to 2.25 texels from it.
    const float reach = 4 * 2.0f / static_cast<float>(shadowSize_);
    for (size_t i = 0; i < meshes_.size(); ++i) {
        if (!visible_[i]) continue;
        const MeshDraw& d = meshes_[i];
        const Matrix4 toLight = m * d.model;
        const Vector3 bmin = d.mesh->BoundsMin(), bmax = d.mesh->BoundsMax();
        // The mesh's box in the map's coordinates (-1..1 across the map and along the light).
        float lx0 = 1e30f, ly0 = 1e30f, lz0 = 1e30f, lx1 = -1e30f, ly1 = -1e30f, lz1 = -1e30f;
        for (int c = 0; c < 8; ++c) {
            const Vector3 p = toLight.MultiplyPoint({c & 1 ? bmax.x : bmin.x, c & 2 ? bmax.y : bmin.y, c & 4 ? bmax.z : bmin.z});
            lx0 = std::min(lx0, p.x), lx1 = std::max(lx1, p.x);
            ly0 = std::min(ly0, p.y), ly1 = std::max(ly1, p.y);
            lz0 = std::min(lz0, p.z), lz1 = std::max(lz1, p.z);
        }
        // Beyond the map's far end nothing is shadowed.
        lz1 = std::min(lz1, 1.0f);
        // The mesh lies wholly beyond the map's far end, where the shader reads no shadow.
        if (lz0 > lz1) continue;
        const Matrix4 toMesh = AffineInverse(toLight);
        for (const ScreenRect& r : changed) {
            const float x0 = std::max(lx0, r.x - reach), x1 = std::min(lx1, r.x + r.width + reach);
            const float y0 = std::max(ly0, r.y - reach), y1 = std::min(ly1, r.y + r.height + reach);
            if (x0 > x1 || y0 > y1) continue;
            // Of the column along the light over that part, only the stretch inside the mesh's
            // own box: a wide flat receiver takes the shadow in a patch, not along the column.
            float z0 = lz0, z1 = lz1;
            for (int k = 0; k < 3; ++k) {
                // Tells how much the mesh's own x, y or z changes for one step along the light.
                // Near 0 the column runs alongside these two sides of the box, and they set no
                // limit to it.
                const float dz = toMesh.At(k, 2);
                if (std::fabs(dz) < 1e-6f) continue;
                const float lo = k == 0 ? bmin.x : k == 1 ? bmin.y : bmin.z, hi = k == 0 ? bmax.x : k == 1 ? bmax.y : bmax.z;
                float a = 1e30f, b = -1e30f;
                bool finite = true;
                for (int c = 0; c < 4; ++c) {
                    const float base = toMesh.At(k, 0) * (c & 1 ? x1 : x0) + toMesh.At(k, 1) * (c & 2 ? y1 : y0) + toMesh.At(k, 3);
                    // The depths at which this edge of the column crosses the two sides. With base
                    // 2, dz 4 and sides at 0 and 4 they are -0.5 and 0.5. The widest range over
                    // the four edges is kept, so no part of the column inside the box is lost.
                    const float za = (lo - base) / dz, zb = (hi - base) / dz;
                    finite = finite && std::isfinite(za) && std::isfinite(zb);
                    a = std::min({a, za, zb});
                    b = std::max({b, za, zb});
                }
                // A mesh scaled flat has no inverse to go by: the whole column is kept.
                if (finite) {
                    // Each axis can only shorten the stretch, as a point in the box lies between
                    // all three pairs of sides.
                    z0 = std::max(z0, a);
                    z1 = std::min(z1, b);
                }
            }
            // Nothing of the column is inside the mesh's box, so this change does not reach the
            // mesh.
            if (z0 > z1) continue;
            Vector3 corners[8];
            // `back` leads from the map's space to the world, so the corners are world points for
            // the camera's matrix.
            for (int c = 0; c < 8; ++c) corners[c] = back.MultiplyPoint({c & 1 ? x1 : x0, c & 2 ? y1 : y0, c & 4 ? z1 : z0});
            const Extent seen = ProjectedArea(viewProj, corners, 8, width_, height_);
            const ScreenRect& own = meshRects_[i];
            // One pixel wider for rounding, then cut to the mesh's own rectangle: a shadow cannot
            // show outside the mesh that receives it.
            area.Add(std::max(seen.x0 - 1, own.x), std::max(seen.y0 - 1, own.y), std::min(seen.x1 + 1, own.x + own.width),
                     std::min(seen.y1 + 1, own.y + own.height));
        }
    }
    return area;
}

// Tells whether this frame and the last agree in all but their records. The sizes are checked
// first, because lastLayerKey_ is emptied after a window frame that could not be kept and memcmp
// would read past its end.
bool Renderer::SameRest() const {
    return lastLayerKey_.size() >= layerRest_ && layerKey_.size() >= layerRest_ &&
           std::memcmp(layerKey_.data(), lastLayerKey_.data(), layerRest_ * sizeof(float)) == 0;
}

// Notes which inputs the picture in smoothTex_ was drawn from, with the rectangles ChangedArea()
// will need. Call it once the copy has been brought up to date, or the key would vouch for a
// picture that is not there.
void Renderer::KeepLayer() {
    keptLayerKey_ = layerKey_;
    keptRest_ = layerRest_;
    keptRects_ = layerRects_;
    if (shadowPlan_.any)
        keptCasterRects_ = planRects_;
    else
        keptCasterRects_.clear();
    layerValid_ = true;
}

// Reads from the window, so it comes after LeaveLayer() and before any 2D: the copy then has the
// smoothed edges but none of the interface.
void Renderer::CopyLayer() {
    BindWindowCopy();
    gl::ReadBuffer(GL_BACK);
    // The whole window: outside the 3D area it holds the frame's clear colour.
    gl::CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width_, height_);
}

// Draws the kept copy over the whole window, whatever clip is set, and applies the clip again at
// the end. False means that the copy has another size and nothing was drawn.
bool Renderer::PutLayerBack() {
    if (smoothWidth_ != width_ || smoothHeight_ != height_) return false;
    gl::Disable(GL_SCISSOR_TEST);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Disable(GL_BLEND);
    copy_->Use();
    copy_->Set("uRect", Color{0, 0, static_cast<float>(width_), static_cast<float>(height_)});
    copy_->Set("uViewport", Vector2{static_cast<float>(width_), static_cast<float>(height_)});
    copy_->Set("uTex", 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, smoothTex_);
    gl::BindVertexArray(quadVao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
    gl::BindVertexArray(0);
    ApplyClip();
    return true;
}

// While a part of the layer is being redrawn, a clip is also cut to patch_, so the pixels around
// the patch stay as they were.
void Renderer::ApplyClip() { ApplyClip(patching_ ? &patch_ : nullptr); }

void Renderer::ApplyClip(const PixelRect* within) {
    if (clips_.empty() && !within) {
        gl::Disable(GL_SCISSOR_TEST);
        return;
    }
    PixelRect r{0, 0, width_, height_};
    if (!clips_.empty()) {
        const ScreenRect& c = clips_.back();
        // Clips and glScissor both count from the lower left corner, so y needs no flip.
        const int x = static_cast<int>(std::floor(c.x)), y = static_cast<int>(std::floor(c.y));
        r = {x, y, x + static_cast<int>(std::ceil(c.width)), y + static_cast<int>(std::ceil(c.height))};
    }
    if (within) r = {std::max(r.x0, within->x0), std::max(r.y0, within->y0), std::min(r.x1, within->x1), std::min(r.y1, within->y1)};
    gl::Enable(GL_SCISSOR_TEST);
    // A clip and a patch that do not meet give a negative size, which glScissor refuses; 0 lets
    // nothing through.
    gl::Scissor(r.x0, r.y0, std::max(0, r.Width()), std::max(0, r.Height()));
}

// Comes before each shape and text. The first one in a frame draws the waiting meshes, so the 2D
// lies over them; meshes added after that wait for EndFrame() or ReadPixels(). Setting drawn2D_
// rules out keeping a 3D pass that comes later in the frame.
void Renderer::Bind2D() {
    if (!in2D_) {
        Flush3D();
        in2D_ = true;
    }
    drawn2D_ = true;
    // Needed when the frame has no 3D: Flush3D() then returns early and the clear is still
    // pending.
    ClearIfPending();
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_CULL_FACE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    ApplyClip();
}

// Nested opacities multiply, so 0.5 within 0.5 gives 0.25.
void Renderer::PushOpacity(float alpha) { opacity_.push_back(opacity_.back() * std::clamp(alpha, 0.0f, 1.0f)); }

void Renderer::PopOpacity() {
    if (opacity_.size() > 1) opacity_.pop_back();
}

// Each entry is already cut to the ones below it, so applying the top one is enough. Nothing
// changes on the GPU until the next draw applies it.
void Renderer::PushClip(const ScreenRect& r) { clips_.push_back(clips_.empty() ? r : Intersect(clips_.back(), r)); }

void Renderer::PopClip() {
    if (!clips_.empty()) clips_.pop_back();
}

void Renderer::DrawRect(const ScreenRect& r, Color color, float cornerRadius, float rotationDeg) {
    DrawImage(*white_, r, color, {}, cornerRadius, rotationDeg);
}

void Renderer::DrawImage(const Texture& texture, const ScreenRect& r, Color tint, const ImageFill& fill, float cornerRadius,
                         float rotationDeg) {
    const float alpha = tint.a * opacity_.back();
    // Returns before Bind2D(), so an image that cannot be seen neither sets off the 3D flush nor
    // counts as 2D drawn in this frame.
    if (alpha <= 0 || r.width <= 0 || r.height <= 0) return;
    if (fill.method != ImageFill::Method::None && fill.amount <= 0) return;
    Bind2D();
    shape_->Use();
    // Color serves here as four plain floats for a vec4: x, y, width and height.
    shape_->Set("uRect", Color{r.x, r.y, r.width, r.height});
    shape_->Set("uViewport", Vector2{static_cast<float>(width_), static_cast<float>(height_)});
    shape_->Set("uRotation", rotationDeg * Mathf::Deg2Rad);
    gl::VertexAttrib4f(2, tint.r, tint.g, tint.b, alpha);  // aColor: the quad has no colour array
    shape_->Set("uTextured", &texture == white_.get() ? 0 : 1);
    shape_->Set("uBottomRowFirst", texture.BottomRowFirst() ? 1 : 0);
    shape_->Set("uTex", 0);
    shape_->Set("uSize", Vector2{r.width, r.height});
    shape_->Set("uRadius", cornerRadius);
    // The shader tests this number directly, with 1 for a fill along x, 2 along y and 3 around the
    // middle, so the values of ImageFill::Method have to stay in step with it.
    shape_->Set("uFill", static_cast<int>(fill.method));
    shape_->Set("uFillAmount", std::clamp(fill.amount, 0.0f, 1.0f));
    shape_->Set("uFillOrigin", fill.origin);
    shape_->Set("uFillClockwise", fill.clockwise ? 1 : 0);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, texture.Id());
    gl::BindVertexArray(quadVao_);
    gl::DrawArrays(GL_TRIANGLES, 0, 6);
}

// Null when no font could be loaded; MeasureText() and DrawText() check for it.
FontAtlas* Renderer::AtlasFor(bool bold) {
    if (bold && boldAtlas_) return boldAtlas_.get();
    return regularAtlas_.get();
}

// Splits the text at its line breaks and, with wrap, each paragraph into lines no wider than
// maxWidth, unless a single letter is wider. An empty text gives one empty line, and "a" followed
// by a line break gives "a" and an empty line. The words carry the spaces before them, so these
// stay inside a line and are dropped where it breaks.
std::vector<Renderer::Line> Renderer::Layout(const std::u32string& text, FontAtlas& atlas, float scale, float maxWidth, bool wrap) {
    std::vector<Line> lines;
    // The width in pixels with the kerning between neighbours. Get() rasterises a letter it has
    // not seen, so even measuring can add glyphs to the atlas.
    auto advanceOf = [&](const std::u32string& s) {
        float w = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            w += atlas.Get(s[i]).advance * scale;
            if (i + 1 < s.size()) w += atlas.Kern(s[i], s[i + 1]) * scale;
        }
        return w;
    };
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string para = text.substr(start, end - start);
        if (!wrap || maxWidth <= 0) {
            lines.push_back({para, advanceOf(para)});
        } else {
            std::u32string line;
            size_t i = 0;
            // The condition lets an empty paragraph through once, so it still gives a line.
            while (i <= para.size()) {
                // Next word, with the spaces before it.
                size_t j = i;
                while (j < para.size() && para[j] == U' ') ++j;
                while (j < para.size() && para[j] != U' ') ++j;
                const std::u32string word = para.substr(i, j - i);
                const std::u32string candidate = line + word;
                // With letters of one width and room for nine, "one two three" becomes "one two"
                // and "three". The test for an empty line keeps a first word that is too wide from
                // pushing out an empty line before it.
                if (!line.empty() && advanceOf(candidate) > maxWidth) {
                    lines.push_back({line, advanceOf(line)});
                    size_t k = 0;
                    while (k < word.size() && word[k] == U' ') ++k;
                    line = word.substr(k);
                } else {
                    line = candidate;
                }
                // A word wider than the line is broken between letters.
                while (advanceOf(line) > maxWidth && line.size() > 1) {
                    // Starts one letter short of the whole and goes back until the piece fits, but
                    // not below one letter. Each round therefore takes something off the line, and
                    // the loop ends even when no letter fits.
                    size_t cut = line.size() - 1;
                    while (cut > 1 && advanceOf(line.substr(0, cut)) > maxWidth) --cut;
                    lines.push_back({line.substr(0, cut), advanceOf(line.substr(0, cut))});
                    line = line.substr(cut);
                }
                if (j >= para.size()) break;
                i = j;
            }
            lines.push_back({line, advanceOf(line)});
        }
        start = end + 1;
        if (end == text.size()) break;
    }
    return lines;
}

Vector2 Renderer::MeasureText(std::string_view utf8, const TextStyle& style, float maxWidth) {
    FontAtlas* atlas = AtlasFor(style.bold);
    if (!atlas) return {};
    const float scale = style.size / FontAtlas::SDF_SIZE;
    const auto lines = Layout(Decode(utf8), *atlas, scale, maxWidth, style.wrap);
    float w = 0;
    for (const auto& l : lines) w = std::max(w, l.width);
    const float lineHeight = (atlas->Ascent() - atlas->Descent() + atlas->LineGap()) * scale * style.lineSpacing;
    // The first line counts from ascent to descent, and each further one adds a full line height
    // with gap and spacing. With 20 for the first and a line height of 24, three lines are 68
    // high.
    const float h = lines.empty() ? 0 : (atlas->Ascent() - atlas->Descent()) * scale + lineHeight * (lines.size() - 1);
    return {w, h};
}

// Gives the size and the lines for a text in a rectangle, and remembers them, as the same texts
// are drawn frame after frame. The reference points into the memo and holds only until the next
// call, which may empty it.
const Renderer::TextFit& Renderer::FitText(std::string_view utf8, const ScreenRect& r, const TextStyle& style, FontAtlas& atlas) {
    std::string key(utf8);
    // These numbers and the flags below, added to the text as raw bytes, are what the fit depends
    // on. Position, colour and alignment are left out because they do not change the lines. A new
    // style field that does change them has to go into the key.
    const float numbers[] = {style.size, style.minSize, style.lineSpacing, r.width, r.height};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    key.push_back(static_cast<char>((style.bold ? 1 : 0) | (style.wrap ? 2 : 0) | (style.shrinkToFit ? 4 : 0)));
    if (auto it = textFits_.find(key); it != textFits_.end()) return it->second;
    float size = style.size;
    if (style.shrinkToFit) {
        TextStyle probe = style;
        // Goes down by 6 percent a step: 40 is tried, then 37.6, then about 35.3. minSize is the
        // floor and is taken without measuring, so a text may still be too large there.
        while (size > style.minSize) {
            probe.size = size;
            const Vector2 m = MeasureText(utf8, probe, r.width);
            // Half a pixel of slack, so that rounding does not shrink a text that just fits.
            if (m.x <= r.width + 0.5f && m.y <= r.height + 0.5f) break;
            size = std::max(style.minSize, size * 0.94f);
        }
    }
    // Counters and timers make new texts all along; the memo starts again rather than grow.
    if (textFits_.size() >= 512) textFits_.clear();
    return textFits_[std::move(key)] = {size, Layout(Decode(utf8), atlas, size / FontAtlas::SDF_SIZE, r.width, style.wrap)};
}

void Renderer::DrawText(std::string_view utf8, const ScreenRect& r, const TextStyle& style, float rotationDeg) {
    FontAtlas* atlas = AtlasFor(style.bold);
    const float alpha = style.color.a * opacity_.back();
    if (!atlas || utf8.empty() || alpha <= 0) return;
    const TextFit& fit = FitText(utf8, r, style, *atlas);
    const float size = fit.size;
    const auto& lines = fit.lines;
    const float scale = size / FontAtlas::SDF_SIZE;
    const float ascent = atlas->Ascent() * scale, descent = atlas->Descent() * scale;
    const float lineHeight = (atlas->Ascent() - atlas->Descent() + atlas->LineGap()) * scale * style.lineSpacing;
    const float blockHeight = (ascent - descent) + lineHeight * (lines.size() - 1);
    // y grows upwards and the lines hang down from `top`. For a rectangle 100 high at y 0 and a
    // block of 40, Middle gives a top of 70, with 30 free above and below.
    float top = r.y + r.height;
    if (style.vAlign == TextStyle::VAlign::Middle) top = r.y + (r.height + blockHeight) * 0.5f;
    if (style.vAlign == TextStyle::VAlign::Bottom) top = r.y + blockHeight;

    const float cx = r.x + r.width * 0.5f, cy = r.y + r.height * 0.5f;
    const float rot = rotationDeg * Mathf::Deg2Rad, cr = std::cos(rot), sr = std::sin(rot);
    // Turns a point around the middle of the rectangle, so all lines turn together as one block.
    auto place = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return Vector2{cx + cr * dx - sr * dy, cy + sr * dx + cr * dy};
    };
    std::vector<float> verts;
    const Color c{style.color.r, style.color.g, style.color.b, alpha};
    for (size_t li = 0; li < lines.size(); ++li) {
        const auto& line = lines[li];
        float x = r.x;
        if (style.hAlign == TextStyle::HAlign::Center) x = r.x + (r.width - line.width) * 0.5f;
        if (style.hAlign == TextStyle::HAlign::Right) x = r.x + r.width - line.width;
        const float baseline = top - ascent - lineHeight * li;
        for (size_t i = 0; i < line.text.size(); ++i) {
            const auto& g = atlas->Get(line.text[i]);
            // A glyph without a bitmap, such as a space, adds no quad and only moves the pen on.
            if (g.hasBitmap) {
                const Vector2 p0 = place(x + g.left * scale, baseline + g.bottom * scale);
                const Vector2 p1 = place(x + g.right * scale, baseline + g.bottom * scale);
                const Vector2 p2 = place(x + g.right * scale, baseline + g.top * scale);
                const Vector2 p3 = place(x + g.left * scale, baseline + g.top * scale);
                auto push = [&](Vector2 p, float u, float v) { verts.insert(verts.end(), {p.x, p.y, u, v, c.r, c.g, c.b, c.a}); };
                // The quad's lower corners take v1 and the upper ones v0, as the smaller v is the
                // top of the glyph in the atlas.
                push(p0, g.u0, g.v1);
                push(p1, g.u1, g.v1);
                push(p2, g.u1, g.v0);
                push(p0, g.u0, g.v1);
                push(p2, g.u1, g.v0);
                push(p3, g.u0, g.v0);
            }
            x += g.advance * scale;
            if (i + 1 < line.text.size()) x += atlas->Kern(line.text[i], line.text[i + 1]) * scale;
        }
    }
    if (verts.empty()) return;
    // Comes after the loop, when the glyphs needed have been fetched. A text without a visible
    // glyph has returned already and does not set off the 3D flush.
    Bind2D();
    text_->Use();
    text_->Set("uViewport", Vector2{static_cast<float>(width_), static_cast<float>(height_)});
    text_->Set("uTex", 0);
    // Field steps to screen pixels: one step per 1/255 of the stored distance.
    text_->Set("uPixelsPerStep", 255.0f / FontAtlas::DIST_SCALE * scale);
    // The field reaches only PADDING atlas pixels beyond a letter, and a wider rim would be cut
    // off at the quad's border. At size 24 the scale is 0.5, which allows 2.7 pixels.
    const float maxOutline = FontAtlas::PADDING * scale * 0.9f;
    text_->Set("uOutline", style.outlineColor.a > 0 ? std::min(style.outlineWidth, maxOutline) : 0.0f);
    text_->Set("uOutlineColor", Color{style.outlineColor.r, style.outlineColor.g, style.outlineColor.b, style.outlineColor.a * opacity_.back()});
    // Without a bold font the letter's edge is moved outwards by 2 percent of the size, and by at
    // least half a pixel: size 40 gives 0.8.
    text_->Set("uBold", style.bold && !boldAtlas_ ? std::max(0.5f, size * 0.02f) : 0.0f);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindTexture(GL_TEXTURE_2D, atlas->texture().Id());
    gl::BindVertexArray(textVao_);
    gl::BindBuffer(GL_ARRAY_BUFFER, textVbo_);
    gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(), GL_STREAM_DRAW);
    gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 8));
}

// Draws a small frame of its own in the middle of another and then puts the outer one's state
// back. A member that this inner frame changes and the outer one still needs has to be saved and
// restored here too. Null is returned before any state has been touched.
std::shared_ptr<Texture> Renderer::RenderPicture(const GpuMesh& mesh, int size, Quaternion rotation, Color tint,
                                                 std::vector<ImageData>* levels) {
    auto target = RenderTarget::Create(size, size);
    if (!target) return nullptr;
    // Keep whatever frame is being drawn: save its state and put it back afterwards.
    const unsigned fb = framebuffer_;
    const int w = width_, h = height_;
    const Matrix4 view = view_, proj = projection_;
    const Vector3 cam = cameraPos_;
    const Light light = light_;
    const bool was2D = in2D_, drawn2D = drawn2D_, flushed3D = flushed3D_;
    const Color clear = clear_;
    const std::optional<Color> pendingClear = pendingClear_;
    const bool wasInLayer = inLayer_;
    // Moved out because Begin() empties both lists, and the outer frame's meshes still have to be
    // drawn in their own target.
    auto meshes = std::move(meshes_);
    auto outlines = std::move(outlines_);
    auto opacity = opacity_;
    auto clips = clips_;
    const Stats outerStats = stats_, outerLast = lastStats_;
    // Starts from zero, so that lastStats_ holds the picture's cost alone after EndFrame().
    stats_ = {};

    BeginFrame(*target, Color{0, 0, 0, 0});
    const float fov = 30.0f;
    const float radius = std::max(mesh.Radius(), 1e-3f);
    // A sphere just touches the view's sides at radius / sin(half the angle), which is about 3.86
    // radii for 30 degrees. The factor 1.02 leaves a narrow border.
    const float dist = radius / std::sin(fov * 0.5f * Mathf::Deg2Rad) * 1.02f;
    SetCamera(Matrix4::View({0, 0, -dist}, Quaternion{}), Matrix4::Perspective(fov, 1.0f, dist * 0.1f, dist * 3.0f), {0, 0, -dist});
    // Without shadows the plan ends early, so the shadow map and its key stay as the outer frames
    // left them.
    light_.shadows = false;
    light_.direction = {0.4f, -0.8f, 0.6f};
    // TRS turns before it moves, so the shift is the turned centre with its sign changed. That
    // brings the mesh's middle to the origin, where the camera looks.
    DrawMesh(mesh, Matrix4::TRS(rotation * (-mesh.Center()), rotation, Vector3::one()), tint, false);
    EndFrame();
    // The levels are halved on the CPU until both sides are 1; a size of 64 gives seven levels.
    std::vector<ImageData> chain{ReadPixels()};
    while (chain.back().width > 1 || chain.back().height > 1) chain.push_back(chain.back().HalfSize());
    auto texture = Texture::FromLevels(chain);
    if (levels) *levels = std::move(chain);

    framebuffer_ = fb;
    width_ = w;
    height_ = h;
    view_ = view;
    projection_ = proj;
    cameraPos_ = cam;
    light_ = light;
    in2D_ = was2D;
    drawn2D_ = drawn2D;
    flushed3D_ = flushed3D;
    clear_ = clear;
    pendingClear_ = pendingClear;
    inLayer_ = wasInLayer;
    meshes_ = std::move(meshes);
    outlines_ = std::move(outlines);
    opacity_ = opacity;
    clips_ = clips;
    // The picture's draws count to the frame it was made in.
    stats_ = outerStats;
    stats_.drawCalls += lastStats_.drawCalls;
    stats_.instances += lastStats_.instances;
    stats_.triangles += lastStats_.triangles;
    stats_.shadowTriangles += lastStats_.shadowTriangles;
    stats_.shadowMaps += lastStats_.shadowMaps;
    stats_.shadowMapsInPart += lastStats_.shadowMapsInPart;
    // EndFrame() wrote the picture's counts into lastStats_; the last whole frame's go back there.
    lastStats_ = outerLast;
    BindTarget(framebuffer_);
    gl::Viewport(0, 0, width_, height_);
    return texture;
}

// Finishes what was asked for so far, so a read in mid-frame sees it: waiting meshes are drawn and
// a layer is put on the window, where the rest of the frame then continues.
ImageData Renderer::ReadPixels() {
    Flush3D();
    ClearIfPending();
    if (inLayer_) LeaveLayer({});
    ImageData img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<size_t>(width_) * height_ * 4);
    BindTarget(framebuffer_);
    if (framebuffer_ == 0) gl::ReadBuffer(GL_BACK);
    // Rows are written without gaps between them, as img.rgba is sized for.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    // GL delivers the bottom row first, and the image keeps its top row first.
    img.FlipRows();
    return img;
}

// For a window, this has to run before its buffers are swapped, because the back buffer's content
// is undefined afterwards.
bool Renderer::SaveScreenshot(const std::string& path) {
    const ImageData img = ReadPixels();
    if (!img.SavePng(path)) return false;
    Log::Info("[Renderer] screenshot written to " + path);
    return true;
}

}  // namespace engine
