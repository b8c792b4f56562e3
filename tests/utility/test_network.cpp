#include <gtest/gtest.h>

#ifndef _WIN32
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "LogCapture.h"
#include "PlainFront.h"
#include "CertPinStore.h"
#include "TestServers.h"
#include "UtilDebug.h"
#include "UtilNetwork.h"

using namespace glx;
using glx::test::ClosedPort;
using glx::test::SelfSignedCert;
using glx::test::TempDir;
using glx::test::TestServer;

namespace {

constexpr const char* USER = "dealer";
constexpr const char* PASS = "S3cret-Pass";
constexpr const char* TOKEN = "tok-9f8e7d";

double SecondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

std::string Base(int port, const std::string& host = "127.0.0.1", const std::string& scheme = "http") {
    return scheme + "://" + host + ":" + std::to_string(port);
}

class Network : public ::testing::Test {
protected:
    void SetUp() override {
        pins = std::make_shared<CertPinStore>(dir / "certs.json");
        UtilNetwork::SetPinStore(pins);
        UtilNetwork::SetPinMismatchHandler(nullptr);
        UtilNetwork::SetDefaultPortsForTest(0, 0);
        UtilNetwork::AbortAll(false);
    }
    void TearDown() override {
        UtilNetwork::SetPinMismatchHandler(nullptr);
        UtilNetwork::SetPinStoreDamagedHandler(nullptr);
        UtilNetwork::SetPinCheckUnavailableForTest(false);
        UtilNetwork::SetDefaultPortsForTest(0, 0);
        UtilNetwork::AbortAll(false);
        UtilNetwork::SetPinStore(nullptr);
    }

    std::string PinFileText() const {
        std::ifstream in(dir / "certs.json");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    void WritePinFile(const std::string& text) const {
        std::ofstream out(dir / "certs.json", std::ios::binary);
        out << text;
    }

    TempDir dir;
    std::shared_ptr<CertPinStore> pins;
};

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

TEST_F(Network, EveryStatusIsAResultWithCaseInsensitiveHeaders) {
    TestServer srv;
    srv.Server().Get(R"(/s/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_header("X-Test", "yes");
        res.set_content("body " + req.get_param_value("q a") + "|" + req.get_param_value("x"), "text/plain");
    });
    int port = srv.Start();
    ASSERT_GT(port, 0);
    for (int status : {200, 404, 500}) {
        SCOPED_TRACE(status);
        auto [res, err] = UtilNetwork::HTTPGet(Base(port) + "/s/" + std::to_string(status),
                                               StrMap{{"q a", "b&c=d"}, {"x", "1"}}, true, 1000);
        ASSERT_FALSE(err) << err->text;
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, status);
        EXPECT_EQ(res->body, "body b&c=d|1");
        EXPECT_EQ(res->headers["x-test"], "yes");
    }
    auto [res, err] = UtilNetwork::HTTPGet(Base(port) + "/s/200", std::nullopt, false, 1000);
    ASSERT_TRUE(res);
    EXPECT_TRUE(res->headers.empty());  // headers only when asked for
}

TEST_F(Network, RedirectsOnTheSameHostKeepOrDropTheBodyByStatus) {
    TestServer srv;
    srv.Server().Post(R"(/r/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_header("Location", "/target");
    });
    auto target = [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + ":" + req.body, "text/plain");
    };
    srv.Server().Get("/target", target);
    srv.Server().Post("/target", target);
    int port = srv.Start();
    ASSERT_GT(port, 0);

    struct Case {
        int status;
        const char* arrives;
    };
    const Case cases[] = {
        {301, "POST:payload"}, {302, "GET:"}, {303, "GET:"}, {307, "POST:payload"}, {308, "POST:payload"}};
    test::LogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        size_t before = srv.Hits();
        auto [res, err] = UtilNetwork::HTTPPost(Base(port) + "/r/" + std::to_string(c.status) + "?pwd=" + PASS,
                                                std::string("payload"), HttpAuth{USER, PASS},
                                                {{"X-SS-AccessToken", TOKEN}}, false, 1000);
        ASSERT_FALSE(err) << err->text;
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, c.arrives);
        auto seen = srv.Requests();
        ASSERT_EQ(seen.size(), before + 2);
        const auto& last = seen.back();
        EXPECT_EQ(last.path, "/target");
        // Same host: credentials and headers go along on every hop.
        EXPECT_EQ(last.Header("Authorization"), "Basic ZGVhbGVyOlMzY3JldC1QYXNz");
        EXPECT_EQ(last.Header("X-SS-AccessToken"), TOKEN);
    }
    const std::string text = log.Text();
    EXPECT_EQ(text.find(PASS), std::string::npos);
    EXPECT_EQ(text.find(TOKEN), std::string::npos);
    EXPECT_NE(text.find("------HTTP OPERATION, caller: "), std::string::npos);
    EXPECT_NE(text.find("_Test::TestBody(),line "), std::string::npos);
    EXPECT_NE(text.find("pwd=***"), std::string::npos);
}

