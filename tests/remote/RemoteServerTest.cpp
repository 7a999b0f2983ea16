#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebSocket>
#include <functional>
#include <memory>
#include <vector>

#include "heading/replay/ReplayFile.h"
#include "remote/RemoteServer.h"

namespace remote {
namespace {

// Runs the loop until done() or the time is up; the server lives on this same loop.
bool spin(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

heading::Heading sample(int n) {
    heading::Heading h = heading::Heading::of(n * 0.1, -n / 3.0, 48.0 + n, n % 360, -1);
    h.timestamp = n / 1000.0;
    return h;
}

struct Server {
    explicit Server(ServerSettings settings = {})
        : server([&settings] {
              settings.port = 0;
              return std::move(settings);
          }()) {
        EXPECT_FALSE(server.listen());
    }
    RemoteServer server;
    quint16 port() const { return server.port(); }
};

// Sends raw bytes and returns everything the server answers until it closes (or time is up).
QByteArray exchange(quint16 port, const QByteArray& request, int ms = 5000) {
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!spin([&] { return socket.state() == QAbstractSocket::ConnectedState; }, ms)) return {};
    socket.write(request);
    QByteArray answer;
    spin(
        [&] {
            answer += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        ms);
    return answer + socket.readAll();
}

QByteArray get(quint16 port, const QByteArray& target, const QByteArray& extra = {}) {
    return exchange(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
                              "Connection: close\r\n\r\n");
}

QByteArray bodyOf(const QByteArray& answer) {
    return answer.mid(answer.indexOf("\r\n\r\n") + 4);
}

std::unique_ptr<QWebSocket> openStream(quint16 port, const QString& query = {}) {
    auto socket = std::make_unique<QWebSocket>();
    socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream%2").arg(port).arg(query)));
    spin([&] { return socket->state() != QAbstractSocket::ConnectingState; });
    return socket;
}

TEST(RemoteServer, LatestIsTheLastSampleWithItsTotalAndAlarm) {
    ServerSettings settings;
    settings.alarmThreshold = [] { return 100.0f; };
    Server s(std::move(settings));
    EXPECT_TRUE(get(s.port(), "/api/v1/latest").startsWith("HTTP/1.1 404"));

    s.server.deliver(sample(1));
    heading::Heading loud = heading::Heading::of(0, 0, -150, 12.5, 14);
    loud.timestamp = 0.5;
    s.server.deliver(loud);
    const QByteArray answer = get(s.port(), "/api/v1/latest");
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    for (const char* header :
         {"Cache-Control: no-store", "Content-Security-Policy: default-src 'self'",
          "Content-Type: application/json"})
        EXPECT_TRUE(answer.contains(header)) << header;
    EXPECT_FALSE(answer.contains("Access-Control-Allow-Origin"));
    const QJsonObject json = QJsonDocument::fromJson(bodyOf(answer)).object();
    EXPECT_EQ(json["t"].toDouble(), 0.5);
    EXPECT_EQ(json["z"].toDouble(), -150.0);
    EXPECT_EQ(json["magneticHeading"].toDouble(), 12.5);
    EXPECT_EQ(json["trueHeading"].toDouble(), 14.0);
    EXPECT_EQ(json["total"].toDouble(), 150.0);
    EXPECT_TRUE(json["alarm"].toBool());
}

TEST(RemoteServer, StreamSendsEverySampleInOrderInFewBatches) {
    Server s;
    auto client = openStream(s.port());
    ASSERT_EQ(client->state(), QAbstractSocket::ConnectedState);
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 1; }));
    std::vector<QJsonObject> batches;
    QObject::connect(client.get(), &QWebSocket::textMessageReceived, [&](const QString& text) {
        batches.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    // A thousand samples within a few frames, as a 1 kHz source delivers them.
    int delivered = 0;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 250; ++i) s.server.deliver(sample(delivered++));
        QCoreApplication::processEvents();
    }
    std::size_t received = 0;
    ASSERT_TRUE(spin([&] {
        received = 0;
        for (const auto& b : batches) received += b["samples"].toArray().size();
        return received >= 1000;
    }));
    EXPECT_EQ(received, 1000u);
    EXPECT_LE(batches.size(), 4u);  // one per frame at most, however many samples
    int expected = 0;
    for (const auto& b : batches) {
        EXPECT_EQ(b["missed"].toInt(), 0);
        EXPECT_EQ(b["first"].toInt(), expected);
        for (const auto& entry : b["samples"].toArray()) {
            const QJsonArray e = entry.toArray();
            ASSERT_EQ(e.size(), 8);
            EXPECT_EQ(e[1].toDouble(), sample(expected).x);
            EXPECT_EQ(e[2].toDouble(), sample(expected).y);
            ++expected;
        }
    }
}

