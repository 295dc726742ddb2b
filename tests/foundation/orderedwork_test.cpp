// Work spread over helper threads: read and applied on the calling thread
// in item order, whatever order the helpers finish in.

#include "foundation/orderedwork.h"
#include "common/recordingwaithost.h"

#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <stdexcept>

namespace {

// Carries one item from reading through work to applying. The worker field travels along so that
// the applying side learns which thread did the work.
struct Job {
    qsizetype item = 0;
    qsizetype result = 0;
    Qt::HANDLE worker = nullptr;
};

struct State {
    int jobs = 0;
};

// Runs 200 items through several mixes of helper count and window. Reading and applying must stay
// on the calling thread, while the work may happen on any thread, each with a State of its own.
TEST(OrderedWork, AppliesInItemOrderOnTheCallingThreadWithOneStatePerThread)
{
    const Qt::HANDLE caller = QThread::currentThreadId();
    for (const std::pair<int, qsizetype>& run : {std::pair<int, qsizetype>{0, 5}, {1, 5}, {4, 5}, {4, 40}, {2, 300}}) {
        const int threads = run.first;
        const qsizetype window = run.second;
        SCOPED_TRACE(testing::Message() << threads << " helpers, window " << window);
        // Atomic because a state may be made on a helper thread. The plain variables below are
        // touched only while reading and applying, which the test expects on the calling thread.
        std::atomic<int> states{0};
        qsizetype lastApplied = -1;
        QList<qsizetype> applied;
        std::set<Qt::HANDLE> workers;
        bool readOnCaller = true;
        bool appliedOnCaller = true;
        RunOrderedWork<Job, State>(
            200, threads, window,
            [&] {
                ++states;
                return std::make_unique<State>();
            },
            [&](qsizetype i, Job& job) {
                // For example, with a window of 5 and item 2 applied last, item 3 is skipped and
                // item 8 may still be read: 8 - 2 is 6, the window plus one.
                readOnCaller = readOnCaller && QThread::currentThreadId() == caller;
                // No more than the window ahead (one skipped item may lie
                // between two applied ones).
                EXPECT_LE(i - lastApplied, window + 1);
                job.item = i;
                return i % 7 != 3;  // skipped items are neither worked nor applied
            },
            [&](State& state, Job& job) {
                ++state.jobs;
                // Uneven work, so that helpers finish out of order.
                volatile qsizetype sink = 0;
                // Between 0 and 80000 rounds, depending on the item. The volatile sum keeps the
                // compiler from removing the loop.
                for (qsizetype k = 0; k < (job.item % 5) * 20000; ++k)
                    sink = sink + k % 3;
                job.result = job.item * 2;
                job.worker = QThread::currentThreadId();
            },
            [&](qsizetype i, Job& job) {
                appliedOnCaller = appliedOnCaller && QThread::currentThreadId() == caller;
                EXPECT_EQ(job.item, i);
                EXPECT_EQ(job.result, i * 2);
                applied.append(i);
                lastApplied = i;
                // Collected here and not in the work step, so the set needs no lock.
                workers.insert(job.worker);
            });
        // Leaves out 3, 10, 17 and so on up to 199, which makes 171 of the 200 items.
        QList<qsizetype> expected;
        for (qsizetype i = 0; i < 200; ++i) {
            if (i % 7 != 3)
                expected.append(i);
        }
        EXPECT_EQ(applied, expected);
        EXPECT_TRUE(readOnCaller);
        EXPECT_TRUE(appliedOnCaller);
        EXPECT_EQ(size_t(states.load()), workers.size()) << "one state per thread that worked";
        // One more than the helpers, because the calling thread may take on work too.
        EXPECT_LE(workers.size(), size_t(threads + 1));
        if (threads == 0) {
            EXPECT_EQ(workers, std::set<Qt::HANDLE>{caller});
        }
    }
}

// The work step may run twice for one item, first on a helper that throws and then on the calling
// thread with the same Job. It therefore has to cope with a job that an earlier try has already
// touched.
TEST(OrderedWork, WorkThatFailsOnAHelperIsDoneAgainOnTheCallingThread)
{
    const Qt::HANDLE caller = QThread::currentThreadId();
    QList<qsizetype> applied;
    RunOrderedWork<Job, State>(
        20, 3, 4, [] { return std::make_unique<State>(); },
        [](qsizetype i, Job& job) {
            job.item = i;
            return true;
        },
        [&](State&, Job& job) {
            if (QThread::currentThreadId() != caller)
                throw std::runtime_error("helper refused");
            job.result = job.item + 1;
        },
        [&](qsizetype i, Job& job) {
            // Right only if the second run still found the item that was read into the job.
            EXPECT_EQ(job.result, i + 1);
            applied.append(i);
        });
    // No item may be lost or applied twice because of the failed tries.
    EXPECT_EQ(applied.size(), 20);

    // On the calling thread the exception goes on to the caller.
    EXPECT_THROW((RunOrderedWork<Job, State>(
                     3, 0, 4, [] { return std::make_unique<State>(); }, [](qsizetype, Job&) { return true; },
                     [](State&, Job&) { throw std::runtime_error("refused"); }, [](qsizetype, Job&) {})),
                 std::runtime_error);
}

// The checks with 1 and 3 items show that the number of items limits the helpers as well. Most are
// upper bounds, so a machine that offers fewer threads passes too.
TEST(OrderedWork, TheLimitCapsTheHelperThreads)
{
    SetOrderedWorkThreadLimit(0);
    EXPECT_EQ(OrderedWorkThreads(100), 0);
    SetOrderedWorkThreadLimit(1);
    EXPECT_LE(OrderedWorkThreads(100), 1);
    SetOrderedWorkThreadLimit(-1);
    // A single item leaves nothing to share out, and three items need at most two helpers beside
    // the caller.
    EXPECT_EQ(OrderedWorkThreads(1), 0);
    EXPECT_LE(OrderedWorkThreads(3), 2);
}

}  // namespace

