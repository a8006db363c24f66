#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jade {

// A picture on disk. The core knows only its name, file and size; a drawing backend attaches its
// texture through `backendData` on first use.
struct Sprite {
  std::string name;
  std::filesystem::path file;
  int width = 0;
  int height = 0;
  float pixelsPerUnit = 200.0f;  // world size = pixels / pixelsPerUnit; the pivot is the centre
  // A picture that came from memory (a download) rather than a file: its encoded bytes, for the
  // backend to make the texture from. Empty for sprites loaded from disk.
  std::shared_ptr<const std::vector<unsigned char>> encoded;
  // A picture already decoded in memory: width x height RGBA pixels, 4 bytes each, rows from the
  // top. The backend makes its texture from these without decoding on the frame thread.
  std::shared_ptr<const std::vector<unsigned char>> rgba;
  mutable std::shared_ptr<void> backendData;
};
using SpritePtr = std::shared_ptr<const Sprite>;

// Loads resources by path ("Shapes/Shape0", "Sprites/Tileset0") from the assets folder.
// Text resources are looked up as the path itself, then with ".xml" and ".txt"; sprites as
// path + ".png"; a sprite group is the folder at the path, one sprite per PNG, sorted by name.
class Resources {
 public:
  static void SetRoot(std::filesystem::path root);
  static const std::filesystem::path& Root();

  // Whether the assets at `path` (a folder, or a picture without its extension) are at hand.
  // The desktop has every asset in its folder. The web build starts with what the first screen
  // needs and fetches the rest, a tile set, a theme or a picker's thumbnails at a time, when
  // first asked for here, in the background: Fetching until they are in. Failed: they could not
  // be fetched (offline, say); asked for again a while later, they are tried again.
  enum class AssetState { Ready, Fetching, Failed };
  static AssetState Fetch(std::string_view path);
  // What answers Fetch: the web build's fetcher of packs, or a test's; without one every asset
  // is at hand.
  using Fetcher = std::function<AssetState(std::string_view path)>;
  static void SetFetcher(Fetcher fetcher);

  static std::optional<std::string> LoadText(std::string_view path);
  // The file a text resource would be read from: the first of its names that is there in any
  // form (a FIFO or a folder too, for the caller to refuse), without opening it.
  static std::optional<std::filesystem::path> FindText(std::string_view path);
  static SpritePtr LoadSprite(std::string_view path);
  static std::vector<SpritePtr> LoadSprites(std::string_view group);
  // Width and height from a PNG header; nullopt when the file is no PNG.
  static std::optional<std::pair<int, int>> PngSize(const std::filesystem::path& file);

  static void ClearCache();
};

}  // namespace jade
