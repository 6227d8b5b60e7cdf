#include "platform/toolkit/Layout.h"

namespace engine {

void LayoutRebuilder::MarkLayoutForRebuild(RectTransform*) {}
void LayoutRebuilder::RebuildDirty() {}
void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform*) {}

}  // namespace engine
