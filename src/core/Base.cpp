/*
 * Gives framework components cached access to the facade and the multi-thread manager, and passes
 * their message subscriptions on to the controller.
 */
#include "core/Base.h"

#include "core/Controller.h"
#include "core/Facade.h"
#include "core/MultiThreadManager.h"
#include "core/Names.h"

using ScriptKit::ManagerName;

AppFacade* ManagerAccess::facade() {
    if (!m_Facade) m_Facade = &AppFacade::Instance();
    return m_Facade;
}

void ManagerAccess::RegisterMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RegisterViewCommand(view, messages);
}

void ManagerAccess::RemoveMessage(IView* view, const std::vector<std::string>& messages) {
    if (messages.empty()) return;
    Controller::Instance().RemoveViewCommand(view, messages);
}

View::~View() {
    // ForgetView is not reached through IController, hence the downcast; it holds because Instance
    // always yields a Controller.
    static_cast<Controller&>(Controller::Instance()).ForgetView(this);
}

ZebFramework::MultiThreadManager* ZebFramework::ZebManager::MultiThreadManager() {
    return Cached(m_MultiThreadMgr, ManagerName::MultiThread);
}
