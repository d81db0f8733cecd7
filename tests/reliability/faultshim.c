// SPDX-License-Identifier: BSD-3-Clause
/*
 * faultshim: an LD_PRELOAD library that makes chosen file-system calls of an
 * unmodified program fail, so that tests can see how the program behaves when
 * a disk fills up, a medium starts failing or a folder goes away mid-run.
 *
 * Configured entirely by the environment of the process under test:
 *
 *   FAULTSHIM_OP      comma-separated call names to watch, e.g. "write,copy_file_range"
 *                     (open openat read pread write copy_file_range rename renameat2
 *                      link linkat unlink unlinkat rmdir fsync fdatasync syncfs close
 *                      fopen fread)
 *   FAULTSHIM_PATH    only calls whose path (or whose descriptor's path) contains this
 *   FAULTSHIM_FLAGS   open and openat only: calls whose flags include all of these,
 *                     e.g. "O_TMPFILE" (unnamed files) or "O_CREAT|O_EXCL"
 *   FAULTSHIM_NTH     the first matching call to fault, counting from 1 (default 1)
 *   FAULTSHIM_TIMES   how many matching calls to fault from then on (default 1, 0 = all)
 *   FAULTSHIM_ERRNO   the error to return: a name such as ENOSPC, or a number.
 *                     Without it the call is not failed, only the action runs.
 *   FAULTSHIM_ACTION  "rename:FROM:TO": rename FROM to TO just before the faulted call,
 *                     then let the call run (a file or folder vanishing mid-run);
 *                     "sleep:MS": wait MS milliseconds before each faulted call
 *                     (a slow disk or network: a run stretched over seconds)
 *   FAULTSHIM_LOG     a file that gets one line per fault: "<call> <errno> <path>"
 *
 * Further rules, each counting on its own, take the suffixes _2, _3 and _4
 * (FAULTSHIM_OP_2, FAULTSHIM_ERRNO_2, ...); the first rule that fires decides.
 *
 * Calls that do not match pass straight through to the C library.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#define SHIM_EXPORT __attribute__((visibility("default")))

/* Up to kMaxRules independent rules: FAULTSHIM_OP, FAULTSHIM_OP_2, ... */
enum
{
    kMaxRules = 4
};

struct Rule
{
    char ops[256];
    const char* path;
    int flags;
    long nth;
    long times;
    int error;
    const char* action;
    long seen;
};

static struct
{
    int loaded;
    int watchedAny;
    struct Rule rules[kMaxRules];
    const char* log;
    char allOps[kMaxRules * 256];
} g_config;

static const struct
{
    const char* name;
    int value;
} kErrnoNames[] = {
    {"ENOSPC", ENOSPC}, {"EIO", EIO},       {"EXDEV", EXDEV},     {"EACCES", EACCES},
    {"EROFS", EROFS},   {"ENOENT", ENOENT}, {"EPERM", EPERM},     {"EDQUOT", EDQUOT},
    {"EINTR", EINTR},   {"EINVAL", EINVAL}, {"ENOSYS", ENOSYS},   {"ENAMETOOLONG", ENAMETOOLONG},
    {"EEXIST", EEXIST}, {"EBUSY", EBUSY},   {"ENOTDIR", ENOTDIR}, {"EOPNOTSUPP", EOPNOTSUPP},
    {"EFBIG", EFBIG},   {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM},   {"EAGAIN", EAGAIN},
};

static const struct
{
    const char* name;
    int value;
} kFlagNames[] = {
    {"O_TMPFILE", O_TMPFILE}, {"O_CREAT", O_CREAT},         {"O_EXCL", O_EXCL},
    {"O_TRUNC", O_TRUNC},     {"O_DIRECTORY", O_DIRECTORY}, {"O_NOFOLLOW", O_NOFOLLOW},
};

/* "O_CREAT|O_EXCL" -> the bits; an unknown name stops the test at once. */
static int ParseFlags(const char* text)
{
    int flags = 0;
    char buffer[256];
    char* rest = NULL;
    snprintf(buffer, sizeof buffer, "%s", text);
    for (char* name = strtok_r(buffer, "|, ", &rest); name; name = strtok_r(NULL, "|, ", &rest)) {
        size_t k = 0;
        while (k < sizeof kFlagNames / sizeof kFlagNames[0] && strcmp(name, kFlagNames[k].name) != 0)
            ++k;
        if (k == sizeof kFlagNames / sizeof kFlagNames[0]) {
            fprintf(stderr, "faultshim: unknown flag %s\n", name);
            abort();
        }
        flags |= kFlagNames[k].value;
    }
    return flags;
}

