// A front for a plain-HTTP test server that decides what a TLS client meets there: a real
// plain-HTTP service answers a TLS greeting with its own "400 Bad Request" text, while a broken
// TLS service sends an alert or drops the connection. Plain HTTP requests pass through to the
// server behind the front unchanged.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace glx::test {

class PlainFront {
public:
    enum class Greeting {
        PlainHttpAnswer,  // "HTTP/1.1 400 Bad Request", as plain servers answer bytes they cannot read
        TlsAlert,         // a TLS handshake-failure alert: the service speaks TLS and refuses
        Close,            // the connection is dropped without a word
    };

    PlainFront(Greeting greeting, std::string host, int innerPort)
        : m_greeting(greeting), m_host(std::move(host)), m_inner(innerPort) {}
    ~PlainFront() { Stop(); }
    PlainFront(const PlainFront&) = delete;
    PlainFront& operator=(const PlainFront&) = delete;

    // Listens on `port` (0: the system picks one); returns the port or -1.
    int Start(int port = 0) {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        if (m_listen < 0) return -1;
        int yes = 1;
        setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, m_host.c_str(), &a.sin_addr);
        socklen_t len = sizeof a;
        if (bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(m_listen, 16) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            close(m_listen);
            m_listen = -1;
            return -1;
        }
        m_accepter = std::thread([this] { Accept(); });
        return ntohs(a.sin_port);
    }

    void Stop() {
        if (m_stop.exchange(true)) return;
        if (m_listen >= 0) shutdown(m_listen, SHUT_RDWR);
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            for (int s : m_open) shutdown(s, SHUT_RDWR);
        }
        if (m_accepter.joinable()) m_accepter.join();
        for (std::thread& t : m_workers) t.join();
        if (m_listen >= 0) close(m_listen);
    }

    // TLS greetings met.
    int Greetings() const { return m_greetings; }

private:
    void Accept() {
        for (;;) {
            int c = accept(m_listen, nullptr, nullptr);
            if (c < 0 || m_stop) {
                if (c >= 0) close(c);
                return;
            }
            Track(c, true);
            m_workers.emplace_back([this, c] { Serve(c); });
        }
    }

    void Track(int s, bool add) {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (add) {
            m_open.insert(s);
        } else {
            m_open.erase(s);
        }
    }

    static bool Readable(int s, int ms) {
        pollfd p{s, POLLIN, 0};
        return poll(&p, 1, ms) > 0;
    }

    static void SendAll(int s, const char* data, size_t n) {
        while (n > 0) {
            ssize_t k = send(s, data, n, MSG_NOSIGNAL);
            if (k <= 0) return;
            data += k;
            n -= static_cast<size_t>(k);
        }
    }

    void Serve(int c) {
        unsigned char first = 0;
        if (Readable(c, 5000) && recv(c, &first, 1, MSG_PEEK) == 1) {
            if (first == 0x16) {  // a TLS handshake record
                ++m_greetings;
                if (m_greeting == Greeting::PlainHttpAnswer) {
                    static const char answer[] =
                        "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain\r\nContent-Length: 11\r\n"
                        "Connection: close\r\n\r\nBad Request";
                    SendAll(c, answer, sizeof answer - 1);
                } else if (m_greeting == Greeting::TlsAlert) {
                    static const unsigned char alert[] = {0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x28};
                    SendAll(c, reinterpret_cast<const char*>(alert), sizeof alert);
                }
                Drain(c);
            } else {
                Pass(c);
            }
        }
        Track(c, false);
        close(c);
    }

    // Reads what the client still sends, so that closing does not reset the answer away.
    void Drain(int c) {
        shutdown(c, SHUT_WR);
        char buf[4096];
        while (!m_stop && Readable(c, 1000) && recv(c, buf, sizeof buf, 0) > 0) {
        }
    }

    void Pass(int c) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(m_inner));
        inet_pton(AF_INET, m_host.c_str(), &a.sin_addr);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (s >= 0) close(s);
            return;
        }
        Track(s, true);
        pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
        char buf[16384];
        bool open = true;
        while (open && !m_stop && poll(p, 2, 10000) > 0) {
            for (int i = 0; i < 2 && open; ++i) {
                if (!(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                ssize_t n = recv(p[i].fd, buf, sizeof buf, 0);
                if (n <= 0) {
                    open = false;
                } else {
                    SendAll(p[1 - i].fd, buf, static_cast<size_t>(n));
                }
            }
        }
        Track(s, false);
        close(s);
    }

    Greeting m_greeting;
    std::string m_host;
    int m_inner;
    int m_listen = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_greetings{0};
    std::thread m_accepter;
    std::vector<std::thread> m_workers;  // touched by the accepting thread, joined after it
    std::mutex m_mutex;
    std::set<int> m_open;  // guarded by m_mutex
};

}  // namespace glx::test
