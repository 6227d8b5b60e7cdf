#include "startup/AppView.h"

#include "core/Names.h"

namespace ScriptKit {

namespace {
const std::vector<std::string> kObserved = {NotiConst::UPDATE_MESSAGE, NotiConst::UPDATE_EXTRACT,
                                            NotiConst::UPDATE_DOWNLOAD, NotiConst::UPDATE_PROGRESS};
}

void AppView::Awake() {
    RemoveMessage(this, kObserved);
    RegisterMessage(this, kObserved);
}

void AppView::OnMessage(const IMessage& message) {
    const std::string& name = message.Name();
    for (auto& n : kObserved)
        if (n == name) message_ = message.Body().ToString();
}

// The host draws no pixels; the label is kept as what an overlay would show.
void AppView::OnGUI() {
    lastLabel_ = message_;
}

}  // namespace ScriptKit
