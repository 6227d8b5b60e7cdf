#include "platform/catalog/ContentSystem.h"

namespace engine::content {

AsyncOperationPtr Initialize() {
    auto op = std::make_shared<ManualOperation>();
    op->Complete();
    return op;
}

}  // namespace engine::content