TEST_F(Network, RedirectsThatLeaveTheHostOrDowngradeAreNotFollowed) {
    TestServer other;  // reached as "localhost": another host name than 127.0.0.1
    int otherPort = other.Start();
    ASSERT_GT(otherPort, 0);

    TestServer srv;
    std::string location;
    srv.Server().Post("/move", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", location);
    });
    srv.Server().Get("/loop", [](const httplib::Request&, httplib::Response& res) {
        res.status = 302;
        res.set_header("Location", "/loop");
    });
    int port = srv.Start();
    ASSERT_GT(port, 0);

    const std::string notFollowed[] = {Base(otherPort, "localhost") + "/x", "ftp://127.0.0.1/x", "file:///etc/passwd"};
    for (const auto& loc : notFollowed) {
        SCOPED_TRACE(loc);
        location = loc;
        auto [res, err] = UtilNetwork::HTTPPost(Base(port) + "/move", std::string("secret body"), HttpAuth{USER, PASS},
                                                {}, true, 1000);
        ASSERT_FALSE(err) << err->text;
        EXPECT_EQ(res->status, 301);
        EXPECT_EQ(res->headers["location"], loc);
    }
    EXPECT_EQ(other.Hits(), 0u);

    // A downgrade from https to http on the same host is refused as well.
    SelfSignedCert cert;
    TestServer tls(cert);
    tls.Server().Get("/down", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 307;
        res.set_header("Location", Base(otherPort) + "/x");
    });
    int tlsPort = tls.Start();
    ASSERT_GT(tlsPort, 0);
    auto [down, downErr] = UtilNetwork::HTTPGet(Base(tlsPort, "127.0.0.1", "https") + "/down", std::nullopt, false,
                                                1000, HttpAuth{USER, PASS});
    ASSERT_FALSE(downErr) << downErr->text;
    EXPECT_EQ(down->status, 307);
    EXPECT_EQ(other.Hits(), 0u);

    // Five hops at most; the sixth answer is the result.
    size_t before = srv.Hits();
    auto [loop, loopErr] = UtilNetwork::HTTPGet(Base(port) + "/loop", std::nullopt, false, 1000);
    ASSERT_FALSE(loopErr);
    EXPECT_EQ(loop->status, 302);
    EXPECT_EQ(srv.Hits() - before, 6u);
}

TEST_F(Network, TransportFailuresAreClassified) {
    TestServer stall;
    stall.Server().Get("/stall", stall.StallHandler());
    stall.Server().Post("/stall", stall.StallHandler());
    int port = stall.Start();
    ASSERT_GT(port, 0);

    auto t0 = std::chrono::steady_clock::now();
    auto [res, err] = UtilNetwork::HTTPGet(Base(port) + "/stall", std::nullopt, false, 1000);
    double waited = SecondsSince(t0);
    ASSERT_FALSE(res);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->text, "HTTP GET timeout.");
    EXPECT_EQ(err->kind, HttpError::Kind::AfterSend);
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 10.0);

    auto [pres, perr] = UtilNetwork::HTTPPost(Base(port) + "/stall", std::string("x"), std::nullopt, {}, false, 1500);
    ASSERT_TRUE(perr);
    EXPECT_EQ(perr->text, "HTTP POST timeout.");

    auto [cres, cerr] = UtilNetwork::HTTPGet(Base(ClosedPort()) + "/", std::nullopt, false, 1000);
    ASSERT_TRUE(cerr);
    EXPECT_EQ(cerr->kind, HttpError::Kind::ConnectPhase);
    EXPECT_FALSE(cerr->text.empty());

    auto [ures, uerr] = UtilNetwork::HTTPGet("ftp://127.0.0.1/x", std::nullopt, false, 1000);
    ASSERT_TRUE(uerr);
    EXPECT_EQ(uerr->kind, HttpError::Kind::Other);
}

TEST(NetworkTimeout, MillisecondsBecomeWholeSeconds) {
    const std::pair<std::optional<int>, long> cases[] = {{std::nullopt, 0}, {0, 1},      {500, 1},    {1500, 1},
                                                         {10000, 10},       {60000, 60}, {90000, 90}, {90999, 90}};
    for (const auto& [ms, secs] : cases) {
        SCOPED_TRACE(ms ? *ms : -1);
        EXPECT_EQ(UtilNetwork::TimeoutSeconds(ms), secs);
    }
}