// A stream client on a plain socket with a small receive buffer, that reads only when told: a
// browser tab that stops reading.
class StalledClient {
  public:
    explicit StalledClient(quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        const char handshake[] =
            "GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
            "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n";
        ok_ = ok_ && ::send(fd_, handshake, sizeof handshake - 1, 0) > 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~StalledClient() { ::close(fd_); }
    bool ok() const { return ok_; }

    // Reads what has come and returns the text messages complete so far.
    std::vector<QJsonObject> read() {
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) data_.append(buf, n);
        if (!upgraded_) {
            const qsizetype end = data_.indexOf("\r\n\r\n");
            if (end < 0) return {};
            upgraded_ = true;
            data_.remove(0, end + 4);
        }
        std::vector<QJsonObject> messages;
        for (;;) {  // server frames: unmasked, unfragmented text
            if (data_.size() < 2) break;
            const auto* b = reinterpret_cast<const unsigned char*>(data_.constData());
            qsizetype length = b[1] & 0x7f, header = 2;
            if (length == 126) {
                if (data_.size() < 4) break;
                length = (b[2] << 8) | b[3];
                header = 4;
            } else if (length == 127) {
                if (data_.size() < 10) break;
                length = 0;
                for (int i = 2; i < 10; ++i) length = (length << 8) | b[i];
                header = 10;
            }
            if (data_.size() < header + length) break;
            messages.push_back(QJsonDocument::fromJson(data_.mid(header, length)).object());
            data_.remove(0, header + length);
        }
        return messages;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
    bool upgraded_ = false;
    QByteArray data_;
};

TEST(RemoteServer, AStalledClientLosesWholeBatchesAndIsToldHowManySamples) {
    Server s;
    StalledClient stalled(s.port());
    ASSERT_TRUE(stalled.ok());
    auto keeping = openStream(s.port());
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 2; }));
    std::vector<QJsonObject> stalledBatches, keptBatches;
    QObject::connect(keeping.get(), &QWebSocket::textMessageReceived, [&](const QString& t) {
        keptBatches.push_back(QJsonDocument::fromJson(t.toUtf8()).object());
    });
    // The stalled client reads nothing: its kernel buffers fill, then the server's queue.
    int delivered = 0;
    for (int round = 0; round < 150; ++round) {
        for (int i = 0; i < 500; ++i) s.server.deliver(sample(delivered++));
        spin([] { return false; }, 20);
    }
    for (int i = 0; i < 10; ++i) s.server.deliver(sample(delivered++));
    const auto count = [](const std::vector<QJsonObject>& batches) {
        std::int64_t n = 0;
        for (const auto& b : batches) n += b["samples"].toArray().size() + b["missed"].toInt();
        return n;
    };
    ASSERT_TRUE(spin(
        [&] {
            for (auto& m : stalled.read()) stalledBatches.push_back(std::move(m));
            return count(stalledBatches) == delivered && count(keptBatches) == delivered;
        },
        30000))
        << count(stalledBatches) << " / " << count(keptBatches) << " of " << delivered;
    // Whole batches, and the next batch owns up to every sample in between.
    std::int64_t next = 0, missed = 0;
    for (const auto& b : stalledBatches) {
        missed += b["missed"].toInt();
        EXPECT_EQ(b["first"].toInteger(), next + b["missed"].toInt());
        next = b["first"].toInteger() + b["samples"].toArray().size();
    }
    EXPECT_GT(missed, 0);
    for (const auto& b : keptBatches) EXPECT_EQ(b["missed"].toInt(), 0);
}

TEST(RemoteServer, SessionCsvReplaysAsTheSamplesThatWereDelivered) {
    Server s;
    std::vector<heading::Heading> delivered;
    for (int n = 0; n < 3000; ++n) delivered.push_back(sample(n));
    delivered[7].timestamp = 0.0;  // a source that started again: t must still not go back
    for (const auto& h : delivered) s.server.deliver(h);
    const QByteArray answer = get(s.port(), "/api/v1/session.csv");
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(answer.contains("Transfer-Encoding: chunked"));
    EXPECT_FALSE(answer.contains("X-Earlier-Samples-Dropped"));
    // Undo the chunked framing.
    QByteArray body = bodyOf(answer), csv;
    for (;;) {
        const qsizetype eol = body.indexOf("\r\n");
        const qsizetype size = body.left(eol).toLongLong(nullptr, 16);
        if (size == 0) break;
        csv += body.mid(eol + 2, size);
        body = body.mid(eol + 2 + size + 2);
    }
    const auto replayed = heading::ReplayFile::parse(csv.toStdString(), "session.csv");
    ASSERT_EQ(replayed.size(), delivered.size());
    for (std::size_t i = 0; i < delivered.size(); ++i) {
        EXPECT_EQ(replayed[i].x, delivered[i].x);
        EXPECT_EQ(replayed[i].y, delivered[i].y);
        EXPECT_EQ(replayed[i].magneticHeading, delivered[i].magneticHeading);
    }
    EXPECT_EQ(replayed[7].timestamp, replayed[6].timestamp);
}

