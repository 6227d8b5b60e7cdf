#pragma once
// The commands bound to notifications.
#include "core/Message.h"

class ControllerCommand : public ICommand {
  public:
    void Execute(const IMessage&) override {}
};

// "StartUp": registers the fourteen managers on the "GameManager" object.
class StartUpCommand : public ControllerCommand {
  public:
    void Execute(const IMessage& message) override;
};

// "DispatchMessage": hands a (key, bytes) body to the script's Network.OnSocket.
class SocketCommand : public ControllerCommand {
  public:
    void Execute(const IMessage& message) override;
};
