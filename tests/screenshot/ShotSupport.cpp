/*
 * Runs a program through the shell, decodes a PNG into RGBA bytes, and provides a temporary folder
 * that is deleted with the object owning it.
 */
#include "tests/screenshot/ShotSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cstdlib>

namespace shottest {

namespace fs = std::filesystem;

// The process id keeps parallel test programs apart; two objects with one stem in the same process
// share a folder.
ScratchDir::ScratchDir(const std::string& stem) : dir(fs::temp_directory_path() / (stem + "-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    fs::remove_all(dir, ec);
}

int RunProgram(const std::string& program, const std::string& args, const fs::path& log) {
    const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 " + program + " " + args + " > " + log.string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

engine::ImageData LoadPng(const fs::path& png) {
    engine::ImageData img;
    int channels = 0;
    // The final 4 forces four channels whatever the file holds, hence the size below.
    if (unsigned char* pixels = stbi_load(png.string().c_str(), &img.width, &img.height, &channels, 4)) {
        img.rgba.assign(pixels, pixels + size_t(img.width) * img.height * 4);
        stbi_image_free(pixels);
    }
    return img;
}

}  // namespace shottest
