#include "foundation/orderedwork.h"

#include <QThread>

#include <atomic>
#include <exception>
#include <utility>

namespace {

std::atomic<int> g_threadLimit{-1};

}  // namespace

int OrderedWorkThreads(qsizetype items)
{
    const int cores = QThread::idealThreadCount();
    qsizetype threads = items < 2 || cores < 2 ? 0 : std::min<qsizetype>({items - 1, qsizetype(cores) - 1, 7});
    if (const int limit = g_threadLimit.load(); limit >= 0)
        threads = std::min<qsizetype>(threads, limit);
    return int(threads);
}

void SetOrderedWorkThreadLimit(int limit)
{
    g_threadLimit.store(limit);
}

SerialWorker::SerialWorker(qsizetype depth, bool threaded) : m_depth(std::max<qsizetype>(depth, 1)), m_threaded(threaded)
{
    if (m_threaded)
        m_thread = std::thread([this] { run(); });
}

SerialWorker::~SerialWorker()
{
    try {
        Finish();
    } catch (...) {
    }
}

void SerialWorker::Post(std::function<void()> task)
{
    if (!m_threaded) {
        if (!m_failure) {
            try {
                task();
            } catch (...) {
                m_failure = std::current_exception();
            }
        }
        return;
    }
    std::unique_lock lock(m_mutex);
    // A full queue is let down to half before the poster goes on, so the
    // two threads do not wake each other for every task.
    if (qsizetype(m_tasks.size()) >= m_depth)
        WaitKeepingPainted(m_taken, lock, [&] { return qsizetype(m_tasks.size()) <= m_depth / 2 || m_failure; });
    if (m_failure)
        return;
    m_tasks.push_back(std::move(task));
    // A waiting helper is woken once some tasks have gathered: waking it
    // for each would cost the poster more than many tasks' making.
    if (m_idle && qsizetype(m_tasks.size()) >= std::max<qsizetype>(1, m_depth / 8))
        m_posted.notify_one();
}

void SerialWorker::Finish()
{
    if (m_thread.joinable()) {
        std::unique_lock lock(m_mutex);
        m_closing = true;
        m_posted.notify_one();
        // The tasks left can take a while; a shown wait window stays painted
        // meanwhile, but not while an exception unwinds past the worker.
        if (std::uncaught_exceptions() == 0)
            WaitKeepingPainted(m_taken, lock, [&] { return m_tasks.empty() || m_failure; });
        lock.unlock();
        m_thread.join();
    }
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void SerialWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_closing && m_tasks.empty()) {
            m_idle = true;
            m_posted.wait(lock, [&] {
                return m_closing || qsizetype(m_tasks.size()) >= std::max<qsizetype>(1, m_depth / 8);
            });
            m_idle = false;
        }
        if (m_tasks.empty())
            return;   // closing, and nothing left
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        if (qsizetype(m_tasks.size()) == m_depth / 2 || (m_closing && m_tasks.empty()))
            m_taken.notify_all();
        lock.unlock();
        try {
            task();
        } catch (...) {
            lock.lock();
            m_failure = std::current_exception();
            m_tasks.clear();
            m_taken.notify_all();
            return;
        }
        lock.lock();
    }
}
