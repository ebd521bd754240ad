// fssim: a flight simulator stand-in that Korvane's simulator link can talk
// to. It registers a main window of the simulator's class, keeps one
// aircraft, answers read and write requests on the simulator's offsets and
// flies the aircraft every tick.
#include "simstate.h"

#include "fsipc.h"
#include "shell/windowmessages.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Help text that --help prints above the options; the fault forms it describes are the ones
// parseFault accepts, counted by the same request number answerRequest receives.
constexpr char kDescription[] =
    "A flight simulator stand-in for Korvane's simulator link.\n"
    "\n"
    "fssim registers a simulator main window (class FS2KMAIN unless --class says\n"
    "otherwise), keeps one aircraft and answers the link's read and write requests\n"
    "on the simulator's offsets. Every tick the aircraft flies on along its heading;\n"
    "once the autopilot heading is written (Korvane's Fly To) it turns toward it.\n"
    "\n"
    "Using it with Korvane:\n"
    "  1. Start fssim, for example: fssim --lat 47.46 --lon 8.55 --speed 250 --heading 90\n"
    "  2. Start korvane as the same user, with the same settings folder\n"
    "     (KORVANE_SETTINGS, else ~/.config/korvane): windows only see each other\n"
    "     within one settings folder.\n"
    "  3. In Korvane choose Utilities > FS6 IPC > Link: the map follows the aircraft.\n"
    "     Move To places the aircraft at the map centre; Fly To steers it there.\n"
    "  4. --track FILE records the flight; Utilities > FS6 IPC > Import Flight Track\n"
    "     shows it on the map.\n"
    "\n"
    "Faults for tests (--fault, may be repeated): noanswer (the request is held\n"
    "for --hang milliseconds, past the link's time-out), zero (answered 0),\n"
    "badid (an unknown request id in the answer), overcount (the answer claims\n"
    "more bytes than were asked). KIND alone applies to every request, KIND@N to\n"
    "the N-th request only (counting from 1).";

// Set by onSignal and polled by hold, which is sleeping inside a request and so cannot wait for
// the event loop to read the pipe byte.
std::atomic<bool> g_stop{false};
// Socket pair used as a self-pipe: the signal handler writes end 1 and the event loop reads end 0.
// Both stay -1 when socketpair fails.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, so it only stores the atomic flag and writes one byte. The write's
// result is dropped because nothing can be done about a failure there.
void onSignal(int) {
    g_stop = true;
    const char c = 1;
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// Routes SIGTERM, SIGINT and SIGHUP to QCoreApplication::quit through the event loop. If the
// socket pair cannot be made, no handler is installed and those signals keep their default action.
void quitOnSignals() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        [[maybe_unused]] ssize_t n = ::read(g_signalPipe[0], &c, 1);
        QCoreApplication::quit();
    });
    // SA_RESTART lets system calls interrupted by one of these signals resume instead of failing
    // with EINTR.
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

enum class Fault { None, NoAnswer, Zero, BadId, OverCount };

// Per-request fault plan: a fault set for a specific request number wins over the fault that
// applies to all requests.
struct Faults {
    Fault always = Fault::None;
    std::map<long, Fault> at;  // request number -> fault
    // Example: always = Zero and at[3] = BadId gives BadId for request 3 and Zero for every other
    // request.
    Fault forRequest(long n) const {
        const auto it = at.find(n);
        return it != at.end() ? it->second : always;
    }
};

// Parses one --fault value into FAULTS. "zero" sets the fault for all requests, and "zero@3" sets
// it for request 3 only; a later value for the same slot replaces the earlier one. Kinds match
// case-sensitively, and N must be a whole number of at least 1, the first value of main's request
// counter.
bool parseFault(const QString& text, Faults& faults) {
    const QStringList parts = text.split('@');
    static const std::map<QString, Fault> kinds = {
        {"noanswer", Fault::NoAnswer}, {"zero", Fault::Zero}, {"badid", Fault::BadId}, {"overcount", Fault::OverCount}};
    // split always returns at least one part, so parts[0] exists even for an empty value, which
    // then fails the lookup.
    const auto kind = kinds.find(parts[0]);
    if (kind == kinds.end() || parts.size() > 2) return false;
    if (parts.size() == 1) {
        faults.always = kind->second;
        return true;
    }
    bool ok = false;
    const long n = parts[1].toLong(&ok);
    if (!ok || n < 1) return false;
    faults.at[n] = kind->second;
    return true;
}

