/*
 * Wraps a value of any copyable type in a MessageBody, names it with a Message, and declares the
 * interfaces through which commands and views receive it as a const IMessage. A receiver gets the
 * value back with std::any_cast and must name the exact type the sender stored. Controllers are
 * given factories for commands but plain pointers for views.
 */
#pragma once
// Notifications and the interfaces of the command/observer registry.
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A message body: any value, with a text form for logs and overlays.
struct MessageBody {
    std::any value;
    // Gets the whole std::any, so it must cast to the type actually held; a wrong type throws
    // std::bad_any_cast. May be empty.
    std::function<std::string(const std::any&)> toText;

    MessageBody() = default;
    MessageBody(std::string text);
    // Stores a std::string, so receivers cast to that and not to const char*. The pointer must not
    // be null.
    MessageBody(const char* text) : MessageBody(std::string(text)) {}
    // Stores exactly the deduced T: Of(5) holds an int and cannot be read as a long, and Of("x")
    // holds a const char* rather than a string.
    template <class T>
    static MessageBody Of(T v, std::function<std::string(const std::any&)> text = {}) {
        MessageBody b;
        b.value = std::move(v);
        b.toText = std::move(text);
        return b;
    }
    bool has_value() const { return value.has_value(); }
    // The body's text form, or "null" when there is none.
    std::string ToString() const;
};

class IMessage {
  public:
    virtual ~IMessage() = default;
    virtual const std::string& Name() const = 0;
    virtual const MessageBody& Body() const = 0;
    virtual void SetBody(MessageBody body) = 0;
    virtual const std::string& Type() const = 0;
    virtual void SetType(std::string type) = 0;
    virtual std::string ToString() const = 0;
};

class Message : public IMessage {
  public:
    explicit Message(std::string name) : m_name(std::move(name)) {}
    Message(std::string name, MessageBody body) : m_name(std::move(name)), m_body(std::move(body)) {}
    Message(std::string name, MessageBody body, std::string type)
        : m_name(std::move(name)), m_body(std::move(body)), m_type(std::move(type)), m_hasType(true) {}

    const std::string& Name() const override { return m_name; }
    const MessageBody& Body() const override { return m_body; }
    void SetBody(MessageBody body) override { m_body = std::move(body); }
    const std::string& Type() const override { return m_type; }
    void SetType(std::string type) override {
        m_type = std::move(type);
        m_hasType = true;
    }
    std::string ToString() const override;

  private:
    std::string m_name;
    MessageBody m_body;
    std::string m_type;
    // Tells a type set to empty text from no type at all: Type() returns "" for both, but ToString
    // prints "null" only for the latter.
    bool m_hasType = false;
};

class ICommand {
  public:
    virtual ~ICommand() = default;
    virtual void Execute(const IMessage& message) = 0;
};

class IView {
  public:
    virtual ~IView() = default;
    virtual void OnMessage(const IMessage& message) = 0;
};

// A command type: makes a fresh command object for every message.
using CommandFactory = std::function<std::unique_ptr<ICommand>()>;

// T must derive from ICommand and have a default constructor. The factory captures nothing, so
// command objects share no state through it.
template <class T>
CommandFactory CommandType() {
    return [] { return std::unique_ptr<ICommand>(new T()); };
}

class IController {
  public:
    virtual ~IController() = default;
    virtual void RegisterCommand(const std::string& messageName, CommandFactory commandType) = 0;
    virtual void RegisterViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual void ExecuteCommand(const IMessage& message) = 0;
    virtual void RemoveCommand(const std::string& messageName) = 0;
    virtual void RemoveViewCommand(IView* view, const std::vector<std::string>& commandNames) = 0;
    virtual bool HasCommand(const std::string& messageName) = 0;
};
