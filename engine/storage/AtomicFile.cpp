/*
 * Replaces a file by building the whole new content under a temporary name in the same folder,
 * because a rename swaps names in one step only within a single file system. Write keeps a fixed
 * order: new content written and flushed, old content put under the backup name, rename over the
 * real name, then a flush of the folder that holds the names. A failed backup or folder flush only
 * adds a warning; the other faults end the write with an error. Read stands apart, but the backup
 * falls back on it to copy the old file.
 */
#include "engine/storage/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string Reason(int err) { return std::strerror(err); }

std::filesystem::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path p = path;
    p += suffix;
    return p;
}

// One write call may take only part of the buffer, so data and size move on by what was taken
// until nothing is left; an interrupted call is repeated. errno is copied to err at once, before a
// later call can change it.
bool WriteAll(int fd, const uint8_t* data, size_t size, int& err) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = errno;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Writes and flushes a whole new file; on failure nothing is left under that name.
bool WriteNewFile(const fs::path& path, const uint8_t* data, size_t size, std::string& error) {
    // O_TRUNC empties a leftover of this name from an interrupted run, so shorter new content
    // cannot end in the old tail.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = "cannot create " + path.string() + ": " + Reason(errno);
        return false;
    }
    int err = 0;
    bool ok = WriteAll(fd, data, size, err);
    if (!ok) {
        error = "cannot write " + path.string() + ": " + Reason(err);
    } else if (::fsync(fd) != 0) {
        ok = false;
        error = "cannot flush " + path.string() + ": " + Reason(errno);
    }
    // The descriptor is closed whatever happened before, but a failing close counts only when all
    // went well so far, so the first error message is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = "cannot close " + path.string() + ": " + Reason(errno);
    }
    if (!ok) ::unlink(path.c_str());
    return ok;
}

// stat follows symbolic links, so a link to a regular file counts too. A missing file gives false,
// which is why a first write makes no backup.
bool IsRegularFile(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Puts the current file's content under the backup name. A hard link costs no disk space, which
// matters when the disk is full; where links are not supported the content is copied.
bool KeepBackup(const fs::path& path, std::string& warning) {
    fs::path backup = AtomicFile::BackupPath(path);
    // link fails if the new name exists, so the staging name is cleared first. The previous backup
    // stays in place until the rename below replaces it. For "a.dat" this is "a.dat.bak.tmp",
    // which cannot collide with the "a.dat.tmp" that Write has already filled.
    fs::path staging = WithSuffix(backup, ".tmp");
    ::unlink(staging.c_str());
    if (::link(path.c_str(), staging.c_str()) != 0) {
        // SIZE_MAX lifts the read limit, since the old file has to be copied whatever its size.
        FileReadResult old = AtomicFile::Read(path, SIZE_MAX);
        if (!old) {
            warning = "no backup kept: " + old.error;
            return false;
        }
        if (!WriteNewFile(staging, old.bytes->data(), old.bytes->size(), warning)) {
            warning = "no backup kept: " + warning;
            return false;
        }
    }
    if (::rename(staging.c_str(), backup.c_str()) != 0) {
        warning = "no backup kept: cannot rename to " + backup.string() + ": " + Reason(errno);
        ::unlink(staging.c_str());
        return false;
    }
    return true;
}

// A rename changes the folder's entries, not the file, so the folder needs its own fsync. A bare
// file name has an empty parent path, hence ".". The message is added after a backup warning that
// may already be there.
void SyncFolder(const fs::path& path, std::string& warning) {
    fs::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        if (!warning.empty()) warning += "; ";
        warning += "cannot flush folder " + dir.string() + ": " + Reason(errno);
    }
    if (fd >= 0) ::close(fd);
}

}  // namespace

fs::path AtomicFile::TempPath(const fs::path& path) { return WithSuffix(path, ".tmp"); }

fs::path AtomicFile::BackupPath(const fs::path& path) { return WithSuffix(path, ".bak"); }

FileWriteResult AtomicFile::Write(const fs::path& path, std::span<const uint8_t> bytes,
                                  bool keepBackup) {
    FileWriteResult result;
    // Catches paths such as "saves/", which end in a separator and name no file.
    if (path.empty() || !path.has_filename()) {
        result.error = "cannot write \"" + path.string() + "\": not a file name";
        return result;
    }
    fs::path temp = TempPath(path);
    if (!WriteNewFile(temp, bytes.data(), bytes.size(), result.error)) return result;
    // Comes after the new file is complete, so a write that fails on a full disk leaves the
    // earlier backup alone. The rename below takes only the real name away from the old data,
    // which lives on under the backup name.
    if (keepBackup && IsRegularFile(path)) KeepBackup(path, result.warning);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        result.error = "cannot replace " + path.string() + ": " + Reason(errno);
        ::unlink(temp.c_str());
        return result;
    }
    SyncFolder(path, result.warning);
    result.ok = true;
    return result;
}

FileWriteResult AtomicFile::Write(const fs::path& path, std::string_view text, bool keepBackup) {
    return Write(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                 keepBackup);
}

FileReadResult AtomicFile::Read(const fs::path& path, size_t maxBytes) {
    FileReadResult result;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        result.missing = errno == ENOENT;
        result.error = "cannot open " + path.string() + ": " + Reason(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result.error = "cannot read " + path.string() + ": not a regular file";
        ::close(fd);
        return result;
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        result.error = "cannot read " + path.string() + ": " + std::to_string(st.st_size) +
                       " bytes is more than the " + std::to_string(maxBytes) + " allowed";
        ::close(fd);
        return result;
    }
    std::vector<uint8_t> bytes;
    try {
        bytes.reserve(static_cast<size_t>(st.st_size));
    } catch (const std::bad_alloc&) {
        result.error = "cannot read " + path.string() + ": out of memory";
        ::close(fd);
        return result;
    }
    uint8_t buffer[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.error = "cannot read " + path.string() + ": " + Reason(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        // The size from fstat is only a snapshot, and the file may grow while it is read. With
        // maxBytes 100, a file measured at 90 bytes that now yields 120 is refused here, before
        // those bytes are appended.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            result.error = "cannot read " + path.string() + ": larger than the " +
                           std::to_string(maxBytes) + " bytes allowed";
            ::close(fd);
            return result;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    ::close(fd);
    // An empty file sets an empty vector, so the result still counts as success.
    result.bytes = std::move(bytes);
    return result;
}

}  // namespace engine
