#pragma once
// A small pool of plain elements with optional get and release actions.
// countAll is the owner's to keep (the pool never changes it); the idle
// elements are a stack, the last released handed out first.
#include <functional>
#include <stack>

#include "platform/core/Debug.h"

namespace ZebFramework {

template <class T>
class ObjectPool {
  public:
    using Action = std::function<void(T&)>;

    ObjectPool(Action actionOnGet, Action actionOnRelease)
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    int countAll = 0;
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll - countInactive(); }

    // The top idle element, given to the on-get action. An empty pool hands
    // out a default element with a console error: the caller should only
    // take from a pool that holds elements.
    T Get() {
        if (m_Stack.empty()) {
            engine::Debug::LogError("Internal error. Trying to get an element from an empty pool.");
            return T{};
        }
        T element = m_Stack.top();
        m_Stack.pop();
        if (m_ActionOnGet) m_ActionOnGet(element);
        return element;
    }

    // Takes the element back through the on-release action. The element on
    // top of the stack is already idle: taking it twice would hand it out
    // twice, so it is refused with a console error.
    void Release(T element) {
        if (!m_Stack.empty() && m_Stack.top() == element) {
            engine::Debug::LogError(
                "Internal error. Trying to destroy object that is already released to pool.");
            return;
        }
        if (m_ActionOnRelease) m_ActionOnRelease(element);
        m_Stack.push(element);
    }

  private:
    std::stack<T> m_Stack;
    Action m_ActionOnGet;
    Action m_ActionOnRelease;
};

}  // namespace ZebFramework
