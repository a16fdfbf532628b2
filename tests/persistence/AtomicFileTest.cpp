/*
 * Checks that a write either replaces the whole file or leaves the old one as it was, with no
 * temporary file behind. Each test works in its own folder, provokes a real condition of the file
 * system and then reads back the file, its backup and its temporary name. The failures come from
 * bad paths, folder permissions and a process limit, so the tests that change permissions or
 * limits also have to put them back.
 */
#include "engine/storage/AtomicFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

using engine::AtomicFile;
namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep runs that go on at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("trinket-atomic-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a folder from an earlier run that broke off may still be
        // here.
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "save.dat";
    }
    void TearDown() override {
        // A test can end early while the folder is read-only, and its entries could not be removed
        // then.
        fs::permissions(dir, fs::perms::owner_all);
        fs::remove_all(dir);
    }

    std::string Content(const fs::path& p) {
        auto read = AtomicFile::Read(p);
        // ASSERT_TRUE can't stand here, since it returns without a value and this function returns
        // a string. A failed read is recorded and gives an empty string.
        EXPECT_TRUE(read) << read.error;
        return read ? std::string(read.bytes->begin(), read.bytes->end()) : std::string();
    }

    fs::path dir;
    fs::path file;
};

}  // namespace

TEST_F(AtomicFileTest, WritesAndKeepsThePreviousContentAsBackup) {
    ASSERT_TRUE(AtomicFile::Write(file, "first"));
    EXPECT_EQ(Content(file), "first");
    // The first write has no earlier content to keep, so there is no backup yet.
    EXPECT_FALSE(fs::exists(AtomicFile::BackupPath(file)));

    // Two more writes show that the backup goes back one step only: after "third" it holds
    // "second, longer", and "first" is gone.
    ASSERT_TRUE(AtomicFile::Write(file, "second, longer"));
    ASSERT_TRUE(AtomicFile::Write(file, "third"));
    EXPECT_EQ(Content(file), "third");
    EXPECT_EQ(Content(AtomicFile::BackupPath(file)), "second, longer");
    EXPECT_FALSE(fs::exists(AtomicFile::TempPath(file)));

    // Without a new backup the existing one is neither updated to "third" nor deleted.
    ASSERT_TRUE(AtomicFile::Write(file, "fourth", /*keepBackup=*/false));
    EXPECT_EQ(Content(AtomicFile::BackupPath(file)), "second, longer");
}

TEST_F(AtomicFileTest, StaleTempFileFromACrashIsReplaced) {
    // Longer than the new content, so a write that did not cut the old file short would leave a
    // visible tail.
    std::ofstream(AtomicFile::TempPath(file)) << "half-written garbage that is longer";
    ASSERT_TRUE(AtomicFile::Write(file, "good"));
    EXPECT_EQ(Content(file), "good");
    EXPECT_FALSE(fs::exists(AtomicFile::TempPath(file)));
}

TEST_F(AtomicFileTest, UnwritablePlacesFailCleanly) {
    std::ofstream(dir / "plain") << "x";
    fs::create_directories(dir / "folder");
    const fs::path cases[] = {
        dir / "missing" / "save.dat",  // folder does not exist
        dir / "plain" / "save.dat",    // "folder" is a file
        dir / "folder",                // the name is taken by a folder
        "",
    };
    for (const fs::path& p : cases) {
        auto result = AtomicFile::Write(p, "data");
        EXPECT_FALSE(result.ok) << p;
        EXPECT_FALSE(result.error.empty()) << p;
        // An empty path names no file, so there is no temporary name to look for.
        if (!p.empty()) {
            EXPECT_FALSE(fs::exists(AtomicFile::TempPath(p))) << p;
        }
    }
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(AtomicFileTest, ReadOnlyFolderFailsAndKeepsTheOldFile) {
    ASSERT_TRUE(AtomicFile::Write(file, "old"));
    // Read and execute still allow existing files to be opened, but without the write right no
    // entry can be created in the folder, which is what the temporary file needs.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    // The write runs in a child process; as root the child becomes "nobody" first, since root
    // ignores folder permissions.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Exit code 3 is kept for this case, so the parent can tell a skipped test from a failed
        // one.
        if (::geteuid() == 0 && ::setuid(65534) != 0) ::_exit(3);
        auto result = AtomicFile::Write(file, "new");
        // The child reports through its exit code, because an expectation that fails there would
        // not reach the parent's results. It leaves by _exit so that the parent's exit handlers
        // and buffered output are not run or written twice.
        bool clean = !result.ok && result.error.find("cannot create") != std::string::npos &&
                     !fs::exists(AtomicFile::TempPath(file));
        ::_exit(clean ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only if the child ended by itself; a child stopped by a signal
    // fails here.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "cannot drop root rights here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    fs::permissions(dir, fs::perms::owner_all);
    EXPECT_EQ(Content(file), "old");
}

// A file size limit stands in for a full disk: the write stops part way with an error.
TEST_F(AtomicFileTest, WriteThatRunsOutOfSpaceLeavesTheOldFile) {
    ASSERT_TRUE(AtomicFile::Write(file, "old content"));
    std::string big(64 * 1024, 'n');

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process when the limit is passed. Ignored, it lets the write
    // return an error instead.
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The 64 KiB do not fit into 4096 bytes. Limit and handler are put back before the first
    // expectation, as they hold for the whole process and would also affect the test program's own
    // output files.
    auto result = AtomicFile::Write(file, big);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cannot write"), std::string::npos) << result.error;
    EXPECT_EQ(Content(file), "old content");
    EXPECT_FALSE(fs::exists(AtomicFile::TempPath(file)));
}

TEST_F(AtomicFileTest, ReadReportsWhatWentWrong) {
    auto missing = AtomicFile::Read(dir / "none");
    EXPECT_FALSE(missing);
    // `missing` tells a file that is not there from one that can't be used: a folder or a file
    // that is too big fails with it false.
    EXPECT_TRUE(missing.missing);

    auto folder = AtomicFile::Read(dir);
    EXPECT_FALSE(folder);
    EXPECT_FALSE(folder.missing);
    EXPECT_NE(folder.error.find("not a regular file"), std::string::npos) << folder.error;

    ASSERT_TRUE(AtomicFile::Write(file, std::string(100, 'a')));
    // The limit is inclusive: 100 bytes fail against 99 and pass against 100.
    auto tooBig = AtomicFile::Read(file, 99);
    EXPECT_FALSE(tooBig);
    EXPECT_FALSE(tooBig.missing);
    EXPECT_TRUE(AtomicFile::Read(file, 100));

    // An empty file is a successful read with no bytes, not a missing file.
    ASSERT_TRUE(AtomicFile::Write(file, ""));
    auto empty = AtomicFile::Read(file);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty.bytes->empty());
}
