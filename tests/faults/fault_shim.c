/* A preloaded library that makes file system calls fail, by seed and
 * probability, under one directory, and keeps a model of what a crash would
 * keep, so that the fault tests can check every failure and every report.
 *
 * Environment:
 *   KELMORITE_FAULT_PREFIX    only calls on paths under this directory fail, and
 *                             calls on descriptors opened under it; unset: none
 *   KELMORITE_FAULT_SEED      the seed (a number)
 *   KELMORITE_FAULT_PERMILLE  "P" or "P,call=P,...": the chance of a fault per
 *                             call, per mille, for every call and for some
 *   KELMORITE_FAULT_FROM      "call=N,...": a call may fail only from its Nth
 *                             time on, counted over every path (a test that
 *                             needs the first sync to work and the second to
 *                             fail gives "syncfs=2" with syncfs=1000 above)
 *   KELMORITE_FAULT_LOG       the file each fault and each finding is appended to
 *   KELMORITE_FAULT_OPEN_ERRNO an error number every failed open gives
 *                             instead of one drawn (24: EMFILE)
 *   KELMORITE_FAULT_NO_TMPFILE when set, O_TMPFILE under the prefix gives
 *                             EOPNOTSUPP, as on a file system without unnamed
 *                             files (not logged: it is no fault)
 *   KELMORITE_FAULT_REPORTS   when set, a line "X -> PATH" that the program
 *                             writes to standard output claims PATH is durable:
 *                             one that is not is logged as "undurable". The line
 *                             is checked when the program hands it to stdio,
 *                             not when a buffer is flushed
 *
 * A call fails when a hash of the seed, the call, the path and how many times
 * that call was made on that path falls under its chance, so a seed replays
 * the same faults whatever the order of the threads. A file that has no name
 * of its own (an unnamed temporary file, a hidden temporary name, a directory
 * opened to create one) is named after the file its thread opened last: the
 * picture a job reads.
 *
 * The durability model follows Linux: a failed fsync or syncfs drops the data
 * that was not yet on disk ("lost"), reports it once to every other open
 * descriptor of the file (fsync) or of the file system (syncfs), and a later
 * sync that succeeds does not bring it back. A name made by link, rename or
 * create is durable once its directory or its file system is synced. */
#define _GNU_SOURCE  // NOLINT(bugprone-reserved-identifier): the C library's extensions
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_TMPFILE
#define O_TMPFILE (020000000 | O_DIRECTORY)
#endif

/* ---- the calls and their faults ---- */

enum Call {
    kOpen,
    kWrite,
    kPwrite,
    kFsync,
    kFdatasync,
    kSyncfs,
    kRename,
    kLink,
    kUnlink,
    kFallocate,
    kFtruncate,
    kFchmod,
    kFchown,
    kClose,
    kCalls
};

static const char* const kCallNames[kCalls] = {"open",      "write",  "pwrite", "fsync",  "fdatasync",
                                               "syncfs",    "rename", "link",   "unlink", "fallocate",
                                               "ftruncate", "fchmod", "fchown", "close"};

/* A write that stops part of the way: not an error, the caller must go on. */
#define SHORT_WRITE (-1)

/* The errors a call may give, as the kernel gives them. An open that creates
 * nothing may also say ENOENT of a file that is there, as a network file
 * system does for a moment. */
static const int kOpenRead[] = {EIO, EMFILE, ENOMEM, EACCES, ENOENT};
static const int kOpenCreate[] = {EIO, EMFILE, ENOMEM, ENOSPC, EDQUOT, EACCES};
static const int kWriteErrors[] = {EIO, ENOSPC, EDQUOT, EFBIG, SHORT_WRITE};
static const int kSyncErrors[] = {EIO, ENOSPC};
static const int kRenameErrors[] = {EIO, EACCES, ENOSPC};
static const int kLinkErrors[] = {EIO, EACCES, ENOSPC, EMLINK};
static const int kUnlinkErrors[] = {EIO, EACCES};
static const int kFallocateErrors[] = {ENOSPC, EIO, EOPNOTSUPP};
static const int kTruncateErrors[] = {EIO, EFBIG};
static const int kOwnerErrors[] = {EPERM, EIO};
static const int kCloseErrors[] = {EIO};

struct Errors {
    const int* list;
    size_t count;
};
#define ERRORS(list) ((struct Errors){(list), sizeof(list) / sizeof((list)[0])})

static struct Errors errorsOf(enum Call call, int creating)
{
    switch (call) {
    case kOpen: return creating ? ERRORS(kOpenCreate) : ERRORS(kOpenRead);
    case kWrite:
    case kPwrite: return ERRORS(kWriteErrors);
    case kFsync:
    case kFdatasync:
    case kSyncfs: return ERRORS(kSyncErrors);
    case kRename: return ERRORS(kRenameErrors);
    case kLink: return ERRORS(kLinkErrors);
    case kUnlink: return ERRORS(kUnlinkErrors);
    case kFallocate: return ERRORS(kFallocateErrors);
    case kFtruncate: return ERRORS(kTruncateErrors);
    case kFchmod:
    case kFchown: return ERRORS(kOwnerErrors);
    case kClose:
    case kCalls: break;
    }
    return ERRORS(kCloseErrors);
}

static const char* errorName(int error)
{
    switch (error) {
    case EIO: return "EIO";
    case EMFILE: return "EMFILE";
    case ENOMEM: return "ENOMEM";
    case ENOSPC: return "ENOSPC";
    case EDQUOT: return "EDQUOT";
    case EACCES: return "EACCES";
    case EFBIG: return "EFBIG";
    case EMLINK: return "EMLINK";
    case EOPNOTSUPP: return "EOPNOTSUPP";
    case EPERM: return "EPERM";
    case ENOENT: return "ENOENT";
    default: return "?";
    }
}

