/*
 * Keeps named managers in a per-context registry and forwards commands and messages to the
 * controller. InitFramework must set the controller pointer before any command call, which
 * AppFacade's constructor takes care of. Start-up is an ordinary command: SetStartUpCommand stores
 * and registers it, and StartUp sends its message once and then removes it.
 */
#include "core/Facade.h"

#include <utility>
#include "core/Controller.h"
#include "platform/core/Context.h"

#include "core/Names.h"
#include "platform/core/World.h"

namespace {
// The registry and its host object, one per client context (platform/core/Context.h).
struct Registry {
    std::map<std::string, engine::Ref<engine::Object>> managers;
    engine::Ref<engine::GameObject> host;
};
}  // namespace

std::map<std::string, engine::Ref<engine::Object>>& Facade::m_Managers() {
    return engine::Context::Current().Get<Registry>().managers;
}

engine::GameObject* Facade::AppGameManager() {
    engine::Ref<engine::GameObject>& host = engine::Context::Current().Get<Registry>().host;
    // A host that was destroyed, or not found earlier, is searched for again on the next call.
    if (!host) host = engine::GameObject::Find("GameManager");
    return host.get();
}

void Facade::InitFramework() {
    if (!m_controller) m_controller = &Controller::Instance();
}

void Facade::RegisterCommand(const std::string& commandName, CommandFactory commandType) {
    m_controller->RegisterCommand(commandName, std::move(commandType));
}

void Facade::RemoveCommand(const std::string& commandName) {
    m_controller->RemoveCommand(commandName);
}

bool Facade::HasCommand(const std::string& commandName) {
    return m_controller->HasCommand(commandName);
}

void Facade::RegisterMultiCommand(CommandFactory commandType, const std::vector<std::string>& commandNames) {
    // The factory is copied for each name, so removing one name leaves the others working.
    for (auto& name : commandNames) RegisterCommand(name, commandType);
}

void Facade::RemoveMultiCommand(const std::vector<std::string>& commandNames) {
    for (auto& name : commandNames) RemoveCommand(name);
}

void Facade::SendMessageCommand(const std::string& message, MessageBody body) {
    m_controller->ExecuteCommand(Message(message, std::move(body)));
}

// The first living manager under a name wins; a later call with the same name is ignored without
// notice.
void Facade::AddManager(const std::string& typeName, engine::Object* obj) {
    auto& managers = m_Managers();
    auto it = managers.find(typeName);
    // A destroyed manager's entry no longer holds anything; it may be replaced.
    if (it != managers.end() && it->second) return;
    managers[typeName] = engine::Ref<engine::Object>(obj);
}

engine::Object* Facade::GetManagerObject(const std::string& typeName) {
    auto& managers = m_Managers();
    auto it = managers.find(typeName);
    return it == managers.end() ? nullptr : it->second.get();
}

void Facade::RemoveManager(const std::string& typeName) {
    auto& managers = m_Managers();
    auto it = managers.find(typeName);
    if (it == managers.end()) return;
    // Only components are destroyed along with their entry. For other objects, and for a manager
    // that is already gone, the cast gives null and just the entry is erased.
    if (auto* component = dynamic_cast<engine::Component*>(it->second.get())) engine::Destroy(component);
    managers.erase(it);
}

std::vector<std::string> Facade::ManagerNames() const {
    std::vector<std::string> names;
    for (auto& [name, obj] : m_Managers())
        if (obj) names.push_back(name);
    return names;
}

// One per client context (platform/core/Context.h).
AppFacade& AppFacade::Instance() {
    return engine::Context::Lasting<AppFacade>();
}

AppFacade::AppFacade() {
    InitFramework();
}

CommandFactory& AppFacade::StartUpCommand() {
    // Shared by all contexts, unlike the registry, so a facade created later can still pick the
    // command up.
    static CommandFactory command;
    return command;
}

void AppFacade::InitFramework() {
    Facade::InitFramework();
    // Covers a facade created after the command was set; before that the factory is empty and
    // nothing is registered.
    if (StartUpCommand()) RegisterCommand(NotiConst::START_UP, StartUpCommand());
}

void AppFacade::SetStartUpCommand(CommandFactory command) {
    // Fetching the instance first creates the facade if needed; the explicit registration below
    // then gives it the new command.
    AppFacade& facade = Instance();
    // Copied here because the next line moves the parameter away.
    StartUpCommand() = command;
    facade.RegisterCommand(NotiConst::START_UP, std::move(command));
}

void AppFacade::StartUp() {
    SendMessageCommand(NotiConst::START_UP);
    // With the command gone, a second StartUp runs no command unless one is registered again; its
    // message goes to observers of that name instead.
    RemoveMultiCommand({NotiConst::START_UP});
}
