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
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "heading/replay/Recorder.h"
#include "heading/replay/ReplayFile.h"
#include "instrument/AcMonitor.h"
#include "remote/RemoteServer.h"
#include "remote/SpectrumJson.h"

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
    // An answer that needs no request (503) may come, and the connection end, before this looks.
    if (!spin([&] { return socket.state() != QAbstractSocket::ConnectingState; }, ms)) return {};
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

// onText hears every message, those sent as the stream opens included.
std::unique_ptr<QWebSocket> openStream(quint16 port, const QString& query = {},
                                       const std::function<void(const QString&)>& onText = {}) {
    auto socket = std::make_unique<QWebSocket>();
    if (onText) QObject::connect(socket.get(), &QWebSocket::textMessageReceived, onText);
    socket->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/api/v1/stream%2").arg(port).arg(query)));
    spin([&] { return socket->state() != QAbstractSocket::ConnectingState; });
    return socket;
}

TEST(RemoteServer, StatusReportsTheMetersStateAsAskedAtEachRequest) {
    MeterStatus now;
    ServerSettings settings;
    settings.status = [&now] { return now; };
    Server s(std::move(settings));
    const struct {
        MeterStatus status;
        const char* json;
    } cases[] = {
        {{},
         R"({"signal":"none","samples":0,"held":false,"relative":false,"units":"uT",)"
         R"("recording":false,"calibrated":false,"replay":null})"},
        {{"live", 12345678901, true, true, "mG", true, false, "", false, std::nullopt},
         R"({"signal":"live","samples":12345678901,"held":true,"relative":true,"units":"mG",)"
         R"("recording":true,"calibrated":false,"replay":null})"},
        {{"stale", 3, true, false, "nT", false, false, "", false, std::nullopt},
         R"({"signal":"stale","samples":3,"held":true,"relative":false,"units":"nT",)"
         R"("recording":false,"calibrated":false,"replay":null})"},
        {{"ended", 3, false, false, "uT", false, true, "a \"walk\"\\\n.csv", false, std::nullopt},
         R"({"signal":"ended","samples":3,"held":false,"relative":false,"units":"uT",)"
         R"("recording":false,"calibrated":true,"replay":"a \"walk\"\\\u000a.csv"})"},
        {{"live", 7, false, false, "uT", false, false, "", true, std::nullopt},
         R"({"signal":"live","samples":7,"held":false,"relative":false,"units":"uT",)"
         R"("recording":false,"calibrated":false,"replay":null,"dbdt":null})"},
        {{"live", 7, false, false, "uT", false, false, "", true,
          remote::MeterStatus::Rate{1535843100, 91.256, true}},
         R"({"signal":"live","samples":7,"held":false,"relative":false,"units":"uT",)"
         R"("recording":false,"calibrated":false,"replay":null,)"
         R"("dbdt":{"minute":"2018-09-01T23:05:00Z","ntPerMinute":91.26,"alert":true}})"},
    };
    for (const auto& c : cases) {
        now = c.status;
        const QByteArray answer = get(s.port(), "/api/v1/status");
        EXPECT_TRUE(answer.contains("Content-Type: application/json"));
        EXPECT_EQ(bodyOf(answer).toStdString(), c.json);
    }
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

