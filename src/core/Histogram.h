#pragma once
// Histogram: a latency histogram that merges exactly (sums of counts), so
// percentiles of many shards come from their merged counts, not from an
// average of their percentiles. Buckets grow by 1% (a value v in
// microseconds falls in bucket floor(log(v + 1) / log(1.01))), so a
// percentile read back is within 1% of the true value.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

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
    // (bucket index, count) of the buckets that hold any, in index order:
    // the merged form that reports carry.
    std::vector<std::pair<int, std::uint64_t>> Buckets() const;
    // False for an index no value can have (a report's bad bucket).
    bool SetBucket(int index, std::uint64_t count);
    void SetMax(double max) { max_ = max; }
    bool operator==(const Histogram& other) const;

  private:
    // Counts of the buckets first_ .. first_ + counts_.size() - 1: adding
    // is an index into one array (a frame histogram is added to every frame).
    std::uint64_t& At(int index);
    std::vector<std::uint64_t> counts_;
    int first_ = 0;
    std::uint64_t total_ = 0;
    double max_ = 0;
};

}  // namespace ZebFramework
