/*
 * Carries window messages by class name, either as a direct call into a MessageWindow of this
 * process or as a framed request over a local socket to another copy. Each MessageWindow enters
 * itself in a process-wide map. Then, under a lock on the settings folder, it starts a socket
 * server unless another copy already answers under that name. The server buffers each connection's
 * bytes, decodes whole requests, calls the handler and writes one answer per request. Senders look
 * in the map first and fall back to the socket.
 */
#include "windowmessages.h"

#include "settings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char kRequestMagic[4] = {'K', 'R', 'V', 'M'};
constexpr char kAnswerMagic[4] = {'K', 'R', 'V', 'A'};
// A request header holds magic 4, msg 4, wParam 8, lParam 8 and data length 4, 28 bytes in all, so
// the length sits at offset 24. An answer is magic 4 plus result 8, 12 bytes.
constexpr size_t kRequestHead = 4 + 4 + 8 + 8 + 4;
constexpr size_t kAnswerSize = 4 + 8;

// Windows of this process by class name; touched on the UI thread only.
std::map<QString, MessageWindow*>& localWindows() {
    static std::map<QString, MessageWindow*> windows;
    return windows;
}
std::mutex& localMutex() {
    static std::mutex m;
    return m;
}

MessageWindow* findLocal(const QString& className) {
    std::lock_guard<std::mutex> g(localMutex());
    auto it = localWindows().find(className);
    return it == localWindows().end() ? nullptr : it->second;
}

template <typename T>
void put(QByteArray& out, T value) {
    char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    out.append(b, sizeof(T));
}

template <typename T>
T get(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

uint64_t fnv1a(const QByteArray& bytes) {
    // 64-bit FNV-1a. It only has to come out the same in every process, since it names sockets and
    // registered message ids.
    uint64_t h = 1469598103934665603ull;
    for (char c : bytes) h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h;
}

// Holds an exclusive lock on the settings folder while alive, so that two
// copies starting together do not both claim a class name. The folder itself
// is locked: no lock file is left anywhere.
class SettingsFolderLock {
public:
    SettingsFolderLock() {
        const std::filesystem::path folder = krv::Settings::DefaultFolder();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // flock waits until the other holder closes its descriptor. If the folder cannot be
        // opened, the code goes on without a lock.
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~SettingsFolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }

private:
    int fd_ = -1;
};

// One connection of the server: requests are answered in order.
void serveConnection(MessageWindow* window, QLocalSocket* socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [window, socket, buffer] {
        buffer->append(socket->readAll());
        // One read may hold several requests. Each is answered before the next is decoded, so
        // answers return in request order.
        for (;;) {
            WindowMessage message;
            const int64_t used = DecodeMessage(buffer->constData(), size_t(buffer->size()), message);
            if (used == 0) return;
            // Bytes that are not a request, or that announce more than kMaxMessageData, drop the
            // whole connection, because the stream cannot be resynchronised.
            if (used < 0) {
                socket->abort();
                return;
            }
            buffer->remove(0, qsizetype(used));
            // The handler may run code that deletes this socket. The guard then stops the reply
            // from being written to it.
            QPointer<QLocalSocket> alive(socket);
            const int64_t result = window->dispatch(message);
            if (!alive) return;
            socket->write(EncodeAnswer(result));
            socket->flush();
        }
    });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
}

}  // namespace

// ---- wire format ----

QByteArray EncodeMessage(const WindowMessage& m) {
    QByteArray out;
    out.append(kRequestMagic, 4);
    put<uint32_t>(out, m.msg);
    put<int64_t>(out, m.wParam);
    put<int64_t>(out, m.lParam);
    put<uint32_t>(out, uint32_t(m.data.size()));
    out.append(m.data);
    return out;
}

int64_t DecodeMessage(const char* data, size_t size, WindowMessage& out) {
    // Only the bytes present are compared with the magic. A matching partial prefix asks for more
    // bytes, while a wrong first byte is rejected at once.
    const size_t magic = std::min<size_t>(size, 4);
    if (std::memcmp(data, kRequestMagic, magic) != 0) return -1;
    if (size < kRequestHead) return 0;
    const uint32_t length = get<uint32_t>(data + 24);
    if (length > kMaxMessageData) return -1;
    // This cannot underflow, because size is at least kRequestHead here. For example, 30 bytes
    // with a length of 5 hold only 2 data bytes, so the result is 0.
    if (size - kRequestHead < length) return 0;
    out.msg = get<uint32_t>(data + 4);
    out.wParam = get<int64_t>(data + 8);
    out.lParam = get<int64_t>(data + 16);
    out.data = QByteArray(data + kRequestHead, qsizetype(length));
    return int64_t(kRequestHead + length);
}

QByteArray EncodeAnswer(int64_t result) {
    QByteArray out;
    out.append(kAnswerMagic, 4);
    put<int64_t>(out, result);
    return out;
}

int64_t DecodeAnswer(const char* data, size_t size, int64_t& out) {
    if (std::memcmp(data, kAnswerMagic, std::min<size_t>(size, 4)) != 0) return -1;
    if (size < kAnswerSize) return 0;
    out = get<int64_t>(data + 4);
    return int64_t(kAnswerSize);
}

// ---- sockets ----

QString MessageSocketPath(const QString& className) {
    QString dir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (dir.isEmpty() || !QDir(dir).exists()) dir = QDir::tempPath();
    const std::string settings = krv::Settings::DefaultFolder().lexically_normal().string();
    const uint64_t hash = fnv1a(QByteArray::fromStdString(settings));
    // For uid 1000 and class TfrmKvnMain this gives korvane-1000-, then 16 hex digits of the hash,
    // then -TfrmKvnMain. The hash is taken of the lexically normalised folder, so "a/./b" and
    // "a/b" share sockets.
    return QDir(dir).filePath(QString("korvane-%1-%2-%3")
                                  .arg(::getuid())
                                  .arg(hash, 16, 16, QChar('0'))
                                  .arg(className));
}

