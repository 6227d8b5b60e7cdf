#pragma once
// The facade: the process-wide registry of managers by name, and the entry
// to the controller's commands. Main thread only.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Message.h"
#include "platform/core/GameObject.h"
#include "platform/core/Ref.h"

namespace engine {
class Context;
}

class Facade {
  public:
    virtual ~Facade() = default;

    // The scene object "GameManager" that carries every manager; looked up
    // again whenever the cached one is missing or destroyed.
    engine::GameObject* AppGameManager();

    virtual void InitFramework();
    virtual void RegisterCommand(const std::string& commandName, CommandFactory commandType);
    virtual void RemoveCommand(const std::string& commandName);
    virtual bool HasCommand(const std::string& commandName);

    void RegisterMultiCommand(CommandFactory commandType, const std::vector<std::string>& commandNames);
    void RemoveMultiCommand(const std::vector<std::string>& commandNames);
    void SendMessageCommand(const std::string& message, MessageBody body = {});

    // Registers an object under a name unless the name is taken.
    void AddManager(const std::string& typeName, engine::Object* obj);
    // Returns the registered manager; otherwise creates a T on the
    // "GameManager" object, registers it and returns nothing.
    template <class T>
    T* AddManager(const std::string& typeName);
    // The manager under the name, or nothing; a manager of another type is
    // a type-mismatch error.
    template <class T>
    T* GetManager(const std::string& typeName);
    engine::Object* GetManagerObject(const std::string& typeName);
    void RemoveManager(const std::string& typeName);
    // Names in the registry, in key order (for tools and tests).
    std::vector<std::string> ManagerNames() const;

  protected:
    Facade() = default;
    IController* m_controller = nullptr;

  private:
    static std::map<std::string, engine::Ref<engine::Object>>& m_Managers();
};

class AppFacade : public Facade {
  public:
    static AppFacade& Instance();
    void InitFramework() override;
    // Runs the one-shot "StartUp" command, then removes it.
    void StartUp();
    // Start-up hands in what "StartUp" runs (registering the managers), so
    // the facade knows nothing above it; registered now and by every
    // InitFramework after.
    static void SetStartUpCommand(CommandFactory command);

    friend class engine::Context;  // makes one per client context

  private:
    AppFacade();
    static CommandFactory& StartUpCommand();
};

template <class T>
T* Facade::AddManager(const std::string& typeName) {
    if (engine::Object* existing = GetManagerObject(typeName)) return dynamic_cast<T*>(existing);
    engine::GameObject* host = AppGameManager();
    if (!host) throw std::runtime_error("AddManager: the scene has no object named \"GameManager\"");
    // The creation callback runs inside AddComponent, before the entry is
    // added: each manager sees only the managers registered before it.
    T* manager = host->AddComponent<T>();
    AddManager(typeName, manager);
    return nullptr;
}

template <class T>
T* Facade::GetManager(const std::string& typeName) {
    engine::Object* obj = GetManagerObject(typeName);
    if (!obj) return nullptr;
    T* typed = dynamic_cast<T*>(obj);
    if (!typed) throw std::runtime_error("GetManager: \"" + typeName + "\" is registered with another type");
    return typed;
}
