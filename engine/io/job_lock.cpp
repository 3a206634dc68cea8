// The lock a run holds on its job, so that two runs of one job never rewrite the same files at
// once. An advisory lock of the operating system on <code>.lock: it goes with the process,
// however the process ends, so a run that was killed leaves no stale lock behind.

#include <string>

#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"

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
// The run time's count of lost outputs when the lock was taken.
std::size_t lost_before = 0;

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
    // A folder that cannot take the few bytes of the process number (a full disk, a file-size
    // limit, which must not end the process by its signal) cannot take the run's outputs either:
    // the run stops before it writes anything, and the lock goes again.
    quarnel::runtime::Take_File_Size_Limit_As_Write_Error();
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 ||
        ::write(fd, pid.data(), pid.size()) != static_cast<ssize_t>(pid.size())) {
        const int reason = errno;
        std::error_code ec;
        std::filesystem::remove(lock_file, ec);
        ::close(fd);
        refusal = " => The lock file " + lock_file + " of the job cannot be written (" +
                  std::strerror(reason) + "): this run stops";
        return false;
    }
    lock_descriptor = fd;
    lock_name = lock_file;
    lost_before = quarnel::runtime::Lost_Output_Count();
    return true;
}

void Unlock_Job() {
    if (lock_descriptor < 0) return;
    if (const auto settle = Control_File_At_Run_End) {
        Control_File_At_Run_End = nullptr;
        settle(quarnel::runtime::Lost_Output_Count() == lost_before);
    }
    std::error_code ec;
    std::filesystem::remove(lock_name, ec);
    ::close(lock_descriptor);
    lock_descriptor = -1;
    lock_name.clear();
}

bool Job_Is_Locked() {
    return lock_descriptor >= 0;
}

#else

bool Lock_Job(const std::string& code, std::string& lock_file, std::string& refusal) {
    lock_file = code + ".lock";
    refusal.clear();
    return true;
}

void Unlock_Job() {}

bool Job_Is_Locked() {
    return false;
}

#endif

}  // namespace engine
