#include "board/board_state.h"

#include <algorithm>

#include "board/layout_file.h"

namespace jade {

std::optional<size_t> BoardState::Find(std::uint16_t tile) const {
  for (size_t k = 0; k < board.size(); ++k)
    if (board[k].tile == tile) return k;
  return std::nullopt;
}

void BoardState::RemoveAt(size_t a, size_t b) {
  if (a < b) std::swap(a, b);
  board.erase(board.begin() + static_cast<std::ptrdiff_t>(a));
  board.erase(board.begin() + static_cast<std::ptrdiff_t>(b));
}

BoardState ByMatchFaces(BoardState board) {
  for (Face& face : board.faces) face = MatchFace(face);
  return board;
}

void SortBoardOrder(BoardState& state) {
  std::sort(state.board.begin(), state.board.end(), [&](const BoardEntry& a, const BoardEntry& b) {
    return state.places[a.place].layer > state.places[b.place].layer;
  });
}

void SortFileOrder(BoardState& state) {
  std::sort(state.board.begin(), state.board.end(),
            [](const BoardEntry& a, const BoardEntry& b) { return a.tile < b.tile; });
}

BoardState DealOf(const LayoutData& layout, const std::map<std::string, std::string>* relabel) {
  BoardState s;
  std::map<std::string, Face> others;
  for (const LayoutLayerRecord& layer : layout.layerElements)
    for (const LayoutTileRecord& rec : layer.tiles) {
      const auto n = static_cast<std::uint16_t>(s.places.size());
      s.places.push_back({layer.id, rec.x, rec.y, rec.s});
      std::string name = rec.type;
      if (relabel)
        if (auto it = relabel->find(name); it != relabel->end()) name = it->second;
      std::optional<Face> face = FaceOf(name);
      if (!face) face = others.try_emplace(name, static_cast<Face>(kFaceNames.size() + others.size())).first->second;
      s.faces.push_back(*face);
      s.board.push_back({n, n});
    }
  SortBoardOrder(s);
  return s;
}

}  // namespace jade