/* ---- configuration ---- */

static struct {
    int active;
    uint64_t seed;
    unsigned permille[kCalls];
    uint64_t from[kCalls]; /* a call fails only from its from-th time on */
    uint64_t made[kCalls]; /* the times each call was made under the prefix */
    char prefix[PATH_MAX];
    size_t prefixLength;
    int log;
    int reports;
    int noUnnamedFiles;
    int openError;  /* an error every failed open gives; 0: one drawn */
} config = {.log = -1};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t once = PTHREAD_ONCE_INIT;

/* The next definition of a function: the C library's (or a sanitizer's). */
static void* nextSymbol(void** slot, const char* name)
{
    void* symbol = __atomic_load_n(slot, __ATOMIC_ACQUIRE);
    if (symbol == NULL) {
        symbol = dlsym(RTLD_NEXT, name);
        __atomic_store_n(slot, symbol, __ATOMIC_RELEASE);
    }
    return symbol;
}

#define REAL(variable, name)                             \
    do {                                                 \
        static void* slot_;                              \
        void* symbol_ = nextSymbol(&slot_, name);        \
        memcpy(&(variable), &symbol_, sizeof(variable)); \
    } while (0)

static int realOpen(const char* path, int flags, mode_t mode)
{
    int (*next)(const char*, int, ...);
    REAL(next, "open");
    return next(path, flags, mode);
}

static ssize_t realWrite(int fd, const void* bytes, size_t count)
{
    ssize_t (*next)(int, const void*, size_t);
    REAL(next, "write");
    return next(fd, bytes, count);
}

static void normalize(char* path);

static void parsePermille(const char* text)
{
    char* end = NULL;
    const unsigned long all = strtoul(text, &end, 10);
    for (int call = 0; call < kCalls; ++call) config.permille[call] = (unsigned)(all > 1000 ? 1000 : all);
    while (end != NULL && *end == ',') {
        const char* name = end + 1;
        const char* equals = strchr(name, '=');
        if (equals == NULL) break;
        const unsigned long value = strtoul(equals + 1, &end, 10);
        for (int call = 0; call < kCalls; ++call)
            if (strlen(kCallNames[call]) == (size_t)(equals - name) &&
                strncmp(kCallNames[call], name, (size_t)(equals - name)) == 0)
                config.permille[call] = (unsigned)(value > 1000 ? 1000 : value);
    }
}

static void parseFrom(const char* text)
{
    while (text != NULL && *text != '\0') {
        const char* equals = strchr(text, '=');
        if (equals == NULL) break;
        char* end = NULL;
        const unsigned long long value = strtoull(equals + 1, &end, 10);
        for (int call = 0; call < kCalls; ++call)
            if (strlen(kCallNames[call]) == (size_t)(equals - text) &&
                strncmp(kCallNames[call], text, (size_t)(equals - text)) == 0)
                config.from[call] = value;
        text = end != NULL && *end == ',' ? end + 1 : NULL;
    }
}