TEST_F(Network, AbortEndsRunningAndNewTransfers) {
    TestServer stall;
    stall.Server().Get("/stall", stall.StallHandler());
    int port = stall.Start();
    ASSERT_GT(port, 0);

    HttpResult result;
    auto t0 = std::chrono::steady_clock::now();
    std::thread worker(
        [&] { result = UtilNetwork::HTTPGet(Base(port) + "/stall", std::nullopt, false, std::nullopt); });
    EXPECT_TRUE(stall.WaitForHits(1));
    UtilNetwork::AbortAll(true);
    worker.join();
    EXPECT_LT(SecondsSince(t0), 8.0);
    ASSERT_TRUE(result.second);
    EXPECT_EQ(result.second->kind, HttpError::Kind::Aborted);

    size_t hits = stall.Hits();
    auto [res, err] = UtilNetwork::HTTPGet(Base(port) + "/stall", std::nullopt, false, 1000);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, HttpError::Kind::Aborted);
    EXPECT_EQ(stall.Hits(), hits);
}

// A fake device with plain HTTP and HTTPS; the implicit ports 80 and 443 are mapped onto them.
class FakeDevice : public Network {
protected:
    void StartBoth(bool httpUp = true, bool httpsUp = true) {
        auto answer = [](const char* who) {
            return [who](const httplib::Request& req, httplib::Response& res) {
                res.set_content(std::string(who) + ":" + req.method, "text/plain");
            };
        };
        http.Server().Get("/data", answer("http"));
        http.Server().Post("/data", answer("http"));
        https.Server().Get("/data", answer("https"));
        https.Server().Post("/data", answer("https"));
        https.Server().Get("/stall", https.StallHandler());
        http.Server().Get("/stall", answer("http"));
        httpPort = httpUp ? http.Start() : ClosedPort();
        httpsPort = httpsUp ? https.Start() : ClosedPort();
        ASSERT_GT(httpPort, 0);
        ASSERT_GT(httpsPort, 0);
        UtilNetwork::SetDefaultPortsForTest(httpPort, httpsPort);
    }

    HttpResult Credentialed(FallbackPolicy policy, const std::string& path, int timeoutMs = 1000) {
        return UtilNetwork::RequestWithFallback(policy, "http://127.0.0.1" + path, [&](const std::string& url) {
            return UtilNetwork::HTTPPost(url, std::string("<soap/>"), HttpAuth{USER, PASS}, {}, false, timeoutMs);
        });
    }

    SelfSignedCert cert;
    TestServer http;
    TestServer https{cert};
    int httpPort = 0;
    int httpsPort = 0;
};

#ifndef _WIN32
// Takes TCP connections on a loopback port and resets each once the client's first TLS bytes
// have arrived: what an attacker who breaks the handshake looks like to the program.
class HandshakeResetter {
public:
    HandshakeResetter() {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_fd, 8) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~HandshakeResetter() {
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_fd >= 0) ::close(m_fd);
    }
    int Port() const { return m_port; }
    int Resets() const { return m_resets.load(); }

private:
    void Run() {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0) continue;
            pollfd in{c, POLLIN, 0};
            char buf[512];
            if (::poll(&in, 1, 5000) > 0) (void)::recv(c, buf, sizeof buf, 0);
            linger hard{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            ::close(c);
            ++m_resets;
        }
    }
    int m_fd = -1;
    int m_port = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_resets{0};
    std::thread m_thread;
};