static const char* RuleVariable(const char* name, int rule)
{
    char key[64];
    if (rule == 0)
        snprintf(key, sizeof key, "FAULTSHIM_%s", name);
    else
        snprintf(key, sizeof key, "FAULTSHIM_%s_%d", name, rule + 1);
    return getenv(key);
}

static void LoadConfig(void)
{
    if (g_config.loaded)
        return;
    g_config.loaded = 1;
    g_config.log = getenv("FAULTSHIM_LOG");
    for (int i = 0; i < kMaxRules; ++i) {
        struct Rule* rule = &g_config.rules[i];
        const char* ops = RuleVariable("OP", i);
        if (!ops || strlen(ops) + 3 >= sizeof rule->ops)
            continue;
        snprintf(rule->ops, sizeof rule->ops, ",%s,", ops);
        strncat(g_config.allOps, rule->ops, sizeof g_config.allOps - strlen(g_config.allOps) - 1);
        g_config.watchedAny = 1;
        rule->path = RuleVariable("PATH", i);
        const char* flags = RuleVariable("FLAGS", i);
        rule->flags = flags ? ParseFlags(flags) : 0;
        const char* nth = RuleVariable("NTH", i);
        rule->nth = nth ? atol(nth) : 1;
        const char* times = RuleVariable("TIMES", i);
        rule->times = times ? atol(times) : 1;
        const char* error = RuleVariable("ERRNO", i);
        if (error) {
            for (size_t k = 0; k < sizeof kErrnoNames / sizeof kErrnoNames[0]; ++k)
                if (strcmp(error, kErrnoNames[k].name) == 0)
                    rule->error = kErrnoNames[k].value;
            if (rule->error == 0)
                rule->error = atoi(error);
            if (rule->error == 0) {
                fprintf(stderr, "faultshim: unknown error %s\n", error);
                abort();
            }
        }
        rule->action = RuleVariable("ACTION", i);
    }
}

static void* Real(const char* name)
{
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol) {
        fprintf(stderr, "faultshim: no next definition of %s\n", name);
        abort();
    }
    return symbol;
}

/* dlsym gives an object pointer; ISO C only converts it through memory. */
typedef void (*AnyFn)(void);
static AnyFn RealFn(const char* name)
{
    void* symbol = Real(name);
    AnyFn fn;
    memcpy(&fn, &symbol, sizeof fn);
    return fn;
}

#define REAL(type, name) ((type)RealFn(#name))

static void FdPath(int fd, char* out, size_t size)
{
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, out, size - 1);
    out[n > 0 ? n : 0] = '\0';
}

/* callFlags: the flags of an open call, -1 for any other call. */
static int Watched(const struct Rule* rule, const char* key, const char* path1, const char* path2, int callFlags)
{
    if (rule->ops[0] == '\0' || !strstr(rule->ops, key))
        return 0;
    if (rule->flags && (callFlags == -1 || (callFlags & rule->flags) != rule->flags))
        return 0;
    if (rule->path && rule->path[0]) {
        const int hit = (path1 && strstr(path1, rule->path)) || (path2 && strstr(path2, rule->path));
        if (!hit)
            return 0;
    }
    return 1;
}

