#pragma once
// Gathers the pieces of one long request of one web view, as the relay posts
// them one after the other. Holds at most the size limit: a request that
// grows past it is dropped.

#include <cstddef>
#include <string>
#include <vector>

#include "bridge/bridge_message.h"

namespace kalmora::shell {

class MessagePieces {
 public:
  enum class Added {
    More,      // keep the pieces coming
    Whole,     // the last piece came: take() gives the request
    TooLarge,  // past the limit; the pieces so far are dropped
    Stray,     // an end with no pieces of its document before it
  };

  explicit MessagePieces(std::size_t max_bytes) : max_bytes_(max_bytes) {}

  // Adds a Part or End post. A piece of another document than the pieces
  // held (a document gone meanwhile) drops those and starts anew.
  Added add(const Post& post);
  // The request's pieces once Whole, in order; they are cleared here. Kept
  // apart, never grown into one text, so that no piece costs the main thread
  // a copy of all that came before it.
  std::vector<std::string> take();
  // Drops any pieces held.
  void clear();

 private:
  std::size_t max_bytes_;
  bool open_ = false;
  std::string origin_, document_;
  std::vector<std::string> pieces_;
  std::size_t size_ = 0;
};

}  // namespace kalmora::shell
