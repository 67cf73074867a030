// A network share in miniature that stops answering, for checking what the
// panel does when a file's disk hangs: a FUSE file system of a few files,
// mounted in a mount namespace of its own (so a crash leaves no mount behind)
// and reached from outside through /proc/<pid>/root. It answers like any
// disk until told otherwise; then it reads every request and never answers
// it, as a share does whose server has gone, so whoever asked waits for
// ever. When it ends, every request still waiting fails at once.
//
//   zorim_stalled_share MOUNTPOINT [--file NAME:BYTES]... [--answer-bytes N]
//                       [--forbid TID]...
//
// It prints "ready PATH" (PATH: the share as other processes see it), then
// one line per request: "request OP NAME tid TID answered|held". Reads of a
// file beyond the first N bytes are held (the share stopped part way through
// a copy). A request of a thread told with --forbid fails at once with EIO
// and prints "forbidden OP NAME tid TID", so a test can tell which thread
// reached for the share without hanging. On standard input, "hang" makes it
// hold every request from then on (it prints "hanging"); "quit" or the end
// of the input ends it. Without the right to mount it prints "unavailable:
// REASON" and ends.
#include <linux/fuse.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

struct File {
    std::string name;
    uint64_t size = 0;
};

struct Share {
    int fd = -1;
    std::vector<File> files;
    uint64_t answerBytes = UINT64_MAX;
    std::set<uint32_t> forbidden;
    bool hanging = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

constexpr uint64_t kRoot = FUSE_ROOT_ID;
// 1 January 2024: the files' dates.
constexpr uint64_t kTime = 1704067200;

void say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void say(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The content every file holds: a byte for each offset, so a copy can be
// checked piece by piece.
char byteAt(uint64_t offset)
{
    return static_cast<char>('a' + offset % 26);
}

const File* fileOf(const Share& share, uint64_t node)
{
    if (node < kRoot + 1 || node - kRoot - 1 >= share.files.size())
        return nullptr;
    return &share.files[node - kRoot - 1];
}

fuse_attr attrOf(const Share& share, uint64_t node)
{
    fuse_attr attr{};
    attr.ino = node;
    attr.uid = share.uid;
    attr.gid = share.gid;
    attr.atime = attr.mtime = attr.ctime = kTime;
    attr.blksize = 4096;
    if (const File* file = fileOf(share, node)) {
        attr.mode = S_IFREG | 0644;
        attr.nlink = 1;
        attr.size = file->size;
        attr.blocks = (file->size + 511) / 512;
    } else {
        attr.mode = S_IFDIR | 0755;
        attr.nlink = 2;
    }
    return attr;
}

void reply(const Share& share, uint64_t unique, int error, const void* data = nullptr, size_t size = 0)
{
    fuse_out_header header{};
    header.unique = unique;
    header.error = -error;
    header.len = static_cast<uint32_t>(sizeof header + (error ? 0 : size));
    iovec parts[2] = {{&header, sizeof header}, {const_cast<void*>(data), error ? 0 : size}};
    // A request whose caller has gone answers ENOENT; nothing to do then.
    (void)::writev(share.fd, parts, data && !error ? 2 : 1);
}

const char* opName(uint32_t op)
{
    switch (op) {
    case FUSE_LOOKUP:
        return "LOOKUP";
    case FUSE_GETATTR:
        return "GETATTR";
    case FUSE_OPEN:
        return "OPEN";
    case FUSE_READ:
        return "READ";
    case FUSE_RELEASE:
        return "RELEASE";
    case FUSE_FLUSH:
        return "FLUSH";
    case FUSE_OPENDIR:
        return "OPENDIR";
    case FUSE_READDIR:
        return "READDIR";
    case FUSE_RELEASEDIR:
        return "RELEASEDIR";
    case FUSE_STATFS:
        return "STATFS";
    case FUSE_ACCESS:
        return "ACCESS";
    case FUSE_GETXATTR:
        return "GETXATTR";
    case FUSE_LISTXATTR:
        return "LISTXATTR";
    case FUSE_READLINK:
        return "READLINK";
    default:
        return "OTHER";
    }
}

std::string nameOf(const Share& share, const fuse_in_header& in, const char* body)
{
    if (in.opcode == FUSE_LOOKUP)
        return body;
    if (const File* file = fileOf(share, in.nodeid))
        return file->name;
    return "/";
}

// Answers one request; false when it is held unanswered.
bool answer(Share& share, const fuse_in_header& in, const char* body)
{
    switch (in.opcode) {
    case FUSE_INIT: {
        const auto* init = reinterpret_cast<const fuse_init_in*>(body);
        fuse_init_out out{};
        out.major = FUSE_KERNEL_VERSION;
        out.minor = std::min<uint32_t>(init->minor, FUSE_KERNEL_MINOR_VERSION);
        out.max_readahead = init->max_readahead;
        // As shares commonly do: looks at two names of a folder need not wait for each other.
        out.flags = init->flags & FUSE_PARALLEL_DIROPS;
        out.max_write = 128 * 1024;
        out.max_background = 16;
        out.congestion_threshold = 12;
        out.time_gran = 1;
        reply(share, in.unique, 0, &out, sizeof out);
        return true;
    }
    case FUSE_LOOKUP: {
        if (in.nodeid != kRoot) {
            reply(share, in.unique, ENOENT);
            return true;
        }
        for (size_t i = 0; i < share.files.size(); ++i) {
            if (share.files[i].name != body)
                continue;
            fuse_entry_out out{};
            out.nodeid = kRoot + 1 + i;
            out.generation = 1;
            // Nothing is kept: every look at a file asks the share again.
            out.attr = attrOf(share, out.nodeid);
            reply(share, in.unique, 0, &out, sizeof out);
            return true;
        }
        reply(share, in.unique, ENOENT);
        return true;
    }
    case FUSE_GETATTR: {
        fuse_attr_out out{};
        out.attr = attrOf(share, in.nodeid);
        reply(share, in.unique, 0, &out, sizeof out);
        return true;
    }
    case FUSE_OPEN:
    case FUSE_OPENDIR: {
        fuse_open_out out{};
        out.fh = in.nodeid;
        reply(share, in.unique, 0, &out, sizeof out);
        return true;
    }
    case FUSE_READ: {
        const auto* read = reinterpret_cast<const fuse_read_in*>(body);
        const File* file = fileOf(share, in.nodeid);
        if (!file) {
            reply(share, in.unique, EISDIR);
            return true;
        }
        const uint64_t end = std::min<uint64_t>(read->offset + read->size, file->size);
        if (end > share.answerBytes)
            return false;
        std::vector<char> data(end > read->offset ? end - read->offset : 0);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = byteAt(read->offset + i);
        reply(share, in.unique, 0, data.data(), data.size());
        return true;
    }
    case FUSE_READDIR: {
        const auto* read = reinterpret_cast<const fuse_read_in*>(body);
        std::vector<char> data;
        for (size_t i = read->offset; i < share.files.size(); ++i) {
            const std::string& name = share.files[i].name;
            std::vector<char> entry(FUSE_DIRENT_ALIGN(FUSE_NAME_OFFSET + name.size()), '\0');
            if (data.size() + entry.size() > read->size)
                break;
            auto* dirent = reinterpret_cast<fuse_dirent*>(entry.data());
            dirent->ino = kRoot + 1 + i;
            dirent->off = i + 1;
            dirent->namelen = static_cast<uint32_t>(name.size());
            dirent->type = DT_REG;
            std::memcpy(entry.data() + FUSE_NAME_OFFSET, name.data(), name.size());
            data.insert(data.end(), entry.begin(), entry.end());
        }
        reply(share, in.unique, 0, data.data(), data.size());
        return true;
    }
    case FUSE_STATFS: {
        fuse_statfs_out out{};
        out.st.bsize = out.st.frsize = 4096;
        out.st.namelen = 255;
        reply(share, in.unique, 0, &out, sizeof out);
        return true;
    }
    case FUSE_RELEASE:
    case FUSE_RELEASEDIR:
    case FUSE_FLUSH:
    case FUSE_ACCESS:
        reply(share, in.unique, 0);
        return true;
    case FUSE_READLINK:
        reply(share, in.unique, EINVAL);
        return true;
    default:
        reply(share, in.unique, ENOSYS);
        return true;
    }
}

void serve(Share& share, const fuse_in_header& in, const char* body)
{
    if (in.opcode == FUSE_FORGET || in.opcode == FUSE_BATCH_FORGET || in.opcode == FUSE_INTERRUPT)
        return;
    const std::string name = in.opcode == FUSE_INIT ? std::string() : nameOf(share, in, body);
    if (in.opcode != FUSE_INIT && share.forbidden.count(in.pid)) {
        say("forbidden %s %s tid %u", opName(in.opcode), name.c_str(), in.pid);
        reply(share, in.unique, EIO);
        return;
    }
    const bool answered = !(share.hanging && in.opcode != FUSE_INIT) && answer(share, in, body);
    if (in.opcode != FUSE_INIT)
        say("request %s %s tid %u %s", opName(in.opcode), name.c_str(), in.pid, answered ? "answered" : "held");
}

bool writeFile(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of this process's own, private, so the mount is seen
// nowhere else and goes with it; without root, inside a user namespace.
std::string enterNamespace()
{
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    if (::geteuid() == 0) {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
    } else {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
        if (!writeFile("/proc/self/setgroups", "deny") || !writeFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !writeFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
            return std::string("user namespace maps: ") + std::strerror(errno);
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("private mounts: ") + std::strerror(errno);
    return {};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zorim_stalled_share MOUNTPOINT [--file NAME:BYTES]... [--answer-bytes N] [--forbid TID]...\n");
        return 2;
    }
    Share share;
    char mountPoint[PATH_MAX];
    if (!::realpath(argv[1], mountPoint)) {
        std::fprintf(stderr, "zorim_stalled_share: %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const std::string value = argv[i + 1];
        if (option == "--file") {
            const size_t colon = value.rfind(':');
            share.files.push_back({value.substr(0, colon), std::strtoull(value.c_str() + colon + 1, nullptr, 10)});
        } else if (option == "--answer-bytes") {
            share.answerBytes = std::strtoull(value.c_str(), nullptr, 10);
        } else if (option == "--forbid") {
            share.forbidden.insert(static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10)));
        }
    }

    if (const std::string problem = enterNamespace(); !problem.empty()) {
        say("unavailable: %s", problem.c_str());
        return 0;
    }
    share.uid = ::getuid();
    share.gid = ::getgid();
    share.fd = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (share.fd < 0) {
        say("unavailable: /dev/fuse: %s", std::strerror(errno));
        return 0;
    }
    char options[256];
    std::snprintf(options, sizeof options, "fd=%d,rootmode=40000,user_id=%u,group_id=%u", share.fd, share.uid, share.gid);
    if (::mount("zorim-share", mountPoint, "fuse.zorim-share", MS_NOSUID | MS_NODEV | MS_RDONLY, options) != 0) {
        say("unavailable: mount: %s", std::strerror(errno));
        return 0;
    }
    say("ready /proc/%d/root%s", static_cast<int>(::getpid()), mountPoint);

    std::vector<char> buffer(FUSE_MIN_READ_BUFFER + 256 * 1024);
    std::string commands;
    for (;;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {share.fd, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (watched[0].revents) {
            char chunk[256];
            const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n <= 0)
                break;
            commands.append(chunk, static_cast<size_t>(n));
            size_t newline = 0;
            bool quit = false;
            while ((newline = commands.find('\n')) != std::string::npos) {
                const std::string command = commands.substr(0, newline);
                commands.erase(0, newline + 1);
                if (command == "hang") {
                    share.hanging = true;
                    say("hanging");
                } else if (command == "quit") {
                    quit = true;
                }
            }
            if (quit)
                break;
        }
        if (watched[1].revents & (POLLERR | POLLHUP))
            break;
        if (watched[1].revents & POLLIN) {
            const ssize_t n = ::read(share.fd, buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                    continue;
                break;
            }
            if (static_cast<size_t>(n) < sizeof(fuse_in_header))
                continue;
            fuse_in_header in{};
            std::memcpy(&in, buffer.data(), sizeof in);
            buffer[static_cast<size_t>(n) < buffer.size() ? static_cast<size_t>(n) : buffer.size() - 1] = '\0';
            serve(share, in, buffer.data() + sizeof in);
        }
    }
    // Closing the device ends the connection: whoever still waits gets an error.
    ::close(share.fd);
    return 0;
}
