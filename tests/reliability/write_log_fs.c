// SPDX-License-Identifier: BSD-3-Clause
/*
 * write-log-fs: a FUSE file system that serves disk images and records every
 * write made to them (with its data), every discard and every fsync, in the
 * one order in which its single thread receives them.
 *
 * A loop device on a served image turns a file system's block writes into
 * writes here and its cache flushes into fsyncs of the image. The log then
 * holds what is needed to rebuild every state the disk could be left in by a
 * power cut: the writes up to any flush, and any subset of the writes made
 * since the last one.
 *
 *   write-log-fs LOG MOUNTPOINT IMAGE... [-o FUSE-OPTION]...
 *
 * The images appear in MOUNTPOINT as "0", "1", ...; writing anything to
 * "mark" puts a marker in the log (the moment a program under test ended).
 * Every record starts with 24 bytes, little endian:
 *   u8 kind  'W' write (followed by `length` bytes of data), 'Z' discard or
 *            zeroed range, 'F' flush, 'M' marker
 *   u8 image, u16 zero, u32 length, u64 offset, u64 sequence number
 * Runs in the foreground until unmounted; the log is complete once it exits.
 */
#define FUSE_USE_VERSION 35
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum
{
    kMaxImages = 8,
    kMarkIndex = kMaxImages
};

static struct
{
    FILE* log;
    int images[kMaxImages];
    int imageCount;
    uint64_t sequence;
} g_state;

/* A log that cannot be written makes every state built from it wrong:
   stop at once rather than serve on. */
static void Record(char kind, int image, uint64_t offset, uint32_t length, const void* data)
{
    unsigned char header[24] = {0};
    header[0] = (unsigned char)kind;
    header[1] = (unsigned char)image;
    for (int i = 0; i < 4; ++i)
        header[4 + i] = (unsigned char)(length >> (8 * i));
    for (int i = 0; i < 8; ++i) {
        header[8 + i] = (unsigned char)(offset >> (8 * i));
        header[16 + i] = (unsigned char)(g_state.sequence >> (8 * i));
    }
    ++g_state.sequence;
    if (fwrite(header, sizeof header, 1, g_state.log) != 1 || (data && fwrite(data, length, 1, g_state.log) != 1)) {
        perror("write-log-fs: log");
        abort();
    }
}

/* "/3" -> 3, "/mark" -> kMarkIndex, anything else -> -1. */
static int IndexOf(const char* path)
{
    if (strcmp(path, "/mark") == 0)
        return kMarkIndex;
    if (path[0] != '/' || path[1] < '0' || path[1] > '9' || path[2] != '\0')
        return -1;
    const int index = path[1] - '0';
    return index < g_state.imageCount ? index : -1;
}

static void* Init(struct fuse_conn_info* conn, struct fuse_config* config)
{
    // No page cache on the images: every write reaches this process in the
    // order the loop device issues it, and a flush finds nothing held back.
    conn->want &= ~(unsigned)FUSE_CAP_WRITEBACK_CACHE;
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->auto_cache = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    return NULL;
}

static int GetAttr(const char* path, struct stat* st, struct fuse_file_info* fi)
{
    (void)fi;
    memset(st, 0, sizeof *st);
    if (strcmp(path, "/") == 0) {
        st->st_mode = S_IFDIR | 0700;
        st->st_nlink = 2;
        return 0;
    }
    const int index = IndexOf(path);
    if (index < 0)
        return -ENOENT;
    st->st_mode = S_IFREG | 0600;
    st->st_nlink = 1;
    if (index == kMarkIndex)
        return 0;
    struct stat image;
    if (fstat(g_state.images[index], &image) != 0)
        return -errno;
    st->st_size = image.st_size;
    st->st_blocks = image.st_blocks;
    st->st_mtim = image.st_mtim;
    return 0;
}

static int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info* fi,
                   enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (strcmp(path, "/") != 0)
        return -ENOTDIR;
    fill(buffer, ".", NULL, 0, 0);
    fill(buffer, "..", NULL, 0, 0);
    for (int i = 0; i < g_state.imageCount; ++i) {
        const char name[2] = {(char)('0' + i), '\0'};
        fill(buffer, name, NULL, 0, 0);
    }
    fill(buffer, "mark", NULL, 0, 0);
    return 0;
}

