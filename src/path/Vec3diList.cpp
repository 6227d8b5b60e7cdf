/*
 * Implements a list of shared, non-null cell records. Add refuses null, which lets Values
 * dereference every element unchecked. Values copies the cells out, and Assign fills the list with
 * new records, so records handed out before keep their own values and no longer belong to the
 * list.
 */
#include "path/Vec3diList.h"

#include <stdexcept>
#include <string>

namespace Pathwright {

std::shared_ptr<Vec3di> Vec3diList::get_Item(int32_t i) const {
    if (i < 0 || i >= Count()) {
        throw std::out_of_range("Vec3diList index " + std::to_string(i) + " is outside 0.." +
                                std::to_string(Count() - 1));
    }
    return items_[static_cast<size_t>(i)];
}

void Vec3diList::Add(std::shared_ptr<Vec3di> item) {
    if (!item) throw std::invalid_argument("Vec3diList.Add: nil is not a Vec3di");
    items_.push_back(std::move(item));
}

std::vector<Vec3di> Vec3diList::Values() const {
    std::vector<Vec3di> cells;
    cells.reserve(items_.size());
    for (const auto& item : items_) cells.push_back(*item);
    return cells;
}

void Vec3diList::Assign(const std::vector<Vec3di>& cells) {
    items_.clear();
    items_.reserve(cells.size());
    for (const Vec3di& cell : cells) items_.push_back(std::make_shared<Vec3di>(cell));
}

}  // namespace Pathwright
