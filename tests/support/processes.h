// Helpers for tests that run a program (quillet-tool) as a separate process
// or read what it writes into a FIFO.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quillet {

struct ProcessRun {
    int status = -1; // -1: it did not end normally in time
    QByteArray out;
    QByteArray err;
};

// Runs program with args in folder (the test's own folder when empty) and
// waits for it to end.
inline ProcessRun
RunProcess(const QString& program, const QStringList& args, const QString& folder = QString(),
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
           int timeoutMs = 60000) {
    QProcess process;
    if (!folder.isEmpty()) {
        process.setWorkingDirectory(folder);
    }
    process.setProcessEnvironment(environment);
    process.start(program, args);
    ProcessRun run;
    if (!process.waitForFinished(timeoutMs) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// Collects what is written into a FIFO. The reading end is opened at once,
// as a reading program's would be; finish() after the writer is done returns
// everything it wrote.
class FifoReader {
public:
    explicit FifoReader(const QByteArray& path) : fd(::open(path.constData(), O_RDONLY | O_NONBLOCK)) {
        if (fd < 0) {
            return;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        // Before the writer comes and after it leaves, read() answers 0: read
        // until the writer is done and nothing is left.
        reader = std::thread([this] {
            char buffer[4096];
            for (;;) {
                const bool last = written;
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n > 0) {
                    received.append(buffer, n);
                } else if (last) {
                    break;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            ::close(fd);
        });
    }
    ~FifoReader() { finish(); }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool isOpen() const { return fd >= 0; }
    QByteArray finish() {
        written = true;
        if (reader.joinable()) {
            reader.join();
        }
        return received;
    }

private:
    int fd;
    std::atomic<bool> written{false};
    QByteArray received;
    std::thread reader;
};

} // namespace quillet