TEST_F(FakeDevice, HttpsFirstFallsBackOnlyForAnUnpinnedDeviceWithoutTlsOnItsHttpsPort) {
    StartBoth();
    HandshakeResetter resetter;
    ASSERT_GT(resetter.Port(), 0);
    // A port with no TLS at all: it answers the greeting with its plain "400 Bad Request".
    test::PlainFront plainOnly(test::PlainFront::Greeting::PlainHttpAnswer, "127.0.0.1", httpPort);
    const int plainOnlyPort = plainOnly.Start();
    ASSERT_GT(plainOnlyPort, 0);
    enum class Https { Resets, Closed, PlainAnswer };
    enum class Pin { None, Stored, FileDamaged };
    struct Case {
        const char* name;
        Https https;
        Pin pin;
        size_t plainCalls;
    };
    const Case cases[] = {
        {"handshake reset, no pin", Https::Resets, Pin::None, 0},
        {"handshake reset, pinned", Https::Resets, Pin::Stored, 0},
        {"port closed, pinned", Https::Closed, Pin::Stored, 0},
        {"port closed, pin file damaged", Https::Closed, Pin::FileDamaged, 0},
        {"port closed, no pin", Https::Closed, Pin::None, 1},
        {"plain HTTP answer, pinned", Https::PlainAnswer, Pin::Stored, 0},
        {"plain HTTP answer, no pin", Https::PlainAnswer, Pin::None, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = c.https == Https::Resets        ? resetter.Port()
                         : c.https == Https::PlainAnswer ? plainOnlyPort
                                                         : ClosedPort();
        UtilNetwork::SetDefaultPortsForTest(httpPort, port);
        const std::string key = "127.0.0.1:" + std::to_string(port);
        std::filesystem::remove(dir / "certs.json");
        if (c.pin == Pin::Stored) WritePinFile("{\"" + key + "\": \"" + cert.Fingerprint() + "\"}");
        if (c.pin == Pin::FileDamaged) WritePinFile("{\"" + key + "\": \"" + cert.Fingerprint() + "\",}");
        const size_t before = http.Hits();
        test::LogCapture log;
        auto [res, err] = Credentialed(FallbackPolicy::HttpsFirst, "/data");
        EXPECT_EQ(http.Hits() - before, c.plainCalls);
        if (c.plainCalls == 0) {
            ASSERT_TRUE(err);
            EXPECT_TRUE(
                log.Has("Secure connection to \"https://127.0.0.1/data\" failed; no plain HTTP retry was made."));
        } else {
            ASSERT_FALSE(err) << err->text;
            EXPECT_EQ(res->body, "http:POST");
        }
    }
    EXPECT_GT(resetter.Resets(), 0);
}
#endif

TEST_F(FakeDevice, OtherSpellingsOfAPinnedAddressMeetTheSamePin) {
    StartBoth();
    const std::string port = std::to_string(httpsPort);
    auto get = [](const std::string& url) {
        return UtilNetwork::HTTPGet(url, std::nullopt, false, 1000, HttpAuth{USER, PASS});
    };
    ASSERT_FALSE(get("https://127.0.0.1:" + port + "/data").second);  // pins 127.0.0.1:<port>
    const std::string pinned = PinFileText();
    const std::string spellings[] = {"127.1:" + port, "0x7f000001:" + port, "127.0.0.01:" + port, "2130706433:" + port,
                                     "127.0.0.1:0" + port};
    for (const auto& hostPort : spellings) {
        SCOPED_TRACE(hostPort);
        auto [res, err] = get("https://" + hostPort + "/data");
        ASSERT_FALSE(err) << err->text;
        EXPECT_EQ(res->body, "https:GET");
    }
    EXPECT_EQ(PinFileText(), pinned);  // no second device was pinned

    // Spellings the resolver would not read as the address they seem to name are never sent.
    for (const char* odd : {"127.0.0.08", "127.0.0.1.", "127.0.0.256", "1.2.3.4.5", "0x"}) {
        SCOPED_TRACE(odd);
        auto [res, err] = get(std::string("https://") + odd + ":" + port + "/data");
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind, HttpError::Kind::Other);
    }

    https.Stop();
    SelfSignedCert other;
    TestServer impostor(other);
    impostor.Server().Get("/data",
                          [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    ASSERT_EQ(impostor.Start("127.0.0.1", httpsPort), httpsPort);
    for (const auto& hostPort : spellings) {
        SCOPED_TRACE(hostPort);
        auto [res, err] = get("https://" + hostPort + "/data");
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind, HttpError::Kind::PinMismatch);
    }
    EXPECT_EQ(impostor.Hits(), 0u);
    EXPECT_EQ(PinFileText(), pinned);
}

TEST(NetworkText, PinKeyIsTheAddressTheConnectionUses) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"https://127.1:14433/", "127.0.0.1:14433"},
        {"https://0X7F000001:014433/x", "127.0.0.1:14433"},
        {"https://u:p@127.0.0.01/", "127.0.0.1:443"},
        {"http://10.1/", "10.0.0.1:80"},
        {"https://Dev-01.Example.com:443/", "dev-01.example.com:443"},
        {"https://[0:0::1]:8443/", "[::1]:8443"},
        {"https://127.0.0.08/", std::nullopt},
        {"https://10.0.0.1.:443/", std::nullopt},
        {"https://h:0/", std::nullopt},
        {"https://h:65536/", std::nullopt},
        {"https://h:4x/", std::nullopt},
        {"https://h%2e1/", std::nullopt},
        {"ftp://127.0.0.1/", std::nullopt},
    };
    for (const auto& [url, key] : cases) {
        SCOPED_TRACE(url);
        EXPECT_EQ(UtilNetwork::PinKey(url), key);
    }
}

