/*
 * Wraps a task's work so that it leaves the manager's list on success and on failure, and derives
 * the task's dotted class name from its runtime type.
 */
#include "core/AsyncTask.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string_view>
#include <typeinfo>

#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "core/Names.h"

namespace ZebFramework {

void AsyncTask::Execute() {
    try {
        Run();
    } catch (...) {
        // The rethrow below skips the normal FinishTask call, so this path needs its own.
        MultiThreadManager::FinishTask(*this);
        throw;
    }
    MultiThreadManager::FinishTask(*this);
}

MultiThreadManager* AsyncTask::MultiThreadMgr() const {
    return AppFacade::Instance().GetManager<MultiThreadManager>(ScriptKit::ManagerName::MultiThread);
}

std::string AsyncTask::ToString() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    // This view points into the demangled buffer, which must therefore live until the loop ends.
    std::string_view name = status == 0 && demangled ? demangled.get() : mangled;
    // Script-side spelling of the class: module and name joined by dots.
    std::string dotted;
    // "A::B" becomes "A.B": the match at index 1 adds one dot, and the extra increment skips the
    // second colon.
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "::") == 0) {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

}  // namespace ZebFramework
