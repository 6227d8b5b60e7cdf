#include "core/Histogram.h"

#include <algorithm>
#include <cmath>

namespace ZebFramework {

namespace {
const double kLogGrowth = std::log(Histogram::kGrowth);

int IndexOf(double v) {
    return static_cast<int>(std::floor(std::log(std::max(v, 0.0) + 1) / kLogGrowth));
}

double UpperEdge(int index) {
    return std::exp((index + 1) * kLogGrowth) - 1;
}
}  // namespace

void Histogram::Add(double microseconds, std::uint64_t count) {
    if (count == 0 || !std::isfinite(microseconds)) return;
    buckets_[IndexOf(microseconds)] += count;
    total_ += count;
    max_ = std::max(max_, microseconds);
}

void Histogram::Merge(const Histogram& other) {
    for (auto [index, count] : other.buckets_) buckets_[index] += count;
    total_ += other.total_;
    max_ = std::max(max_, other.max_);
}

void Histogram::SetBucket(int index, std::uint64_t count) {
    total_ -= buckets_[index];
    buckets_[index] = count;
    total_ += count;
}

double Histogram::Quantile(double q) const {
    if (total_ == 0) return 0;
    auto rank = static_cast<std::uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(total_)));
    rank = std::max<std::uint64_t>(rank, 1);
    std::uint64_t seen = 0;
    for (auto [index, count] : buckets_) {
        seen += count;
        if (seen >= rank) return std::min(UpperEdge(index), max_);
    }
    return max_;
}

}  // namespace ZebFramework
