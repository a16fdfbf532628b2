/*
 * Exercises halving of images and a cache that keeps pictures and raw bytes on disk under a
 * numeric key. Tests store through a PictureCache, then reach past it to copy, cut, overwrite or
 * lengthen its file, and expect the next load to miss and not return wrong data. Each cache test
 * owns a Folder, which must be declared before the cache is used, since it clears the directory on
 * entry and removes it on exit. All of them use the same path within a process, so two Folders
 * must not be alive at once.
 */
#include "engine/assets/PictureCache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// The byte count is not checked against the size: callers list w * h * 4 values, row by row.
ImageData Image(int w, int h, std::initializer_list<uint8_t> rgba) {
    ImageData img;
    img.width = w;
    img.height = h;
    img.rgba = rgba;
    return img;
}

// The process id keeps test runs going on side by side out of each other's files. The constructor
// only clears the path; it does not create the directory.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("trinket-picture-cache-" + std::to_string(::getpid()));
    Folder() { fs::remove_all(path); }
    ~Folder() { fs::remove_all(path); }
    // Meaningful only while the directory holds exactly one file, so call it after the first store
    // and before adding copies. With several entries it returns whichever is listed last.
    fs::path OnlyFile() const {
        fs::path found;
        for (const auto& e : fs::directory_iterator(path)) found = e.path();
        return found;
    }
};

}  // namespace

TEST(ImageData, HalfSizeAveragesEachTwoByTwoAndKeepsAnOddEdge) {
    struct Case {
        const char* what;
        ImageData in;
        ImageData out;
    };
    // In the first case red sums to 5 and gives 1.25, kept as 1, while blue sums to 510 and gives
    // 127.5, kept as 128: halves round up.
    const Case cases[] = {
        {"2x2 to its rounded mean", Image(2, 2, {0, 10, 255, 255, 1, 10, 255, 0, 2, 10, 0, 255, 2, 11, 0, 0}),
         Image(1, 1, {1, 10, 128, 128})},
        {"a column keeps its width", Image(1, 4, {8, 0, 0, 255, 0, 0, 0, 255, 4, 4, 4, 4, 4, 4, 4, 4}),
         Image(1, 2, {4, 0, 0, 255, 4, 4, 4, 4})},
        {"an odd width repeats its last column", Image(3, 1, {0, 0, 0, 0, 100, 0, 0, 0, 200, 0, 0, 0}),
         Image(1, 1, {50, 0, 0, 0})},
    };
    for (const Case& c : cases) {
        const ImageData half = c.in.HalfSize();
        EXPECT_EQ(half.width, c.out.width) << c.what;
        EXPECT_EQ(half.height, c.out.height) << c.what;
        EXPECT_EQ(half.rgba, c.out.rgba) << c.what;
    }
}

TEST(PictureCache, KeepsEveryLevelUnderItsKeyOnly) {
    Folder dir;
    const PictureCache cache(dir.path.string());
    const std::vector<ImageData> levels{Image(2, 2, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}), Image(1, 1, {7, 8, 9, 10})};
    EXPECT_FALSE(cache.Load(42)) << "nothing stored yet";
    ASSERT_TRUE(cache.Store(42, levels));
    const auto back = cache.Load(42);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), 2u);
    for (size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ((*back)[i].width, levels[i].width);
        EXPECT_EQ((*back)[i].height, levels[i].height);
        EXPECT_EQ((*back)[i].rgba, levels[i].rgba);
    }
    // No file has this key's name yet; after the copy below one does, and the load must still
    // miss. The name is the key in 16 hex digits, 43 being 2b, so the file has to tell its own key
    // as well.
    EXPECT_FALSE(cache.Load(43));
    // A file under another key's name (copied, or a hash that collides in its name) is not taken.
    fs::copy_file(dir.OnlyFile(), dir.path / "000000000000002b.pic");
    EXPECT_FALSE(cache.Load(43));
}