static void initialize(void)
{
    const char* prefix = getenv("KELMORITE_FAULT_PREFIX");
    const char* seed = getenv("KELMORITE_FAULT_SEED");
    const char* permille = getenv("KELMORITE_FAULT_PERMILLE");
    const char* log = getenv("KELMORITE_FAULT_LOG");
    if (prefix != NULL && prefix[0] == '/' && strlen(prefix) < sizeof config.prefix) {
        strcpy(config.prefix, prefix);
        normalize(config.prefix);
        config.prefixLength = strlen(config.prefix);
        config.active = 1;
    }
    config.seed = seed != NULL ? strtoull(seed, NULL, 10) : 0;
    parsePermille(permille != NULL ? permille : "0");
    if (log != NULL) config.log = realOpen(log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    config.reports = getenv("KELMORITE_FAULT_REPORTS") != NULL;
    config.noUnnamedFiles = getenv("KELMORITE_FAULT_NO_TMPFILE") != NULL;
    const char* openErrno = getenv("KELMORITE_FAULT_OPEN_ERRNO");
    config.openError = openErrno != NULL ? atoi(openErrno) : 0;
    parseFrom(getenv("KELMORITE_FAULT_FROM"));
}

/* One line to the log, in one write so that lines of threads do not mix. */
static void logLine(const char* format, ...)
{
    if (config.log < 0) return;
    char line[3 * PATH_MAX];
    va_list arguments;
    va_start(arguments, format);
    const int length = vsnprintf(line, sizeof line - 1, format, arguments);
    va_end(arguments);
    if (length < 0) return;
    size_t size = (size_t)length < sizeof line - 2 ? (size_t)length : sizeof line - 2;
    line[size++] = '\n';
    if (realWrite(config.log, line, size) < 0) return;
}

/* ---- paths ---- */

/* snprintf that cuts a text too long for the buffer, which a key may be. */
__attribute__((format(printf, 3, 4))) static void format(char* out, size_t size, const char* text, ...)
{
    va_list arguments;
    va_start(arguments, text);
    if (vsnprintf(out, size, text, arguments) < 0) out[0] = '\0';
    va_end(arguments);
}

/* Removes ".", ".." and repeated slashes from an absolute path, in place. */
static void normalize(char* path)
{
    char* out = path;
    const char* in = path;
    while (*in != '\0') {
        while (*in == '/') ++in;
        const char* end = in;
        while (*end != '\0' && *end != '/') ++end;
        const size_t length = (size_t)(end - in);
        if (length == 0) break;
        if (length == 1 && in[0] == '.') {
        } else if (length == 2 && in[0] == '.' && in[1] == '.') {
            while (out > path && *--out != '/') {}
        } else {
            *out++ = '/';
            memmove(out, in, length);
            out += length;
        }
        in = end;
    }
    if (out == path) *out++ = '/';
    *out = '\0';
}

static int underPrefix(const char* path)
{
    return config.active && strncmp(path, config.prefix, config.prefixLength) == 0 &&
           (path[config.prefixLength] == '/' || path[config.prefixLength] == '\0');
}

static void directoryOf(const char* path, char* directory)
{
    strcpy(directory, path);
    char* slash = strrchr(directory, '/');
    if (slash == directory)
        directory[1] = '\0';
    else if (slash != NULL)
        *slash = '\0';
}

static int hiddenName(const char* path)
{
    const char* slash = strrchr(path, '/');
    return strncmp(slash != NULL ? slash + 1 : path, ".kelmorite-", 11) == 0;
}

/* ---- what the shim knows of descriptors, files and names ---- */

enum { kMostFds = 65536 };

struct Inode {
    dev_t device;
    ino_t inode;
    int state;          /* kClean, kDirty or kLost */
    uint64_t dirtiedAt; /* the change that made it dirty */
};
enum { kClean, kDirty, kLost };

/* Counts the changes, so that a sync makes durable only what changed before
 * it started: what a thread writes meanwhile may not be part of it. */
static uint64_t changes;

struct Descriptor {
    char path[PATH_MAX]; /* the path opened (the directory for an unnamed file) */
    char key[2 * PATH_MAX + 32];
    int directory;
    int errorPending;    /* a lost write not yet reported to this descriptor */
    unsigned syncfsSeen; /* the file system errors already reported to it */
    struct Inode* inode;
};

static struct Descriptor* descriptors[kMostFds];
static unsigned fileSystemErrors;

enum { kMostInodes = 1 << 14 };
static struct Inode inodes[kMostInodes];

static struct Inode* inodeOf(dev_t device, ino_t inode)
{
    size_t slot = (size_t)((inode * 0x9E3779B97F4A7C15ull) ^ device) % kMostInodes;
    for (size_t probe = 0; probe < kMostInodes; ++probe, slot = (slot + 1) % kMostInodes) {
        struct Inode* entry = &inodes[slot];
        if (entry->inode == 0) {
            entry->device = device;
            entry->inode = inode;
            entry->state = kClean;
            return entry;
        }
        if (entry->inode == inode && entry->device == device) return entry;
    }
    return NULL;
}

/* Names made and not yet synced, and names a failed sync lost. */
struct Name {
    char* path;
    char* directory;
    int lost;
    uint64_t madeAt;
};
static struct Name* names;
static size_t nameCount, nameCapacity;

static struct Name* findName(const char* path)
{
    for (size_t i = 0; i < nameCount; ++i)
        if (strcmp(names[i].path, path) == 0) return &names[i];
    return NULL;
}

static void dropName(size_t i)
{
    free(names[i].path);
    free(names[i].directory);
    names[i] = names[--nameCount];
}

static void nameMade(const char* path)
{
    struct Name* name = findName(path);
    if (name != NULL) {
        name->lost = 0;
        name->madeAt = ++changes;
        return;
    }
    if (nameCount == nameCapacity) {
        const size_t capacity = nameCapacity == 0 ? 64 : 2 * nameCapacity;
        struct Name* grown = realloc(names, capacity * sizeof *names);
        if (grown == NULL) return;
        names = grown;
        nameCapacity = capacity;
    }
    char directory[PATH_MAX];
    directoryOf(path, directory);
    names[nameCount].path = strdup(path);
    names[nameCount].directory = strdup(directory);
    names[nameCount].lost = 0;
    names[nameCount].madeAt = ++changes;
    if (names[nameCount].path != NULL && names[nameCount].directory != NULL)
        ++nameCount;
    else {
        free(names[nameCount].path);
        free(names[nameCount].directory);
    }
}

/* A sync of the directory (or of the whole file system when directory is
 * NULL) that started at change start: the names made before are durable, or
 * lost when the sync failed. */
static void namesSynced(const char* directory, uint64_t start, int failed)
{
    for (size_t i = 0; i < nameCount;) {
        if (names[i].lost || names[i].madeAt > start ||
            (directory != NULL && strcmp(names[i].directory, directory) != 0)) {
            ++i;
            continue;
        }
        if (failed) {
            logLine("lost-name\t%s", names[i].path);
            names[i].lost = 1;
            ++i;
        } else {
            dropName(i);
        }
    }
}

/* Hidden temporary names stand for the file they hold: the key of the
 * descriptor or context they were made for. */
struct Alias {
    char* path;
    char* key;
};
enum { kMostAliases = 4096 };
static struct Alias aliases[kMostAliases];

static const char* aliasOf(const char* path)
{
    for (size_t i = 0; i < kMostAliases; ++i)
        if (aliases[i].path != NULL && strcmp(aliases[i].path, path) == 0) return aliases[i].key;
    return NULL;
}

static void setAlias(const char* path, const char* key)
{
    struct Alias* free_ = NULL;
    for (size_t i = 0; i < kMostAliases; ++i) {
        if (aliases[i].path != NULL && strcmp(aliases[i].path, path) == 0) {
            free(aliases[i].key);
            aliases[i].key = strdup(key);
            return;
        }
        if (aliases[i].path == NULL && free_ == NULL) free_ = &aliases[i];
    }
    if (free_ == NULL) return;
    free_->path = strdup(path);
    free_->key = strdup(key);
}

static void dropAlias(const char* path)
{
    for (size_t i = 0; i < kMostAliases; ++i)
        if (aliases[i].path != NULL && strcmp(aliases[i].path, path) == 0) {
            free(aliases[i].path);
            free(aliases[i].key);
            aliases[i].path = aliases[i].key = NULL;
        }
}

/* The file this thread opened last: what its unnamed files are named after. */
static _Thread_local char context[PATH_MAX];

static struct Descriptor* descriptorOf(int fd) { return fd >= 3 && fd < kMostFds ? descriptors[fd] : NULL; }

/* The absolute path of a path given relative to a directory descriptor;
 * false when that directory is not one the shim knows. */
static int absolute(int directoryFd, const char* path, char* out)
{
    if (path == NULL) return 0;
    if (path[0] == '/') {
        if (strlen(path) >= PATH_MAX) return 0;
        strcpy(out, path);
    } else {
        char base[PATH_MAX];
        if (directoryFd == AT_FDCWD) {
            if (getcwd(base, sizeof base) == NULL) return 0;
        } else {
            const struct Descriptor* directory = descriptorOf(directoryFd);
            if (directory == NULL) return 0;
            strcpy(base, directory->path);
        }
        if (strlen(base) + strlen(path) + 2 > PATH_MAX) return 0;
        format(out, PATH_MAX, "%s/%s", base, path);
    }
    normalize(out);
    return 1;
}

/* A path under the prefix as the keys name it: relative to the prefix, so
 * that a seed replays the same faults in any work directory. */
static const char* relative(const char* path)
{
    if (!underPrefix(path)) return path;
    const char* rest = path + config.prefixLength;
    while (*rest == '/') ++rest;
    return *rest != '\0' ? rest : ".";
}

/* The key a path's faults are counted under. */
static void keyOfPath(const char* path, char* key)
{
    const char* alias = hiddenName(path) ? aliasOf(path) : NULL;
    strcpy(key, alias != NULL ? alias : relative(path));
}

/* ---- decisions ---- */

static uint64_t mix(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

static uint64_t hashText(const char* text)
{
    uint64_t hash = 0xCBF29CE484222325ull;
    for (; *text != '\0'; ++text) hash = (hash ^ (unsigned char)*text) * 0x100000001B3ull;
    return hash;
}

enum { kMostCounters = 1 << 18 };
static struct {
    uint64_t key;
    uint64_t count;
} counters[kMostCounters];

/* How many times the call was made on the key before, this one included. */
static uint64_t count(uint64_t key)
{
    key |= 1;
    size_t slot = (size_t)(key % kMostCounters);
    for (size_t probe = 0; probe < kMostCounters; ++probe, slot = (slot + 1) % kMostCounters) {
        if (counters[slot].key == 0) counters[slot].key = key;
        if (counters[slot].key == key) return ++counters[slot].count;
    }
    return 0;
}

/* The fault for this call: 0 for none, an error number, or SHORT_WRITE.
 * Called with the lock held. */
static int decide(enum Call call, const char* name, const char* key, int creating, uint64_t* draw)
{
    const uint64_t callKey = hashText(key) ^ mix((uint64_t)call + 1);
    const uint64_t n = count(callKey);
    const uint64_t hash = mix(config.seed ^ mix(callKey ^ mix(n)));
    *draw = mix(hash);
    if (++config.made[call] < config.from[call]) return 0;
    if (hash % 1000 >= config.permille[call]) return 0;
    const struct Errors errors = errorsOf(call, creating);
    const int error = call == kOpen && config.openError != 0 ? config.openError : errors.list[(hash >> 20) % errors.count];
    if (error != SHORT_WRITE) logLine("fault\t%s\t%s\t#%llu\t%s", name, key, (unsigned long long)n, errorName(error));
    return error;
}

/* ---- opening ---- */

static int creatingFlags(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

/* Records a descriptor opened under the prefix; a new file (unnamed, or
 * created exclusively) starts clean, whatever an earlier file of the same
 * inode number was. Called with the lock held. */
static void remember(int fd, const char* path, const char* key, int directory, int fresh)
{
    if (fd < 3 || fd >= kMostFds) return;
    struct Descriptor* descriptor = descriptors[fd];
    if (descriptor == NULL) descriptor = descriptors[fd] = malloc(sizeof *descriptor);
    if (descriptor == NULL) return;
    strcpy(descriptor->path, path);
    strcpy(descriptor->key, key);
    descriptor->directory = directory;
    descriptor->errorPending = 0;
    descriptor->syncfsSeen = fileSystemErrors;
    struct stat info;
    descriptor->inode = fstat(fd, &info) == 0 ? inodeOf(info.st_dev, info.st_ino) : NULL;
    if (fresh && descriptor->inode != NULL) descriptor->inode->state = kClean;
}

static void markDirty(struct Descriptor* descriptor)
{
    if (descriptor != NULL && descriptor->inode != NULL && !descriptor->directory) {
        descriptor->inode->state = kDirty;
        descriptor->inode->dirtiedAt = ++changes;
    }
}

static int openAt(const char* name, int directoryFd, const char* path, int flags, mode_t mode)
{
    pthread_once(&once, initialize);
    int (*next)(int, const char*, int, ...);
    REAL(next, "openat");
    char where[PATH_MAX], key[2 * PATH_MAX + 32];
    int tracked = 0, fault = 0, directory = 0;
    const int unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    pthread_mutex_lock(&lock);
    if (config.active && absolute(directoryFd, path, where) && underPrefix(where)) {
        tracked = 1;
        directory = !unnamed && (flags & (O_DIRECTORY | O_PATH)) != 0;
        if (unnamed) {
            format(key, sizeof key, "%s/(unnamed for %s)", relative(where), context);
        } else if (directory && context[0] != '\0') {
            format(key, sizeof key, "%s (for %s)", relative(where), context);
        } else if ((flags & O_CREAT) != 0 && hiddenName(where)) {
            char parent[PATH_MAX];
            directoryOf(where, parent);
            format(key, sizeof key, "%s/.kelmorite-(for %s)", relative(parent), context);
            setAlias(where, key);
        } else {
            keyOfPath(where, key);
            if (!directory && !hiddenName(where)) strcpy(context, relative(where));
        }
        uint64_t draw;
        fault = unnamed && config.noUnnamedFiles ? EOPNOTSUPP : decide(kOpen, name, key, creatingFlags(flags), &draw);
    }
    pthread_mutex_unlock(&lock);
    if (fault != 0) {
        errno = fault;
        return -1;
    }
    const int fd = next(directoryFd, path, flags, mode);
    if (fd >= 0 && tracked) {
        const int saved = errno;
        pthread_mutex_lock(&lock);
        remember(fd, where, key, directory, unnamed || (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL));
        if ((flags & O_CREAT) != 0) nameMade(where);
        if ((flags & O_TRUNC) != 0) markDirty(descriptors[fd]);
        pthread_mutex_unlock(&lock);
        errno = saved;
    }
    return fd;
}

static mode_t modeOf(int flags, va_list arguments)
{
    return creatingFlags(flags) ? (mode_t)va_arg(arguments, unsigned) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("open", AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("open64", AT_FDCWD, path, flags, mode);
}

int openat(int directoryFd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("openat", directoryFd, path, flags, mode);
}

int openat64(int directoryFd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return openAt("openat64", directoryFd, path, flags, mode);
}

/* The checked forms a fortified build calls (no mode: never creating). */
// NOLINTBEGIN(bugprone-reserved-identifier): the C library's own names
int __open_2(const char* path, int flags);
int __open64_2(const char* path, int flags);
int __openat_2(int directoryFd, const char* path, int flags);
int __openat64_2(int directoryFd, const char* path, int flags);
int __open_2(const char* path, int flags) { return openAt("open", AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { return openAt("open64", AT_FDCWD, path, flags, 0); }
int __openat_2(int directoryFd, const char* path, int flags) { return openAt("openat", directoryFd, path, flags, 0); }
int __openat64_2(int directoryFd, const char* path, int flags)
{
    return openAt("openat64", directoryFd, path, flags, 0);
}

// NOLINTEND(bugprone-reserved-identifier)

int creat(const char* path, mode_t mode) { return openAt("creat", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode); }
int creat64(const char* path, mode_t mode)
{
    return openAt("creat64", AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

/* ---- descriptor calls ---- */

/* The fault for a call on a descriptor opened under the prefix, or 0. */
static int decideFd(enum Call call, const char* name, int fd, uint64_t* draw)
{
    const struct Descriptor* descriptor = descriptorOf(fd);
    if (descriptor == NULL) return 0;
    return decide(call, name, descriptor->key, 0, draw);
}

/* A line "X -> PATH" on standard output claims PATH is durable. */
static char outLine[2 * PATH_MAX];
static size_t outLength;

static void checkReport(const char* line)
{
    const char* arrow = NULL;
    for (const char* at = strstr(line, " -> "); at != NULL; at = strstr(at + 1, " -> ")) arrow = at;
    if (arrow == NULL) return;
    char path[PATH_MAX];
    if (!absolute(AT_FDCWD, arrow + 4, path) || !underPrefix(path)) return;
    const struct Name* name = findName(path);
    if (name != NULL)
        logLine("undurable\t%s\t%s", path,
                name->lost ? "its name was lost by a failed sync" : "its name is not synced");
    struct stat info;
    if (stat(path, &info) != 0) {
        logLine("undurable\t%s\tit does not exist", path);
        return;
    }
    const struct Inode* inode = inodeOf(info.st_dev, info.st_ino);
    if (inode != NULL && inode->state != kClean)
        logLine("undurable\t%s\t%s", path,
                inode->state == kLost ? "its bytes were lost by a failed sync" : "its bytes are not synced");
}

static void watchOutput(const void* bytes, size_t size)
{
    const char* text = bytes;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '\n') {
            if (outLength + 1 < sizeof outLine) outLine[outLength++] = text[i];
            continue;
        }
        outLine[outLength] = '\0';
        checkReport(outLine);
        outLength = 0;
    }
}

static ssize_t writeCall(enum Call call, const char* name, int fd, const void* bytes, size_t size, off_t offset)
{
    pthread_once(&once, initialize);
    uint64_t draw = 0;
    pthread_mutex_lock(&lock);
    int fault = decideFd(call, name, fd, &draw);
    if (fault == SHORT_WRITE && size < 2) fault = EIO;
    if (fault == SHORT_WRITE) {
        const size_t part = 1 + (size_t)(draw % (size - 1));
        logLine("short\t%s\t%s\t%zu of %zu", name, descriptorOf(fd)->key, part, size);
        size = part;
    }
    if (fd == STDOUT_FILENO && config.reports) watchOutput(bytes, size);
    pthread_mutex_unlock(&lock);
    if (fault > 0) {
        errno = fault;
        return -1;
    }
    ssize_t written;
    if (call == kWrite) {
        written = realWrite(fd, bytes, size);
    } else {
        ssize_t (*next)(int, const void*, size_t, off_t);
        REAL(next, "pwrite64");
        written = next(fd, bytes, size, offset);
    }
    if (written > 0) {
        const int saved = errno;
        pthread_mutex_lock(&lock);
        markDirty(descriptorOf(fd));
        pthread_mutex_unlock(&lock);
        errno = saved;
    }
    return written;
}

ssize_t write(int fd, const void* bytes, size_t size) { return writeCall(kWrite, "write", fd, bytes, size, 0); }
ssize_t pwrite(int fd, const void* bytes, size_t size, off_t offset)
{
    return writeCall(kPwrite, "pwrite", fd, bytes, size, offset);
}
ssize_t pwrite64(int fd, const void* bytes, size_t size, off64_t offset)
{
    return writeCall(kPwrite, "pwrite64", fd, bytes, size, offset);
}

/* Standard output as the program writes it: stdio reaches the descriptor
 * through the C library's own write, which no preloaded library sees, so the
 * lines are read where the program hands them over (C++ streams call fwrite
 * and putc; putchar, which the C library's header defines inline, is left
 * alone). */
static void watchStream(FILE* stream, const void* bytes, size_t size)
{
    pthread_once(&once, initialize);
    if (!config.reports || stream != stdout) return;
    pthread_mutex_lock(&lock);
    watchOutput(bytes, size);
    pthread_mutex_unlock(&lock);
}

size_t fwrite(const void* bytes, size_t size, size_t count, FILE* stream)
{
    size_t (*next)(const void*, size_t, size_t, FILE*);
    REAL(next, "fwrite");
    watchStream(stream, bytes, size * count);
    return next(bytes, size, count, stream);
}

int fputs(const char* text, FILE* stream)
{
    int (*next)(const char*, FILE*);
    REAL(next, "fputs");
    watchStream(stream, text, strlen(text));
    return next(text, stream);
}

int puts(const char* text)
{
    int (*next)(const char*);
    REAL(next, "puts");
    watchStream(stdout, text, strlen(text));
    watchStream(stdout, "\n", 1);
    return next(text);
}

int fputc(int c, FILE* stream)
{
    int (*next)(int, FILE*);
    REAL(next, "fputc");
    const char byte = (char)c;
    watchStream(stream, &byte, 1);
    return next(c, stream);
}

int putc(int c, FILE* stream)
{
    int (*next)(int, FILE*);
    REAL(next, "putc");
    const char byte = (char)c;
    watchStream(stream, &byte, 1);
    return next(c, stream);
}

/* fsync or fdatasync: the file's data (a directory's names) durable, or lost
 * when it fails. */
static int syncCall(enum Call call, const char* name, int fd)
{
    pthread_once(&once, initialize);
    uint64_t draw;
    pthread_mutex_lock(&lock);
    struct Descriptor* descriptor = descriptorOf(fd);
    const uint64_t start = changes;
    const int fault = decideFd(call, name, fd, &draw);
    if (fault != 0) {
        if (descriptor->directory) namesSynced(descriptor->path, start, 1);
        if (descriptor->inode != NULL && descriptor->inode->state == kDirty) {
            logLine("lost-data\t%s", descriptor->key);
            descriptor->inode->state = kLost;
        }
        descriptor->errorPending = 0;
        ++fileSystemErrors;
    }
    pthread_mutex_unlock(&lock);
    if (fault != 0) {
        errno = fault;
        return -1;
    }
    int (*next)(int);
    if (call == kFsync)
        REAL(next, "fsync");
    else
        REAL(next, "fdatasync");
    int result = next(fd);
    if (result == 0 && descriptor != NULL) {
        pthread_mutex_lock(&lock);
        if (descriptor == descriptorOf(fd)) {
            if (descriptor->directory) namesSynced(descriptor->path, start, 0);
            struct Inode* inode = descriptor->inode;
            if (inode != NULL && inode->state == kDirty && inode->dirtiedAt <= start) inode->state = kClean;
            if (descriptor->errorPending) {
                descriptor->errorPending = 0;
                logLine("again\t%s\t%s\tEIO", name, descriptor->key);
                result = -1;
            }
        }
        pthread_mutex_unlock(&lock);
        if (result != 0) errno = EIO;
    }
    return result;
}

int fsync(int fd) { return syncCall(kFsync, "fsync", fd); }
int fdatasync(int fd) { return syncCall(kFdatasync, "fdatasync", fd); }

/* A sync of the one file system every file under the prefix is taken to be
 * on: everything changed before it durable, or lost when it fails, each
 * descriptor of a lost file then reporting it once. */
int syncfs(int fd)
{
    pthread_once(&once, initialize);
    uint64_t draw;
    pthread_mutex_lock(&lock);
    struct Descriptor* descriptor = descriptorOf(fd);
    const uint64_t start = changes;
    const int fault = decideFd(kSyncfs, "syncfs", fd, &draw);
    if (fault != 0) {
        namesSynced(NULL, start, 1);
        for (int other = 3; other < kMostFds; ++other) {
            struct Descriptor* open = descriptors[other];
            if (open == NULL || open->inode == NULL || open->inode->state != kDirty) continue;
            logLine("lost-data\t%s", open->key);
            open->errorPending = 1;
        }
        for (size_t i = 0; i < kMostInodes; ++i)
            if (inodes[i].inode != 0 && inodes[i].state == kDirty) inodes[i].state = kLost;
        descriptor->syncfsSeen = ++fileSystemErrors;
    }
    pthread_mutex_unlock(&lock);
    if (fault != 0) {
        errno = fault;
        return -1;
    }
    int (*next)(int);
    REAL(next, "syncfs");
    int result = next(fd);
    if (result == 0 && descriptor != NULL) {
        pthread_mutex_lock(&lock);
        if (descriptor == descriptorOf(fd)) {
            namesSynced(NULL, start, 0);
            for (size_t i = 0; i < kMostInodes; ++i)
                if (inodes[i].inode != 0 && inodes[i].state == kDirty && inodes[i].dirtiedAt <= start)
                    inodes[i].state = kClean;
            if (descriptor->syncfsSeen != fileSystemErrors) {
                descriptor->syncfsSeen = fileSystemErrors;
                logLine("again\tsyncfs\t%s\tEIO", descriptor->key);
                result = -1;
            }
        }
        pthread_mutex_unlock(&lock);
        if (result != 0) errno = EIO;
    }
    return result;
}

/* The fault of a call on a descriptor: errno set and true when it fails. */
static int failsOnFd(enum Call call, const char* name, int fd)
{
    pthread_once(&once, initialize);
    uint64_t draw;
    pthread_mutex_lock(&lock);
    const int fault = decideFd(call, name, fd, &draw);
    pthread_mutex_unlock(&lock);
    if (fault != 0) errno = fault;
    return fault != 0;
}

/* After a call that changed the file's size or data: its data is dirty. */
static int changed(int fd, int result)
{
    if (result == 0) {
        const int saved = errno;
        pthread_mutex_lock(&lock);
        markDirty(descriptorOf(fd));
        pthread_mutex_unlock(&lock);
        errno = saved;
    }
    return result;
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    int (*next)(int, int, off_t, off_t);
    REAL(next, "fallocate");
    if (failsOnFd(kFallocate, "fallocate", fd)) return -1;
    return changed(fd, next(fd, mode, offset, length));
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    int (*next)(int, int, off64_t, off64_t);
    REAL(next, "fallocate64");
    if (failsOnFd(kFallocate, "fallocate64", fd)) return -1;
    return changed(fd, next(fd, mode, offset, length));
}

int ftruncate(int fd, off_t length)
{
    int (*next)(int, off_t);
    REAL(next, "ftruncate");
    if (failsOnFd(kFtruncate, "ftruncate", fd)) return -1;
    return changed(fd, next(fd, length));
}

int ftruncate64(int fd, off64_t length)
{
    int (*next)(int, off64_t);
    REAL(next, "ftruncate64");
    if (failsOnFd(kFtruncate, "ftruncate64", fd)) return -1;
    return changed(fd, next(fd, length));
}

int fchmod(int fd, mode_t mode)
{
    int (*next)(int, mode_t);
    REAL(next, "fchmod");
    if (failsOnFd(kFchmod, "fchmod", fd)) return -1;
    return next(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group)
{
    int (*next)(int, uid_t, gid_t);
    REAL(next, "fchown");
    if (failsOnFd(kFchown, "fchown", fd)) return -1;
    return next(fd, owner, group);
}

/* Closes the descriptor whatever happens, as Linux does; a failed close of a
 * file with data not yet on disk loses it (as on a network file system). */
/* ---- copies of descriptors ---- */

/* A copy of a descriptor refers to the same open file: it gets the same
 * record (the copy's own, so that closing one leaves the other). An earlier
 * record of the new number is dropped, as dup2 closes it. */
static int copied(int from, int to)
{
    if (to < 0) return to;
    const int saved = errno;
    pthread_mutex_lock(&lock);
    if (to >= 3 && to < kMostFds && to != from) {
        free(descriptors[to]);
        descriptors[to] = NULL;
        const struct Descriptor* original = descriptorOf(from);
        if (original != NULL) {
            struct Descriptor* copy = malloc(sizeof *copy);
            if (copy != NULL) *copy = *original;
            descriptors[to] = copy;
        }
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return to;
}

int dup(int fd)
{
    int (*next)(int);
    REAL(next, "dup");
    return copied(fd, next(fd));
}

int dup2(int fd, int to)
{
    int (*next)(int, int);
    REAL(next, "dup2");
    return copied(fd, next(fd, to));
}

int dup3(int fd, int to, int flags)
{
    int (*next)(int, int, int);
    REAL(next, "dup3");
    return copied(fd, next(fd, to, flags));
}

/* Every command's argument is passed on as the C library passes it: one
 * machine word, read as a pointer. */
static int fcntlThrough(const char* name, int fd, int command, void* argument)
{
    int (*next)(int, int, ...);
    if (strcmp(name, "fcntl64") == 0)
        REAL(next, "fcntl64");
    else
        REAL(next, "fcntl");
    const int result = next(fd, command, argument);
    if (command == F_DUPFD || command == F_DUPFD_CLOEXEC) return copied(fd, result);
    return result;
}

int fcntl(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlThrough("fcntl", fd, command, argument);
}

int fcntl64(int fd, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlThrough("fcntl64", fd, command, argument);
}

int close(int fd)
{
    pthread_once(&once, initialize);
    int (*next)(int);
    REAL(next, "close");
    uint64_t draw;
    pthread_mutex_lock(&lock);
    struct Descriptor* descriptor = descriptorOf(fd);
    const int fault = decideFd(kClose, "close", fd, &draw);
    if (descriptor != NULL) {
        if (fault != 0 && descriptor->inode != NULL && descriptor->inode->state == kDirty) {
            logLine("lost-data\t%s", descriptor->key);
            descriptor->inode->state = kLost;
        }
        descriptors[fd] = NULL;
        free(descriptor);
    }
    pthread_mutex_unlock(&lock);
    const int result = next(fd);
    if (fault != 0 && result == 0) {
        errno = fault;
        return -1;
    }
    return result;
}

/* ---- names ---- */

/* rename, link and unlink. The fault is decided on the new name (the one
 * removed for unlink), which is the file's own: a hidden temporary name
 * stands for the file it holds. */
static int nameCall(enum Call call, const char* name, int oldDirectory, const char* oldPath, int newDirectory,
                    const char* newPath, int emptyPath)
{
    pthread_once(&once, initialize);
    char from[PATH_MAX] = "", to[PATH_MAX] = "", key[2 * PATH_MAX + 32];
    int tracked = 0, fault = 0;
    pthread_mutex_lock(&lock);
    if (!emptyPath && !absolute(oldDirectory, oldPath, from)) from[0] = '\0';
    if (config.active && absolute(newDirectory, newPath, to) && underPrefix(to)) {
        tracked = 1;
        const struct Descriptor* source = NULL;
        int fd = -1;
        if (call == kLink && emptyPath)
            source = descriptorOf(oldDirectory);
        else if (call == kLink && sscanf(from, "/proc/self/fd/%d", &fd) == 1)
            source = descriptorOf(fd);
        if (hiddenName(to) && source != NULL) {
            format(key, sizeof key, "%s (as a hidden name)", source->key);
            setAlias(to, key);
        } else {
            keyOfPath(to, key);
        }
        uint64_t draw;
        fault = decide(call, name, key, 0, &draw);
    }
    pthread_mutex_unlock(&lock);
    if (fault != 0) {
        errno = fault;
        return -2;
    }
    return tracked;
}

/* After a name call that succeeded. */
static void named(enum Call call, const char* from, const char* to)
{
    pthread_mutex_lock(&lock);
    if (call == kRename) {
        if (hiddenName(to) == 0) dropAlias(from);
        for (size_t i = 0; i < nameCount; ++i)
            if (strcmp(names[i].path, from) == 0) {
                dropName(i);
                break;
            }
    }
    if (call == kUnlink) {
        dropAlias(to);
        for (size_t i = 0; i < nameCount; ++i)
            if (strcmp(names[i].path, to) == 0) {
                dropName(i);
                break;
            }
    } else {
        nameMade(to);
    }
    pthread_mutex_unlock(&lock);
}

/* After a name call: on success, the model learns the names. */
static int afterName(enum Call call, int tracked, int oldDirectory, const char* oldPath, int newDirectory,
                     const char* newPath, int result)
{
    if (result != 0 || !tracked) return result;
    const int saved = errno;
    char from[PATH_MAX] = "", to[PATH_MAX] = "";
    pthread_mutex_lock(&lock);
    if (!absolute(oldDirectory, oldPath, from)) from[0] = '\0';
    const int known = absolute(newDirectory, newPath, to);
    pthread_mutex_unlock(&lock);
    if (known) named(call, from, to);
    errno = saved;
    return result;
}

int rename(const char* oldPath, const char* newPath)
{
    int (*next)(const char*, const char*);
    REAL(next, "rename");
    const int tracked = nameCall(kRename, "rename", AT_FDCWD, oldPath, AT_FDCWD, newPath, 0);
    if (tracked < 0) return -1;
    return afterName(kRename, tracked, AT_FDCWD, oldPath, AT_FDCWD, newPath, next(oldPath, newPath));
}

int renameat(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath)
{
    int (*next)(int, const char*, int, const char*);
    REAL(next, "renameat");
    const int tracked = nameCall(kRename, "renameat", oldDirectory, oldPath, newDirectory, newPath, 0);
    if (tracked < 0) return -1;
    return afterName(kRename, tracked, oldDirectory, oldPath, newDirectory, newPath,
                     next(oldDirectory, oldPath, newDirectory, newPath));
}

int renameat2(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, unsigned flags)
{
    int (*next)(int, const char*, int, const char*, unsigned);
    REAL(next, "renameat2");
    const int tracked = nameCall(kRename, "renameat2", oldDirectory, oldPath, newDirectory, newPath, 0);
    if (tracked < 0) return -1;
    return afterName(kRename, tracked, oldDirectory, oldPath, newDirectory, newPath,
                     next(oldDirectory, oldPath, newDirectory, newPath, flags));
}

int link(const char* oldPath, const char* newPath)
{
    int (*next)(const char*, const char*);
    REAL(next, "link");
    const int tracked = nameCall(kLink, "link", AT_FDCWD, oldPath, AT_FDCWD, newPath, 0);
    if (tracked < 0) return -1;
    return afterName(kLink, tracked, AT_FDCWD, oldPath, AT_FDCWD, newPath, next(oldPath, newPath));
}

int linkat(int oldDirectory, const char* oldPath, int newDirectory, const char* newPath, int flags)
{
    int (*next)(int, const char*, int, const char*, int);
    REAL(next, "linkat");
    const int emptyPath = (flags & AT_EMPTY_PATH) != 0 && oldPath[0] == '\0';
    const int tracked = nameCall(kLink, "linkat", oldDirectory, oldPath, newDirectory, newPath, emptyPath);
    if (tracked < 0) return -1;
    return afterName(kLink, tracked, oldDirectory, oldPath, newDirectory, newPath,
                     next(oldDirectory, oldPath, newDirectory, newPath, flags));
}

int unlink(const char* path)
{
    int (*next)(const char*);
    REAL(next, "unlink");
    const int tracked = nameCall(kUnlink, "unlink", AT_FDCWD, path, AT_FDCWD, path, 0);
    if (tracked < 0) return -1;
    return afterName(kUnlink, tracked, AT_FDCWD, path, AT_FDCWD, path, next(path));
}

int unlinkat(int directoryFd, const char* path, int flags)
{
    int (*next)(int, const char*, int);
    REAL(next, "unlinkat");
    const int tracked = nameCall(kUnlink, "unlinkat", directoryFd, path, directoryFd, path, 0);
    if (tracked < 0) return -1;
    return afterName(kUnlink, tracked, directoryFd, path, directoryFd, path, next(directoryFd, path, flags));
}
