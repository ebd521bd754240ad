// Window messages: the wire format, direct calls inside the process, the
// socket between processes, and the single-copy check built on them.
#include "launchfixture.h"

#include "shell/startup.h"
#include "shell/windowmessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <future>
#include <vector>

namespace {

using namespace krvtest;

class WindowMessages : public LaunchTest {};

// Runs F on another thread while this (the UI) thread serves messages.
template <typename F>
auto fromOtherThread(F f) {
    // The window's handler answers on this thread, so the calling thread would wait forever unless
    // this loop pumps events; the loop gives up after 20 seconds, and then get() waits for the
    // other thread as it stands.
    auto future = std::async(std::launch::async, f);
    QElapsedTimer t;
    t.start();
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return future.get();
}

TEST_F(WindowMessages, WireFormatRoundTripAndDamage) {
    // The payload holds a NUL byte inside its 9 bytes, so the round trip checks that its length is
    // carried rather than found by a C string end.
    WindowMessage m{0x402, 5000875, -16777216, QByteArray("payload\0x", 9)};
    // Two messages back to back: decoding must stop at the end of the first and report only the
    // bytes it used.
    const QByteArray bytes = EncodeMessage(m) + EncodeMessage({0x403, 0, 0, {}});
    WindowMessage out;
    // Every prefix of the first request asks for more bytes.
    const int64_t first = DecodeMessage(bytes.constData(), bytes.size(), out);
    ASSERT_GT(first, 0);
    // Each prefix shorter than the first message, down to zero bytes, gives 0, which means "need
    // more" and not "bad".
    for (int64_t n = 0; n < first; ++n) EXPECT_EQ(DecodeMessage(bytes.constData(), size_t(n), out), 0) << n;
    DecodeMessage(bytes.constData(), bytes.size(), out);
    EXPECT_EQ(out.msg, 0x402u);
    EXPECT_EQ(out.wParam, 5000875);
    EXPECT_EQ(out.lParam, -16777216);
    EXPECT_EQ(out.data, m.data);
    // Decoding from where the first message ended uses exactly the remaining bytes, so the second
    // message was not damaged by the first.
    EXPECT_EQ(DecodeMessage(bytes.constData() + first, size_t(bytes.size() - first), out), bytes.size() - first);
    EXPECT_EQ(out.msg, 0x403u);

    // Bytes that do not form a message give -1, so the reader can drop the peer instead of waiting
    // for more.
    EXPECT_EQ(DecodeMessage("GET / HTTP/1.1\r\n", 16, out), -1);
    QByteArray huge = EncodeMessage({1, 0, 0, {}});
    const uint32_t tooLong = kMaxMessageData + 1;
    // The four bytes at offset 24 are overwritten with a length one past kMaxMessageData; decoding
    // must refuse it with -1 rather than wait for that much data.
    std::memcpy(huge.data() + 24, &tooLong, 4);
    EXPECT_EQ(DecodeMessage(huge.constData(), huge.size(), out), -1);

    int64_t result = 0;
    const QByteArray answer = EncodeAnswer(-7);
    // Five bytes are too few for an answer, so 0 asks for more; the whole answer decodes back to
    // -7.
    EXPECT_EQ(DecodeAnswer(answer.constData(), 5, result), 0);
    EXPECT_EQ(DecodeAnswer(answer.constData(), answer.size(), result), answer.size());
    EXPECT_EQ(result, -7);
}

TEST_F(WindowMessages, DirectCallInsideTheProcess) {
    std::vector<WindowMessage> seen;
    MessageWindow window("TfmrFltPlan", [&](const WindowMessage& m) {
        seen.push_back(m);
        // Doubling wParam shows that the sender gets the handler's own result: 21 comes back as
        // 42.
        return int64_t(m.wParam * 2);
    });
    EXPECT_TRUE(FindMessageWindow("TfmrFltPlan"));
    EXPECT_EQ(SendWindowMessage("TfmrFltPlan", {0x403, 21, 0, {}}), 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].msg, 0x403u);
    // A class with no window gives an empty result, not a zero answer.
    EXPECT_FALSE(SendWindowMessage("NoSuchWindow", {0x403, 0, 0, {}}, 200).has_value());
    EXPECT_FALSE(FindMessageWindow("NoSuchWindow"));
}