TEST(PictureCache, ABrokenFileIsAMissAndNoFolderKeepsNothing) {
    Folder dir;
    const PictureCache cache(dir.path.string());
    ASSERT_TRUE(cache.Store(7, {Image(2, 1, {1, 2, 3, 4, 5, 6, 7, 8}), Image(1, 1, {3, 4, 5, 6})}));
    const fs::path file = dir.OnlyFile();
    const auto size = fs::file_size(file);
    // The lengths go down, so each resize really cuts and never pads the file with zeros.
    for (const auto cut : {size - 1, size / 2, uintmax_t{3}, uintmax_t{0}}) {
        fs::resize_file(file, cut);
        EXPECT_FALSE(cache.Load(7)) << "cut to " << cut << " bytes";
    }
    {
        // The inner block closes the stream, so the bytes are on disk before the load reads them.
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f << "TTPC" << std::string(40, '\xff');  // a level of 4294967295 x 4294967295 pixels
    }
    EXPECT_FALSE(cache.Load(7));
    EXPECT_FALSE(cache.Store(7, {ImageData{}})) << "an empty level is not kept";

    const PictureCache off("");
    EXPECT_FALSE(off.Store(7, {Image(1, 1, {1, 2, 3, 4})}));
    EXPECT_FALSE(off.Load(7));
}

// A new build's first picture clears old builds' folders, but only of what the cache wrote: the
// cache folder may be one the player named.
TEST(PictureCache, ANewBuildRemovesOnlyOldPictureFoldersOfItsOwn) {
    Folder dir;
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(48);
    auto make = [&](const std::string& name, std::initializer_list<const char*> files) {
        fs::create_directories(dir.path / name);
        for (const char* f : files) std::ofstream(dir.path / name / f) << "x";
        // Set last, because creating files in a folder renews its modification time.
        fs::last_write_time(dir.path / name, old);
    };
    // Four cases: only cache files, so the whole folder goes; cache files beside a note, so the
    // note stays; a name without the hex part, left alone; and a recent folder, left alone.
    make("pictures-0123456789abcdef", {"00000000000000aa.pic", "00000000000000bb.pic.12.part"});
    make("pictures-fedcba9876543210", {"00000000000000aa.pic", "notes.txt"});
    make("pictures-holiday", {"beach.pic"});
    make("pictures-0123456789abcdee", {});
    fs::last_write_time(dir.path / "pictures-0123456789abcdee", fs::file_time_type::clock::now());

    const PictureCache cache((dir.path / "pictures-1111111111111111").string());
    ASSERT_TRUE(cache.Store(7, {Image(1, 1, {1, 2, 3, 4})}));
    EXPECT_FALSE(fs::exists(dir.path / "pictures-0123456789abcdef"));
    EXPECT_FALSE(fs::exists(dir.path / "pictures-fedcba9876543210" / "00000000000000aa.pic"));
    EXPECT_TRUE(fs::exists(dir.path / "pictures-fedcba9876543210" / "notes.txt"));
    EXPECT_TRUE(fs::exists(dir.path / "pictures-holiday" / "beach.pic"));
    EXPECT_TRUE(fs::exists(dir.path / "pictures-0123456789abcdee")) << "a folder used within the day stays";
}

TEST(PictureCache, KeepsBytesUnderTheirKeyAndABrokenFileIsAMiss) {
    Folder dir;
    const PictureCache cache(dir.path.string());
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // one character. It is 3 leading bytes plus the 7 of the word.
    const std::string bytes("\x01\x00\x02program", 10);
    EXPECT_FALSE(cache.LoadBytes(5));
    ASSERT_TRUE(cache.StoreBytes(5, bytes));
    EXPECT_EQ(cache.LoadBytes(5), bytes);
    EXPECT_FALSE(cache.LoadBytes(6));
    EXPECT_FALSE(cache.Load(5)) << "bytes are not a picture";
    const fs::path file = dir.OnlyFile();
    fs::copy_file(file, dir.path / "0000000000000006.bytes");
    EXPECT_FALSE(cache.LoadBytes(6)) << "a file under another key's name";
    const auto size = fs::file_size(file);
    for (const auto cut : {size - 1, uintmax_t{12}, uintmax_t{0}}) {
        fs::resize_file(file, cut);
        EXPECT_FALSE(cache.LoadBytes(5)) << "cut to " << cut << " bytes";
    }
    // The last cut left the file empty. Storing again must replace it with a whole one, so that
    // the added text is the only thing wrong below.
    ASSERT_TRUE(cache.StoreBytes(5, bytes));
    std::ofstream(file, std::ios::binary | std::ios::app) << "more";
    EXPECT_FALSE(cache.LoadBytes(5)) << "longer than it says";
    EXPECT_FALSE(PictureCache("").StoreBytes(5, bytes));
}
