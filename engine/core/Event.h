#pragma once
// Ordered subscribers; subscribing or unsubscribing while the event is being raised is safe
// (the raise walks a snapshot, and an unsubscribed handler is not called afterwards).

#include <functional>
#include <memory>
#include <vector>

namespace bv {

template <class... Args> class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Id = int;

    Id subscribe(Handler handler) {
        Id id = nextId_++;
        handlers_->push_back({id, std::make_shared<Handler>(std::move(handler))});
        return id;
    }

    void unsubscribe(Id id) {
        auto& list = *handlers_;
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (it->id == id) {
                *it->handler = nullptr;
                list.erase(it);
                return;
            }
        }
    }

    void clear() {
        for (auto& e : *handlers_)
            *e.handler = nullptr;
        handlers_->clear();
    }

    size_t size() const { return handlers_->size(); }

    void operator()(Args... args) const {
        auto snapshot = *handlers_;
        for (auto& e : snapshot) {
            if (*e.handler)
                (*e.handler)(args...);
        }
    }

private:
    struct Entry {
        Id id;
        std::shared_ptr<Handler> handler;
    };
    std::shared_ptr<std::vector<Entry>> handlers_ = std::make_shared<std::vector<Entry>>();
    Id nextId_ = 1;
};

} // namespace bv
