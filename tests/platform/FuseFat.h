// SPDX-License-Identifier: BSD-3-Clause
#pragma once

// A FAT image mounted through FUSE, for the tests of the file layer and of
// what a file system allows. Needs root, /dev/fuse, mkfs.vfat and fusefat;
// a test skips without them.

#include "fixtures/FixtureBuilder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace fusefattest {

// The full path of an installed program, or "" when there is none.
inline std::string FindProgram(const std::string& name)
{
    for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

// Runs a program (no shell) with its output discarded; its exit status, or -1.
inline int RunQuietly(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace fusefattest

// A FAT image mounted through FUSE (fusefat) for the length of a test: like
// many USB sticks and network shares, a file system that knows neither a
// no-replace rename nor hard links.
class FuseFat : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string mkfs = fusefattest::FindProgram("mkfs.vfat");
        const std::string fusefat = fusefattest::FindProgram("fusefat");
        m_fusermount = fusefattest::FindProgram("fusermount");
        if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::geteuid() != 0)
            GTEST_SKIP() << "FUSE cannot be used here (no /dev/fuse, or not root)";
        if (mkfs.empty() || fusefat.empty() || m_fusermount.empty())
            GTEST_SKIP() << "mkfs.vfat, fusefat or fusermount is not installed";
        const std::string image = m_dir / "stick.img";
        fixtures::WriteBytes(image, "");
        ASSERT_EQ(::truncate(image.c_str(), 32 << 20), 0);
        ASSERT_EQ(fusefattest::RunQuietly({mkfs, image}), 0);
        ASSERT_EQ(::mkdir(Stick().c_str(), 0755), 0);
        if (fusefattest::RunQuietly({fusefat, "-o", "rw+", image, Stick()}) != 0)
            GTEST_SKIP() << "fusefat cannot mount here";
        m_mounted = true;
    }

    void TearDown() override
    {
        // Unmounted before the temporary folder goes, whatever the test did.
        for (int attempt = 0; m_mounted && attempt < 20; ++attempt) {
            m_mounted = fusefattest::RunQuietly({m_fusermount, "-u", Stick()}) != 0;
            if (m_mounted)
                ::usleep(100000);
        }
        if (m_mounted)
            fusefattest::RunQuietly({m_fusermount, "-u", "-z", Stick()});
    }

    std::string Stick() const { return m_dir / "stick"; }
    std::string Stick(const std::string& name) const { return Stick() + "/" + name; }
    std::string Disk(const std::string& name) const { return m_dir / name; }

private:
    fixtures::TempDir m_dir;
    std::string m_fusermount;
    bool m_mounted = false;
};