// Exit status 2 marks a command-line error, apart from the 1 that main returns for run-time
// failures.
[[noreturn]] void usageError(const QString& text) {
    std::fprintf(stderr, "fssim: %s\n(fssim --help shows the options)\n", text.toLocal8Bit().constData());
    std::exit(2);
}

// Returns DEF unchecked when NAME is absent. Otherwise the value must parse, be finite and lie
// within LOW..HIGH inclusive, or the program exits; for example --speed -5 fails the 0 to 50000
// range.
double number(const QCommandLineParser& p, const QString& name, double def, double low, double high) {
    if (!p.isSet(name)) return def;
    bool ok = false;
    const double v = p.value(name).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high)
        usageError(QString("--%1 wants a number from %2 to %3").arg(name).arg(low).arg(high));
    return v;
}

// The held answer of a "noanswer" fault: waits, but ends at once when the
// program is asked to stop.
void hold(int ms) {
    // Sleeps in 20 ms steps so a stop request ends the hold within one step. The total rounds up
    // to a multiple of 20, so 30 ms waits 40.
    for (int waited = 0; waited < ms && !g_stop; waited += 20) QThread::msleep(20);
}

// The request block BYTES names, answered by AIRCRAFT. Returns the result.
int64_t answerRequest(fssim::SimAircraft& aircraft, const WindowMessage& m, long number, const Faults& faults,
                      int hangMs, bool verbose) {
    const std::string name = m.data.toStdString();
    // Only a block of the protocol's own form, with its own atom, is mapped.
    if (!IsIpcBlockName(name) || m.wParam != IpcAtom(name) || m.lParam != 0) return 0;
    // The caller has already counted NUMBER, so requests rejected above still use up a number;
    // only accepted requests are printed.
    const Fault fault = faults.forRequest(number);
    if (verbose) std::printf("request %ld: %s\n", number, name.c_str());
    // A held request is answered 0 once the hold ends, like a request that failed.
    if (fault == Fault::NoAnswer) {
        hold(hangMs);
        return 0;
    }
    if (fault == Fault::Zero) return 0;
    krv::SharedMemory block;
    // The named block is opened at the fixed protocol size; if that fails the request is answered
    // 0.
    if (!block.Open(name, size_t(kIpcBlockSize))) return 0;
    const int result = aircraft.Answer(block.data(), block.size());
    // These faults only alter answers that Answer accepted, and they rewrite the first block's
    // header in place: BadId puts 7 in its id, and OverCount adds 4 to the count at byte 8.
    if (result == 1 && fault == Fault::BadId) {
        const int32_t bad = 7;
        std::memcpy(block.data(), &bad, 4);
    } else if (result == 1 && fault == Fault::OverCount) {
        int32_t count;
        std::memcpy(&count, block.data() + 8, 4);
        count += 4;
        std::memcpy(block.data() + 8, &count, 4);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("fssim");

    QCommandLineParser p;
    p.setApplicationDescription(kDescription);
    p.addHelpOption();
    p.addOptions({
        {"class", "Window class: FS2KMAIN (default), FS98MAIN or FS95MAIN.", "name", "FS2KMAIN"},
        {"lat", "Start latitude, degrees (north positive; default 47.4647).", "deg"},
        {"lon", "Start longitude, degrees (east positive; default 8.5492).", "deg"},
        {"altitude", "Altitude, feet (default 5000).", "ft"},
        {"heading", "Start heading, degrees true (default 0).", "deg"},
        {"speed", "True airspeed, knots (default 120).", "kt"},
        {"variation", "Magnetic variation, degrees, east positive (default 0).", "deg"},
        {"turn-rate", "Turn rate under heading hold, degrees per second (default 3).", "deg"},
        {"tick", "Milliseconds between steps of the flight (default 1000).", "ms"},
        {"track", "Writes an 80-byte track record of the position at start and every tick to FILE.", "file"},
        {"fault", "A scripted fault: noanswer, zero, badid or overcount, optionally @N.", "kind[@n]"},
        {"hang", "Milliseconds a noanswer fault holds the request (default 10000).", "ms"},
        {"verbose", "Prints each request and the aircraft after each tick."},
    });
    p.process(app);
    // Positional arguments are rejected rather than ignored.
    if (!p.positionalArguments().isEmpty()) usageError("unexpected argument " + p.positionalArguments().first());

    // The window class picks the row whose slots place each field of the aircraft in the offset
    // memory.
    const TFSInfo* row = FindFSInfo(p.value("class"));
    if (!row) usageError("--class must be FS2KMAIN, FS98MAIN or FS95MAIN");
    fssim::StartState start;
    // Each default comes from StartState, so an absent option keeps the struct's own value.
    start.lat = number(p, "lat", start.lat, -90, 90);
    start.lon = number(p, "lon", start.lon, -360, 360);
    start.altitudeFt = number(p, "altitude", start.altitudeFt, -2000, 100000);
    start.heading = number(p, "heading", start.heading, -360, 360);
    start.speedKt = number(p, "speed", start.speedKt, 0, 50000);
    start.variation = number(p, "variation", start.variation, -180, 180);
    const double turnRate = number(p, "turn-rate", 3, 0, 360);
    // At least 10 ms between ticks. Each step flies the nominal tick length, so 1000 always gives
    // Step(1.0) however late the timer fires.
    const int tickMs = int(number(p, "tick", 1000, 10, 60000));
    const int hangMs = int(number(p, "hang", 10000, 0, 600000));
    const bool verbose = p.isSet("verbose");
    Faults faults;
    for (const QString& f : p.values("fault"))
        if (!parseFault(f, faults)) usageError("unknown fault " + f);

    // SimAircraft holds ROW by reference, so *row must stay valid for the aircraft's lifetime.
    fssim::SimAircraft aircraft(*row, start, turnRate);

    // -1 means no track is written, either because --track is absent or because an earlier write
    // failed.
    int track = -1;
    uint32_t trackRecords = 0;
    // Appends one record, numbered from 0. A short or failed write closes the file and stops all
    // later records, so nothing follows a partial record.
    auto writeTrack = [&] {
        if (track < 0) return;
        const auto record = aircraft.TrackRecord(trackRecords);
        if (::write(track, record.data(), record.size()) != ssize_t(record.size())) {
            std::fprintf(stderr, "fssim: writing the track failed (%s); no more records\n", std::strerror(errno));
            ::close(track);
            track = -1;
            return;
        }
        ++trackRecords;
    };
    if (p.isSet("track")) {
        const QByteArray path = p.value("track").toLocal8Bit();
        // O_TRUNC gives each run an empty track file. It is opened before the window exists, so a
        // bad path ends the program before any request is answered.
        track = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (track < 0) {
            std::fprintf(stderr, "fssim: can't write %s: %s\n", path.constData(), std::strerror(errno));
            return 1;
        }
    }

    // Signals are routed through the event loop before the window starts taking requests.
    quitOnSignals();
    const uint32_t requestMsg = RegisterWindowMessage(QString::fromLatin1(kIpcMessageName));
    // Counts only messages of the request type, so --fault KIND@N refers to the N-th request, not
    // the N-th window message.
    long requests = 0;
    MessageWindow window(QString::fromLatin1(row->WindowClass), [&](const WindowMessage& m) -> int64_t {
        // Any other message is answered 0 without being counted.
        if (m.msg != requestMsg) return 0;
        return answerRequest(aircraft, m, ++requests, faults, hangMs, verbose);
    });
    // When the window is not listening, the program reports that another window of the same class
    // is already running.
    if (!window.listening()) {
        std::fprintf(stderr, "fssim: another simulator window of class %s is running\n", row->WindowClass);
        return 1;
    }

    // Record 0 holds the start position, written before the first tick moves the aircraft.
    writeTrack();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        aircraft.Step(tickMs / 1000.0);
        writeTrack();
        if (verbose)
            std::printf("lat %.6f lon %.6f alt %.0f ft hdg %.1f tas %.1f kt%s\n", aircraft.Lat(), aircraft.Lon(),
                        aircraft.AltitudeFt(), aircraft.Heading(), aircraft.SpeedKt(),
                        aircraft.HeadingHold() ? " (heading hold)" : "");
        // stdout is flushed on every tick so a reader on a pipe sees each line at once.
        std::fflush(stdout);
    });
    tick.start(tickMs);
    std::printf("fssim: %s ready at %.6f, %.6f\n", row->WindowClass, aircraft.Lat(), aircraft.Lon());
    std::fflush(stdout);
    const int rc = app.exec();
    // The descriptor is closed only if still open; a failed write has already closed it.
    if (track >= 0) ::close(track);
    return rc;
}
