#pragma once
// One piece of work done beside the caller: on a thread of its own while the
// caller goes on (a start reads its data while the window comes up), or, where
// the platform has no thread to give (a browser page), in place at once. Either
// way take() hands over the result, or throws what the work threw. The work is
// told which: what only pays off beside the caller (baking ahead what may be
// needed) can be left out in place.
#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace sky {

// Asks the system to run other threads of the game before this one where they
// compete for a core; nothing where it cannot be asked.
void yieldToOtherThreads();

// To be called once the start is over and its workers are done: what they freed
// goes back to the system, and threads made from then on share the heaps that
// are there (glibc only; nothing elsewhere).
void settleHeaps();

// A door that workers wait at until it is opened, once and for good. A start
// opens one when its first frame is shown: work that is only needed soon after
// (the sounds) then does not take a core from the frame the player waits for.
class Gate {
public:
    void open() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            open_ = true;
        }
        opened_.notify_all();
    }
    void wait() const {
        std::unique_lock<std::mutex> lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable opened_;
    bool open_ = false;
};

template <class T>
class Background {
public:
    // `yield` lowers the worker's priority below the caller's: on a phone's few
    // cores the caller's own work is usually what everyone waits for, and the
    // worker still gets a whole core once the caller waits in take().
    explicit Background(std::function<T(bool aside)> work, bool yield = false) : work_(std::move(work)), yield_(yield) {
        result_ = promise_.get_future();
        try {
            thread_ = std::thread([this] { run(true); });
        } catch (const std::system_error&) {
            // A browser's std::async does not say it has no thread: it would wait for ever.
            run(false);
        }
    }
    Background(const Background&) = delete;
    Background& operator=(const Background&) = delete;
    ~Background() {
        if (thread_.joinable()) thread_.join();
    }

    // Waits for the work; once only.
    T take() {
        if (thread_.joinable()) thread_.join();
        return result_.get();
    }

private:
    void run(bool aside) {
        if (aside && yield_) yieldToOtherThreads();
        try {
            promise_.set_value(work_(aside));
        } catch (...) {
            promise_.set_exception(std::current_exception());
        }
    }

    std::function<T(bool)> work_;
    bool yield_;
    std::promise<T> promise_;
    std::future<T> result_;
    std::thread thread_;
};

}  // namespace sky
