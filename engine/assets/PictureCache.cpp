/*
 * Keeps decoded pictures and plain byte blobs on disk, one file per 64-bit key. Storing builds the
 * complete file in memory, header first, and passes it to one writer that moves it into place.
 * Loading reads the file whole and checks header, key and lengths before handing anything out, so
 * a damaged or mismatched file counts as absent and the caller makes its contents again. Objects
 * hold just the folder path, so the calls need no order among themselves.
 */
#include "engine/assets/PictureCache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/storage/Paths.h"

namespace fs = std::filesystem;

namespace engine {

namespace {
constexpr char MAGIC[4] = {'T', 'T', 'P', 'C'};
constexpr char BYTES_MAGIC[4] = {'T', 'T', 'B', 'C'};
// Stored in each header and compared on reading. Raise it when the layout changes, so files in the
// old layout read as absent.
constexpr uint32_t FORMAT = 1;
constexpr uint32_t MAX_SIDE = 4096;
constexpr uint32_t MAX_LEVELS = 16;
constexpr uint32_t MAX_BYTES = 16u << 20;

// Lowest byte first whatever the machine's byte order: 0x01020304 is written as 04 03 02 01.
void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}

// Moves `at` forward only on success, so calls can be chained with && and the first short read
// ends the chain.
bool Get32(const std::string& in, size_t& at, uint32_t& v) {
    if (in.size() < at + 4) return false;
    v = 0;
    // Without the unsigned char step a byte such as 0x80 could be sign-extended and set all the
    // higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    at += 4;
    return true;
}

// Zero-padded to sixteen digits, plus the terminator in buf; IsPictureFolder relies on that fixed
// length.
std::string Hex(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// A folder this cache made: "pictures-" and sixteen hex digits.
bool IsPictureFolder(const std::string& name) {
    const std::string prefix = "pictures-";
    if (name.size() != prefix.size() + 16 || name.rfind(prefix, 0) != 0) return false;
    return std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Other builds' folders are left for a day (another build may be running), then emptied of the
// files this cache writes and removed. The cache folder may be one the player named, so nothing
// else in it is touched: a folder holding anything more stays.
void PruneOtherBuilds(const fs::path& ours) {
    std::error_code ec;
    const auto now = fs::file_time_type::clock::now();
    // The error_code forms end the loop on a failure instead of throwing, so pruning can't break
    // the store that started it.
    for (fs::directory_iterator it(ours.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        std::error_code e2;
        // symlink_status looks at the link itself, so a link named like a picture folder is never
        // followed and emptied.
        if (p == ours || !IsPictureFolder(p.filename().string()) || !fs::is_directory(fs::symlink_status(p, e2))) continue;
        const auto when = fs::last_write_time(p, e2);
        if (e2 || now - when <= std::chrono::hours(24)) continue;
        for (fs::directory_iterator f(p, e2), fend; !e2 && f != fend; f.increment(e2)) {
            const std::string ext = f->path().extension().string();
            std::error_code e3;
            if ((ext == ".pic" || ext == ".bytes" || ext == ".part") && fs::is_regular_file(fs::symlink_status(f->path(), e3)))
                fs::remove(f->path(), e3);
        }
        fs::remove(p, e2);  // only if nothing else was in it
    }
}
// The whole file, or nothing when it is missing or larger than a kept file can be.
std::optional<std::string> ReadWhole(const std::string& path) {
    // Opened at the end so that tellg gives the length, which is checked before any memory is
    // reserved.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    const std::streamoff length = in.tellg();
    if (length <= 0 || length > (64 << 20)) return std::nullopt;
    std::string bytes(static_cast<size_t>(length), '\0');
    in.seekg(0);
    if (!in.read(bytes.data(), length)) return std::nullopt;
    return bytes;
}

// The magic, the format and the key every kept file starts with.
std::string Header(const char (&magic)[4], uint64_t key) {
    std::string out(magic, 4);
    Put32(out, FORMAT);
    Put32(out, static_cast<uint32_t>(key));
    Put32(out, static_cast<uint32_t>(key >> 32));
    return out;
}

// On success `at` is 16, just past magic, format and key. The key inside the file must match too,
// so a file under another key's name is refused.
bool ReadHeader(const std::string& bytes, const char (&magic)[4], uint64_t key, size_t& at) {
    uint32_t format = 0, keyLow = 0, keyHigh = 0;
    if (bytes.size() < 4 || std::memcmp(bytes.data(), magic, 4) != 0) return false;
    at = 4;
    return Get32(bytes, at, format) && format == FORMAT && Get32(bytes, at, keyLow) && Get32(bytes, at, keyHigh) &&
           (static_cast<uint64_t>(keyHigh) << 32 | keyLow) == key;
}
}  // namespace

// The hash runs on across calls and wraps at 64 bits. Order matters but the split does not: "ab"
// then "c" gives the same key as "a" then "bc".
PictureKey& PictureKey::Add(const void* bytes, size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        hash_ ^= p[i];
        hash_ *= 1099511628211ull;
    }
    return *this;
}

std::string PictureCache::DefaultFolder() {
    const std::string base = Paths::CachePath();
    if (base.empty()) return {};
    // The program file's size and time name its build.
    struct stat st {};
    // An empty result turns the cache off, since without the build's identity pictures from
    // different builds could mix.
    if (::stat("/proc/self/exe", &st) != 0) return {};
    PictureKey build;
    build.AddValue(st.st_size).AddValue(st.st_mtim.tv_sec).AddValue(st.st_mtim.tv_nsec);
    return (fs::path(base) / ("pictures-" + Hex(build.Value()))).string();
}

std::string PictureCache::PathOf(uint64_t key, const char* extension) const {
    return (fs::path(folder_) / (Hex(key) + extension)).string();
}

std::optional<std::vector<ImageData>> PictureCache::Load(uint64_t key) const {
    if (folder_.empty()) return std::nullopt;
    const auto read = ReadWhole(PathOf(key, ".pic"));
    if (!read) return std::nullopt;
    const std::string& bytes = *read;
    size_t at = 0;
    uint32_t count = 0;
    // The count is bounded before it sizes the vector, so a damaged file can't ask for a huge
    // allocation.
    if (!ReadHeader(bytes, MAGIC, key, at) || !Get32(bytes, at, count) || count == 0 || count > MAX_LEVELS) return std::nullopt;
    std::vector<ImageData> levels(count);
    for (ImageData& level : levels) {
        uint32_t w = 0, h = 0;
        if (!Get32(bytes, at, w) || !Get32(bytes, at, h) || w == 0 || h == 0 || w > MAX_SIDE || h > MAX_SIDE) return std::nullopt;
        // With both sides capped at 4096 this is at most 67,108,864 bytes, so at + size can't
        // wrap.
        const size_t size = static_cast<size_t>(w) * h * 4;
        if (bytes.size() < at + size) return std::nullopt;
        level.width = static_cast<int>(w);
        level.height = static_cast<int>(h);
        level.rgba.assign(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + size));
        at += size;
    }
    // Bytes left over mean the file isn't what Store wrote, so it is refused as a whole.
    if (at != bytes.size()) return std::nullopt;
    return levels;
}

// One 2x2 level makes 44 bytes: 16 of header, 4 of count, 8 of width and height, 16 of pixels. A
// level whose pixel count doesn't match its sides fails the call before anything reaches the disk.
bool PictureCache::Store(uint64_t key, const std::vector<ImageData>& levels) const {
    if (folder_.empty() || levels.empty() || levels.size() > MAX_LEVELS) return false;
    std::string out = Header(MAGIC, key);
    Put32(out, static_cast<uint32_t>(levels.size()));
    for (const ImageData& level : levels) {
        if (level.Empty() || level.rgba.size() != static_cast<size_t>(level.width) * level.height * 4) return false;
        Put32(out, static_cast<uint32_t>(level.width));
        Put32(out, static_cast<uint32_t>(level.height));
        out.append(reinterpret_cast<const char*>(level.rgba.data()), level.rgba.size());
    }
    return Write(key, ".pic", out);
}

// An empty blob that was stored comes back as an empty string, which differs from nothing at all.
std::optional<std::string> PictureCache::LoadBytes(uint64_t key) const {
    if (folder_.empty()) return std::nullopt;
    const auto read = ReadWhole(PathOf(key, ".bytes"));
    if (!read) return std::nullopt;
    size_t at = 0;
    uint32_t length = 0;
    if (!ReadHeader(*read, BYTES_MAGIC, key, at) || !Get32(*read, at, length) || length > MAX_BYTES || read->size() != at + length)
        return std::nullopt;
    return read->substr(at);
}

bool PictureCache::StoreBytes(uint64_t key, std::string_view bytes) const {
    if (folder_.empty() || bytes.size() > MAX_BYTES) return false;
    std::string out = Header(BYTES_MAGIC, key);
    Put32(out, static_cast<uint32_t>(bytes.size()));
    out.append(bytes);
    return Write(key, ".bytes", out);
}

bool PictureCache::Write(uint64_t key, const char* extension, const std::string& out) const {
    std::error_code ec;
    // Must be asked before the folder is created. Pruning then runs just on the store that creates
    // the folder, not on each one.
    const bool fresh = !fs::exists(folder_, ec);
    fs::create_directories(folder_, ec);
    if (ec) return false;
    if (fresh) PruneOtherBuilds(fs::path(folder_));
    // Written beside its name and moved over it, so a reader never sees half a file; several
    // games starting at once may write the same one.
    const std::string path = PathOf(key, extension);
    // The process id keeps two games from writing into the same temporary file. PruneOtherBuilds
    // knows the .part ending and clears leftovers.
    const std::string temp = path + "." + std::to_string(::getpid()) + ".part";
    {
        // The inner block closes the stream, flushing its buffer, before the rename below.
        std::ofstream f(temp, std::ios::binary | std::ios::trunc);
        if (!f.write(out.data(), static_cast<std::streamsize>(out.size()))) {
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, path, ec);
    if (!ec) return true;
    fs::remove(temp, ec);
    return false;
}

}  // namespace engine
