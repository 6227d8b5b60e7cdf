#pragma once
// Commands by message name and observers by the names they watch. Both
// maps sit behind one lock; commands and observers run outside it, on the
// sender's thread.
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/Message.h"

namespace engine {
class Context;
}

class Controller : public IController {
  public:
    static IController& Instance();

    void RegisterCommand(const std::string& messageName, CommandFactory commandType) override;
    void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    void ExecuteCommand(const IMessage& message) override;
    void RemoveCommand(const std::string& messageName) override;
    void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) override;
    bool HasCommand(const std::string& messageName) override;

    // The names an observer watches (empty when unknown); for tests and tools.
    std::vector<std::string> ObservedNames(IView* view);
    bool HasObserver(IView* view);
    // Drops a dying observer so no message reaches a destroyed object.
    void ForgetView(IView* view);

    friend class engine::Context;  // makes one per client context

  protected:
    Controller();
    virtual void InitializeController();

  private:
    std::map<std::string, CommandFactory> m_commandMap;
    // Observers in registration order; an observer keeps its entry even
    // when its list becomes empty.
    std::vector<std::pair<IView*, std::vector<std::string>>> m_viewCmdMap;
    std::mutex m_syncRoot;
    static std::mutex m_staticSyncRoot;
};
