#pragma once
// A list of listeners a widget calls (Button.onClick, Slider.onValueChanged).
// Listeners added while it runs wait for the next Invoke; one removed while
// it runs is not called; an exception from one is reported and the rest
// still run.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/core/World.h"

namespace engine {

template <class... A>
class UIEvent {
  public:
    using Listener = std::function<void(A...)>;
    using Id = std::uint64_t;

    Id AddListener(Listener f) {
        listeners_.push_back({nextId_, std::move(f)});
        return nextId_++;
    }
    void RemoveListener(Id id) {
        for (auto& l : listeners_)
            if (l.id == id) l.fn = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.fn = nullptr;
    }
    int GetListenerCount() const {
        int n = 0;
        for (auto& l : listeners_) n += l.fn ? 1 : 0;
        return n;
    }

    void Invoke(A... args) {
        std::size_t count = listeners_.size();
        ++depth_;
        for (std::size_t i = 0; i < count && i < listeners_.size(); ++i) {
            auto fn = listeners_[i].fn;
            if (!fn) continue;
            try {
                fn(args...);
            } catch (...) {
                World::ReportCallbackFailure("a UI event listener", nullptr);
            }
        }
        if (--depth_ == 0) std::erase_if(listeners_, [](const Entry& e) { return !e.fn; });
    }

  private:
    struct Entry {
        Id id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    Id nextId_ = 1;
    int depth_ = 0;
};

}  // namespace engine
