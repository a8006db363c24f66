#include "secrets.h"

#include <fcntl.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace jade::scores {
namespace {

std::string Hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::string FromHex(std::string_view text, const std::string& where) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  auto nibble = [](char c) {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
  };
  if (text.size() < 32 || text.size() % 2) throw std::runtime_error(where + ": the salt must be at least 32 hex digits");
  std::string out;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]), lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) throw std::runtime_error(where + ": the salt must be hex digits");
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string Fail(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

void MakeSaltFile(const std::string& path) {
  unsigned char bytes[32];
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
    throw std::runtime_error("no random bytes for a salt");
  const std::string text = Hex(bytes, sizeof bytes) + "\n";
  // Written whole under a private name, then linked into place: link() never replaces, so a
  // copy that loses the race reads the winner's salt.
  const std::string temp = path + ".tmp-" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) throw std::runtime_error(Fail("cannot create", temp));
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    throw std::runtime_error(Fail("cannot write", temp));
  }
  const bool linked = ::link(temp.c_str(), path.c_str()) == 0 || errno == EEXIST;
  const std::string error = linked ? "" : Fail("cannot create", path);
  ::unlink(temp.c_str());
  if (!linked) throw std::runtime_error(error);
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  if (const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace

std::string LoadSalt(const std::string& path) {
  if (const char* env = std::getenv("JADE_SCORES_SALT"); env && *env) return FromHex(env, "JADE_SCORES_SALT");
  if (::access(path.c_str(), F_OK) != 0) MakeSaltFile(path);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error(Fail("cannot read", path));
  std::ostringstream text;
  text << in.rdbuf();
  return FromHex(text.str(), path);
}

std::string PlayerHash(std::string_view salt, std::string_view playerId) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  HMAC(EVP_sha256(), salt.data(), static_cast<int>(salt.size()), reinterpret_cast<const unsigned char*>(playerId.data()),
       playerId.size(), out, &n);
  return Hex(out, n);
}

std::string Sha256Hex(std::string_view data) {
  unsigned char out[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out);
  return Hex(out, sizeof out);
}

}  // namespace jade::scores
