// Laid-out lines of a message view, made when a line is painted and kept until it changes.
#pragma once

#include "platform/chat_view_text.h"
#include "platform/link_scan.h"

#include <QFont>
#include <QTextLayout>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

struct ChatViewLine {
  std::uint64_t version = 0;
  int width = 0;
  int height = 0;
  QTextLayout layout;
  std::vector<LinkRange> links; // within the line
};

class ChatViewLayoutCache {
public:
  // The layout of line i of text at width, made or remade as needed.
  ChatViewLine& line(const ChatViewText& text, int i, int width, const QFont& font);
  // Keeps only the lines whose serials lie in first..last, once the cache has grown.
  void keepOnly(std::uint64_t first, std::uint64_t last);
  void clear() { lines_.clear(); }
  // How many layouts were made (not found in the cache) so far.
  std::uint64_t made() const { return made_; }

private:
  std::uint64_t made_ = 0;
  std::unordered_map<std::uint64_t, std::unique_ptr<ChatViewLine>> lines_;
};

QColor colour_to_qcolor(Colour colour);