namespace {

// A connected socket to CLASSNAME's server, or null.
std::unique_ptr<QLocalSocket> connectTo(const QString& className, int timeoutMs) {
    auto socket = std::make_unique<QLocalSocket>();
    socket->connectToServer(MessageSocketPath(className));
    if (!socket->waitForConnected(timeoutMs)) return nullptr;
    return socket;
}

}  // namespace

std::optional<int64_t> SendWindowMessageRemote(const QString& className, const WindowMessage& message,
                                               int timeoutMs) {
    if (message.data.size() > qsizetype(kMaxMessageData)) return std::nullopt;
    // One deadline for the whole exchange: a peer that answers byte by byte
    // cannot hold the sender longer than the time-out.
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    // The remaining time is clamped at 0, so a negative timeoutMs behaves as 0.
    auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };
    auto socket = connectTo(className, left());
    if (!socket) return std::nullopt;
    socket->write(EncodeMessage(message));
    while (socket->bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket->waitForBytesWritten(left())) return std::nullopt;
    QByteArray answer;
    for (;;) {
        int64_t result = 0;
        const int64_t used = DecodeAnswer(answer.constData(), size_t(answer.size()), result);
        if (used > 0) return result;
        if (used < 0) return std::nullopt;
        if (deadline.hasExpired() || !socket->waitForReadyRead(left())) return std::nullopt;
        answer.append(socket->readAll());
    }
}

bool PostWindowMessage(const QString& className, const WindowMessage& message, int timeoutMs) {
    if (message.data.size() > qsizetype(kMaxMessageData)) return false;
    // A local window gets the message queued on its thread, and the QPointer drops it if the
    // window is gone by then. The result says whether the message was queued, not whether it was
    // handled.
    if (MessageWindow* local = findLocal(className)) {
        QPointer<MessageWindow> target(local);
        return QMetaObject::invokeMethod(
            local, [target, message] { if (target) target->dispatch(message); }, Qt::QueuedConnection);
    }
    const QDeadlineTimer deadline(std::max(timeoutMs, 0));
    auto left = [&deadline] { return int(std::max<qint64>(deadline.remainingTime(), 0)); };
    auto socket = connectTo(className, left());
    if (!socket) return false;
    socket->write(EncodeMessage(message));
    while (socket->bytesToWrite() > 0)
        if (deadline.hasExpired() || !socket->waitForBytesWritten(left())) return false;
    // The request sits in the socket's buffer; the window reads it even after
    // this end has gone.
    socket->disconnectFromServer();
    return true;
}

uint32_t RegisterWindowMessage(const QString& name) {
    // QByteArray::toLower changes only ASCII letters. The remainder modulo 0x4000 ORed with 0xC000
    // puts every id into 0xC000..0xFFFF.
    return 0xC000u | uint32_t(fnv1a(name.toUtf8().toLower()) % 0x4000u);
}

std::optional<int64_t> SendWindowMessage(const QString& className, const WindowMessage& message, int timeoutMs) {
    if (MessageWindow* local = findLocal(className)) {
        // On the window's own thread the handler runs at once. From another thread the caller
        // blocks until the window's thread has run it, and timeoutMs does not apply on this path.
        if (QThread::currentThread() == local->thread()) return local->dispatch(message);
        int64_t result = 0;
        if (!QMetaObject::invokeMethod(
                local, [&] { result = local->dispatch(message); }, Qt::BlockingQueuedConnection))
            return std::nullopt;
        return result;
    }
    return SendWindowMessageRemote(className, message, timeoutMs);
}

bool FindMessageWindow(const QString& className) {
    if (findLocal(className)) return true;
    return connectTo(className, 1000) != nullptr;
}

// ---- the window side ----

MessageWindow::MessageWindow(const QString& className, MessageHandler handler, QObject* parent)
    : QObject(parent), className_(className), handler_(std::move(handler)) {
    {
        std::lock_guard<std::mutex> g(localMutex());
        localWindows().emplace(className_, this);  // the first window of a class keeps it
    }
    const QString path = MessageSocketPath(className_);
    // The lock lasts until the constructor returns. Checking for another copy, removing a stale
    // socket and listening therefore form one step for all copies sharing the settings folder.
    SettingsFolderLock lock;
    // The local registration made above stays, so senders inside this process still reach this
    // window.
    if (connectTo(className_, 300)) return;  // another copy owns the name
    QLocalServer::removeServer(path);        // left over by a copy that died
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(path)) {
        delete server_;
        server_ = nullptr;
        return;
    }
    connect(server_, &QLocalServer::newConnection, this, &MessageWindow::acceptConnections);
}

MessageWindow::~MessageWindow() {
    std::lock_guard<std::mutex> g(localMutex());
    auto it = localWindows().find(className_);
    // Only the window that holds the map entry removes it. A later window of the same class, which
    // never got the entry, leaves it alone.
    if (it != localWindows().end() && it->second == this) localWindows().erase(it);
    // The server removes its socket file when it closes.
}

bool MessageWindow::listening() const { return server_ && server_->isListening(); }

int64_t MessageWindow::dispatch(const WindowMessage& message) { return handler_ ? handler_(message) : 0; }

void MessageWindow::acceptConnections() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) serveConnection(this, socket);
}
