#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "path/Vec3.h"

namespace Pathwright {

// A list of cell records for scripts, counted from 0: FindPath fills one and
// Follow walks one. Its elements are shared records, so a script that
// changes an element it read changes the element in the list.
class Vec3diList {
  public:
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Raise std::out_of_range outside 0..Count-1.
    std::shared_ptr<Vec3di> get_Item(int32_t i) const;
    // Raises std::invalid_argument for a null record.
    void Add(std::shared_ptr<Vec3di> item);
    void Clear() { items_.clear(); }

    // The cells as values, and a refill with new records of the given cells.
    std::vector<Vec3di> Values() const;
    void Assign(const std::vector<Vec3di>& cells);

  private:
    std::vector<std::shared_ptr<Vec3di>> items_;
};

}  // namespace Pathwright