TEST(RemoteServer, SessionCsvSaysSoWhenOlderSamplesWereLetGoOrIsTheRecording) {
    ServerSettings bounded;
    bounded.sessionCapacity = 100;
    Server s(std::move(bounded));
    for (int n = 0; n < 250; ++n) s.server.deliver(sample(n));
    const QByteArray answer = get(s.port(), "/api/v1/session.csv");
    EXPECT_TRUE(answer.contains("X-Earlier-Samples-Dropped: 150"))
        << answer.left(600).toStdString();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("walk.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("t,x,y,z,magneticHeading,trueHeading\n");
    bool flushed = false;
    ServerSettings recording;
    recording.recordPath = path;
    recording.flushRecording = [&] {
        file.write("0,1,2,3,4,5\n");  // what the recorder still held
        file.flush();
        flushed = true;
    };
    Server r(std::move(recording));
    const QByteArray recorded = get(r.port(), "/api/v1/session.csv");
    EXPECT_TRUE(flushed);
    EXPECT_TRUE(recorded.contains("Content-Length: 48"));
    EXPECT_TRUE(bodyOf(recorded) == "t,x,y,z,magneticHeading,trueHeading\n0,1,2,3,4,5\n");
}

TEST(RemoteServer, OffLoopbackEveryRequestNeedsTheToken) {
    ServerSettings settings;
    settings.token = "0123456789abcdef0123456789abcdef";
    Server s(std::move(settings));
    s.server.deliver(sample(5));
    for (const char* target : {"/", "/app.js", "/api/v1/latest", "/api/v1/session.csv", "/nothing",
                               "/api/v1/latest?token=0123456789abcdef0123456789abcdee"}) {
        const QByteArray answer = get(s.port(), target);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << target;
        EXPECT_FALSE(answer.contains("48")) << target;  // learns nothing of the meter
    }
    EXPECT_TRUE(get(s.port(), "/api/v1/latest?token=0123456789abcdef0123456789abcdef")
                    .startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(get(s.port(), "/api/v1/latest",
                    "Authorization: Bearer 0123456789abcdef0123456789abcdef\r\n")
                    .startsWith("HTTP/1.1 200"));
    // The page names the token for its own files.
    EXPECT_TRUE(get(s.port(), "/?token=0123456789abcdef0123456789abcdef")
                    .contains("app.js?token=0123456789abcdef0123456789abcdef"));

    auto refused = openStream(s.port());
    EXPECT_NE(refused->state(), QAbstractSocket::ConnectedState);
    auto admitted = openStream(s.port(), QStringLiteral("?token=0123456789abcdef0123456789abcdef"));
    EXPECT_EQ(admitted->state(), QAbstractSocket::ConnectedState);
}

TEST(RemoteServer, RefusesTheThirtyThirdStreamClientAndForeignPages) {
    Server s;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < 32; ++i) clients.push_back(openStream(s.port()));
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 32; }));
    const QByteArray upgrade =
        "GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
        "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    EXPECT_TRUE(exchange(s.port(), upgrade + "\r\n").startsWith("HTTP/1.1 503"));
    clients.pop_back();
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 31; }));
    EXPECT_TRUE(exchange(s.port(), upgrade + "Origin: http://evil.example\r\n\r\n")
                    .startsWith("HTTP/1.1 403"));
    EXPECT_TRUE(get(s.port(), "/", "").startsWith("HTTP/1.1 200"));
    EXPECT_TRUE(exchange(s.port(), "GET / HTTP/1.1\r\nHost: evil.example:8090\r\n\r\n")
                    .startsWith("HTTP/1.1 421"));
}

TEST(RemoteServer, OversizedAndMalformedRequestsCloseThatConnectionOnly) {
    Server s;
    s.server.deliver(sample(1));
    auto watcher = openStream(s.port());
    const struct {
        QByteArray request;
        QByteArray status;  // empty: any answer, as long as the connection closes
    } cases[] = {
        {"GET /" + QByteArray(20000, 'a') + " HTTP/1.1\r\n\r\n", ""},
        {"GET / HTTP/1.1\r\nX-Big: " + QByteArray(9000, 'b') + "\r\n\r\n", ""},
        {"BREW /pot HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 405"},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nhello", "HTTP/1.1 413"},
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 413"},
        {"\x16\x03\x01\x02\x01\x01\xfc\x03\x03\r\n\r\n", "HTTP/1.1 400"},
        {"GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "HTTP/1.1 426"},
    };
    for (const auto& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const QByteArray answer = exchange(s.port(), c.request);
        EXPECT_LT(clock.elapsed(), 4000) << "left open: " << c.request.left(40).toStdString();
        if (!c.status.isEmpty()) {
            EXPECT_TRUE(answer.startsWith(c.status)) << answer.toStdString();
        }
    }
    // A WebSocket frame far over the limit closes that client alone.
    auto loud = openStream(s.port());
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 2; }));
    loud->sendTextMessage(QString(64 * 1024, QLatin1Char('x')));
    EXPECT_TRUE(spin([&] { return s.server.streamClients() == 1; }));
    EXPECT_EQ(watcher->state(), QAbstractSocket::ConnectedState);
    EXPECT_TRUE(get(s.port(), "/api/v1/latest").startsWith("HTTP/1.1 200"));
    // Keep-alive: two requests on one connection, both answered.
    const QByteArray two =
        exchange(s.port(),
                 "GET /api/v1/latest HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
                 "GET /api/v1/latest HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    EXPECT_EQ(two.count("HTTP/1.1 200 OK"), 2);
}

}  // namespace
}  // namespace remote
