/*
 * Maps each sample to a logarithmic bucket index and keeps the counts in one dense array that
 * spans just the indices used so far. Add, Merge and SetBucket all reach their slot through At,
 * which grows the array at either end, and Quantile walks the counts upward until it reaches the
 * wanted rank. SetBucket leaves the maximum alone, so a histogram rebuilt from buckets needs
 * SetMax too, or Quantile clamps to the old maximum.
 */
#include "core/Histogram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace ZebFramework {

namespace {
const double kLogGrowth = std::log(Histogram::kGrowth);

// Negative values count as 0. A value of 1 gives floor(0.6931 / 0.00995) = 69, whose upper edge is
// 1.01^70 - 1, about 1.007.
int IndexOf(double v) {
    return static_cast<int>(std::floor(std::log(std::max(v, 0.0) + 1) / kLogGrowth));
}

// The bucket of the largest finite value: no index lies above it.
const int kLastIndex = IndexOf(DBL_MAX);

double UpperEdge(int index) {
    return std::exp((index + 1) * kLogGrowth) - 1;
}
}  // namespace

// The returned reference holds only until the array next grows. With first_ 5 and three counts,
// index 3 inserts two zeros in front and index 9 resizes to five.
std::uint64_t& Histogram::At(int index) {
    if (counts_.empty()) {
        first_ = index;
        counts_.assign(1, 0);
    } else if (index < first_) {
        counts_.insert(counts_.begin(), static_cast<std::size_t>(first_ - index), 0);
        first_ = index;
    } else if (static_cast<std::size_t>(index - first_) >= counts_.size()) {
        counts_.resize(static_cast<std::size_t>(index - first_) + 1, 0);
    }
    return counts_[static_cast<std::size_t>(index - first_)];
}

void Histogram::Add(double microseconds, std::uint64_t count) {
    // NaN and infinity have no bucket: converting their logarithm to int would be undefined.
    if (count == 0 || !std::isfinite(microseconds)) return;
    At(IndexOf(microseconds)) += count;
    total_ += count;
    max_ = std::max(max_, microseconds);
}

void Histogram::Merge(const Histogram& other) {
    for (std::size_t i = 0; i < other.counts_.size(); ++i)
        if (other.counts_[i] != 0) At(other.first_ + static_cast<int>(i)) += other.counts_[i];
    total_ += other.total_;
    max_ = std::max(max_, other.max_);
}

bool Histogram::SetBucket(int index, std::uint64_t count) {
    if (index < 0 || index > kLastIndex) return false;
    std::uint64_t& slot = At(index);
    // The count replaces the old one: a total of 10 with 4 in the slot becomes 13 when the slot is
    // set to 7.
    total_ = total_ - slot + count;
    slot = count;
    return true;
}

std::vector<std::pair<int, std::uint64_t>> Histogram::Buckets() const {
    std::vector<std::pair<int, std::uint64_t>> out;
    for (std::size_t i = 0; i < counts_.size(); ++i)
        if (counts_[i] != 0) out.emplace_back(first_ + static_cast<int>(i), counts_[i]);
    return out;
}

bool Histogram::operator==(const Histogram& other) const {
    // Compares the non-empty buckets, because equal histograms may hold different runs of zeros in
    // counts_.
    return total_ == other.total_ && max_ == other.max_ && Buckets() == other.Buckets();
}

double Histogram::Quantile(double q) const {
    if (total_ == 0) return 0;
    auto rank = static_cast<std::uint64_t>(std::ceil(std::clamp(q, 0.0, 1.0) * static_cast<double>(total_)));
    // Rank 0 would match at once, even on an empty leading bucket; with 5 samples, q 0.5 gives
    // rank 3.
    rank = std::max<std::uint64_t>(rank, 1);
    std::uint64_t seen = 0;
    for (std::size_t i = 0; i < counts_.size(); ++i) {
        seen += counts_[i];
        if (seen >= rank) return std::min(UpperEdge(first_ + static_cast<int>(i)), max_);
    }
    return max_;
}

}  // namespace ZebFramework
