/*
 * Joins posts into one request by matching each against the origin and document of the first
 * piece.
 */
#include "bridge/message_pieces.h"

namespace kalmora::shell {

MessagePieces::Added MessagePieces::add(const Post& post) {
  const bool same = open_ && post.origin == origin_ && post.document == document_;
  if (!same) {
    clear();
    // Only a Part can open a request.
    if (post.kind != PostKind::Part) return Added::Stray;
    open_ = true;
    origin_ = post.origin;
    document_ = post.document;
  }
  // Tested before the piece is copied, so the pieces held never exceed the limit.
  if (size_ + post.data.size() > max_bytes_) {
    clear();
    return Added::TooLarge;
  }
  pieces_.emplace_back(post.data);
  size_ += post.data.size();
  return post.kind == PostKind::End ? Added::Whole : Added::More;
}

std::vector<std::string> MessagePieces::take() {
  std::vector<std::string> pieces = std::move(pieces_);
  // Resets the size and document too, ready for the next request.
  clear();
  return pieces;
}

void MessagePieces::clear() {
  open_ = false;
  origin_.clear();
  document_.clear();
  pieces_.clear();
  size_ = 0;
}

}  // namespace kalmora::shell