TEST(RemoteServer, ALateClientGetsTheLastSamplesThenTheSignalAndEveryChangeOfIt) {
    SignalState now{"live", ""};
    const struct {
        int delivered;     // before the late client joins
        bool earlyClient;  // another client's batch may still be pending as it joins
        int historyFirst;  // -1: no history
    } cases[] = {{0, false, -1}, {40, false, 0}, {400, false, 250}, {400, true, 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delivered);
        ServerSettings settings;
        settings.signal = [&now] { return now; };
        Server s(std::move(settings));
        std::unique_ptr<QWebSocket> early;
        if (c.earlyClient) early = openStream(s.port());
        for (int i = 0; i < c.delivered; ++i) s.server.deliver(sample(i));
        std::vector<QJsonObject> batches;
        int liveStates = 0;
        auto late = openStream(s.port(), {}, [&](const QString& t) {
            const QJsonObject m = QJsonDocument::fromJson(t.toUtf8()).object();
            if (m.contains("signal"))
                liveStates += m["signal"].toString() == "live";
            else
                batches.push_back(m);
        });
        ASSERT_TRUE(spin([&] { return s.server.streamClients() == (c.earlyClient ? 2u : 1u); }));
        s.server.deliver(sample(c.delivered));
        const auto end = [](const QJsonObject& b) {
            return b["first"].toInt() + static_cast<int>(b["samples"].toArray().size());
        };
        ASSERT_TRUE(
            spin([&] { return !batches.empty() && end(batches.back()) == c.delivered + 1; }));
        EXPECT_EQ(liveStates, 1);
        // The history (all of a pending batch, when one was pending), then every sample once.
        const int first = batches.front()["first"].toInt();
        if (c.historyFirst < 0 || !c.earlyClient) {
            EXPECT_EQ(first, c.historyFirst < 0 ? c.delivered : c.historyFirst);
        }
        EXPECT_LE(first, std::max(c.historyFirst, c.delivered));
        for (std::size_t i = 1; i < batches.size(); ++i)
            EXPECT_EQ(batches[i]["first"].toInt(), end(batches[i - 1]));
        if (c.delivered == 0) continue;
        // A change reaches a client already there, once, with the meter's words.
        now = {"ended", "No signal \u2014 the replay has ended"};
        std::vector<QJsonObject> states;
        QObject::connect(late.get(), &QWebSocket::textMessageReceived, [&](const QString& t) {
            states.push_back(QJsonDocument::fromJson(t.toUtf8()).object());
        });
        spin([] { return false; }, 3 * RemoteServer::kSignalCheckMs);
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(states[0]["signal"].toString(), "ended");
        EXPECT_EQ(states[0]["text"].toString(),
                  QStringLiteral("No signal \u2014 the replay has ended"));
        now = {"live", ""};
    }
}

const QByteArray kUpgrade =
    "GET /api/v1/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
    "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n";
const QByteArray kKey = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";

// A client on a plain socket with small buffers, that sends and reads only when told: a browser
// tab that stops reading, or a client that sends what it likes.
class RawClient {
  public:
    struct Frame {
        int opcode;
        QByteArray payload;
    };

    explicit RawClient(quint16 port, const char* from = "127.0.0.1", bool smallSendBuffer = false) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int small = 4096;
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (smallSendBuffer) ::setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &address.sin_addr);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ok_ = ok_ && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~RawClient() { ::close(fd_); }
    bool ok() const { return ok_; }

    bool upgrade() {
        upgrading_ = true;
        return send(kUpgrade + kKey + "\r\n") > 0;
    }
    // Sends what the socket takes now; -1 once the server has gone.
    qint64 send(const QByteArray& bytes) { return send(bytes.constData(), bytes.size()); }
    qint64 send(const char* bytes, qint64 size) {
        const ssize_t n = ::send(fd_, bytes, static_cast<std::size_t>(size), MSG_NOSIGNAL);
        return n >= 0 ? n : errno == EAGAIN ? 0 : -1;
    }
    // Sends count copies of one request or frame, the loop spinning between tries, until all went
    // out or the server has taken nothing for half a second. Returns how many went out whole.
    int sendWhileTaken(const QByteArray& unit, int count) {
        const QByteArray all = unit.repeated(count);
        qint64 done = 0;
        QElapsedTimer stalled;
        stalled.start();
        while (done < all.size() && stalled.elapsed() < 500) {
            const qint64 n =
                send(all.constData() + done, std::min<qint64>(all.size() - done, 65536));
            if (n < 0) break;
            if (n > 0) stalled.restart();
            done += n;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
        return static_cast<int>(done / unit.size());
    }
    // Everything received so far; after an upgrade, without the server's answer to it.
    QByteArray& received() {
        char buf[65536];
        ssize_t n;
        while ((n = ::recv(fd_, buf, sizeof buf, 0)) > 0) data_.append(buf, n);
        if (n == 0 || (n < 0 && errno != EAGAIN)) closed_ = true;
        if (upgrading_) {
            const qsizetype end = data_.indexOf("\r\n\r\n");
            if (end >= 0) {
                upgrading_ = false;
                data_.remove(0, end + 4);
            }
        }
        return data_;
    }
    bool closed() {
        received();
        return closed_;
    }
    // The server's frames complete so far (unmasked, unfragmented).
    std::vector<Frame> frames() {
        QByteArray& data = received();
        std::vector<Frame> out;
        while (!upgrading_ && data.size() >= 2) {
            const auto* b = reinterpret_cast<const unsigned char*>(data.constData());
            qsizetype length = b[1] & 0x7f, header = 2;
            if (length == 126) {
                if (data.size() < 4) break;
                length = (b[2] << 8) | b[3];
                header = 4;
            } else if (length == 127) {
                if (data.size() < 10) break;
                length = 0;
                for (int i = 2; i < 10; ++i) length = (length << 8) | b[i];
                header = 10;
            }
            if (data.size() < header + length) break;
            out.push_back({b[0] & 0x0f, data.mid(header, length)});
            data.remove(0, header + length);
        }
        return out;
    }

  private:
    int fd_ = -1;
    bool ok_ = false;
    bool upgrading_ = false;
    bool closed_ = false;
    QByteArray data_;
};

