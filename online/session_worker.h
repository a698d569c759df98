#pragma once

#include "platform/core/thread.h"

#include <atomic>
#include <functional>

// A worker of the signed-in session: runs its job once and frees itself.
class TSessionWorker final : public plat::TThread {
public:
    TSessionWorker(const char* name, std::function<void()> job);

protected:
    void Execute() override;

private:
    std::function<void()> job_;
};

// Starts `job` on a worker while `busy` is clear, and clears it when the job
// ends; false when busy or when no thread could be had.
bool StartWorker(const char* name, std::atomic<bool>& busy, std::function<void()> job);
