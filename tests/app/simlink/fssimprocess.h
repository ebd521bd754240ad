// The simulator stand-in fssim, started by a test and stopped with it.
//
// fssim inherits the test's environment, so its window registers under the
// test's own settings folder and neither meets a real running Korvane nor
// the fssim of another test running at the same time.
#pragma once
#include "shell/windowmessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/prctl.h>

namespace simtest {

// Waits (up to TIMEOUTMS, serving events) until DONE says so.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

class Fssim {
public:
    // Starts fssim with ARGS; its window class is CLASSNAME.
    explicit Fssim(QStringList args, QString className = "FS2KMAIN") : className_(std::move(className)) {
        if (className_ != "FS2KMAIN") args << "--class" << className_;
        process_.setProgram(KRV_FSSIM);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Should the test itself die, fssim goes with it.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        process_.start();
    }
    ~Fssim() { stop(); }
    Fssim(const Fssim&) = delete;
    Fssim& operator=(const Fssim&) = delete;

    // True once its window answers (or false when it ended or never came).
    bool ready() {
        if (!process_.waitForStarted(20000)) return false;
        return waitFor([this] {
            return process_.state() != QProcess::Running || FindMessageWindow(className_);
        }) && process_.state() == QProcess::Running;
    }

    // Asks it to end and waits; kills it when it does not.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            ADD_FAILURE() << "fssim did not end on SIGTERM";
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    QProcess& process() { return process_; }

private:
    QString className_;
    QProcess process_;
};

}  // namespace simtest
