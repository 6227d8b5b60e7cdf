#pragma once
// Histogram: a latency histogram that merges exactly (sums of counts), so
// percentiles of many shards come from their merged counts, not from an
// average of their percentiles. Buckets grow by 1% (a value v in
// microseconds falls in bucket floor(log(v + 1) / log(1.01))), so a
// percentile read back is within 1% of the true value.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace ZebFramework {

class Histogram {
  public:
    static constexpr double kGrowth = 1.01;

    void Add(double microseconds, std::uint64_t count = 1);
    void Merge(const Histogram& other);
    std::uint64_t Count() const { return total_; }
    // The value (µs) at quantile q in [0, 1]: the upper edge of its bucket,
    // clamped to the largest value seen; 0 when empty.
    double Quantile(double q) const;
    double Max() const { return max_; }
    // bucket index -> count, the merged form that reports carry.
    const std::map<int, std::uint64_t>& Buckets() const { return buckets_; }
    void SetBucket(int index, std::uint64_t count);
    void SetMax(double max) { max_ = max; }
    bool operator==(const Histogram&) const = default;

  private:
    std::map<int, std::uint64_t> buckets_;
    std::uint64_t total_ = 0;
    double max_ = 0;
};

}  // namespace ZebFramework