TEST(RemoteServer, AStalledClientLosesWholeBatchesAndIsToldHowManySamples) {
    Server s;
    RawClient stalled(s.port());
    ASSERT_TRUE(stalled.ok() && stalled.upgrade());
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
    // A batch let go while the client catches up is owned up to by the next one: a sample now and
    // then makes sure that there is a next one.
    QElapsedTimer sinceSample;
    sinceSample.start();
    ASSERT_TRUE(spin(
        [&] {
            for (const auto& f : stalled.frames())
                stalledBatches.push_back(QJsonDocument::fromJson(f.payload).object());
            if (count(stalledBatches) == delivered && count(keptBatches) == delivered) return true;
            if (sinceSample.elapsed() > 200) {
                s.server.deliver(sample(delivered++));
                sinceSample.restart();
            }
            return false;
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

TEST(RemoteServer, AStreamClientThatBreaksTheRulesIsClosedWithTheReason) {
    Server s;
    const QByteArray ping = QByteArray("\x89\xfd\0\0\0\0", 6) + QByteArray(125, 'p');
    const struct {
        const char* what;
        QByteArray frame;
        int copies;
        int code;
    } cases[] = {
        {"an unmasked frame", "\x81\x05hello", 1, 1002},
        {"reserved bits", QByteArray("\xc1\x80\0\0\0\0", 6), 1, 1002},
        {"a message over 1 KiB", QByteArray("\x81\xfe\x08\x00\0\0\0\0", 8) + QByteArray(2048, 'x'),
         1, 1009},
        // The pongs would pile up for a client that never reads them (beyond what the system
        // buffers: a few MB).
        {"pings while never reading", ping, 100'000, 1008},
    };
    for (const auto& c : cases) {
        auto client = std::make_unique<RawClient>(s.port());
        ASSERT_TRUE(client->ok() && client->upgrade());
        ASSERT_TRUE(spin([&] { return s.server.streamClients() == 1; })) << c.what;
        client->sendWhileTaken(c.frame, c.copies);
        std::vector<RawClient::Frame> frames;
        EXPECT_TRUE(spin([&] {
            const bool closed = client->closed();
            for (auto& f : client->frames()) frames.push_back(std::move(f));
            return closed;
        })) << c.what;
        client.reset();
        ASSERT_FALSE(frames.empty()) << c.what;
        EXPECT_EQ(frames.back().opcode, 0x8) << c.what;
        const QByteArray& close = frames.back().payload;
        EXPECT_EQ(close.size() >= 2 ? (uchar(close[0]) << 8 | uchar(close[1])) : 0, c.code)
            << c.what;
        EXPECT_TRUE(spin([&] { return s.server.streamClients() == 0; })) << c.what;
    }
}

TEST(RemoteServer, APipeliningClientThatNeverReadsIsHeldBackAndTheNextConnectionTurnedAway) {
    ServerSettings settings;
    settings.maxConnections = 1;
    Server s(std::move(settings));
    RawClient greedy(s.port(), "127.0.0.1", true);
    ASSERT_TRUE(greedy.ok());
    constexpr int kRequests = 50'000;
    const int sent =
        greedy.sendWhileTaken("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", kRequests);
    // Reading stopped while its answers waited: TCP held the client back.
    EXPECT_LT(sent, kRequests);
    // The one place is taken by a connection that is not waiting for a head.
    EXPECT_TRUE(get(s.port(), "/").startsWith("HTTP/1.1 503"));
    // Reading goes on as the client takes its answers: every whole request is answered.
    int answered = 0;
    EXPECT_TRUE(spin(
        [&] {
            QByteArray& data = greedy.received();
            for (qsizetype at; (at = data.indexOf("not found\n")) >= 0; ++answered)
                data.remove(0, at + 10);
            return answered == sent;
        },
        30000))
        << answered << " of " << sent;
}

TEST(RemoteServer, ConnectionsWaitingForAHeadMakeRoomForANewOne) {
    const struct {
        std::size_t maxConnections, perPeer;
        std::vector<const char*> waiting;  // from where, in order, connections send half a head
        const char* newcomer;
        std::size_t evicted;  // which of them makes room
    } cases[] = {
        // One address holds at most perPeer: its own oldest goes, not the oldest of all.
        {64, 2, {"127.0.0.2", "127.0.0.1", "127.0.0.1"}, "127.0.0.1", 1},
        // Every place taken: the oldest of all goes rather than the newcomer being turned away.
        {3, 8, {"127.0.0.2", "127.0.0.3", "127.0.0.4"}, "127.0.0.5", 0},
    };
    for (const auto& c : cases) {
        ServerSettings settings;
        settings.maxConnections = c.maxConnections;
        settings.maxAwaitingPerPeer = c.perPeer;
        Server s(std::move(settings));
        std::vector<std::unique_ptr<RawClient>> waiting;
        for (const char* from : c.waiting) {
            waiting.push_back(std::make_unique<RawClient>(s.port(), from));
            ASSERT_TRUE(waiting.back()->ok() && waiting.back()->send("GET / HTTP/1.1\r\n") > 0);
            ASSERT_TRUE(spin([&] { return s.server.connections() == waiting.size(); }));
        }
        RawClient newcomer(s.port(), c.newcomer);
        newcomer.send("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
        EXPECT_TRUE(spin([&] { return newcomer.closed(); }));
        EXPECT_TRUE(newcomer.received().startsWith("HTTP/1.1 200")) << c.newcomer;
        for (std::size_t i = 0; i < waiting.size(); ++i)
            EXPECT_EQ(waiting[i]->closed(), i == c.evicted) << c.waiting[i] << " #" << i;
    }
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
}

TEST(RemoteServer, SessionCsvIsWhatTheRecorderWroteWhateverNowLiesAtItsPath) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("walk.csv")).toStdString();
    const std::string other = dir.filePath(QStringLiteral("secret.txt")).toStdString();
    std::ofstream(other) << "not the recording\n";
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"as written", [] {}},
        {"replaced by a link to another file",
         [&] {
             std::filesystem::remove(path);
             std::filesystem::create_symlink(other, path);
         }},
        {"deleted", [&] { std::filesystem::remove(path); }},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(path);
        heading::Recorder recorder(path, {});
        recorder.record(sample(1));
        ServerSettings settings;
        settings.recording = [&] {
            recorder.flush();  // what the recorder still held goes out first
            return RecordedBytes{recorder.fd(), static_cast<qint64>(recorder.flushedBytes())};
        };
        Server s(std::move(settings));
        c.change();
        recorder.record(sample(2));
        const QByteArray answer = get(s.port(), "/api/v1/session.csv");
        ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << c.what << ": " << answer.toStdString();
        const auto replayed = heading::ReplayFile::parse(bodyOf(answer).toStdString(), c.what);
        ASSERT_EQ(replayed.size(), 2u) << c.what;
        EXPECT_EQ(replayed[1].x, sample(2).x) << c.what;
    }
}

TEST(RemoteServer, OffLoopbackEveryRequestNeedsTheToken) {
    ServerSettings settings;
    settings.token = "0123456789abcdef0123456789abcdef";
    Server s(std::move(settings));
    s.server.deliver(sample(5));
    const struct {
        const char* target;
        const char* header;
    } wrong[] = {
        {"/", ""},
        {"/app.js", ""},
        {"/api/v1/latest", ""},
        {"/api/v1/session.csv", ""},
        {"/api/v1/spectrum", ""},
        {"/api/v1/status", ""},
        {"/metrics", ""},
        {"/nothing", ""},
        {"/api/v1/latest?token=", ""},
        {"/api/v1/latest?token=0123456789abcdef", ""},
        {"/api/v1/latest?token=0123456789abcdef0123456789abcdee", ""},
        {"/api/v1/latest?token=0123456789abcdef0123456789abcdef0", ""},
        {"/api/v1/latest", "Authorization: Bearer 0123456789abcdef0123456789abcdeX\r\n"},
        {"/api/v1/latest", "Authorization: Bearer \r\n"},
    };
    for (const auto& r : wrong) {
        const QByteArray answer = get(s.port(), r.target, r.header);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 401")) << r.target << " " << r.header;
        EXPECT_FALSE(answer.contains("48")) << r.target;  // learns nothing of the meter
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

TEST(RemoteServer, MetricsAreTheLatestSampleAndWhatTheRunAddsBehindTheToken) {
    ServerSettings settings;
    settings.token = "0123456789abcdef0123456789abcdef";
    settings.alarmThreshold = [] { return 100.0f; };
    std::uint64_t dropped = 0;
    settings.metrics = [&dropped](publish::MetricsSnapshot& s) {
        s.samplesDropped = dropped;
        s.mqtt = publish::MetricsSnapshot::Mqtt{true, 3, 0};
    };
    Server s(std::move(settings));
    const QByteArray bearer = "Authorization: Bearer 0123456789abcdef0123456789abcdef\r\n";
    QByteArray answer = get(s.port(), "/metrics", bearer);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8"));
    EXPECT_FALSE(bodyOf(answer).contains("\nfluxprobe_field_microtesla{")) << "no sample yet";

    s.server.deliver(heading::Heading::of(0, 0, -150, 12.5, 14));
    s.server.deliver(heading::Heading::of(30, 40, 0, 90, -1));
    dropped = 7;
    const std::string body = bodyOf(get(s.port(), "/metrics", bearer)).toStdString();
    for (const char* line :
         {"fluxprobe_field_microtesla{axis=\"x\"} 30\n",
          "fluxprobe_field_microtesla{axis=\"total\"} 50\n",
          "fluxprobe_heading_degrees{north=\"magnetic\"} 90\n", "fluxprobe_alarm 0\n",
          "fluxprobe_samples_delivered_total 2\n", "fluxprobe_samples_dropped_total 7\n",
          "fluxprobe_mqtt_connected 1\n", "fluxprobe_mqtt_spool_depth 3\n"})
        EXPECT_NE(body.find(line), std::string::npos) << line << "\nin\n" << body;
    EXPECT_EQ(body.find("north=\"true\""), std::string::npos);
}

TEST(RemoteServer, SpectrumIsTheLatestAnalysisOrSaysWhatItLacks) {
    EXPECT_TRUE(get(Server().port(), "/api/v1/spectrum").startsWith("HTTP/1.1 404"));

    instrument::AcMonitor ac;
    ServerSettings settings;
    settings.token = "0123456789abcdef0123456789abcdef";
    settings.spectrumJson = [&ac] { return spectrumJson(ac.spectrum()); };
    Server s(std::move(settings));
    const QByteArray target = "/api/v1/spectrum?token=0123456789abcdef0123456789abcdef";
    // No sample yet: no rate either.
    QJsonObject json = QJsonDocument::fromJson(bodyOf(get(s.port(), target))).object();
    EXPECT_EQ(json["status"].toString(), QStringLiteral("collecting"));
    EXPECT_TRUE(json["rate"].isNull()) << json["rate"].toDouble();
    EXPECT_TRUE(json["dominant_hz"].isNull());
    // 10 samples a second: too slow.
    for (int n = 0; n < 40; ++n) ac.add(sample(n * 100));
    json = QJsonDocument::fromJson(bodyOf(get(s.port(), target))).object();
    EXPECT_EQ(json["status"].toString(), QStringLiteral("too_slow"));
    EXPECT_EQ(json["message"].toString(), QStringLiteral("AC needs at least 20 samples a second"));
    EXPECT_TRUE(json["ac_rms"].isNull());
    EXPECT_TRUE(json["hz"].toArray().isEmpty());

    // A 1 µT rms hum at 60 Hz on y, at 1000 samples a second.
    for (int n = 0; n < 1024; ++n) {
        heading::Heading h = heading::Heading::of(
            20, -30 + std::sqrt(2.0) * std::sin(2 * std::numbers::pi * 60 * n / 1000.0), 10);
        h.timestamp = 5 + n / 1000.0;
        ac.add(h);
    }
    const QByteArray answer = get(s.port(), target);
    ASSERT_TRUE(answer.startsWith("HTTP/1.1 200")) << answer.left(200).toStdString();
    EXPECT_TRUE(answer.contains("Content-Type: application/json"));
    json = QJsonDocument::fromJson(bodyOf(answer)).object();
    EXPECT_EQ(json["status"].toString(), QStringLiteral("ready"));
    EXPECT_NEAR(json["rate"].toDouble(), 1000.0, 1e-6);
    EXPECT_NEAR(json["ac_rms"].toDouble(), 1.0, 0.01);
    EXPECT_NEAR(json["dominant_hz"].toDouble(), 60.0, 0.5);
    EXPECT_FALSE(json.contains("message"));
    const QJsonArray hz = json["hz"].toArray(), y = json["y"].toArray();
    ASSERT_EQ(hz.size(), 513);
    ASSERT_EQ(y.size(), 513);
    EXPECT_EQ(json["x"].toArray().size(), 513);
    EXPECT_EQ(hz.last().toDouble(), json["rate"].toDouble() / 2);
    // The hum is on y alone: x and z hold nothing but rounding.
    const auto peakOf = [](const QJsonArray& bins) {
        double peak = 0;
        for (const auto& v : bins) peak = std::max(peak, v.toDouble());
        return peak;
    };
    EXPECT_GT(peakOf(y), 0.5);
    EXPECT_LT(peakOf(json["x"].toArray()), 1e-6);
    EXPECT_LT(peakOf(json["z"].toArray()), 1e-6);
}

TEST(RemoteServer, RefusesTheThirtyThirdStreamClientAndForeignPages) {
    Server s;
    std::vector<std::unique_ptr<QWebSocket>> clients;
    for (int i = 0; i < 32; ++i) clients.push_back(openStream(s.port()));
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 32; }));
    const QByteArray host = "127.0.0.1:" + QByteArray::number(s.port());
    const QByteArray upgrade = "GET /api/v1/stream HTTP/1.1\r\nHost: " + host +
                               "\r\nUpgrade: websocket\r\n"
                               "Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    EXPECT_TRUE(exchange(s.port(), upgrade + "\r\n").startsWith("HTTP/1.1 503"));
    clients.pop_back();
    ASSERT_TRUE(spin([&] { return s.server.streamClients() == 31; }));
    for (const QByteArray& origin : {QByteArray("http://evil.example"),
                                     "http://127.0.0.1:" + QByteArray::number(s.port() ^ 1)})
        EXPECT_TRUE(exchange(s.port(), upgrade + "Origin: " + origin + "\r\n\r\n")
                        .startsWith("HTTP/1.1 403"))
            << origin.toStdString();
    EXPECT_TRUE(exchange(s.port(), upgrade + "Origin: http://" + host + "\r\n\r\n", 1000)
                    .startsWith("HTTP/1.1 101"));
    EXPECT_TRUE(get(s.port(), "/", "").startsWith("HTTP/1.1 200"));
    // Names that could point anywhere (a page elsewhere rebinding its name to 127.0.0.1), or none.
    for (const char* name : {"", "Host: evil.example:8090\r\n", "Host: evil-localhost\r\n",
                             "Host: localhost.evil.example\r\n", "Host: 127.0.0.1.evil\r\n"})
        EXPECT_TRUE(exchange(s.port(), QByteArray("GET / HTTP/1.1\r\n") + name + "\r\n")
                        .startsWith("HTTP/1.1 421"))
            << name;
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
        {"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", "HTTP/1.1 400"},
        // WebSocket upgrades that cannot succeed: without a key, as HEAD, over HTTP/1.0.
        {kUpgrade + "\r\n", "HTTP/1.1 400"},
        {"HEAD" + kUpgrade.mid(3) + kKey + "\r\n", "HTTP/1.1 400"},
        {QByteArray(kUpgrade).replace("HTTP/1.1", "HTTP/1.0") + kKey + "\r\n", "HTTP/1.1 400"},
        // HTTP/1.0 without Connection: answered, then closed.
        {"GET /api/v1/latest HTTP/1.0\r\n\r\n", "HTTP/1.1 200"},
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
