#pragma once
// The server's salt and the hashes made with it. A player id is a secret: it is kept only as
// HMAC-SHA256(salt, id), so a copy of the database does not let anyone post as a player, and the
// same salt must be given to every copy that shares a database.
#include <string>
#include <string_view>

namespace jade::scores {

// The salt from $JADE_SCORES_SALT (at least 32 hex digits) when set, else from `path`, which is
// made with 32 fresh random bytes (mode 0600) when it does not exist. Several copies starting at
// once on one path all end with the same salt. Throws std::runtime_error with the reason.
std::string LoadSalt(const std::string& path);

std::string PlayerHash(std::string_view salt, std::string_view playerId);  // 64 hex digits
std::string Sha256Hex(std::string_view data);

}  // namespace jade::scores