TEST_F(WindowMessages, SocketCarriesMessagesAndPayloads) {
    std::vector<WindowMessage> seen;
    MessageWindow window("TfrmAdvMain", [&](const WindowMessage& m) {
        seen.push_back(m);
        return int64_t(m.data.size()) + m.lParam;
    });
    ASSERT_TRUE(window.listening());
    // 300000 bytes cannot arrive in one socket read, so the window must gather the payload over
    // several reads; the answer is 300000 plus lParam 5.
    const QByteArray big(300000, 'x');  // more than one socket read
    const auto results = fromOtherThread([&] {
        std::vector<std::optional<int64_t>> r;
        r.push_back(SendWindowMessageRemote("TfrmAdvMain", {0x4A, 0, 5, big}));
        r.push_back(SendWindowMessageRemote("TfrmAdvMain", {0x405, 1, 2, {}}));
        return r;
    });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], int64_t(big.size()) + 5);
    EXPECT_EQ(results[1], 2);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].data, big);

    // A peer that sends garbage is dropped; the window keeps serving.
    const bool dropped = fromOtherThread([] {
        QLocalSocket s;
        s.connectToServer(MessageSocketPath("TfrmAdvMain"));
        if (!s.waitForConnected(3000)) return false;
        s.write("not a message at all");
        s.waitForBytesWritten(3000);
        // The peer counts as dropped if the window closes the link, whether or not the wait sees
        // it happen.
        return s.waitForDisconnected(5000) || s.state() == QLocalSocket::UnconnectedState;
    });
    EXPECT_TRUE(dropped);
    // A fresh message after the garbage is still answered (lParam 9 comes back), and the handler
    // has now seen three messages.
    EXPECT_EQ(fromOtherThread([] { return SendWindowMessageRemote("TfrmAdvMain", {1, 0, 9, {}}); }), 9);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(WindowMessages, SocketLeftByACopyThatDiedIsTakenOver) {
    const QString path = MessageSocketPath("TfrmKvnMain");
    // A plain file at the socket's path stands in for one left behind by a copy that died.
    writeText(path.toStdString(), "");  // a dead socket file
    MessageWindow window("TfrmKvnMain", [](const WindowMessage&) { return int64_t(1); });
    EXPECT_TRUE(window.listening());
    // A second window of the same class cannot take the name from a live one.
    MessageWindow second("TfrmKvnMain", [](const WindowMessage&) { return int64_t(2); });
    // The second window must not steal the name, so it does not listen.
    EXPECT_FALSE(second.listening());
}

TEST_F(WindowMessages, SecondLaunchBringsTheFirstWindowForward) {
    // With no main window yet there is no earlier copy to activate.
    EXPECT_FALSE(ActivatePreviousInstance());
    int activations = 0;
    MessageWindow window(kMainWindowClass, [&](const WindowMessage& m) {
        if (m.msg == WM_KRV_ACTIVATE) ++activations;
        return int64_t(1);
    });
    EXPECT_TRUE(ActivatePreviousInstance());
    EXPECT_EQ(activations, 1);
    // From another process the same goes through the socket.
    EXPECT_EQ(fromOtherThread([] { return SendWindowMessageRemote(kMainWindowClass, {WM_KRV_ACTIVATE, 0, 0, {}}); }),
              1);
    // The socket path reaches the same handler, so the count goes from 1 to 2.
    EXPECT_EQ(activations, 2);
}

TEST_F(WindowMessages, PostedMessagesRunLaterAndNeedAWindow) {
    std::vector<WindowMessage> seen;
    MessageWindow window("TfrmKvnMain", [&](const WindowMessage& m) {
        seen.push_back(m);
        return int64_t(0);
    });
    EXPECT_TRUE(PostWindowMessage("TfrmKvnMain", {0x402, 7, 8, {}}));
    // Posting only queues the message; the handler runs once the event loop turns.
    EXPECT_TRUE(seen.empty());  // not before the event loop runs
    QCoreApplication::processEvents();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].wParam, 7);
    EXPECT_EQ(seen[0].lParam, 8);
    // Posting to a class with no window reports failure.
    EXPECT_FALSE(PostWindowMessage("NoSuchWindowClass", {0x402, 0, 0, {}}, 300));
}

}  // namespace