static int Open(const char* path, struct fuse_file_info* fi)
{
    const int index = IndexOf(path);
    if (index < 0)
        return -ENOENT;
    fi->fh = (uint64_t)index;
    fi->direct_io = 1;
    fi->keep_cache = 0;
    return 0;
}

static int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    if (fi->fh == kMarkIndex)
        return 0;
    const ssize_t n = pread(g_state.images[fi->fh], buffer, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int Write(const char* path, const char* data, size_t size, off_t offset, struct fuse_file_info* fi)
{
    (void)path;
    if (fi->fh == kMarkIndex) {
        Record('M', 0, 0, 0, NULL);
        return (int)size;
    }
    Record('W', (int)fi->fh, (uint64_t)offset, (uint32_t)size, data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(g_state.images[fi->fh], data + done, size - done, offset + (off_t)done);
        if (n < 0)
            return -errno;
        done += (size_t)n;
    }
    return (int)size;
}

static int Fsync(const char* path, int dataOnly, struct fuse_file_info* fi)
{
    (void)path;
    (void)dataOnly;
    // The images live in memory or on a disk that is not under test: the
    // record is all that a flush has to leave.
    if (fi->fh != kMarkIndex)
        Record('F', (int)fi->fh, 0, 0, NULL);
    return 0;
}

static int Fallocate(const char* path, int mode, off_t offset, off_t length, struct fuse_file_info* fi)
{
    (void)path;
    if (fi->fh == kMarkIndex)
        return -EOPNOTSUPP;
    if (fallocate(g_state.images[fi->fh], mode, offset, length) != 0)
        return -errno;
    // A discarded range reads back as zeros here; after a power cut it may
    // hold either, and zeros are the harder case for a file system.
    if (mode & (FALLOC_FL_PUNCH_HOLE | FALLOC_FL_ZERO_RANGE))
        Record('Z', (int)fi->fh, (uint64_t)offset, (uint32_t)length, NULL);
    return 0;
}

static int Truncate(const char* path, off_t size, struct fuse_file_info* fi)
{
    (void)size;
    (void)fi;
    // Opening the marker for writing may truncate it; the images keep their size.
    return IndexOf(path) == kMarkIndex ? 0 : -EPERM;
}

static int Release(const char* path, struct fuse_file_info* fi)
{
    (void)path;
    (void)fi;
    return 0;
}

static void Destroy(void* data)
{
    (void)data;
    if (fclose(g_state.log) != 0) {
        perror("write-log-fs: log");
        abort();
    }
}

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s LOG MOUNTPOINT IMAGE... [-o FUSE-OPTION]...\n", argv[0]);
        return 2;
    }
    g_state.log = fopen(argv[1], "wb");
    if (!g_state.log) {
        perror(argv[1]);
        return 1;
    }
    static char logBuffer[1 << 20];
    setvbuf(g_state.log, logBuffer, _IOFBF, sizeof logBuffer);

    // Single-threaded and in the foreground: one thread receives every
    // request, so the log's order is the order they arrived in.
    char* fuseArgs[64] = {argv[0], "-f", "-s", argv[2]};
    int fuseCount = 4;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "-o") == 0 && i + 1 < argc && fuseCount + 2 < 64) {
            fuseArgs[fuseCount++] = argv[i];
            fuseArgs[fuseCount++] = argv[++i];
            continue;
        }
        if (g_state.imageCount == kMaxImages) {
            fprintf(stderr, "write-log-fs: at most %d images\n", kMaxImages);
            return 2;
        }
        const int fd = open(argv[i], O_RDWR | O_CLOEXEC);
        if (fd < 0) {
            perror(argv[i]);
            return 1;
        }
        g_state.images[g_state.imageCount++] = fd;
    }
    if (g_state.imageCount == 0) {
        fprintf(stderr, "write-log-fs: no image\n");
        return 2;
    }

    static const struct fuse_operations operations = {
        .getattr = GetAttr,
        .truncate = Truncate,
        .open = Open,
        .read = Read,
        .write = Write,
        .release = Release,
        .fsync = Fsync,
        .readdir = ReadDir,
        .init = Init,
        .destroy = Destroy,
        .fallocate = Fallocate,
    };
    return fuse_main(fuseCount, fuseArgs, &operations, NULL);
}
