#pragma once

// Work on the items of a run spread over helper threads, while reading the
// items and applying the results stay on the calling thread, in item order:
// the outcome is that of doing one item after the other.

#include "foundation/waitwindow.h"

#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

/// Waits as cv.wait(lock, done) does, while a shown wait window stays
/// painted: the calling thread is the one that paints it, and helpers or a
/// writer that fall behind can hold it a good part of a second.
template <class Predicate>
void WaitKeepingPainted(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, Predicate done)
{
    while (!cv.wait_for(lock, std::chrono::milliseconds(kWaitPaintIntervalMs / 2), done)) {
        lock.unlock();
        KeepWaitWindowPainted();
        lock.lock();
    }
}

/// Helper threads worth starting for a run of this many items (0: do it all
/// on the calling thread).
int OrderedWorkThreads(qsizetype items);
/// At most this many helper threads from now on; -1 lifts the limit. Tests
/// compare runs without helpers against runs with them.
void SetOrderedWorkThreadLimit(int limit);

/// @short Runs read, work and apply over items 0..count-1.
///
/// read(i, job) runs on the calling thread in order; false skips the item.
/// work(state, job) runs on a helper thread with that thread's own state
/// (made there by makeState), or on the calling thread while it waits.
/// apply(i, job) runs on the calling thread in order. Work must touch
/// nothing but the job and the state; a work that throws on a helper thread
/// is done again on the calling thread, where the exception goes on.
/// At most `window` items are read ahead of the one applied next.
template <class Job, class State>
void RunOrderedWork(qsizetype count, int threads, qsizetype window,
                    const std::function<std::unique_ptr<State>()>& makeState,
                    const std::function<bool(qsizetype, Job&)>& read,
                    const std::function<void(State&, Job&)>& work,
                    const std::function<void(qsizetype, Job&)>& apply)
{
    std::unique_ptr<State> own;
    const auto ownState = [&]() -> State& {
        if (!own)
            own = makeState();
        return *own;
    };
    if (threads <= 0) {
        for (qsizetype i = 0; i < count; ++i) {
            Job job;
            if (!read(i, job))
                continue;
            work(ownState(), job);
            apply(i, job);
        }
        return;
    }

    struct Entry {
        qsizetype index = 0;
        Job job;
        bool skipped = false;
        bool claimed = false;
        bool done = false;
        bool failed = false;  // to be done again on the calling thread
    };
    std::mutex mutex;
    std::condition_variable ready;   // tells helpers of new items or the end
    std::condition_variable finished;  // tells the calling thread of done items
    std::deque<Entry> entries;       // read and not yet applied, in order
    std::deque<Entry*> pending;      // read and not yet claimed, in order
    bool stop = false;

    int idle = 0;  // helpers waiting for an item
    const auto helper = [&]() {
        std::unique_ptr<State> state;
        std::unique_lock lock(mutex);
        for (;;) {
            if (!stop && pending.empty()) {
                ++idle;
                ready.wait(lock, [&] { return stop || !pending.empty(); });
                --idle;
            }
            if (stop)
                return;
            Entry* entry = pending.front();
            pending.pop_front();
            entry->claimed = true;
            // Waking the next helper here spares the calling thread a wake
            // for each item it reads.
            if (!pending.empty() && idle > 0)
                ready.notify_one();
            lock.unlock();
            bool failed = false;
            try {
                if (!state)
                    state = makeState();
                work(*state, entry->job);
            } catch (...) {
                failed = true;
            }
            lock.lock();
            entry->failed = failed;
            entry->done = true;
            finished.notify_one();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(size_t(threads));
    struct Joiner {
        std::mutex& mutex;
        bool& stop;
        std::condition_variable& ready;
        std::vector<std::thread>& helpers;
        ~Joiner()
        {
            {
                std::lock_guard lock(mutex);
                stop = true;
            }
            ready.notify_all();
            for (std::thread& thread : helpers)
                thread.join();
        }
    } joiner{mutex, stop, ready, helpers};
    for (int t = 0; t < threads; ++t)
        helpers.emplace_back(helper);

    // Read ahead up to the window while every helper is at work; while one
    // waits, only once half the window is applied, in one batch: waking a
    // helper for each item read costs the calling thread more than many
    // items' reading. Items change hands in runs, under one lock each: with
    // helpers taking the same lock for every item, locking it twice per item
    // here made the calling thread wait on it and wake them through the
    // kernel. A run read slowly goes over at once, though: helpers idle
    // while the calling thread reads items that take a while each.
    constexpr qsizetype kRun = 16;
    constexpr auto kRunTime = std::chrono::microseconds(200);
    std::vector<Entry> run;
    run.reserve(size_t(kRun));
    qsizetype nextRead = 0;
    for (;;) {
        qsizetype room = 0;
        {
            std::lock_guard lock(mutex);
            const qsizetype ahead = qsizetype(entries.size());
            if (nextRead < count && ahead < window && (idle == 0 || ahead <= window / 2))
                room = std::min(window - ahead, count - nextRead);
        }
        while (room > 0) {
            const auto started = std::chrono::steady_clock::now();
            do {
                Entry& entry = run.emplace_back();
                entry.index = nextRead;
                entry.skipped = !read(nextRead, entry.job);
                ++nextRead;
                --room;
            } while (room > 0 && qsizetype(run.size()) < kRun && std::chrono::steady_clock::now() - started < kRunTime);
            std::lock_guard lock(mutex);
            const bool waited = pending.empty();
            for (Entry& entry : run) {
                entries.push_back(std::move(entry));
                if (!entries.back().skipped)
                    pending.push_back(&entries.back());
            }
            run.clear();
            // Helpers at work take the items when they are done; a waiting
            // one is woken for the first items that wait, and wakes the next
            // one itself.
            if (waited && !pending.empty() && idle > 0)
                ready.notify_one();
        }
        std::unique_lock lock(mutex);
        if (entries.empty())
            break;
        while (!entries.empty() && qsizetype(run.size()) < kRun &&
               (entries.front().skipped || entries.front().done)) {
            run.push_back(std::move(entries.front()));
            entries.pop_front();
        }
        if (run.empty()) {
            Entry& head = entries.front();
            // Rather than wait, the calling thread does the next unclaimed
            // item itself.
            if (!pending.empty()) {
                Entry* entry = pending.front();
                pending.pop_front();
                entry->claimed = true;
                lock.unlock();
                work(ownState(), entry->job);
                lock.lock();
                entry->done = true;
                continue;
            }
            WaitKeepingPainted(finished, lock, [&] { return head.done; });
            run.push_back(std::move(head));
            entries.pop_front();
        }
        lock.unlock();
        for (Entry& entry : run) {
            if (entry.skipped)
                continue;
            if (entry.failed)
                work(ownState(), entry.job);
            apply(entry.index, entry.job);
        }
        run.clear();
    }
}

/// @short Runs tasks one after the other, in the order they are posted, on
/// one helper thread of its own, while the poster goes on making the next
/// ones: a large export makes its rows on one thread and writes them on
/// another. At most `depth` tasks wait; Post blocks beyond that, so memory
/// stays bounded. With `threaded` false every task runs within Post.
/// A task that throws stops the rest; Finish throws it on the poster.
class SerialWorker {
public:
    explicit SerialWorker(qsizetype depth = 256, bool threaded = true);
    /// Finishes, dropping an exception left over.
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

    void Post(std::function<void()> task);
    /// Waits until every task posted has run.
    void Finish();

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::condition_variable m_taken;
    std::deque<std::function<void()>> m_tasks;
    std::exception_ptr m_failure;
    std::thread m_thread;
    qsizetype m_depth;
    bool m_closing = false;
    bool m_idle = false;   // the helper waits for tasks
    bool m_threaded;
};
