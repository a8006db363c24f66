#include "engine/resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace jade {

namespace {
std::filesystem::path& RootRef() {
  static std::filesystem::path root = "assets";
  return root;
}
Resources::Fetcher& FetcherRef() {
  static Resources::Fetcher fetcher;
  return fetcher;
}
std::map<std::string, SpritePtr, std::less<>>& SpriteCache() {
  static std::map<std::string, SpritePtr, std::less<>> cache;
  return cache;
}
bool SafeRelative(std::string_view path) {
  // Resource paths are ours, but never let one climb out of the assets folder.
  std::filesystem::path p(path);
  if (p.is_absolute()) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}
SpritePtr MakeSprite(const std::filesystem::path& file) {
  auto size = Resources::PngSize(file);
  if (!size) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = file.stem().string();
  sprite->file = file;
  sprite->width = size->first;
  sprite->height = size->second;
  return sprite;
}
}  // namespace

void Resources::SetRoot(std::filesystem::path root) {
  RootRef() = std::move(root);
  ClearCache();
}

const std::filesystem::path& Resources::Root() { return RootRef(); }

Resources::AssetState Resources::Fetch(std::string_view path) {
  const Fetcher& fetcher = FetcherRef();
  return fetcher ? fetcher(path) : AssetState::Ready;
}

void Resources::SetFetcher(Fetcher fetcher) { FetcherRef() = std::move(fetcher); }

std::optional<std::string> Resources::LoadText(std::string_view path) {
  if (!SafeRelative(path)) return std::nullopt;
  for (const char* ext : {"", ".xml", ".txt"}) {
    std::filesystem::path file = Root() / (std::string(path) + ext);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    std::ifstream in(file, std::ios::binary);
    if (!in) continue;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> Resources::FindText(std::string_view path) {
  if (!SafeRelative(path)) return std::nullopt;
  for (const char* ext : {"", ".xml", ".txt"}) {
    std::filesystem::path file = Root() / (std::string(path) + ext);
    std::error_code ec;
    if (std::filesystem::symlink_status(file, ec).type() != std::filesystem::file_type::not_found && !ec) return file;
  }
  return std::nullopt;
}

SpritePtr Resources::LoadSprite(std::string_view path) {
  auto& cache = SpriteCache();
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  if (!SafeRelative(path)) return nullptr;
  SpritePtr sprite = MakeSprite(Root() / (std::string(path) + ".png"));
  if (sprite) cache.emplace(std::string(path), sprite);
  return sprite;
}

std::vector<SpritePtr> Resources::LoadSprites(std::string_view group) {
  std::vector<SpritePtr> result;
  if (!SafeRelative(group)) return result;
  std::filesystem::path dir = Root() / std::string(group);
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    std::string key = std::string(group) + "/" + file.stem().string();
    auto& cache = SpriteCache();
    if (auto it = cache.find(key); it != cache.end()) {
      result.push_back(it->second);
    } else if (SpritePtr sprite = MakeSprite(file)) {
      cache.emplace(key, sprite);
      result.push_back(sprite);
    }
  }
  return result;
}

std::optional<std::pair<int, int>> Resources::PngSize(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[24];
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (!std::equal(signature, signature + 8, header)) return std::nullopt;
  auto be32 = [&](int at) {
    return static_cast<int>((header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) |
                            header[at + 3]);
  };
  return std::make_pair(be32(16), be32(20));
}

void Resources::ClearCache() { SpriteCache().clear(); }

}  // namespace jade
