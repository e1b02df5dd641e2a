// What the file systems under the tests store and which special items they hold, found out by trying
// (POSIX only): a tmpfs folder, whether a folder's file system keeps a time as it is set, a FIFO that tells
// whether a writer ever opened it, and a Unix socket.
#pragma once

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>

#include "support/SystemFileTimes.h"

// A writable folder on tmpfs, which stores every time a 64-bit count of seconds holds; empty when the
// machine has none where one usually is.
inline std::string TmpfsFolder() {
    struct statfs fileSystem;
    const char* const candidate = "/dev/shm";
    if (statfs(candidate, &fileSystem) != 0 || fileSystem.f_type != TMPFS_MAGIC) return "";
    return access(candidate, W_OK) == 0 ? candidate : "";
}

// Whether the file system of the folder keeps the time exactly, as access and as modification time: a
// scratch file's times set by the system and read back.
inline bool StoresExactly(const std::string& folder, SystemTime time) {
    const std::string scratch = folder + "/.probe-times";
    std::ofstream{scratch};
    SetSystemTimes(scratch, time, time);
    const SystemFileTimes stored = SystemFileTimesOf(scratch);
    unlink(scratch.c_str());
    return stored.access == time && stored.modification == time;
}

// A FIFO at the path with a reader held open, so that an open for writing would succeed; afterwards it
// tells whether any writer opened it (a reader sees a hang-up once a writer has come and gone).
class FifoWithReader {
  public:
    explicit FifoWithReader(const std::string& path) {
        if (mkfifo(path.c_str(), 0666) != 0) throw std::runtime_error("mkfifo failed for " + path);
        reader_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (reader_ < 0) throw std::runtime_error("cannot read " + path);
    }
    ~FifoWithReader() { close(reader_); }
    FifoWithReader(const FifoWithReader&) = delete;
    FifoWithReader& operator=(const FifoWithReader&) = delete;

    bool WasOpenedForWriting() const {
        struct pollfd state = {reader_, POLLIN, 0};
        return poll(&state, 1, 0) == 1 && (state.revents & POLLHUP) != 0;
    }

  private:
    int reader_ = -1;
};

// A Unix socket bound at the path (which stays a socket once the descriptor is closed).
inline void MakeUnixSocket(const std::string& path) {
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("cannot bind a socket at " + path);
}
