/*
 * Checks that a shader program built through a PictureCache draws the same colour whether it was
 * compiled or taken from the cache. DrawWith fills a small offscreen target with the given shader
 * and returns one pixel, which the test compares across builds. The cache folder is the shared
 * state: the first build fills it, and later steps overwrite its entry with damaged bytes and
 * build again.
 */
#include "engine/render/Shader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "RenderTestSupport.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The corners (0,0), (1,0) and (0,1) become (-1,-1), (3,-1) and (-1,3) in clip space, so one
// triangle covers the whole target.
const char* VS = R"(#version 330 core
in vec3 aPosition;
void main() { gl_Position = vec4(aPosition.xy * 4.0 - 1.0, 0.0, 1.0); })";

const char* FS = R"(#version 330 core
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; })";

// The colour a program draws over a small target.
std::array<uint8_t, 4> DrawWith(Shader& shader) {
    auto target = RenderTarget::Create(8, 8);
    // Without a target the result is four zeros, which the test's check for a blue near 153 turns
    // into a failure.
    if (!target) return {};
    gl::BindFramebuffer(GL_FRAMEBUFFER, target->Framebuffer());
    gl::Viewport(0, 0, 8, 8);
    gl::Disable(GL_DEPTH_TEST);
    gl::Disable(GL_BLEND);
    gl::Disable(GL_SCISSOR_TEST);
    const float corner[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    unsigned vao = 0, vbo = 0;
    gl::GenVertexArrays(1, &vao);
    gl::BindVertexArray(vao);
    gl::GenBuffers(1, &vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof corner, corner, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    shader.Use();
    shader.Set("uColor", Color{0.2f, 0.4f, 0.6f, 1});
    gl::DrawArrays(GL_TRIANGLES, 0, 3);
    std::array<uint8_t, 4> px{};
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    gl::BindVertexArray(0);
    gl::DeleteBuffers(1, &vbo);
    gl::DeleteVertexArrays(1, &vao);
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return px;
}

}  // namespace

// A linked program is kept and taken back while the driver accepts it; a file it refuses, or one
// that is not a program, is compiled again from the sources and replaced.
TEST(Shader, AKeptProgramIsTakenBackAndARefusedOneIsBuiltAgain) {
    REQUIRE_GPU();
    if (!gl::GetProgramBinary) GTEST_SKIP() << "the driver keeps no program binaries";
    const fs::path folder = fs::temp_directory_path() / ("trinket-programs-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const PictureCache programs(folder.string());
    auto only = [&] {
        fs::path found;
        for (const auto& e : fs::directory_iterator(folder)) found = e.path();
        return found;
    };

    auto compiled = Shader::Build("probe", VS, FS, &programs);
    ASSERT_TRUE(compiled);
    EXPECT_FALSE(compiled->FromCache());
    const auto drawn = DrawWith(*compiled);
    // Index 2 is blue: 0.6 * 255 = 153, with 2 steps of room for rounding.
    EXPECT_NEAR(drawn[2], 153, 2);
    const fs::path file = only();
    ASSERT_FALSE(file.empty()) << "the linked program was kept";

    auto kept = Shader::Build("probe", VS, FS, &programs);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->FromCache());
    EXPECT_EQ(DrawWith(*kept), drawn);

    // The file's stem is the cache key in hexadecimal, so reading it in base 16 gives the key to
    // load and overwrite this entry directly.
    const std::string good = *programs.LoadBytes(std::stoull(file.stem().string(), nullptr, 16));
    const std::string refused[] = {std::string(4, '\0') + good.substr(4), good.substr(0, good.size() / 2), "xyz"};
    for (const std::string& bytes : refused) {
        ASSERT_TRUE(programs.StoreBytes(std::stoull(file.stem().string(), nullptr, 16), bytes));
        auto again = Shader::Build("probe", VS, FS, &programs);
        ASSERT_TRUE(again);
        EXPECT_FALSE(again->FromCache()) << bytes.size() << " bytes";
        EXPECT_EQ(DrawWith(*again), drawn);
        // GL holds an error until it is read, so one left behind by a refused binary would show up
        // here.
        EXPECT_EQ(gl::GetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(Shader::Build("probe", VS, FS, &programs)->FromCache()) << "replaced by a good one";
    }

    EXPECT_FALSE(Shader::Build("probe", VS, "not glsl", &programs)) << "a broken source still fails";
    fs::remove_all(folder);
}