// Calls to one device share a connection (a TLS session set up for every call costs a fleet its
// time), yet a kept connection never outlives the pin it was checked against, and a connection
// that went wrong is not kept.
TEST_F(FakeDevice, CallsToOnePeerShareAConnectionWhileItsPinHolds) {
    https.Server().Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    http.Server().Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    StartBoth();
    UtilNetwork::KeepConnections keep;
    auto from = [](const std::string& url) -> std::string {
        auto [res, err] = UtilNetwork::HTTPGet(url, std::nullopt, false, 1000, HttpAuth{USER, PASS});
        if (err) return "error: " + err->text;
        return res->body;
    };
    const std::string secure = Base(httpsPort, "127.0.0.1", "https") + "/peer";
    const std::string plain = Base(httpPort) + "/peer";
    const std::string first = from(secure);
    ASSERT_EQ(first.find("error"), std::string::npos) << first;
    const std::string plainFirst = from(plain);
    EXPECT_EQ(from(secure), first);  // the other peer's call in between takes nothing away
    EXPECT_EQ(from(plain), plainFirst);

    // Another pin on file: the kept connection is not used, and the call fails before anything
    // is sent on a new one.
    const std::string key = "127.0.0.1:" + std::to_string(httpsPort);
    SelfSignedCert other;
    WritePinFile("{\"" + key + "\": \"" + other.Fingerprint() + "\"}");
    const size_t hits = https.Hits();
    auto [res, err] = UtilNetwork::HTTPGet(secure, std::nullopt, false, 1000, HttpAuth{USER, PASS});
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, HttpError::Kind::PinMismatch);
    EXPECT_EQ(https.Hits(), hits);

    // The pin removed: a new connection, pinned again.
    std::filesystem::remove(dir / "certs.json");
    const std::string again = from(secure);
    ASSERT_EQ(again.find("error"), std::string::npos) << again;
    EXPECT_NE(again, first);
    EXPECT_EQ(*pins->Get(key), cert.Fingerprint());
    EXPECT_EQ(from(secure), again);
}

TEST_F(FakeDevice, ConnectionsAreKeptOnlyInsideTheScopeThatAskedForThem) {
    https.Server().Get("/peer", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::to_string(req.remote_port), "text/plain");
    });
    StartBoth();
    const std::string secure = Base(httpsPort, "127.0.0.1", "https") + "/peer";
    auto from = [&secure] {
        auto [res, err] = UtilNetwork::HTTPGet(secure, std::nullopt, false, 1000, HttpAuth{USER, PASS});
        return err ? "error: " + err->text : res->body;
    };
    const std::string alone = from();
    EXPECT_NE(from(), alone);
    std::string inside;
    {
        UtilNetwork::KeepConnections outer;
        {
            UtilNetwork::KeepConnections inner;
            inside = from();
        }
        EXPECT_EQ(from(), inside);  // the outer scope still keeps it
    }
    EXPECT_NE(from(), inside);
}

TEST_F(Network, RedirectToAnotherSpellingOfTheSameHostIsFollowed) {
    TestServer srv;
    int port = 0;
    srv.Server().Post("/move", [&](const httplib::Request&, httplib::Response& res) {
        res.status = 301;
        res.set_header("Location", "http://127.1:" + std::to_string(port) + "/target");
    });
    srv.Server().Post("/target", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.method + ":" + req.body, "text/plain");
    });
    port = srv.Start();
    ASSERT_GT(port, 0);
    auto [res, err] =
        UtilNetwork::HTTPPost(Base(port) + "/move", std::string("payload"), HttpAuth{USER, PASS}, {}, false, 1000);
    ASSERT_FALSE(err) << err->text;
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "POST:payload");
    EXPECT_EQ(srv.Requests().back().Header("Authorization"), "Basic ZGVhbGVyOlMzY3JldC1QYXNz");
}

TEST_F(Network, PinFileTakesFingerprintsInAnyCaseAndWritesThemLowerCase) {
    SelfSignedCert a, b, c;
    std::string colons;
    for (size_t i = 0; i < 64; i += 2) colons += (i ? ":" : "") + Upper(b.Fingerprint().substr(i, 2));
    WritePinFile("{\"10.0.0.1:443\": \"" + Upper(a.Fingerprint()) + "\", \"10.0.0.2:443\": \"" + colons + "\"}");

    EXPECT_EQ(pins->CheckOrPin("10.0.0.1:443", a.Fingerprint()).verdict, CertPinStore::Verdict::Matched);
    EXPECT_EQ(pins->CheckOrPin("10.0.0.1:443", b.Fingerprint()).verdict, CertPinStore::Verdict::Mismatch);
    EXPECT_EQ(pins->CheckOrPin("10.0.0.2:443", b.Fingerprint()).verdict, CertPinStore::Verdict::Matched);
    EXPECT_EQ(pins->CheckOrPin("10.0.0.3:443", c.Fingerprint()).verdict, CertPinStore::Verdict::Pinned);
    EXPECT_EQ(nlohmann::json::parse(PinFileText()), nlohmann::json({{"10.0.0.1:443", a.Fingerprint()},
                                                                    {"10.0.0.2:443", b.Fingerprint()},
                                                                    {"10.0.0.3:443", c.Fingerprint()}}));
}

