/*
 * Returns a view into the asset's bytes, past any UTF-8 byte-order mark.
 */
#include "platform/catalog/TextAsset.h"

namespace engine {

std::string_view TextAsset::text() const {
    std::string_view t(bytes_);
    if (t.substr(0, 3) == "\xEF\xBB\xBF") t.remove_prefix(3);
    return t;
}

}  // namespace engine
