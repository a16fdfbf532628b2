#pragma once
// Whole-file reads and crash-safe whole-file writes. A write goes to "<path>.tmp", is flushed to
// the disk, and is renamed over the old file, so the file under its real name always holds either
// the old content or the new one, never a mix. The old content is kept as "<path>.bak".
// Nothing here throws: failures come back as results with a readable reason.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct FileWriteResult {
    bool ok = false;
    std::string error;    // why the write failed; the old file is untouched then
    std::string warning;  // the write succeeded but something around it did not (backup, folder sync)

    explicit operator bool() const { return ok; }
};

struct FileReadResult {
    std::optional<std::vector<uint8_t>> bytes;
    bool missing = false;  // no file of that name: not an error in itself
    std::string error;

    explicit operator bool() const { return bytes.has_value(); }
};

class AtomicFile {
public:
    static constexpr size_t DEFAULT_MAX_READ = 64u << 20;

    static FileWriteResult Write(const std::filesystem::path& path, std::span<const uint8_t> bytes,
                                 bool keepBackup = true);
    static FileWriteResult Write(const std::filesystem::path& path, std::string_view text,
                                 bool keepBackup = true);
    // Files larger than maxBytes are refused rather than read into memory.
    static FileReadResult Read(const std::filesystem::path& path, size_t maxBytes = DEFAULT_MAX_READ);

    static std::filesystem::path TempPath(const std::filesystem::path& path);
    static std::filesystem::path BackupPath(const std::filesystem::path& path);
};

}  // namespace engine
