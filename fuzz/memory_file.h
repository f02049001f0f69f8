// One input held in memory and reachable by path: an anonymous in-memory file
// (memfd) whose contents each input replaces, opened by the code under test
// through /proc/self/fd. Nothing is written to a disk and nothing is left
// behind: the file goes away with the process.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace fuzz_input {

class MemoryFile {
public:
    MemoryFile() : fd_(memfd_create("fuzz-input.cgm", MFD_CLOEXEC))
    {
        if (fd_ >= 0)
            path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    ~MemoryFile()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    // Replaces the contents with the input; the path when that worked, else null.
    const char *hold(const uint8_t *data, size_t size)
    {
        if (fd_ < 0 || ftruncate(fd_, 0) != 0)
            return nullptr;
        size_t done = 0;
        while (done < size) {
            ssize_t n = pwrite(fd_, data + done, size - done, off_t(done));
            if (n <= 0)
                return nullptr;
            done += size_t(n);
        }
        return path_.c_str();
    }

private:
    int         fd_;
    std::string path_;
};

// The process's one input file.
inline MemoryFile &input()
{
    static MemoryFile file;
    return file;
}

} // namespace fuzz_input
