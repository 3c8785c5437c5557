#pragma once
// Event lists: scene code binds listeners, components invoke them (button clicks, slider changes,
// animation events). Listeners run in the order they were added. Adding or removing listeners
// while the list is being invoked is safe: the change takes effect from the next Invoke.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace sl {

template <class... Args>
class Event {
 public:
  using Listener = std::function<void(Args...)>;
  using Id = std::uint32_t;

  /// Binds a listener; the returned id removes it again.
  Id AddListener(Listener fn) {
    listeners_.push_back({++lastId_, std::move(fn)});
    return lastId_;
  }
  void RemoveListener(Id id) {
    std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
  }
  void RemoveAllListeners() { listeners_.clear(); }
  std::size_t ListenerCount() const { return listeners_.size(); }

  void Invoke(Args... args) const {
    const auto snapshot = listeners_;  // listeners may rebind the list while it runs
    for (const Entry& e : snapshot) e.fn(args...);
  }

 private:
  struct Entry {
    Id id;
    Listener fn;
  };
  std::vector<Entry> listeners_;
  Id lastId_ = 0;
};

}  // namespace sl
