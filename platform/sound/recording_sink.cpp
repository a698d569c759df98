/*
 * Stands in for a sound device by recording each sound instead of playing it, pacing writes as
 * playback would. Open starts an entry; Write appends to the newest and may block on Hold; Close
 * marks it. One mutex guards the list and the hold flag.
 */
#include "platform/sound/recording_sink.h"

#include <chrono>
#include <thread>

namespace plat {

bool RecordingSink::Open(const WaveFormat& format, std::string&)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sounds_.push_back(RecordedSound{format, {}, false, false});
    return true;
}

void RecordingSink::Hold()
{
    std::lock_guard<std::mutex> lock(mutex_);
    held_ = true;
}

void RecordingSink::Release()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = false;
    }
    // Notified after the lock is dropped, so a woken Write can take the mutex at once.
    released_.notify_all();
}

bool RecordingSink::Write(std::span<const uint8_t> frames, std::string&)
{
    WaveFormat format;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        RecordedSound& sound = sounds_.back();
        sound.delivered.insert(sound.delivered.end(), frames.begin(), frames.end());
        format = sound.format;
        // Waits only after the frames are stored, so a held test already sees them; the wait drops
        // the mutex, letting Sounds and Release run.
        released_.wait(lock, [this] { return !held_; });
    }
    auto playTime =
        std::chrono::microseconds(frames.size() / format.BytesPerFrame() * 1000000 / format.samplesPerSecond);
    std::this_thread::sleep_for(playTime);
    return true;
}

bool RecordingSink::Drain(const std::atomic<bool>& interrupted)
{
    return !interrupted.load();
}

void RecordingSink::Close(bool cut)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sounds_.back().cut = cut;
    sounds_.back().closed = true;
}

std::vector<RecordedSound> RecordingSink::Sounds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sounds_;
}

} // namespace plat
