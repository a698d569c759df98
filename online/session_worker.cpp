/*
 * Runs one job on a thread that frees itself. StartWorker lets a job start only while its busy
 * flag is clear, and clears the flag when the job ends or when the thread cannot start.
 */
#include "online/session_worker.h"

#include "foundation/guard.h"
#include "foundation/log.h"

#include <utility>

TSessionWorker::TSessionWorker(const char* name, std::function<void()> job) : TThread(name), job_(std::move(job))
{
    FreeOnTerminate = true;
}

void TSessionWorker::Execute()
{
    job_();
}

bool StartWorker(const char* name, std::atomic<bool>& busy, std::function<void()> job)
{
    if (busy.exchange(true))
        return false;
    // busy is captured by reference, so the flag must outlive the job.
    auto* worker = new TSessionWorker(name, [&busy, job = std::move(job)] {
        Guarded("[TSessionWorker]", job);
        busy = false;
    });
    if (!worker->Resume()) {
        delete worker;
        busy = false;
        LogWrite("[g.StartWorker][ERROR] no thread for ", name, false);
        return false;
    }
    return true;
}