static void Sleep(const char* milliseconds)
{
    const long ms = atol(milliseconds);
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

/* first: whether this is the first call the rule fires on. A rename happens
   once; a wait before every call. */
static void RunAction(const char* action, int first)
{
    if (action && strncmp(action, "sleep:", 6) == 0) {
        const int saved = errno;
        Sleep(action + 6);
        errno = saved;
        return;
    }
    if (!first || !action || strncmp(action, "rename:", 7) != 0)
        return;
    char buffer[4096];
    snprintf(buffer, sizeof buffer, "%s", action + 7);
    char* separator = strchr(buffer, ':');
    if (!separator)
        return;
    *separator = '\0';
    typedef int (*RenameFn)(const char*, const char*);
    REAL(RenameFn, rename)(buffer, separator + 1);
}

static void LogFault(const char* op, int error, const char* path)
{
    if (!g_config.log)
        return;
    typedef FILE* (*FopenFn)(const char*, const char*);
    FILE* log = REAL(FopenFn, fopen)(g_config.log, "a");
    if (log) {
        fprintf(log, "%s %d %s\n", op, error, path ? path : "");
        fclose(log);
    }
}

/* Decides whether this call is to fail: its errno, or 0 to run it for real.
   Every rule counts the calls it watches on its own. */
static int FaultOpen(const char* op, const char* path1, const char* path2, int callFlags)
{
    LoadConfig();
    if (!g_config.watchedAny)
        return 0;
    char key[64];
    snprintf(key, sizeof key, ",%s,", op);
    int error = 0;
    for (int i = 0; i < kMaxRules; ++i) {
        struct Rule* rule = &g_config.rules[i];
        if (!Watched(rule, key, path1, path2, callFlags))
            continue;
        const long index = ++rule->seen;
        if (index < rule->nth || (rule->times > 0 && index >= rule->nth + rule->times))
            continue;
        RunAction(rule->action, index == rule->nth);
        if (error == 0 && (rule->error != 0 || rule->action)) {
            error = rule->error;
            LogFault(op, rule->error, path1);
        }
    }
    return error;
}

static int Fault(const char* op, const char* path1, const char* path2)
{
    return FaultOpen(op, path1, path2, -1);
}

static int FailWith(int error)
{
    errno = error;
    return -1;
}

static const char* AtPath(int dirfd, const char* path, char* buffer, size_t size)
{
    if (!path || path[0] == '/' || dirfd == AT_FDCWD)
        return path;
    char folder[4096];
    FdPath(dirfd, folder, sizeof folder);
    snprintf(buffer, size, "%s/%s", folder, path);
    return buffer;
}

static int OpenHasMode(int flags)
{
    return (flags & O_CREAT) != 0 || (flags & __O_TMPFILE) == __O_TMPFILE;
}

SHIM_EXPORT int open(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (OpenHasMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    const int error = FaultOpen("open", path, NULL, flags);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(const char*, int, ...);
    return REAL(Fn, open)(path, flags, mode);
}

SHIM_EXPORT int open64(const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (OpenHasMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    const int error = FaultOpen("open", path, NULL, flags);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(const char*, int, ...);
    return REAL(Fn, open64)(path, flags, mode);
}

SHIM_EXPORT int openat(int dirfd, const char* path, int flags, ...)
{
    mode_t mode = 0;
    if (OpenHasMode(flags)) {
        va_list args;
        va_start(args, flags);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    char buffer[8192];
    const int error = FaultOpen("openat", AtPath(dirfd, path, buffer, sizeof buffer), NULL, flags);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int, const char*, int, ...);
    return REAL(Fn, openat)(dirfd, path, flags, mode);
}

/* Descriptor calls look their path up only when the call is watched at all. */
static const char* PathOfFd(const char* op, int fd, char* buffer, size_t size)
{
    LoadConfig();
    char key[64];
    snprintf(key, sizeof key, ",%s,", op);
    buffer[0] = '\0';
    if (g_config.watchedAny && strstr(g_config.allOps, key))
        FdPath(fd, buffer, size);
    return buffer;
}

SHIM_EXPORT FILE* fopen(const char* path, const char* mode)
{
    const int error = Fault("fopen", path, NULL);
    if (error) {
        errno = error;
        return NULL;
    }
    typedef FILE* (*Fn)(const char*, const char*);
    return REAL(Fn, fopen)(path, mode);
}

SHIM_EXPORT FILE* fopen64(const char* path, const char* mode)
{
    const int error = Fault("fopen", path, NULL);
    if (error) {
        errno = error;
        return NULL;
    }
    typedef FILE* (*Fn)(const char*, const char*);
    return REAL(Fn, fopen64)(path, mode);
}

SHIM_EXPORT size_t fread(void* data, size_t size, size_t count, FILE* stream)
{
    char path[4096];
    const int error = Fault("fread", PathOfFd("fread", fileno(stream), path, sizeof path), NULL);
    if (error) {
        errno = error;
        return 0;
    }
    typedef size_t (*Fn)(void*, size_t, size_t, FILE*);
    return REAL(Fn, fread)(data, size, count, stream);
}

SHIM_EXPORT ssize_t read(int fd, void* data, size_t size)
{
    char path[4096];
    const int error = Fault("read", PathOfFd("read", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef ssize_t (*Fn)(int, void*, size_t);
    return REAL(Fn, read)(fd, data, size);
}

SHIM_EXPORT ssize_t pread(int fd, void* data, size_t size, off_t offset)
{
    char path[4096];
    const int error = Fault("pread", PathOfFd("pread", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef ssize_t (*Fn)(int, void*, size_t, off_t);
    return REAL(Fn, pread)(fd, data, size, offset);
}

SHIM_EXPORT ssize_t pread64(int fd, void* data, size_t size, off_t offset)
{
    char path[4096];
    const int error = Fault("pread", PathOfFd("pread", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef ssize_t (*Fn)(int, void*, size_t, off_t);
    return REAL(Fn, pread64)(fd, data, size, offset);
}

SHIM_EXPORT ssize_t write(int fd, const void* data, size_t size)
{
    char path[4096];
    const int error = Fault("write", PathOfFd("write", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef ssize_t (*Fn)(int, const void*, size_t);
    return REAL(Fn, write)(fd, data, size);
}

SHIM_EXPORT ssize_t copy_file_range(int in, off_t* inOffset, int out, off_t* outOffset, size_t size, unsigned int flags)
{
    char inPath[4096];
    char outPath[4096];
    PathOfFd("copy_file_range", in, inPath, sizeof inPath);
    PathOfFd("copy_file_range", out, outPath, sizeof outPath);
    const int error = Fault("copy_file_range", inPath, outPath);
    if (error)
        return FailWith(error);
    typedef ssize_t (*Fn)(int, off_t*, int, off_t*, size_t, unsigned int);
    return REAL(Fn, copy_file_range)(in, inOffset, out, outOffset, size, flags);
}

SHIM_EXPORT int rename(const char* from, const char* to)
{
    const int error = Fault("rename", from, to);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(const char*, const char*);
    return REAL(Fn, rename)(from, to);
}

SHIM_EXPORT int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    char fromBuffer[8192];
    char toBuffer[8192];
    const int error = Fault("renameat2", AtPath(fromDir, from, fromBuffer, sizeof fromBuffer),
                            AtPath(toDir, to, toBuffer, sizeof toBuffer));
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int, const char*, int, const char*, unsigned int);
    return REAL(Fn, renameat2)(fromDir, from, toDir, to, flags);
}

SHIM_EXPORT int link(const char* from, const char* to)
{
    const int error = Fault("link", from, to);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(const char*, const char*);
    return REAL(Fn, link)(from, to);
}

SHIM_EXPORT int linkat(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    char fromBuffer[8192];
    char toBuffer[8192];
    const int error = Fault("linkat", AtPath(fromDir, from, fromBuffer, sizeof fromBuffer),
                            AtPath(toDir, to, toBuffer, sizeof toBuffer));
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int, const char*, int, const char*, int);
    return REAL(Fn, linkat)(fromDir, from, toDir, to, flags);
}

SHIM_EXPORT int unlink(const char* path)
{
    const int error = Fault("unlink", path, NULL);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(const char*);
    return REAL(Fn, unlink)(path);
}

SHIM_EXPORT int unlinkat(int dirfd, const char* path, int flags)
{
    char buffer[8192];
    const int error = Fault("unlinkat", AtPath(dirfd, path, buffer, sizeof buffer), NULL);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int, const char*, int);
    return REAL(Fn, unlinkat)(dirfd, path, flags);
}

SHIM_EXPORT int rmdir(const char* path)
{
    const int error = Fault("rmdir", path, NULL);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(const char*);
    return REAL(Fn, rmdir)(path);
}

SHIM_EXPORT int fsync(int fd)
{
    char path[4096];
    const int error = Fault("fsync", PathOfFd("fsync", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int);
    return REAL(Fn, fsync)(fd);
}

SHIM_EXPORT int fdatasync(int fd)
{
    char path[4096];
    const int error = Fault("fdatasync", PathOfFd("fdatasync", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int);
    return REAL(Fn, fdatasync)(fd);
}

SHIM_EXPORT int syncfs(int fd)
{
    char path[4096];
    const int error = Fault("syncfs", PathOfFd("syncfs", fd, path, sizeof path), NULL);
    if (error)
        return FailWith(error);
    typedef int (*Fn)(int);
    return REAL(Fn, syncfs)(fd);
}

/* A failing close still releases the descriptor, as the kernel's does. */
SHIM_EXPORT int close(int fd)
{
    char path[4096];
    const int error = Fault("close", PathOfFd("close", fd, path, sizeof path), NULL);
    typedef int (*Fn)(int);
    const int result = REAL(Fn, close)(fd);
    if (error)
        return FailWith(error);
    return result;
}
