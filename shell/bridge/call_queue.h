#pragma once
// Keeps one web view's calls in the order their messages came while some of
// them are read on a worker thread: a call goes on only once every call that
// came before it has gone on or failed. Main thread only.

#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "bridge/invocation.h"
#include "threads/main_thread.h"

namespace kalmora::shell {

class CallQueue {
 public:
  using Ticket = std::uint64_t;

  // Whether no call waits: a call read at once may then go on at once.
  bool idle() const { return places_.empty(); }

  // A place for the next call to come.
  Ticket reserve() {
    main_thread::assert_current("CallQueue::reserve");
    places_.push_back({next_, std::nullopt});
    return next_++;
  }

  // Fills a place with its call, or with nothing for a call that failed, and
  // gives the calls that may go on now, in order.
  std::vector<Invocation> fill(Ticket ticket, std::optional<Invocation> call) {
    main_thread::assert_current("CallQueue::fill");
    for (auto& place : places_)
      if (place.ticket == ticket) place.call.emplace(std::move(call));
    std::vector<Invocation> ready;
    while (!places_.empty() && places_.front().call) {
      if (auto& inv = *places_.front().call) ready.push_back(std::move(*inv));
      places_.pop_front();
    }
    return ready;
  }

 private:
  struct Place {
    Ticket ticket;
    // Unset while the call is read; then the call, or nothing when it failed.
    std::optional<std::optional<Invocation>> call;
  };
  std::deque<Place> places_;
  Ticket next_ = 0;
};

}  // namespace kalmora::shell
