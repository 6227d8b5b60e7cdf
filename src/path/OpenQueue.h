#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Pathwright {

// The search's open list: node ids ordered by ascending f, first-come among
// equal f. One FIFO per distinct f value, the buckets sorted by f. Searches
// on integer codes produce few distinct f values at a time, so a push is
// nearly always an append to the current or a nearby bucket and a pop takes
// the head of the last bucket: no scan of the list and no heap sifting.
//
// Ids are pushed as 0, 1, 2, ... (the nodes' creation order), which makes each
// FIFO the first-come order. Removing a node is left to the
// caller: it ignores a popped id that is no longer the cell's open node.
class OpenQueue {
  public:
    bool Empty() const { return buckets_.empty(); }

    // Links for ids below `ids`; to be called before they are pushed.
    [[gnu::always_inline]] void MakeRoom(size_t ids) {
        if (next_.size() < ids) Grow(ids);
    }

    // A link is read only once Append has written it, so a push writes none.
    // Most pushes land in the lowest bucket or just below it: those stay
    // inline, the rest (a search further up the list) do not.
    [[gnu::always_inline]] void Push(float f, int32_t id) {
        const size_t n = buckets_.size();
        if (n != 0) {
            Bucket& lowest = buckets_[n - 1];
            if (lowest.f == f) return Append(lowest, id);
            if (!(lowest.f > f)) {
                // The next two buckets up take most of the rest (8-connected moves on
                // an open grid land one and two above the lowest).
                if (n >= 2 && buckets_[n - 2].f == f) return Append(buckets_[n - 2], id);
                if (n >= 3 && buckets_[n - 3].f == f) return Append(buckets_[n - 3], id);
                return PushAbove(f, id);
            }
        }
        buckets_.push_back(Bucket{f, id, id});
    }

    // The first id of the lowest f. Not to be called when empty.
    [[gnu::always_inline]] int32_t PopFront() {
        Bucket& lowest = buckets_.back();
        const int32_t id = lowest.head;
        if (id == lowest.tail) {
            buckets_.pop_back();
        } else {
            lowest.head = next_[id];
        }
        return id;
    }

    // Empties the queue and keeps its storage for the next search.
    void Clear() { buckets_.clear(); }

    size_t CapacityBytes() const {
        return buckets_.capacity() * sizeof(Bucket) + next_.capacity() * sizeof(int32_t);
    }

  private:
    [[gnu::noinline]] void Grow(size_t ids) { next_.resize(std::max(ids, 2 * next_.size())); }

    [[gnu::noinline]] void PushAbove(float f, int32_t id) {
        const size_t n = buckets_.size();
        if (n >= 2 && buckets_[n - 2].f > f) {  // a new bucket just above the lowest: no shifting
            const Bucket lowest = buckets_[n - 1];
            buckets_[n - 1] = Bucket{f, id, id};
            buckets_.push_back(lowest);
            return;
        }
        for (size_t k = 2; k <= std::min<size_t>(n, 4); ++k) {
            Bucket& b = buckets_[n - k];
            if (b.f == f) return Append(b, id);
            if (b.f > f) return Insert(buckets_.begin() + static_cast<ptrdiff_t>(n - k + 1), f, id);
        }
        // Buckets are kept in descending f: the first with f at or below the new one.
        const auto at = std::lower_bound(buckets_.begin(), buckets_.end(), f,
                                         [](const Bucket& b, float value) { return b.f > value; });
        if (at != buckets_.end() && at->f == f) return Append(*at, id);
        Insert(at, f, id);
    }

    struct alignas(16) Bucket {  // 16 bytes: indexing needs no multiply
        float f;
        int32_t head;
        int32_t tail;
    };

    // By hand: the new bucket nearly always goes in near the back, and the
    // library's insert is an out-of-line call on the hottest path.
    [[gnu::always_inline]] void Insert(std::vector<Bucket>::iterator at, float f, int32_t id) {
        const size_t i = static_cast<size_t>(at - buckets_.begin());
        buckets_.push_back(Bucket{f, id, id});
        for (size_t k = buckets_.size() - 1; k > i; --k) buckets_[k] = buckets_[k - 1];
        buckets_[i] = Bucket{f, id, id};
    }

    void Append(Bucket& bucket, int32_t id) {
        next_[bucket.tail] = id;
        bucket.tail = id;
    }

    std::vector<Bucket> buckets_;  // descending f, so the lowest is at the back
    std::vector<int32_t> next_;    // FIFO link of each node id
};

}  // namespace Pathwright