TEST_F(Network, DamagedPinFileTrustsNothingAndIsNeverRewritten) {
    const std::string fp(64, 'a');
    const std::string damaged[] = {
        "{\"10.0.0.1:443\": \"" + fp + "\",}",                            // trailing comma
        "{\"10.0.0.1:443\": \"" + fp + "\", \"10.0.0.2:443\": \"xyz\"}",  // not a fingerprint
        "{\"10.0.0.1:443\": \"" + fp.substr(1) + "g\"}",
        "{\"10.0.0.1:443\": 5}",
        "{\"10.0.0.1:443\": {\"a\": \"" + fp + "\"}}",
        "{\"10.0.0.1:443\": \"" + fp + "\", \"10.0.0.1:443\": \"" + std::string(64, 'b') + "\"}",
        "[\"" + fp + "\"]",
        "{\"10.0.0.1:443\": \"" + fp,
        "",
    };
    for (const auto& text : damaged) {
        SCOPED_TRACE(text);
        WritePinFile(text);
        CertPinStore::Lookup found = pins->Find("10.0.0.1:443");
        EXPECT_TRUE(found.damaged);
        EXPECT_FALSE(found.pin);
        EXPECT_EQ(pins->CheckOrPin("10.0.0.9:443", fp).verdict, CertPinStore::Verdict::StoreDamaged);
        EXPECT_EQ(PinFileText(), text);
    }
    std::filesystem::remove(dir / "certs.json");
    EXPECT_FALSE(pins->Find("10.0.0.1:443").damaged);  // no file yet is an empty list
}

TEST_F(FakeDevice, DamagedPinFileStopsEveryDeviceHttpsCallBeforeItIsSent) {
    StartBoth();
    const std::string text = "{\"127.0.0.1:" + std::to_string(httpsPort) + "\": \"" + cert.Fingerprint() + "\",}";
    WritePinFile(text);
    int reports = 0;
    UtilNetwork::SetPinStoreDamagedHandler([&] { ++reports; });
    test::LogCapture log;
    for (FallbackPolicy policy : {FallbackPolicy::HttpsFirst, FallbackPolicy::HttpThenHttps}) {
        auto [res, err] = UtilNetwork::RequestWithFallback(policy, "https://127.0.0.1/data", [](const std::string& u) {
            return UtilNetwork::HTTPPost(u, std::string("<soap/>"), HttpAuth{USER, PASS}, {}, false, 1000);
        });
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind, HttpError::Kind::PinStoreDamaged);
    }
    UtilNetwork::SetPinStoreDamagedHandler(nullptr);
    EXPECT_EQ(reports, 2);
    EXPECT_EQ(https.Hits(), 0u);
    EXPECT_EQ(http.Hits(), 0u);
    EXPECT_EQ(PinFileText(), text);
    EXPECT_TRUE(log.Has("certs.json\" is damaged"));
}

TEST_F(FakeDevice, WithoutThePinCheckDeviceHttpsCallsFail) {
    StartBoth();
    UtilNetwork::SetPinCheckUnavailableForTest(true);
    test::LogCapture log;
    auto [res, err] = Credentialed(FallbackPolicy::HttpsFirst, "/data");
    UtilNetwork::SetPinCheckUnavailableForTest(false);
    ASSERT_TRUE(err);
    EXPECT_EQ(https.Hits(), 0u);
    EXPECT_EQ(http.Hits(), 0u);
    EXPECT_TRUE(log.Has("The TLS library cannot check device certificates"));
    EXPECT_FALSE(std::filesystem::exists(dir / "certs.json"));
}

TEST_F(Network, RepliesAreUnencodedAndEndAtTheirLimit) {
    TestServer srv;
    srv.Server().Get(R"(/fixed/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(std::string(std::stoul(req.matches[1]), 'x'), "text/plain");
    });
    srv.Server().Get(R"(/chunked/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
        auto left = std::make_shared<size_t>(std::stoul(req.matches[1]));
        res.set_chunked_content_provider("text/plain", [left](size_t, httplib::DataSink& sink) {
            if (*left == 0) {
                sink.done();
                return true;
            }
            const size_t n = std::min<size_t>(*left, 4096);
            *left -= n;
            return sink.write(std::string(n, 'y').data(), n);
        });
    });
    const int port = srv.Start();
    ASSERT_GT(port, 0);

    struct Case {
        const char* path;
        size_t limit;
        bool fits;
    };
    const Case cases[] = {{"/fixed/10000", 10000, true},
                          {"/fixed/10001", 10000, false},
                          {"/chunked/10000", 10000, true},
                          {"/chunked/10001", 10000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HttpRequest req;
        req.url = Base(port) + c.path;
        req.timeoutMs = 5000;
        req.maxReplyBytes = c.limit;
        auto [res, err] = UtilNetwork::Send(req);
        if (c.fits) {
            ASSERT_FALSE(err) << err->text;
            EXPECT_EQ(res->body.size(), c.limit);
        } else {
            ASSERT_TRUE(err);
            EXPECT_EQ(err->kind, HttpError::Kind::AfterSend);
            EXPECT_EQ(err->text, "HTTP GET reply exceeds 10000 bytes.");
        }
    }

    // The defaults: 16 MiB for answers, 256 MiB for downloaded files.
    const std::string justOver = "/chunked/" + std::to_string(UtilNetwork::REPLY_LIMIT_TEXT + 1);
    auto [res, err] = UtilNetwork::HTTPGet(Base(port) + justOver, std::nullopt, false, 5000, std::nullopt,
                                           {{"Accept-Encoding", "gzip"}});
    ASSERT_TRUE(err);
    EXPECT_EQ(srv.Requests().back().Header("Accept-Encoding"), "identity");
    DownloadResult d = UtilNetwork::DownloadByHTTP(Base(port) + justOver);
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.body.value_or("").size(), UtilNetwork::REPLY_LIMIT_TEXT + 1);
}

