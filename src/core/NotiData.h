#pragma once
// Records passed with notifications and worker events.
#include <any>
#include <string>
#include <vector>

class NotiData {
  public:
    NotiData(std::string name, std::any param) : evName(std::move(name)), evParam(std::move(param)) {}
    std::string evName;
    std::any evParam;
};

class ThreadEvent {
  public:
    std::string Key;
    std::vector<std::any> evParams;
};
