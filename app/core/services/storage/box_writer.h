#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QSqlDatabase>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// The key-value box's writer: the one thread of the application besides the UI thread, so that
// the UI thread never waits for the disk.
//
// The thread owns one SQLite connection (QtSql connections belong to the thread that made them)
// and runs the jobs handed to it one at a time, in the order they were posted. Each job has two
// halves: `work` runs on the writer thread with the connection and keeps its outcome in the job's
// own captures; `done` then runs on the UI thread as soon as it hears back, in the same order.
// `done` runs inside the writer's own handling, so it must neither destroy the writer nor resume
// a waiting coroutine directly (a queued call does that on a later turn of the event loop).
//
// The two threads share nothing else: the job queues below, under one mutex, are the only meeting
// point, so everything `work` wrote is visible to `done`. The writer wakes the UI thread by
// writing a byte to a pipe that a socket notifier watches, so that no object of the UI thread is
// touched from the writer thread (not even an event posted to it).
//
// finish() (also run by the destructor) lets the thread run every job already posted, then ends
// it and runs the `done` halves still outstanding; nothing handed over is lost, and nothing can
// wait on it afterwards, so it never hangs on its own (a statement waits at most the connection's
// busy time-out for a lock).
class BoxWriter : public QObject {
    Q_OBJECT
public:
    using Work = std::function<void(QSqlDatabase &connection)>;
    using Done = std::function<void()>;

    explicit BoxWriter(QObject *parent = nullptr);
    ~BoxWriter() override;
    BoxWriter(const BoxWriter &) = delete;
    BoxWriter &operator=(const BoxWriter &) = delete;

    // Hands a job over. Returns false, and runs nothing, once finish() has been called.
    // `work` must not throw (it reports failures through its captures).
    bool post(Work work, Done done);

    // Runs what was posted, then ends the thread. Blocks the caller until then.
    void finish();
    bool isFinished() const { return m_finished; }

private:
    std::deque<Done> takeReady();
    struct Job {
        Work work;
        Done done;
    };
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;  // posted, not yet run; guarded by m_lock
    std::deque<Done> m_ready; // run, `done` not yet called; guarded by m_lock
    bool m_stopping = false;  // guarded by m_lock
    bool m_finished = false;  // UI thread only
    int m_wakeRead = -1;      // the pipe's ends: written by the writer thread, read by the UI thread
    int m_wakeWrite = -1;
    QSocketNotifier *m_woken = nullptr;
    std::thread m_thread;
};
