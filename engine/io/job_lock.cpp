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
#include <cstring>
#include <filesystem>
#endif

namespace engine {

#if !defined(_WIN32)

namespace {

int lock_descriptor = -1;
std::string lock_name;

}  // namespace

bool Lock_Job(const std::string& code, std::string& lock_file, std::string& refusal) {
    Unlock_Job();
    lock_file = code + ".lock";
    refusal.clear();
    // A lock that cannot be made (a directory of its name, a folder we may only read) would
    // leave the job open to a second run; such a folder cannot take the run's outputs either.
    const int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        refusal = " => The lock file " + lock_file + " of the job cannot be made (" +
                  std::strerror(errno) + "): this run stops";
        return false;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        refusal = " => Another run has the job " + code + " (its lock file " + lock_file +
                  " is held): this run stops";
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

bool Lock_Job(const std::string& code, std::string& lock_file, std::string& refusal) {
    lock_file = code + ".lock";
    refusal.clear();
    return true;
}

void Unlock_Job() {}

#endif

}  // namespace engine
