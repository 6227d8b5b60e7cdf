#pragma once
// Layout: groups that place their children (vertical, horizontal, grid)
// and fitters that size an object (to its content, to an aspect ratio).
// Controllers found on a rectangle whose size changed, or marked dirty, run
// before pointers are processed and before render: parents before children
// for placing, children before parents for measuring.
#include "platform/toolkit/RectTransform.h"

namespace engine {

class LayoutRebuilder {
  public:
    // Queues the layout of the rectangle (and the layout roots above it).
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Runs the queued layouts.
    static void RebuildDirty();
    // Lays the rectangle's subtree out now.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
};

}  // namespace engine