namespace {

// Runs the same tasks with and without a thread of the worker's own; order and result must be the
// same, and only the thread that runs them differs.
TEST(SerialWorker, RunsTasksInOrderOnOneOtherThreadWithABoundedQueue)
{
    const Qt::HANDLE caller = QThread::currentThreadId();
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        // Needs no lock: one thread at a time fills it, and it is read only after Finish has
        // waited for the last task.
        QList<int> ran;
        std::set<Qt::HANDLE> runners;
        std::atomic<int> waiting{0};
        std::atomic<int> mostWaiting{0};
        SerialWorker worker(4, threaded);
        for (int i = 0; i < 300; ++i) {
            // Counted before Post, so a task that is still waiting for room in the queue is
            // included.
            const int now = ++waiting;
            mostWaiting = std::max(mostWaiting.load(), now);
            // The number is captured by value, because the loop may have moved on by the time the
            // task runs.
            worker.Post([&, i] {
                --waiting;
                ran.append(i);
                runners.insert(QThread::currentThreadId());
                if (i % 50 == 0)
                    QThread::msleep(5);   // the poster runs into a full queue
            });
        }
        worker.Finish();
        ASSERT_EQ(ran.size(), 300);
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(ran.at(i), i);
        ASSERT_EQ(runners.size(), 1u);
        EXPECT_EQ(*runners.begin() == caller, !threaded);
        // Four queued, one taken and not yet begun, and the one being posted.
        EXPECT_LE(mostWaiting.load(), 6);
    }
}

TEST(SerialWorker, APosterWaitingForTheWorkerKeepsAShownWaitWindowPainted)
{
    // The poster paints the window: while it waits for room in the queue
    // or for the last tasks, nothing else would.
    testutil::RecordingWaitHost host;
    ASSERT_TRUE(ShowWaitWindow(QStringLiteral("writing")));
    SerialWorker worker(2);
    // The queue holds two. With one task running and two queued, the fourth Post has to wait for
    // most of the first 150 ms, which is when the window must be painted.
    for (int i = 0; i < 4; ++i)
        worker.Post([] { QThread::msleep(150); });
    const int whilePosting = host.pumps;
    EXPECT_GE(whilePosting, 1);
    // About three tasks are still to be done here, so Finish waits long enough for further pumps.
    worker.Finish();
    EXPECT_GT(host.pumps, whilePosting);
    CloseWaitWindow();
}

// Post itself does not throw in either mode; the error is kept until Finish. Tasks 0 to 9 have run
// by then, task 10 fails and the 89 after it are dropped.
TEST(SerialWorker, ATaskThatThrowsStopsTheRestAndFinishThrowsIt)
{
    for (const bool threaded : {false, true}) {
        SCOPED_TRACE(threaded);
        int ran = 0;
        SerialWorker worker(8, threaded);
        for (int i = 0; i < 100; ++i)
            worker.Post([&, i] {
                if (i == 10)
                    throw std::runtime_error("disk full");
                ++ran;
            });
        EXPECT_THROW(worker.Finish(), std::runtime_error);
        EXPECT_EQ(ran, 10);
        // The error is handed over once, so a second Finish returns normally.
        EXPECT_NO_THROW(worker.Finish());
    }
}

}  // namespace
