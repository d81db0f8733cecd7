// SPDX-License-Identifier: BSD-3-Clause
// vantrel-bench-floor: the least work any tool must do to rename a DICOM file
// set, as a yardstick for the others.
//
//   vantrel-bench-floor move SOURCE          rename every image in place
//   vantrel-bench-floor copy SOURCE DEST     copy every image into DEST
//   vantrel-bench-floor read SOURCE [THREADS] only read every image's head, on
//                                            THREADS threads (default 1)
//   vantrel-bench-floor scan SOURCE [THREADS] the same for every file found in
//                                            SOURCE's tree, without the
//                                            DICOMDIR; prints how many it read
//
// It reads the DICOMDIR's bytes and takes each Referenced File ID from them
// with a plain byte scan (no tree, no checks); per image it opens the file,
// reads its first 4 KiB (where the attributes a name needs are), closes it,
// then renames it without replacing anything (renameat2 RENAME_NOREPLACE) or
// copies it (copy_file_range into a new file created exclusively). Names are
// numbered: building real names is bookkeeping any tool does in memory.
// The read mode is the floor of a dry run: with a cold cache the disk waits
// dominate, and several reads in flight may overlap them. The scan mode is
// the floor of a run that finds its images without the DICOMDIR: it lists
// the tree on one thread (folder entries only, no stat where the file system
// gives the entry's type), skipping hidden entries and the DICOMDIR as a
// scan does, names sorted so that the heads are read in the order they were
// written (a hashed folder lists them in no useful order), then reads each
// file's head as the read mode does.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return done == bytes.size();
}

// Every (0004,1500) CS value in an Explicit VR Little Endian DICOMDIR, as a
// relative path.
std::vector<std::string> ReferencedFiles(const std::vector<unsigned char>& bytes)
{
    static const unsigned char kTag[] = {0x04, 0x00, 0x00, 0x15, 'C', 'S'};
    std::vector<std::string> files;
    for (std::size_t i = 0; i + 8 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, kTag, sizeof kTag) != 0)
            continue;
        const std::size_t length = bytes[i + 6] | (bytes[i + 7] << 8);
        if (i + 8 + length > bytes.size())
            break;
        std::string id(reinterpret_cast<const char*>(bytes.data() + i + 8), length);
        while (!id.empty() && id.back() == ' ')
            id.pop_back();
        for (char& c : id)
            if (c == '\\')
                c = '/';
        files.push_back(id);
        i += 7 + length;
    }
    return files;
}

bool ReadHead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char head[4096];
    const bool ok = ::read(fd, head, sizeof head) > 0;
    ::close(fd);
    return ok;
}

bool Copy(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n == 0)
            break;
        if (n < 0) {
            ok = false;
            break;
        }
    }
    ::close(in);
    return ::close(out) == 0 && ok;
}

// Every regular file below `folder`, as a path relative to `root`, but
// hidden ones and any DICOMDIR, folder by folder with names sorted; symbolic
// links are not followed.
bool ListTree(const std::string& root, const std::string& folder, std::vector<std::string>& files)
{
    const std::string path = folder.empty() ? root : root + "/" + folder;
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
        std::fprintf(stderr, "vantrel-bench-floor: %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    std::vector<std::string> folders;
    const std::size_t first = files.size();
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.' || std::strcmp(entry->d_name, "DICOMDIR") == 0)
            continue;
        const std::string name = folder.empty() ? entry->d_name : folder + "/" + entry->d_name;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st
            {};
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISREG(st.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type == DT_DIR)
            folders.push_back(name);
        else if (type == DT_REG)
            files.push_back(name);
    }
    ::closedir(dir);
    std::sort(files.begin() + static_cast<std::ptrdiff_t>(first), files.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& sub : folders)
        if (!ListTree(root, sub, files))
            return false;
    return true;
}

// Reads the head of every file, each of `threads` threads taking the next
// unread one.
bool ReadHeads(const std::string& source, const std::vector<std::string>& files, unsigned threads)
{
    std::atomic<std::size_t> next{0};
    std::atomic<bool> ok{true};
    auto work = [&] {
        for (std::size_t i = next++; i < files.size() && ok; i = next++) {
            if (!ReadHead(source + "/" + files[i])) {
                std::fprintf(stderr, "vantrel-bench-floor: %s/%s: %s\n", source.c_str(), files[i].c_str(),
                             std::strerror(errno));
                ok = false;
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t)
        pool.emplace_back(work);
    work();
    for (std::thread& thread : pool)
        thread.join();
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    const bool reads = mode == "read" || mode == "scan";
    const int threads = reads && argc == 4 ? std::atoi(argv[3]) : 1;
    if (!((mode == "move" && argc == 3) || (mode == "copy" && argc == 4) || (reads && (argc == 3 || argc == 4))) ||
        threads < 1 || threads > 64) {
        std::fprintf(stderr, "usage: vantrel-bench-floor move SOURCE | copy SOURCE DEST | read SOURCE [THREADS] | "
                             "scan SOURCE [THREADS]\n");
        return 2;
    }
    const std::string source = argv[2];
    const std::string dest = mode == "copy" ? argv[3] : source;

    if (mode == "scan") {
        std::vector<std::string> found;
        if (!ListTree(source, "", found) || !ReadHeads(source, found, static_cast<unsigned>(threads)))
            return 1;
        std::printf("%zu\n", found.size());
        return 0;
    }

    std::vector<unsigned char> dicomDir;
    if (!ReadWhole(source + "/DICOMDIR", dicomDir)) {
        std::fprintf(stderr, "vantrel-bench-floor: cannot read %s/DICOMDIR\n", source.c_str());
        return 1;
    }
    const std::vector<std::string> files = ReferencedFiles(dicomDir);
    if (mode == "read")
        return ReadHeads(source, files, static_cast<unsigned>(threads)) ? 0 : 1;
    std::size_t index = 0;
    for (const std::string& file : files) {
        const std::string from = source + "/" + file;
        char name[32];
        std::snprintf(name, sizeof name, "/F%07zu.IMA", index++);
        const std::string to = dest + name;
        bool ok = ReadHead(from);
        if (ok && mode == "move")
            ok = ::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), 1u) == 0;
        else if (ok)
            ok = Copy(from, to);
        if (!ok) {
            std::fprintf(stderr, "vantrel-bench-floor: %s: %s\n", from.c_str(), std::strerror(errno));
            return 1;
        }
    }
    return 0;
}
