// A card of the tests' own for vsmartcard's virtual reader (vpcd): it connects to the port
// the reader listens on, as a card laid on a reader, and answers GET DATA with its
// identifier. Commands on standard input, one a line:
//   insert HEX   lay the card with that identifier on the reader (taking any other away)
//   remove       take the card away
//   quit
// After each command it prints "ok" (or "error ...") so that a test knows it is done.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int g_socket = -1;
std::vector<unsigned char> g_id;

// An ATR of a contactless card as PC/SC part 3 builds it for a reader.
const unsigned char kAtr[] = {0x3B, 0x8F, 0x80, 0x01, 0x80, 0x4F, 0x0C, 0xA0, 0x00, 0x00,
                              0x03, 0x06, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x6A};

bool readAll(int fd, unsigned char *buffer, size_t length)
{
    while (length > 0) {
        const ssize_t n = read(fd, buffer, length);
        if (n <= 0)
            return false;
        buffer += n;
        length -= size_t(n);
    }
    return true;
}

bool send(const std::vector<unsigned char> &message)
{
    std::vector<unsigned char> framed{static_cast<unsigned char>(message.size() >> 8),
                                      static_cast<unsigned char>(message.size() & 0xFF)};
    framed.insert(framed.end(), message.begin(), message.end());
    return write(g_socket, framed.data(), framed.size()) == ssize_t(framed.size());
}

void removeCard()
{
    if (g_socket >= 0)
        close(g_socket);
    g_socket = -1;
}

bool insertCard(int port)
{
    removeCard();
    g_socket = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(g_socket, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        removeCard();
        return false;
    }
    return true;
}

// One message from the reader; false when the reader closed the connection.
bool answerReader()
{
    unsigned char header[2];
    if (!readAll(g_socket, header, 2))
        return false;
    std::vector<unsigned char> message((size_t(header[0]) << 8) | header[1]);
    if (!message.empty() && !readAll(g_socket, message.data(), message.size()))
        return false;
    if (message.size() == 1) {
        // Power off, on and reset need no answer; the ATR does.
        if (message[0] == 0x04)
            return send(std::vector<unsigned char>(std::begin(kAtr), std::end(kAtr)));
        return true;
    }
    const unsigned char getData[] = {0xFF, 0xCA, 0x00, 0x00};
    if (message.size() >= 4 && std::memcmp(message.data(), getData, 4) == 0) {
        std::vector<unsigned char> answer = g_id;
        answer.push_back(0x90);
        answer.push_back(0x00);
        return send(answer);
    }
    return send({0x6D, 0x00}); // instruction not supported
}

std::vector<unsigned char> fromHex(const std::string &hex)
{
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return bytes;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PORT\n", argv[0]);
        return 2;
    }
    const int port = std::atoi(argv[1]);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string line;
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {g_socket, POLLIN, 0}};
        if (poll(fds, g_socket >= 0 ? 2 : 1, -1) < 0)
            return 1;
        if (g_socket >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (!answerReader())
                removeCard();
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof(buffer));
            if (n <= 0)
                return 0;
            line.append(buffer, size_t(n));
            size_t end;
            while ((end = line.find('\n')) != std::string::npos) {
                const std::string command = line.substr(0, end);
                line.erase(0, end + 1);
                if (command.rfind("insert ", 0) == 0) {
                    g_id = fromHex(command.substr(7));
                    std::puts(insertCard(port) ? "ok" : "error: the reader does not listen");
                } else if (command == "remove") {
                    removeCard();
                    std::puts("ok");
                } else if (command == "quit") {
                    removeCard();
                    return 0;
                } else {
                    std::printf("error: unknown command %s\n", command.c_str());
                }
            }
        }
    }
}
