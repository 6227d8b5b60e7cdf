#pragma once
// A network client that NetworkManager drives once per frame on the main
// thread (the socket client, the KCP client).
namespace ZebFramework {

class FrameClient {
  public:
    virtual ~FrameClient() = default;
    virtual void Update() = 0;
};

}  // namespace ZebFramework
