/*
 * Runs database jobs on one worker thread in posting order, and hands each job's completion back
 * to the UI thread through a non-blocking pipe. The thread sleeps on the condition variable until
 * a job or the stop flag appears. finish() joins it only after the queue drains, then runs the
 * completions still left.
 */
#include "core/services/storage/box_writer.h"

#include <QUuid>

#include <memory>

#include <cerrno>
#include <stdexcept>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

namespace {

void nameThisThread()
{
#if defined(Q_OS_MACOS)
    pthread_setname_np("box writer");
#elif defined(Q_OS_LINUX)
    pthread_setname_np(pthread_self(), "box writer");
#endif
}

// A pipe whose two ends are non-blocking and not inherited by child processes.
void makePipe(int &readEnd, int &writeEnd)
{
    int ends[2];
    if (::pipe(ends) != 0)
        throw std::runtime_error("the box writer cannot create its pipe");
    // Non-blocking ends let a write to a full pipe fail at once instead of stalling, and let the
    // UI thread's read loop stop once the pipe is drained.
    for (int end : ends) {
        ::fcntl(end, F_SETFD, FD_CLOEXEC);
        ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
    }
    readEnd = ends[0];
    writeEnd = ends[1];
}

} // namespace

BoxWriter::BoxWriter(QObject *parent) : QObject(parent)
{
    makePipe(m_wakeRead, m_wakeWrite);
    m_woken = new QSocketNotifier(qintptr(m_wakeRead), QSocketNotifier::Read, this);
    connect(m_woken, &QSocketNotifier::activated, this, [this] {
        char bytes[64];
        // Reads every pending wake-up byte so the notifier does not fire again for bytes already
        // handled; on the empty pipe read returns -1 and the loop ends.
        while (::read(m_wakeRead, bytes, sizeof bytes) > 0) {
        }
        for (const Done &done : takeReady())
            done();
    });
    m_thread = std::thread([this, connection = QStringLiteral("box-writer-") + QUuid::createUuid().toString(QUuid::WithoutBraces)] {
        nameThisThread();
        {
            // The inner block destroys this handle before removeDatabase, which warns while a
            // handle to the connection still exists.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(m_lock);
                    m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                    if (m_queue.empty())
                        break; // finishing, and everything posted has run
                    job = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                try {
                    job.work(database);
                } catch (...) {
                    // A job reports its own failures; nothing may end the thread early.
                }
                job.work = nullptr; // its captures go here, on the thread that used them
                bool wake;
                {
                    std::lock_guard lock(m_lock);
                    wake = m_ready.empty();
                    m_ready.push_back(std::move(job.done));
                }
                // One wake-up per batch: deliver() takes everything that is ready. A full pipe
                // already holds a wake-up.
                if (wake) {
                    const char byte = 1;
                    while (::write(m_wakeWrite, &byte, 1) < 0 && errno == EINTR) {
                    }
                }
            }
            if (database.isOpen())
                database.close();
        }
        QSqlDatabase::removeDatabase(connection);
    });
}

BoxWriter::~BoxWriter() { finish(); }

bool BoxWriter::post(Work work, Done done)
{
    if (m_finished)
        return false;
    {
        std::lock_guard lock(m_lock);
        m_queue.push_back({std::move(work), std::move(done)});
    }
    m_wake.notify_one();
    return true;
}

void BoxWriter::finish()
{
    if (m_finished)
        return;
    // Setting the flag first makes a second call, such as the destructor's after an explicit
    // finish, return at once.
    m_finished = true;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
    // The notifier goes before the pipe ends are closed, so it never watches a closed descriptor.
    delete m_woken;
    m_woken = nullptr;
    ::close(m_wakeRead);
    ::close(m_wakeWrite);
    for (const Done &done : takeReady())
        done();
}

std::deque<BoxWriter::Done> BoxWriter::takeReady()
{
    std::deque<Done> ready;
    std::lock_guard lock(m_lock);
    // Swapping takes the whole batch and leaves m_ready empty, so the writer's next push writes a
    // new wake-up byte.
    ready.swap(m_ready);
    return ready;
}