TEST_F(FakeDevice, HttpsFirstUsesHttpsWhenItAnswers) {
    StartBoth();
    auto [res, err] = Credentialed(FallbackPolicy::HttpsFirst, "/data");
    ASSERT_FALSE(err) << err->text;
    EXPECT_EQ(res->body, "https:POST");
    EXPECT_EQ(http.Hits(), 0u);
    // First contact pinned the device under its address and port, owner-only.
    auto doc = nlohmann::json::parse(PinFileText());
    EXPECT_EQ(doc, nlohmann::json({{"127.0.0.1:" + std::to_string(httpsPort), cert.Fingerprint()}}));
#ifndef _WIN32
    auto perms = std::filesystem::status(dir / "certs.json").permissions();
    EXPECT_EQ(perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
#endif
}

TEST_F(FakeDevice, HttpsFirstFallsBackOnlyWhenNoConnectionCameUp) {
    StartBoth(true, false);
    auto [res, err] = Credentialed(FallbackPolicy::HttpsFirst, "/data");
    ASSERT_FALSE(err) << err->text;
    EXPECT_EQ(res->body, "http:POST");
    EXPECT_EQ(http.Hits(), 1u);
}

TEST_F(FakeDevice, HttpsFirstNeverFallsBackAfterTheRequestWentOut) {
    StartBoth();
    auto [res, err] = UtilNetwork::RequestWithFallback(
        FallbackPolicy::HttpsFirst, "http://127.0.0.1/stall", [](const std::string& url) {
            return UtilNetwork::HTTPGet(url, std::nullopt, false, 1000, HttpAuth{USER, PASS});
        });
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, HttpError::Kind::AfterSend);
    EXPECT_EQ(https.Hits(), 1u);
    EXPECT_EQ(http.Hits(), 0u);
}

TEST_F(FakeDevice, ChangedCertificateFailsWithoutFallbackAndIsReported) {
    StartBoth();
    ASSERT_FALSE(Credentialed(FallbackPolicy::HttpsFirst, "/data").second);  // pins the first certificate
    https.Stop();

    SelfSignedCert other;
    TestServer impostor(other);
    impostor.Server().Post("/data",
                           [](const httplib::Request&, httplib::Response& res) { res.set_content("x", "text/plain"); });
    ASSERT_EQ(impostor.Start("127.0.0.1", httpsPort), httpsPort);

    std::vector<std::string> reported;
    UtilNetwork::SetPinMismatchHandler([&](const std::string& hostPort) { reported.push_back(hostPort); });
    test::LogCapture log;
    for (FallbackPolicy policy : {FallbackPolicy::HttpsFirst, FallbackPolicy::HttpThenHttps}) {
        auto [res, err] =
            policy == FallbackPolicy::HttpsFirst
                ? Credentialed(policy, "/data")
                : UtilNetwork::RequestWithFallback(policy, "https://127.0.0.1/data", [](const std::string& u) {
                      return UtilNetwork::HTTPGet(u, std::nullopt, false, 1000);
                  });
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind, HttpError::Kind::PinMismatch);
    }
    const std::string hostPort = "127.0.0.1:" + std::to_string(httpsPort);
    EXPECT_EQ(reported, (std::vector<std::string>{hostPort, hostPort}));
    EXPECT_EQ(impostor.Hits(), 0u);
    EXPECT_EQ(http.Hits(), 0u);
    const std::string text = log.Text();
    EXPECT_NE(text.find(hostPort), std::string::npos);
    EXPECT_NE(text.find(cert.Fingerprint()), std::string::npos);
    EXPECT_NE(text.find(other.Fingerprint()), std::string::npos);
    EXPECT_EQ(*pins->Get(hostPort), cert.Fingerprint());  // the pin is never replaced silently

    // Deleting the entry, as the user is told to do, accepts the new certificate.
    std::filesystem::remove(dir / "certs.json");
    auto [res, err] = Credentialed(FallbackPolicy::HttpsFirst, "/data");
    ASSERT_FALSE(err) << err->text;
    EXPECT_EQ(*pins->Get(hostPort), other.Fingerprint());
}

TEST_F(FakeDevice, DownloadArrivesOverHttpsWhenThePlainPortIsClosed) {
    StartBoth(false, true);
    DownloadResult d = UtilNetwork::DownloadByHTTP("http://127.0.0.1/data", HttpAuth{USER, PASS});
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.status, 200);
    EXPECT_EQ(d.body.value_or(""), "https:GET");
}

