#pragma once

#include <fstream>
#include <string>

#include <sys/types.h>

namespace testenv {

// The system call a thread sits in (from /proc/<pid>/task/<tid>/syscall),
// or -1 while it runs: shows a thread asleep or blocked on a lock, where a
// test must act only once another thread waits.
inline long CurrentSyscall(pid_t pid, pid_t tid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
}

} // namespace testenv
