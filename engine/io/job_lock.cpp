// The lock a run holds on its job, so that two runs of one job never rewrite the same files at
// once. An advisory lock of the operating system on <code>.lock: it goes with the process,
// however the process ends, so a run that was killed leaves no stale lock behind.

#include <string>

#include "engine/io/run_io.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#endif

namespace engine {

#if !defined(_WIN32)

namespace {

int lock_descriptor = -1;
std::string lock_name;

}  // namespace

bool Lock_Job(const std::string& code, std::string& lock_file) {
    Unlock_Job();
    lock_file = code + ".lock";
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Where no lock file can be made (a directory we may only read) the run goes on as it
    // always did; its outputs will tell.
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // The process number is a help for the user only.
    }
    lock_descriptor = fd;
    lock_name = lock_file;
    return true;
}

void Unlock_Job() {
    if (lock_descriptor < 0) return;
    std::error_code ec;
    std::filesystem::remove(lock_name, ec);
    ::close(lock_descriptor);
    lock_descriptor = -1;
    lock_name.clear();
}

#else

bool Lock_Job(const std::string& code, std::string& lock_file) {
    lock_file = code + ".lock";
    return true;
}

void Unlock_Job() {}

#endif

}  // namespace engine
