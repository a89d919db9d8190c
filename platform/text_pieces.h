// A run of characters kept in pieces of one fixed size, for the text of a message view.
//
// Appending fills the last piece and takes new ones; nothing already stored is ever moved, so a
// text never stands in the heap twice while it grows, and every block it leaves behind is one that
// any other view's next piece fits. Cutting from the front, as a view at its limit does, puts the
// pieces it empties aside and appending takes them back first, so a view cut at its limit keeps
// its pieces. The room a store holds beyond its characters is less than a piece at its end plus
// the pieces a cut put aside. Edits anywhere else copy the characters after the edit.
#pragma once

#include <QString>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

template <typename Unit>
class TextPieces {
public:
  // 2 KiB: a cut of 16384 characters frees whole pieces, and the room left unused at the end of
  // a hundred windows' texts stays near 100 KiB.
  static constexpr int piece_bytes = 2048;
  static constexpr int piece_units = piece_bytes / static_cast<int>(sizeof(Unit));

  int size() const { return size_; }
  Unit at(int pos) const {
    const int p = first_ + pos;
    return pieces_[static_cast<std::size_t>(p / piece_units)][p % piece_units];
  }
  // Characters the store can hold before it must take a new piece.
  int capacity() const {
    return static_cast<int>(pieces_.size() + spare_.size()) * piece_units - first_;
  }

  // Calls each(pointer, count) for the stored runs covering characters start .. start + n.
  template <typename Each>
  void forEachRun(int start, int n, Each each) const {
    int p = first_ + start;
    while (n > 0) {
      const int offset = p % piece_units;
      const int take = std::min(n, piece_units - offset);
      each(pieces_[static_cast<std::size_t>(p / piece_units)].get() + offset, take);
      p += take;
      n -= take;
    }
  }

  // Appends text, each unit cast to Unit (the caller has made sure that it fits).
  template <typename From>
  void append(const From* text, int n) {
    while (n > 0) {
      const int end = first_ + size_;
      if (end == static_cast<int>(pieces_.size()) * piece_units)
        takePiece();
      const int offset = end % piece_units;
      const int take = std::min(n, piece_units - offset);
      Unit* to = pieces_.back().get() + offset;
      for (int i = 0; i < take; ++i)
        to[i] = static_cast<Unit>(text[i]);
      size_ += take;
      text += take;
      n -= take;
    }
  }

  template <typename From>
  void insert(int pos, const From* text, int n) {
    const std::basic_string<Unit> tail = copy(pos, size_ - pos);
    truncate(pos);
    append(text, n);
    append(tail.data(), static_cast<int>(tail.size()));
  }

  void remove(int pos, int n) {
    if (pos > 0) {
      const std::basic_string<Unit> tail = copy(pos + n, size_ - pos - n);
      truncate(pos);
      append(tail.data(), static_cast<int>(tail.size()));
      return;
    }
    first_ += n;
    size_ -= n;
    while (first_ >= piece_units) {
      spare_.push_back(std::move(pieces_.front()));
      pieces_.erase(pieces_.begin());
      first_ -= piece_units;
    }
    if (size_ == 0)
      clear();
  }

  void clear() {
    pieces_.clear();
    spare_.clear();
    first_ = 0;
    size_ = 0;
  }

private:
  using Piece = std::unique_ptr<Unit[]>;

  std::basic_string<Unit> copy(int start, int n) const {
    std::basic_string<Unit> out;
    out.reserve(static_cast<std::size_t>(n));
    forEachRun(start, n, [&out](const Unit* run, int count) { out.append(run, count); });
    return out;
  }

  // Keeps the pieces: a view that is cut back fills them again.
  void truncate(int pos) {
    size_ = pos;
    const std::size_t used = static_cast<std::size_t>((first_ + size_ + piece_units - 1) / piece_units);
    while (pieces_.size() > std::max<std::size_t>(used, 1)) {
      spare_.push_back(std::move(pieces_.back()));
      pieces_.pop_back();
    }
  }

  void takePiece() {
    if (spare_.empty()) {
      // Left uninitialised: only characters written are ever read.
      pieces_.emplace_back(new Unit[piece_units]);
      return;
    }
    pieces_.push_back(std::move(spare_.back()));
    spare_.pop_back();
  }

  std::vector<Piece> pieces_;
  std::vector<Piece> spare_; // emptied by a cut, taken again before any new piece
  int first_ = 0;            // where the first character sits in the first piece
  int size_ = 0;
};
