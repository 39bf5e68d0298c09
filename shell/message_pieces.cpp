/*
 * Joins the pieces of one message, all from the same origin and document, up to a byte limit.
 * add() reports when the message is whole; take() must then run before the next add(), as the
 * message stays open until cleared.
 */
#include "shell/message_pieces.h"

namespace kalmora::shell {

MessagePieces::Added MessagePieces::add(const Post& post) {
  const bool same = open_ && post.origin == origin_ && post.document == document_;
  if (!same) {
    // A piece from elsewhere drops the unfinished message; only a Part may then start a new one.
    clear();
    if (post.kind != PostKind::Part) return Added::Stray;
    open_ = true;
    origin_ = post.origin;
    document_ = post.document;
  }
  if (data_.size() + post.data.size() > max_bytes_) {
    clear();
    return Added::TooLarge;
  }
  data_.append(post.data);
  return post.kind == PostKind::End ? Added::Whole : Added::More;
}

std::string MessagePieces::take() {
  std::string data = std::move(data_);
  clear();
  return data;
}

void MessagePieces::clear() {
  open_ = false;
  origin_.clear();
  document_.clear();
  std::string().swap(data_);  // give the memory back, not only the length
}

}  // namespace kalmora::shell
