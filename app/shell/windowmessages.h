// Window messages between windows and between running copies of the
// program.
//
// A window that wants messages registers under its class name with a
// MessageWindow ("TfrmKvnMain", "TfmrFltPlan", ...). Senders address it by
// that name:
// - inside one process the message is a direct call of the window's handler
//   on the UI thread;
// - from another process it travels over a per-user local socket named after
//   the class; the send blocks until the handler answered or the time-out
//   passed.
// Message ids and their wParam/lParam meanings are the windows' own (0x402
// centres the map, 0x403 rebuilds the flight plan grid, ...); DATA carries a
// payload where a message needs one (the WM_COPYDATA case).
//
// Sockets live in $XDG_RUNTIME_DIR (else the temp folder), are reachable by
// the user only, and their names include a hash of the settings folder, so
// programs that share a settings folder (a user's, or one test's) see each
// other and nobody else.
#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLocalServer;

// The first user message; ids below it are reserved for the system.
inline constexpr uint32_t WM_USER = 0x0400;
// Asks a window to come forward (restore when minimised, activate its last
// active pop-up or itself). Answers 1.
inline constexpr uint32_t WM_KRV_ACTIVATE = 0x8001;

struct WindowMessage {
    uint32_t msg = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    QByteArray data;
};

using MessageHandler = std::function<int64_t(const WindowMessage&)>;

// Registers CLASSNAME for this process while it lives. When another process
// already listens under the name, this one is still reachable inside the
// process but not from outside (listening() is false).
class MessageWindow : public QObject {
    Q_OBJECT
public:
    MessageWindow(const QString& className, MessageHandler handler, QObject* parent = nullptr);
    ~MessageWindow() override;

    const QString& className() const { return className_; }
    bool listening() const;
    // Calls the handler as a message from anywhere would.
    int64_t dispatch(const WindowMessage& message);

private:
    void acceptConnections();

    QString className_;
    MessageHandler handler_;
    QLocalServer* server_ = nullptr;
};

// True when a window of CLASSNAME exists in this process or answers on its
// socket.
bool FindMessageWindow(const QString& className);

// Sends a message and waits for the answer (SendMessage with a time-out).
// Nothing comes back when no window of CLASSNAME is reachable, when it did
// not answer within TIMEOUTMS, or when the answer was damaged.
std::optional<int64_t> SendWindowMessage(const QString& className, const WindowMessage& message,
                                         int timeoutMs = 5000);

// The same, always through the socket (never a direct call in this
// process). Usable from any thread. TIMEOUTMS bounds the whole exchange
// (connecting, sending and waiting for the answer), not each step.
std::optional<int64_t> SendWindowMessageRemote(const QString& className, const WindowMessage& message,
                                               int timeoutMs = 5000);

// Posts a message and returns at once (PostMessage): the window handles it
// when its UI thread next runs its event loop; no answer comes back. Inside
// this process the call is queued on the window's thread; elsewhere the
// request is written to the window's socket, which is closed without
// waiting for the answer. False when no window of CLASSNAME is reachable or
// the request could not be written within TIMEOUTMS.
bool PostWindowMessage(const QString& className, const WindowMessage& message, int timeoutMs = 5000);

// A message id for NAME that every process derives alike
// (RegisterWindowMessage): 0xC000..0xFFFF, names compared without regard to
// ASCII case.
uint32_t RegisterWindowMessage(const QString& name);

// The socket path of CLASSNAME.
QString MessageSocketPath(const QString& className);

// ---- wire format, for the layer and its tests ----
// Request: "KRVM", uint32 msg, int64 wParam, int64 lParam, uint32 data
// length, data. Answer: "KRVA", int64 result. Little-endian.
inline constexpr uint32_t kMaxMessageData = 16u << 20;
QByteArray EncodeMessage(const WindowMessage& message);
// Decodes one request from the start of (DATA, SIZE). Returns the bytes it
// used, 0 when more bytes are needed, -1 when the bytes are no request.
int64_t DecodeMessage(const char* data, size_t size, WindowMessage& out);
QByteArray EncodeAnswer(int64_t result);
int64_t DecodeAnswer(const char* data, size_t size, int64_t& out);
