#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Pathwright {

// The search's open list: node ids ordered by ascending f, first-come among
// equal f. One FIFO per distinct f value, the buckets sorted by f. Searches
// on integer codes produce few distinct f values at a time, so a push is
// nearly always an append to the current or a nearby bucket and a pop takes
// the head of the last bucket: no scan of the list and no heap sifting.
//
// Ids must be pushed in increasing order (they are the nodes' creation order),
// which makes each FIFO the first-come order. Removing a node is left to the
// caller: it ignores a popped id that is no longer the cell's open node.
class OpenQueue {
public:
    bool Empty() const { return buckets_.empty(); }

    void Push(float f, int32_t id) {
        if (next_.size() <= static_cast<size_t>(id)) next_.resize(static_cast<size_t>(id) + 1);
        next_[id] = -1;
        if (!buckets_.empty() && buckets_.back().f == f) return Append(buckets_.back(), id);
        // Buckets are kept in descending f: the first with f at or below the new one.
        const auto at = std::lower_bound(buckets_.begin(), buckets_.end(), f,
                                         [](const Bucket& b, float value) { return b.f > value; });
        if (at != buckets_.end() && at->f == f) return Append(*at, id);
        buckets_.insert(at, Bucket{f, id, id});
    }

    // The first id of the lowest f. Not to be called when empty.
    int32_t PopFront() {
        Bucket& lowest = buckets_.back();
        const int32_t id = lowest.head;
        if (id == lowest.tail) {
            buckets_.pop_back();
        } else {
            lowest.head = next_[id];
        }
        return id;
    }

    void Clear() {
        std::vector<Bucket>().swap(buckets_);
        std::vector<int32_t>().swap(next_);
    }

private:
    struct Bucket {
        float f;
        int32_t head;
        int32_t tail;
    };

    void Append(Bucket& bucket, int32_t id) {
        next_[bucket.tail] = id;
        bucket.tail = id;
    }

    std::vector<Bucket> buckets_;  // descending f, so the lowest is at the back
    std::vector<int32_t> next_;    // FIFO link of each node id
};

}  // namespace Pathwright
