// A promotion feed on this machine, for watching the cross-promotion panel during development.
// Listens on 127.0.0.1 only and serves, from one folder:
//   /api/feed.php?...   feed.xml, with every "{base}" replaced by this server's address
//   /files/<name>       a file of the folder (plain names only: the picture and the icon)
//   /stats?...          the click report: answered with "ok" and printed
// Every request is printed. With --arm, the preferences are set so that the next start of the
// play screen opens the panel.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "services/preferences.h"
#include "text/pref_keys.h"
#include "text/settings.h"

namespace {

namespace fs = std::filesystem;

// Decides which part of a request may become a file name. With no slash allowed, a name cannot
// lead to another folder, and the test for a leading dot turns away ".." and hidden files. Percent
// signs are refused too, so names with encoded characters end in a 404.
bool PlainName(std::string_view name) {
  if (name.empty() || name[0] == '.' || name.size() > 100) return false;
  for (char c : name)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
          c == '-'))
      return false;
  return true;
}

// The comparison is case-sensitive: "icon.PNG" is sent as application/octet-stream.
std::string ContentType(const fs::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".xml") return "application/xml";
  return "application/octet-stream";
}

// An empty optional means the file could not be opened; an empty file gives an empty string, which
// is still answered with 200.
std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void Reply(int fd, int status, const std::string& type, const std::string& body) {
  // Any status other than 200 and 404 is worded "Bad Request", so a new status needs its own case
  // here.
  const char* reason = status == 200 ? "OK" : status == 404 ? "Not Found" : "Bad Request";
  std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " + type +
                     "\r\nContent-Length: " + std::to_string(body.size()) +
                     // The web build's page is served from another origin and may read the feed.
                     "\r\nAccess-Control-Allow-Origin: *\r\nConnection: close\r\n\r\n";
  std::string all = head + body;
  // send may accept only part of the data, so each round goes on from the first unsent byte.
  // MSG_NOSIGNAL makes a client that has hung up an error return instead of a SIGPIPE, which would
  // end the server.
  for (size_t sent = 0; sent < all.size();) {
    ssize_t n = ::send(fd, all.data() + sent, all.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

void Serve(int fd, const fs::path& dir, const std::string& base) {
  std::string request;
  char buf[2048];
  // Reads up to the blank line that ends the headers, since one recv may bring only a piece. It
  // also stops when the client closes, when the timeout set in main runs out, or once 16384 bytes
  // are in. Whatever has arrived is then parsed, so an empty request is answered with 400.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<size_t>(n));
  }
  const std::string line = request.substr(0, request.find("\r\n"));
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  std::istringstream words(line);
  std::string method, target;
  words >> method >> target;
  if (method != "GET") return Reply(fd, 400, "text/plain", "GET only\n");
  // Without a '?' find returns npos, and substr keeps the whole target.
  const std::string path = target.substr(0, target.find('?'));
  if (path == "/api/feed.php") {
    auto feed = ReadFile(dir / "feed.xml");
    if (!feed) return Reply(fd, 404, "text/plain", "no feed.xml in the folder\n");
    // 6 is the length of "{base}". Each search starts again from the front; this ends because the
    // address put in does not contain the placeholder.
    for (size_t at; (at = feed->find("{base}")) != std::string::npos;) feed->replace(at, 6, base);
    return Reply(fd, 200, "application/xml", *feed);
  }
  if (path == "/stats") {
    std::printf("  click reported\n");
    return Reply(fd, 200, "text/plain", "ok\n");
  }
  const std::string_view prefix = "/files/";
  // rfind from position 0 can match only at the front, which makes it a prefix test. A refused
  // name and an unreadable file both fall through to the 404 below.
  if (path.rfind(prefix, 0) == 0 && PlainName(path.substr(prefix.size()))) {
    const fs::path file = dir / path.substr(prefix.size());
    if (auto body = ReadFile(file)) return Reply(fd, 200, ContentType(file), *body);
  }
  Reply(fd, 404, "text/plain", "not found\n");
}

// The next counter value at which the schedule opens the panel, minus one.
void Arm() {
  using jade::Settings;
  jade::Preferences::Open(jade::Preferences::DefaultFile());
  const int counter = jade::Preferences::GetInt(jade::PrefKeys::ADS_COUNTER, 0);
  // Looks for the next multiple of PROMO_FREQUENCY that is not also one of RATE_FREQUENCY. If
  // these were 3 and 6 and the counter 4, it would pass over 6, stop at 9 and store 8.
  // PROMO_FREQUENCY must not be a multiple of RATE_FREQUENCY, or the loop finds no end.
  int next = counter + 1;
  while (next % Settings::PROMO_FREQUENCY != 0 || next % Settings::RATE_FREQUENCY == 0) ++next;
  jade::Preferences::SetInt(jade::PrefKeys::ADS_COUNTER, next - 1);
  if (!jade::Preferences::Save()) {
    std::fprintf(stderr, "jade_promofeed: cannot write %s\n", jade::Preferences::File().c_str());
    std::exit(1);
  }
  std::printf("AdsCounter set to %d in %s: the next game start opens the panel\n", next - 1,
              jade::Preferences::File().c_str());
  jade::Preferences::Close();
}

}  // namespace

int main(int argc, char** argv) {
  int port = 8765;
  fs::path dir = JADE_PROMOFEED_DIR;
  bool arm = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    // An option given last without its value fails this test and ends in the usage message.
    if (a == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (a == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else if (a == "--arm") {
      arm = true;
    } else {
      std::fprintf(stderr, "usage: jade_promofeed [--port N] [--dir FOLDER] [--arm]\n");
      return 2;
    }
  }
  // Port 0 is allowed and lets the system pick a free port.
  if (port < 0 || port > 65535) {
    std::fprintf(stderr, "jade_promofeed: bad port %d\n", port);
    return 2;
  }
  if (arm) Arm();

  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // this machine only
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener, 8) != 0) {
    std::fprintf(stderr, "jade_promofeed: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    return 1;
  }
  // Reads back the port really bound, because with port 0 addr still holds 0. The base address
  // goes into the feed and the printed hint, so it is built only after this.
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  const std::string base = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  std::printf("Serving %s at %s/api/feed.php\nRun the game with JADE_PROMO_FEED=%s/api/feed.php\n",
              dir.c_str(), base.c_str(), base.c_str());
  std::fflush(stdout);
  // Clients are served one at a time, and the next waits in the listen queue until this one is
  // closed.
  for (;;) {
    int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
      if (errno == EINTR) continue;
      break;
    }
    timeval timeout{2, 0};  // a client that sends nothing does not hold the server
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // Serve has several returns and closes nothing itself; the descriptor is closed here after
    // each of them.
    Serve(fd, dir, base);
    ::close(fd);
  }
  ::close(listener);
  return 0;
}