TEST_F(FakeDevice, HttpThenHttpsKeepsAnyStatus) {
    http.Server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("no such thing", "text/plain");
    });
    StartBoth();
    DownloadResult d = UtilNetwork::DownloadByHTTP("http://127.0.0.1/missing");
    EXPECT_TRUE(d.failed);
    EXPECT_EQ(d.status, 404);
    EXPECT_EQ(d.body.value_or(""), "no such thing");
    EXPECT_EQ(https.Hits(), 0u);

    UtilNetwork::SetDefaultPortsForTest(ClosedPort(), ClosedPort());
    DownloadResult gone = UtilNetwork::DownloadByHTTP("http://127.0.0.1/data");
    EXPECT_TRUE(gone.failed);
    EXPECT_FALSE(gone.body);
}

TEST_F(Network, CaVerifiedServicesRefuseSelfSignedCertificates) {
    SelfSignedCert cert;
    TestServer tls(cert);
    tls.Server().Get("/log",
                     [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    int port = tls.Start();
    ASSERT_GT(port, 0);
    auto [res, err] = UtilNetwork::HTTPGet(Base(port, "127.0.0.1", "https") + "/log", std::nullopt, false, 1000,
                                           std::nullopt, {{"X-Application-Key", "k"}}, HttpTrust::CaVerify);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind, HttpError::Kind::ConnectPhase);
    EXPECT_EQ(tls.Hits(), 0u);
    EXPECT_FALSE(pins->Get("127.0.0.1:" + std::to_string(port)));  // nothing pinned for CA-verified calls
}

TEST(NetworkText, HideURLPassword) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://10.0.0.5/export?username=u&password=p", "http://10.0.0.5/export?username=u&password=***"},
        {"http://10.0.0.5/export?username=&password=p%26q", "http://10.0.0.5/export?username=&password=***"},
        {"http://h/x?PassWord=a&Pwd=b&passwd=c&pw=d", "http://h/x?PassWord=***&Pwd=***&passwd=***&pw=d"},
        {"http://h/x?password=&user=u", "http://h/x?password=&user=u"},
        {"http://h/x?pass%77ord=a#password=b", "http://h/x?pass%77ord=***#password=b"},
        {"https://admin:hunter2@h:8443/p?q=1", "https://admin:***@h:8443/p?q=1"},
        {"https://admin@h/p", "https://admin@h/p"},
        {"http://10.0.0.5/device/info", "http://10.0.0.5/device/info"},
        {"http://h/p?a=1&&b", "http://h/p?a=1&&b"},
        {"not a url", "not a url"},
        {"", ""},
        // A user-info part whose host does not parse loses the whole user-info.
        {"http://u:secret@/x", "http://***@/x"},
        {"http://u:secret@[::1/x?password=p", "http://***@[::1/x?password=***"},
        {"http://u:secret@", "http://***@"},
        {"http://u:se/cret@10.0.0.5/x", "http://***@10.0.0.5/x"},
        {"u:secret@10.0.0.5/x", "***@10.0.0.5/x"},
    };
    for (const auto& [in, want] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(UtilNetwork::HideURLPassword(in), want);
    }
}

TEST(NetworkText, EncodingHostsAndHeaders) {
    EXPECT_EQ(UtilNetwork::QuoteURLPlus("a b&c=d/é~_.-"), "a+b%26c%3Dd%2F%C3%A9~_.-");
    EXPECT_EQ(UtilNetwork::UnQuoteURLPlus("a+b%26c%3dd%2F%C3%A9%zz%4"), "a b&c=d/é%zz%4");
    EXPECT_EQ(UtilNetwork::URLEncode({{"user", "a b"}, {"pass", "x&y"}}), "pass=x%26y&user=a+b");
    EXPECT_EQ(UtilNetwork::ExtractHostIP("192.168.0.10:8080"), "192.168.0.10");
    EXPECT_EQ(UtilNetwork::ExtractHostIP("192.168.0.10"), "192.168.0.10");
    EXPECT_EQ(UtilNetwork::ToHttps("http://h:49101/x"), "https://h:49101/x");
    EXPECT_EQ(UtilNetwork::ToHttps("https://h/x"), "https://h/x");

    StrMap masked = UtilNetwork::MaskHeaders({{"authorization", "Basic x"},
                                              {"X-SS-AccessToken", "t"},
                                              {"Priority-Func-Authorization", "p"},
                                              {"X-Application-Id", "i"},
                                              {"x-application-key", "k"},
                                              {"Content-Type", "text/xml"}});
    for (const auto& [name, value] : masked) {
        SCOPED_TRACE(name);
        EXPECT_EQ(value, name == "Content-Type" ? "text/xml" : "***");
    }
}
